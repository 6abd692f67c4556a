// The desktop reader's enrolment window against a real database and a
// scripted reader: connecting (start codes, identity, the template list),
// the samples and their pictures, the duplicate test, storing an enrolled
// finger, cancelling and deleting, the access profile and photos, and the
// hand-over from the employee record. The list and the duplicate test are
// also checked on their own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "TarkoFPEngX.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Expedientes.h"
#include "employees/PickLists.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/EnrolDatos.h"
#include "terminals/EnrollUSB.h"
#include "terminals/FotosUsuario.h"
#include "terminals/HuellasUSB.h"
#include "terminals/ManosHuellas.h"
#include "terminals/PerfilAcceso.h"
#include "terminals/SeleccionarAcceso.h"
#include "terminals/TextoBiometrico.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

using namespace velora::terminals;
using fpengx::PlantillaSimulada;
using velora::testing::TerminalUserRow;

namespace {

// The stored text of a fixture template as this reader writes it.
QString guardado(const QString& plantilla) {
  // Four origin lines (product, USB, serial number, engine version) come before the template, so
  // guardado("ABC") ends in a fifth line "ABC". The values must stay equal to those SetUp gives
  // the scripted reader, because tests compare what the window stored with this text.
  return TextoTemplate(OrigenLectorEscritorio("Lector", "SN-1", "10.0"), plantilla);
}

// Each test gets a world with employee 7 and a scripted reader already plugged in. SetUp adds the
// employee but no UsuariosTerminal row. A test that expects something to be stored must insert
// that row itself, through huella() or TerminalUserRow, or the window reports that the user does
// not exist.
class EnrolamientoUSB : public ::testing::Test {
 protected:
  void SetUp() override {
    velora::testing::InsertEmployee(w.db(), 7, "Ana", "López", "Pérez");
    lector = std::make_shared<fpengx::LectorSimulado>();
    lector->serial = "SN-1";
    lector->producto = "Lector";
    lector->versionMotor = "10.0";
    lector->siguienteDedo = 500;
    // The fixture keeps its own shared pointer to the connected reader, so a test can change start
    // codes, samples and enrolments after the window is open.
    fpengx::Conecta(lector);
    RegistraEnrolamientoUSB();
  }
  void TearDown() override {
    // Both the connected reader and the registered dialog live outside the fixture object, so they
    // are undone here or the next test would inherit them.
    fpengx::Conecta(nullptr);
    velora::ui::unregisterHandOffDialog("TfrmEnrollUSB");
  }

  std::unique_ptr<TfrmEnrollUSB> abre(int id = 7) {
    // The window is a child of w.main and is also owned by the returned pointer. It has to be
    // destroyed before the world, which holds as long as tests keep it in a local variable.
    auto v = std::make_unique<TfrmEnrollUSB>(w.main.get());
    velora::employees::DatosEnrolamiento d;
    d.Nombre = d.lblNombre = "Ana López Pérez";
    d.Caption = "Enrolando a " + d.Nombre;
    // The name above is the same for any id; this number is what ties the window to a row, so
    // abre(4) works on employee 4 although it is titled Ana López Pérez.
    d.lblID = QString::number(id);
    v->PreparaEnrolamiento(d);
    // FormShow is called by hand because the window is not shown here. It comes after
    // PreparaEnrolamiento so that it finds the employee already set.
    v->FormShow();
    return v;
  }

  // Physical finger `dedo` stored for employee `id` as his finger `f`.
  void huella(int id, int f, int dedo, bool ambos = true) {
    // Example: huella(9, 0, 1) stores physical finger 1 as employee 9's right thumb, in Template90
    // and Template100, which the list then counts as two entries. With ambos false there is one
    // entry, for algorithm 9.
    lector->agregaDedo(dedo);
    TerminalUserRow r(id);
    r.huella(9, f, guardado(PlantillaSimulada(dedo, 9)));
    if (ambos) r.huella(10, f, guardado(PlantillaSimulada(dedo, 10)));
    r.insert(w.db());
  }

