/*
 * Shows the records of a GridModel as a table that can be sorted, filtered, grouped and summed,
 * with banded, card and carousel views of the same records. refresh() resolves the column settings
 * to model fields and editor items, has GridViewModel turn the records into view rows, then
 * applies delegates, widths and spans; filtering and grouping read the resolved fields, so that
 * order matters. The focused record links the views: syncViews carries it from the table to the
 * others, and their focus changes come back through setFocusedRecord. Exports walk the same order,
 * collapsed groups included.
 */
#include "platform/grid/Grid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "platform/grid/EditorDelegate.h"

namespace velora::grid {
namespace {
// Pixels per group level. eventFilter takes a group row's sign as starting level * 16 from the
// cell's left edge and being 16 wide, so a level 2 sign answers from 32 to 47.
constexpr int kIndent = 16;

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isIntegral(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Group order: nulls first, texts without regard to case, the rest by value.
int compareValues(const QVariant& a, const QVariant& b) {
  // regroup sorts with this function and build starts a new group wherever it gives non-zero, so
  // the two must go on sharing it: with another order in one of them, equal keys would not lie
  // side by side.
  const bool na = isNull(a), nb = isNull(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  // "Madrid" and "MADRID" compare as equal here and so fall into one group.
  if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
  // QVariant::compare answers Unordered for values it cannot compare, such as types with no common
  // ground; none of the three tests below then holds and the texts decide.
  const QPartialOrdering o = QVariant::compare(a, b);
  if (o == QPartialOrdering::Less) return -1;
  if (o == QPartialOrdering::Greater) return 1;
  if (o == QPartialOrdering::Equivalent) return 0;
  return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}
}  // namespace

// ---------------------------------------------------------------------------
// The view's rows: data rows in group order, group rows and group footers,
// collapsed groups leaving out what they hold.
class GridViewModel : public QAbstractTableModel {
 public:
  // One group: the range of order_ from begin up to but not including end. build makes no empty
  // range, so focusedRecord may take the record at begin, and opening or closing a group moves at
  // least one row. children holds indexes into nodes_ rather than pointers, as nodes_ grows while
  // the tree is built; a group of the deepest level has none and holds data rows directly.
  struct Node {
    int level = 0;
    int begin = 0, end = 0;  // range of order_
    QVariant key;
    std::vector<int> children;
    bool expanded = true;
    // Sized to the number of columns by computeSums; a column without groupSum keeps an invalid
    // QVariant in its place.
    std::vector<QVariant> sums;  // per column, for group footers
  };
  // A row of the view, or a step of walk(). A footer row carries its group's level; the
  // end-of-group step of walkNode carries -1 - level instead and does not get into entries_.
  struct Entry {
    Grid::RowKind kind;
    int level;
    int index;  // source row, or node
  };

  explicit GridViewModel(Grid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(grid_.columns_.size());
  }

  // Finds the row's entry first, then answers by its kind. A data cell hands out the model's value
  // for both display and edit; the column's delegate is the one given the editor item and
  // displayText to make text of it. Group rows give the same text in whatever column is asked,
  // since their span starts at the first shown column, wherever that is.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Entry& e = entries_[size_t(index.row())];
    const int column = index.column();
    switch (role) {
      case RowKindRole: return int(e.kind);
      case RowLevelRole: return e.level;
      case ExpandedRole: return e.kind == Grid::RowKind::Group && nodes_[size_t(e.index)].expanded;
      default: break;
    }
    const GridColumn& c = grid_.columns_[size_t(column)];
    if (e.kind == Grid::RowKind::Data) {
      switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return grid_.model_->value(e.index, grid_.fieldOf_[size_t(column)]);
        case Qt::TextAlignmentRole: return c.alignment ? QVariant(int(c.alignment)) : QVariant();
        case Qt::BackgroundRole: {
          const QColor bg = grid_.model_->background(e.index);
          return bg.isValid() ? QVariant(bg) : QVariant();
        }
        case Qt::ForegroundRole: {
          // A row with a background of its own but no text colour gets a
          // text that stays readable on it whatever the skin.
          const QColor fg = grid_.model_->foreground(e.index), bg = grid_.model_->background(e.index);
          if (fg.isValid()) return fg;
          // A background of lightness 200 gets black text, one of 90 white; 128 itself counts as
          // dark.
          if (bg.isValid()) return QColor(bg.lightness() > 128 ? Qt::black : Qt::white);
          return {};
        }
        default: return {};
      }
    }
    switch (role) {
      case Qt::DisplayRole: return text(e, column);
      case Qt::TextAlignmentRole:
        return e.kind == Grid::RowKind::GroupFooter ? QVariant(int(grid_.columnAlignment(column))) : QVariant();
      default: return {};
    }
  }

  // Translates the view's cell to the model's record and field and passes the value on. It emits
  // nothing itself: the grid's handler of model_'s dataChanged brings sums, rows and footer up to
  // date.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || entries_[size_t(index.row())].kind != Grid::RowKind::Data) return false;
    const int field = grid_.fieldOf_[size_t(index.column())];
    if (field < 0) return false;
    return grid_.model_->setData(grid_.model_->index(entries_[size_t(index.row())].index, field), value, role);
  }

  // Group rows and footers can be selected, so the focus may rest on them, but are not editable. A
  // data cell has the flags model_ gives its field, and canEdit relies on them. A negative field
  // means the column has none in the model, which leaves the cell readable and closed to edits.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Entry& e = entries_[size_t(index.row())];
    if (e.kind != Grid::RowKind::Data) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = grid_.fieldOf_[size_t(index.column())];
    if (field < 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return grid_.model_->flags(grid_.model_->index(e.index, field));
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // When the current row changes, the handler set in updateCounter announces both the old and
    // the new row, so the mark leaves one and appears on the other.
    if (orientation == Qt::Vertical) {
      // The row indicator marks the focused row.
      if (role == Qt::DisplayRole && grid_.rowIndicator_ && section == grid_.view_->currentIndex().row())
        return QString(QChar(0x25B6));
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
      return {};
    }
    if (orientation != Qt::Horizontal || section < 0 || section >= int(grid_.columns_.size())) return {};
    if (role == Qt::DisplayRole) return grid_.columns_[size_t(section)].caption;
    // minimumColumnWidth measures a filtered caption in bold italic too; the two have to agree or
    // the caption gets less room than it needs.
    if (role == Qt::FontRole && grid_.isFiltered(section)) {
      // A filtered column says so in its header.
      QFont font = grid_.view_->horizontalHeader()->font();
      font.setItalic(true);
      font.setBold(true);
      return font;
    }
    return {};
  }

  // The text of a group row (any column) or of a group footer's cell.
  QString text(const Entry& e, int column) const {
    const Node& n = nodes_[size_t(e.index)];
    if (e.kind == Grid::RowKind::Group) {
      // The level is the place in groupColumns_: in a grid grouped by column 4 and then column 2,
      // a level 1 row takes its caption and value format from column 2.
      const int g = groupColumns_[size_t(n.level)];
      return grid_.columns_[size_t(g)].caption + QStringLiteral(": ") + grid_.valueText(g, n.key);
    }
    return grid_.columns_[size_t(column)].groupSum ? grid_.sumText(column, n.sums[size_t(column)]) : QString();
  }

