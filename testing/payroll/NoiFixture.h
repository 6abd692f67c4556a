#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "testing/TestEnv.h"

namespace velora::testing {

// A payroll product's database for the exchange window's tests: a file in
// the DB folder of a test environment that goes through the local server,
// made with WIN1252 as its default character set, holding the product's
// tables the window sorts by name (FT01, TB01, "tb02", TBC01, TBLIBRES,
// DEPTOS01, PUESTOS01; TB03 lacks EMAIL, TB04 lacks CLAVE) without rows.
class NoiDatabase {
 public:
  explicit NoiDatabase(const TestEnv& env, const QString& fileName = QStringLiteral("NOI.fdb"));
  ~NoiDatabase();
  NoiDatabase(const NoiDatabase&) = delete;
  NoiDatabase& operator=(const NoiDatabase&) = delete;

  QString path() const { return path_; }
  // The fixture's own connection (UTF8).
  QSqlDatabase db() const;
  // Runs a statement with positional values; a failure fails the test.
  void exec(const QString& sql, const QVariantList& values = {});
  // A row of an employee table: the columns TB01 has, by name.
  void employee(const QString& table, const QVariantMap& columns);

 private:
  QString path_;
  QString connection_;
};

}  // namespace velora::testing
