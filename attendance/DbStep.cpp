#include "attendance/DbStep.h"

#include <QSqlDriver>
#include <QSqlError>

namespace velora::attendance {
namespace {
QString describe(const QSqlError& error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("Error de base de datos") : text;
}
}  // namespace

QString errorText(const QSqlDatabase& db) {
  if (!db.isValid() || !db.isOpen()) return QStringLiteral("La conexión con la base de datos no está abierta");
  return describe(db.lastError());
}

DbStep::DbStep(QSqlDatabase db) : db_(std::move(db)) {
  if (!db_.isValid() || !db_.isOpen()) throw DbError{errorText(db_)};
  if (!db_.transaction()) throw DbError{describe(db_.lastError())};
  open_ = true;
}

DbStep::~DbStep() {
  // Queries first: they refer to the transaction that ends here.
  queries_.clear();
  if (open_ && db_.isOpen()) db_.rollback();
}

QSqlQuery& DbStep::run(const QString& sql, std::initializer_list<Binding> values) {
  QSqlQuery& q = queries_.emplace_back(db_);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw DbError{describe(q.lastError())};
  for (const auto& [name, value] : values) q.bindValue(QString::fromLatin1(name), value);
  if (!q.exec()) throw DbError{describe(q.lastError())};
  return q;
}

int DbStep::change(const QString& sql, std::initializer_list<Binding> values) {
  return run(sql, values).numRowsAffected();
}

QVariant DbStep::scalar(const QString& sql, std::initializer_list<Binding> values, const QVariant& orElse) {
  QSqlQuery& q = run(sql, values);
  if (!q.next()) {
    if (q.lastError().isValid()) throw DbError{describe(q.lastError())};
    return orElse;
  }
  return q.value(0);
}

void DbStep::commit() {
  queries_.clear();
  if (!db_.commit()) throw DbError{describe(db_.lastError())};
  open_ = false;
}

}  // namespace velora::attendance
