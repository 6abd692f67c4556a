#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Statements and probes of the schema upgrade that runs after each login.
// The windows that drive it decide what the user sees; these routines only
// run SQL and report.
namespace esquema {

// Create statements of the tables an older database may lack.
QString CreaReportes();
QString CreaChecadasRep();
QString CreaReprocesoPendiente();
QString CreaGrupoCalendario();
// "GRANT All on <tabla> TO PUBLIC".
QString ConcedeATodos(const QString& tabla);

// "Alter Table <tabla> Add <campo>" and the clause of the type code; empty
// text when a name is not a plain identifier.
QString AgregaCampo(const QString& tabla, const QString& campo, int n, int tipo);

// Runs one statement on its own (DDL commits by itself). With a parameter
// value the statement's ":Parametro" is bound to it; a procedure body is
// sent as written so that its colons are not taken for parameters.
bool Ejecuta(QSqlDatabase db, const QString& sentencia, const QString& parametro, bool esProcedure, QString* error);

// Lower-case names of the database's tables and views (no system tables).
// Throws std::runtime_error when the catalogue cannot be read.
QStringList Tablas(QSqlDatabase db);

// The columns of a table, read as "Select First 1 * From <tabla>" returns
// them (works on an empty table too); nothing on a read error.
std::optional<QSqlRecord> Campos(QSqlDatabase db, const QString& tabla, QString* error);

// Earliest date of Fechas; a null date for an empty table. Throws
// std::runtime_error when it cannot be read.
QDate PrimeraFecha(QSqlDatabase db);

// First date the calendar table must hold.
QDate InicioDeFechas();

// Inserts every date from InicioDeFechas() to the day before the earliest
// stored date, in one transaction that is rolled back whole on failure.
bool InsertaFechasFaltantes(QSqlDatabase db, QString* error);

// The unique key IX_Checadas_Fecha (ID, Fecha), which stops two
// registrations of one punch, on a database made before it existed. Rows
// that already break it are reduced to one per employee and moment: the one
// whose slot code a day row of Asistencia files at that moment (else the
// first stored); each removed row is written to the application log once
// everything is committed. Everything happens in one transaction: on any
// failure (a user without the rights to change tables) nothing is changed,
// the failure is logged and `error` holds its text. True when the key is
// there afterwards.
bool AseguraLlaveChecadas(QSqlDatabase db, QString* error);

// The names of the punch states the terminals report (entry, exit, lunch
// out and in, overtime in and out), by code, as a new database has them.
const std::vector<std::pair<int, QString>>& TiposDeChecada();
// Fills an empty TipoChecada with them; a table with rows is left as it
// is. A failure is logged and changes nothing.
bool SiembraTipoChecada(QSqlDatabase db);

}  // namespace esquema
