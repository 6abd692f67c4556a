// The exchange window with the payroll product: its settings, the second
// connection and the product's tables, the calculation and the workbooks on
// the main database, and the four imports.
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "testing/payroll/NoiFixture.h"
#include "core/Cifrado.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "payroll/EmpleadosNomina.h"
#include "payroll/NOI.h"
#include "payroll/Registro.h"
#include "platform/IniFile.h"
#include "platform/LockWait.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/tests/XlsReader.h"
#include "platform/widgets/DateEdit.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

namespace velora::testing {
namespace {

// Each test gets its own EmployeesWorld, with the main database, a folder for Velora.ini and a
// script that answers and records message boxes, file dialogs and opened files. A test usually
// fills a NoiDatabase, calls abre, then conecta, picks a table with elige and presses the window's
// own buttons; afterwards it compares the boxes, the log and the main database. The order matters:
// apunta and conecta write into the window that abre made, and an import works on the rows that a
// refresh has shown.
class NoiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.main->ConnectDB());
    // A successful connection saves its settings in Velora.ini and shows a box when that file is
    // missing. Creating it here keeps that box out of the tests that expect no messages.
    world.env.writeIni("[Firebird]\r\n");
  }
  // Runs before the members are destroyed, so the window goes while the main connection still
  // exists. The pointer is null when a test has already closed the window, and deleting null does
  // nothing.
  void TearDown() override { delete w.data(); }

  // Replaces a window left from an earlier call, so a test can open it again to have Velora.ini
  // read afresh.
  TfraNOI* abre() {
    delete w.data();
    w = new TfraNOI;
    return w;
  }
  // The boxes pointed at a product database through the local server.
  void apunta(const NoiDatabase& noi, const QString& password = TestEnv::password()) {
    // Index 1 is the import mode, the one that shows the connection tab.
    w->cbExportaImporta->setCurrentIndex(1);
    w->edServer->setText("127.0.0.1");
    w->edUserName->setText(TestEnv::user());
    w->edPassword->setText(password);
    w->edPort->setValue(3050);
    w->edDataBase->setText(noi.path());
  }
  void conecta(const NoiDatabase& noi) {
    apunta(noi);
    w->btnProbarConexionClick();
    // A fatal assertion in a helper ends only the helper: the test goes on after a failed
    // connection, and its later failures are then consequences of this one. The recorded boxes are
    // printed because they hold the reason.
    ASSERT_EQ(w->lblDBConexion->text(), "Conectado a " + noi.path()) << world.script.texts().join("; ").toStdString();
  }
  static QStringList items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Each row becomes one string with its cells joined by "|". A null turns into an empty cell, so
  // null and an empty text look alike in the expected lists.
  QStringList rows(const QString& sql) {
    QStringList out;
    for (const QVariantList& row : world.rows(sql)) {
      QStringList cells;
      for (const QVariant& v : row) cells << v.toString();
      out << cells.join('|');
    }
    return out;
  }
  void elige(QComboBox* c, const QString& tabla) {
    // findText gives -1 for a table that is not listed, which clears the selection, and the check
    // below then fails with the name.
    c->setCurrentIndex(c->findText(tabla));
    ASSERT_EQ(c->currentText(), tabla);
  }
  // The window connected to the product's database and showing its TB01
  // with employees 1 to 3 of status "A".
  void muestraTresEmpleados(NoiDatabase& noi) {
    // The rows go in before the refresh, which is what reads them into the grid.
    for (const char* clave : {"1", "2", "3"})
      noi.employee("TB01", {{"CLAVE", clave}, {"STATUS", "A"}, {"NOMBRE", "N"}});
    abre();
    conecta(noi);
    elige(w->cbTablasEmpleados, "TB01");
    w->btnRefresEmpleadosClick();
  }

  EmployeesWorld world;
  // Does not own the window but turns null when it is deleted, also when it deletes itself after
  // closing. That is why TearDown and abre can delete through it without asking.
  QPointer<TfraNOI> w;
};

TEST_F(NoiTest, OpensFromTheRibbonInExportMode) {
  // The lookup by handler name comes after this call, which registers the payroll windows.
  RegistraVentanasNomina();
  const launcher::Command* command = launcher::commandByHandler("btnNOIClick");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->option, 51);
  world.main->Ejecuta(*command);
  w = qobject_cast<TfraNOI*>(world.main->ventana("TfraNOI"));
  ASSERT_NE(w, nullptr);
  world.main->Ejecuta(*command);  // one instance
  EXPECT_EQ(world.main->ventanasAbiertas(), 1);

  EXPECT_EQ(w->windowTitle(), "NOI");
  QTabWidget* p = w->PageControl;
  // All seven tabs exist in both modes. The mode only hides some of them, so positions stay fixed:
  // 0 and 1 belong to export, 2 to 6 to import.
  ASSERT_EQ(p->count(), 7);
  const QStringList tabs{"Empleados",         "Exportar Incidencias",   "Base de Datos NOI", "Importar Faltas",
                         "Importar Empleados", "Importar Departamentos", "Importar Puestos"};
  const auto visibles = [p] {
    QStringList out;
    for (int i = 0; i < p->count(); ++i)
      if (p->isTabVisible(i)) out << p->tabText(i);
    return out;
  };
  EXPECT_EQ(visibles(), tabs.mid(0, 2));
  EXPECT_EQ(p->currentIndex(), 0);
  EXPECT_TRUE(w->lblDBConexion->isHidden());
  EXPECT_TRUE(w->pnlStatus->text().isEmpty());
  EXPECT_EQ(w->dtFechaINI->date(), QDate(2024, 5, 20));
  EXPECT_EQ(w->edAusentismo->value(), 2);
  EXPECT_EQ(w->edDiasPorSemana->value(), 3);
  EXPECT_EQ(w->edHorasPorDia->value(), 3);
  EXPECT_EQ(w->cbTipoExportacion->currentText(), "Faltas");
  EXPECT_TRUE(w->rbHorasCompletas->isChecked());
  EXPECT_FALSE(w->cbReferencia->isChecked());
  EXPECT_EQ(w->edStatusEmpleado->text(), "A");
  EXPECT_EQ(w->gcIncidencias->model().count(), 0);
  EXPECT_EQ(w->tsEmpleados->gcEmpleados->model().count(), 0);  // nothing read at creation

  w->cbExportaImporta->setCurrentIndex(1);
  EXPECT_EQ(visibles(), tabs.mid(2));
  // Changing the mode also moves to the first tab of the new group, since the current one has just
  // been hidden.
  EXPECT_EQ(p->currentIndex(), 2);
  EXPECT_FALSE(w->lblDBConexion->isHidden());
  w->cbExportaImporta->setCurrentIndex(0);
  EXPECT_EQ(visibles(), tabs.mid(0, 2));
}

