#pragma once
// One unit of database work of the punch engine: a transaction of its own on
// the caller's connection, rolled back unless committed, whose statements
// come prepared from the context's cache.
//
// The engine talks to the database through the client library on the
// attachment of the caller's Qt connection: the Qt driver binds a prepared
// statement to the transaction current when it was prepared (a commit makes
// it unusable), which would force a new prepare of every statement for every
// transaction. Here statements are prepared once per context and run in
// short read-committed transactions, so every read sees what the engine
// committed before. Rows of a query are read wholly when it runs.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/LockWait.h"

struct TContextoChecada;

namespace velora::attendance {

// The failure of one statement; caught by the routine that owns the step.
struct DbError {
  QString text;
  // Another connection held a row this one had to change (a lock that was
  // not released in time, or a change made while it waited).
  bool bloqueo = false;
  // A unique key refused the row: another connection stored it first.
  bool duplicado = false;
  // The routine whose log line reports the failure (filled by the first
  // routine that sees it go by); `lectura` marks a failed read of the plan.
  QString contexto = {}, mensaje = {};
  bool lectura = false;
};

// A statement that failed inside a batch of registrations: it ends the whole
// batch, which is rolled back and run again punch by punch, so no routine
// on the way may catch it (it is no DbError) and report it as its own.
struct LoteFallido {
  DbError error;
};

// A step waits kEsperaBloqueoSegundos (platform/LockWait.h) for a row another
// connection holds before it fails with `bloqueo`; the punch engine then runs
// the registration again.

using Binding = std::pair<const char*, QVariant>;

// The rows a statement returned, read wholly.
class Rows {
 public:
  bool next() { return ++pos_ < rows_.size(); }
  QVariant value(int column) const { return rows_.at(pos_).value(column); }
  std::vector<QVariantList>& all() { return rows_; }

 private:
  std::vector<QVariantList> rows_;
  size_t pos_ = size_t(-1);
};

class Statement;

// Prepared statements of one connection, kept while the connection's
// attachment lasts; shared by the copies of a context.
class StatementCache {
 public:
  StatementCache();
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  Statement& statement(QSqlDatabase db, unsigned transaction, const QString& sql);
  // The attachment of the connection; throws DbError when it is not open.
  static unsigned attachment(const QSqlDatabase& db);

 private:
  void forget(bool free);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

class DbStep {
 public:
  DbStep(QSqlDatabase db, StatementCache& cache);  // throws DbError when no transaction can start
  // A step of the context: inside a batch (the context's Transaccion) its
  // statements run in the batch's transaction, which commits or rolls back
  // for all of them; otherwise a transaction of its own on the context's
  // connection and statements.
  explicit DbStep(TContextoChecada& contexto);
  ~DbStep();
  DbStep(const DbStep&) = delete;
  DbStep& operator=(const DbStep&) = delete;

  // Runs one statement with its values bound by name. Throws DbError.
  Rows& run(const QString& sql, const std::vector<Binding>& values = {});
  void change(const QString& sql, const std::vector<Binding>& values = {}) { run(sql, values); }
  // The first column of the first row, or `orElse` when there is no row.
  QVariant scalar(const QString& sql, const std::vector<Binding>& values = {}, const QVariant& orElse = {});

  void commit();  // throws DbError; nothing for a step inside a batch

  // The batch's own step: from now on a failed statement throws LoteFallido.
  void terminaLoteAlFallar() { lote_ = true; }

 private:
  void begin();

  DbStep* prestado_ = nullptr;  // the batch's step whose transaction this one uses
  QSqlDatabase db_;
  StatementCache* cache_ = nullptr;
  unsigned attachment_ = 0;
  unsigned transaction_ = 0;
  bool lote_ = false;
  std::list<Rows> results_;
};

// One write: `body` runs in a step committed when it returns; a failure rolls
// it back, goes to `report` with its text and answers false. `open` makes
// the step.
template <class Open, class Body, class Report>
bool writeStepOf(Open&& open, Body&& body, Report&& report) {
  try {
    DbStep step = open();
    body(step);
    step.commit();
    return true;
  } catch (const DbError& e) {
    report(e.text);
    return false;
  }
}
template <class Body, class Report>
bool writeStep(QSqlDatabase db, StatementCache& cache, Body&& body, Report&& report) {
  return writeStepOf([&] { return DbStep(db, cache); }, body, report);
}
// The same in a step of the context (inside its batch when one is open).
template <class Body, class Report>
bool writeStep(TContextoChecada& contexto, Body&& body, Report&& report) {
  return writeStepOf([&] { return DbStep(contexto); }, body, report);
}

}  // namespace velora::attendance