  // Connects, picks the finger and enrols until the reader's last event ran.
  void enrola(TfrmEnrollUSB& v, int f, int eventos = 7) {
    // A window that is already connected is left as it is, since connecting again would raise the
    // "Ya se ha conectado" message and read the list anew. The ASSERT leaves just this helper; the
    // calling test carries on.
    if (!v.isConnectedUSB) {
      ASSERT_TRUE(v.ConnectLector()) << v.pnlMensaje->text().toStdString();
    }
    // The position in the combo is the finger number used everywhere in these tests: 0 to 4 run
    // from thumb to little finger of the right hand, and 5 is the left thumb.
    v.cbDedo->setCurrentIndex(f);
    // The default of 7 events is three samples with two events each, the picture and its quality,
    // plus the final OnEnroll. An enrolment abandoned at the second sample gives 2 x 2 = 4.
    int vistos = 0;
    const auto c1 = QObject::connect(v.TarkoFPEngX1, &TarkoFPEngX::OnImageReceived, [&](bool&) { ++vistos; });
    const auto c2 = QObject::connect(v.TarkoFPEngX1, &TarkoFPEngX::OnFeatureInfo, [&](int) { ++vistos; });
    const auto c3 = QObject::connect(v.TarkoFPEngX1, &TarkoFPEngX::OnEnroll, [&](bool, const QVariant&) { ++vistos; });
    // The counters are connected before the click so that no event of this enrolment can be
    // missed.
    v.btnIniciaEnroll->click();
    // The deadline keeps a missing event from hanging the test; the count check at the end then
    // fails and prints the window's status line.
    QDeadlineTimer limite(5000);
    while (vistos < eventos && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // These extra rounds run work still queued by the last event. The counters are still
    // connected, so an event beyond the expected number is caught too.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    // The lambdas hold a reference to the local counter, so they must be disconnected before this
    // function returns; the window lives on and may enrol again.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    EXPECT_EQ(eventos, vistos) << v.pnlMensaje->text().toStdString();
  }

  // Reads the row from the database at each call, so checks see what was really stored and not
  // what the window shows. Column names are the keys, in capitals.
  QVariantMap fila(int id = 7) { return velora::testing::ReadTerminalUser(w.db(), id); }
  QStringList mensajes() {
    // Taking the messages also empties the script's list, so each check sees just what appeared
    // since the previous call. Some tests call this merely to drop an expected notice.
    QStringList t = w.script.texts();
    w.script.messages.clear();
    return t;
  }
  static QString entradas(const ListaEmpleados& l) {
    QStringList t;
    for (const TEmpleado& e : l) t << QString("%1/%2").arg(e.ID).arg(e.Dedo);
    return t.join(' ');
  }

  velora::testing::EmployeesWorld w;
  std::shared_ptr<fpengx::LectorSimulado> lector;
};

// ------------------------------------------------------------------ the list

TEST_F(EnrolamientoUSB, TheListTakesEveryStoredTemplateInOrderAndSkipsCorruptTexts) {
  // The list starts with a leftover entry to show that reading empties it even when the table has
  // no rows. The empty callback shows that progress reporting is optional.
  ListaEmpleados lista{{1, "x", 1}};
  const ResumenTemplates vacio = LeeTemplates(w.db(), lista, {});
  EXPECT_EQ("No hay registros de usuarios", vacio.texto());
  EXPECT_TRUE(lista.empty());

  // Origin lines with no template after them make a corrupt text. It is stored for finger 3 under
  // both algorithms, once with a closing line break, and both are logged; the blank text of finger
  // 4 is skipped without a log line.
  const QString cuatroLineas = "M\r\nUSB\r\nS\r\nV";
  TerminalUserRow(9)
      .huella(9, 0, guardado("T9-0"))
      .huella(10, 0, guardado("T10-0"))
      .huella(10, 3, cuatroLineas)
      .huella(9, 3, cuatroLineas + "\r\n")
      .huella(10, 4, "   ")
      .insert(w.db());
  // Employee 2 is inserted after 9 but listed first, because rows come by key. His empty algorithm
  // 10 template is neither listed nor logged.
  TerminalUserRow(2).huella(9, 8, guardado("T9-8")).huella(10, 9, guardado("")).insert(w.db());
  int ultima = 0;
  const ResumenTemplates r = LeeTemplates(w.db(), lista, [&](int filas) { ultima = filas; });
  EXPECT_EQ("2/8 9/0 9/0", entradas(lista));
  EXPECT_EQ("T10-0", lista[1].Template) << "algorithm 10 before 9";
  EXPECT_EQ("T9-0", lista[2].Template);
  // The callback receives the number of rows read so far, whereas the summary below counts
  // templates: one finger stored under two algorithms adds two to it.
  EXPECT_EQ(2, ultima);
  EXPECT_EQ("3 huellas de 2 registros leídos (Hubo errores, consulte la bitácora)", r.texto());
  const QString stamp = w.stamp();
  EXPECT_EQ(QStringList({stamp + "|Reloj|Template corrupto,  Clave Empleado: 9, dedo: Anular Derecho",
                         stamp + "|Reloj|Template corrupto,  Clave Empleado: 9, dedo: 3"}),
            w.logLines());
}

TEST_F(EnrolamientoUSB, AnUnreadableTableIsLoggedAndNotTakenForAnEmptyOne) {
  huella(9, 0, 1);
  auto v = abre();
  ASSERT_TRUE(v->ConnectLector());
  ASSERT_EQ(2u, v->FEmpleados.size());
  // Renaming a column makes the query itself fail while the row stays in the table, which is what
  // separates this case from a table without users.
  w.exec("ALTER TABLE UsuariosTerminal ALTER COLUMN Template95 TO Template95x");
  const QStringList antes = w.logLines();
  // Connecting still succeeds, since the reader works; it is the list that is missing. The notice
  // about being connected already is dropped on the next line.
  ASSERT_TRUE(v->ConnectLector());
  mensajes();
  EXPECT_TRUE(v->FEmpleados.empty()) << "no stale entries from the last connect";
  EXPECT_EQ("Conectado al dispositivo USB", v->pnlMensaje->text()) << "the line keeps what it showed";
  const QStringList nuevas = w.logLines().mid(antes.size());
  ASSERT_EQ(1, nuevas.size());
  EXPECT_TRUE(nuevas[0].startsWith(w.stamp() + "|Reloj|Error al leer la tabla VSUsuarios| ")) << nuevas[0].toStdString();
  EXPECT_GT(nuevas[0].size(), (w.stamp() + "|Reloj|Error al leer la tabla VSUsuarios| ").size()) << "with the error";

  // Without the whole list no finger is enrolled: the duplicate test would
  // pass fingers it never saw.
  const QString sinLista = "No se leyeron todos los templates de la DB: conecte de nuevo el lector para enrolar";
  // Physical finger 1 already belongs to employee 9. With the list empty the duplicate test would
  // find no match, so the window has to refuse before the reader starts.
  lector->enrolamientos = {{true, PlantillaSimulada(1, 9), PlantillaSimulada(1, 10)}};
  v->cbDedo->setCurrentIndex(3);
  v->btnIniciaEnroll->click();
  // Gives any event the reader might have queued the chance to run, so that the checks below
  // really show that nothing was started.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(sinLista, v->pnlMensaje->text());
  EXPECT_FALSE(v->isEnrollingUSB);
  EXPECT_FALSE(v->TarkoFPEngX1->IsRegister());
  EXPECT_TRUE(fila()["TEMPLATE93"].toString().isEmpty());
  // The same finger of someone else is found once the list is read whole.
  w.exec("ALTER TABLE UsuariosTerminal ALTER COLUMN Template95x TO Template95");
  ASSERT_TRUE(v->ConnectLector());
  mensajes();  // "Ya se ha conectado al dispositivo"
  // The enrolment scripted above is still waiting, because the refused start did not take it. Now
  // the same finger reaches the duplicate test and is matched to employee 9.
  enrola(*v, 3);
  EXPECT_EQ("¡ Error: Huella registrada por el Empleado 9, dedo: Pulgar Derecho !", v->pnlMensaje->text());
  EXPECT_EQ(QStringList{"La huella ya ha sido registrada"}, mensajes());
}

TEST_F(EnrolamientoUSB, RowsThatBreakOffLeaveNoListBehind) {
  // SQLite reports a row it cannot compute when that row is fetched: a
  // table whose row `rota` fails after the rows before it were handed out.
  for (int rota : {2, 3}) {
    SCOPED_TRACE(rota);
    // Each pass uses its own connection name, so the second pass does not replace a connection
    // that is still registered.
    const QString nombre = QString("huellas_rotas_%1").arg(rota);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nombre);
      db.setDatabaseName(":memory:");
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec("CREATE TABLE Base (ID INTEGER PRIMARY KEY, T TEXT)"));
      for (int id = 1; id <= 3; ++id) {
        q.prepare("INSERT INTO Base VALUES (?, ?)");
        q.addBindValue(id);
        q.addBindValue(guardado(QString("T%1").arg(id)));
        ASSERT_TRUE(q.exec());
      }
      // Builds the ID and the twenty template columns. CASE computes the bad json_extract just for
      // row `rota`, so earlier rows are read normally and each offers ten algorithm 10 templates
      // that must be thrown away when the failure comes.
      QStringList columnas{QString("ID")};
      for (int d = 0; d < 10; ++d)
        columnas << QString("CASE WHEN ID = %1 THEN json_extract('sin json', '$') ELSE T END AS Template10%2")
                        .arg(rota)
                        .arg(d)
                 << QString("'' AS Template9%1").arg(d);
      ASSERT_TRUE(q.exec("CREATE VIEW UsuariosTerminal AS SELECT " + columnas.join(", ") + " FROM Base"))
          << q.lastError().text().toStdString();
      ListaEmpleados lista{{5, "viejo", 1}};
      int leidas = 0;
      const ResumenTemplates r = LeeTemplates(db, lista, [&](int filas) { leidas = filas; });
      // With rota = 2 one row is handed out before the failure, with rota = 3 two. The failure
      // therefore happens while fetching, not when the query is opened.
      EXPECT_EQ(rota - 1, leidas) << "the rows before the broken one were handed out";
      EXPECT_EQ(ResumenTemplates::Estado::Error, r.estado);
      EXPECT_FALSE(r.completa());
      EXPECT_TRUE(lista.empty());
      EXPECT_EQ("Error al leer los templates de la DB, consulte la bitácora", r.texto());
    }
    // Qt requires that no QSqlDatabase or QSqlQuery object still uses a connection when it is
    // removed, which is why the work above sits in its own block.
    QSqlDatabase::removeDatabase(nombre);
  }
  const QStringList lineas = w.logLines();
  // One line per pass. The text differs from the one logged when the query cannot be opened at
  // all.
  ASSERT_EQ(2, lineas.size());
  for (const QString& l : lineas)
    EXPECT_TRUE(l.startsWith(w.stamp() + "|Reloj|Error al generar el archivo de Huellas| ")) << l.toStdString();
}

