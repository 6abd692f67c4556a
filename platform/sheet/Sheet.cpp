/*
 * Gives a table widget the pasting, deleting and file opening of a spreadsheet. A cell is absent
 * when the table holds no item for it, and that is the state deleting and clearing restore. Pasted
 * text and workbook cells both reach the table through setCellText, which drops addresses outside
 * it. The paste key and the context menu both end in pasteText at the current cell.
 */
#include "platform/sheet/Sheet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/sheet/Tsv.h"
#include "platform/sheet/Workbook.h"

namespace velora::ui {

Sheet::Sheet(QWidget* parent) : QTableWidget(kRows, kColumns, parent) {
  QStringList columns;
  for (int c = 0; c < kColumns; ++c) columns << columnName(c);
  setHorizontalHeaderLabels(columns);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::ContiguousSelection);

  actPegar = new QAction(QStringLiteral("Pegar"), this);
  actPegar->setObjectName(QStringLiteral("actPegar"));
  actPegar->setShortcut(QKeySequence::Paste);
  connect(actPegar, &QAction::triggered, this, &Sheet::paste);
  actAbrirLibro = new QAction(QStringLiteral("Abrir libro…"), this);
  actAbrirLibro->setObjectName(QStringLiteral("actAbrirLibro"));
  connect(actAbrirLibro, &QAction::triggered, this, &Sheet::openWorkbookDialog);
}

QString Sheet::columnName(int column) {
  QString name;
  // Letters come out from the right, in base 26 without a zero, hence the n - 1. Column 27 starts
  // as n = 28: 27 % 26 = 1 gives B, then n = 1 gives A, so "AB".
  for (int n = column + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + (n - 1) % 26));
  return name;
}

bool Sheet::hasCell(int row, int column) const { return item(row, column) != nullptr; }

QString Sheet::cellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void Sheet::setCellText(int row, int column, const QString& text) {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return;
  // An existing item is reused; a new one passes to the table, which owns it from then on.
  if (QTableWidgetItem* cell = item(row, column)) cell->setText(text);
  else setItem(row, column, new QTableWidgetItem(text));
}

// takeItem hands ownership back to the caller, hence the delete; for an absent cell it returns
// null, which delete ignores.
void Sheet::removeCell(int row, int column) { delete takeItem(row, column); }

void Sheet::clearCells() { clearContents(); }

// An empty field still makes its cell present with empty text; cells beyond the end of a short row
// keep what they had.
void Sheet::pasteText(int row, int column, const QString& text) {
  const std::vector<QStringList> rows = sheet::parseTsv(text);
  for (std::size_t r = 0; r < rows.size() && row + int(r) < rowCount(); ++r)
    for (int c = 0; c < rows[r].size() && column + c < columnCount(); ++c)
      setCellText(row + int(r), column + c, rows[r].at(c));
}

void Sheet::paste() {
  if (!isEnabled()) return;
  // Without a current cell the paste starts at the top left one.
  const QModelIndex at = currentIndex();
  pasteText(at.isValid() ? at.row() : 0, at.isValid() ? at.column() : 0, QApplication::clipboard()->text());
}

void Sheet::deleteSelection() {
  for (const QTableWidgetSelectionRange& range : selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) removeCell(r, c);
}

void Sheet::fill(const std::vector<sheet::Cell>& cells) {
  setUpdatesEnabled(false);
  clearContents();
  for (const sheet::Cell& cell : cells) setCellText(cell.row, cell.column, cell.text);
  setUpdatesEnabled(true);
}

bool Sheet::openWorkbook(const QString& path) {
  // Read before the sheet is touched, so a failure leaves the old contents in place. The limits
  // passed are this sheet's own size.
  const auto cells = sheet::readWorkbook(path, {rowCount(), columnCount()});
  if (!cells) {
    messageBox(QStringLiteral("No se pudo leer el archivo ") + QFileInfo(path).fileName(),
               messageCaption(), Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return false;
  }
  fill(*cells);
  setCurrentCell(0, 0);
  return true;
}

void Sheet::openWorkbookDialog() {
  if (!isEnabled()) return;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Open;
  request.title = QStringLiteral("Abrir libro");
  request.filter = QStringLiteral("Excel (*.xls *.xlsx)");
  const QString path = fileDialog(request, this);
  if (!path.isEmpty()) openWorkbook(path);
}

void Sheet::keyPressEvent(QKeyEvent* event) {
  // While a cell is being edited, its editor has these keys.
  if (state() != QAbstractItemView::EditingState) {
    if (event->matches(QKeySequence::Paste)) {
      paste();
      return;
    }
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
      deleteSelection();
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

void Sheet::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(actPegar);
  menu.addAction(actAbrirLibro);
  // exec blocks until the menu closes, so the menu can live on the stack; the actions belong to
  // the sheet and outlive it.
  menu.exec(event->globalPos());
}

}  // namespace velora::ui