  // Groups the rows again and rebuilds the view rows; collapsed groups stay
  // collapsed when their keys are still there.
  void regroup() {
    // Read from the old nodes before they are cleared. The new groups get new indexes, so the
    // state is carried over by the text pathOf makes.
    std::set<QString> collapsed;
    for (const Node& n : nodes_)
      if (!n.expanded) collapsed.insert(pathOf(n));
    // order_, nodes_ and entries_ refer to one another by index, so they are replaced within one
    // reset; a view reading them halfway would mix old rows with new groups.
    beginResetModel();
    groupColumns_.clear();
    for (size_t c = 0; c < grid_.columns_.size(); ++c)
      if (grid_.columns_[c].groupIndex >= 0) groupColumns_.push_back(int(c));
    // groupIndex sets the nesting, whatever the columns' order: if column 1 has index 1 and column
    // 3 has index 0, column 3 is the outer group. Columns with the same index stay in column
    // order.
    std::stable_sort(groupColumns_.begin(), groupColumns_.end(), [&](int a, int b) {
      return grid_.columns_[size_t(a)].groupIndex < grid_.columns_[size_t(b)].groupIndex;
    });
    const int count = grid_.model_->count();
    order_.clear();
    order_.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
      if (grid_.passesFilters(i)) order_.push_back(i);
    // Groups first, then the user's sort within them; equal rows keep their
    // load order.
    std::vector<std::pair<int, bool>> keys;  // field, descending
    // Grouping by city with the user's sort on amount, descending, gives the keys (city,
    // ascending) and (amount, descending). The group keys come first, so records of one city lie
    // together, as build needs, and the sort works inside the city.
    for (int g : groupColumns_) keys.emplace_back(grid_.fieldOf_[size_t(g)], false);
    // A sort column that is out of range or has no field in the model adds no key, and the rows
    // keep their group or load order.
    if (grid_.sortColumn_ >= 0 && grid_.sortColumn_ < int(grid_.fieldOf_.size()) &&
        grid_.fieldOf_[size_t(grid_.sortColumn_)] >= 0)
      keys.emplace_back(grid_.fieldOf_[size_t(grid_.sortColumn_)], grid_.sortOrder_ == Qt::DescendingOrder);
    if (!keys.empty()) {
      std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        for (const auto& [f, descending] : keys) {
          const int c = compareValues(grid_.model_->value(a, f), grid_.model_->value(b, f));
          // Descending tests c > 0 instead of negating the ascending answer: equal rows must not
          // count as coming before each other, or std::stable_sort's requirement on its comparison
          // is broken.
          if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
    // The inverse of order_, with -1 left for records the filters exclude. With 4 records and
    // order_ = {2, 0} it becomes {1, -1, 0, -1}. setFocusedRecord, reveal and refresh test for the
    // -1.
    position_.assign(size_t(count), -1);
    for (size_t k = 0; k < order_.size(); ++k) position_[size_t(order_[k])] = int(k);
    nodes_.clear();
    roots_.clear();
    // Building needs the sorted order_. The remembered collapsed states are put back next, before
    // flatten, which leaves out what a collapsed group holds.
    if (!groupColumns_.empty()) roots_ = build(0, 0, int(order_.size()));
    for (Node& n : nodes_)
      if (collapsed.count(pathOf(n))) n.expanded = false;
    computeSums();
    entries_ = flatten();
    endResetModel();
  }

  // Same groups, new expansion (expand all, collapse all).
  void reflatten() {
    // View rows get new numbers here, so group spans laid before are out of place; expandAll,
    // collapseAll and setFocusedRecord call applyColumns afterwards to lay them again.
    beginResetModel();
    entries_ = flatten();
    endResetModel();
  }

  // Works from order_ and nodes_ as they stand, so the grid can call it by itself when a plain
  // value changes. groupSums_ decides whether groups get footer rows: it needs a grouping and a
  // summed column that is not itself grouped, because a grouped column is hidden and has no cell
  // to show a sum in.
  void computeSums() {
    groupSums_ = false;
    bool footer = false;
    for (const GridColumn& c : grid_.columns_) {
      groupSums_ = groupSums_ || (c.groupSum && !groupColumns_.empty() && c.groupIndex < 0);
      footer = footer || c.footerSum;
    }
    footerSums_ = footer;
    // Columns without footerSum keep an invalid total; footerText asks for the flag before it
    // reads one.
    totals_.assign(grid_.columns_.size(), QVariant());
    for (size_t c = 0; c < grid_.columns_.size(); ++c) {
      if (grid_.columns_[c].footerSum) totals_[c] = sum(int(c), 0, int(order_.size()));
    }
    for (Node& n : nodes_) {
      n.sums.assign(grid_.columns_.size(), QVariant());
      for (size_t c = 0; c < grid_.columns_.size(); ++c)
        if (grid_.columns_[c].groupSum) n.sums[c] = sum(int(c), n.begin, n.end);
    }
  }

  // Adds a column's values over the places begin to end - 1 of order_, reading sumField where the
  // column has one. Nulls and texts that are no number are passed over, and an empty range gives
  // 0.
  QVariant sum(int column, int begin, int end) const {
    const int field = grid_.sumFieldOf_[size_t(column)];
    if (field < 0) return QVariant(qint64(0));
    qint64 whole = 0;
    double real = 0;
    bool anyReal = false;
    for (int k = begin; k < end; ++k) {
      const QVariant v = grid_.model_->value(order_[size_t(k)], field);
      if (isNull(v)) continue;
      if (isIntegral(v)) {
        whole += v.toLongLong();
      } else {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) {
          real += d;
          anyReal = true;
        }
      }
    }
    // Whole numbers and reals are kept apart until the end: 2, 3 and 0.5 give whole = 5 and real =
    // 0.5, so 5.5 as a double, while 2 and 3 alone give the integer 5 and are shown without
    // decimals by a plain format.
    return anyReal ? QVariant(real + double(whole)) : QVariant(whole);
  }

  // Opens or closes one group by inserting or removing just the rows inside it, so the view keeps
  // its place, which a reset would lose. Rows that are no group, and groups already in the wanted
  // state, are left alone.
  void setExpanded(int row, bool expanded) {
    // A copy, not a reference: inserting into entries_ below may move its elements, and e.index is
    // used in between.
    const Entry e = entries_[size_t(row)];
    if (e.kind != Grid::RowKind::Group) return;
    Node& n = nodes_[size_t(e.index)];
    if (n.expanded == expanded) return;
    std::vector<Entry> inside;
    if (expanded) {
      n.expanded = true;
      appendChildren(e.index, inside);
      // The range is inclusive and has to be announced before entries_ changes. A group at row 3
      // with 4 rows inside inserts rows 4 to 7.
      beginInsertRows({}, row + 1, row + int(inside.size()));
      entries_.insert(entries_.begin() + row + 1, inside.begin(), inside.end());
      endInsertRows();
    } else {
      // Lists what the open group shows now, with nested groups as open or closed as they are, so
      // the size equals the number of rows to remove. The nested flags are not touched, and
      // opening the group again brings back the same picture.
      appendChildren(e.index, inside);
      beginRemoveRows({}, row + 1, row + int(inside.size()));
      entries_.erase(entries_.begin() + row + 1, entries_.begin() + row + 1 + int(inside.size()));
      n.expanded = false;
      endRemoveRows();
    }
    // The group row itself stays where it is, but its ExpandedRole has changed and its sign must
    // be painted again.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {ExpandedRole});
  }

  void setAllExpanded(bool expanded) {
    // Sets every level at once, so after collapseAll just the outermost group rows remain, and a
    // group opened then shows its subgroups closed.
    for (Node& n : nodes_) n.expanded = expanded;
    reflatten();
  }

  // Opens the groups that hold a record.
  void reveal(int sourceRow) {
    // The record's place in order_ picks one group per level, as sibling ranges do not overlap:
    // place 7 lies in the range 5 to 12, not in 0 to 5. The descent opens each group on the way
    // and ends at the deepest level, whose children list is empty.
    const int k = position_[size_t(sourceRow)];
    if (k < 0) return;  // filtered out
    const std::vector<int>* level = &roots_;
    bool changed = false;
    while (!level->empty()) {
      auto it = std::find_if(level->begin(), level->end(),
                             [&](int n) { return nodes_[size_t(n)].begin <= k && k < nodes_[size_t(n)].end; });
      if (it == level->end()) break;
      Node& n = nodes_[size_t(*it)];
      changed = changed || !n.expanded;
      n.expanded = true;
      level = &n.children;
    }
    // One rebuild after the descent covers the levels opened on the way; with the groups open
    // already the view is not reset at all.
    if (changed) reflatten();
  }

  // Calls visit for group rows, data rows and footers in view order, without looking at the
  // expanded flags. This is what sets it apart from flatten and why an export holds the records of
  // collapsed groups. Without grouping it gives plain data rows at level 0.
  template <class Visit>
  void walk(Visit&& visit) const {
    if (groupColumns_.empty()) {
      for (int r : order_) visit(Entry{Grid::RowKind::Data, 0, r});
      return;
    }
    for (int n : roots_) walkNode(n, visit);
  }

  Grid& grid_;
  // Column indexes, outermost group first; the place in the list is the group level.
  std::vector<int> groupColumns_;
  std::vector<int> order_;     // source rows in view order
  std::vector<int> position_;  // source row -> place in order_
  // Filled by build with a parent ahead of its children. Entry::index, Node::children and roots_
  // are indexes into it and hold until the next regroup.
  std::vector<Node> nodes_;
  std::vector<int> roots_;
  // The rows the view has been told of. rowCount is its size, so it may change only between the
  // begin and end calls of a reset, an insertion or a removal.
  std::vector<Entry> entries_;
  std::vector<QVariant> totals_;
  bool groupSums_ = false;
  bool footerSums_ = false;

 private:
  // Visits a group's row, its contents, its footer if there are group sums, and then an end mark.
  // The mark is a footer entry with level -1 - level: 0 becomes -1 and 2 becomes -3, so it cannot
  // be taken for a real footer, whose level is 0 or more. exportTo gets the level back with the
  // same formula.
  template <class Visit>
  void walkNode(int n, Visit& visit) const {
    const Node& node = nodes_[size_t(n)];
    visit(Entry{Grid::RowKind::Group, node.level, n});
    if (!node.children.empty()) {
      for (int c : node.children) walkNode(c, visit);
    } else {
      for (int k = node.begin; k < node.end; ++k) visit(Entry{Grid::RowKind::Data, node.level + 1, order_[size_t(k)]});
    }
    if (groupSums_) visit(Entry{Grid::RowKind::GroupFooter, node.level, n});
    visit(Entry{Grid::RowKind::GroupFooter, -1 - node.level, n});  // end of the group
  }

  QString pathOf(const Node& n) const {
    // Parents are not kept; the level and the range's first key identify the
    // group well enough to keep its state over a reload.
    return QString::number(n.level) + QLatin1Char('\x1f') + n.key.toString();
  }

  // Cuts a sorted range into runs of equal keys and makes a node of each, then does the same one
  // level down inside the run. Keys 5, 5, 8 at places 0 to 2 give the ranges 0 to 2 and 2 to 3.
  // Returns the indexes of the nodes made at this level; an empty range gives none.
  std::vector<int> build(int level, int begin, int end) {
    std::vector<int> made;
    const int field = grid_.fieldOf_[size_t(groupColumns_[size_t(level)])];
    for (int i = begin; i < end;) {
      const QVariant key = grid_.model_->value(order_[size_t(i)], field);
      int j = i + 1;
      while (j < end && compareValues(grid_.model_->value(order_[size_t(j)], field), key) == 0) ++j;
      const int id = int(nodes_.size());
      // The first record's value becomes the group's key, so a group holding "Madrid" and "MADRID"
      // shows whichever spelling sorted first.
      nodes_.push_back(Node{level, i, j, key, {}, true, {}});
      if (level + 1 < int(groupColumns_.size())) {
        // The recursion adds to nodes_ and may move its elements. The children are therefore
        // collected in a local and stored through the index; a reference to the node taken before
        // the call could dangle.
        std::vector<int> children = build(level + 1, i, j);
        nodes_[size_t(id)].children = std::move(children);
      }
      made.push_back(id);
      i = j;
    }
    return made;
  }

  void appendNode(int n, std::vector<Entry>& out) const {
    out.push_back(Entry{Grid::RowKind::Group, nodes_[size_t(n)].level, n});
    if (nodes_[size_t(n)].expanded) appendChildren(n, out);
  }

  // Adds what lies under group n without asking whether n itself is open, which lets setExpanded
  // use it both for opening and for closing; nested groups are asked, in appendNode. The footer
  // counts as inside, so a collapsed group hides its sums as well.
  void appendChildren(int n, std::vector<Entry>& out) const {
    const Node& node = nodes_[size_t(n)];
    if (!node.children.empty()) {
      for (int c : node.children) appendNode(c, out);
    } else {
      for (int k = node.begin; k < node.end; ++k)
        out.push_back(Entry{Grid::RowKind::Data, node.level + 1, order_[size_t(k)]});
    }
    if (groupSums_) out.push_back(Entry{Grid::RowKind::GroupFooter, node.level, n});
  }

  std::vector<Entry> flatten() const {
    std::vector<Entry> out;
    if (groupColumns_.empty()) {
      out.reserve(order_.size());
      for (int r : order_) out.push_back(Entry{Grid::RowKind::Data, 0, r});
    } else {
      for (int n : roots_) appendNode(n, out);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------
// The footer under the grid: each sum under its column.
class FooterBar : public QWidget {
 public:
  explicit FooterBar(Grid& grid) : QWidget(&grid), grid_(grid) {
    // One line of text with 4 pixels above and below; the layout cannot stretch it.
    setFixedHeight(fontMetrics().height() + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().windowText().color());
    QTableView* view = grid_.view_;
    // The left edge of the table's viewport in the footer's own coordinates, reached through the
    // parent they share. It shifts when the row header is shown. columnViewportPosition already
    // allows for scrolling, so the sum of the two stays under the column, and the grid calls
    // update() on scrolling and resizing to have it drawn again.
    const QPoint origin = view->viewport()->mapTo(this->parentWidget(), QPoint(0, 0)) -
                          mapTo(this->parentWidget(), QPoint(0, 0));
    for (int c : grid_.shownColumns()) {
      if (!grid_.columns_[size_t(c)].footerSum) continue;
      const int x = origin.x() + view->columnViewportPosition(c);
      const int w = view->columnWidth(c);
      p.drawText(QRect(x + 3, 0, w - 6, height()),
                 int(Qt::AlignVCenter | (grid_.columnAlignment(c) & Qt::AlignHorizontal_Mask)), grid_.footerText(c));
    }
  }

 private:
  Grid& grid_;
};

// ---------------------------------------------------------------------------
// The column headers: with the user's filter on, each shows an arrow at its
// right whose click drops the column's filter list.
class GridHeader : public QHeaderView {
 public:
  explicit GridHeader(Grid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
  }

  // Both the painting and the click test use this rectangle, so the arrow answers where it is
  // drawn. A section 24 high gives a side of 12, one 14 high gives 10, with 2 pixels or so left
  // free at the right.
  QRect arrowRect(const QRect& section) const {
    const int side = std::min(12, section.height() - 4);
    return QRect(section.right() - side - 2, section.center().y() - side / 2, side, side);
  }

  // The room the filter arrows take from a section: a caption keeps clear of
  // them, within two arrows' widths, as it is centred or starts at the left.
  int arrowRoom() const { return 2 * (arrowRect(QRect(0, 0, 100, std::max(height(), minimumHeight()))).width() + 6) + 8; }

  // The lines a caption may take: more than one where the header wraps its
  // captions and is tall enough.
  int captionLines(const QFontMetrics& fm) const {
    if (!(defaultAlignment() & Qt::TextWordWrap)) return 1;
    // A header 40 high with a line spacing of 16 has room for (40 - 4) / 16 = 2 lines. The minimum
    // height counts too, so a header not laid out yet is not taken for a flat one, and the result
    // does not fall below 1.
    return std::max(1, (std::max(height(), minimumHeight()) - 4) / fm.lineSpacing());
  }

  // The width a line of a caption may take: the section less the arrows'
  // room when they are shown.
  int captionRoom(int logicalIndex) const {
    // With a 12 pixel arrow, arrowRoom is 2 * (12 + 6) + 8 = 44, so a section of 100 leaves 56 for
    // the caption. The space is taken twice because a centred caption loses as much on the left as
    // on the right.
    return grid_.userFilter_ ? std::max(sectionSize(logicalIndex) - arrowRoom(), 0) : sectionSize(logicalIndex);
  }

  // A caption as the header draws it.
  QString shownText(int logicalIndex) const {
    // Goes through the same option setup as the painting, so the result has the line breaks or the
    // ellipsis the user sees.
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    return option.text;
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    // The arrow goes on after the base class has painted the section, whose background would
    // otherwise cover it. The painter's state is restored around both steps so that neither passes
    // its settings on to the next section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!grid_.userFilter_ || rect.width() < 24) return;
    const QRect a = arrowRect(rect);
    QStyleOption option;
    option.initFrom(this);
    option.rect = a;
    // A filtered column's arrow is drawn in the highlight colour.
    if (grid_.isFiltered(logicalIndex)) option.palette.setColor(QPalette::ButtonText, palette().highlight().color());
    painter->save();
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, this);
    painter->restore();
  }

  // With the arrows shown a caption keeps clear of them: on the header's
  // lines, broken here (the style would lay it out over the whole section,
  // under the arrow), or else cut to what fits between them.
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (!grid_.userFilter_) return;
    const int room = captionRoom(logicalIndex);
    const QFontMetrics fm(option->fontMetrics);
    const int lines = captionLines(fm);
    // Measures the caption wrapped at the available width with a height that sets no limit. If
    // that takes no more than the header's lines the full caption is kept; otherwise it falls
    // through to one shortened line. The room may be 0 in a narrow section, hence the least width
    // of 1.
    if (lines > 1 &&
        fm.boundingRect(QRect(0, 0, std::max(room, 1), 100000), Qt::TextWordWrap, option->text).height() <=
            lines * fm.lineSpacing()) {
      // A caption that already fits on one line stays unbroken even where the header has room for
      // more.
      if (fm.horizontalAdvance(option->text) > room) option->text = brokenAt(fm, option->text, room);
      return;
    }
    option->text = fm.elidedText(option->text, Qt::ElideRight, room);
  }

  // Words on as few lines as the width allows, one line per line break.
  static QString brokenAt(const QFontMetrics& fm, const QString& text, int width) {
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // Fills a line for as long as the next word fits. With room for about ten letters, "Fecha de
      // entrega" becomes "Fecha de" and "entrega". A single word wider than the room still gets a
      // line to itself and is not split.
      if (!lines.isEmpty() && fm.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
        lines.last() += QLatin1Char(' ') + word;
      else
        lines << word;
    }
    return lines.join(QLatin1Char('\n'));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (grid_.userFilter_ && event->button() == Qt::LeftButton) {
      const int column = logicalIndexAt(event->position().toPoint());
      if (column >= 0) {
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        // The target is 2 pixels larger than the drawn arrow on each side, to make it easier to
        // hit.
        if (arrowRect(section).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
          auto* menu = new QMenu(this);
          grid_.addFilterActions(*menu, column);
          grid_.showMenu(menu, mapToGlobal(section.bottomLeft()));
          event->accept();
          // Leaving before the base class sees the press keeps it from also counting as a click on
          // the section, which would sort the column.
          return;
        }
      }
    }
    QHeaderView::mousePressEvent(event);
  }

 private:
  Grid& grid_;
};

// ---------------------------------------------------------------------------

Grid::Grid(QWidget* parent) : QWidget(parent), model_(new GridModel(this)) {
  rows_ = new GridViewModel(*this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("tvGrid"));
  header_ = new GridHeader(*this);
  // Comes before the connections further down, which ask the view for horizontalHeader() and must
  // reach this header, not the one the view made for itself.
  view_->setHorizontalHeader(header_);
  // From here on the view asks rows_ for headers, and those answers read view_ and columns_
  // through the grid; view_ has to be assigned by now.
  view_->setModel(rows_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click, F2 or a typed key edits the current cell, where it may
  // be edited.
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setHighlightSections(false);
  // eventFilter tells the three apart: the header for its height, the view for keys, and the
  // viewport for mouse presses, which a scrolling view receives there and not on itself.
  header_->installEventFilter(this);
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  footer_ = new FooterBar(*this);
  footer_->hide();
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("lblRegistros"));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  // The order has to match the values of Move: the click handler casts the place in this table to
  // Move, and moveButton looks the button up by the same number.
  static const struct {
    const char* name;
    Qt::ArrowType arrow;
    const char* hint;
  } moves[] = {{"btnPrimero", Qt::UpArrow, "Primero"},
               {"btnAnterior", Qt::LeftArrow, "Anterior"},
               {"btnSiguiente", Qt::RightArrow, "Siguiente"},
               {"btnUltimo", Qt::DownArrow, "Último"}};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(moves[i].name));
    button->setArrowType(moves[i].arrow);
    button->setAutoRaise(true);
    button->setToolTip(QString::fromUtf8(moves[i].hint));
    button->hide();
    connect(button, &QToolButton::clicked, this, [this, i] { moveFocus(Move(i)); });
    bar->addWidget(button);
    moveButtons_[i] = button;
  }
  bar->addWidget(counter_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(footer_);
  layout->addLayout(bar);

  // Any change of the data regroups; a change of a plain cell only repaints.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { refresh(); });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { refresh(); });
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>&) {
            // A changed value of a grouping, sorting or filtered column may
            // move or hide its row.
            for (int f = from.column(); f <= to.column(); ++f)
              for (size_t c = 0; c < columns_.size(); ++c)
                if (fieldOf_[c] == f && (columns_[c].groupIndex >= 0 || int(c) == sortColumn_ || isFiltered(int(c))))
                  return refresh();
            // Sums are worked out again for all summed columns, as the changed field may feed one
            // through its sumField without being shown itself.
            rows_->computeSums();
            if (rows_->rowCount() > 0)
              emit rows_->dataChanged(rows_->index(0, 0), rows_->index(rows_->rowCount() - 1, rows_->columnCount() - 1));
            footer_->update();
          });
  // Opening a group may bring in nested group rows, which need a span across the shown columns.
  // After a reset applyColumns lays the spans instead; this covers the rows inserted by
  // setExpanded.
  connect(rows_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    const std::vector<int> shown = shownColumns();
    if (shown.empty()) return;
    for (int r = first; r <= last; ++r)
      if (rows_->entries_[size_t(r)].kind == RowKind::Group)
        view_->setSpan(r, shown.front(), 1, int(columns_.size()) - shown.front());
  });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
    // Hiding a column reports a size of 0, which must not replace the remembered width. Sizes set
    // while applyingWidths_ is on are the grid's own, perhaps widened for the caption, and are not
    // stored either.
    if (c >= 0 && c < int(columns_.size()) && size > 0 && !applyingWidths_) {
      // Dragged narrower than its caption: back to the least width.
      const int least = minimumColumnWidth(c);
      // The call comes back into this handler with the least width, which then passes the test and
      // is stored; that is why this pass stores nothing.
      if (size < least) return view_->setColumnWidth(c, least);
      columns_[size_t(c)].width = size;
    }
    footer_->update();
  });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!userSort_) return;
    // The first click on a column sorts ascending, the next one on the same column descending,
    // then ascending again. Another column starts at ascending.
    sortBy(column, column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder);
  });
  view_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
    QHeaderView* header = view_->horizontalHeader();
    const int column = header->logicalIndexAt(pos);
    if (column >= 0) showMenu(headerMenu(column), header->mapToGlobal(pos));
  });
  // Rows the user resizes: one row's new height becomes every row's.
  connect(view_->verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int size) {
    // setRowHeight sets the default size before it resizes the rows, so the signals it causes find
    // size equal to rowHeight() and stop here.
    if (rowResize_ && size > 0 && size != rowHeight()) setRowHeight(size);
  });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex index = view_->indexAt(pos);
    if (!rowMenu_ || rowMenu_->actions().isEmpty() || !index.isValid() || viewRowKind(index.row()) != RowKind::Data)
      return;
    // A right click on a row that is already selected keeps a multiple selection whole; on another
    // row the focus moves there first, so the menu's actions find the record under the pointer in
    // selectedRecords().
    if (!view_->selectionModel()->isRowSelected(index.row(), {})) setFocusedRecord(sourceRow(index.row()));
    rowMenu_->exec(view_->viewport()->mapToGlobal(pos));
  });
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (viewRowKind(index.row()) == RowKind::Group) toggle(index.row());
    else if (viewRowKind(index.row()) == RowKind::Data) {
      emit recordDoubleClicked(sourceRow(index.row()));
      emit cellDoubleClicked(sourceRow(index.row()), index.column());
    }
  });
  // Besides the text, this makes the first connection to the selection model, which exists since
  // setModel.
  updateCounter();
}

