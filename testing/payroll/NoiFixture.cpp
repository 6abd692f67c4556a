/*
 * Has the local Firebird server create a payroll database, then fills it with empty tables over a
 * Qt connection. Creation goes through the client API because the Qt driver opens databases that
 * exist already; the API's own attachment is dropped before Qt connects. Later calls find the
 * connection by name, and employee turns a map of columns into an INSERT that exec runs. The
 * destructor closes and unregisters the connection but leaves the database file.
 */
#include "testing/payroll/NoiFixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <ibase.h>

namespace velora::testing {
namespace {

// The closing parenthesis is left out on purpose: TB01 appends ", EMAIL VARCHAR(80))" while TB03
// appends just ")".
const char* const kEmpleados =
    "(CLAVE CHAR(10), STATUS CHAR(1), NOMBRE VARCHAR(60), AP_PAT_ VARCHAR(40), AP_MAT_ VARCHAR(40), "
    "FECH_ALTA TIMESTAMP, DEPTO INTEGER, PUESTO INTEGER, R_F_C_ VARCHAR(30), CURP VARCHAR(30), IMSS VARCHAR(30), "
    "SEXO CHAR(1), CALLE VARCHAR(120), COLONIA VARCHAR(120), CD_POBLAC VARCHAR(120), LOCALI_NOM VARCHAR(120), "
    "COD_POST VARCHAR(15), TELEFONO VARCHAR(40), TELEFONO2 VARCHAR(40)";

}  // namespace

// The file name also names the connection, so two fixtures alive at once need different file
// names.
NoiDatabase::NoiDatabase(const TestEnv& env, const QString& fileName)
    : path_(env.programFolder() + QStringLiteral("DB/") + fileName),
      connection_(QStringLiteral("noi_fixture_") + fileName) {
  // Made by the server, which runs as its own user and so owns the file.
  const QByteArray sql = QStringLiteral("CREATE DATABASE '127.0.0.1/3050:%1' USER '%2' PASSWORD '%3' "
                                        "PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252")
                             .arg(path_, TestEnv::user(), TestEnv::password())
                             .toUtf8();
  ISC_STATUS_ARRAY status;
  // Has to start at zero; a successful CREATE DATABASE leaves it attached to the new database.
  isc_db_handle handle = 0;
  isc_tr_handle tr = 0;
  if (isc_dsql_execute_immediate(status, &handle, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
    char text[512];
    // fb_interpret moves this pointer forward by one message per call and returns 0 at the end, so
    // the loop joins the whole chain of errors.
    const ISC_STATUS* s = status;
    QString error;
    while (fb_interpret(text, sizeof text, &s)) error += QString::fromLocal8Bit(text) + QLatin1Char(' ');
    ADD_FAILURE() << "CREATE DATABASE: " << error.toStdString();
    return;
  }
  isc_detach_database(status, &handle);

  QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connection_);
  d.setHostName(QStringLiteral("127.0.0.1"));
  d.setPort(3050);
  d.setDatabaseName(path_);
  d.setUserName(TestEnv::user());
  d.setPassword(TestEnv::password());
  // The server converts between this UTF8 connection and the WIN1252 columns; a character WIN1252
  // lacks makes the statement fail.
  d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  if (!d.open()) {
    ADD_FAILURE() << "open: " << d.lastError().text().toStdString();
    return;
  }
  const QString empleados = QString::fromLatin1(kEmpleados);
  exec("CREATE TABLE FT01 (CLAVEFALTA INTEGER, DESCRIP VARCHAR(40), AFESEPTDIA CHAR(1), AFECDIAPTU CHAR(1), "
       "AFEDIAINFO CHAR(1), AFEDIAIMSS CHAR(1))");
  exec("CREATE TABLE TB01 " + empleados + ", EMAIL VARCHAR(80))");
  // The quotes keep the name in lower case, where Firebird folds unquoted names to upper case. A
  // caller of employee has to pass the quotes as part of the table name.
  exec("CREATE TABLE \"tb02\" " + empleados + ", EMAIL VARCHAR(80))");
  exec("CREATE TABLE TBC01 (CLAVE INTEGER)");
  exec("CREATE TABLE TBLIBRES (CLAVE INTEGER)");
  exec("CREATE TABLE DEPTOS01 (CLAVE INTEGER, NOMBRE VARCHAR(60), CUENTA_COI VARCHAR(30))");
  exec("CREATE TABLE PUESTOS01 (CLAVE INTEGER, NOMBRE VARCHAR(60), SUELDO_SUG NUMERIC(15,4))");
  exec("CREATE TABLE TB03 " + empleados + ")");
  QString sinClave = empleados;
  // This text must match the start of kEmpleados exactly; otherwise nothing is replaced and TB04
  // silently keeps CLAVE.
  sinClave.replace(QStringLiteral("(CLAVE CHAR(10), "), QStringLiteral("("));
  exec("CREATE TABLE TB04 " + sinClave + ", EMAIL VARCHAR(80))");
}

NoiDatabase::~NoiDatabase() {
  {
    QSqlDatabase d = QSqlDatabase::database(connection_, false);
    d.close();
  }
  QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase NoiDatabase::db() const { return QSqlDatabase::database(connection_, false); }

void NoiDatabase::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q(db());
  if (!q.prepare(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return;
  }
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
  EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// There are no default values: columns left out of the map are NULL, and an empty map gives an
// INSERT without columns, which the server refuses.
void NoiDatabase::employee(const QString& table, const QVariantMap& columns) {
  QStringList names, marks;
  QVariantList values;
  for (auto it = columns.begin(); it != columns.end(); ++it) {
    names << it.key();
    marks << QStringLiteral("?");
    values << it.value();
  }
  exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), marks.join(", ")), values);
}

}  // namespace velora::testing
