// The device manager's main window: start-up settings, login, the scan's
// statements on Terminales, the grid's delete and the tab position.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QAction>

#include <functional>

#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>

#include "DevmgrKit.h"
#include "core/Cifrado.h"
#include "devmgr/ConfiguracionDispositivos.h"
#include "devmgr/LoginDispositivos.h"
#include "devmgr/TerminalesSql.h"
#include "platform/ProgramFolder.h"
#include "platform/TabPosition.h"
#include "platform/grid/Grid.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/MachineStore.h"
#include "testing/ModalScript.h"

using velora::devmgr::Existe;
using velora::devmgr::LeeConfiguracionDispositivos;
using velora::devmgr::TerminalesSql;
using velora::testing::DbAccess;
using velora::testing::DevmgrWorld;
using velora::testing::DialogScript;
using velora::testing::endStatusOf;
using velora::testing::logLines;
using velora::testing::ModalScript;
using velora::testing::TestEnv;

// Checks the values used when nothing is configured, then how GP and Password combine, and last
// that written values win over the defaults.
TEST(Settings, DefaultsAndThePasswordAsTheMainLoginWouldFillIt) {
  TestEnv env;
  auto c = LeeConfiguracionDispositivos();
  EXPECT_EQ("sysdba", c.usuario);
  EXPECT_EQ("", c.password);
  EXPECT_EQ("localhost", c.servidor);
  EXPECT_EQ(3050, c.puerto);
  EXPECT_EQ(velora::programPath("DB/VeloraDB.fdb"), c.baseDeDatos);

  struct Case {
    QString gp;
    QString password;
    QString expected;
  };
  const QString cifrada = Encripta("secreta", LlaveBaseDeDatos());
  // With GP=0 the box stays empty whatever is stored. With GP=1 a stored password is deciphered,
  // and an empty one gives the default.
  for (const Case& k : {Case{"1", "", PasswordPorOmision()}, Case{"0", "", ""}, Case{"1", cifrada, "secreta"},
                        Case{"0", cifrada, ""}}) {
    env.writeIni(QStringLiteral("[Firebird]\r\nGP=%1\r\nPassword=%2\r\n").arg(k.gp, k.password));
    EXPECT_EQ(k.expected, LeeConfiguracionDispositivos().password) << k.gp.toStdString() << " " << k.password.toStdString();
  }
  // Text, zero, a number above 65535, a blank and a negative number all fall back to 3050.
  for (const char* port : {"abc", "0", "70000", " ", "-5"}) {
    env.writeIni(QStringLiteral("[Firebird]\r\nPort=%1\r\n").arg(port));
    EXPECT_EQ(3050, LeeConfiguracionDispositivos().puerto) << port;
  }
  env.writeIni("[Firebird]\r\nPort=3051\r\nServer=db.local\r\nUserName=juan\r\n");
  c = LeeConfiguracionDispositivos();
  EXPECT_EQ(3051, c.puerto);
  EXPECT_EQ("db.local", c.servidor);
  EXPECT_EQ("juan", c.usuario);
}

// One bad value must not spoil the others: the user and the port from the same section are still
// read.
TEST(Settings, AnUndecipherablePasswordLeavesTheBoxEmptyWithOneLogLine) {
  TestEnv env;
  env.writeIni("[Firebird]\r\nGP=1\r\nPassword=no*es*cifrado\r\nUserName=ana\r\nPort=3052\r\n");
  const auto c = LeeConfiguracionDispositivos();
  EXPECT_EQ("", c.password);
  EXPECT_EQ("ana", c.usuario);
  EXPECT_EQ(3052, c.puerto);
  const QStringList log = logLines();
  ASSERT_EQ(1, log.size());
  // The log may say that deciphering failed, but it must not carry the stored text.
  EXPECT_FALSE(log[0].contains("no*es*cifrado"));
}

