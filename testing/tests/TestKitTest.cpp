/*
 * Exercises the test helpers that other tests rely on: isolated environments with their own
 * database, forced write failures, scripted dialogs, a fixed clock and a replaced login. The
 * helpers act through objects in scope, and the code under test sees their effect through ordinary
 * calls and globals. The clock and login tests therefore use an inner block and check the state
 * again after it ends.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "core/LoginState.h"
#include "testing/DialogScript.h"
#include "testing/LoginScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::TestEnv;

TEST(TestEnv, GivesEachTestItsOwnFolderAndDatabase) {
  // Both environments are alive at once, and the global program folder follows the one constructed
  // last, b.
  TestEnv a, b;
  EXPECT_NE(a.programFolder(), b.programFolder());
  EXPECT_EQ(velora::programFolder(), b.programFolder());
  QSqlQuery q(a.database());
  ASSERT_TRUE(q.exec("INSERT INTO Reportes (ClaveReporte) VALUES (-1)"));
  QSqlQuery r(b.database());
  ASSERT_TRUE(r.exec("SELECT COUNT(*) FROM Reportes"));
  ASSERT_TRUE(r.next());
  // The row went in through a's connection, so a count of 0 through b shows that the two do not
  // share a table.
  EXPECT_EQ(r.value(0).toInt(), 0);
}

TEST(TestEnv, ReachesTheDatabaseThroughTheServer) {
  TestEnv env{DbAccess::Server};
  QSqlQuery q(env.database());
  // Firebird leaves MON$REMOTE_PROTOCOL null for an embedded attachment, so text in it shows that
  // the connection went through a server.
  ASSERT_TRUE(q.exec("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
      << q.lastError().text().toStdString();
  ASSERT_TRUE(q.next());
  EXPECT_FALSE(q.value(0).toString().trimmed().isEmpty());
}

TEST(TestEnv, FailNextWriteFailsExactlyOnce) {
  TestEnv env;
  env.failNextWrite("Reportes");
  QSqlQuery q(env.database());
  EXPECT_FALSE(q.exec("INSERT INTO Reportes (ClaveReporte) VALUES (-1)"));
  EXPECT_TRUE(q.lastError().text().contains("forzada")) << q.lastError().text().toStdString();
  EXPECT_TRUE(q.exec("INSERT INTO Reportes (ClaveReporte) VALUES (-2)")) << q.lastError().text().toStdString();
  // The insert of -2 left a row to delete. Arming again shows that the forced failure covers
  // DELETE as well as INSERT.
  env.failNextWrite("Reportes");
  EXPECT_FALSE(q.exec("DELETE FROM Reportes"));
  EXPECT_TRUE(q.exec("DELETE FROM Reportes"));
}

TEST(DialogScript, AnswersFromTheScriptThenByDefault) {
  using velora::ui::Icon;
  velora::testing::DialogScript script;
  script.answer(QMessageBox::Yes);
  EXPECT_TRUE(velora::ui::askYesNo("¿Desea suprimir este registro?", "Velora"));
  EXPECT_FALSE(velora::ui::askYesNo("¿Otra vez?", "Velora"));  // default No
  velora::ui::showMessage("Hola");
  // Both questions and the plain message are recorded in call order, whether the answer was
  // scripted or the default.
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[0].icon, Icon::Question);
  EXPECT_EQ(script.messages[2].caption, QString("Velora"));
  script.chooseFile("/tmp/x.xls");
  EXPECT_EQ(velora::ui::fileDialog({}), QString("/tmp/x.xls"));
  // The chosen file serves one dialog; the next one gets an empty name.
  EXPECT_EQ(velora::ui::fileDialog({}), QString());
  EXPECT_TRUE(velora::ui::openWithShell("/tmp/x.xls"));
  EXPECT_EQ(script.opened, QStringList("/tmp/x.xls"));
}

TEST(FixedNow, FreezesTheClock) {
  const QDateTime when(QDate(2020, 2, 29), QTime(23, 59, 59));
  {
    velora::testing::FixedNow now(when);
    EXPECT_EQ(velora::now(), when);
  }
  EXPECT_NE(velora::now(), when);
}

TEST(FakeLogin, SetsTheLoginStateAndPutsItBack) {
  LoginUsuario = "antes";
  PermisosUsuario.clear();
  {
    velora::testing::FakeLogin juan("juan", velora::testing::FakeLogin::only({1, 43, 80}));
    EXPECT_EQ(LoginUsuario, "juan");
    ASSERT_EQ(PermisosUsuario.size(), 80);
    // Permission n sits at index n - 1, so 1, 43 and 80 become indexes 0, 42 and 79; the count of
    // 3 rules out further grants.
    EXPECT_EQ(PermisosUsuario.count('1'), 3);
    EXPECT_EQ(PermisosUsuario[0], '1');
    EXPECT_EQ(PermisosUsuario[42], '1');
    EXPECT_EQ(PermisosUsuario[79], '1');
  }
  EXPECT_EQ(LoginUsuario, "antes");
  EXPECT_TRUE(PermisosUsuario.isEmpty());
}

}  // namespace
