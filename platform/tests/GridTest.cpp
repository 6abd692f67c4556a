#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QDate>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/grid/EditRepository.h"
#include "platform/grid/EditorDelegate.h"
#include "platform/grid/Grid.h"
#include "testing/DialogScript.h"
#include "testing/GridFixture.h"
#include "testing/QtPrinters.h"

namespace {
using velora::grid::EditRepository;
using velora::grid::Grid;
using velora::grid::GridColumn;
using Kind = Grid::RowKind;

// The view's rows as "G text", "D name", "F sum" lines.
QStringList rowsOf(const Grid& g) {
  QStringList out;
  const int name = g.columnIndex("Nombre"), minutes = g.columnIndex("Minutos");
  for (int r = 0; r < g.viewRowCount(); ++r) {
    switch (g.viewRowKind(r)) {
      case Kind::Group: out << "G " + g.viewText(r, name); break;
      case Kind::Data: out << "D " + g.viewText(r, name) + " " + g.viewText(r, minutes); break;
      case Kind::GroupFooter: out << "F " + g.viewText(r, minutes); break;
    }
  }
  return out;
}

TEST(Grid, GroupsByHiddenColumnWithSumsAndCollapses) {
  auto g = velora::testing::groupedGrid();
  QAbstractItemModelTester tester(g->tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester source(&g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(rowsOf(*g), QStringList({"G Departamento: Almacén", "D =1+1 01:01", "F 01:01", "G Departamento: Ventas",
                                     "D Peña 01:30", "D <b>x</b> & y 00:30", "F 02:00"}));
  EXPECT_EQ(g->footerText(g->columnIndex("Minutos")), "03:01");
  EXPECT_TRUE(g->tableView()->isColumnHidden(g->columnIndex("Departamento")));

  g->setExpanded(3, false);
  EXPECT_EQ(rowsOf(*g), QStringList({"G Departamento: Almacén", "D =1+1 01:01", "F 01:01", "G Departamento: Ventas"}));
  EXPECT_FALSE(g->isExpanded(3));
  g->setExpanded(0, false);
  EXPECT_EQ(rowsOf(*g), QStringList({"G Departamento: Almacén", "G Departamento: Ventas"}));
  g->setExpanded(1, true);
  EXPECT_EQ(rowsOf(*g), QStringList({"G Departamento: Almacén", "G Departamento: Ventas", "D Peña 01:30",
                                     "D <b>x</b> & y 00:30", "F 02:00"}));
  g->collapseAll();
  EXPECT_EQ(g->viewRowCount(), 2);
  g->expandAll();
  EXPECT_EQ(g->viewRowCount(), 7);
}

TEST(Grid, ChangesRegroupAndResum) {
  auto g = velora::testing::groupedGrid();
  QAbstractItemModelTester tester(g->tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  g->setExpanded(3, false);  // Ventas
  // A new row in a collapsed group keeps it collapsed and counts in its sums.
  g->model().appendRow({"Ventas", "Nuevo", 5});
  EXPECT_EQ(rowsOf(*g), QStringList({"G Departamento: Almacén", "D =1+1 01:01", "F 01:01", "G Departamento: Ventas"}));
  EXPECT_EQ(g->footerText(g->columnIndex("Minutos")), "03:06");
  // A changed minute count changes both sums; a changed group moves the row.
  g->model().setValue(2, g->model().fieldIndex("Minutos"), 121);
  EXPECT_EQ(g->viewText(2, g->columnIndex("Minutos")), "02:01");
  EXPECT_EQ(g->footerText(g->columnIndex("Minutos")), "04:06");
  g->model().setValue(2, g->model().fieldIndex("Departamento"), "Compras");
  EXPECT_EQ(g->viewText(0, 0), "Departamento: Compras");
  EXPECT_EQ(g->viewRowCount(), 4);  // Compras (row, data, footer) and Ventas, still collapsed
}

TEST(Grid, RecordCounterFollowsTheFocusedRecord) {
  auto g = velora::testing::groupedGrid();
  // The first record in view order is focused after loading.
  EXPECT_EQ(g->recordCounterText(), "1 de 3");
  EXPECT_EQ(g->focusedRecord(), 2);
  g->setExpanded(3, false);
  // Focusing a record of a collapsed group opens the group.
  g->setFocusedRecord(1);
  EXPECT_EQ(g->recordCounterText(), "3 de 3");
  EXPECT_TRUE(g->isExpanded(3));
  EXPECT_EQ(g->findChild<QLabel*>("lblRegistros")->text(), "3 de 3");
  g->model().clear();
  EXPECT_EQ(g->recordCounterText(), "0 de 0");
}

TEST(Grid, RowColoursAndColumnWidths) {
  auto g = velora::testing::groupedGrid();
  g->model().setRowColors(0, QColor(Qt::yellow), QColor(Qt::red));
  const int peña = g->viewRowOf(0);
  const QModelIndex cell = g->tableView()->model()->index(peña, g->columnIndex("Nombre"));
  EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  // Without a text colour of its own, a coloured row's text stays readable.
  g->model().setRowColors(0, QColor(Qt::darkBlue));
  EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));

  const int name = g->columnIndex("Nombre");
  g->column(name).width = 10;
  g->refresh();
  g->model().setValue(1, g->model().fieldIndex("Nombre"), QString(80, QChar('W')));
  g->fitColumnsToContents();
  const QFontMetrics fm(g->tableView()->font());
  EXPECT_GE(g->tableView()->columnWidth(name), fm.horizontalAdvance(QString(80, QChar('W'))));
  EXPECT_EQ(g->columns()[size_t(name)].width, g->tableView()->columnWidth(name));
}

TEST(Grid, ButtonAndCheckBoxEditorsAnswerClicks) {
  auto g = velora::testing::groupedGrid();
  g->model().setFields({"Departamento", "Nombre", "Minutos", "Activo"});
  g->model().setRows({{{"Ventas", "Peña", 90, 1}, {}, {}}, {{"Ventas", "Ruiz", 30, 0}, {}, {}}});
  g->model().setEditable("Activo", true);
  auto columns = g->columns();
  columns.push_back({.caption = "Activo", .field = "Activo", .width = 40, .editor = "cxEditRepositoryCheckBox"});
  columns.push_back({.caption = "Ver", .field = "Nombre", .width = 40, .editor = "cxEditRepositoryButton"});
  g->setColumns(columns);
  g->resize(400, 300);
  g->show();
  QSignalSpy clicked(g.get(), &Grid::editorButtonClicked);
  const auto click = [&](int sourceRow, int column) {
    const QRect rect = g->tableView()->visualRect(g->tableView()->model()->index(g->viewRowOf(sourceRow), column));
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, rect.center());
  };
  click(1, 4);
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked[0][0].toInt(), 1);
  EXPECT_EQ(clicked[0][1].toInt(), 4);
  EXPECT_EQ(g->cellText(1, 4), "");  // a button-only cell shows no text
  // A check box toggles its value and keeps it a number.
  click(0, 3);
  click(1, 3);
  EXPECT_EQ(g->model().value(0, "Activo"), QVariant(0));
  EXPECT_EQ(g->model().value(1, "Activo"), QVariant(1));
  EXPECT_EQ(g->cellText(1, 3), "Sí");
}

