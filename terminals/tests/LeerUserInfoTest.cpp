// The read window against a simulated terminal and a real database: the
// list with cards, the three runs, their questions, and a terminal that goes
// away in the middle of "Huellas".

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimUsbDisk.h"
#include "UsuariosSimulados.h"
#include "platform/grid/Grid.h"
#include "terminals/LeerUserInfo.h"
#include "terminals/TerminalSession.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"
#include "testing/employees/EmployeeBuilder.h"

using namespace velora::testing;
using namespace velora::terminals;
using velora::simterminal::Profile;

namespace {

QString base64(const velora::simterminal::Bytes& b) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toBase64());
}
// A text column may arrive as bytes or as a string; both become the same QString, so templates can
// be compared directly.
QString texto(const QVariant& v) {
  return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// One window with its terminal, database and scripted dialogs. Members are destroyed in reverse
// order, so the window goes first, while the terminal, the dialog script and the database it works
// with still exist.
struct Mundo {
  TestEnv env;
  RecordingFactory sdk;
  DialogScript dialogos;
  std::unique_ptr<velora::simterminal::Terminal> terminal;
  std::unique_ptr<TfrmLeerUserInfo> w;

  explicit Mundo(const std::vector<UsuarioSimulado>& usuarios, TerminalDeUsuarios forma = {}) {
    terminal = TerminalConUsuarios(forma, usuarios);
    // Redirects the station's address and usual port to the port the simulator really got. It has
    // to be in place before the window connects.
    CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", terminal->port());
    QSqlQuery q(env.database());
    EXPECT_TRUE(q.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (1, 'Entrada', '127.0.0.1', '')"));
    w = std::make_unique<TfrmLeerUserInfo>(nullptr, env.database());
    // Loads the station from the row inserted just above, so the insert must come first.
    w->TraeEstacion(1);
  }
  // The redirections belong to the class, not to an object. Left in place, they would send the
  // next test to a port that no longer answers.
  ~Mundo() { CTarkoEM::clearEndpoints(); }

  QSqlDatabase db() { return env.database(); }
  velora::grid::GridModel& m() { return w->grid->model(); }
  QString celda(int fila, const char* campo) { return m().value(fila, campo).toString(); }
  QStringList estados() {
    QStringList s;
    for (int f = 0; f < m().count(); ++f) s << celda(f, "Status Proceso");
    return s;
  }
};

TEST(ReadWindow, DataRunWritesEmployeesOnlyAndShowsTheStoredRows) {
  auto usuarios = UsuariosDePrueba(3);
  TerminalDeUsuarios sinTarjetas;
  sinTarjetas.tarjetas = false;
  Mundo w(usuarios, sinTarjetas);
  InsertEmployee(w.db(), 1, "Uno");
  InsertEmployee(w.db(), 3, "Tres");
  // User 3 already has a row with department 7, user 1 has none, and user 2 is not an employee.
  // The run must therefore update, insert and skip.
  TerminalUserRow(3).departamento(7).insert(w.db());
  w.w->LeeUsuarios();
  ASSERT_EQ(3, w.m().count());
  EXPECT_EQ("Lectura de registros concluida", w.w->pnlStatus->text());
  // Card function 0: no card is read; every row comes marked like "Sel".
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ("", w.celda(f, "RFID"));
    EXPECT_TRUE(w.m().value(f, "Sel").toBool());
  }

  // The final message overwrites the progress text, so the first one is caught when the grid first
  // changes during the run. The count starts at 0, before any row is done.
  QString primerEstado;
  QObject::connect(&w.m(), &QAbstractItemModel::dataChanged, [&] {
    if (primerEstado.isEmpty() && w.w->pnlStatus->text().startsWith("Actualizando"))
      primerEstado = w.w->pnlStatus->text();
  });
  w.sdk.clearTrace();
  // Answers are queued before the click because the question is asked and answered inside it.
  w.dialogos.answer(QMessageBox::Yes);
  w.w->btnDatos->click();
  EXPECT_EQ(QString::fromUtf8("Los datos registradas en la DB serán sustituidos por los registradas en la "
                              "Terminal\n\r¿Desea continuar?"),
            w.dialogos.texts().value(0));
  EXPECT_EQ("Actualizando datos. Registro 0 de 3", primerEstado);
  // User 2 is reported in its row but is not counted: two of three.
  EXPECT_EQ("Datos actualizados. 2 registros Procesados", w.w->pnlStatus->text());
  EXPECT_EQ((QStringList{"Actualizado", "Falta alta en Admin.", "Actualizado"}), w.estados());
  EXPECT_TRUE(w.w->bActualizoDatos);
  EXPECT_TRUE(w.sdk.trace().isEmpty());  // "Datos" works from the grid alone

  const QVariantMap uno = ReadTerminalUser(w.db(), 1), tres = ReadTerminalUser(w.db(), 3);
  EXPECT_EQ("Usuario1", uno["NOMBRE"].toString());
  EXPECT_EQ(0, uno["CLAVEDEPARTAMENTO"].toInt());
  EXPECT_EQ("", uno["RFID"].toString());
  // Updating keeps the department already stored; the new row of user 1 gets 0.
  EXPECT_EQ(7, tres["CLAVEDEPARTAMENTO"].toInt());
  EXPECT_TRUE(ReadTerminalUser(w.db(), 2).isEmpty());

  // The lower grid: the stored rows, passwords masked.
  const auto& abajo = w.w->gridUsuarios->model();
  ASSERT_EQ(2, abajo.count());
  EXPECT_EQ(3, abajo.value(1, "ID").toInt());
  EXPECT_GE(abajo.fieldIndex("PulgarDerecho A10"), 0);
  EXPECT_GE(abajo.fieldIndex(QString::fromUtf8("MeñiqueIzquierdo A10")), 0);
  EXPECT_GE(abajo.fieldIndex("Template Rostro"), 0);
  auto* oculto = qobject_cast<QStyledItemDelegate*>(
      w.w->gridUsuarios->tableView()->itemDelegateForColumn(w.w->gridUsuarios->columnIndex("Password")));
  // The mask is applied when the cell is painted, so the test asks the delegate for the text it
  // would show: "abc" becomes three asterisks.
  ASSERT_NE(nullptr, oculto);
  EXPECT_EQ("***", oculto->displayText(QString("abc"), QLocale()));
}

TEST(ReadWindow, CardsAreReadWhenTheTerminalHasThem) {
  Mundo w(UsuariosDePrueba(2));
  // The box unticked before reading makes the rows arrive unmarked, the opposite of the previous
  // test.
  w.w->cbSelTerminales->setChecked(false);
  w.w->LeeUsuarios();
  ASSERT_EQ(2, w.m().count());
  EXPECT_EQ("9001", w.celda(0, "RFID"));
  EXPECT_EQ("9002", w.celda(1, "RFID"));
  EXPECT_FALSE(w.m().value(0, "Sel").toBool());
}

TEST(ReadWindow, QuestionsAndRefusalsWriteNothingAndReleaseTheTerminal) {
  auto usuarios = UsuariosDePrueba(2, true);
  Mundo w(usuarios);
  // No rows yet: nothing to ask, no connection.
  w.w->btnHuellas->click();
  EXPECT_EQ(QStringList{"No hay registros por procesar"}, w.dialogos.texts());
  EXPECT_EQ(0, w.sdk.objects());

  w.w->LeeUsuarios();
  const QString viejo = TextoTemplate(OrigenTerminal("", "v", "s", "k"), "VIEJO");
  // Stored under algorithm 9, the one this terminal's run would replace, so any write would be
  // noticed.
  TerminalUserRow(1).huella(9, 0, viejo).insert(w.db());
  // Cleared before each step so that the texts can be read from position 0.
  w.dialogos.messages.clear();
  // "No" to "No ha actualizado los datos.": no connection at all.
  w.dialogos.answer(QMessageBox::No);
  w.sdk.clearTrace();
  w.w->btnHuellas->click();
  EXPECT_EQ(QStringList{QString::fromUtf8("No ha actualizado los datos.\n\r¿Desea continuar?")}, w.dialogos.texts());
  EXPECT_TRUE(w.sdk.trace().filter("Connect_Net").isEmpty());

  // "No" to the run's own question: connected, then released.
  w.dialogos.messages.clear();
  // Two questions come in this order: the data have not been updated, then the run's own. Yes to
  // the first allows the connection; No to the second must still release it.
  w.dialogos.answer(QMessageBox::Yes);
  w.dialogos.answer(QMessageBox::No);
  w.w->btnHuellas->click();
  EXPECT_EQ(QString::fromUtf8("Las Huellas registradas en la DB de algoritmo 9 serán sustituidas por las regisradas "
                              "en la Terminal\n\r¿Desea continuar?"),
            w.dialogos.texts().value(1));
  QStringList t = w.sdk.trace();
  ASSERT_GE(t.size(), 2);
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), t.mid(t.size() - 2));
  EXPECT_EQ(viejo, texto(ReadTerminalUser(w.db(), 1)["TEMPLATE90"]));

  // A terminal without faces.
  w.dialogos.messages.clear();
  // Marks the data as updated, which skips that question and leaves the refusal about faces as the
  // single message.
  w.w->bActualizoDatos = true;
  w.w->btnRostros->click();
  EXPECT_EQ(QStringList{QString::fromUtf8("La terminal no soporta Biometría de Rostro")}, w.dialogos.texts());
  t = w.sdk.trace();
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), t.mid(t.size() - 2));
  // Still null, not an emptied template: the refusal comes before any row is touched.
  EXPECT_TRUE(ReadTerminalUser(w.db(), 1)["TEMPLATEROSTRO"].isNull());
}