TEST(DuplicadoDeHuella, TheFirstMatchOfAnotherFingerDecides) {
  // Entries: employee, the template (here: its physical finger), finger.
  const ListaEmpleados l{{3, "10", 2}, {7, "20", 1}, {3, "30", 5}, {9, "20", 4}, {7, "40", 0}};
  // Plain equality stands in for the reader's matching, so the rules of the search can be checked
  // without reader or database.
  const ComparaHuellas compara = [](const QString& a, const QString& b) { return a == b; };
  const struct {
    int K, F;
    const char* plantilla;
    bool existe;
    const char* estado;
  } casos[] = {
      {5, 0, "99", false, "No encontrado"},
      {5, 0, "10", true, "¡ Error: Huella registrada por el Empleado 3, dedo: Medio Derecho !"},
      // Employee 7's finger 1 is passed over; 9's entry decides.
      {7, 1, "20", true, "¡ Error: Huella registrada por el Empleado 9, dedo: Meñique Derecho !"},
      // Another finger of the same employee is a duplicate too.
      {7, 2, "40", true, "¡ Error: Huella registrada por el Empleado 7, dedo: Pulgar Derecho !"},
      {7, 0, "40", false, "No encontrado"},
  };
  // The status names the finger of the entry that matched, not the one being enrolled: for
  // employee 5 with finger 0 and template "10" it says Medio Derecho, finger 2 of employee 3. The
  // last case is a recapture, where the sole match is the finger's own entry.
  for (const auto& c : casos) {
    QString estado;
    EXPECT_EQ(c.existe, ExisteHuella(l, c.K, c.F, c.plantilla, compara, &estado)) << c.plantilla;
    EXPECT_EQ(c.estado, estado);
  }
  // The window's events run every 500 comparisons.
  const ListaEmpleados grande(1200, TEmpleado{1, "x", 0});
  // No entry matches, so all 1200 are compared and the callback runs after 500 and after 1000. The
  // status pointer may be null.
  int pausas = 0;
  EXPECT_FALSE(ExisteHuella(grande, 2, 0, "y", compara, nullptr, [&] { ++pausas; }));
  EXPECT_EQ(2, pausas);
}

