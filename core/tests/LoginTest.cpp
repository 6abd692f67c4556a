// The login dialog: settings from Velora.ini, the login itself, the end of
// the program, and the company list in Empresas.db.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <sys/resource.h>

#include "core/Arranque.h"
#include "core/Cifrado.h"
#include "core/ConfiguracionFirebird.h"
#include "core/MainVelora.h"
#include "core/Password.h"
#include "platform/IniFile.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::endStatusOf;
using velora::testing::TestEnv;

// Works against a real database server. The dialog reads its settings while it is constructed, so
// a test writes Velora.ini or Empresas.db first and calls open() afterwards; what follows is seen
// in the dialog's fields, the global settings, the script's messages and the log.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are globals that survive from one test to the next, so an earlier login would
    // otherwise show through in the values checked here.
    ServidorDB = BaseDeDatos = LoginUsuario = PasswordUsuario = PermisosUsuario = QString();
    PuertoDB = 0;
  }
  void TearDown() override {
    // The dialog goes before the main window, the reverse of the order in which open() creates
    // them.
    dialog.reset();
    main.reset();
  }

  // The main window and then the dialog, as the start-up creates them.
  TfrmPassword& open() {
    // A second call keeps the main window and replaces only the dialog, which makes the new one
    // read the settings again.
    if (!main) main = std::make_unique<TfrmMainVelora>();
    dialog = std::make_unique<TfrmPassword>();
    return *dialog;
  }
  // Without a company list the dialog says so when it opens; the cases that
  // are about something else start after that message.
  TfrmPassword& openQuietly() {
    TfrmPassword& d = open();
    script.messages.clear();
    return d;
  }
  QString log() const { return velora::testing::LogText(env); }
  QString ini() const {
    // The program folder's path already ends in a separator, so the name is appended directly. A
    // file that cannot be opened reads as empty text.
    QFile f(env.programFolder() + "Velora.ini");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList storedIds() {
    // The false means that the connection is not opened here: the helper uses the one already
    // registered under this name, in the state it is in.
    QSqlDatabase db = QSqlDatabase::database("Empresas", false);
    QSqlQuery q(db);
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(q.exec("SELECT ID FROM Empresas ORDER BY ID")) << q.lastError().text().toStdString();
    QStringList ids;
    while (q.next()) ids << q.value(0).toString();
    return ids;
  }
  QString storedPassword(int id) {
    QSqlQuery q(QSqlDatabase::database("Empresas", false));
    q.prepare("SELECT Password FROM Empresas WHERE ID = :ID");
    q.bindValue(":ID", id);
    // The marker keeps an absent row or a failed query apart from a row whose password is empty.
    return q.exec() && q.next() ? q.value(0).toString() : QString("(sin fila)");
  }

  TestEnv env{DbAccess::Server};
  velora::testing::DialogScript script;
  std::unique_ptr<TfrmMainVelora> main;
  std::unique_ptr<TfrmPassword> dialog;
};