TEST(ReadWindow, FingersAndFacesThroughTheWindow) {
  auto usuarios = UsuariosDePrueba(2, true);
  TerminalDeUsuarios forma;
  forma.perfil = Profile::tarkomm();
  forma.perfil.userRecordSize = 72;  // a TFT terminal keeps text-ID users
  forma.rostros = true;
  Mundo w(usuarios, forma);
  TerminalUserRow(1).insert(w.db());
  TerminalUserRow(2).insert(w.db());
  w.w->bActualizoDatos = true;
  w.w->LeeUsuarios();
  w.dialogos.answer(QMessageBox::Yes);
  w.w->btnHuellas->click();
  EXPECT_EQ("Huellas actualizadas. 2 registros Procesados", w.w->pnlStatus->text());
  EXPECT_EQ((QStringList{"Huellas Actualizadas", "Huellas Actualizadas"}), w.estados());
  // Column 91 is algorithm 9, finger 1, so it must match the second finger of user 2.
  const QString huella = texto(ReadTerminalUser(w.db(), 2)["TEMPLATE91"]);
  EXPECT_EQ(base64(usuarios[1].huellas[1]), TemplateDeTexto(huella));
  // The header names the connected terminal.
  EXPECT_TRUE(huella.startsWith(w.w->Modelo + "\r\n" + w.w->ProductVersion + "\r\n"));
  const auto& abajo = w.w->gridUsuarios->model();
  // The lower grid shows just the first 20 characters of the template. Row 1 is user 2.
  EXPECT_EQ(huella.left(20), abajo.value(1, "IndiceDerecho A9").toString());

  w.dialogos.answer(QMessageBox::Yes);
  w.w->btnRostros->click();
  EXPECT_EQ("Rostros actualizados. 2 registros Procesados", w.w->pnlStatus->text());
  EXPECT_EQ(base64(usuarios[0].rostro),
            TemplateDeTexto(RostroDeBytes(ReadTerminalUser(w.db(), 1)["TEMPLATEROSTRO"].toByteArray())));
  // No working file is left behind.
  EXPECT_TRUE(QDir(QCoreApplication::applicationDirPath()).entryList({"Template*.tmp"}).isEmpty());
  // Both the program's directory and the current one are checked, since a relative file name would
  // end up in the latter.
  EXPECT_TRUE(QDir::current().entryList({"Template*.tmp"}).isEmpty());
}

