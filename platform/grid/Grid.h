#pragma once
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/grid/GridModel.h"
#include "platform/grid/GridViews.h"

class QAbstractItemDelegate;
class QKeyEvent;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace velora::grid {

class EditorDelegate;
struct EditorItem;
class GridViewModel;
class FooterBar;
class GridHeader;
class RecordListModel;

// One column of a grid: what it shows and how.
struct GridColumn {
  QString caption{};
  QString field{};  // the model's field
  bool visible = true;
  int width = 64;
  Qt::Alignment alignment = {};  // empty: the editor's (left for plain text)
  QString editor{};              // a shared editor item's name; empty: plain text
  // The text of a cell's value, when the window shows it its own way
  // (MinutosAHoras for minutes); empty: as the editor shows it.
  std::function<QString(const QVariant&)> displayText{};
  // >= 0 groups the rows by this column, 0 outermost; a grouping column is
  // not shown among the cells (it is usually a hidden one).
  int groupIndex = -1;
  bool footerSum = false;  // the sum of the column in the footer
  bool groupSum = false;   // ... and in every group's footer
  // How a sum reads; empty: as a cell of the column would show it.
  std::function<QString(const QVariant&)> sumText{};
  // The model's field the sums add up, when it is not the column's own (a
  // sum placed under another column); empty: the column's field.
  QString sumField{};
  // Offered in the column chooser (off for helper columns such as colours).
  bool choosable = true;
};

// Receives the rows of a grid's view in order, every group expanded (see
// Grid::exportTo). Each list holds one text per shown column.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual void header(const QStringList& captions) = 0;
  virtual void groupRow(int level, const QString& text) = 0;  // "Caption: value"
  virtual void dataRow(const QStringList& cells) = 0;
  virtual void groupFooter(int level, const QStringList& cells) = 0;
  virtual void groupEnd(int level) { Q_UNUSED(level) }
  virtual void footer(const QStringList& cells) = 0;
};

// A list grid over an in-memory model: named columns that may use a shared
// cell editor, grouping by columns with expandable group rows, group-footer
// and footer sums, per-row colours, and a record counter "n de m" below;
// optionally sorting, filtering and grouping by the user, a column chooser,
// a row indicator, rows the user resizes and buttons that move the focus.
class Grid : public QWidget {
  Q_OBJECT
 public:
  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  GridModel& model() const { return *model_; }
  QTableView* tableView() const { return view_; }

  // Columns refer to the model's fields by name; set the fields first. New
  // columns drop the sort and the filters.
  void setColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& columns() const { return columns_; }
  int columnIndex(const QString& field) const;
  // Change a column, then call refresh().
  GridColumn& column(int index) { return columns_[size_t(index)]; }
  void refresh();

  // The columns shown as cells, in view order.
  std::vector<int> shownColumns() const;

  // The column's alignment, or its editor's.
  Qt::Alignment columnAlignment(int column) const;
  // The text a data cell shows (its editor's display text).
  QString cellText(int sourceRow, int column) const;
  // The footer's text under a column; empty without a sum.
  QString footerText(int column) const;

  // Rows of the view as they stand (collapsed groups hide their rows).
  int viewRowCount() const;
  enum class RowKind { Data, Group, GroupFooter };
  RowKind viewRowKind(int viewRow) const;
  int sourceRow(int viewRow) const;  // -1 for a group row or footer
  int viewRowOf(int sourceRow) const;  // -1 when hidden in a collapsed group
  // The text of a view cell: data as shown, "Caption: value" on a group row
  // (any column), a sum in a group footer.
  QString viewText(int viewRow, int column) const;
  bool isExpanded(int viewRow) const;
  void setExpanded(int viewRow, bool expanded);
  void expandAll();
  void collapseAll();

  // The focused record (a row of the model) and the counter "n de m" over
  // the records the view shows. Focusing a record a filter hides does
  // nothing.
  int focusedRecord() const;
  void setFocusedRecord(int sourceRow);
  QString recordCounterText() const;