// ---------------------------------------------------------------- connecting

TEST_F(EnrolamientoUSB, StartFailuresLeaveTheWindowUnconnected) {
  auto v = abre();
  EXPECT_FALSE(v->btnIniciaEnroll->isEnabled());
  const struct {
    int codigo;
    const char* texto;
  } casos[] = {{1, "El driver no pudo se cargado"},
               {2, "El sensor no ha sido conectado"},
               {3, "El identificador del dispositivo es equivocaco"},
               {7, "La conexión con el sensor fallo"}};
  // One window goes through all the codes, so each failure must also leave it ready for another
  // attempt. Code 7 gets the general text about the failed connection.
  for (const auto& c : casos) {
    lector->codigoInicio = c.codigo;
    EXPECT_FALSE(v->ConnectLector());
    EXPECT_EQ(c.texto, v->pnlMensaje->text());
    EXPECT_FALSE(v->isConnectedUSB);
    EXPECT_FALSE(v->btnIniciaEnroll->isEnabled());
    EXPECT_FALSE(v->btnCancelar->isEnabled());
  }
  // A failed start is told on the status line alone; no message box is raised.
  EXPECT_TRUE(mensajes().isEmpty());
}

TEST_F(EnrolamientoUSB, ConnectingReadsTheIdentityAndTheListAgainEachTime) {
  huella(9, 0, 1);
  // A blank serial number is shown as the reader gives it, but the value the window keeps becomes
  // "?".
  lector->serial = "  ";
  auto v = abre();
  ASSERT_TRUE(v->ConnectLector());
  EXPECT_EQ("2 huellas de 1 registros leídos", v->pnlMensaje->text());
  EXPECT_EQ(2u, v->FEmpleados.size());
  EXPECT_TRUE(v->btnIniciaEnroll->isEnabled());
  EXPECT_EQ("Lector", v->lblModelo->text());
  EXPECT_EQ("  ", v->lblSerial->text());
  EXPECT_EQ("?", v->Serial);
  EXPECT_EQ("USB", v->ProductVersion);

  // Emptying the table between two connects shows that the second one reads it again and does not
  // keep the two entries from the first.
  w.exec("DELETE FROM UsuariosTerminal");
  v->btnConectar->click();
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("EnrollUSB", w.script.messages[0].caption);
  EXPECT_EQ(QStringList{"Ya se ha conectado al dispositivo"}, mensajes());
  EXPECT_EQ("No hay registros de usuarios", v->pnlMensaje->text());
  EXPECT_TRUE(v->FEmpleados.empty());

  v->btnDesconectar->click();
  EXPECT_EQ("Desconectado del dispositivo", v->pnlMensaje->text());
  EXPECT_FALSE(v->isConnectedUSB);
  EXPECT_EQ("", v->lblSerial->text());
  EXPECT_FALSE(v->btnIniciaEnroll->isEnabled());
}