Grid::~Grid() {
  // The view asks its model for headers and cells while it goes; let it go
  // while the grid it reads from is still whole.
  header_->removeEventFilter(this);
  // Keeps eventFilter, which reads view_ and rows_, from being called by events sent while the
  // view is being destroyed.
  view_->removeEventFilter(this);
  view_->viewport()->removeEventFilter(this);
  delete view_;
}

void Grid::setColumns(std::vector<GridColumn> columns) {
  columns_ = std::move(columns);
  // The sort and the filters are kept by column index, and after the change an index may mean
  // another column.
  sortColumn_ = -1;
  filters_.clear();
  view_->horizontalHeader()->setSortIndicatorShown(false);
  refresh();
}

// Field names match without regard to case and the first match wins. fieldText takes the -1 as a
// sign to read the field straight from the model.
int Grid::columnIndex(const QString& field) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0) return int(c);
  return -1;
}

void Grid::refresh() {
  // Read before the regroup, whose reset takes the view's current cell away.
  const int focused = focusedRecord();
  // These three lists run parallel to columns_ and must be complete before regroup: the filters
  // compare cell texts, which need the field and the editor item of a column.
  fieldOf_.clear();
  sumFieldOf_.clear();
  itemOf_.clear();
  for (const GridColumn& c : columns_) {
    fieldOf_.push_back(model_->fieldIndex(c.field));
    // Without a sumField the column sums its own field.
    sumFieldOf_.push_back(c.sumField.isEmpty() ? fieldOf_.back() : model_->fieldIndex(c.sumField));
    itemOf_.push_back(EditRepository::shared().item(c.editor));
  }
  rows_->regroup();
  applyDelegates();
  applyColumns();
  // The focus goes back to the same record number if that still exists and passes the filters, and
  // otherwise to the first record in order; an empty grid is left without focus.
  if (focused >= 0 && focused < model_->count() && rows_->position_[size_t(focused)] >= 0)
    setFocusedRecord(focused);
  else if (!rows_->order_.empty()) setFocusedRecord(rows_->order_.front());
  // The banded and card views read order_ through recordSource, so their shared list is reloaded
  // after the regroup, and syncViews then looks up the focus in the reloaded list.
  if (records_) records_->reload();
  syncViews();
  updateCounter();
}

