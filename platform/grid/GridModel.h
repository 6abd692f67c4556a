#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace velora::grid {

// The rows a grid shows, held in memory: one value per named field, and an
// optional background and text colour per row. Windows read their query into
// it, so a reconnect or another window never empties it.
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
  int appendRow(const QVariantList& values, const QColor& background = {}, const QColor& foreground = {});
  void removeRow(int row);
  void clear();

  int count() const { return int(rows_.size()); }
  const Row& row(int row) const { return rows_[size_t(row)]; }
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
  std::vector<Row> rows_;
};

}  // namespace velora::grid