// ---------------------------------------------------------------- enrolling

TEST_F(EnrolamientoUSB, AnEnrolledFingerIsStoredWithItsSamplesAndListed) {
  // The finger enrolled below is the same physical finger 1, for the same employee and position.
  // The duplicate test passes over that entry, so a recapture is accepted.
  huella(7, 1, 1);  // employee 7's right index finger, enrolled before
  // Three different pictures, so that a swapped order would show both in the columns and in the
  // window's boxes.
  const std::array<QByteArray, 3> jpeg = {fpengx::ImagenSimulada(1, 1), fpengx::ImagenSimulada(1, 2),
                                          fpengx::ImagenSimulada(1, 3)};
  lector->muestras = {{true, 0, jpeg[0]}, {true, 0, jpeg[1]}, {true, 0, jpeg[2]}};
  lector->enrolamientos = {{true, PlantillaSimulada(1, 9), PlantillaSimulada(1, 10)}};
  auto v = abre();
  ASSERT_TRUE(v->ConnectLector());
  const size_t antes = v->FEmpleados.size();
  // The answer has to be queued before the click inside enrola(), because the question comes up
  // during that click.
  w.script.answer(QMessageBox::Yes);  // "Ya hay un registro para este dedo"
  enrola(*v, 1);
  EXPECT_EQ(QStringList{"Ya hay un registro para este dedo\r\nEl template se perderá\r\n¿Desea recapturar la huella?"},
            mensajes());
  EXPECT_EQ("Indice Derecho del empleado 7 enrolado", v->pnlMensaje->text());
  const QVariantMap r = fila();
  // Written out in full here, not through guardado(), so that the stored format itself is pinned
  // down.
  EXPECT_EQ("Lector\r\nUSB\r\nSN-1\r\n10.0\r\n" + PlantillaSimulada(1, 9), r["TEMPLATE91"].toString());
  EXPECT_EQ(guardado(PlantillaSimulada(1, 10)), r["TEMPLATE101"].toString());
  // The column name joins the finger and the sample number from 1 to 3: FotoHuella12 is the second
  // sample of finger 1.
  EXPECT_EQ(jpeg[0], r["FOTOHUELLA11"].toByteArray());
  EXPECT_EQ(jpeg[1], r["FOTOHUELLA12"].toByteArray());
  EXPECT_EQ(jpeg[2], r["FOTOHUELLA13"].toByteArray());
  EXPECT_EQ(jpeg, v->muestras()) << "first sample in the first box";
  // The list held two entries from the earlier enrolment and now holds four: a recapture appends
  // its templates, algorithm 9 first, and leaves the old entries in place.
  ASSERT_EQ(antes + 2, v->FEmpleados.size());
  EXPECT_EQ(PlantillaSimulada(1, 9), v->FEmpleados[antes].Template);
  EXPECT_EQ(PlantillaSimulada(1, 10), v->FEmpleados[antes + 1].Template);
  EXPECT_EQ(ColorEnrolando(), v->imgManos->color(1)) << "the mark stays until the finger is picked again";
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();

  // No sample picture is left in the program's or the working folder.
  for (const QString& carpeta : {QCoreApplication::applicationDirPath(), QDir::currentPath()})
    EXPECT_TRUE(QDir(carpeta).entryList({"tmp*.jpg"}, QDir::Files).isEmpty()) << carpeta.toStdString();
}