void Grid::applyDelegates() {
  // Deleted later and not at once, because a refresh may be started from a slot of the delegate's
  // own buttonClicked signal, while the delegate is still running.
  for (EditorDelegate* d : delegates_) d->deleteLater();
  delegates_.clear();
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A delegate given through setFieldDelegate goes before the grid's own. It is not added to
    // delegates_, so the loop above does not delete it.
    if (QAbstractItemDelegate* own = fieldDelegates_.value(columns_[c].field.toLower())) {
      view_->setItemDelegateForColumn(int(c), own);
      continue;
    }
    auto* d = new EditorDelegate(itemOf_[c], columns_[c].displayText, this);
    connect(d, &EditorDelegate::buttonClicked, this, [this](const QModelIndex& index) {
      emit editorButtonClicked(sourceRow(index.row()), index.column());
    });
    delegates_.push_back(d);
    view_->setItemDelegateForColumn(int(c), d);
  }
}

void Grid::applyColumns() {
  for (size_t c = 0; c < columns_.size(); ++c) {
    const GridColumn& col = columns_[c];
    // A grouped column is hidden even if marked visible, since its value stands in the group rows;
    // ungrouping shows it again with no change to its flag.
    view_->setColumnHidden(int(c), !(col.visible && col.groupIndex < 0));
  }
  applyWidths();
  // Spans are tied to row numbers, so they are laid anew over the current rows. With 5 columns and
  // column 1 the first shown, a group row spans columns 1 to 4.
  view_->clearSpans();
  const std::vector<int> shown = shownColumns();
  if (!shown.empty())
    for (size_t r = 0; r < rows_->entries_.size(); ++r)
      if (rows_->entries_[r].kind == RowKind::Group)
        view_->setSpan(int(r), shown.front(), 1, int(columns_.size()) - shown.front());
  footer_->setVisible(shown_ == View::Table && rows_->footerSums_);
  footer_->update();
}

