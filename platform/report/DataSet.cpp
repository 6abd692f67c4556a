/*
 * Supplies the rows a report reads from three kinds of source: memory, registered variables and an
 * SQL query. A reader calls first(), then next() until it returns false, and reads the current row
 * with value() by column or by name. Lookups by name share an index that is built on demand, so
 * code that changes a source's fields must call fieldsChanged() afterwards.
 */
#include "platform/report/DataSet.h"

#include <QSqlError>
#include <QSqlRecord>

namespace velora::report {

// Builds the index on the first lookup after fieldsChanged(). Of names that differ only in case
// the first column wins: with Id, ID both spellings give 0.
int DataSet::fieldIndex(const QString& field) const {
  if (index_.isEmpty()) {
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
      const QString key = names.at(i).toUpper();
      if (!index_.contains(key)) index_.insert(key, i);
    }
    if (index_.isEmpty()) index_.insert(QString(), -1);  // remembers "no fields"
  }
  return index_.value(field.toUpper(), -1);
}

Value DataSet::value(const QString& field) const {
  const int i = fieldIndex(field);
  return i < 0 ? Value() : value(i);
}

// ---- MemoryDataSet ------------------------------------------------------------

MemoryDataSet::MemoryDataSet(QString name, QStringList columns)
    : DataSet(std::move(name)), columns_(std::move(columns)) {}

// Computed columns are numbered after the plain ones: with 3 plain columns the first computed one
// is column 3.
void MemoryDataSet::addComputed(const QString& name, Computed fn) {
  computed_.emplace_back(name, std::move(fn));
  fieldsChanged();
}

void MemoryDataSet::addRow(std::vector<Value> row) {
  // value() indexes a row by plain column without looking at its length, so each row must have
  // exactly that many values; extra ones are dropped.
  row.resize(columns_.size());
  rows_.push_back(std::move(row));
}

void MemoryDataSet::clear() {
  rows_.clear();
  row_ = -1;
}

QStringList MemoryDataSet::fieldNames() const {
  QStringList names = columns_;
  for (const auto& c : computed_) names << c.first;
  return names;
}

bool MemoryDataSet::first() {
  row_ = rows_.empty() ? -1 : 0;
  return !rows_.empty();
}

bool MemoryDataSet::next() {
  // Before first() row_ is -1, so next() moves to row 0. Past the end row_ stays on the last row.
  if (row_ + 1 < int(rows_.size())) {
    ++row_;
    return true;
  }
  return false;
}

Value MemoryDataSet::value(int field) const {
  if (row_ < 0 || row_ >= int(rows_.size()) || field < 0) return {};
  if (field < int(columns_.size())) return rows_[size_t(row_)][size_t(field)];
  const size_t c = size_t(field) - size_t(columns_.size());
  return c < computed_.size() ? computed_[c].second(*this) : Value();
}

// ---- UserDataSet ----------------------------------------------------------

int UserDataSet::slot(const QString& name) {
  // names_ and providers_ grow together, so one index serves both. A name that exists keeps its
  // column.
  int i = fieldIndex(name);
  if (i < 0) {
    names_ << name;
    providers_.emplace_back();
    fieldsChanged();
    i = int(names_.size()) - 1;
  }
  return i;
}

void UserDataSet::declare(const QString& name) { slot(name); }

void UserDataSet::setValue(const QString& name, Value value) {
  providers_[size_t(slot(name))] = [v = std::move(value)] { return v; };
}

void UserDataSet::setValue(const QString& name, std::function<Value()> provider) {
  providers_[size_t(slot(name))] = std::move(provider);
}

Value UserDataSet::value(int field) const {
  if (field < 0 || size_t(field) >= providers_.size() || !providers_[size_t(field)]) return {};
  return providers_[size_t(field)]();
}

// ---- SqlDataSet -------------------------------------------------------------

bool SqlDataSet::open(const QSqlDatabase& db, const QString& sql, const QVariantMap& binds) {
  close();
  db_ = db;
  sql_ = sql;
  binds_ = binds;
  if (!exec()) {
    // Leaves error_ as it is, so lastError() still gives the reason.
    close();
    return false;
  }
  return true;
}

void SqlDataSet::close() {
  query_.reset();
  names_.clear();
  row_.clear();
  started_ = false;
  hasRow_ = false;
  fieldsChanged();
}

bool SqlDataSet::exec() {
  query_.emplace(db_);
  query_->setForwardOnly(true);
  if (!query_->prepare(sql_)) {
    error_ = query_->lastError().text();
    return false;
  }
  for (auto it = binds_.cbegin(); it != binds_.cend(); ++it)
    query_->bindValue(it.key().startsWith(':') ? it.key() : ':' + it.key(), it.value());
  if (!query_->exec()) {
    error_ = query_->lastError().text();
    return false;
  }
  error_.clear();
  const QSqlRecord rec = query_->record();
  QStringList names;
  QHash<QString, int> seen;
  for (int i = 0; i < rec.count(); ++i) {
    const QString n = rec.fieldName(i);
    // Repeats are counted without case: A, a, A become A, a#2, A#3, which fieldIndex() can tell
    // apart.
    const int count = ++seen[n.toUpper()];
    names << (count == 1 ? n : QStringLiteral("%1#%2").arg(n).arg(count));
  }
  if (names != names_) {
    names_ = names;
    fieldsChanged();
  }
  started_ = false;
  hasRow_ = false;
  row_.assign(size_t(names_.size()), Value());
  return true;
}

void SqlDataSet::readRow() {
  for (int i = 0; i < names_.size(); ++i) row_[size_t(i)] = Value::fromVariant(query_->value(i));
  hasRow_ = true;
}

bool SqlDataSet::first() {
  // open() has already run the statement, so the first pass reads that result and only later
  // passes execute it again.
  if (!query_) return false;
  // Forward-only rows cannot be rewound: a second run executes again.
  if (started_ && !exec()) {
    row_.assign(size_t(names_.size()), Value());
    return false;
  }
  started_ = true;
  if (!query_->next()) {
    row_.assign(size_t(names_.size()), Value());
    return false;
  }
  readRow();
  return true;
}

bool SqlDataSet::next() {
  if (!query_ || !hasRow_) return false;
  // row_ is overwritten only after a row was fetched, which keeps the last row readable at the
  // end.
  if (!query_->next()) return false;
  readRow();
  return true;
}

Value SqlDataSet::value(int field) const {
  if (field < 0 || size_t(field) >= row_.size()) return {};
  return row_[size_t(field)];
}

DataSet* findDataSet(const std::vector<DataSet*>& sets, const QString& name) {
  for (DataSet* d : sets)
    if (d && d->name().compare(name, Qt::CaseInsensitive) == 0) return d;
  return nullptr;
}

}  // namespace velora::report