TEST_F(EnrolamientoUSB, AFingerEnrolledElsewhereIsRefusedAndNothingStored) {
  huella(7, 5, 1);  // the physical finger is 7's left thumb
  // Physical finger 2 is stored for employees 3 and 9, so the answer depends on the order of the
  // list.
  huella(3, 2, 2);
  huella(9, 6, 2);
  // Employee 4 gets a row without templates, so that his empty column at the end comes from the
  // refusal and not from a missing row.
  TerminalUserRow(4).insert(w.db());
  const QVariantMap antes = fila();
  const struct {
    int id, dedo, fisico;
    const char* estado;
  } casos[] = {
      {7, 1, 1, "¡ Error: Huella registrada por el Empleado 7, dedo: Pulgar Izquierdo !"},
      // Employees 3 and 9 both hold it: rows come by key.
      {7, 1, 2, "¡ Error: Huella registrada por el Empleado 3, dedo: Medio Derecho !"},
      {4, 0, 1, "¡ Error: Huella registrada por el Empleado 7, dedo: Pulgar Izquierdo !"},
  };
  for (const auto& c : casos) {
    auto v = abre(c.id);
    lector->enrolamientos = {{true, PlantillaSimulada(c.fisico, 9), PlantillaSimulada(c.fisico, 10)}};
    ASSERT_TRUE(v->ConnectLector());
    // Three fingers under two algorithms make six entries, and a refused finger must not add to
    // them.
    const size_t n = v->FEmpleados.size();
    enrola(*v, c.dedo);
    EXPECT_EQ(c.estado, v->pnlMensaje->text());
    EXPECT_EQ(QStringList{"La huella ya ha sido registrada"}, mensajes());
    EXPECT_EQ(n, v->FEmpleados.size());
  }
  // Compares the whole row, so a sample picture stored for a refused finger would be noticed as
  // well.
  EXPECT_EQ(antes, fila());
  EXPECT_TRUE(fila(4)["TEMPLATE90"].toString().isEmpty());

  // The same finger of the same employee, listed first, hides no other match.
  w.exec("DELETE FROM UsuariosTerminal");
  // Both fingers are stored for algorithm 9 alone and the new enrolment has an empty algorithm 10
  // template, so the match must come from algorithm 9. The list is 7/1, then 9/2: the first is the
  // finger itself and is passed over, the second decides.
  huella(7, 1, 3, false);
  huella(9, 2, 3, false);
  auto v = abre();
  lector->enrolamientos = {{true, PlantillaSimulada(3, 9), ""}};
  w.script.answer(QMessageBox::Yes);  // "Ya hay un registro para este dedo"
  enrola(*v, 1);
  EXPECT_EQ("¡ Error: Huella registrada por el Empleado 9, dedo: Medio Derecho !", v->pnlMensaje->text());
}

TEST_F(EnrolamientoUSB, WithoutARowNothingIsListedAndTheFailureShows) {
  auto v = abre();
  ASSERT_TRUE(v->ConnectLector());
  EXPECT_EQ("No hay registros de usuarios", v->pnlMensaje->text());
  // The employee exists but has no UsuariosTerminal row, so the enrolment runs to its end and
  // fails when it is stored.
  enrola(*v, 2);
  EXPECT_EQ("Error al guardar el template en la DB", v->pnlMensaje->text());
  // Templates join the list after they are stored; otherwise a finger missing from the database
  // could later be reported as a duplicate.
  EXPECT_TRUE(v->FEmpleados.empty());
  const QString stamp = w.stamp();
  // Each write fails by itself: two lines for the templates, one per algorithm, and one for the
  // pictures. The first failure does not stop the others.
  EXPECT_EQ(QStringList({stamp + "|Enroll|Error al actualizar el template del usuario|Error: |No existe el usuario 7",
                         stamp + "|Enroll|Error al actualizar el template del usuario|Error: |No existe el usuario 7",
                         stamp + "|Velora 3|Error al actualizar la foto de la huella|Error: |No existe el usuario 7"}),
            w.logLines());
}

TEST_F(EnrolamientoUSB, AnEmptyAlgorithm10TemplateIsStoredEmptyAndListed) {
  TerminalUserRow(7).insert(w.db());
  lector->enrolamientos = {{true, PlantillaSimulada(8, 9), ""}};
  auto v = abre();
  enrola(*v, 0);
  EXPECT_EQ("Pulgar Derecho del empleado 7 enrolado", v->pnlMensaje->text());
  const QVariantMap r = fila();
  // The column gets an empty text, not NULL.
  EXPECT_FALSE(r["TEMPLATE100"].isNull());
  EXPECT_EQ("", r["TEMPLATE100"].toString());
  ASSERT_EQ(2u, v->FEmpleados.size());
  // The new entries are in the order 9, 10, unlike a list read from the database, where algorithm
  // 10 comes first.
  EXPECT_EQ("", v->FEmpleados[1].Template);
}