void Grid::applyWidths() {
  // The window's width stays the column's own; only what shows is widened.
  applyingWidths_ = true;
  // A column whose stored width is 40 but whose caption needs 70 shows at 70, while columns_ still
  // says 40. When the caption later needs less, as with the filter arrows turned off, the stored
  // width counts again.
  for (int c : shownColumns()) view_->setColumnWidth(c, std::max(columns_[size_t(c)].width, minimumColumnWidth(c)));
  applyingWidths_ = false;
  footer_->update();
}

// The least width at which the caption can be read: its text, wrapped if the header is tall
// enough, plus what the style and the filter arrow take. A column index out of range gives 0.
int Grid::minimumColumnWidth(int column) const {
  if (column < 0 || column >= int(columns_.size())) return 0;
  const QString& caption = columns_[size_t(column)].caption;
  // A filtered column's caption is drawn bold and italic.
  QFont font = header_->font();
  if (isFiltered(column)) {
    font.setBold(true);
    font.setItalic(true);
  }
  const QFontMetrics fm(font);
  const int lines = header_->captionLines(fm);
  // Caption, number of lines and font are what the text's width depends on, so they make up the
  // key. Margins, sort indicator and arrow room are added after the lookup, as they change with
  // the user options.
  const QString key = caption + QLatin1Char('\x1f') + QString::number(lines) + QLatin1Char('\x1f') + font.key();
  auto cached = captionWidths_.constFind(key);
  if (cached == captionWidths_.constEnd()) {
    int text = fm.horizontalAdvance(caption);
    if (lines > 1 && text > 0) {
      // The narrowest width that wraps it onto the lines there are, never
      // narrower than its longest word.
      int longest = 0;
      for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, fm.horizontalAdvance(word));
      // For a caption 120 pixels wide whose longest word takes 50, two lines start the search at
      // 60. The width grows by 2 until the wrapped text fits the lines, and stops at 120 at the
      // latest, where one line is enough.
      int w = std::max(longest, text / lines);
      while (w < text &&
             fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, caption).height() > lines * fm.lineSpacing())
        w += 2;
      text = std::min(w, text);
    }
    cached = captionWidths_.insert(key, text);
  }
  const int text = *cached;
  // What the style keeps around a caption (margins, the sort indicator).
  QStyleOptionHeader option;
  option.initFrom(header_);
  // The width of 1000 is a trial size, large enough that the style's margins show as the
  // difference between the section and its label rectangle.
  option.rect = QRect(0, 0, 1000, std::max(header_->height(), 20));
  option.orientation = Qt::Horizontal;
  option.state |= QStyle::State_Horizontal;
  option.text = caption;
  // Room for the indicator is kept in all columns once the user may sort, so that sorting by
  // another column does not cut its caption.
  option.sortIndicator = userSort_ ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
  const QRect label = header_->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header_);
  // If the style leaves 984 of the 1000 pixels for the label, a text of 60 needs 60 + 16 + 4 = 80.
  // With an arrow room of 44 the line below raises that to 60 + 44 + 2 = 106.
  int width = text + (option.rect.width() - label.width()) + 4;
  if (userFilter_) width = std::max(width, text + header_->arrowRoom() + 2);
  return width;
}

QString Grid::shownCaption(int column) const { return header_->shownText(column); }

int Grid::captionRoom(int column) const { return header_->captionRoom(column); }

std::vector<int> Grid::shownColumns() const {
  std::vector<int> out;
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].visible && columns_[c].groupIndex < 0) out.push_back(int(c));
  return out;
}

QString Grid::valueText(int column, const QVariant& value) const {
  // The column's own displayText goes before the editor item and is not called with a null, which
  // shows as blank. With neither of them the plain text is used.
  if (const auto& own = columns_[size_t(column)].displayText) return isNull(value) ? QString() : own(value);
  const EditorItem* item = itemOf_[size_t(column)];
  return item ? item->displayText(value) : plainText(value);
}

Qt::Alignment Grid::columnAlignment(int column) const {
  const GridColumn& c = columns_[size_t(column)];
  // An alignment of zero means the column sets none, and the editor item's counts; without an item
  // the text goes left.
  if (c.alignment) return c.alignment;
  const EditorItem* item = itemOf_[size_t(column)];
  return item ? item->alignment : Qt::AlignLeft | Qt::AlignVCenter;
}

QString Grid::sumText(int column, const QVariant& sum) const {
  const GridColumn& c = columns_[size_t(column)];
  // Without a sumText function the sum is formatted as a value of the column, so amounts and their
  // total look alike.
  return c.sumText ? c.sumText(sum) : valueText(column, sum);
}

QString Grid::cellText(int sourceRow, int column) const {
  return valueText(column, model_->value(sourceRow, fieldOf_[size_t(column)]));
}

QString Grid::footerText(int column) const {
  if (column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)].footerSum) return {};
  return sumText(column, rows_->totals_[size_t(column)]);
}

int Grid::viewRowCount() const { return rows_->rowCount(); }

// The row must be within viewRowCount(); there is no check here, while sourceRow answers -1 for a
// row out of range.
Grid::RowKind Grid::viewRowKind(int viewRow) const { return rows_->entries_[size_t(viewRow)].kind; }

int Grid::sourceRow(int viewRow) const {
  if (viewRow < 0 || viewRow >= viewRowCount()) return -1;
  const auto& e = rows_->entries_[size_t(viewRow)];
  return e.kind == RowKind::Data ? e.index : -1;
}

int Grid::viewRowOf(int sourceRow) const {
  // Searches the rows on view. A record inside a collapsed group gives -1 just as a filtered one
  // does; setFocusedRecord tells them apart through position_.
  for (size_t r = 0; r < rows_->entries_.size(); ++r)
    if (rows_->entries_[r].kind == RowKind::Data && rows_->entries_[r].index == sourceRow) return int(r);
  return -1;
}

QString Grid::viewText(int viewRow, int column) const {
  const auto& e = rows_->entries_[size_t(viewRow)];
  return e.kind == RowKind::Data ? cellText(e.index, column) : rows_->text(e, column);
}

bool Grid::isExpanded(int viewRow) const { return rows_->data(rows_->index(viewRow, 0), ExpandedRole).toBool(); }

void Grid::setExpanded(int viewRow, bool expanded) {
  if (viewRow >= 0 && viewRow < viewRowCount()) rows_->setExpanded(viewRow, expanded);
  updateCounter();
}

void Grid::toggle(int viewRow) { setExpanded(viewRow, !isExpanded(viewRow)); }

void Grid::expandAll() {
  rows_->setAllExpanded(true);
  // The reset has renumbered the rows, so the group spans must be laid again.
  applyColumns();
}

void Grid::collapseAll() {
  rows_->setAllExpanded(false);
  applyColumns();
}

int Grid::focusedRecord() const {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return -1;
  const auto& e = rows_->entries_[size_t(current.row())];
  if (e.kind == RowKind::Data) return e.index;
  // On a group row or footer: the group's first record.
  return rows_->order_[size_t(rows_->nodes_[size_t(e.index)].begin)];
}

void Grid::setFocusedRecord(int sourceRow) {
  // A record the filters leave out is not shown by force: the call does nothing and the focus
  // stays where it was.
  if (sourceRow < 0 || sourceRow >= model_->count() || rows_->position_[size_t(sourceRow)] < 0) return;
  int row = viewRowOf(sourceRow);
  if (row < 0) {
    // The record passes the filters but has no row, so it lies in a collapsed group. Opening the
    // groups resets the rows, hence the new spans and the second search.
    rows_->reveal(sourceRow);
    applyColumns();
    row = viewRowOf(sourceRow);
  }
  const std::vector<int> shown = shownColumns();
  if (row >= 0 && !shown.empty()) {
    // The current cell keeps its column, so a key typed next edits the cell
    // the user was on.
    const int current = view_->currentIndex().column();
    const bool keep = std::find(shown.begin(), shown.end(), current) != shown.end();
    view_->setCurrentIndex(rows_->index(row, keep ? current : shown.front()));
  }
  updateCounter();
}

