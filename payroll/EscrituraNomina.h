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

// Whether a key's row exists: `sentencia` counts the rows with the key (its
// one parameter). Nothing, with the database's text in `error`, when the
// count failed.
std::optional<bool> ExisteClave(QSqlDatabase db, const char* sentencia, int clave, QString* error);

// Runs one statement with its named values and commits it. False, with the
// reason in `error`, when it failed (nothing of it stays) or when an update
// found no row to change (the row went meanwhile).
bool EscribeSola(QSqlDatabase db, const char* sentencia, const std::vector<std::pair<QString, QVariant>>& parametros,
                 QString* error);

}  // namespace velora::payroll
