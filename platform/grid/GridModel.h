#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QHash>
#include <QMetaType>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace velora::grid {

// Rows kept column by column for long read-only lists (a year of punches is
// half a million rows): each distinct text of a column is stored once and
// its cells hold its number; whole numbers, dates, times and time stamps
// take the fewest bytes that hold the column's values. A value read back is
// the one given, of the same type; nulls keep their column's type. A column
// whose values mix types keeps them as they come.
class CompactRows {
 public:
  explicit CompactRows(int fields = 0);
  CompactRows(CompactRows&&) noexcept;
  CompactRows& operator=(CompactRows&&) noexcept;
  ~CompactRows();

  int fieldCount() const { return fields_; }
  int count() const { return rows_; }
  void reserve(int rows);
  // Missing values are null, values past the last field are dropped.
  void append(const QVariantList& values);
  QVariant value(int row, int field) const;
  bool setValue(int row, int field, const QVariant& value);
  void clear();

  // Bytes held, the containers' overhead included.
  qint64 bytes() const;

 private:
  struct Column;
  void put(Column& c, int row, const QVariant& v);
  std::vector<Column> columns_;
  int fields_ = 0;
  int rows_ = 0;
};

// The rows a grid shows, held in memory: one value per named field, and an
// optional background and text colour per row. Windows read their query into
// it, so a reconnect or another window never empties it. A long read-only
// list goes in as compact rows instead (no colours); adding, removing or
// colouring a row turns them back into plain rows first.
class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    QVariantList values;
    QColor background;  // invalid: the grid's own colours
    QColor foreground;
  };

  explicit GridModel(QObject* parent = nullptr);

  // Sets the fields and drops every row.
  void setFields(const QStringList& fields);
  const QStringList& fields() const { return fields_; }
  // The field's column, compared without regard to case; -1 when unknown.
  int fieldIndex(const QString& field) const;
  // A field may be edited in place (off by default).
  void setEditable(const QString& field, bool editable);

  // Replaces every row at once (one reset, however many rows).
  void setRows(std::vector<Row> rows);
  void setCompactRows(CompactRows rows);
  bool isCompact() const { return compact_; }
  // The compact rows held; null while the model holds plain rows.
  const CompactRows* compactRows() const { return compact_ ? &compactRows_ : nullptr; }
  int appendRow(const QVariantList& values, const QColor& background = {}, const QColor& foreground = {});
  void removeRow(int row);
  void clear();

  int count() const { return compact_ ? compactRows_.count() : int(rows_.size()); }
  // A copy of the row (built from compact rows when the model holds them).
  Row row(int row) const;
  QColor background(int row) const;
  QColor foreground(int row) const;
  QVariant value(int row, int field) const;
  QVariant value(int row, const QString& field) const { return value(row, fieldIndex(field)); }
  bool setValue(int row, int field, const QVariant& value);
  void setRowColors(int row, const QColor& background, const QColor& foreground = {});

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QStringList fields_;
  std::vector<bool> editable_;
  void makePlain();

  std::vector<Row> rows_;
  CompactRows compactRows_;
  bool compact_ = false;
};

}  // namespace velora::grid