// Follows the scan's order of work: look for the serial, then insert it if it is new or update its
// row if it is known.
TEST(Statements, NextStationInsertUpdateAndDelete) {
  DevmgrWorld w;
  TerminalesSql sql(w.db(), "DispositivosTarko");
  EXPECT_EQ(1, sql.MaxEstacion());
  EXPECT_EQ(Existe::No, sql.ExisteSerial("S1"));
  ASSERT_TRUE(sql.InsertEstacion("127.0.0.9", "M1", "0", "S1"));
  EXPECT_EQ(1, w.count("Estacion = 1 AND Descripcion = 'Estación 1' AND Serial = 'S1' AND Password = '0'"));
  EXPECT_EQ(Existe::Si, sql.ExisteSerial("S1"));

  w.addStation(2, "Dos", "h2", "S2");
  w.addStation(5, "Caja", "h5", "S5", "9");
  // Stations 1, 2 and 5 exist. The result is 6 and not the gap at 3, because it is the highest
  // number plus one.
  EXPECT_EQ(6, sql.MaxEstacion());
  // The arguments are serial, IP, password, model. The description "Caja" must come through
  // unchanged.
  ASSERT_TRUE(sql.UpdateEstacion("S5", "127.0.0.5", "77", "M5"));
  EXPECT_EQ(1, w.count("Estacion = 5 AND Descripcion = 'Caja' AND IP = '127.0.0.5' AND Modelo = 'M5' AND "
                       "Password = '77'"));
  // A serial that is not there updates nothing, and says so.
  EXPECT_FALSE(sql.UpdateEstacion("S9", "x", "0", "M"));
  ASSERT_TRUE(sql.DeleteEstacion(2));
  EXPECT_EQ(0, w.count("Estacion = 2"));
}

// Write failures come first, on an open connection. The read failures need it closed, after which
// the table can no longer be checked through it.
TEST(Statements, FailuresGiveFalseAndTheirLogLine) {
  DevmgrWorld w;
  TerminalesSql sql(w.db(), "DispositivosTarko");
  w.addStation(1, "Uno", "h1", "S1");
  struct Case {
    std::function<bool()> run;
    const char* line;
  };
  const Case cases[] = {
      {[&] { return sql.InsertEstacion("h", "M", "0", "S2"); },
       "|DispositivosTarko|Error al actualizar la Estación en la DB|Error: "},
      {[&] { return sql.UpdateEstacion("S1", "h", "0", "M"); },
       "|DispositivosTarko|Error al modificar la Estación en la DB|Error: |"},
      {[&] { return sql.DeleteEstacion(1); }, "|DispositivosTarko|Error al suprimir la Estación en la DB|Error: |"},
  };
  for (const Case& c : cases) {
    // Armed again for each case, since it affects only the next write.
    w.env.failNextWrite("Terminales");
    const int before = logLines().size();
    EXPECT_FALSE(c.run()) << c.line;
    const QStringList log = logLines();
    // Exactly one new line for each failure: neither silence nor a double entry.
    ASSERT_EQ(before + 1, log.size()) << c.line;
    // The first 19 characters are the time stamp, so the comparison begins at the bar that follows
    // it.
    EXPECT_TRUE(log.last().mid(19).startsWith(QString::fromUtf8(c.line))) << log.last().toStdString();
  }
  // None of the three failed writes left a trace: no second row, no changed address and no
  // deletion.
  EXPECT_EQ(1, w.count());
  EXPECT_EQ(1, w.count("Serial = 'S1' AND IP = 'h1'"));

  // A connection that cannot read: the existence test fails, it does not say "no".
  QSqlDatabase cerrada = w.db();
  // Closes the connection that w.db() shares, so the object built from it below cannot read.
  cerrada.close();
  TerminalesSql rota(cerrada, "DispositivosTarko");
  EXPECT_EQ(Existe::Fallo, rota.ExisteSerial("S1"));
  EXPECT_EQ(-1, rota.MaxEstacion());
  // The insert stops when MaxEstacion returns -1, before any write is tried, so the last log line
  // is about reading the table.
  EXPECT_FALSE(rota.InsertEstacion("h", "M", "0", "S3"));
  EXPECT_TRUE(logLines().last().contains("|DispositivosTarko|Error al leer la tabla Terminales|Error: |"));
}

