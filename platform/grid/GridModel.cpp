/*
 * Holds a grid's records for Qt's views in one of two forms: plain rows, with their own values and
 * colours, or a compact table that keeps each field as a column, packed into small fixed-width
 * cells where its values allow. A packed column takes its type from its first value, widens as
 * larger numbers come, and turns into a list of variants once a value does not fit. The model
 * reads and edits both forms, and compact_ says which is in force. Appending, removing or
 * colouring a row first unpacks a compact table into plain rows, so later calls work on those.
 */
#include "platform/grid/GridModel.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace velora::grid {

// ---- CompactRows ------------------------------------------------------------

struct CompactRows::Column {
  // A column leaves Unset at its first non-null value and may turn from any other kind to Any; the
  // way back is a fresh column, as clear() makes.
  enum class Kind : quint8 { Unset, Integer, Real, Stamp, Day, Clock, Text, Any };
  Kind kind = Kind::Unset;
  // A null in a packed column has no type of its own: decode() gives it this one.
  QMetaType type;  // of every value, nulls included
  Qt::TimeSpec spec = Qt::LocalTime;  // of the time stamps
  // 1, 2, 4 or 8; widen() raises it and it does not shrink when the large value is overwritten.
  int width = 1;  // bytes per cell
  // Room for `rowRoom` rows is made ahead, so that a row is written in place.
  size_t rowRoom = 0;
  std::vector<char> cells;  // rowRoom * width bytes (none once Any)
  std::vector<quint64> nulls;  // a bit per row of the room, set for null
  // A cell holds the position of its text here, so entries must not be moved or removed; a text no
  // row uses any more stays.
  std::vector<QString> texts;  // each distinct text once
  QHash<QString, qint64> textNumber;
  std::vector<QVariant> any;  // Any: one value per row
  qint64 lastText = -1;       // the text last stored

  // Cells are signed and extend on reading, so -1 kept in one byte comes back as -1. The row is
  // not checked, here or in setCell().
  qint64 cell(int row) const {
    const char* p = cells.data() + size_t(row) * size_t(width);
    switch (width) {
      case 1: return qint8(*p);
      case 2: { qint16 v; std::memcpy(&v, p, 2); return v; }
      case 4: { qint32 v; std::memcpy(&v, p, 4); return v; }
      default: { qint64 v; std::memcpy(&v, p, 8); return v; }
    }
  }
  // Cuts the number to the cell's width, so widen() must have run for it first.
  void setCell(int row, qint64 x) {
    char* p = cells.data() + size_t(row) * size_t(width);
    switch (width) {
      case 1: *p = char(qint8(x)); break;
      case 2: { const qint16 v = qint16(x); std::memcpy(p, &v, 2); break; }
      case 4: { const qint32 v = qint32(x); std::memcpy(p, &v, 4); break; }
      default: std::memcpy(p, &x, 8);
    }
  }
  // The narrowest cell that holds the number: 127 takes one byte, 128 takes two, 40000 takes four.
  static int widthOf(qint64 x) {
    if (x >= std::numeric_limits<qint8>::min() && x <= std::numeric_limits<qint8>::max()) return 1;
    if (x >= std::numeric_limits<qint16>::min() && x <= std::numeric_limits<qint16>::max()) return 2;
    if (x >= std::numeric_limits<qint32>::min() && x <= std::numeric_limits<qint32>::max()) return 4;
    return 8;
  }
  // Row 70 is bit 6 of word 1.
  bool isNull(int row) const { return (nulls.data()[size_t(row) / 64] >> (size_t(row) % 64)) & 1u; }
  void setNull(int row, bool null) {
    quint64& w = nulls.data()[size_t(row) / 64];
    const quint64 bit = quint64(1) << (size_t(row) % 64);
    w = null ? (w | bit) : (w & ~bit);
  }
  void grow(size_t rows) {
    if (rows <= rowRoom) return;
    // Growing by half keeps repeated appends cheap: the room goes 16, 24, 36 when rows come one at
    // a time.
    rowRoom = std::max({rows, rowRoom + rowRoom / 2, size_t(16)});
    // Exactly that room: a plain resize would double the capacity on top.
    if (kind != Kind::Any) {
      cells.reserve(rowRoom * size_t(width));
      cells.resize(rowRoom * size_t(width), 0);
    }
    const size_t words = (rowRoom + 63) / 64;
    nulls.reserve(words);
    // New words start with every bit set, so a row reads as null until something is stored in it.
    nulls.resize(words, ~quint64(0));
  }
  // Rewrites the cells of the first `rows` rows at the new width. Null rows are copied too, which
  // does no harm as their bit hides the cell.
  void widen(int to, int rows) {
    if (to <= width) return;
    std::vector<char> old;
    old.swap(cells);
    const int from = width;
    width = to;
    cells.assign(rowRoom * size_t(to), 0);
    // A throwaway column holds the old cells at their old width, so that cell() can read them
    // while setCell() already writes the new ones.
    Column view;
    view.width = from;
    view.cells.swap(old);
    for (int r = 0; r < rows; ++r) setCell(r, view.cell(r));
  }