TEST(ReadWindow, ATerminalLostInTheMiddleOfFingersKeepsWhatWasStored) {
  auto usuarios = UsuariosDePrueba(3);
  Mundo w(usuarios);
  const QString viejo = TextoTemplate(OrigenTerminal("", "v", "s", "k"), "VIEJO");
  for (int id = 1; id <= 3; ++id) TerminalUserRow(id).huella(9, 0, viejo).insert(w.db());
  w.w->bActualizoDatos = true;
  w.w->LeeUsuarios();
  // Destroys the terminal as soon as user 1 is marked as stored, so the loss falls between two
  // users and not in the middle of a write.
  QObject::connect(&w.m(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& i) {
    if (i.data().toString() == "Huellas Actualizadas") w.terminal.reset();
  });
  w.dialogos.answer(QMessageBox::Yes);
  w.w->btnHuellas->click();
  EXPECT_EQ((QStringList{"Huellas Actualizadas", "Error al procesar", "Error al procesar"}), w.estados());
  EXPECT_EQ("Huellas actualizadas. 1 registros Procesados", w.w->pnlStatus->text());
  EXPECT_EQ(base64(usuarios[0].huellas[0]), TemplateDeTexto(texto(ReadTerminalUser(w.db(), 1)["TEMPLATE90"])));
  // A read that fails is not taken as "no fingers": users 2 and 3 keep their old templates, and
  // user 1 keeps the new one.
  for (int id : {2, 3}) EXPECT_EQ(viejo, texto(ReadTerminalUser(w.db(), id)["TEMPLATE90"])) << id;
  // The SDK object is disconnected even though the terminal has gone.
  EXPECT_EQ("Disconnect()", w.sdk.trace().value(w.sdk.trace().size() - 1));
}