TEST(MainWindow, GridListsTheStationsAndSuprimirDeletesTheFocusedOne) {
  DevmgrWorld w;
  DialogScript dialogs;
  w.addStation(3, "Tres", "h3", "S3");
  w.addStation(1, "Uno", "h1", "S1");
  w.window->Refresh();
  // Inserted as 3 and then 1, but listed as 1, 3, because the statement orders by station.
  EXPECT_EQ((QList<int>{1, 3}), w.gridStations());
  EXPECT_EQ((QStringList{"Estación", "Descripción", "IP", "Modelo", "Serial"}), w.window->cxGrid->model().fields());

  // Record 1 is the second row of the sorted list, station 3.
  w.window->cxGrid->setFocusedRecord(1);
  w.window->mnuSuprimir->trigger();
  EXPECT_EQ((QList<int>{1}), w.gridStations());
  EXPECT_EQ(0, w.count("Estacion = 3"));
  EXPECT_TRUE(dialogs.messages.empty());

  // The failed delete must keep the row both in the table and in the grid, and say so once.
  w.env.failNextWrite("Terminales");
  w.window->cxGrid->setFocusedRecord(0);
  w.window->mnuSuprimir->trigger();
  EXPECT_EQ((QList<int>{1}), w.gridStations());
  EXPECT_EQ(1, w.count("Estacion = 1"));
  ASSERT_EQ(1u, dialogs.messages.size());
  EXPECT_EQ("Error al suprimir la estación, consulte la bitácora", dialogs.messages[0].text);
  EXPECT_EQ("Velora Server", dialogs.messages[0].caption);
}

TEST(MainWindow, AFailedGridReadEndsTheProgram) {
  DevmgrWorld w;
  DialogScript dialogs;
  QSqlDatabase db = w.db();
  db.close();
  // endStatusOf runs the call and gives back the status the program would have ended with. A
  // failed Refresh must end with 1, after the message and the log line.
  EXPECT_EQ(1, endStatusOf([&] { w.window->Refresh(); }));
  EXPECT_EQ(QStringList{"Error al leer la tabla de Terminales"}, dialogs.texts());
  EXPECT_TRUE(logLines().last().contains("|DispositivosTarko|Error al leer la tabla|Error: |"));
}

TEST(MainWindow, TabPositionFromTheStoreAndTheMenu) {
  TestEnv env;
  velora::testing::TempMachineStore store;
  struct Case {
    const char* content;
    QTabWidget::TabPosition expected;
  };
  // The case without content must come first, while nothing has been written to the store. An
  // unknown word such as "xyz" falls back to the top position.
  for (const Case& c : {Case{nullptr, QTabWidget::North}, Case{"[Software\\Velora3]\nTab=Left\n", QTabWidget::West},
                        Case{"[Software\\Velora3]\nTab=xyz\n", QTabWidget::North}}) {
    if (c.content) store.write(c.content);
    // A new window for each case, because the position is picked up when the window is built.
    TfrmMainDispositivosTarko w;
    EXPECT_EQ(c.expected, w.pcPrincipal->tabPosition()) << (c.content ? c.content : "(none)");
  }
  TfrmMainDispositivosTarko w;
  w.findChild<QAction*>("mnuPestanasRight")->trigger();
  EXPECT_EQ(QTabWidget::East, w.pcPrincipal->tabPosition());
  // The menu must change the window and also store the choice, so it is read back here from the
  // store itself.
  EXPECT_EQ(QTabWidget::East, velora::readTabPosition());
  EXPECT_TRUE(store.read().contains("Tab=Right"));
  EXPECT_TRUE(w.windowTitle().startsWith("Registro de Dispositivos Tarkonix Ver "));
  EXPECT_EQ("192.168.1", w.lblIPHasta->text());
  EXPECT_TRUE(w.lblIPLocal->text().endsWith(")"));
}

// ---- login, through the server

namespace {

// GP is "0" unless asked for otherwise, so the password box opens empty and the test has to type
// the password.
void writeServerIni(TestEnv& env, const QString& user, const QString& gp = "0") {
  env.writeIni(QStringLiteral("[Firebird]\r\nServer=127.0.0.1\r\nDataBase=%1\r\nUserName=%2\r\nGP=%3\r\nPort=3050\r\n")
                   .arg(env.databasePath(), user, gp));
}

// Types the password and presses Aceptar `tries` times.
void answerLogin(ModalScript& modal, const QString& password, int tries = 1) {
  // The password and the count are captured by value because this runs when the dialog opens,
  // after answerLogin has returned.
  modal.onShow([password, tries](QDialog& d) {
    auto& login = dynamic_cast<TfrmLoginDispositivos&>(d);
    login.edPassword->setText(password);
    // Stops as soon as a login is accepted, so a larger count does no harm.
    for (int i = 0; i < tries && login.result() != QDialog::Accepted; ++i) login.btnAceptarClick();
    return login.result();
  });
}

}  // namespace