// Each case writes one Velora.ini, opens the window and compares the five boxes.
TEST_F(NoiTest, SettingsFromVeloraIni) {
  struct Caso {
    const char* que;
    std::optional<QString> ini;  // none: no file
    QStringList cajas;          // server, user, password, port, database
  };
  // Encrypted with the key that the window uses to read it back, so the box has to show the plain
  // "secreta".
  const QString cifrado = Encripta("secreta", LlaveBaseDeDatos());
  // There are two kinds of fallback. Without a file the password box gets PasswordPorOmision; with
  // a file that has no such entry it stays empty, while server, user and port take the same
  // defaults either way. A port that is not a number falls back to 3050 and a password that cannot
  // be decrypted to an empty one, without disturbing the other boxes.
  const Caso casos[] = {
      {"no file", std::nullopt, {"localhost", "sysdba", PasswordPorOmision(), "3050", ""}},
      {"empty section", QString("[Otra]\r\nX=1\r\n"), {"localhost", "sysdba", "", "3050", ""}},
      {"port not a number", QString("[FirebirdNOI]\r\nServer=noi-srv\r\nPort=x\r\nDataBase=C:\\NOI\\x.fdb\r\n"),
       {"noi-srv", "sysdba", "", "3050", "C:\\NOI\\x.fdb"}},
      {"stored password",
       QString("[FirebirdNOI]\r\nUserName=noi\r\nPassword=" + cifrado + "\r\nPort=3051\r\n"),
       {"localhost", "noi", "secreta", "3051", ""}},
      {"password that is no cipher", QString("[FirebirdNOI]\r\nPassword=%%%\r\n"),
       {"localhost", "sysdba", "", "3050", ""}},
  };
  for (const Caso& c : casos) {
    // Removed before each case so that no settings survive from the one before, and so that "no
    // file" really has none.
    QFile::remove(world.env.programFolder() + "Velora.ini");
    if (c.ini) world.env.writeIni(*c.ini);
    abre();
    EXPECT_EQ(QStringList({w->edServer->text(), w->edUserName->text(), w->edPassword->text(), w->edPort->text(),
                           w->edDataBase->text()}),
              c.cajas)
        << c.que;
    EXPECT_EQ(w->edPassword->echoMode(), QLineEdit::Password);
  }
  // No log line carries a password.
  for (const QString& line : world.logLines()) EXPECT_FALSE(line.contains("secreta")) << line.toStdString();
}

TEST_F(NoiTest, ConnectionTestRefusesAMissingFileOnlyOnThisMachine) {
  abre();
  w->cbExportaImporta->setCurrentIndex(1);
  w->edDataBase->setText("   ");
  w->btnProbarConexionClick();
  w->edDataBase->setText(world.env.programFolder() + "DB/NoExiste.fdb");
  // Three spellings of this machine, the empty one included. For each the file can be looked up
  // here, so the window refuses before it tries to connect. With the blank path above that makes
  // four boxes.
  for (const char* local : {"localhost", "127.0.0.1", ""}) {
    w->edServer->setText(local);
    w->btnProbarConexionClick();
  }
  ASSERT_EQ(world.script.messages.size(), 4u);
  EXPECT_EQ(world.script.messages[0].text, "Defina una archivo válido");
  EXPECT_EQ(world.script.messages[0].caption, "Velora");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(world.script.messages[size_t(i)].text, "El archivo seleccionado no existe");
  // A server text that names no address here is left to the server: the
  // connect is tried (on this machine, through a port nothing listens on).
  w->edServer->setText("127.0.0.1/3059");
  // A recognisable wrong password: the last check looks for it in the log line, where it must not
  // appear.
  w->edPassword->setText("mala");
  w->btnProbarConexionClick();
  ASSERT_EQ(world.script.messages.size(), 5u);
  // Only the beginning is compared, because the rest is the driver's own text.
  EXPECT_TRUE(world.script.messages[4].text.startsWith("Error al conectarse a la DB: ")) << world.script.messages[4].text.toStdString();
  EXPECT_EQ(world.script.messages[4].caption, "VeloraDB");
  // A failed attempt leaves the label and the table lists empty.
  EXPECT_TRUE(w->lblDBConexion->text().isEmpty());
  EXPECT_EQ(w->cbTablasEmpleados->count(), 0);
  const QStringList log = world.logLines();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().startsWith(EmployeesWorld::stamp() + "|NOI|Error al conectarse a la DB|Error: |")) << log.last().toStdString();
  EXPECT_FALSE(log.last().contains("mala"));
}

