/*
 * Checks the splitter that cuts an SQL script into statements, and the program that creates a
 * database. The program runs through runVeloraDbfb with a list of arguments and is judged by its
 * exit code, its text and the file it leaves: 0 for a database made, 1 for a failed script,
 * refused name or bad login, 2 for no arguments. The database tests build their own TestEnv and
 * take folder, user and password from it. Where the content matters, the test opens the database
 * and queries it.
 */
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "SqlScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::runVeloraDbfb;
using velora::testing::TestEnv;

// The script puts semicolons in the places where they must not cut: both kinds of comment, a
// string, a quoted identifier and a block under another terminator.
TEST(SqlScript, SplitsStatementsOutsideStringsAndComments) {
  const std::string script =
      "/* header; with a semicolon */\n"
      "CREATE TABLE A (x VARCHAR(10) DEFAULT ';' NOT NULL);\n"
      "-- comment; here\n"
      "INSERT INTO A VALUES ('it''s; fine');\n"
      "SET TERM ^ ;\n"
      "EXECUTE BLOCK AS BEGIN INSERT INTO A VALUES ('x'); END^\n"
      "SET TERM ; ^\n"
      "SELECT \"A;B\" FROM A";
  const auto s = SplitSqlScript(script);
  // Eight script lines give four statements: the comments are dropped, and the two SET TERM lines
  // change the terminator without being returned.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].text, "CREATE TABLE A (x VARCHAR(10) DEFAULT ';' NOT NULL)");
  EXPECT_EQ(s[0].line, 2);
  EXPECT_EQ(s[1].text, "INSERT INTO A VALUES ('it''s; fine')");
  EXPECT_EQ(s[1].line, 4);
  EXPECT_EQ(s[2].text, "EXECUTE BLOCK AS BEGIN INSERT INTO A VALUES ('x'); END");
  EXPECT_EQ(s[3].text, "SELECT \"A;B\" FROM A");
  EXPECT_THROW(SplitSqlScript("SELECT 'open"), std::runtime_error);
  EXPECT_THROW(SplitSqlScript("/* open"), std::runtime_error);
}

// Reads the column names from Firebird's system tables in their declared order, so a moved column
// fails the comparison too. TRIM removes the blanks that pad system names. A failed query gives an
// empty list, which then differs from the expected one.
QStringList columnsOf(QSqlDatabase db, const QString& table) {
  QSqlQuery q(db);
  q.prepare(
      "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :t ORDER BY RDB$FIELD_POSITION");
  q.bindValue(":t", table);
  q.exec();
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  return out;
}

