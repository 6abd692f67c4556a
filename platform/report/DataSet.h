#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report/Value.h"

namespace velora::report {

// Rows a layout prints, addressed by the layout as Name."Field". Field names
// compare without case: Firebird hands unquoted aliases back upper-case.
class DataSet {
 public:
  explicit DataSet(QString name) : name_(std::move(name)) {}
  virtual ~DataSet() = default;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  virtual QStringList fieldNames() const = 0;
  // Column of a field, -1 when there is none.
  int fieldIndex(const QString& field) const;

  // Positions on the first row; false when there is none. Every run of a
  // report starts here, so a data set can be printed again.
  virtual bool first() = 0;
  // The next row; false past the last one, whose values stay readable so
  // summaries and footers still see the last row.
  virtual bool next() = 0;
  // A field of the current row (Null before the first row or when empty).
  virtual Value value(int field) const = 0;
  Value value(const QString& field) const;

 protected:
  void fieldsChanged() { index_.clear(); }

 private:
  QString name_;
  mutable QHash<QString, int> index_;
};

// Rows held in memory, with computed columns: a computed column is a C++
// function of the current row, evaluated when read.
class MemoryDataSet : public DataSet {
 public:
  using Computed = std::function<Value(const MemoryDataSet&)>;

  MemoryDataSet(QString name, QStringList columns);

  void addComputed(const QString& name, Computed fn);
  // Values for the plain columns in their order; missing ones are Null.
  void addRow(std::vector<Value> row);
  void clear();
  int rowCount() const { return int(rows_.size()); }
  int currentRow() const { return row_; }

  QStringList fieldNames() const override;
  bool first() override;
  bool next() override;
  Value value(int field) const override;
  using DataSet::value;

 private:
  QStringList columns_;
  std::vector<std::pair<QString, Computed>> computed_;
  std::vector<std::vector<Value>> rows_;
  int row_ = -1;
};

// The report variables (by default "frxUserDataSet"): one row whose fields
// are the names a window registered. A declared name without a value answers
// Null; a name never registered is unknown, like a missing column.
class UserDataSet : public DataSet {
 public:
  explicit UserDataSet(QString name = QStringLiteral("frxUserDataSet")) : DataSet(std::move(name)) {}

  void declare(const QString& name);
  void setValue(const QString& name, Value value);
  void setValue(const QString& name, std::function<Value()> provider);
  bool contains(const QString& name) const { return fieldIndex(name) >= 0; }

  QStringList fieldNames() const override { return names_; }
  bool first() override { return true; }
  bool next() override { return false; }
  Value value(int field) const override;
  using DataSet::value;

 private:
  int slot(const QString& name);
  QStringList names_;
  std::vector<std::function<Value()>> providers_;
};

// Rows of one statement, fetched forward-only; blobs arrive as bytes and a
// column name that repeats is addressed as Name#2, Name#3...
class SqlDataSet : public DataSet {
 public:
  explicit SqlDataSet(QString name = QStringLiteral("frxDBDataset")) : DataSet(std::move(name)) {}

  // Runs the statement with its bound values (":Name" → value). False and
  // lastError() when it fails; the data set is then empty.
  bool open(const QSqlDatabase& db, const QString& sql, const QVariantMap& binds = {});
  void close();
  bool isOpen() const { return query_.has_value(); }
  QString lastError() const { return error_; }

  QStringList fieldNames() const override { return names_; }
  bool first() override;
  bool next() override;
  Value value(int field) const override;
  using DataSet::value;

 private:
  bool exec();
  void readRow();

  QSqlDatabase db_;
  QString sql_;
  QVariantMap binds_;
  std::optional<QSqlQuery> query_;
  QStringList names_;
  std::vector<Value> row_;
  bool started_ = false;  // rows were read since the statement last ran
  bool hasRow_ = false;
  QString error_;
};

// A data set looked up by name, without case.
DataSet* findDataSet(const std::vector<DataSet*>& sets, const QString& name);

}  // namespace velora::report