// Follows one successful connection through all it causes: the four lists filled by prefix, the
// settings written to Velora.ini, and a table read into the grid. It ends with a table that
// vanished after it was listed.
TEST_F(NoiTest, ConnectionListsTheTablesAndSavesTheSettings) {
  NoiDatabase noi(world.env);
  noi.exec("CREATE TABLE \"TB x\"\"y\" (CLAVE INTEGER, NOMBRE VARCHAR(10))");
  // Inside a quoted identifier two double quotes stand for one, so the table is called TB x"y.
  noi.exec("INSERT INTO \"TB x\"\"y\" VALUES (1, 'uno')");
  world.env.writeIni("[Firebird]\r\nServer=localhost\r\n");
  abre();
  conecta(noi);
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
  EXPECT_EQ(items(w->cbTablasFaltas), QStringList({"FT01"}));
  QStringList empleados = items(w->cbTablasEmpleados);
  // Sorted because the order of the listing is not part of the check. By character code a blank
  // comes before digits, and capitals before small letters, which puts "tb02" last.
  empleados.sort();
  EXPECT_EQ(empleados, QStringList({"TB x\"y", "TB01", "TB03", "TB04", "tb02"}));
  EXPECT_EQ(items(w->cbTablasDepartamentos), QStringList({"DEPTOS01"}));
  EXPECT_EQ(items(w->cbTablasPuestos), QStringList({"PUESTOS01"}));
  for (QComboBox* c : {w->cbTablasFaltas, w->cbTablasEmpleados, w->cbTablasDepartamentos, w->cbTablasPuestos})
    EXPECT_EQ(c->currentIndex(), 0);

  const IniFile ini(world.env.programFolder() + "Velora.ini");
  EXPECT_EQ(ini.readString("Firebird", "Server"), "localhost");  // the rest of the file stays
  EXPECT_EQ(ini.readString("FirebirdNOI", "Server"), "127.0.0.1");
  EXPECT_EQ(ini.readString("FirebirdNOI", "DataBase"), noi.path());
  EXPECT_EQ(ini.readString("FirebirdNOI", "Port"), "3050");
  const QString guardada = ini.readString("FirebirdNOI", "Password");
  // The file must not hold the plain password, and what it holds must decrypt with the key that
  // the settings are read with.
  EXPECT_NE(guardada, TestEnv::password());
  EXPECT_EQ(Desencripta(guardada, LlaveBaseDeDatos()), TestEnv::password());

  // A listed name with a blank and a double quote reads as any other.
  elige(w->cbTablasEmpleados, "TB x\"y");
  w->btnRefresEmpleadosClick();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
  const grid::GridModel& m = w->tsImportarEmpleados.noi->model();
  ASSERT_EQ(m.count(), 1);
  EXPECT_EQ(m.value(0, "NOMBRE").toString(), "uno");
  // The grid takes its columns from the table it reads, two for this one.
  EXPECT_EQ(w->tsImportarEmpleados.noi->columns().size(), 2u);

  // A table gone since the listing: its message and log line; the main
  // database's list is not read.
  noi.exec("DROP TABLE TB03");
  // The box still offers the dropped table, since the lists are filled when connecting and not at
  // each refresh.
  elige(w->cbTablasEmpleados, "TB03");
  w->btnRefresEmpleadosClick();
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.startsWith("Error: ")) << world.script.messages[0].text.toStdString();
  EXPECT_TRUE(world.logLines().last().startsWith(EmployeesWorld::stamp() + "|Empleados NOI|Error al leer la tabla|Error: |"));
  EXPECT_EQ(w->tsImportarEmpleados.velora->model().count(), 0);
}

TEST_F(NoiTest, WithoutVeloraIniTheListsFillAndNothingIsWritten) {
  NoiDatabase noi(world.env);
  QFile::remove(world.env.programFolder() + "Velora.ini");
  abre();
  conecta(noi);
  // The missing file costs one box and nothing more: the connection stands, the lists are filled
  // and no new file is created.
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_EQ(world.script.messages[0].text,
            "Error al guardar la configuración de la DB. El archivo Velora.ini no se encuentra");
  EXPECT_EQ(world.script.messages[0].caption, "VeloraDB");
  EXPECT_FALSE(QFile::exists(world.env.programFolder() + "Velora.ini"));
  EXPECT_EQ(items(w->cbTablasFaltas), QStringList({"FT01"}));
}

TEST_F(NoiTest, ChangedBoxesReplaceTheConnectionOnlyWhenTheNewOneWorks) {
  NoiDatabase a(world.env, "A.fdb");
  NoiDatabase b(world.env, "B.fdb");
  // An absence table that only the second file has, so the lists tell which database they came
  // from.
  b.exec("CREATE TABLE FT02 (CLAVEFALTA INTEGER)");
  world.env.writeIni("[FirebirdNOI]\r\n");
  abre();
  conecta(a);
  // Gives the grid one row. Its presence later shows that the old connection was left alone, and
  // its disappearance that the grid was emptied.
  a.exec("INSERT INTO FT01 (CLAVEFALTA, DESCRIP) VALUES (1, 'x')");
  w->btnRefreshFaltasClick();
  ASSERT_EQ(w->tsImportarFaltas.noi->model().count(), 1);

  // The same boxes: the open connection is kept.
  const QString nombre = w->ConexionNOI().connectionName();
  w->btnProbarConexionClick();
  // The connection's name serves as its identity: the same name means it was not opened again, and
  // a different one that it was replaced.
  EXPECT_EQ(w->ConexionNOI().connectionName(), nombre);
  EXPECT_EQ(w->tsImportarFaltas.noi->model().count(), 1);

  // Another file with a wrong password: everything stays as it was.
  apunta(b, "mala");
  w->btnProbarConexionClick();
  // The new connection is tried before the old one is given up. After the failure the old one is
  // still open, and the label, the saved settings, the list and the grid still speak of the first
  // file.
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.startsWith("Error al conectarse a la DB: "));
  EXPECT_EQ(w->ConexionNOI().connectionName(), nombre);
  EXPECT_TRUE(w->ConexionNOI().isOpen());
  EXPECT_EQ(w->lblDBConexion->text(), "Conectado a " + a.path());
  EXPECT_EQ(IniFile(world.env.programFolder() + "Velora.ini").readString("FirebirdNOI", "DataBase"), a.path());
  EXPECT_EQ(items(w->cbTablasFaltas), QStringList({"FT01"}));
  EXPECT_EQ(w->tsImportarFaltas.noi->model().count(), 1);

  // Right: the new file replaces the old one everywhere.
  apunta(b);
  w->btnProbarConexionClick();
  // Still the one box from the failed attempt.
  EXPECT_EQ(world.script.messages.size(), 1u);
  EXPECT_NE(w->ConexionNOI().connectionName(), nombre);
  // The old connection is gone from Qt's register once it has been replaced, so switching files
  // does not pile up connections.
  EXPECT_FALSE(QSqlDatabase::contains(nombre));
  EXPECT_EQ(w->lblDBConexion->text(), "Conectado a " + b.path());
  EXPECT_EQ(IniFile(world.env.programFolder() + "Velora.ini").readString("FirebirdNOI", "DataBase"), b.path());
  QStringList faltas = items(w->cbTablasFaltas);
  faltas.sort();
  EXPECT_EQ(faltas, QStringList({"FT01", "FT02"}));
  // Its row belonged to the first file, so the grid is cleared until the next refresh.
  EXPECT_EQ(w->tsImportarFaltas.noi->model().count(), 0);
  // Switching the mode keeps it all.
  w->cbExportaImporta->setCurrentIndex(0);
  w->cbExportaImporta->setCurrentIndex(1);
  EXPECT_EQ(items(w->cbTablasFaltas).size(), 2);
  // The connection goes with the window.
  const QString nueva = w->ConexionNOI().connectionName();
  // The name was copied just before, because the window and its connection cannot be asked
  // afterwards. The pointer turns null, and TearDown has nothing left to delete.
  delete w.data();
  EXPECT_FALSE(QSqlDatabase::contains(nueva));
}

// ---- Imports -------------------------------------------------------------------