TEST(Login, TheWholeTitleFits) {
  // The connection callback is there only because the dialog needs one. This test looks at the
  // layout and presses no button.
  TfrmLoginDispositivos login(ConfiguracionFirebird{}, [](const QString&, const QString&) { return false; });
  login.show();
  QFont negrita = login.font();
  negrita.setBold(true);
  EXPECT_EQ("Registro de Dispositivos Tarkonix", login.windowTitle());
  // Room for the title in a bold title bar beside its icon and buttons.
  EXPECT_GE(login.width(), QFontMetrics(negrita).horizontalAdvance(login.windowTitle()) + 120);
}

// A correct password opens the connection with no message, and a further call must not ask again.
TEST(Login, SysdbaConnectsAndTheStatusNamesDatabaseAndUser) {
  TestEnv env{DbAccess::Server};
  writeServerIni(env, "sysdba");
  DialogScript dialogs;
  ModalScript modal;
  answerLogin(modal, TestEnv::password());
  TfrmMainDispositivosTarko w;
  EXPECT_TRUE(w.ConnectDB());
  EXPECT_EQ("Conectado a " + env.databasePath() + " | Usuario: sysdba", w.pnlDB->text());
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_EQ(1u, modal.shown.size());
  // Connected: no second login.
  EXPECT_TRUE(w.ConnectDB());
  EXPECT_EQ(1u, modal.shown.size());
}

// Boxes left blank do not use up an attempt: two messages about missing data, then three real
// refusals, then the farewell text and status 1.
TEST(Login, EmptyBoxesThenThreeRefusalsEndWithStatusOne) {
  TestEnv env{DbAccess::Server};
  writeServerIni(env, "sysdba");
  DialogScript dialogs;
  ModalScript modal;
  modal.onShow([](QDialog& d) {
    auto& login = dynamic_cast<TfrmLoginDispositivos&>(d);
    // A space must count as empty here, and so must the two spaces in the password.
    login.edUsuario->setText(" ");
    login.btnAceptarClick();
    login.edUsuario->setText("sysdba");
    login.edPassword->setText("  ");
    login.btnAceptarClick();
    login.edPassword->setText("equivocada");
    for (int i = 0; i < 3; ++i) login.btnAceptarClick();
    return login.result();
  });
  TfrmMainDispositivosTarko w;
  EXPECT_EQ(1, endStatusOf([&] { w.ConnectDB(); }));
  const QString refused = "Error al conectarse a " + env.databasePath() +
                          " | Usuario: sysdba\n\rUse VeloraDBFB para configurar la DB";
  EXPECT_EQ((QStringList{"¡Falta el Usuario!", "¡Falta el Password!", refused, refused, refused,
                         "¡Solicite una clave válida a su administrador!"}),
            dialogs.texts());
  const QStringList log = logLines();
  // Only the three refused connections are logged, not the two blank boxes.
  ASSERT_EQ(3, log.size());
  for (const QString& line : log) {
    EXPECT_TRUE(line.contains("|DispositivosTarko|Error al conectarse a la DB|Error: |")) << line.toStdString();
    // The rejected password must not reach the log.
    EXPECT_FALSE(line.contains("equivocada"));
  }
}

// Closing the login is a normal way out and ends with 0, unlike the refusals, which end with 1.
TEST(Login, CancelEndsWithStatusZero) {
  TestEnv env{DbAccess::Server};
  // With GP=1 and no stored password, the box should open with the default one already in it.
  writeServerIni(env, "sysdba", "1");
  DialogScript dialogs;
  ModalScript modal;
  QString prefilled;
  modal.onShow([&](QDialog& d) {
    prefilled = dynamic_cast<TfrmLoginDispositivos&>(d).edPassword->text();
    return int(QDialog::Rejected);
  });
  TfrmMainDispositivosTarko w;
  EXPECT_EQ(0, endStatusOf([&] { w.ConnectDB(); }));
  EXPECT_EQ(PasswordPorOmision(), prefilled);
}

// The server accepts this user, so no connection error appears. The refusal comes afterwards from
// the program's own permission check, and it also ends with status 1.
TEST(Login, AUserWithoutTheTerminalOptionIsRefused) {
  TestEnv env{DbAccess::Server};
  velora::testing::ServerUser user(env, {"Terminales", "UsuariosSistema"});
  writeServerIni(env, user.name());
  DialogScript dialogs;
  ModalScript modal;
  answerLogin(modal, user.password());
  TfrmMainDispositivosTarko w;
  EXPECT_EQ(1, endStatusOf([&] { w.ConnectDB(); }));
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, dialogs.texts());
}