  QVariant decode(int row) const {
    // The null bit is not consulted here: the list holds the null itself, with the type it came
    // with.
    if (kind == Kind::Any) return any[size_t(row)];
    if (isNull(row)) return QVariant(type);
    const qint64 x = cell(row);
    switch (kind) {
      case Kind::Integer:
        switch (type.id()) {
          case QMetaType::Int: return QVariant(int(x));
          case QMetaType::LongLong: return QVariant(qlonglong(x));
          default: {
            // The smaller integer types, bool and unsigned int travel as 64-bit and are converted
            // back, so the caller gets the type that was stored.
            QVariant v(qlonglong{x});
            v.convert(type);
            return v;
          }
        }
      case Kind::Real: return QVariant(std::bit_cast<double>(x));
      case Kind::Stamp:
        // Undoes encode(): the quotient is the Julian day, the remainder the milliseconds since
        // midnight.
        return QDateTime(QDate::fromJulianDay(x / kDayMs), QTime::fromMSecsSinceStartOfDay(int(x % kDayMs)), spec);
      case Kind::Day: return QDate::fromJulianDay(x);
      case Kind::Clock: return QTime::fromMSecsSinceStartOfDay(int(x));
      case Kind::Text: return texts[size_t(x)];
      default: return QVariant(type);
    }
  }

  // The column keeps its values as they come from now on.
  void makeAny(int rows) {
    std::vector<QVariant> values;
    values.reserve(size_t(rows));
    // Decoded before the kind changes: once it is Any, decode() would read the list that is still
    // being replaced.
    for (int r = 0; r < rows; ++r) values.push_back(decode(r));
    kind = Kind::Any;
    any = std::move(values);
    cells = {};
    texts = {};
    textNumber = {};
    lastText = -1;
    width = 1;
  }

  static constexpr qint64 kDayMs = 86400000;