// A file that is absent and a file with an empty section give different results: without a file
// the database stays empty and the port untouched at 0, with a section both get defaults. A GP of
// 0, -1 or "abc" leaves the box unticked and the stored password out of the field.
TEST_F(LoginTest, ReadsTheFirebirdSettingsWithTheirDefaults) {
  // Enciphered with the key that the dialog deciphers with; any other text would end in the error
  // of the next test.
  const QString secreto = Encripta("secreto", LlaveBaseDeDatos());
  const QString defaultDb = env.programFolder() + "DB/VeloraDB.fdb";
  const struct {
    const char* name;
    QString ini;  // empty: no Velora.ini
    QString user, password, server, database;
    bool gp;
    int port;
  } cases[] = {
      {"no file", {}, "sysdba", TestEnv::password(), "localhost", "", false, 0},
      {"empty section", "[Firebird]\n", "sysdba", "", "localhost", defaultDb, false, 3050},
      {"GP 1, no password", "[Firebird]\nGP=1\nPassword=  \n", "sysdba", TestEnv::password(), "localhost", defaultDb,
       true, 3050},
      {"GP 2", "[Firebird]\nGP=2\nPassword=" + secreto + "\nServer=srv\nDataBase=/datos/x.fdb\nUserName=ana\nPort=3051\n",
       "ana", "secreto", "srv", "/datos/x.fdb", true, 3051},
      {"GP abc", "[Firebird]\nGP=abc\nPassword=" + secreto + "\n", "sysdba", "", "localhost", defaultDb, false, 3050},
      {"GP 0", "[Firebird]\nGP=0\nPassword=" + secreto + "\n", "sysdba", "", "localhost", defaultDb, false, 3050},
      {"GP -1", "[Firebird]\nGP=-1\nPassword=" + secreto + "\n", "sysdba", "", "localhost", defaultDb, false, 3050},
      {"port x", "[Firebird]\nPort=x\n", "sysdba", "", "localhost", defaultDb, false, 3050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the previous case, since a case with empty text must run without one.
    QFile::remove(env.programFolder() + "Velora.ini");
    if (!c.ini.isEmpty()) env.writeIni(c.ini);
    // Reset per case, so that a 3050 seen below was set by this dialog and not left by the one
    // before.
    PuertoDB = 0;
    TfrmPassword& d = open();
    EXPECT_EQ(d.edtUsuario->text(), c.user);
    EXPECT_EQ(d.edtPassword->text(), c.password);
    EXPECT_EQ(d.edtServidor->text(), c.server);
    EXPECT_EQ(d.edtDB->text(), c.database);
    EXPECT_EQ(d.chkGuardarPassword->isChecked(), c.gp);
    EXPECT_EQ(PuertoDB, c.port);
    EXPECT_EQ(d.width(), 328);
    EXPECT_EQ(d.windowTitle(), QString("Velora 3"));
  }
  EXPECT_FALSE(QFile::exists(env.programFolder() + "Velora.ini.tmp"));
}

// Runs the real start-up instead of open(), so the fixture's own main window and dialog stay
// unused. The same error must reach the log and the user, and the program must end with status 1.
TEST_F(LoginTest, AnUndecipherableStoredPasswordEndsTheStartUp) {
  env.writeIni("[Firebird]\nGP=1\nPassword=abc\n");
  EXPECT_EQ(endStatusOf([] { IniciaVelora(); }), 1);
  EXPECT_TRUE(log().contains("|Velora|Inicio de Sistema|Error: |Invalid file format")) << log().toStdString();
  ASSERT_FALSE(script.messages.empty());
  EXPECT_EQ(script.messages.back().text, QString("Invalid file format"));
  EXPECT_EQ(frmMainVelora, nullptr);
}

// In the first three rows the later fields are empty too, so the message shows which check comes
// first. Entries of blanks alone count as absent.
TEST_F(LoginTest, MissingEntriesAreNamedInOrderAndNothingConnects) {
  const struct {
    QString user, password, server, database, message;
  } cases[] = {
      {"   ", "", "", "", "¡Falta el Usuario!"},
      {"sysdba", " ", "", "", "¡Falta el Password!"},
      {"sysdba", "x", "  ", "", "¡Falta definir el Server!"},
      {"sysdba", "x", "localhost", " ", "¡Falta definir la Base de Datos!"},
  };
  TfrmPassword& d = openQuietly();
  for (const auto& c : cases) {
    script.messages.clear();
    d.edtUsuario->setText(c.user);
    d.edtPassword->setText(c.password);
    d.edtServidor->setText(c.server);
    d.edtDB->setText(c.database);
    d.btnAceptarClick();
    EXPECT_EQ(script.texts(), QStringList(c.message));
    EXPECT_EQ(script.messages.at(0).caption, QString("Velora"));
  }
  EXPECT_TRUE(LoginUsuario.isEmpty());
  EXPECT_FALSE(main->UniConnection.isOpen());
  // An incomplete form is not an attempt, so it does not bring the user closer to the limit of
  // three.
  EXPECT_EQ(d.Intentos, 0);
}

// endStatusOf() gives the status the program would have ended with, or nullopt when it goes on.
// Two refusals go on, the third ends with 1.
TEST_F(LoginTest, TheThirdRefusedLoginEndsTheProgram) {
  env.writeIni(velora::testing::FirebirdIni(env));
  TfrmPassword& d = openQuietly();
  d.edtPassword->setText("clave-equivocada");
  EXPECT_EQ(endStatusOf([&] { d.btnAceptarClick(); }), std::nullopt);
  EXPECT_EQ(endStatusOf([&] { d.btnAceptarClick(); }), std::nullopt);
  EXPECT_EQ(endStatusOf([&] { d.btnAceptarClick(); }), 1);
  // One message for each of the three refusals and a last one that sends the user to the
  // administrator.
  ASSERT_EQ(script.messages.size(), 4u);
  // A wrong password is said in Spanish first, the server's text after it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(script.messages[i].text.startsWith("Usuario o contraseña incorrectos\r\n\r\nError al conectarse a la DB: "))
        << script.messages[i].text.toStdString();
    EXPECT_TRUE(script.messages[i].text.contains("user name and password are not defined"));
  }
  EXPECT_EQ(script.messages[3].text, QString("¡Solicite una clave válida a su administrador!"));
  EXPECT_EQ(log().count("|Velora|Error al conectarse a la DB|Error: |"), 3);
}