  // Sorting and filtering by the user (off by default): a click on a
  // column's header sorts by it, a second click reverses the order; the
  // filter list keeps the records with one of the column's texts, or all of
  // them ("(Todos)"). Within groups when the grid groups.
  void setUserSortAndFilter(bool on);
  bool userSortAndFilter() const { return userSort_ && userFilter_; }
  // Either of them alone.
  void setUserSort(bool on);
  bool userSort() const { return userSort_; }
  // The filter list drops down from an arrow at the right of each header,
  // and is on the header's menu.
  void setUserFilter(bool on);
  bool userFilter() const { return userFilter_; }
  void sortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
  void clearSort();
  int sortColumn() const { return sortColumn_; }
  Qt::SortOrder sortOrder() const { return sortOrder_; }
  // Keeps only the records whose cell text in the column is the text.
  void setFilter(int column, const QString& text);
  void clearFilter(int column);
  void clearFilters();
  bool isFiltered(int column) const { return filters_.count(column) > 0; }
  // Records the view shows (all of them unless a filter hides some).
  int shownRecordCount() const;

  // The column chooser (off by default): the header's menu lists the
  // choosable columns under "Columnas", each shown or hidden by a tick. The
  // last column shown stays.
  void setColumnChooser(bool on);
  bool columnChooser() const { return chooser_; }
  // Shows or hides a column; false when it would hide the last one shown.
  bool setColumnVisible(int column, bool visible);

  // Grouping by the user (off by default): the header's menu groups by its
  // column ("Agrupar por esta columna", the innermost level) and drops every
  // grouping, the window's own included ("Desagrupar"). Group footers show
  // the sums of the groupSum columns.
  void setUserGrouping(bool on);
  bool userGrouping() const { return userGrouping_; }
  void groupBy(int column);
  void ungroupAll();
  bool isGrouped() const;

  // The header's menu of a column, as a right click on the header or
  // Alt+Down in the grid shows it: the filter list, grouping and the column
  // chooser, those that are on. The caller owns it; null when it would be
  // empty.
  QMenu* headerMenu(int column);

  // A narrow column at the left marking the focused row (off by default).
  void setRowIndicator(bool on);
  bool rowIndicator() const { return rowIndicator_; }
  // Rows the user makes taller or shorter (off by default): dragging a row's
  // lower edge in the left column, or Ctrl++ and Ctrl+- in the grid, sets
  // the height of every row, kept over reloads.
  void setUserRowResize(bool on);
  bool userRowResize() const { return rowResize_; }
  int rowHeight() const;
  void setRowHeight(int pixels);

  // Buttons beside the counter that move the focus to the first, previous,
  // next and last record shown (off by default).
  void setMoveButtons(bool on);
  enum class Move { First, Prior, Next, Last };
  void moveFocus(Move move);
  QToolButton* moveButton(Move move) const;

  // Several records may be selected at once, with Shift and Ctrl (off by
  // default: only the focused one).
  void setMultiSelect(bool on);
  // The selected records in view order; the focused one when none is.
  std::vector<int> selectedRecords() const;

  // The menu a right click on a record shows, once the record is focused
  // (unless it is among the selected ones); the window adds its actions. A
  // menu without actions shows nothing.
  QMenu* rowMenu();

  // A delegate of the window's own for the column showing this field (the
  // model's field name, without regard to case), in place of the one its
  // editor would get; it stays across new columns. Null drops it.
  void setFieldDelegate(const QString& field, QAbstractItemDelegate* delegate);

  // Widths that fit the captions, every cell's text and the sums.
  void fitColumnsToContents();
  // The least width a column is shown at: its caption whole (on the
  // header's lines when it wraps its captions) beside the sort indicator and
  // the filter arrow, whichever are on. A narrower width given or dragged is
  // widened to it; a window too narrow for its columns scrolls.
  int minimumColumnWidth(int column) const;
  // A column's caption as its header shows it now ("…" where it is cut, a
  // line break where the header breaks it).
  QString shownCaption(int column) const;
  // The width each line of a column's caption may take beside its filter
  // arrow (the section's width when the arrows are off).
  int captionRoom(int column) const;

