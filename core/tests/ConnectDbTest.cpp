// The main connection, the permission string and the company record,
// through the local server.
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

#include "core/Cifrado.h"
#include "core/MainVelora.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::TestEnv;

// The connection settings, the permissions and the company data are globals that TfrmMainVelora
// reads and writes. SetUp therefore points them at this test's database and clears the results
// before it creates the window, so nothing carries over from an earlier test.
class ConnectDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServidorDB = env.server();
    PuertoDB = env.port();
    BaseDeDatos = env.databasePath();
    LoginUsuario = TestEnv::user();
    PasswordUsuario = TestEnv::password();
    PermisosUsuario = RFCEmpresa = RazonSocialEmpresa = QString();
    main = std::make_unique<TfrmMainVelora>();
  }
  void TearDown() override { main.reset(); }

  QString log() const { return velora::testing::LogText(env); }
  // A value of the main connection's own attachment.
  QVariant attachment(const QString& column) {
    // The query runs on the main connection itself, so CURRENT_CONNECTION picks out its own row of
    // the monitoring table. A failed query or a missing row gives an invalid QVariant.
    QSqlQuery q(main->UniConnection);
    if (!q.exec("SELECT " + column + " FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION") || !q.next())
      return {};
    return q.value(0);
  }
  void exec(const QString& sql) {
    // Uses the environment's own connection, so the tests can change data or tables without
    // opening the main one. A failed ASSERT leaves this helper but not the test.
    QSqlQuery q(env.database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }

  // Declared first and so destroyed last, after the main window whose connection uses its
  // database.
  TestEnv env{DbAccess::Server};
  velora::testing::DialogScript script;
  std::unique_ptr<TfrmMainVelora> main;
};

TEST_F(ConnectDbTest, AttachesThroughTheServerInUtf8WhateverThePortSetting) {
  for (const int port : {3050, 0}) {
    SCOPED_TRACE(port);
    PuertoDB = port;
    // ConnectDB() keeps an open connection whose settings have not changed; closing it forces a
    // new attachment for each port value.
    main->UniConnection.close();
    ASSERT_TRUE(main->ConnectDB());
    // Port 0 falls back to 3050, so both passes must end on the same port.
    EXPECT_EQ(main->UniConnection.port(), 3050);
    // Firebird leaves this column null for an attachment that does not go through a server.
    EXPECT_FALSE(attachment("MON$REMOTE_PROTOCOL").toString().trimmed().isEmpty()) << "embedded attachment";
    EXPECT_EQ(attachment("MON$CHARACTER_SET_ID").toInt(), 4);  // UTF8
  }
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(ConnectDbTest, RefusedConnectionsAreLoggedAndShownWithoutThePassword) {
  const struct {
    const char* name;
    QString database;
    QString password;
    QString shown;  // what the message opens with
  } cases[] = {
      {"wrong path", env.programFolder() + "DB/NoExiste.fdb", TestEnv::password(),
       "Error al conectarse a la DB: "},
      {"wrong password", env.databasePath(), "clave-equivocada-123",
       "Usuario o contraseña incorrectos\r\n\r\nError al conectarse a la DB: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script.messages.clear();
    // Removed for each case, so that the single line expected below belongs to this attempt.
    QFile::remove(env.programFolder() + "Bitacora/Bitacora.txt");
    // Both globals are set in each pass: the second case needs the right path again, so that the
    // password is the only thing wrong.
    BaseDeDatos = c.database;
    PasswordUsuario = c.password;
    EXPECT_FALSE(main->ConnectDB());
    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\|Velora\|Error al conectarse a la DB\|Error: \|.+)")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].caption, QString("Velora 3"));
    EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);
    EXPECT_TRUE(script.messages[0].text.startsWith(c.shown)) << script.messages[0].text.toStdString();
    // The password must stay out of the log as well as out of the message, whether it was the
    // right one or not.
    EXPECT_FALSE(lines[0].contains(c.password));
    EXPECT_FALSE(script.messages[0].text.contains(c.password));
  }
}

TEST_F(ConnectDbTest, UnchangedSettingsKeepTheAttachmentAndOtherWindowsQueries) {
  ASSERT_TRUE(main->ConnectDB());
  // The server gives each attachment its own number, so an equal number later on proves that the
  // connection was not reopened.
  const QVariant first = attachment("CURRENT_CONNECTION");
  QSqlQuery open(main->UniConnection);
  // Rows are then read one by one from the open cursor, so the second next() works only if
  // ConnectDB() has left this connection and its query alone.
  open.setForwardOnly(true);
  ASSERT_TRUE(open.exec("SELECT Fecha FROM Fechas ORDER BY Fecha"));
  ASSERT_TRUE(open.next());
  const QDate before = open.value(0).toDate();

  // The user and password are trimmed before they are compared.
  LoginUsuario = "  " + TestEnv::user() + " ";
  ASSERT_TRUE(main->ConnectDB());
  EXPECT_EQ(attachment("CURRENT_CONNECTION"), first);
  ASSERT_TRUE(open.next()) << open.lastError().text().toStdString();
  // The rows of Fechas are consecutive days, so the row after the first is exactly one day later.
  EXPECT_EQ(open.value(0).toDate(), before.addDays(1));
}