TEST_F(NoiTest, CatalogueImportsUpdateOrInsertByKey) {
  NoiDatabase noi(world.env);
  noi.exec("INSERT INTO FT01 VALUES (100, 'Falta por retardos', 'S', 'N', 'S', NULL)");  // 100 exists
  noi.exec("INSERT INTO FT01 VALUES (31, 'Falta injustificada', 'N', 'N', 'N', 'S')");
  // This row and the next two have keys that are not positive or are null. They are passed over
  // without a box: the test ends with no messages.
  noi.exec("INSERT INTO FT01 VALUES (0, 'cero', 'N', 'N', 'N', 'N')");
  noi.exec("INSERT INTO FT01 VALUES (-3, 'negativa', 'N', 'N', 'N', 'N')");
  noi.exec("INSERT INTO FT01 VALUES (NULL, 'sin clave', 'N', 'N', 'N', 'N')");
  noi.exec("INSERT INTO DEPTOS01 VALUES (5, 'Almacén Peña', '401-2')");
  noi.exec("INSERT INTO DEPTOS01 VALUES (2, 'Ventas', NULL)");
  noi.exec("INSERT INTO PUESTOS01 VALUES (3, 'Cajero', 123.45678)");
  // Department 2 exists under another description, so the import has to update it, while
  // department 5 has to be inserted.
  InsertCatalogue(world.db(), "Departamentos", 2, "Dos");
  abre();
  conecta(noi);

  w->btnRefreshFaltasClick();
  w->btnImportaFaltasClick();
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  // Both rows get type 3, which marks an absence. The four flags arrive in the order of the source
  // columns, and the null in the last one of key 100 stays an empty cell.
  EXPECT_EQ(rows("Select ClaveIncidencia, DescripcionIncidencia, Tipo, Dia7, PTU, INFONAVIT, IMSS "
                 "From CatalogoIncidencias Where ClaveIncidencia in (31, 100) Order By 1"),
            QStringList({"31|Falta injustificada|3|N|N|N|S", "100|Falta por retardos|3|S|N|S|"}));
  EXPECT_EQ(world.value("Select Count(*) From CatalogoIncidencias Where ClaveIncidencia <= 0").toInt(), 0);
  EXPECT_EQ(w->tsImportarFaltas.velora->model().count(), 3);  // 31, 100 and 200 shown
  // Once more: the same rows, the same values.
  w->btnImportaFaltasClick();
  // The second run finds every key and updates in place, so the count stays at three.
  EXPECT_EQ(world.value("Select Count(*) From CatalogoIncidencias").toInt(), 3);

  w->btnRefreshDepartamentosClick();
  w->btnImportarDepartamentosClick();
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento, CuentaContable From Departamentos Order By 1"),
            QStringList({"2|Ventas|", "5|Almacén Peña|401-2"}));
  w->btnRefreshPuestosClick();
  w->btnIportarPuestosClick();
  // 123.45678 is stored with four decimals, rounded to 123.4568.
  EXPECT_EQ(rows("Select ClavePuesto, DescripcionPuesto, SalarioDiario From Puestos"),
            QStringList({"3|Cajero|123.4568"}));
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
}

// The import writes two records per employee, one in Empleados and one in UsuariosTerminal. A new
// key gets defaults for what the product does not know; an existing key keeps the password, card,
// role, photo, group, plan and hiring date it had. Rows of another status and rows without a
// usable key are left out quietly.
TEST_F(NoiTest, EmployeeImportKeepsWhatOnlyTheTerminalsKnow) {
  NoiDatabase noi(world.env);
  const QDateTime alta(QDate(2019, 2, 3), QTime(0, 0));
  const auto fila = [&](const QVariant& clave, const QString& status, const QString& nombre,
                        const QVariantMap& mas = {}) {
    QVariantMap c{{"CLAVE", clave}, {"STATUS", status}, {"NOMBRE", nombre}, {"AP_PAT_", "Peña"},
                  {"AP_MAT_", "Núñez"}, {"DEPTO", 2}, {"PUESTO", 3}, {"FECH_ALTA", alta}, {"SEXO", "F"}};
    // Values in mas replace the defaults of the same name, and a null QVariant there makes the
    // column null.
    for (auto it = mas.begin(); it != mas.end(); ++it) c[it.key()] = it.value();
    noi.employee("TB01", c);
  };
  // Every text here is too long for its column. Cut, the name ends at "Fern" after 30 characters,
  // the surname at "Villaseñor" after 20 and the postcode at "9" after 10.
  fila("10", "A", "María José de los Ángeles Fernanda",
       {{"AP_PAT_", "Hernández Villaseñor Gómez"}, {"AP_MAT_", ""}, {"DEPTO", QVariant()}, {"FECH_ALTA", QVariant()},
        {"EMAIL", "mj@example.com"}, {"COD_POST", "0123456789AB"}});
  // Status "a" is not "A": the comparison minds the case, so this row waits for the second import.
  fila("11", "a", "Minúscula");
  // Letters, blanks, zero and a negative number are no keys for an employee. The four rows have
  // the right status and still do not arrive.
  fila("A1", "A", "Letra");
  fila("  ", "A", "Blanco");
  fila("0", "A", "Cero");
  fila("-3", "A", "Negativo");
  fila("12", "A", "Existente", {{"DEPTO", 5}, {"FECH_ALTA", QVariant()}});
  // Employee 12 exists, his terminal user enrolled with a password and a card.
  InsertEmployee(world.db(), 12, "Viejo", "Apellido", "", {{"ClavePlan", 5}, {"FechaAlta", alta.addYears(-3)}});
  // Clears whatever terminal user may already stand for 12, so the detailed one below is the only
  // row with that ID.
  world.exec("Delete From UsuariosTerminal Where ID = 12");
  // Every value differs from what a new user receives, so one overwritten by a default would show.
  TerminalUserRow(12).password("1234").rfid("998877").rol(2).fotoActiva(2).grupo(4).insert(world.db());

  abre();
  conecta(noi);
  elige(w->cbTablasEmpleados, "TB01");
  w->btnRefresEmpleadosClick();
  w->btnImportarEmpleadosClick();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados Order By 1"), QStringList({"10", "12"}));
  // The null department becomes 0, the plan is 1 and the reference is the key itself.
  EXPECT_EQ(rows("Select Nombre, ApellidoPaterno, ApellidoMaterno, ClaveDepartamento, ClavePuesto, ClavePlan, "
                 "Referencia, Sexo, EMail, CP, Status From Empleados Where ClaveEmpleado = 10"),
            QStringList({"María José de los Ángeles Fern|Hernández Villaseñor||0|3|1|10|F|mj@example.com|"
                         "0123456789|0"}));
  // A new employee without a hiring date gets today's (the server's).
  EXPECT_FALSE(world.value("Select FechaAlta From Empleados Where ClaveEmpleado = 10").isNull());
  // The terminal holds a single name built from the three parts; the empty second surname leaves
  // its separating blank at the end.
  EXPECT_EQ(rows("Select Nombre, Password, ClaveRol, ClaveDepartamento, RFID, FotoActiva, ClaveGrupo "
                 "From UsuariosTerminal Where ID = 10"),
            QStringList({"María José de los Ángeles Fern Hernández Villaseñor ||0|0||1|0"}));
  // The existing one: renamed and moved; password, card, role, photo, plan
  // and hiring date stay.
  EXPECT_EQ(rows("Select Nombre, ApellidoPaterno, ClaveDepartamento, ClavePlan, FechaAlta From Empleados "
                 "Where ClaveEmpleado = 12"),
            QStringList({"Existente|Peña|5|5|" + alta.addYears(-3).toString(Qt::ISODateWithMs)}));
  EXPECT_EQ(rows("Select Nombre, Password, ClaveRol, ClaveDepartamento, RFID, FotoActiva, ClaveGrupo "
                 "From UsuariosTerminal Where ID = 12"),
            QStringList({"Existente Peña Núñez|1234|2|5|998877|2|4"}));

  // Whatever the box holds selects exactly that status.
  w->edStatusEmpleado->setText("a");
  // No refresh in between: the status is applied to the rows already shown. Employee 11 now
  // arrives, and 10 and 12 stay although they no longer match, since the import removes nobody.
  w->btnImportarEmpleadosClick();
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados Order By 1"), QStringList({"10", "11", "12"}));
}