QString Grid::recordCounterText() const {
  // The focus on the third of 25 records gives "3 de 25", and no focus gives "0 de 25". The place
  // is counted in order_, so records in collapsed groups count although they have no row.
  const int focused = focusedRecord();
  const int index = focused < 0 ? 0 : rows_->position_[size_t(focused)] + 1;
  return QStringLiteral("%1 de %2").arg(index).arg(shownRecordCount());
}

int Grid::shownRecordCount() const { return int(rows_->order_.size()); }

void Grid::setUserSortAndFilter(bool on) {
  setUserSort(on);
  setUserFilter(on);
}

void Grid::setUserSort(bool on) {
  userSort_ = on;
  // The least column width includes the sort indicator while sorting is on.
  applyWidths();
}

void Grid::setUserFilter(bool on) {
  userFilter_ = on;
  applyWidths();
  header_->viewport()->update();
}

void Grid::sortBy(int column, Qt::SortOrder order) {
  if (column < 0 || column >= int(columns_.size())) return;
  // The new sort must be in place before refresh, which regroups by it. An existing grouping stays
  // the outer order.
  sortColumn_ = column;
  sortOrder_ = order;
  view_->horizontalHeader()->setSortIndicatorShown(true);
  view_->horizontalHeader()->setSortIndicator(column, order);
  refresh();
}

void Grid::clearSort() {
  sortColumn_ = -1;
  view_->horizontalHeader()->setSortIndicatorShown(false);
  refresh();
}

void Grid::setFilter(int column, const QString& text) {
  if (column < 0 || column >= int(columns_.size())) return;
  // One filter per column: a second call replaces the first. The text is compared in full with the
  // cell's shown text, so an empty one keeps the records whose cell is blank.
  filters_[column] = text;
  refresh();
}

void Grid::clearFilter(int column) {
  if (filters_.erase(column)) refresh();
}

void Grid::clearFilters() {
  if (filters_.empty()) return;
  filters_.clear();
  refresh();
}

bool Grid::passesFilters(int sourceRow) const {
  // A record has to match the filters of all columns, on the text as shown and not on the stored
  // value: a date is matched in its display format.
  for (const auto& [column, text] : filters_)
    if (column < int(columns_.size()) && cellText(sourceRow, column) != text) return false;
  return true;
}

void Grid::addFilterActions(QMenu& menu, int column) {
  // The column's texts among the records the other filters leave, in the
  // order of their values (numbers as numbers, texts without regard to case).
  std::vector<std::pair<QVariant, QString>> found;
  std::set<QString> seen;
  const int field = fieldOf_[size_t(column)];
  for (int r = 0; r < model_->count(); ++r) {
    bool others = true;
    // The column's own filter is left out of the test. Its list thus still offers the other texts,
    // and the user can go from one to another without clearing first.
    for (const auto& [c, text] : filters_)
      if (c != column && c < int(columns_.size()) && cellText(r, c) != text) others = false;
    if (!others) continue;
    const QString text = cellText(r, column);
    // Different values shown alike make one entry, and the first value found gives it its place in
    // the list: 2 comes before 10, which sorting by text would turn round.
    if (seen.insert(text).second) found.emplace_back(model_->value(r, field), text);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const int c = compareValues(a.first, b.first);
    return c != 0 ? c < 0 : QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
  });
  QStringList texts;
  for (const auto& [value, text] : found) texts << text;
  QAction* all = menu.addAction(QStringLiteral("(Todos)"));
  all->setObjectName(QStringLiteral("actTodos"));
  connect(all, &QAction::triggered, this, [this, column] { clearFilter(column); });
  menu.addSeparator();
  for (const QString& text : std::as_const(texts)) {
    QAction* action = menu.addAction(text.isEmpty() ? QStringLiteral("(Vacíos)") : text);
    action->setCheckable(true);
    action->setChecked(isFiltered(column) && filters_.at(column) == text);
    // The action keeps the real text, so "(Vacíos)" filters on an empty text and not on its label.
    connect(action, &QAction::triggered, this, [this, column, text] { setFilter(column, text); });
  }
}

// Builds the menu from the parts turned on, with a separator between them, and returns null if
// none has anything to offer; showMenu accepts the null. The caller gets a new menu each time,
// which showMenu has deleted when it closes.
QMenu* Grid::headerMenu(int column) {
  if (column < 0 || column >= int(columns_.size())) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnuEncabezado"));
  if (userFilter_) addFilterActions(*menu, column);
  if (userGrouping_) {
    if (!menu->isEmpty()) menu->addSeparator();
    QAction* group = menu->addAction(QStringLiteral("Agrupar por esta columna"));
    group->setObjectName(QStringLiteral("actAgrupar"));
    group->setEnabled(columns_[size_t(column)].groupIndex < 0);
    connect(group, &QAction::triggered, this, [this, column] { groupBy(column); });
    QAction* ungroup = menu->addAction(QStringLiteral("Desagrupar"));
    ungroup->setObjectName(QStringLiteral("actDesagrupar"));
    ungroup->setEnabled(isGrouped());
    connect(ungroup, &QAction::triggered, this, &Grid::ungroupAll);
  }
  if (chooser_) {
    if (!menu->isEmpty()) menu->addSeparator();
    QMenu* chooser = menu->addMenu(QStringLiteral("Columnas"));
    chooser->setObjectName(QStringLiteral("mnuColumnas"));
    for (size_t c = 0; c < columns_.size(); ++c) {
      const GridColumn& col = columns_[c];
      // A column without a caption would give a blank entry, so it is not offered.
      if (!col.choosable || col.caption.trimmed().isEmpty()) continue;
      QAction* action = chooser->addAction(col.caption);
      action->setCheckable(true);
      action->setChecked(col.visible);
      const int at = int(c);
      connect(action, &QAction::toggled, this, [this, at](bool on) { setColumnVisible(at, on); });
    }
  }
  if (menu->isEmpty()) {
    delete menu;
    return nullptr;
  }
  return menu;
}

void Grid::showMenu(QMenu* menu, const QPoint& globalPos) {
  if (!menu) return;
  // popup returns at once, so the menu cannot be deleted here and does it itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

void Grid::setColumnChooser(bool on) { chooser_ = on; }

bool Grid::setColumnVisible(int column, bool visible) {
  if (column < 0 || column >= int(columns_.size())) return false;
  GridColumn& c = columns_[size_t(column)];
  if (c.visible == visible) return true;
  if (!visible) {
    const std::vector<int> shown = shownColumns();
    // Refuses to hide the last column shown: the table would be empty, with no header left to open
    // the chooser from. False tells the caller that nothing changed.
    if (shown.size() == 1 && shown.front() == column) return false;
  }
  c.visible = visible;
  applyColumns();
  if (visible) view_->setColumnWidth(column, c.width);
  return true;
}

void Grid::setUserGrouping(bool on) { userGrouping_ = on; }

bool Grid::isGrouped() const {
  return std::any_of(columns_.begin(), columns_.end(), [](const GridColumn& c) { return c.groupIndex >= 0; });
}

void Grid::groupBy(int column) {
  if (column < 0 || column >= int(columns_.size()) || columns_[size_t(column)].groupIndex >= 0) return;
  // The last column shown cannot go into a group row.
  const std::vector<int> shown = shownColumns();
  if (shown.size() == 1 && shown.front() == column) return;
  int level = 0;
  // The new group goes inside the existing ones: with indexes 0 and 1 in use it gets 2. Ungrouped
  // columns have -1 and add 0, so the first grouping starts at level 0.
  for (const GridColumn& c : columns_) level = std::max(level, c.groupIndex + 1);
  columns_[size_t(column)].groupIndex = level;
  refresh();
}

void Grid::ungroupAll() {
  if (!isGrouped()) return;
  for (GridColumn& c : columns_) c.groupIndex = -1;
  refresh();
}

void Grid::setRowIndicator(bool on) {
  rowIndicator_ = on;
  updateLeftColumn();
}

void Grid::setUserRowResize(bool on) {
  rowResize_ = on;
  updateLeftColumn();
}

void Grid::updateLeftColumn() {
  QHeaderView* left = view_->verticalHeader();
  left->setSectionResizeMode(rowResize_ ? QHeaderView::Interactive : QHeaderView::Fixed);
  // Wide enough for the focus mark, or else a narrow strip where the row borders can be dragged;
  // with neither option the header is hidden.
  left->setFixedWidth(rowIndicator_ ? 18 : 8);
  left->setVisible(rowIndicator_ || rowResize_);
  left->viewport()->update();
}

int Grid::rowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }

void Grid::setRowHeight(int pixels) {
  const int lowest = view_->fontMetrics().height() + 2;
  // With a font height of 16 the limits are 18 and 180, so a row dragged to 5 pixels comes back at
  // 18.
  pixels = std::clamp(pixels, lowest, 10 * lowest);
  QHeaderView* left = view_->verticalHeader();
  // The default goes first: the resizing below sets off the handler that makes one row's height
  // every row's, and it stops only because the size already equals the default. Rows sized one by
  // one do not follow the default, hence the loop.
  left->setDefaultSectionSize(pixels);
  for (int r = 0; r < left->count(); ++r)
    if (left->sectionSize(r) != pixels) left->resizeSection(r, pixels);
}

void Grid::setMoveButtons(bool on) {
  for (QToolButton* button : moveButtons_) button->setVisible(on);
}

QToolButton* Grid::moveButton(Move move) const { return moveButtons_[int(move)]; }

void Grid::moveFocus(Move move) {
  const std::vector<int>& order = rows_->order_;
  if (order.empty()) return;
  const int focused = focusedRecord();
  // Moves are counted in order_, not in view rows, so they pass over group rows and footers, and
  // setFocusedRecord opens a collapsed group on the way. Without focus, -1 makes Next and Prior
  // both go to the first record.
  const int at = focused < 0 ? -1 : rows_->position_[size_t(focused)];
  int to = 0;
  switch (move) {
    case Move::First: to = 0; break;
    case Move::Prior: to = std::max(0, at - 1); break;
    case Move::Next: to = std::min(int(order.size()) - 1, at + 1); break;
    case Move::Last: to = int(order.size()) - 1; break;
  }
  setFocusedRecord(order[size_t(to)]);
}

void Grid::setMultiSelect(bool on) {
  view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> Grid::selectedRecords() const {
  std::vector<int> out;
  if (const QItemSelectionModel* selection = view_->selectionModel()) {
    QModelIndexList rows = selection->selectedRows();
    // The selection model lists rows in no promised order; callers get the records from top to
    // bottom.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
      if (const int record = sourceRow(index.row()); record >= 0) out.push_back(record);
  }
  // With nothing selected, or group rows alone, the focused record stands in, so the result is
  // empty only when no record has the focus.
  if (out.empty() && focusedRecord() >= 0) out.push_back(focusedRecord());
  return out;
}

QMenu* Grid::rowMenu() {
  if (!rowMenu_) {
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("mnuFila"));
  }
  return rowMenu_;
}

void Grid::setFieldDelegate(const QString& field, QAbstractItemDelegate* delegate) {
  // Kept by lower-case field name, so it survives a new set of columns and applies wherever the
  // field turns up. Null goes back to the grid's own delegate. The grid stores the pointer without
  // taking the object over, so it must outlive its use here.
  if (delegate) fieldDelegates_.insert(field.toLower(), delegate);
  else fieldDelegates_.remove(field.toLower());
  refresh();
}

void Grid::updateCounter() {
  // The view's selection model changes with every reset; follow the current one.
  static const char* kConnected = "velora_counter_connected";
  QItemSelectionModel* selection = view_->selectionModel();
  // The property marks a selection model already connected. This method runs on each focus change,
  // and without the mark every run would add one more connection. It is set before connecting, as
  // the handler calls back into this method.
  if (selection && !selection->property(kConnected).toBool()) {
    selection->setProperty(kConnected, true);
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now, const QModelIndex& before) {
      if (rowIndicator_) {
        for (const QModelIndex& i : {before, now})
          if (i.isValid()) emit rows_->headerDataChanged(Qt::Vertical, i.row(), i.row());
      }
      updateCounter();
      syncViews();
      emit focusedRecordChanged(focusedRecord());
    });
  }
  counter_->setText(recordCounterText());
}

// Sets the shown columns to the widest of caption, cells, group sums and footer. Filtered records
// are measured too, so lifting a filter does not cut texts. The result becomes the stored width,
// as if the user had dragged the column.
void Grid::fitColumnsToContents() {
  const QFontMetrics fm(view_->font());
  // A focus margin of 2 in the style gives 2 * (2 + 1) + 6 = 12 pixels on top of the text.
  const int margin = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 6;
  // Measuring every cell with the font is slow on long lists; the sum of the
  // characters' cached widths is as good for these texts (kerning only ever
  // narrows them a pixel or two, so the column never comes out too narrow).
  QHash<char16_t, int> advances;
  const auto estimate = [&](const QString& text) {
    int w = 0;
    for (QChar c : text) {
      auto it = advances.constFind(c.unicode());
      // The font is asked once per distinct character; later cells just add up numbers.
      if (it == advances.constEnd()) it = advances.insert(c.unicode(), fm.horizontalAdvance(c));
      w += *it;
    }
    return w;
  };
  for (int c : shownColumns()) {
    int width = minimumColumnWidth(c);
    for (int r = 0; r < model_->count(); ++r) {
      const QString text = cellText(r, c);
      // A multi-line cell needs the width of its widest line.
      if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        for (const QString& line : cellLines(text)) width = std::max(width, estimate(line) + margin);
      } else {
        width = std::max(width, estimate(text) + margin);
      }
    }
    if (columns_[size_t(c)].footerSum) width = std::max(width, fm.horizontalAdvance(footerText(c)) + margin);
    if (columns_[size_t(c)].groupSum)
      for (const auto& n : rows_->nodes_) width = std::max(width, fm.horizontalAdvance(sumText(c, n.sums[size_t(c)])) + margin);
    const EditorItem* item = itemOf_[size_t(c)];
    if (item && (item->kind == EditorItem::Kind::CheckBox || item->kind == EditorItem::Kind::Button))
      width = std::max(width, 28);
    // Stored by hand because the sectionResized handler skips changes made while applyingWidths_
    // is on.
    columns_[size_t(c)].width = width;
    applyingWidths_ = true;
    view_->setColumnWidth(c, width);
    applyingWidths_ = false;
  }
  footer_->update();
}

std::vector<int> Grid::exportedRecords() const {
  if (shown_ != View::Table) return rows_->order_;
  std::vector<int> out;
  rows_->walk([&](const GridViewModel::Entry& e) {
    if (e.kind == RowKind::Data) out.push_back(e.index);
  });
  return out;
}

qint64 Grid::exportLineCount() const {
  if (shown_ != View::Table) return 1 + qint64(rows_->order_.size());
  // Header, records and perhaps the footer, then one line per group, or two with group footers.
  // For 10 records in 2 groups with both kinds of sum: 1 + 10 + 1 + 2 * 2 = 16. End-of-group marks
  // are no lines.
  qint64 lines = 1 + qint64(rows_->order_.size()) + (rows_->footerSums_ ? 1 : 0);
  lines += qint64(rows_->nodes_.size()) * (rows_->groupSums_ ? 2 : 1);
  return lines;
}

// Sends the shown view to the sink as texts, header first. The table goes out with group rows,
// group footers and the grand total; the other views give one line per record and no sums.
void Grid::exportTo(ExportSink& sink) const {
  if (shown_ != View::Table) {
    // The banded view's cells band by band, or the cards' text fields in
    // card order; a line per record, in the grid's order.
    std::vector<std::pair<QString, QString>> fields;  // caption, field
    if (shown_ == View::Banded && banded_) {
      for (const auto& [cell, rect] : banded_->cellRects(true)) fields.emplace_back(cell->caption, cell->field);
    } else if (shown_ == View::Cards && cards_) {
      for (const CardField& f : cards_->fields())
        if (f.kind != CardField::Kind::Picture) fields.emplace_back(f.caption, f.field);
    }
    QStringList line;
    for (const auto& f : fields) line << f.first;
    sink.header(line);
    for (int record : rows_->order_) {
      // line keeps the length of the caption list, so place i is valid in fields too, and the same
      // list is filled again for the next record.
      for (qsizetype i = 0; i < line.size(); ++i) line[i] = fieldText(record, fields[size_t(i)].second);
      sink.dataRow(line);
    }
    return;
  }
  const std::vector<int> shown = shownColumns();
  QStringList cells;
  for (int c : shown) cells << columns_[size_t(c)].caption;
  sink.header(cells);
  rows_->walk([&](const GridViewModel::Entry& e) {
    switch (e.kind) {
      case RowKind::Data:
        for (size_t i = 0; i < shown.size(); ++i) cells[qsizetype(i)] = cellText(e.index, shown[i]);
        sink.dataRow(cells);
        break;
      case RowKind::Group:
        // A group row's text is the same in all columns, so column 0 will do.
        sink.groupRow(e.level, rows_->text(e, 0));
        break;
      case RowKind::GroupFooter:
        // A negative level is the end mark set by walkNode, not a footer with sums: -1 ends a
        // group of level 0 and -3 one of level 2.
        if (e.level < 0) {
          sink.groupEnd(-1 - e.level);
          break;
        }
        for (size_t i = 0; i < shown.size(); ++i) cells[qsizetype(i)] = rows_->text(e, shown[i]);
        sink.groupFooter(e.level, cells);
        break;
    }
  });
  if (rows_->footerSums_) {
    for (size_t i = 0; i < shown.size(); ++i) cells[qsizetype(i)] = footerText(shown[i]);
    sink.footer(cells);
  }
}

