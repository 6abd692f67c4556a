#pragma once
// One unit of database work of the punch engine: a transaction on the
// caller's connection, rolled back unless committed.
//
// The Firebird driver binds a prepared statement to the transaction that is
// current when it is prepared, and a commit invalidates it, so statements are
// prepared inside the step and live as long as it. Reads read everything they
// need before the step writes or ends: a commit closes open result sets.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <list>
#include <utility>

namespace velora::attendance {

// The failure of one statement; caught by the routine that owns the step.
struct DbError {
  QString text;
};

using Binding = std::pair<const char*, QVariant>;

class DbStep {
 public:
  explicit DbStep(QSqlDatabase db);  // throws DbError when no transaction can start
  ~DbStep();
  DbStep(const DbStep&) = delete;
  DbStep& operator=(const DbStep&) = delete;

  // Prepares, binds and runs one statement; the query stays valid for reading
  // until the step ends. Throws DbError.
  QSqlQuery& run(const QString& sql, std::initializer_list<Binding> values = {});
  // Runs a statement and returns the number of rows it changed.
  int change(const QString& sql, std::initializer_list<Binding> values = {});
  // The first column of the first row, or `orElse` when there is no row.
  QVariant scalar(const QString& sql, std::initializer_list<Binding> values = {}, const QVariant& orElse = {});

  void commit();  // throws DbError

 private:
  QSqlDatabase db_;
  std::list<QSqlQuery> queries_;
  bool open_ = false;
};

// The error text of a failed open, transaction or statement.
QString errorText(const QSqlDatabase& db);

}  // namespace velora::attendance