// The columns are checked before the first row is written. One box names the table and what it
// lacks, and neither of the two target tables gets a record.
TEST_F(NoiTest, TableLackingAColumnWritesNothing) {
  NoiDatabase noi(world.env);
  noi.employee("TB03", {{"CLAVE", "20"}, {"STATUS", "A"}, {"NOMBRE", "Sin correo"}});
  noi.employee("TB04", {{"STATUS", "A"}, {"NOMBRE", "Sin clave"}});
  abre();
  conecta(noi);
  for (const char* tabla : {"TB03", "TB04"}) {
    elige(w->cbTablasEmpleados, tabla);
    w->btnRefresEmpleadosClick();
    w->btnImportarEmpleadosClick();
  }
  EXPECT_EQ(world.script.texts(), QStringList({"Error: faltan columnas en la tabla TB03: EMAIL",
                                               "Error: faltan columnas en la tabla TB04: CLAVE"}));
  EXPECT_EQ(world.value("Select Count(*) From Empleados").toInt(), 0);
  EXPECT_EQ(world.value("Select Count(*) From UsuariosTerminal").toInt(), 0);
}

TEST_F(NoiTest, FailedWriteShowsItsBoxAndTheNextRowLands) {
  NoiDatabase noi(world.env);
  // The quotes belong to the name: unquoted, Firebird would look for TB02.
  for (const char* clave : {"1", "2"}) noi.employee("\"tb02\"", {{"CLAVE", clave}, {"STATUS", "A"}, {"NOMBRE", "N"}});
  abre();
  conecta(noi);
  elige(w->cbTablasEmpleados, "tb02");
  w->btnRefresEmpleadosClick();
  ASSERT_EQ(w->tsImportarEmpleados.noi->model().count(), 2);
  // Makes one write to Empleados fail, so the first employee hits it and the second does not.
  world.env.failNextWrite("Empleados");
  // While the walk runs, nothing else starts.
  QStringList enMarcha;
  // Called while the box is up, that is, in the middle of the import. It notes the name of each
  // control still enabled and then the progress text, so the expected list holds "1 de 2" and
  // nothing else.
  world.script.onMessage = [&](const ui::MessageRequest&) {
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnImportarEmpleados, w->btnImportaFaltas,
                                                       w->tsImportarEmpleados.refresh, w->btnProbarConexion,
                                                       w->cbExportaImporta})
      if (b->isEnabled()) enMarcha << b->objectName();
    enMarcha << w->pnlStatus->text();
  };
  w->btnImportarEmpleadosClick();
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.startsWith("Error al actualizar los datos.\r\r"))
      << world.script.messages[0].text.toStdString();
  EXPECT_EQ(enMarcha, QStringList({"1 de 2"}));
  // The controls come back even though a row failed.
  EXPECT_TRUE(w->btnImportarEmpleados->isEnabled());
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  // The terminal user of row 1 stands; its employee failed; row 2 whole.
  EXPECT_EQ(rows("Select ID From UsuariosTerminal Order By 1"), QStringList({"1", "2"}));
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados Order By 1"), QStringList({"2"}));
  // The line is looked for in the whole log, since others may follow it.
  bool linea = false;
  for (const QString& l : world.logLines())
    linea = linea || l.startsWith(EmployeesWorld::stamp() + "|Error al insertar en Empleados|Error: |");
  EXPECT_TRUE(linea) << world.logLines().join("\n").toStdString();
}