TEST_F(EnrolamientoUSB, APoorSampleAbandonsTheEnrolment) {
  huella(7, 3, 4);
  // The second sample carries a quality code other than 0, which ends the enrolment. The scripted
  // pictures are empty, and the simulated reader then supplies its own, as the check of the second
  // box shows.
  lector->muestras = {{true, 0, {}}, {true, 1, {}}, {true, 0, {}}};
  auto v = abre();
  enrola(*v, 1, 4);
  EXPECT_EQ("Calidad insuficiente, intente nuevamente", v->pnlMensaje->text());
  EXPECT_FALSE(v->isEnrollingUSB);
  EXPECT_FALSE(v->TarkoFPEngX1->IsRegister());
  EXPECT_TRUE(fila()["TEMPLATE91"].toString().isEmpty());
  EXPECT_FALSE(v->muestras()[1].isEmpty());
  EXPECT_TRUE(v->muestras()[2].isEmpty());
  // Three samples were scripted and two taken, so one remains.
  EXPECT_EQ(1u, lector->muestras.size()) << "the later samples are not taken";
  // Cancelling shows the stored fingers again.
  EXPECT_EQ(ColorConHuella(), v->imgManos->color(3));
  EXPECT_EQ(ColorNeutro(), v->imgManos->color(1));
}

TEST_F(EnrolamientoUSB, AFailedEnrolmentOnlyShowsItsStatus) {
  TerminalUserRow(7).insert(w.db());
  // The reader delivers all seven events, but the last one reports failure. Neither the template
  // nor the samples already taken may reach the row.
  lector->enrolamientos = {{false, {}, {}}};
  auto v = abre();
  enrola(*v, 4);
  EXPECT_EQ("Error al enrolar el Meñique Derecho del empleado 7 enrolado", v->pnlMensaje->text());
  EXPECT_TRUE(fila()["TEMPLATE94"].toString().isEmpty());
  EXPECT_TRUE(fila()["FOTOHUELLA41"].isNull());
}

TEST_F(EnrolamientoUSB, StartingWithoutAReaderAsksFirst) {
  auto v = abre();
  // The handler is called directly because the button is disabled while no reader is connected,
  // and clicking it would do nothing.
  v->btnIniciaEnrollClick();
  EXPECT_EQ(QStringList{"No se ha conectado al dispositivo"}, mensajes());
  EXPECT_FALSE(v->isEnrollingUSB);
  w.script.answer(QMessageBox::Yes);
  v->btnIniciaEnrollClick();
  // Answering yes puts the window into its enrolling state and shows the prompt, although there is
  // no reader to deliver a sample.
  EXPECT_TRUE(v->isEnrollingUSB);
  EXPECT_EQ("Coloque el dedo sobre el sensor...", v->pnlMensaje->text());
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(v->TarkoFPEngX1->IsRegister()) << "the reader was never started";
}

// -------------------------------------------------------- showing, deleting