// A plain list: key, name, amount.
std::unique_ptr<Grid> plainGrid() {
  auto g = std::make_unique<Grid>();
  g->model().setFields({"Clave", "Nombre", "Monto"});
  g->model().appendRow({3, "Beta", 10.5});
  g->model().appendRow({1, "alfa", 2});
  g->model().appendRow({2, "Beta", 7});
  g->model().appendRow({4, "Gama", 1});
  g->setColumns({{"Clave", "Clave"}, {"Nombre", "Nombre"}, {"Monto", "Monto", true, 64, {}, {}, {}, -1, true}});
  return g;
}

QList<int> keysInView(const Grid& g) {
  QList<int> keys;
  for (int r = 0; r < g.viewRowCount(); ++r)
    if (g.viewRowKind(r) == Kind::Data) keys << g.model().value(g.sourceRow(r), 0).toInt();
  return keys;
}

TEST(Grid, UserSortsByHeaderClicksAndFiltersByText) {
  auto g = plainGrid();
  QAbstractItemModelTester tester(g->tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QHeaderView* header = g->tableView()->horizontalHeader();
  const auto click = [&](int column) { emit header->sectionClicked(column); };

  click(1);  // off: nothing moves
  EXPECT_EQ(keysInView(*g), QList<int>({3, 1, 2, 4}));
  g->setUserSortAndFilter(true);
  click(1);  // by name, texts without regard to case, ties in load order
  EXPECT_EQ(keysInView(*g), QList<int>({1, 3, 2, 4}));
  click(1);  // reversed
  EXPECT_EQ(keysInView(*g), QList<int>({4, 3, 2, 1}));
  click(0);
  EXPECT_EQ(keysInView(*g), QList<int>({1, 2, 3, 4}));
  EXPECT_EQ(g->sortColumn(), 0);

  g->setFocusedRecord(3);  // key 4
  g->setFilter(1, "Beta");
  EXPECT_EQ(keysInView(*g), QList<int>({2, 3}));
  EXPECT_EQ(g->shownRecordCount(), 2);
  // The focused record went with the filter: the first shown one takes it,
  // and the counter and the sums count what is shown.
  EXPECT_EQ(g->focusedRecord(), 2);
  EXPECT_EQ(g->recordCounterText(), "1 de 2");
  EXPECT_EQ(g->footerText(2), "17.5");
  EXPECT_EQ(g->exportLineCount(), 1 + 2 + 1);
  // A record the filter hides cannot take the focus.
  g->setFocusedRecord(1);
  EXPECT_EQ(g->focusedRecord(), 2);
  EXPECT_EQ(g->viewRowOf(1), -1);

  g->clearFilter(1);
  EXPECT_EQ(keysInView(*g), QList<int>({1, 2, 3, 4}));
  // A removed record leaves the sorted view; the focus stays on a record.
  QAbstractItemModelTester source(&g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  g->model().removeRow(1);  // key 1
  EXPECT_EQ(keysInView(*g), QList<int>({2, 3, 4}));
  EXPECT_GE(g->focusedRecord(), 0);
  // A changed value of the sort column moves its row.
  g->model().setValue(0, 0, 9);  // key 3 becomes 9
  EXPECT_EQ(keysInView(*g), QList<int>({2, 4, 9}));
  g->model().setValue(0, 0, 3);
  g->model().appendRow({1, "alfa", 2});
  // New columns start unsorted and unfiltered.
  g->setFilter(1, "Gama");
  g->setColumns(g->columns());
  EXPECT_EQ(keysInView(*g), QList<int>({3, 2, 4, 1}));  // load order
  EXPECT_EQ(g->sortColumn(), -1);
  EXPECT_FALSE(g->isFiltered(1));
}

// A menu's entries as their texts, separators left out.
QStringList entries(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

QAction* entry(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The menu that popped up (closed once read), or its absence.
QStringList poppedUp() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {"(ninguno)"};
  const QStringList out = entries(menu);
  menu->close();
  return out;
}

TEST(Grid, FiltersWithoutSortingDropFromTheHeadersArrowAndByKeyboard) {
  auto g = plainGrid();
  g->resize(400, 300);
  g->show();
  QHeaderView* header = g->tableView()->horizontalHeader();
  EXPECT_EQ(g->headerMenu(1), nullptr);  // nothing on: no menu
  g->setUserFilter(true);
  EXPECT_FALSE(g->userSort());
  EXPECT_FALSE(g->userSortAndFilter());
  emit header->sectionClicked(1);  // filters only: a header click sorts nothing
  EXPECT_EQ(keysInView(*g), QList<int>({3, 1, 2, 4}));
  EXPECT_EQ(g->sortColumn(), -1);

  std::unique_ptr<QMenu> menu(g->headerMenu(1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu.get()), QStringList({"(Todos)", "alfa", "Beta", "Gama"}));
  entry(menu.get(), "Beta")->trigger();
  EXPECT_EQ(keysInView(*g), QList<int>({3, 2}));
  menu.reset(g->headerMenu(1));
  EXPECT_TRUE(entry(menu.get(), "Beta")->isChecked());
  entry(menu.get(), "(Todos)")->trigger();
  EXPECT_EQ(keysInView(*g), QList<int>({3, 1, 2, 4}));

  // A click on the arrow at the header's right drops the list; a click
  // elsewhere on the header does not.
  const int right = header->sectionViewportPosition(1) + header->sectionSize(1);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(right - 8, header->height() / 2));
  EXPECT_EQ(poppedUp(), QStringList({"(Todos)", "alfa", "Beta", "Gama"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 4, header->height() / 2));
  EXPECT_EQ(poppedUp(), QStringList({"(ninguno)"}));
  // Alt+Down on a cell drops its column's list.
  g->setFocusedRecord(0);
  g->tableView()->setCurrentIndex(g->tableView()->model()->index(0, 2));
  QTest::keyClick(g->tableView(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(poppedUp(), QStringList({"(Todos)", "1", "2", "7", "10.5"}));

  g->setUserSortAndFilter(true);  // both
  EXPECT_TRUE(g->userSort() && g->userFilter());
  emit header->sectionClicked(1);
  EXPECT_EQ(keysInView(*g), QList<int>({1, 3, 2, 4}));
}

// The captions the daily review cut at 1024 pixels: with the filter arrows
// and the sort indicator on, none is cut, however narrow the window made
// its columns; a window too narrow for all of them scrolls.
TEST(Grid, ACaptionIsNeverCutByItsArrowsAndANarrowWindowScrolls) {
  const QStringList captions = {"Calendario", "Clave", "Entrada", "Salida", "Retardo", "Tolerancia", "Tipo",
                                "Status Puntualidad", "Tiempo Extra Autorizado"};
  for (const bool wraps : {false, true}) {
    Grid g;
    g.model().setFields(captions);
    std::vector<GridColumn> columns;
    for (const QString& c : captions) columns.push_back({c, c, true, 20});  // far too narrow
    g.setColumns(columns);
    g.model().appendRow({"01/02/2024", 12, "08:00", "17:00", 5, 10, "Normal", "A tiempo", "01:00"});
    g.setUserSortAndFilter(true);
    if (wraps) {
      // Captions on two header lines, as the reports show them.
      g.tableView()->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
      g.tableView()->horizontalHeader()->setFixedHeight(38);
    }
    g.resize(400, 300);
    g.show();
    QApplication::processEvents();
    const auto check = [&](const char* when) {
      for (int c = 0; c < int(captions.size()); ++c) {
        EXPECT_TRUE(velora::testing::captionWhole(g, c)) << when << " wraps=" << wraps;
        EXPECT_GE(g.tableView()->columnWidth(c), g.minimumColumnWidth(c)) << when;
      }
    };
    check("as given");
    g.fitColumnsToContents();
    check("fitted");
    // At its least width a wrapping header breaks the caption between its
    // lines, each clear of the arrow.
    EXPECT_EQ(g.shownCaption(8).contains('\n'), wraps);
    // A user's drag narrower than the caption goes back to its least width.
    g.tableView()->horizontalHeader()->resizeSection(5, 10);
    check("dragged");
    g.setFilter(5, "10");  // a filtered caption is drawn bold
    check("filtered");
    EXPECT_GT(g.tableView()->horizontalScrollBar()->maximum(), 0) << wraps;
    if (wraps) {
      // Two lines take less room than one.
      const QFontMetrics fm(g.tableView()->horizontalHeader()->font());
      EXPECT_LT(g.minimumColumnWidth(8), fm.horizontalAdvance(captions[8]) + 40);
    }
  }
}

TEST(Grid, TheColumnChooserShowsAndHidesColumnsButNeverTheLast) {
  auto g = plainGrid();
  auto columns = g->columns();
  columns[0].visible = false;  // hidden at the start: still offered
  GridColumn colour{"Color", "Monto"};
  colour.visible = false;
  colour.choosable = false;
  columns.push_back(colour);
  g->setColumns(columns);
  g->setColumnChooser(true);
  std::unique_ptr<QMenu> menu(g->headerMenu(1));
  ASSERT_NE(menu, nullptr);
  QMenu* chooser = menu->findChild<QMenu*>("mnuColumnas");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(entries(chooser), QStringList({"Clave", "Nombre", "Monto"}));
  EXPECT_FALSE(entry(chooser, "Clave")->isChecked());
  entry(chooser, "Clave")->trigger();
  EXPECT_FALSE(g->tableView()->isColumnHidden(0));
  entry(chooser, "Monto")->trigger();
  EXPECT_TRUE(g->tableView()->isColumnHidden(2));
  EXPECT_EQ(g->shownColumns(), std::vector<int>({0, 1}));
  g->setColumnVisible(0, false);
  EXPECT_FALSE(g->setColumnVisible(1, false));  // the last one shown stays
  EXPECT_EQ(g->shownColumns(), std::vector<int>({1}));
  EXPECT_FALSE(g->tableView()->isColumnHidden(1));
  // The chooser's state survives a reload.
  g->model().appendRow({5, "Delta", 3});
  EXPECT_EQ(g->shownColumns(), std::vector<int>({1}));
}

TEST(Grid, TheUserGroupsByAColumnWithGroupSumsAndUngroupsEverything) {
  auto g = plainGrid();
  g->column(2).groupSum = true;
  g->refresh();
  g->setUserGrouping(true);
  std::unique_ptr<QMenu> menu(g->headerMenu(1));
  EXPECT_EQ(entries(menu.get()), QStringList({"Agrupar por esta columna", "Desagrupar"}));
  EXPECT_FALSE(entry(menu.get(), "Desagrupar")->isEnabled());
  entry(menu.get(), "Agrupar por esta columna")->trigger();
  QStringList rows;
  for (int r = 0; r < g->viewRowCount(); ++r)
    rows << QString::number(int(g->viewRowKind(r))) + " " + g->viewText(r, g->viewRowKind(r) == Kind::Data ? 0 : 2);
  EXPECT_EQ(rows, QStringList({"1 Nombre: alfa", "0 1", "2 2", "1 Nombre: Beta", "0 3", "0 2", "2 17.5",
                               "1 Nombre: Gama", "0 4", "2 1"}));
  EXPECT_TRUE(g->tableView()->isColumnHidden(1));
  EXPECT_EQ(g->footerText(2), "20.5");
  // A second column groups inside the first.
  g->groupBy(0);
  EXPECT_EQ(g->columns()[0].groupIndex, 1);
  EXPECT_EQ(g->viewText(1, 2), "Clave: 1");
  // The last column shown never goes into the group rows.
  g->groupBy(2);
  EXPECT_EQ(g->columns()[2].groupIndex, -1);
  menu.reset(g->headerMenu(2));
  entry(menu.get(), "Desagrupar")->trigger();
  EXPECT_FALSE(g->isGrouped());
  EXPECT_EQ(keysInView(*g), QList<int>({3, 1, 2, 4}));
  EXPECT_EQ(g->viewRowCount(), 4);
  EXPECT_EQ(g->shownColumns(), std::vector<int>({0, 1, 2}));

  // A window's own grouping goes too; its hidden column stays hidden.
  auto grouped = velora::testing::groupedGrid();
  grouped->ungroupAll();
  EXPECT_EQ(grouped->viewRowCount(), 3);
  EXPECT_EQ(grouped->shownColumns(), std::vector<int>({1, 2}));
}

TEST(Grid, ASumMayAddAnotherFieldUnderItsColumn) {
  auto g = velora::testing::groupedGrid();
  // The time column shows minutes but sums a field of its own.
  g->model().setFields({"Departamento", "Nombre", "Minutos", "Extra"});
  std::vector<velora::grid::GridModel::Row> rows;
  rows.push_back({{"Ventas", "Peña", 90, 30}, {}, {}});
  rows.push_back({{"Ventas", "Ruiz", 30, QVariant()}, {}, {}});
  rows.push_back({{"Almacén", "Sosa", 61, 15}, {}, {}});
  g->model().setRows(std::move(rows));
  const int minutes = g->columnIndex("Minutos");
  g->column(minutes).sumField = "Extra";
  g->refresh();
  EXPECT_EQ(g->footerText(minutes), "00:45");
  EXPECT_EQ(g->viewText(2, minutes), "00:15");  // Almacén's group footer
  EXPECT_EQ(g->viewText(6, minutes), "00:30");  // Ventas'
  // A change of the summed field sums again.
  g->model().setValue(1, 3, 60);
  EXPECT_EQ(g->footerText(minutes), "01:45");
  // An unknown field sums to nothing rather than to another column.
  g->column(minutes).sumField = "NoExiste";
  g->refresh();
  EXPECT_EQ(g->footerText(minutes), "00:00");
}

TEST(Grid, TheRowIndicatorFollowsTheFocusAndRowsResizeTogether) {
  auto g = plainGrid();
  g->resize(400, 300);
  g->show();
  QHeaderView* left = g->tableView()->verticalHeader();
  QAbstractItemModel* rows = g->tableView()->model();
  EXPECT_FALSE(left->isVisibleTo(g.get()));
  g->setRowIndicator(true);
  EXPECT_TRUE(left->isVisibleTo(g.get()));
  g->setFocusedRecord(2);
  const auto marks = [&] {
    QStringList out;
    for (int r = 0; r < rows->rowCount(); ++r) out << rows->headerData(r, Qt::Vertical).toString();
    return out;
  };
  EXPECT_EQ(marks(), QStringList({"", "", QString(QChar(0x25B6)), ""}));
  QTest::keyClick(g->tableView(), Qt::Key_Up);
  EXPECT_EQ(marks(), QStringList({"", QString(QChar(0x25B6)), "", ""}));

  const int start = g->rowHeight();
  left->resizeSection(1, start + 10);  // the user drags a row's edge: nothing moves while off
  EXPECT_EQ(g->rowHeight(), start);
  left->resizeSection(1, start);
  g->setUserRowResize(true);
  EXPECT_EQ(left->sectionResizeMode(0), QHeaderView::Interactive);
  left->resizeSection(1, start + 10);
  EXPECT_EQ(g->rowHeight(), start + 10);
  for (int r = 0; r < rows->rowCount(); ++r) EXPECT_EQ(g->tableView()->rowHeight(r), start + 10) << r;
  // By keyboard, and kept over a reload.
  QTest::keyClick(g->tableView(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(g->rowHeight(), start + 8);
  g->model().appendRow({5, "Delta", 3});
  for (int r = 0; r < rows->rowCount(); ++r) EXPECT_EQ(g->tableView()->rowHeight(r), start + 8) << r;
  // Never so low that a line of text is cut.
  g->setRowHeight(1);
  EXPECT_GE(g->rowHeight(), g->tableView()->fontMetrics().height());
}

// Rows of the rectangle holding ink: pixels far from its background (the
// focused row is highlighted, its text light on dark).
QList<int> inkRows(const QImage& image, const QRect& rect) {
  QList<int> out;
  const QColor paper = image.pixelColor(rect.right() - 1, rect.top() + 1);
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (std::abs(qGray(image.pixel(x, y)) - qGray(paper.rgb())) > 60) {
        out << y;
        break;
      }
  return out;
}

// Separate runs of ink rows: one per line of text.
int bands(const QList<int>& rows) {
  int n = 0;
  for (int i = 0; i < rows.size(); ++i)
    if (i == 0 || rows[i] != rows[i - 1] + 1) ++n;
  return n;
}

TEST(Grid, CellsWithLineBreaksShowTheirLinesWithinTheRowsHeight) {
  using velora::grid::cellLines;
  const struct {
    QString text;
    QStringList lines;
  } cases[] = {
      {"a", {"a"}},
      {"a\n\rb", {"a", "b"}},  // line feed then carriage return: one break
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(cellLines(c.text), c.lines) << c.text.toStdString();

  auto g = std::make_unique<Grid>();
  g->model().setFields({"Clave", "Dia"});
  g->model().appendRow({1, "XXXX\n\rXXXX"});
  g->model().appendRow({2, QString()});
  g->setColumns({{"Clave", "Clave"}, {"Dia", "Dia", true, 90, {}, "cxEditRepositoryLabel"}});
  g->setUserRowResize(true);
  const int line = g->tableView()->fontMetrics().height();
  g->setRowHeight(2 * line + 12);
  g->resize(300, 200);
  g->show();
  QTableView* view = g->tableView();
  const auto cell = [&](int row) { return view->visualRect(view->model()->index(row, 1)).adjusted(1, 1, -1, -1); };
  QImage image = view->viewport()->grab().toImage();
  // Two lines, one under the other, the block centred as the label centres.
  const QList<int> ink = inkRows(image, cell(0));
  EXPECT_EQ(bands(ink), 2);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.last() - ink.first(), line);
  EXPECT_NEAR(ink.first() - cell(0).top(), cell(0).bottom() - ink.last(), 4);
  EXPECT_EQ(g->rowHeight(), 2 * line + 12);  // the row did not grow to its text

  // A row lower than the text: the first line shows, nothing spills below.
  g->model().setValue(0, 1, "XXXX\n\rXXXX\n\rXXXX");
  g->setRowHeight(line + 4);
  image = view->viewport()->grab().toImage();
  EXPECT_EQ(bands(inkRows(image, cell(0))), 1);
  EXPECT_TRUE(inkRows(image, cell(1)).isEmpty());
  EXPECT_EQ(g->rowHeight(), line + 4);

  // A line wider than the centred cell shows its start, not its middle.
  g->setRowHeight(2 * line + 12);
  g->model().setValue(0, 1, "X" + QString(30, ' ') + "X\n\rX");
  image = view->viewport()->grab().toImage();
  const QRect c0 = cell(0);
  int left = c0.right();
  for (int y = c0.top(); y < c0.top() + c0.height() / 2; ++y)
    for (int x = c0.left(); x <= c0.right(); ++x)
      if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(c0.right() - 1, c0.top() + 1))) > 60) {
        left = std::min(left, x);
        break;
      }
  EXPECT_LE(left - c0.left(), 6);

  // Fitting the widths measures the widest line, not the whole text.
  g->model().setValue(0, 1, "WWWWWWWW\n\rW");
  g->fitColumnsToContents();
  const int multi = g->columns()[1].width;
  g->model().setValue(0, 1, "WWWWWWWW");
  g->fitColumnsToContents();
  EXPECT_EQ(multi, g->columns()[1].width);
}

TEST(Grid, MoveButtonsWalkTheShownRecords) {
  auto g = plainGrid();
  EXPECT_FALSE(g->moveButton(Grid::Move::Next)->isVisibleTo(g.get()));
  g->setMoveButtons(true);
  EXPECT_TRUE(g->moveButton(Grid::Move::Next)->isVisibleTo(g.get()));
  g->sortBy(0, Qt::DescendingOrder);  // 4 3 2 1
  // Sorting keeps the focused record (key 3, loaded first).
  EXPECT_EQ(g->recordCounterText(), "2 de 4");
  g->moveFocus(Grid::Move::First);
  const struct {
    Grid::Move move;
    int key;
    const char* counter;
  } steps[] = {{Grid::Move::Next, 3, "2 de 4"},  {Grid::Move::Last, 1, "4 de 4"},  {Grid::Move::Next, 1, "4 de 4"},
               {Grid::Move::Prior, 2, "3 de 4"}, {Grid::Move::First, 4, "1 de 4"}, {Grid::Move::Prior, 4, "1 de 4"}};
  for (const auto& step : steps) {
    QTest::mouseClick(g->moveButton(step.move), Qt::LeftButton);
    EXPECT_EQ(g->model().value(g->focusedRecord(), 0).toInt(), step.key);
    EXPECT_EQ(g->recordCounterText(), step.counter);
  }
  g->model().clear();
  g->moveFocus(Grid::Move::Last);  // nothing to move to
  EXPECT_EQ(g->focusedRecord(), -1);
}

TEST(Grid, SeveralRecordsAreSelectedOnlyWhenAskedAndARightClickFocusesItsRecord) {
  auto g = plainGrid();
  g->resize(400, 300);
  g->show();
  QTableView* view = g->tableView();
  const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(view->model()->index(row, 1)).center());
  };
  click(0, {});
  click(2, Qt::ControlModifier);
  EXPECT_EQ(g->selectedRecords(), std::vector<int>({2}));  // one at a time by default
  g->setMultiSelect(true);
  click(0, {});
  click(2, Qt::ControlModifier);
  click(3, Qt::ControlModifier);
  EXPECT_EQ(g->selectedRecords(), std::vector<int>({0, 2, 3}));
  EXPECT_EQ(g->focusedRecord(), 3);

  // The row menu: no actions, no menu; with one, a right click on another
  // record focuses it before the menu shows.
  QAction* action = g->rowMenu()->addAction("Suprimir");
  bool shown = false;
  QObject::connect(g->rowMenu(), &QMenu::aboutToShow, g->rowMenu(), [&] {
    shown = true;
    QTimer::singleShot(0, g->rowMenu(), &QMenu::close);
  });
  const QPoint second = view->visualRect(view->model()->index(1, 1)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, second, view->viewport()->mapToGlobal(second));
  QApplication::sendEvent(view->viewport(), &event);
  EXPECT_TRUE(shown);
  EXPECT_EQ(g->focusedRecord(), 1);
  EXPECT_EQ(g->rowMenu()->actions(), QList<QAction*>({action}));
}

TEST(Grid, AFieldDelegateOfTheWindowStaysAcrossNewColumns) {
  auto g = plainGrid();
  QStyledItemDelegate own;
  g->setFieldDelegate("nombre", &own);
  EXPECT_EQ(g->tableView()->itemDelegateForColumn(1), &own);
  EXPECT_NE(g->tableView()->itemDelegateForColumn(0), &own);
  g->setColumns({{"Nombre", "Nombre"}, {"Clave", "Clave"}});
  EXPECT_EQ(g->tableView()->itemDelegateForColumn(0), &own);
  g->setFieldDelegate("Nombre", nullptr);
  EXPECT_NE(g->tableView()->itemDelegateForColumn(0), &own);
}

TEST(GridEditors, SharedEditorsShowTheirFormats) {
  const auto& repo = EditRepository::shared();
  const QStringList names = {"cxEditRepositoryLabel", "cxEditRepositoryLabelLeft", "cxEditRepositoryTime",
                             "cxEditRepositoryButton", "cxEditRepositoryCheckBox", "cxEditRepositorySpin",
                             "cxEditRepositoryDateTime", "cxEditRepositoryDateDay", "cxEditRepositoryDate",
                             "cxEditRepositoryMes", "cxEditRepositoryDate2", "cxEditRepositoryDate2Centrada",
                             "cxEditRepositoryYear", "cxEditRepositoryStatusPeriodo", "cxEditRepositoryCurrency",
                             "cxEditRepositoryCurrency2Decimales", "cxEditRepositoryDecimal",
                             "cxEditRepositoryPorCien", "cxEditRepositoryMemo"};
  ASSERT_EQ(repo.items().size(), size_t(names.size()));
  for (const QString& n : names) EXPECT_NE(repo.item(n), nullptr) << n.toStdString();

  const QDateTime friday(QDate(2024, 1, 5), QTime(7, 5, 30));
  const struct {
    const char* editor;
    QVariant value;
    const char* text;
  } cases[] = {
      {"cxEditRepositoryTime", QTime(7, 5), "07:05"},
      {"cxEditRepositoryTime", friday, "07:05"},
      {"cxEditRepositoryTime", -30, "23:30"},  // minutes before midnight
      {"cxEditRepositoryTime", 1500, "01:00"},
      {"cxEditRepositoryDateTime", friday, "05/01/2024 07:05"},
      {"cxEditRepositoryDateDay", QDate(2024, 1, 5), "vie "},
      {"cxEditRepositoryDate", QDate(2024, 1, 5), "05/01/2024"},
      {"cxEditRepositoryMes", 3, "marzo"},
      {"cxEditRepositoryMes", QDate(2024, 12, 1), "diciembre"},
      {"cxEditRepositoryDate2", QDate(2024, 1, 5), "05/ene/2024 vie "},
      {"cxEditRepositoryDate2Centrada", QDate(2024, 9, 9), "09/sep/2024 lun "},
      {"cxEditRepositoryYear", QDate(2024, 1, 5), "2024"},
      {"cxEditRepositoryStatusPeriodo", 1, "Cerrado"},
      {"cxEditRepositoryStatusPeriodo", "Abierto", "Abierto"},
      {"cxEditRepositoryCurrency", 1234.5, "$1,234.50"},
      {"cxEditRepositoryCurrency2Decimales", -1234.5, "-1,234.50"},
      {"cxEditRepositoryCurrency2Decimales", 0.005, "0.01"},
      {"cxEditRepositoryDecimal", 1234, "1234"},
      {"cxEditRepositoryDecimal", -1234.4, "-1,234"},
      {"cxEditRepositoryPorCien", 12.5, "12.50%"},
      {"cxEditRepositoryPorCien", -1234.5, "-1,234.50%"},
      {"cxEditRepositoryCurrency", -1234.5, "-$1,234.50"},
      {"cxEditRepositoryCurrency2Decimales", -0.001, "0.00"},  // rounds to zero: no sign
      {"cxEditRepositoryCheckBox", 1, "Sí"},
      {"cxEditRepositoryCheckBox", false, "No"},
      {"cxEditRepositorySpin", 7, "7"},
      {"cxEditRepositoryLabel", 2.5, "2.5"},
      {"cxEditRepositoryDate", QVariant(), ""},
      {"cxEditRepositoryCurrency", "abc", "abc"},  // not a number: as it is
  };
  for (const auto& c : cases)
    EXPECT_EQ(repo.item(c.editor)->displayText(c.value), QString::fromUtf8(c.text)) << c.editor;
  EXPECT_TRUE(repo.item("cxEditRepositoryLabelLeft")->elide);
  EXPECT_TRUE(repo.item("cxEditRepositoryMemo")->readOnly);
  EXPECT_EQ(repo.item("cxEditRepositoryLabel")->alignment, Qt::AlignHCenter | Qt::AlignVCenter);
}

// A clerk filling a grid types into the cell he is on: a typed key or F2
// starts editing, also on a grid that selects whole rows, where a key on a
// cell that cannot be edited goes to the row's first one that can. Dates
// and times typed into a cell land whole.
TEST(GridEditors, F2OrATypedKeyEditsTheCurrentCell) {
  velora::testing::DialogScript dialogs;
  QWidget window;
  auto* g = new Grid(&window);
  g->model().setFields({"Sel", "Fecha", "Hora", "Clave"});
  for (const char* f : {"Fecha", "Hora", "Clave"}) g->model().setEditable(f, true);
  GridColumn sel{"Sel. Horario", "Sel"};
  sel.editor = "cxEditRepositoryButton";
  GridColumn fecha{"Fecha", "Fecha"};
  fecha.editor = "cxEditRepositoryDate2";
  GridColumn hora{"Hora", "Hora"};
  hora.editor = "cxEditRepositoryTime";
  GridColumn clave{"Clave H.", "Clave"};
  g->setColumns({sel, fecha, hora, clave});
  g->model().appendRow({QVariant(), QDate(2024, 5, 20), QTime(14, 30), 0});
  g->model().appendRow({QVariant(), QDate(2024, 5, 21), 480, 0});  // minutes after midnight
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(g);
  window.resize(600, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  QTableView* view = g->tableView();
  view->setFocus();
  g->setFocusedRecord(0);
  ASSERT_EQ(view->currentIndex().column(), 0);  // the button: no editor

  const auto type = [](const char* keys) {
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  // A digit on the row: its first editable cell, the date, takes it whole.
  QTest::keyClick(view, Qt::Key_1);
  type("6032021");
  EXPECT_EQ(g->model().value(0, "Fecha").toDate(), QDate(2021, 3, 16));

  // F2 on the time cell, then the time typed over it.
  view->setCurrentIndex(view->model()->index(0, 2));
  QTest::keyClick(view, Qt::Key_F2);
  type("0755");
  EXPECT_EQ(g->model().value(0, "Hora").toTime(), QTime(7, 55));
  // A column of minutes stays minutes.
  view->setCurrentIndex(view->model()->index(1, 2));
  QTest::keyClick(view, Qt::Key_2);
  type("215");
  EXPECT_EQ(g->model().value(1, "Hora").toInt(), 22 * 60 + 15);

  // Moving to another record keeps the column: a key edits "Clave H.".
  view->setCurrentIndex(view->model()->index(1, 3));
  g->setFocusedRecord(0);
  EXPECT_EQ(view->currentIndex().column(), 3);
  QTest::keyClick(view, Qt::Key_5);
  type("");
  EXPECT_EQ(g->model().value(0, "Clave").toInt(), 5);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(GridEditors, NumberEditorWritesAndReadsTheCellsFormat) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), -1234.5);
  QTableView view;
  view.setModel(&model);
  velora::grid::EditorDelegate delegate(EditRepository::shared().item("cxEditRepositoryCurrency2Decimales"), {});
  QWidget* editor = delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 0));
  auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
  ASSERT_NE(spin, nullptr);
  delegate.setEditorData(editor, model.index(0, 0));
  EXPECT_EQ(spin->text(), "-1,234.50");
  spin->findChild<QLineEdit*>()->setText("12,345.6");
  spin->interpretText();
  delegate.setModelData(editor, &model, model.index(0, 0));
  EXPECT_DOUBLE_EQ(model.data(model.index(0, 0)).toDouble(), 12345.6);
  delete editor;
}

}  // namespace
