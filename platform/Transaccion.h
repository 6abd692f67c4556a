#pragma once
#include <QSqlDatabase>

// A transaction on a connection that is rolled back unless committed, so an
// early return or an exception never leaves a write half done.
class ScopedTransaction {
 public:
  explicit ScopedTransaction(QSqlDatabase db) : db_(std::move(db)) { active_ = db_.transaction(); }
  ~ScopedTransaction() {
    if (active_) db_.rollback();
  }
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;

  bool started() const { return active_; }
  bool commit() {
    if (!active_) return false;
    active_ = false;
    return db_.commit();
  }

 private:
  QSqlDatabase db_;
  bool active_ = false;
};