  // Views beside the table, over the same records, focused record and
  // counter: the banded view (setBands first) and the card view
  // (setCardFields first) in one of its three modes. Table by default.
  enum class View { Table, Banded, Cards };
  void setBands(std::vector<GridBand> bands);
  void setCardFields(std::vector<CardField> fields, QSize picture = QSize(252, 147));
  // A card's picture, asked for when the card is painted (the window keeps
  // its own cache); none: the cards show an empty box.
  void setCardPicture(std::function<QImage(int record)> picture);
  void showView(View view);
  View shownView() const { return shown_; }
  void setCardMode(CardMode mode);
  CardMode cardMode() const { return cardMode_; }
  // The views, created on first use; the one shown takes the focus.
  BandedView* bandedView();
  CardView* cardView();
  CarouselView* carouselView();
  QWidget* shownWidget() const;

  // The view for an export: header, then every row with all groups
  // expanded, group footers and the footer where the view has sums. The
  // banded view exports its cells band by band and the card view its text
  // fields in card order, a line per record.
  void exportTo(ExportSink& sink) const;
  // The records exportTo sends as data rows, in that order.
  std::vector<int> exportedRecords() const;
  // How many rows exportTo sends, header included.
  qint64 exportLineCount() const;

 signals:
  void focusedRecordChanged(int sourceRow);
  void recordDoubleClicked(int sourceRow);
  // The same double click with the column (an index into columns()) it hit.
  void cellDoubleClicked(int sourceRow, int column);
  void editorButtonClicked(int sourceRow, int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class GridViewModel;
  friend class FooterBar;
  friend class GridHeader;
  QString valueText(int column, const QVariant& value) const;
  QString sumText(int column, const QVariant& sum) const;
  void applyDelegates();
  void applyColumns();  // hidden columns, widths, group-row spans, footer
  void applyWidths();
  // A key that starts editing (F2 or a typed character) on a row-selection
  // grid whose current column cannot be edited goes to the row's first cell
  // that can.
  void moveToEditableCell(const QKeyEvent& key);
  bool canEdit(const QModelIndex& index) const;
  void updateCounter();
  void toggle(int viewRow);
  void addFilterActions(QMenu& menu, int column);
  void showMenu(QMenu* menu, const QPoint& globalPos);
  void updateLeftColumn();
  bool passesFilters(int sourceRow) const;
  RecordSource recordSource();
  RecordListModel* recordList();
  void followListFocus(QAbstractItemView* list);
  void syncViews();
  QString fieldText(int record, const QString& field) const;

  GridModel* model_;
  std::vector<GridColumn> columns_;
  std::vector<int> fieldOf_;  // column -> model field
  std::vector<int> sumFieldOf_;  // column -> the model field its sums add
  std::vector<const EditorItem*> itemOf_;  // column -> its shared editor
  std::vector<EditorDelegate*> delegates_;
  GridViewModel* rows_;
  QTableView* view_;
  FooterBar* footer_;
  QLabel* counter_;
  QToolButton* moveButtons_[4];
  QMenu* rowMenu_ = nullptr;
  GridHeader* header_;
  bool userSort_ = false;
  bool userFilter_ = false;
  bool chooser_ = false;
  bool userGrouping_ = false;
  bool rowIndicator_ = false;
  bool rowResize_ = false;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::map<int, QString> filters_;  // column -> the text kept
  QHash<QString, QPointer<QAbstractItemDelegate>> fieldDelegates_;  // by lower-case field
  View shown_ = View::Table;
  CardMode cardMode_ = CardMode::Columns;
  RecordListModel* records_ = nullptr;
  BandedView* banded_ = nullptr;
  CardView* cards_ = nullptr;
  CarouselView* carousel_ = nullptr;
  std::function<QImage(int)> picture_;
  bool syncing_ = false;
  bool applyingWidths_ = false;
  int headerHeight_ = -1;
  mutable QHash<QString, int> captionWidths_;  // caption, lines and font -> width
};

}  // namespace velora::grid