TEST_F(ConnectDbTest, ReconnectsWhenTheAttachmentIsGone) {
  ASSERT_TRUE(main->ConnectDB());
  const QVariant first = attachment("CURRENT_CONNECTION");
  // Deleting the row makes Firebird end that attachment. The order comes from another connection,
  // so the main connection object is not told and ConnectDB() has to find out by itself.
  exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + QString::number(first.toLongLong()));
  ASSERT_TRUE(main->ConnectDB());
  const QVariant second = attachment("CURRENT_CONNECTION");
  EXPECT_TRUE(second.isValid());
  EXPECT_NE(second, first);
}

TEST_F(ConnectDbTest, ReconnectsWhenTheUserChanges) {
  velora::testing::ServerUser user(env);
  ASSERT_TRUE(main->ConnectDB());
  // The server address and the database stay the same; the new user and password alone must lead
  // to a new attachment.
  LoginUsuario = user.name();
  PasswordUsuario = user.password();
  ASSERT_TRUE(main->ConnectDB());
  EXPECT_EQ(attachment("MON$USER").toString().trimmed(), user.name());
}

TEST_F(ConnectDbTest, TraeUsuarioReadsThePermissionString) {
  // Eighty characters, one per option. Alternating values would reveal a shifted or shortened
  // string, which eighty equal ones would hide.
  const QString mixed = QString("10").repeated(40);
  const QString key = LlaveUsuarios();
  // Four outcomes: a full string is taken over, a missing user gets eighty zeros in silence, a
  // string of 79 characters gives zeros and a message, and a cipher that cannot be decoded gives
  // zeros and a log entry.
  const struct {
    const char* login;
    QString stored;  // Accesos; empty: no row
    QString expected;
    bool message;
    bool logged;
  } cases[] = {
      {"JUAN", Encripta(mixed, key), mixed, false, false},  // stored as "juan"
      {"nadie", {}, QString(80, '0'), false, false},
      {"corto", Encripta(QString(79, '1'), key), QString(80, '0'), true, false},
      {"danado", "abc", QString(80, '0'), false, true},
  };
  for (const auto& c : cases) {
    if (c.stored.isEmpty()) continue;
    QSqlQuery q(env.database());
    q.prepare("INSERT INTO UsuariosSistema (Login, Accesos) VALUES (:Login, :Accesos)");
    // The row is stored in lower case while the test asks with the login as written, so "JUAN" has
    // to find "juan".
    q.bindValue(":Login", QString(c.login).toLower());
    q.bindValue(":Accesos", c.stored);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  }
  ASSERT_TRUE(main->ConnectDB());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    script.messages.clear();
    QFile::remove(env.programFolder() + "Bitacora/Bitacora.txt");
    // Starts with every option granted, so the zeros expected for the bad cases must come from
    // TraeUsuario and not from an untouched value.
    PermisosUsuario = QString(80, '1');
    main->TraeUsuario(c.login);
    EXPECT_EQ(PermisosUsuario, c.expected);
    EXPECT_EQ(script.texts(), c.message ? QStringList("Error al recuperar los accesos") : QStringList());
    // Compares presence with the expected flag, so the cases that should not be logged are checked
    // too.
    EXPECT_EQ(log().contains("|Usuarios del Sistema|ErrorInvalid file format"), c.logged) << log().toStdString();
  }
}

TEST_F(ConnectDbTest, SysdbaInAnyCaseGetsEveryOptionWithoutReadingUsers) {
  // Without the table any read of the users would fail and be logged, so the empty log below shows
  // that none was tried.
  exec("DROP TABLE UsuariosSistema");
  ASSERT_TRUE(main->ConnectDB());
  main->TraeUsuario("SysDba");
  EXPECT_EQ(PermisosUsuario, QString(80, '1'));
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(ConnectDbTest, TraeEmpresaReadsTheCompanyRecord) {
  const struct {
    const char* name;
    QString sql;
    QString rfc, razonSocial;
  } cases[] = {
      {"accented name", "UPDATE Empresa SET RFC = 'PERA800101XY1', RazonSocial = 'Peña Razón, S.A.' WHERE ID = 1",
       "PERA800101XY1", "Peña Razón, S.A."},
      {"empty name", "UPDATE Empresa SET RFC = 'X', RazonSocial = '   ' WHERE ID = 1", "X", "Inválida"},
      {"no row 1", "DELETE FROM Empresa", "antes", "antes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(c.sql);
    RFCEmpresa = RazonSocialEmpresa = "antes";
    PermisosUsuario = QString(80, '1');
    ASSERT_TRUE(main->ConnectDB());
    main->TraeEmpresa();
    EXPECT_EQ(RFCEmpresa, c.rfc);
    EXPECT_EQ(RazonSocialEmpresa, c.razonSocial);
    // Reading the company leaves the permissions alone when the query itself works, even if it
    // finds no row.
    EXPECT_EQ(PermisosUsuario, QString(80, '1'));
  }
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(ConnectDbTest, AFailedCompanyReadDeniesEveryOption) {
  // Makes the query itself fail, unlike a missing row: the permissions drop to eighty zeros and
  // the company name keeps its old value.
  exec("DROP TABLE Empresa");
  ASSERT_TRUE(main->ConnectDB());
  PermisosUsuario = QString(80, '1');
  RazonSocialEmpresa = "antes";
  main->TraeEmpresa();
  EXPECT_EQ(PermisosUsuario, QString(80, '0'));
  EXPECT_EQ(RazonSocialEmpresa, QString("antes"));
  EXPECT_TRUE(log().contains("|Empresa|Error")) << log().toStdString();
}

}  // namespace