  // The cell of a value of the column's type; false when the column's kind
  // cannot keep it (an invalid date, a stamp in another time spec).
  bool encode(const QVariant& v, qint64* x) {
    // The caller has already matched the value's type to the column's. For texts this also adds to
    // the tables, so it is more than a conversion.
    switch (kind) {
      case Kind::Integer: *x = v.toLongLong(); return true;
      // The bit pattern, not the rounded number, so the double comes back exactly.
      case Kind::Real: *x = std::bit_cast<qint64>(v.toDouble()); return true;
      case Kind::Stamp: {
        const QDateTime t = v.toDateTime();
        // The column keeps a single time spec for all its stamps, so one in another spec makes the
        // whole column Any.
        if (!t.isValid() || t.timeSpec() != spec) return false;
        *x = t.date().toJulianDay() * kDayMs + t.time().msecsSinceStartOfDay();
        return true;
      }
      case Kind::Day: {
        const QDate d = v.toDate();
        *x = d.toJulianDay();
        return d.isValid();
      }
      case Kind::Clock: {
        const QTime t = v.toTime();
        *x = t.msecsSinceStartOfDay();
        return t.isValid();
      }
      case Kind::Text: {
        const QString t = v.toString();
        // Rows often repeat the text of the row before.
        if (lastText >= 0 && texts[size_t(lastText)] == t) {
          *x = lastText;
          return true;
        }
        // A text seen before gets its old number; a new one gets the next, so the first three
        // distinct texts are 0, 1 and 2 and fit in one byte.
        const auto it = textNumber.constFind(t);
        if (it != textNumber.constEnd()) {
          *x = it.value();
        } else {
          *x = qint64(texts.size());
          texts.push_back(t);
          textNumber.insert(t, *x);
        }
        lastText = *x;
        return true;
      }
      default: return false;
    }
  }

  // How a value is kept, Any when none of the compact ways fits it.
  static Kind kindOf(const QVariant& v) {
    using K = Kind;
    // Types not listed, such as unsigned 64-bit integers, go to Any and keep their value as it is.
    switch (v.typeId()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
      case QMetaType::Bool: return K::Integer;
      case QMetaType::Double: return K::Real;
      case QMetaType::QDateTime: {
        // Wall-clock and UTC stamps only; a zone or offset would be lost.
        const QDateTime t = v.toDateTime();
        return t.isValid() && (t.timeSpec() == Qt::UTC || t.timeSpec() == Qt::LocalTime) ? K::Stamp : K::Any;
      }
      case QMetaType::QDate: return v.toDate().isValid() ? K::Day : K::Any;
      case QMetaType::QTime: return v.toTime().isValid() ? K::Clock : K::Any;
      case QMetaType::QString: return K::Text;
      default: return K::Any;
    }
  }
};


// A negative field count is taken as zero.
CompactRows::CompactRows(int fields) : columns_(size_t(std::max(fields, 0))), fields_(std::max(fields, 0)) {}
// Defaulted here rather than in the class, because Column is complete only from this point on.
CompactRows::CompactRows(CompactRows&&) noexcept = default;
CompactRows& CompactRows::operator=(CompactRows&&) noexcept = default;
CompactRows::~CompactRows() = default;

void CompactRows::reserve(int rows) {
  for (Column& c : columns_) {
    // A column whose type is still unknown gets one-byte cells; widen() later keeps the same room
    // in rows.
    c.grow(size_t(std::max(rows, 0)));
    if (c.kind == Column::Kind::Any) c.any.reserve(size_t(std::max(rows, 0)));
  }
}

void CompactRows::append(const QVariantList& values) {
  // The count goes up before any cell is written, since put() passes it to widen() and makeAny(),
  // which must cover the new row as well.
  const int row = rows_++;
  for (size_t f = 0; f < columns_.size(); ++f) {
    Column& c = columns_[f];
    c.grow(size_t(rows_));
    // Fields beyond the end of a short list stay null; values beyond the last field are ignored.
    c.setNull(row, true);
    // An Any column needs its entry for the row before put() assigns to it by index.
    if (c.kind == Column::Kind::Any) c.any.emplace_back(c.type);
    if (qsizetype(f) < values.size()) put(c, row, values[qsizetype(f)]);
  }
}