TEST_F(LoginTest, TwoRefusedLoginsAndARightOneLogIn) {
  env.writeIni(velora::testing::FirebirdIni(env));
  TfrmPassword& d = open();
  d.show();
  d.edtPassword->setText("clave-equivocada");
  d.btnAceptarClick();
  d.btnAceptarClick();
  // The count stands one below the limit, so a further refusal would end the program; the right
  // password must still be accepted.
  EXPECT_EQ(d.Intentos, 2);
  d.edtPassword->setText(TestEnv::password());
  QTest::keyClick(d.edtPassword, Qt::Key_Return);  // Enter logs in
  EXPECT_TRUE(d.ConexionValida);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(main->statusPanelText(1), QString("SYSDBA"));
  EXPECT_EQ(main->statusPanelText(4), env.databasePath());
  // The administrator gets 80 permissions, all granted.
  EXPECT_EQ(PermisosUsuario, QString(80, '1'));
  // After a valid login closing the dialog lets the program go on, whereas closing it without one
  // ends it with status 0.
  EXPECT_EQ(endStatusOf([&] { d.FormClose(); }), std::nullopt);
}

TEST_F(LoginTest, ASuccessfulLoginWritesTheSettingsWithTheEncipheredPassword) {
  // The extra section has nothing to do with the login and is there to show that saving keeps what
  // it does not own.
  env.writeIni("[Velora]\nSkin=Blue\n" + velora::testing::FirebirdIni(env));
  TfrmPassword& d = open();
  // Unticking the box is stored as GP=0, yet the password is still written, enciphered. The box
  // decides whether it is shown again, not whether it is saved.
  d.chkGuardarPassword->setChecked(false);
  d.edtPassword->setText(TestEnv::password());
  d.btnAceptarClick();
  ASSERT_TRUE(d.ConexionValida);
  const velora::IniFile file(env.programFolder() + "Velora.ini");
  EXPECT_EQ(file.readString("Firebird", "GP"), QString("0"));
  EXPECT_EQ(Desencripta(file.readString("Firebird", "Password"), LlaveBaseDeDatos()), TestEnv::password());
  EXPECT_EQ(file.readString("Firebird", "Server"), QString("127.0.0.1"));
  EXPECT_EQ(file.readString("Firebird", "DataBase"), env.databasePath());
  EXPECT_EQ(file.readString("Firebird", "Port"), QString("3050"));
  EXPECT_EQ(file.readString("Velora", "Skin"), QString("Blue"));
  EXPECT_FALSE(ini().contains("Password=" + TestEnv::password()));
}

