#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

// The writes of the payroll imports into the main database: one statement
// at a time, each in a transaction of its own.
namespace velora::payroll {

using Parametros = std::vector<std::pair<QString, QVariant>>;

// A whole number read from a sheet's cell or another product's column, as
// it stands however large (a fraction, letters, a blank or null give 0):
// whether it fits the column it goes to is FueraDeRango's to say.
QVariant EnteroLeido(const QVariant& valor);
// A number to be stored with four decimals, rounded to them when it can be.
QVariant FijoLeido(double valor);

// Checks every number a statement binds against the column of its table of
// the same name (":Salario" goes to Salario), as the column's type stores
// it. Empty when they all fit; otherwise the failure's text naming the value
// and the column. When the table's types cannot be read the text says so and
// `tiposLeidos`, when given, turns false.
QString FueraDeRango(QSqlDatabase db, const QString& sentencia, const Parametros& parametros,
                     bool* tiposLeidos = nullptr);
// Whether a look-up binds a number its column cannot hold: no row has it, and
// the driver would cut it to one that may.
bool BuscaFueraDeRango(QSqlDatabase db, const QString& sentencia, const Parametros& parametros);

// Whether a key's row exists: `sentencia` counts the rows with the key (its
// one parameter). Nothing, with the database's text in `error`, when the
// count failed. A key its column cannot hold has no row.
std::optional<bool> ExisteClave(QSqlDatabase db, const char* sentencia, const QVariant& clave, QString* error);

// Runs one statement with its named values and commits it. False, with the
// reason in `error`, when it failed (nothing of it stays), when a value does
// not fit its column (nothing is tried) or when an update found no row to
// change (the row went meanwhile).
bool EscribeSola(QSqlDatabase db, const char* sentencia, const Parametros& parametros, QString* error);

}  // namespace velora::payroll