// Closing from inside the import's own box is the awkward moment: the walk still needs the window.
// It completes the current row, stops before the next one, and only then may the window be
// destroyed.
TEST_F(NoiTest, ClosingDuringAnImportStopsAfterTheRowInHand) {
  NoiDatabase noi(world.env);
  muestraTresEmpleados(noi);
  // The failure is only a means to get a box on screen during row 1, where the script can close
  // the window.
  world.env.failNextWrite("UsuariosTerminal");
  world.script.onMessage = [&](const ui::MessageRequest&) { w->close(); };
  // The employee record of row 1 is written although its terminal user failed; the two writes do
  // not depend on each other.
  w->btnImportarEmpleadosClick();
  // Row 1 went on to its employee record; rows 2 and 3 were never reached.
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados"), QStringList({"1"}));
  EXPECT_EQ(world.value("Select Count(*) From UsuariosTerminal").toInt(), 0);
  // The progress text stays where it stopped, because "Fin del Proceso" is only for a walk that
  // reached its end.
  EXPECT_EQ(w->pnlStatus->text(), "1 de 3");
  QCoreApplication::processEvents();
  // Deferred deletions are not carried out by a plain processEvents outside an event loop, so they
  // are delivered here by hand. The guarded pointer then shows that the window is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(NoiTest, ANumberItsColumnCannotHoldFailsItsRowAlone) {
  NoiDatabase noi(world.env);
  // A product table whose salaries and keys are wider than the main
  // database's columns.
  noi.exec("CREATE TABLE PUESTOS02 (CLAVE VARCHAR(20), NOMBRE VARCHAR(60), SUELDO_SUG DOUBLE PRECISION)");
  // The first two rows each carry one value out of range, the salary here and the key in the next,
  // whose 12345678901 is above the 2147483647 of a 32-bit integer. The third row is sound and has
  // to land.
  noi.exec("INSERT INTO PUESTOS02 VALUES ('4', 'Gerente', 1e17)");
  noi.exec("INSERT INTO PUESTOS02 VALUES ('12345678901', 'Clave larga', 10)");
  noi.exec("INSERT INTO PUESTOS02 VALUES ('5', 'Cajero', 250.12346)");
  abre();
  conecta(noi);
  elige(w->cbTablasPuestos, "PUESTOS02");
  w->btnRefreshPuestosClick();
  w->btnIportarPuestosClick();
  // The text gives the value, the field and the table, so the clerk can find the row. The salary
  // is written out in digits and not as 1e17.
  EXPECT_EQ(world.script.texts(),
            QStringList({"Error al actualizar los datos.\r\rEl valor 100000000000000000 está fuera del rango que "
                         "admite el campo SalarioDiario de la tabla Puestos",
                         "Error al actualizar los datos.\r\rEl valor 12345678901 está fuera del rango que admite el "
                         "campo ClavePuesto de la tabla Puestos"}));
  EXPECT_EQ(rows("Select ClavePuesto, DescripcionPuesto, SalarioDiario From Puestos"), QStringList({"5|Cajero|250.1235"}));
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  // One log line per failed row, each with the same text as its box.
  int lineas = 0;
  for (const QString& l : world.logLines())
    lineas += l.startsWith(EmployeesWorld::stamp() + "|Error al insertar en Puestos|Error: |El valor ");
  EXPECT_EQ(lineas, 2) << world.logLines().join("\n").toStdString();
}

// The import must not hang on a row that another user is editing. The write gives up after the
// lock wait, row 12 is reported, and row 13 is imported as usual.
TEST_F(NoiTest, ARowAnotherUserHoldsFailsWithinTheWaitAndTheWalkGoesOn) {
  NoiDatabase noi(world.env);
  for (const char* clave : {"12", "13"}) noi.employee("TB01", {{"CLAVE", clave}, {"STATUS", "A"}, {"NOMBRE", "N"}});
  InsertEmployee(world.db(), 12, "Viejo", "Apellido", "");
  QSqlDatabase other = world.env.database("otro-usuario");
  ASSERT_TRUE(other.transaction());
  QSqlQuery hold(other);
  // The update is left uncommitted on a second connection, and that holds the row until the
  // rollback below.
  ASSERT_TRUE(hold.exec("Update Empleados Set Calle = 'Otra' Where ClaveEmpleado = 12"));
  abre();
  conecta(noi);
  elige(w->cbTablasEmpleados, "TB01");
  w->btnRefresEmpleadosClick();
  QElapsedTimer timer;
  timer.start();
  w->btnImportarEmpleadosClick();
  // The bound is the configured lock wait plus five seconds for everything else, so a second wait
  // of the same length would exceed it if the setting is above five.
  EXPECT_LT(timer.elapsed(), (kEsperaBloqueoSegundos + 5) * 1000);
  ASSERT_EQ(world.script.messages.size(), 1u);
  const QString text = world.script.messages[0].text;
  EXPECT_TRUE(text.startsWith("Error al actualizar los datos.\r\r")) << text.toStdString();
  // The explanation for the clerk comes last, after a blank line that separates it from the error
  // itself.
  EXPECT_TRUE(text.endsWith("\n\n" + heldRowMessage())) << text.toStdString();
  EXPECT_EQ(w->pnlStatus->text(), "Fin del Proceso");
  ASSERT_TRUE(other.rollback());
  // Employee 12 keeps his old name: the import's update failed and the other user's change was
  // rolled back.
  EXPECT_EQ(rows("Select ClaveEmpleado, Nombre From Empleados Order By 1"), QStringList({"12|Viejo", "13|N"}));
}

TEST_F(NoiTest, ALostMainConnectionStopsTheImportAfterItsBox) {
  NoiDatabase noi(world.env);
  muestraTresEmpleados(noi);
  // Has to run on the window's own main connection, because Current_Connection gives the number of
  // the attachment that asks.
  QSqlQuery id(world.main->UniConnection);
  ASSERT_TRUE(id.exec("Select Current_Connection From rdb$database") && id.next());
  const qlonglong attachment = id.value(0).toLongLong();
  id.finish();
  // Row 1's terminal user fails; while its box shows, the server drops the
  // main connection.
  world.env.failNextWrite("UsuariosTerminal");
  world.script.onMessage = [&](const ui::MessageRequest&) {
    // Deleting a row of mon$attachments makes Firebird end that attachment. It goes through
    // another connection, which is why the counts at the end can still be read.
    world.exec(QStringLiteral("Delete From mon$attachments Where mon$attachment_id = %1").arg(attachment));
  };
  w->btnImportarEmpleadosClick();
  // One box: the rows after it were not tried, each to fail the same way.
  ASSERT_EQ(world.script.messages.size(), 1u) << world.script.texts().join("\n").toStdString();
  EXPECT_TRUE(world.script.messages[0].text.startsWith("Error al actualizar los datos.\r\r"));
  // The walk stops at the row in hand, and the button is free again for another try.
  EXPECT_EQ(w->pnlStatus->text(), "1 de 3");
  EXPECT_TRUE(w->btnImportarEmpleados->isEnabled());
  // Row 1 leaves nothing either: its terminal user failed by design, and the connection was gone
  // before its employee record was written.
  EXPECT_EQ(world.value("Select Count(*) From Empleados").toInt(), 0);
  EXPECT_EQ(world.value("Select Count(*) From UsuariosTerminal").toInt(), 0);
}

TEST_F(NoiTest, ImportNeedsAConnectionAndAShownTable) {
  NoiDatabase noi(world.env);
  noi.exec("INSERT INTO DEPTOS01 VALUES (5, 'Almacén', '')");
  abre();
  w->btnImportarDepartamentosClick();  // not connected
  conecta(noi);
  // Connecting fills the box with table names but reads no table, so there are no rows to import
  // yet.
  w->btnImportarDepartamentosClick();  // no table shown
  EXPECT_EQ(world.value("Select Count(*) From Departamentos").toInt(), 0);
  // An empty status text shows that neither press started a walk, and the user gets no box about
  // it.
  EXPECT_TRUE(w->pnlStatus->text().isEmpty());
  EXPECT_TRUE(world.script.messages.empty());
}