TEST_F(EnrolamientoUSB, PickingAFingerShowsItsDetailsAndSamples) {
  const QByteArray foto = fpengx::ImagenSimulada(2, 2);
  // Storing one algorithm and just the second sample shows that the details skip the missing
  // algorithm and that a missing sample leaves its own box empty without moving the others.
  TerminalUserRow(7)
      .huella(10, 6, guardado("ABC"))
      .set("FotoHuella62", foto)
      .insert(w.db());
  auto v = abre();
  EXPECT_EQ(ColorConHuella(), v->imgManos->color(6));
  // A click on the drawn finger has to move the combo as well, since both stand for the same
  // selection.
  QTest::mouseClick(v->imgManos, Qt::LeftButton, {}, v->imgManos->centro(6));
  EXPECT_EQ(6, v->cbDedo->currentIndex());
  EXPECT_EQ("\nAlgoritmo 10:\nLector\nUSB\nSN-1\n10.0\n\n", v->mmDatosDispositivo->toPlainText());
  EXPECT_EQ("\nAlgoritmo 10:\nABC\n", v->mmTemplate->toPlainText());
  EXPECT_EQ((std::array<QByteArray, 3>{QByteArray(), foto, QByteArray()}), v->muestras());

  // Deleting empties both texts, keeps the samples and refreshes nothing.
  w.script.answer(QMessageBox::Yes);
  v->btnSuprimirHuellaDB->click();
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("¿Desea suprimir el Template de Huella del Indice Izquierdo de la DB?", w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  const QVariantMap r = fila();
  // Both algorithm columns are written as empty text, including the one for algorithm 9, which
  // held no template before.
  EXPECT_EQ("", r["TEMPLATE96"].toString());
  EXPECT_FALSE(r["TEMPLATE96"].isNull());
  EXPECT_EQ("", r["TEMPLATE106"].toString());
  EXPECT_EQ(foto, r["FOTOHUELLA62"].toByteArray());
  EXPECT_EQ(ColorConHuella(), v->imgManos->color(6));
  EXPECT_FALSE(v->mmTemplate->toPlainText().isEmpty());
}

// ------------------------------------------------------- profile and photos

TEST_F(EnrolamientoUSB, ProfileAndPhotosAreStoredAtOnce) {
  // Registers the dialogs that pick zones and groups. TearDown removes the enrolment window alone,
  // so these two are unregistered at the end of the test.
  RegistraSeleccionAcceso();
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (5, 'Noche', '" +
         QString("22000600").repeated(7) + "')");
  // The row says photo 0, and the window opens on photo 1.
  TerminalUserRow(7).fotoActiva(0).insert(w.db());
  auto v = abre();
  EXPECT_EQ("Foto Activa: 1", v->fotos->pnlTopFoto->text());

  PerfilAcceso& p = *v->perfil;
  // Plays the user in the pick list: focuses the first record and double-clicks it. Any other
  // dialog is rejected, so an unexpected one cannot block the test.
  w.modal.onShow([](QDialog& d) {
    auto* lista = dynamic_cast<velora::employees::PickList*>(&d);
    if (!lista) return int(QDialog::Rejected);
    lista->cxGrid->setFocusedRecord(0);
    lista->cxGridDblClick();
    return d.result();
  });
  p.btnBuscaZH[1]->click();
  EXPECT_EQ("5", p.lblClaveZH[1]->text());
  // The controls count from 0 and the columns from 1, so btnBuscaZH[1] writes ClaveZH2.
  EXPECT_EQ(5, fila()["CLAVEZH2"].toInt());
  // No zone 77 exists, so the typed key must leave the stored 5 alone.
  p.edClaveZH[1]->setText("77");
  QTest::keyClick(p.edClaveZH[1], Qt::Key_Return);
  EXPECT_EQ(5, fila()["CLAVEZH2"].toInt());

  QTemporaryDir dir;
  const QString archivo = dir.filePath("foto.jpg");
  QFile f(archivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray jpeg = velora::testing::JpegBytes(Qt::green);
  f.write(jpeg);
  // Closing flushes the picture to disk before the window reads it through its path.
  f.close();
  v->fotos->LeeFoto(2, dir.filePath("no-existe.jpg"));
  EXPECT_TRUE(fila()["FOTO2"].isNull());
  v->fotos->LeeFoto(2, archivo);
  EXPECT_EQ(jpeg, fila()["FOTO2"].toByteArray());
  // Loading a photo also makes it the active one. Deleting it below empties the picture but leaves
  // the active number at 2.
  EXPECT_EQ(2, fila()["FOTOACTIVA"].toInt());
  v->fotos->BorraFoto();
  EXPECT_TRUE(fila()["FOTO2"].isNull());
  EXPECT_EQ(2, fila()["FOTOACTIVA"].toInt());
  velora::ui::unregisterHandOffDialog("TfrmSeleccionarZonasHorarias");
  velora::ui::unregisterHandOffDialog("TfrmSeleccionarGrupos");
}

// ----------------------------------------------------------------- hand-over

TEST_F(EnrolamientoUSB, TheEmployeeRecordOpensTheWindowOnlyWithTheTerminalOption) {
  TfrmExpedientes expediente;
  expediente.TraeEmpleado(7);
  const QVariantMap antes = fila();
  // Position 42 holds the terminal option, '0' for refused and '1' for granted. It is set before
  // each attempt because it is read when the window is asked for.
  PermisosUsuario[42] = '0';
  expediente.btnEnrolUSB->click();
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, mensajes());
  EXPECT_TRUE(w.modal.shown.empty());
  EXPECT_EQ(antes, fila());

  PermisosUsuario[42] = '1';
  QString titulo, nombre;
  // Runs in place of the user once the window is up, notes what it shows and closes it at once, so
  // the modal call returns.
  w.modal.onShow([&](QDialog& d) {
    titulo = d.windowTitle();
    if (auto* v = dynamic_cast<TfrmEnrollUSB*>(&d)) nombre = v->lblNombre->text();
    return int(QDialog::Rejected);
  });
  expediente.btnEnrolUSB->click();
  EXPECT_EQ("Enrolando a Ana López Pérez", titulo);
  EXPECT_EQ("Ana López Pérez", nombre);
  EXPECT_EQ(antes, fila()) << "the window never makes the row";

  // Whoever asks for the window by its name, its opener checks the option.
  PermisosUsuario[42] = '0';
  const size_t mostradas = w.modal.shown.size();
  velora::ui::HandOffRequest pedido;
  pedido.opener = &expediente;
  // A refused request returns -1 and shows no window, the same check as behind the button, reached
  // here through the opener in the request.
  EXPECT_EQ(-1, velora::ui::openHandOffDialog("TfrmEnrollUSB", pedido));
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, mensajes());
  EXPECT_EQ(mostradas, w.modal.shown.size());
}

}  // namespace
