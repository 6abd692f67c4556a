#include "platform/grid/GridModel.h"

namespace velora::grid {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setFields(const QStringList& fields) {
  beginResetModel();
  fields_ = fields;
  editable_.assign(size_t(fields.size()), false);
  rows_.clear();
  endResetModel();
}

int GridModel::fieldIndex(const QString& field) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void GridModel::setEditable(const QString& field, bool editable) {
  const int i = fieldIndex(field);
  if (i >= 0) editable_[size_t(i)] = editable;
}

void GridModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  for (Row& r : rows_) r.values.resize(fields_.size());
  endResetModel();
}

int GridModel::appendRow(const QVariantList& values, const QColor& background, const QColor& foreground) {
  const int at = count();
  beginInsertRows({}, at, at);
  Row r{values, background, foreground};
  r.values.resize(fields_.size());
  rows_.push_back(std::move(r));
  endInsertRows();
  return at;
}

void GridModel::removeRow(int row) {
  if (row < 0 || row >= count()) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void GridModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QVariant GridModel::value(int row, int field) const {
  if (row < 0 || row >= count() || field < 0 || field >= fields_.size()) return {};
  return rows_[size_t(row)].values.at(field);
}

bool GridModel::setValue(int row, int field, const QVariant& value) {
  if (row < 0 || row >= count() || field < 0 || field >= fields_.size()) return false;
  rows_[size_t(row)].values[field] = value;
  emit dataChanged(index(row, field), index(row, field), {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void GridModel::setRowColors(int row, const QColor& background, const QColor& foreground) {
  if (row < 0 || row >= count()) return;
  rows_[size_t(row)].background = background;
  rows_[size_t(row)].foreground = foreground;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Row& r = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.values.at(index.column());
    case Qt::BackgroundRole: return r.background.isValid() ? QVariant(r.background) : QVariant();
    case Qt::ForegroundRole: return r.foreground.isValid() ? QVariant(r.foreground) : QVariant();
    default: return {};
  }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !editable_[size_t(index.column())]) return false;
  return setValue(index.row(), index.column(), value);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (editable_[size_t(index.column())]) f |= Qt::ItemIsEditable;
  return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fields_.size())
    return fields_[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace velora::grid