// ---- Calculation and workbooks -----------------------------------------------------

class NoiCalculoTest : public NoiTest {
 protected:
  // Employees 1 and 2 on plan 1 (a Normal shift every day of May 2024),
  // employee 3 on leave; the week of Monday 13 May.
  void SetUp() override {
    // The base has to run first: it connects the main database that the fixture below fills.
    NoiTest::SetUp();
    AttendanceFixture f(world.db());
    f.shift({}).plan(1).planDays(1, {2024, 5, 1}, {2024, 5, 31}, 1);
    f.employee({.clave = 1, .nombre = "Ana", .apellidoPaterno = "Peña", .apellidoMaterno = "Ruiz"});
    f.employee({.clave = 2, .nombre = "Luis", .apellidoPaterno = "Mora", .apellidoMaterno = "Sol"});
    f.employee({.clave = 3, .nombre = "Eva", .apellidoPaterno = "Baja", .apellidoMaterno = "X"});
    world.exec("Update Empleados Set Status = 2 Where ClaveEmpleado = 3");
    // Only employee 1 has a reference of his own here, and it appears in the results when the
    // reference box is ticked.
    world.exec("Update Empleados Set Referencia = 'REF1' Where ClaveEmpleado = 1");
    // Employee 2 worked the whole week; employee 1 every day but Wednesday,
    // with authorised overtime on Monday and Friday.
    for (int d = 13; d <= 19; ++d) {
      const QDate fecha(2024, 5, d);
      DayRowSpec dos(2, fecha);
      dos.registroEntrada = QTime(8, 0);
      dos.registroSalida = QTime(17, 0);
      f.dayRow(dos);
      // Placed after the row of employee 2, so on Wednesday only employee 1 is missing.
      if (d == 15) continue;
      DayRowSpec uno(1, fecha);
      uno.registroEntrada = QTime(8, 0);
      uno.registroSalida = QTime(17, 0);
      // 95 minutes on Monday and 29 on Friday, which as fractions of an hour are 15833 and 4833.
      uno.tiempoExtraAutorizado = d == 13 ? 95 : d == 17 ? 29 : 0;
      f.dayRow(uno);
    }
    // The window opens once the data is in place, and the range then covers the seven days, both
    // ends included.
    abre();
    w->dtFechaINI->setDate({2024, 5, 13});
    w->dtFechaFIN->setDate({2024, 5, 19});
  }
  QString libro(const QString& nombre) { return world.env.programFolder() + nombre; }
};

// Goes from the calculation to the file and through the ways an export can end: saved and opened,
// blank name, cancelled dialog, the other kind of list, and no program to open the result.
TEST_F(NoiCalculoTest, AbsencesOfTheRangeIntoFaltasXls) {
  w->btnCalcularClick();
  ASSERT_EQ(w->calculado(), TfraNOI::Calculo::Faltas);
  // Employee 2 worked every day and employee 3 is not active, so Wednesday of employee 1 is the
  // only absence.
  ASSERT_EQ(w->faltas().size(), 1u);
  EXPECT_EQ(w->faltas()[0].Referencia, "1");
  EXPECT_EQ(w->faltas()[0].FechaINI, QDate(2024, 5, 15));
  EXPECT_EQ(w->gcIncidencias->model().count(), 1);
  EXPECT_EQ(w->gcIncidencias->columns()[0].caption, "Clave Trabajador");

  // The first day of the range counts; a day of the plan without any row is
  // missed too; employee 3 is on leave.
  world.exec("Delete From Asistencia Where ClaveEmpleado = 2 and Fecha < '2024-05-14'");
  // Employee 2 now has no row at all for Monday 13. The plan still expects him that day, so it
  // counts as an absence.
  w->btnCalcularClick();
  QStringList dias;
  for (const auto& f : w->faltas()) dias << f.Referencia + "@" + f.FechaINI.toString("dd");
  EXPECT_EQ(dias, QStringList({"1@15", "2@13"}));

  // Export: the file under the chosen name, then opened.
  world.script.chooseFile(libro("Faltas.xls"));
  w->btnExportaXLSClick();
  ASSERT_EQ(world.script.fileDialogs.size(), 1u);
  EXPECT_EQ(world.script.fileDialogs[0].fileName, "Faltas.xls");
  EXPECT_EQ(world.script.fileDialogs[0].defaultSuffix, "xls");
  EXPECT_EQ(world.script.fileDialogs[0].filter, "Excel (*.xls)");
  EXPECT_EQ(world.script.opened, QStringList({libro("Faltas.xls")}));
  const XlsBook book = readXls(libro("Faltas.xls"));
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets[0].rows.size(), 3u);
  EXPECT_EQ(book.sheets[0].rows[0][0], "Clave trabajador");
  // Employee 2 on the 13th: default type 2, a whole day, not paid by the company, an empty
  // certificate.
  EXPECT_EQ(book.sheets[0].rows[2], QStringList({"2", "2", "100", "N", "0", "", "0", "13/05/2024", "13/05/2024", "2"}));

  // A blank name and a cancelled dialog write nothing.
  world.script.chooseFile("   ");
  w->btnExportaXLSClick();
  world.script.chooseFile("");
  w->btnExportaXLSClick();
  // The blank name gets a message, while the empty one, which stands for a cancelled dialog, ends
  // without a word.
  EXPECT_EQ(world.script.texts(), QStringList({"Seleccione un Nombre de Archivo"}));
  EXPECT_EQ(world.script.opened.size(), 1);

  // "Exportar:" switched to "Horas Extra" after the absences: that list is
  // calculated, shown and written under its own name, never as Faltas.xls.
  w->cbTipoExportacion->setCurrentIndex(1);
  world.script.chooseFile(libro("HorasExtras.xls"));
  // Nothing was recalculated by hand after the switch: the export notices that the list shown is
  // of the other kind and calculates before it writes.
  w->btnExportaXLSClick();
  EXPECT_EQ(w->calculado(), TfraNOI::Calculo::HorasExtra);
  EXPECT_EQ(w->gcIncidencias->columns()[1].caption, "Semana");
  EXPECT_EQ(world.script.fileDialogs.back().fileName, "HorasExtras.xls");
  const XlsBook horas = readXls(libro("HorasExtras.xls"));
  ASSERT_EQ(horas.error, FREEXL_OK);
  ASSERT_EQ(horas.sheets[0].rows.size(), 2u);
  EXPECT_EQ(horas.sheets[0].rows[1].value(1), "13/05/2024");

  // Without a program for the workbook the clerk is told where it is.
  world.script.shellSucceeds(false);
  // Drops the message about the blank name, so the count below concerns this export alone.
  world.script.messages.clear();
  world.script.chooseFile(libro("HorasExtras.xls"));
  w->btnExportaXLSClick();
  ASSERT_EQ(world.script.messages.size(), 1u);
  // The workbook is saved before the attempt to open it, so the text confirms the file and gives
  // its path in the system's own notation.
  EXPECT_EQ(world.script.messages[0].text, "Se guardó el archivo " + QDir::toNativeSeparators(libro("HorasExtras.xls")) +
                                               ", pero este equipo no tiene un programa para abrirlo.");
  EXPECT_EQ(world.script.messages[0].caption, "Velora");
}