// ---------------------------------------------------------------------------
// The views beside the table.

QString Grid::fieldText(int record, const QString& field) const {
  // A field that is also a column shows formatted as in the table; one that is not is read from
  // the model as plain text.
  const int column = columnIndex(field);
  return column >= 0 ? cellText(record, column) : plainText(model_->value(record, field));
}

// The functions read order_ and picture_ when called, not now. The views thus follow a later sort,
// filter or setCardPicture without a new source, but they must not outlive the grid, whose pointer
// the functions hold.
RecordSource Grid::recordSource() {
  RecordSource s;
  s.count = [this] { return int(rows_->order_.size()); };
  s.record = [this](int position) { return rows_->order_[size_t(position)]; };
  s.text = [this](int record, const QString& field) { return fieldText(record, field); };
  s.picture = [this](int record) { return picture_ ? picture_(record) : QImage(); };
  return s;
}

RecordListModel* Grid::recordList() {
  // The banded and card views share this one list, so a single reload in refresh serves both.
  if (!records_) records_ = new RecordListModel(recordSource(), this);
  return records_;
}

void Grid::followListFocus(QAbstractItemView* list) {
  // Called after setModel, which gives the list the selection model connected here. syncing_ keeps
  // a position set by syncViews from coming back as a choice of the user.
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (!syncing_ && index.isValid()) setFocusedRecord(index.data(Qt::UserRole).toInt());
  });
}

BandedView* Grid::bandedView() {
  if (!banded_) {
    banded_ = new BandedView(recordSource(), this);
    banded_->setModel(recordList());
    banded_->hide();
    // Place 1 is right after the table and above the footer. The cast holds because the
    // constructor gives the grid a QVBoxLayout.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, banded_, 1);
    followListFocus(banded_);
  }
  return banded_;
}

CardView* Grid::cardView() {
  if (!cards_) {
    cards_ = new CardView(recordSource(), this);
    cards_->setModel(recordList());
    cards_->hide();
    static_cast<QBoxLayout*>(layout())->insertWidget(1, cards_, 1);
    followListFocus(cards_);
  }
  return cards_;
}

CarouselView* Grid::carouselView() {
  if (!carousel_) {
    // Needs the card view, which cardView() creates if it is not there yet.
    carousel_ = new CarouselView(*cardView(), recordSource(), this);
    carousel_->hide();
    static_cast<QBoxLayout*>(layout())->insertWidget(1, carousel_, 1);
    connect(carousel_, &CarouselView::positionChanged, this, [this](int position) {
      if (!syncing_ && position >= 0 && position < int(rows_->order_.size()))
        setFocusedRecord(rows_->order_[size_t(position)]);
    });
  }
  return carousel_;
}

void Grid::setBands(std::vector<GridBand> bands) { bandedView()->setBands(std::move(bands)); }

void Grid::setCardFields(std::vector<CardField> fields, QSize picture) {
  cardView()->setFields(std::move(fields), picture);
}

void Grid::setCardPicture(std::function<QImage(int)> picture) { picture_ = std::move(picture); }

QWidget* Grid::shownWidget() const {
  switch (shown_) {
    case View::Table: return view_;
    case View::Banded: return banded_;
    case View::Cards: return cardMode_ == CardMode::Carousel ? static_cast<QWidget*>(carousel_) : cards_;
  }
  return view_;
}

// Creates the wanted view first, as shownWidget returns its pointer and show() is called on it.
// The others are hidden and the footer is left to the table, whose columns it follows. The focus
// is then carried over, so the same record stays current.
void Grid::showView(View view) {
  if (view == View::Banded) bandedView();
  if (view == View::Cards) {
    cardView();
    if (cardMode_ == CardMode::Carousel) carouselView();
    else cards_->setMode(cardMode_);
  }
  shown_ = view;
  QWidget* shown = shownWidget();
  for (QWidget* w : {static_cast<QWidget*>(view_), static_cast<QWidget*>(banded_), static_cast<QWidget*>(cards_),
                     static_cast<QWidget*>(carousel_)})
    if (w && w != shown) w->hide();
  shown->show();
  footer_->setVisible(view == View::Table && rows_->footerSums_);
  syncViews();
}

void Grid::setCardMode(CardMode mode) {
  cardMode_ = mode;
  if (shown_ == View::Cards) showView(View::Cards);
}

void Grid::syncViews() {
  // Setting a list's position sends a focus change, which would come back through setFocusedRecord
  // and updateCounter's handler to here; the flag breaks that circle.
  if (syncing_) return;
  syncing_ = true;
  const int focused = focusedRecord();
  const int position = focused < 0 ? -1 : rows_->position_[size_t(focused)];
  for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(banded_), static_cast<QAbstractItemView*>(cards_)}) {
    if (!list || !list->model()) continue;
    // The lists have one row per place in order_, with no group rows. A position of -1 gives an
    // invalid index, and the list stays as it is.
    const QModelIndex index = list->model()->index(position, 0);
    if (index.isValid() && list->currentIndex() != index) {
      list->setCurrentIndex(index);
      list->scrollTo(index);
    }
  }
  if (carousel_ && position >= 0) carousel_->setPosition(position);
  syncing_ = false;
}

bool Grid::canEdit(const QModelIndex& index) const {
  if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable) || viewRowKind(index.row()) != RowKind::Data)
    return false;
  // A window's own delegate decides for itself; the shared check boxes,
  // buttons and labels open no editor.
  if (fieldDelegates_.value(columns_[size_t(index.column())].field.toLower())) return true;
  const EditorItem* item = itemOf_[size_t(index.column())];
  if (!item) return true;
  using K = EditorItem::Kind;
  return !item->readOnly && item->kind != K::CheckBox && item->kind != K::Button && item->kind != K::Label;
}

// Runs in the event filter, ahead of the view's own key handling. The current cell is changed
// first, and the same key then opens the editor in the new cell, so the first letter typed is not
// lost.
void Grid::moveToEditableCell(const QKeyEvent& key) {
  // An open editor takes its keys itself; these reach the view.
  const bool typed = !key.text().isEmpty() && key.text().at(0).isPrint() &&
                     !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (key.key() != Qt::Key_F2 && !typed) return;
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid() || canEdit(current)) return;
  // The row's first cell that may be edited, in the order shown.
  QHeaderView* header = view_->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int c = header->logicalIndex(visual);
    if (view_->isColumnHidden(c)) continue;
    const QModelIndex cell = rows_->index(current.row(), c);
    if (canEdit(cell)) {
      // NoUpdate moves the current cell without touching the selected rows.
      view_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
      return;
    }
  }
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_) {
    // A taller header may wrap captions onto more lines: narrower columns.
    if (event->type() == QEvent::Resize && header_->height() != headerHeight_) {
      headerHeight_ = header_->height();
      applyWidths();
    }
    return false;
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    moveToEditableCell(*key);
    // Alt+Down: the current column's header menu, below its header.
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
      // With no current cell the menu opens at the first shown column, and with none shown there
      // is no menu, though the key is still taken.
      const int column = view_->currentIndex().isValid() ? view_->currentIndex().column()
                                                         : (shownColumns().empty() ? -1 : shownColumns().front());
      if (column >= 0) {
        const QPoint at(header_->sectionViewportPosition(column), header_->height());
        showMenu(headerMenu(column), header_->mapToGlobal(at));
      }
      return true;
    }
    if (rowResize_ && (key->modifiers() & Qt::ControlModifier) &&
        (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
      // Two pixels per key press, within the limits of setRowHeight.
      setRowHeight(rowHeight() + (key->key() == Qt::Key_Plus ? 2 : -2));
      return true;
    }
    const int row = view_->currentIndex().row();
    if (row >= 0 && viewRowKind(row) == RowKind::Group) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // On a group row the right and left arrows open and close the group and go no further, so
      // they do not move the current cell there.
      if (key == Qt::Key_Plus || key == Qt::Key_Right) return setExpanded(row, true), true;
      if (key == Qt::Key_Minus || key == Qt::Key_Left) return setExpanded(row, false), true;
    }
  }
  if (watched == view_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // A click on a group row's sign opens or closes it.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = view_->indexAt(pos);
    if (index.isValid() && viewRowKind(index.row()) == RowKind::Group) {
      const QRect cell = view_->visualRect(index);
      // For a level 1 group whose cell starts at x = 0 the sign takes the pixels 16 to 31. A click
      // there is used up and does not select the row; a click elsewhere on the row goes on to the
      // view.
      const int sign = cell.x() + rows_->entries_[size_t(index.row())].level * kIndent;
      if (pos.x() >= sign && pos.x() < sign + kIndent) {
        toggle(index.row());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velora::grid