TEST(VeloraDBFB, CreatesTheCoreTables) {
  TestEnv env;
  QSqlDatabase db = env.database();
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(columnsOf(db, "USUARIOSSISTEMA"),
            QStringList({"LOGIN", "PASSWORD", "NOMBRE", "APELLIDOPATERNO", "APELLIDOMATERNO", "NIVEL", "ACCESOS",
                         "FECHAALTA"}));
  EXPECT_EQ(columnsOf(db, "EMPRESA"),
            QStringList({"ID", "RFC", "CURP", "RAZONSOCIAL", "SOLICITANTE", "TELEFONO1", "EMAIL", "CALLE",
                         "NUMEROEXTERIOR", "NUMEROINTERIOR", "COLONIA", "CP", "LOCALIDAD", "MUNICIPIO", "ENTIDAD",
                         "CIUDAD", "CLAVEESTADO"}));
  EXPECT_EQ(columnsOf(db, "REPORTES"), QStringList({"CLAVEREPORTE", "REPORTE"}));
  EXPECT_EQ(columnsOf(db, "FECHAS"), QStringList({"FECHA"}));

  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ID, RazonSocial, ClaveEstado FROM Empresa"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
  // QString compares null and empty as equal, so this accepts either.
  EXPECT_EQ(q.value(1).toString(), QString());
  EXPECT_FALSE(q.next());

  ASSERT_TRUE(q.exec("SELECT MIN(Fecha), MAX(Fecha), COUNT(*) FROM Fechas"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toDate(), QDate(2016, 1, 1));
  // With one row per day the count equals the span plus one: 1 to 3 January is 2 days apart and
  // needs 3 rows.
  EXPECT_EQ(q.value(2).toInt(), QDate(2016, 1, 1).daysTo(q.value(1).toDate()) + 1);

  ASSERT_TRUE(q.exec("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QString("UTF8"));

  // Defaults fill an insert that names only the key; texts round-trip in UTF8.
  ASSERT_TRUE(q.exec("INSERT INTO UsuariosSistema (Login, Nombre) VALUES ('ana', 'Ñandú')"));
  ASSERT_TRUE(q.exec("SELECT Nombre, Nivel, Accesos, FechaAlta FROM UsuariosSistema WHERE Login = 'ana'"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("Ñandú"));
  EXPECT_EQ(q.value(1).toInt(), 0);
  EXPECT_EQ(q.value(2).toString(), QString());
  EXPECT_TRUE(q.value(3).toDateTime().isValid());
}

TEST(VeloraDBFB, RefusesWithOneLineReason) {
  TestEnv env;
  QString out;
  // The test database already exists.
  EXPECT_NE(runVeloraDbfb({env.databasePath(), "--password", TestEnv::password()}, &out), 0);
  EXPECT_TRUE(out.contains("ya existe")) << out.toStdString();
  EXPECT_EQ(out.trimmed().count('\n'), 0);

  EXPECT_NE(runVeloraDbfb({env.programFolder() + "no/existe/x.fdb", "--password", TestEnv::password()}, &out), 0);
  EXPECT_TRUE(out.contains("carpeta")) << out.toStdString();

  EXPECT_EQ(runVeloraDbfb({}, &out), 2);
}

TEST(VeloraDBFB, LeavesNoFileWhenAScriptFails) {
  TestEnv env;
  const QString scripts = env.programFolder() + "scripts";
  ASSERT_TRUE(QDir().mkpath(scripts));
  QFile bad(scripts + "/veloradb-01-x.sql");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("CREATE TABLE T (x INTEGER);\nCREATE TABLE T (x INTEGER);\n");
  bad.close();
  const QString target = env.programFolder() + "DB/mitad.fdb";
  QString out;
  EXPECT_EQ(runVeloraDbfb({target, "--password", TestEnv::password(), "--scripts", scripts}, &out), 1);
  EXPECT_TRUE(out.contains("veloradb-01-x.sql, línea 2")) << out.toStdString();
  EXPECT_FALSE(QFile::exists(target));
}

TEST(VeloraDBFB, NamesTheCompanyItCreatesTheDatabaseFor) {
  TestEnv env;
  const QString target = env.programFolder() + "DB/empresa.fdb";
  // The apostrophe would end an SQL literal if the name were pasted into one, and the accents show
  // whether the text keeps its encoding.
  const QString name = QStringLiteral("Abarrotes O'Hara y Peña, S.A. de C.V.");
  QString out;
  ASSERT_EQ(runVeloraDbfb({target, "--password", TestEnv::password(), "--razon-social", name, "--contacto", "Lucía Ríos",
                     "--telefono", "55 1234 5678", "--email", "rh@ohara.mx"},
                    &out),
            0)
      << out.toStdString();
  {
    // The inner block destroys the query and the handle before removeDatabase, which Qt requires
    // to drop a connection that is not in use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "empresa");
    db.setDatabaseName(target);
    db.setUserName(TestEnv::user());
    db.setPassword(TestEnv::password());
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT RazonSocial, Solicitante, Telefono1, eMail, RFC FROM Empresa WHERE ID = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), name);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Lucía Ríos"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("55 1234 5678"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("rh@ohara.mx"));
    EXPECT_EQ(q.value(4).toString(), QString());
    db.close();
  }
  QSqlDatabase::removeDatabase("empresa");

  // A name the column cannot hold is refused before anything is made.
  const QString other = env.programFolder() + "DB/larga.fdb";
  // 101 characters is one more than the limit named in the message.
  EXPECT_EQ(runVeloraDbfb({other, "--password", TestEnv::password(), "--razon-social", QString(101, 'x')}, &out), 1);
  EXPECT_TRUE(out.contains("--razon-social admite hasta 100 caracteres")) << out.toStdString();
  EXPECT_FALSE(QFile::exists(other));
}

TEST(VeloraDBFB, CreatesThroughTheServerAndRefusesABadLogin) {
  TestEnv env{DbAccess::Server};
  const QString target = env.programFolder() + "DB/servidor.fdb";
  QString out;
  // The same target is used again below, so a file left by the refused login would also spoil the
  // second run.
  EXPECT_EQ(runVeloraDbfb({target, "--server", "127.0.0.1/3050", "--password", "no-es-la-clave"}, &out), 1);
  EXPECT_FALSE(QFile::exists(target));
  ASSERT_EQ(runVeloraDbfb({target, "--server", "127.0.0.1", "--password", TestEnv::password()}, &out), 0)
      << out.toStdString();
  EXPECT_TRUE(QFile::exists(target));
}

}  // namespace
