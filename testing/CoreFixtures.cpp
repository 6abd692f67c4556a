/*
 * Sets up what tests need before the code under test runs: databases in an older shape, server
 * users, departments, a company list and configuration text. SQL mostly goes through `run`, which
 * turns a failing statement into a test failure and carries on. ServerLogin and ServerUser work on
 * the environment's "usuarios" connection, also in their destructors, so the TestEnv must outlive
 * them. ServerUser has no destructor of its own: its ServerLogin member drops the user.
 */
#include "testing/CoreFixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "core/ListaEmpresas.h"
#include "platform/ProgramFolder.h"

namespace velora::testing {
namespace {

// A failure is recorded with the SQL and the driver's message but does not stop the caller, so one
// broken step can bring further failures from the statements after it.
void run(QSqlQuery& q, const QString& sql) {
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// Each byte gives two lower-case digits: 3 bytes make a text like "3fa2c1". The loop overwrites
// every byte, so the uninitialized array is never read.
QString randomHex(int bytes) {
  QByteArray data(bytes, Qt::Uninitialized);
  for (char& c : data) c = char(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(data.toHex());
}

}  // namespace

// Needs a database that still has these tables and columns. A second call on the same database
// reports failures, since there is nothing left to drop.
void MakeOldDatabase(QSqlDatabase db, QDate earliest) {
  QSqlQuery q(db);
  for (const char* table : {"Reportes", "ChecadasRep", "ReprocesoPendiente", "GrupoCalendario"})
    run(q, QStringLiteral("DROP TABLE %1").arg(table));
  run(q, QStringLiteral("ALTER TABLE PlanAsistenciaMaestro DROP DeteccionAutomatica"));
  run(q, QStringLiteral("ALTER TABLE Empleados DROP PagoPorHora"));
  run(q, QStringLiteral("ALTER TABLE Horarios DROP HorarioDeComidaAbierto, DROP HorarioDeComidaAbiertoHora, "
                        "DROP HorarioDeComidaAbiertoMinutos"));
  SetEarliestFecha(db, earliest);
}

// Rows are only deleted, never added: with 2017-01-01 that day stays and 2016-12-31 goes, but a
// table that begins in 2019 still begins in 2019.
void SetEarliestFecha(QSqlDatabase db, std::optional<QDate> earliest) {
  QSqlQuery q(db);
  if (!earliest) {
    run(q, QStringLiteral("DELETE FROM Fechas"));
    return;
  }
  ASSERT_TRUE(q.prepare(QStringLiteral("DELETE FROM Fechas WHERE Fecha < :Fecha")));
  q.bindValue(QStringLiteral(":Fecha"), *earliest);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// Nothing is created on the server here; the object only reserves a name and cleans up after it.
// The stem keeps its case, the suffix is six upper-case digits.
ServerLogin::ServerLogin(TestEnv& env, const QString& stem)
    : env_(env), name_(stem + QLatin1Char('_') + randomHex(3).toUpper()) {}

// Looks for the upper-case name, the form in which the server stores a name written without
// quotes. A query that fails counts as no such user.
bool ServerLogin::exists() {
  QSqlQuery q(env_.database(QStringLiteral("usuarios")));
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :name"));
  q.bindValue(QStringLiteral(":name"), serverName());
  return q.exec() && q.next() && q.value(0).toInt() > 0;
}

// The code under test may never have created the user, and dropping a missing one would fail the
// test, hence the check. The quoted name is matched exactly, so it has to be the upper-case one.
ServerLogin::~ServerLogin() {
  if (!exists()) return;
  QSqlQuery q(env_.database(QStringLiteral("usuarios")));
  // User administration takes no parameters; the name is ours.
  EXPECT_TRUE(q.exec(QStringLiteral("DROP USER \"%1\"").arg(serverName())))
      << serverName().toStdString() << ": " << q.lastError().text().toStdString();
}

// The password is twelve hex digits, so it cannot contain a quote that would end the SQL literal.
// The name goes unquoted into CREATE USER and is stored in upper case, which is what ServerLogin
// later looks for.
ServerUser::ServerUser(TestEnv& env, const QStringList& grantedTables)
    : login_(env, QStringLiteral("VP")), password_(randomHex(6)) {
  QSqlQuery q(env.database(QStringLiteral("usuarios")));
  // Both texts are ours.
  run(q, QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(name(), password_));
  for (const QString& table : grantedTables) run(q, QStringLiteral("GRANT ALL ON %1 TO %2").arg(table, name()));
}

// The trigger looks at the stored privileges at each commit, whatever the transaction did. If the
// user already holds a right on the table, unrelated commits fail too. The exception and trigger
// names are fixed, so call it once per database.
void FailGrantsTo(QSqlDatabase db, const QString& user, const QString& table) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  // Both names are pasted into the trigger's text, which takes no bound values; the pattern keeps
  // out quotes and blanks.
  ASSERT_TRUE(identifier.match(user).hasMatch() && identifier.match(table).hasMatch());
  QSqlQuery q(db);
  run(q, QStringLiteral("CREATE EXCEPTION E_FALLA_DERECHOS 'Derechos forzados a fallar por la prueba'"));
  // The system tables hold unquoted names in upper case, so "juan_3FA2C1" must be compared as
  // "JUAN_3FA2C1".
  run(q, QStringLiteral("CREATE TRIGGER TR_FALLA_DERECHOS ON TRANSACTION COMMIT AS BEGIN "
                        "IF (EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1' "
                        "AND RDB$RELATION_NAME = '%2')) THEN EXCEPTION E_FALLA_DERECHOS; END")
                 .arg(user.toUpper(), table.toUpper()));
}

// A parent or head of 0 is stored as the number 0, not as NULL. A failed insert is recorded and
// the chain goes on with the next call.
DepartmentBuilder& DepartmentBuilder::add(int key, const QString& name, Jerarquia jerarquia, int parent, int head,
                                          const QColor& color) {
  QSqlQuery q(db_);
  q.prepare(QStringLiteral("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento, Jerarquia, "
                           "ClavePadre, Titular, Red, Green, Blue) VALUES (:clave, :nombre, :jerarquia, :padre, "
                           ":titular, :red, :green, :blue)"));
  q.bindValue(QStringLiteral(":clave"), key);
  q.bindValue(QStringLiteral(":nombre"), name);
  q.bindValue(QStringLiteral(":jerarquia"), int(jerarquia));
  q.bindValue(QStringLiteral(":padre"), parent);
  q.bindValue(QStringLiteral(":titular"), head);
  q.bindValue(QStringLiteral(":red"), color.red());
  q.bindValue(QStringLiteral(":green"), color.green());
  q.bindValue(QStringLiteral(":blue"), color.blue());
  EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
  return *this;
}

DepartmentBuilder& DepartmentBuilder::head(int key, const QString& nombre, const QString& apellidoPaterno,
                                           const QString& apellidoMaterno) {
  QSqlQuery q(db_);
  q.prepare(QStringLiteral("INSERT INTO Empleados (ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno) "
                           "VALUES (:clave, :nombre, :paterno, :materno)"));
  q.bindValue(QStringLiteral(":clave"), key);
  q.bindValue(QStringLiteral(":nombre"), nombre);
  q.bindValue(QStringLiteral(":paterno"), apellidoPaterno);
  q.bindValue(QStringLiteral(":materno"), apellidoMaterno);
  EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
  return *this;
}

void MakeEmpresasDb(const std::vector<EmpresaRow>& rows, QString path) {
  if (path.isEmpty()) path = velora::programPath(QStringLiteral("Empresas.db"));
  // The connection has its own name, so the default connection is left alone. The inner block ends
  // the life of the database and query objects before removeDatabase, which Qt requires: otherwise
  // it warns that the connection is still in use.
  const QString name = QStringLiteral("fixture-empresas");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    run(q, EsquemaEmpresas());
    for (const EmpresaRow& r : rows) {
      q.prepare(QStringLiteral("INSERT INTO Empresas (ID, Empresa, Server, DB, UserName, Password) "
                               "VALUES (:ID, :Empresa, :Server, :DB, :UserName, :Password)"));
      q.bindValue(QStringLiteral(":ID"), r.id);
      q.bindValue(QStringLiteral(":Empresa"), r.empresa);
      q.bindValue(QStringLiteral(":Server"), r.server);
      q.bindValue(QStringLiteral(":DB"), r.db);
      q.bindValue(QStringLiteral(":UserName"), r.userName);
      q.bindValue(QStringLiteral(":Password"), r.password);
      EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

// A log that does not exist or cannot be opened reads as empty text, the same as an empty log.
QString LogText(const TestEnv& env) {
  QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// `more` lands inside [Firebird], so plain key lines extend that section. The three-argument arg()
// replaces in one pass, so a "%1" within `more` stays as it is.
QString FirebirdIni(const TestEnv& env, const QString& more) {
  // The installation's default password is the server's.
  return QStringLiteral("[Firebird]\nServer=127.0.0.1\nDataBase=%1\nUserName=SYSDBA\nGP=1\nPort=3050\n%2\n"
                        "[Cifrado]\nPasswordPorOmision=%3\n")
      .arg(env.databasePath(), more, TestEnv::password());
}

}  // namespace velora::testing