// Covers the places an incidence can come from: slot A of Incidencias, with or without an
// attendance row, and the attendance row itself.
TEST_F(NoiCalculoTest, IncidencesExplainOrRecordTheDay) {
  AttendanceFixture f(world.db());
  // Key 13 is of type 3, an absence, and key 10 of type 0, which justifies the day.
  f.incidenceType(13, 3).incidenceType(10, 0);
  // Wednesday: an absence recorded in slot A at 50 %; Thursday without rows
  // but justified; Friday's row carries the lateness sanction's absence.
  f.incidence(1, QDateTime(QDate(2024, 5, 15), QTime(0, 0)), "A", 13);
  world.exec("Update Incidencias Set PorCienFalta = 50 Where ClaveEmpleado = 1");
  // Removes Thursday and Friday. Friday gets a new row without punches below, while Thursday is
  // left with its incidence alone.
  world.exec("Delete From Asistencia Where ClaveEmpleado = 1 and Fecha >= '2024-05-16' and Fecha < '2024-05-18'");
  f.incidence(1, QDateTime(QDate(2024, 5, 16), QTime(0, 0)), "A", 10);
  DayRowSpec viernes(1, QDate(2024, 5, 17));
  f.dayRow(viernes);
  // The condition also reaches Saturday and Sunday. Their rows carry both punches, and the
  // expected list shows that the incidence does not turn them into absences.
  world.exec("Update Asistencia Set ClaveIncidencia_1 = 13 Where ClaveEmpleado = 1 and Fecha >= '2024-05-17'");
  w->cbReferencia->setChecked(true);
  w->btnCalcularClick();
  QStringList dias;
  for (const auto& r : w->faltas())
    dias << QStringLiteral("%1@%2:%3:%4").arg(r.Referencia, r.FechaINI.toString("dd")).arg(r.TipoFalta).arg(
        velora::payroll::ComoDoble(r.PorCientFalta));
  // Wednesday keeps its recorded 50 %, while Friday, whose incidence comes from the attendance row
  // and has no percentage, counts as a whole day. Thursday is justified and missing from the list.
  EXPECT_EQ(dias, QStringList({"REF1@15:13:50", "REF1@17:13:100"}));
}

TEST_F(NoiCalculoTest, OvertimeIntoHorasExtrasXls) {
  w->cbTipoExportacion->setCurrentIndex(1);
  w->rbParteFraccionaria->setChecked(true);
  w->btnCalcularClick();
  ASSERT_EQ(w->calculado(), TfraNOI::Calculo::HorasExtra);
  // Employee 2 has rows for the whole week but no authorised overtime, so he gets no row.
  ASSERT_EQ(w->horasExtra().size(), 1u);
  const auto& h = w->horasExtra()[0];
  EXPECT_EQ(h.Referencia, "1");
  EXPECT_EQ(h.Dias[1], std::optional<velora::payroll::Fijo>(15833));
  EXPECT_EQ(h.Dias[5], std::optional<velora::payroll::Fijo>(4833));
  EXPECT_EQ(w->gcIncidencias->model().count(), 1);

  world.script.chooseFile(libro("HorasExtras.xls"));
  w->btnExportaXLSClick();
  EXPECT_EQ(world.script.fileDialogs.back().fileName, "HorasExtras.xls");
  const XlsBook book = readXls(libro("HorasExtras.xls"));
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets[0].rows.size(), 2u);
  // The week is the first day of the range, the two threes are what the boxes hold when the window
  // opens, and days without overtime are written as 0.
  EXPECT_EQ(book.sheets[0].rows[1],
            QStringList({"1", "13/05/2024", "3", "3", "0", "1.5833", "0", "0", "0", "0.4833", "0"}));

  // Nothing to export: its message, no dialog.
  world.exec("Update Asistencia Set TiempoExtraAutorizado = 0");
  // Recalculated after the overtime was set to zero, so the list on screen is empty and the export
  // has nothing to ask a file name for.
  w->btnCalcularClick();
  w->btnExportaXLSClick();
  EXPECT_EQ(world.script.texts(), QStringList({"No hay registros por exportar"}));
  EXPECT_EQ(world.script.fileDialogs.size(), 1u);
}

TEST_F(NoiCalculoTest, EmployeeTabFollowsTheFilter) {
  w->tsEmpleados->btnRefreshClick();
  // The list includes employee 3, who is on leave; it is the calculation that leaves him out.
  EXPECT_EQ(w->tsEmpleados->gcEmpleados->model().count(), 3);
  w->tsEmpleados->filtro.fClaveEmpleado = 2;
  ASSERT_TRUE(w->tsEmpleados->OpenDataEmpleados());
  const grid::GridModel& m = w->tsEmpleados->gcEmpleados->model();
  ASSERT_EQ(m.count(), 1);
  EXPECT_EQ(m.value(0, "Nombre").toString(), "Luis");
  // The grid shows the status as a word and not as the stored number.
  EXPECT_EQ(m.value(0, "Status").toString(), "Alta");
  EXPECT_EQ(w->tsEmpleados->gcEmpleados->columns().size(), 27u);
  // The calculation takes the same filter.
  w->btnCalcularClick();
  // Employee 1 still has his missing Wednesday, but the filter is on employee 2, who worked the
  // whole week, so no absence remains.
  EXPECT_TRUE(w->faltas().empty());
}

}  // namespace
}  // namespace velora::testing