TEST(ReadWindow, UsbTerminalTakesItsKeyFromTheBox) {
  QTemporaryDir raices;
  ASSERT_TRUE(raices.isValid());
  const std::string disco = raices.filePath("usb").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(disco)));
  ::setenv("CABLANE_ROOTS", disco.c_str(), 1);
  TerminalDeUsuarios forma;
  forma.perfil.key = 77;
  {
    Mundo w(UsuariosDePrueba(2), forma);
    velora::simterminal::UsbDisk usb(*w.terminal, disco);
    // With no station and no address left, the ticked box is what selects the terminal.
    w.w->lblEstacion->clear();
    w.w->lblIP->clear();
    w.w->cbTerminalUSB->setChecked(true);
    // The window is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the box itself was hidden.
    EXPECT_FALSE(w.w->edPassword->isHidden());
    w.w->edPassword->setText("abc");
    w.w->LeeUsuarios();
    EXPECT_EQ("Terminal protegida por password de seguridad", w.w->pnlStatus->text());
    // "abc" is not a number, so the key is refused without being sent to the terminal.
    EXPECT_TRUE(w.sdk.trace().filter("SetCommPassword").isEmpty());
    // The spaces around the number must be ignored: " 77 " matches the terminal's key 77.
    w.w->edPassword->setText(" 77 ");
    w.w->LeeUsuarios();
    EXPECT_EQ("Lectura de registros concluida", w.w->pnlStatus->text());
    EXPECT_EQ(2, w.m().count());
    EXPECT_TRUE(w.sdk.trace().contains("Connect_USB(1)"));
    EXPECT_TRUE(w.dialogos.texts().isEmpty());
  }
  ::unsetenv("CABLANE_ROOTS");
}

}  // namespace