// Provokes a write that fails half way and expects the old file to be intact byte for byte, then
// saves the same settings without the limit to show that they are valid.
TEST_F(LoginTest, TheSettingsAreSavedWhole) {
  const QByteArray old = "[Velora]\r\nSkin=Blue\r\n[Firebird]\r\nServer=a\r\nDataBase=b\r\nUserName=c\r\nGP=0\r\n";
  {
    QFile f(env.programFolder() + "Velora.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  ConfiguracionFirebird c;
  // As long as the old value, so this line alone would not go over the limit; the longer database
  // path does.
  c.servidor = "z";  // the first key alone would fit
  c.baseDeDatos = env.programFolder() + "DB/otra base.fdb";
  c.password = "secreto";
  c.puerto = 3051;
  // A file limit the new settings exceed: the write fails part way.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it turns the excess into an ordinary
  // write error that the saving code can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // The old text has 73 bytes, so the limit is 81. Only the soft limit is lowered, because a
  // process without privileges could not raise the hard one again.
  small.rlim_cur = rlim_t(old.size()) + 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked later: a failing assertion at this point would leave the
  // process with the tiny file limit, which applies to other files it writes as well.
  const bool saved = GuardaConfiguracionFirebird(c);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ini().toUtf8(), old);  // the old file, whole

  ASSERT_TRUE(GuardaConfiguracionFirebird(c));
  const velora::IniFile file(env.programFolder() + "Velora.ini");
  EXPECT_EQ(file.readString("Firebird", "Server"), QString("z"));
  EXPECT_EQ(file.readString("Firebird", "DataBase"), c.baseDeDatos);
  EXPECT_EQ(file.readString("Firebird", "Port"), QString("3051"));
  EXPECT_EQ(Desencripta(file.readString("Firebird", "Password"), LlaveBaseDeDatos()), QString("secreto"));
  EXPECT_EQ(file.readString("Velora", "Skin"), QString("Blue"));
  // The pattern also matches names that begin with Velora.ini, so a temporary file left by either
  // save would show up in the list.
  EXPECT_EQ(QDir(env.programFolder()).entryList({"Velora.ini*"}, QDir::Files), QStringList({"Velora.ini"}));
}

TEST_F(LoginTest, ThePasswordBoxShowsAStarPerCharacter) {
  TfrmPassword& d = open();
  d.edtPassword->setText("clave");
  // displayText() is what the field paints, while text() would still give the password itself.
  EXPECT_EQ(d.edtPassword->displayText(), QString("*****"));
}

// The settings are typed by hand. A successful login updates an existing Velora.ini, as the tests
// above show, but does not create one.
TEST_F(LoginTest, WithoutIniNothingIsWritten) {
  TfrmPassword& d = open();
  d.edtServidor->setText(env.server());
  d.edtDB->setText(env.databasePath());
  d.edtPassword->setText(TestEnv::password());
  d.btnAceptarClick();
  EXPECT_TRUE(d.ConexionValida);
  EXPECT_FALSE(QFile::exists(env.programFolder() + "Velora.ini"));
}

TEST_F(LoginTest, ClosingWithoutALoginEndsTheProgramQuietly) {
  TfrmPassword& d = open();
  EXPECT_EQ(endStatusOf([&] { d.FormClose(); }), 0);
}

// Testing the connection is separate from logging in: three failures in a row neither end the
// program nor raise Intentos, where three refused logins would.
TEST_F(LoginTest, ProbarConexionNeedsAFileAndDoesNotCountFailures) {
  TfrmPassword& d = openQuietly();
  d.edtDB->setText("  ");
  d.btnProbarConexionClick();
  ASSERT_EQ(script.texts(), QStringList("Defina una archivo válido"));
  EXPECT_EQ(script.messages[0].caption, QString("VeloraDB"));

  d.edtServidor->setText(env.server());
  d.edtDB->setText(env.databasePath());
  d.edtPassword->setText("clave-equivocada");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(endStatusOf([&] { d.btnProbarConexionClick(); }), std::nullopt);
  EXPECT_EQ(d.Intentos, 0);
  // Drops the messages of the three failures, so that the success message can be compared as the
  // whole list.
  script.messages.clear();
  d.edtPassword->setText(TestEnv::password());
  d.btnProbarConexionClick();
  EXPECT_EQ(script.texts(), QStringList("La conexión con la base de datos es correcta"));
  EXPECT_TRUE(main->UniConnection.isOpen());
}

TEST_F(LoginTest, WithoutTheCompanyListTheLoginStillWorks) {
  env.writeIni(velora::testing::FirebirdIni(env));
  TfrmPassword& d = open();
  ASSERT_FALSE(script.messages.empty());
  EXPECT_EQ(script.messages[0].text, QString("La aplicación no ha sido correctamente instalada fala: sqlite3.dll"));
  EXPECT_EQ(script.messages[0].caption, QString("Velora"));
  EXPECT_EQ(d.cdsEmpresas->rowCount(), 0);
  d.edtPassword->setText(TestEnv::password());
  d.btnAceptarClick();
  EXPECT_TRUE(d.ConexionValida);
  // SQLite normally creates a database file when it opens one that does not exist, so this shows
  // that the dialog did not try.
  EXPECT_FALSE(QFile::exists(env.programFolder() + "Empresas.db"));
}

// A new ID is the largest stored one plus 1, and 1 for an empty table. With 1 and 2 stored,
// deleting 2 leaves 1 as the largest, so the next insert is 2 again.
TEST_F(LoginTest, CompanyIdsStartAtOneAndTheLargestIsReusedAfterADelete) {
  velora::testing::MakeEmpresasDb();
  TfrmPassword& d = open();
  EXPECT_TRUE(script.messages.empty());
  d.btnSeleccionarEmpresaClick();
  EXPECT_EQ(d.width(), 700);
  EXPECT_EQ(d.imagenSeleccionarEmpresa, 57);
  d.edtServidor->setText("srv");
  d.edtDB->setText("/datos/Planta Norte.fdb");
  d.edtUsuario->setText("ana");
  d.edtPassword->setText(" secreto ");
  d.InsertEmpresa();
  EXPECT_EQ(storedIds(), QStringList({"1"}));
  // The company's name comes from the database path: the file name without folder and extension.
  EXPECT_EQ(d.cdsEmpresas->index(0, TfrmPassword::colEmpresa).data().toString(), QString("Planta Norte"));
  // The blanks typed around the password are removed before it is enciphered, and the field then
  // shows the trimmed text.
  EXPECT_EQ(Desencripta(storedPassword(1), LlaveBaseDeDatos()), QString("secreto"));
  EXPECT_EQ(d.edtPassword->text(), QString("secreto"));  // shown although "Guardar Password:" is clear

  // The entries are the same as before, so a repeated company is not refused; it simply gets the
  // next ID.
  d.InsertEmpresa();
  EXPECT_EQ(storedIds(), QStringList({"1", "2"}));
  d.grdEmpresas->setCurrentIndex(d.cdsEmpresas->index(1, 0));
  // The answer must be lined up first, because DeleteEmpresa() asks its question before it
  // returns.
  script.answer(QMessageBox::Yes);
  d.DeleteEmpresa();
  EXPECT_EQ(script.messages.back().text, QString("¿Desea suprimir este registro?"));
  EXPECT_EQ(script.messages.back().defaultButton, QMessageBox::No);
  EXPECT_EQ(storedIds(), QStringList({"1"}));
  d.InsertEmpresa();
  EXPECT_EQ(storedIds(), QStringList({"1", "2"}));
  // The record just inserted becomes the current one.
  EXPECT_EQ(d.lblRegistro->text(), QString("2 de 2"));
  EXPECT_TRUE(log().isEmpty()) << log().toStdString();
  d.btnSeleccionarEmpresaClick();
  EXPECT_EQ(d.width(), 328);
}

// An empty password field means "not shown" here, not "no password", so saving other changes must
// leave the stored text as it is.
TEST_F(LoginTest, SavingWithAnEmptyPasswordBoxKeepsTheStoredPassword) {
  const QString stored = Encripta("secreto", LlaveBaseDeDatos());
  velora::testing::MakeEmpresasDb({{1, "A", "srv1", "/a.fdb", "ana", stored}, {2, "B", "srv2", "/b.fdb", "beto", stored}});
  TfrmPassword& d = open();
  ASSERT_EQ(d.cdsEmpresas->rowCount(), 2);
  d.chkGuardarPassword->setChecked(false);
  d.grdEmpresas->setCurrentIndex(d.cdsEmpresas->index(1, 0));
  EXPECT_EQ(d.edtUsuario->text(), QString("beto"));
  // With the box clear a row change leaves the field empty, although the row does have a password.
  EXPECT_EQ(d.edtPassword->text(), QString());
  d.edtUsuario->setText("bety");
  d.UpdateEmpresa();
  EXPECT_EQ(storedPassword(2), stored);
  QSqlQuery q(QSqlDatabase::database("Empresas", false));
  ASSERT_TRUE(q.exec("SELECT UserName, Empresa FROM Empresas WHERE ID = 2") && q.next());
  EXPECT_EQ(q.value(0).toString(), QString("bety"));
  // The row was stored with the name "B"; saving derives the name again from "/b.fdb" and so turns
  // it into "b".
  EXPECT_EQ(q.value(1).toString(), QString("b"));

  // With the box ticked a row change shows the password, and a new one is stored.
  d.chkGuardarPassword->setChecked(true);
  // The row must change after the box is ticked, since it is the change of row that fills the
  // field.
  d.grdEmpresas->setCurrentIndex(d.cdsEmpresas->index(0, 0));
  EXPECT_EQ(d.edtPassword->text(), QString("secreto"));
  d.edtPassword->setText("otra");
  d.UpdateEmpresa();
  EXPECT_EQ(Desencripta(storedPassword(1), LlaveBaseDeDatos()), QString("otra"));
}

TEST_F(LoginTest, AFailedIdReadInsertsNothing) {
  velora::testing::MakeEmpresasDb();
  TfrmPassword& d = open();
  {
    QSqlQuery q(QSqlDatabase::database("Empresas", false));
    // Renaming the table through the dialog's own connection makes its next read of the IDs fail
    // while the connection itself stays open.
    ASSERT_TRUE(q.exec("ALTER TABLE Empresas RENAME TO Apartada"));
  }
  // Without the largest ID no number can be formed, so the insert must stop at the failed read
  // instead of starting from 1.
  d.InsertEmpresa();
  EXPECT_TRUE(log().contains("|Password|Error al leer la tabla Empresas|Error: |")) << log().toStdString();
  EXPECT_EQ(d.cdsEmpresas->rowCount(), 0);
  QSqlQuery q(QSqlDatabase::database("Empresas", false));
  ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Apartada") && q.next());
  EXPECT_EQ(q.value(0).toInt(), 0);
  // The failure goes to the log alone; the user sees no message box.
  EXPECT_TRUE(script.messages.empty());
}

}  // namespace