void CompactRows::put(Column& c, int row, const QVariant& v) {
  using K = Column::Kind;
  if (v.isNull()) {
    // A typed null in an empty column settles the type but not the kind. If the first real value
    // then has another type, the column becomes Any.
    if (!c.type.isValid()) c.type = v.metaType();
    if (c.kind == K::Any) c.any[size_t(row)] = v;
    c.setNull(row, true);
    return;
  }
  // The first value names the column's kind (a typed null before it, its type).
  if (c.kind == K::Unset && (!c.type.isValid() || c.type == v.metaType())) {
    const K k = Column::kindOf(v);
    if (k != K::Any) {
      c.kind = k;
      c.type = v.metaType();
      if (k == K::Stamp) c.spec = v.toDateTime().timeSpec();
      // Bit patterns of doubles and stamps nearly always need all eight bytes, so the column goes
      // there at once instead of being rewritten step by step.
      if (k == K::Real || k == K::Stamp) c.widen(8, rows_);
    }
  }
  qint64 x = 0;
  // The order matters: encode() may run only on a value of the column's own type.
  if (c.kind == K::Any || v.metaType() != c.type || !c.encode(v, &x)) {
    // Converts every row counted so far, this one included, so the list already has the entry
    // assigned next.
    if (c.kind != K::Any) c.makeAny(rows_);
    c.any[size_t(row)] = v;
    c.setNull(row, false);
    return;
  }
  // Storing 300 in a column of one-byte cells rewrites it with two-byte cells first.
  c.widen(Column::widthOf(x), rows_);
  c.setCell(row, x);
  c.setNull(row, false);
}

QVariant CompactRows::value(int row, int field) const {
  if (row < 0 || row >= rows_ || field < 0 || field >= fieldCount()) return {};
  return columns_[size_t(field)].decode(row);
}

bool CompactRows::setValue(int row, int field, const QVariant& value) {
  if (row < 0 || row >= rows_ || field < 0 || field >= fieldCount()) return false;
  put(columns_[size_t(field)], row, value);
  return true;
}

void CompactRows::clear() {
  // Fresh columns forget types and widths as well as rows, so the next values choose them anew.
  columns_.clear();
  columns_.resize(size_t(fields_));
  rows_ = 0;
}

qint64 CompactRows::bytes() const {
  // An estimate by capacity, room made ahead included. Variants count at their own size, without
  // data they keep elsewhere.
  qint64 n = sizeof(*this) + qint64(columns_.capacity() * sizeof(Column));
  for (const Column& c : columns_) {
    n += qint64(c.cells.capacity()) + qint64(c.nulls.capacity() * sizeof(quint64));
    n += qint64(c.texts.capacity() * sizeof(QString));
    // A text's block: its characters and a header; a hash entry: the key
    // (shared with the list), the number and the node's overhead.
    for (const QString& t : c.texts) n += 2 * (t.size() + 1) + 16;
    n += qint64(c.textNumber.capacity()) * qint64(sizeof(QString) + sizeof(qint64) + 8);
    n += qint64(c.any.capacity() * sizeof(QVariant));
  }
  return n;
}

// ---- GridModel --------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Drops the rows and makes every field read-only again, so setEditable() and the rows come after
// it.
void GridModel::setFields(const QStringList& fields) {
  beginResetModel();
  fields_ = fields;
  editable_.assign(size_t(fields.size()), false);
  rows_.clear();
  compactRows_ = CompactRows(int(fields.size()));
  compact_ = false;
  endResetModel();
}

// Ignores case; of several names that match, the first wins. -1 when there is none.
int GridModel::fieldIndex(const QString& field) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// An unknown field is ignored. The mark governs edits through setData() and the item flags;
// setValue() writes regardless.
void GridModel::setEditable(const QString& field, bool editable) {
  const int i = fieldIndex(field);
  if (i >= 0) editable_[size_t(i)] = editable;
}

void GridModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  compactRows_.clear();
  compact_ = false;
  rows_ = std::move(rows);
  // Rows are padded with empty values or cut to the number of fields, which lets data() and
  // value() index them by any field.
  for (Row& r : rows_) r.values.resize(fields_.size());
  endResetModel();
}

// The table is not fitted to the fields: a field it lacks reads as an empty value until setValue()
// writes to it.
void GridModel::setCompactRows(CompactRows rows) {
  beginResetModel();
  rows_.clear();
  compactRows_ = std::move(rows);
  compact_ = true;
  endResetModel();
}

void GridModel::makePlain() {
  if (!compact_) return;
  // Same rows, same values: no signal.
  std::vector<Row> rows(size_t(compactRows_.count()));
  // Reading by the model's fields, not the table's, gives each plain row its full width.
  for (int r = 0; r < compactRows_.count(); ++r) {
    QVariantList& v = rows[size_t(r)].values;
    v.reserve(fields_.size());
    for (int f = 0; f < fields_.size(); ++f) v << compactRows_.value(r, f);
  }
  compactRows_.clear();
  compact_ = false;
  rows_ = std::move(rows);
}

// The row must exist; a compact one is built on the spot and has no colours.
GridModel::Row GridModel::row(int row) const {
  if (!compact_) return rows_[size_t(row)];
  Row r;
  r.values.reserve(fields_.size());
  for (int f = 0; f < fields_.size(); ++f) r.values << compactRows_.value(row, f);
  return r;
}

QColor GridModel::background(int row) const {
  return compact_ || row < 0 || row >= count() ? QColor() : rows_[size_t(row)].background;
}

QColor GridModel::foreground(int row) const {
  return compact_ || row < 0 || row >= count() ? QColor() : rows_[size_t(row)].foreground;
}

int GridModel::appendRow(const QVariantList& values, const QColor& background, const QColor& foreground) {
  // Unpacking comes before the insert is announced, as it replaces the whole storage. Only the
  // first append to a compact table pays for it.
  makePlain();
  const int at = count();
  beginInsertRows({}, at, at);
  Row r{values, background, foreground};
  r.values.resize(fields_.size());
  rows_.push_back(std::move(r));
  endInsertRows();
  return at;
}

void GridModel::removeRow(int row) {
  // Checked before unpacking, so a row out of range leaves a compact table compact.
  if (row < 0 || row >= count()) return;
  makePlain();
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void GridModel::clear() {
  beginResetModel();
  rows_.clear();
  compactRows_.clear();
  compact_ = false;
  endResetModel();
}

QVariant GridModel::value(int row, int field) const {
  if (row < 0 || row >= count() || field < 0 || field >= fields_.size()) return {};
  if (compact_) return compactRows_.value(row, field);
  return rows_[size_t(row)].values.at(field);
}

bool GridModel::setValue(int row, int field, const QVariant& value) {
  if (row < 0 || row >= count() || field < 0 || field >= fields_.size()) return false;
  if (compact_) {
    // The table has no column for this field, so it is unpacked; that clears compact_ and the
    // plain write below stores the value.
    if (field >= compactRows_.fieldCount()) makePlain();
    else compactRows_.setValue(row, field, value);
  }
  if (!compact_) rows_[size_t(row)].values[field] = value;
  emit dataChanged(index(row, field), index(row, field), {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void GridModel::setRowColors(int row, const QColor& background, const QColor& foreground) {
  if (row < 0 || row >= count()) return;
  // Compact rows have no place for colours, so colouring a single row unpacks them all.
  makePlain();
  rows_[size_t(row)].background = background;
  rows_[size_t(row)].foreground = foreground;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Zero under a valid parent, as Qt expects of a table: cells have no children.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (compact_) {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return compactRows_.value(index.row(), index.column());
    return {};
  }
  const Row& r = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.values.at(index.column());
    // An unset colour is returned as an empty value, which leaves the view its own.
    case Qt::BackgroundRole: return r.background.isValid() ? QVariant(r.background) : QVariant();
    case Qt::ForegroundRole: return r.foreground.isValid() ? QVariant(r.foreground) : QVariant();
    default: return {};
  }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Refuses roles other than EditRole and fields not marked editable; setValue() then stores the
  // value and emits the change.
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
  // Row headers and other roles get Qt's defaults, such as row numbers from 1.
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace velora::grid
