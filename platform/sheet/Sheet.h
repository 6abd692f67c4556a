#pragma once
#include <QTableWidget>

namespace velora::sheet {
struct Cell;
}

namespace velora::ui {

// A worksheet to type, paste or open data into: columns A, B, C ... and rows
// 1, 2, 3 ... as a spreadsheet shows them. A cell is absent (never filled, or
// deleted) or present (typed, pasted or read, maybe with empty text); readers
// of the sheet may tell the two apart. Addresses below are from 0: row 1 of
// the sheet is row 0.
//
// Ctrl+V and the context menu's "Pegar" paste tab-separated text at the
// current cell; Delete empties the selected cells; "Abrir libro…" replaces
// the contents with the first worksheet of an Excel workbook.
class Sheet : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 10001;
  static constexpr int kColumns = 26;

  explicit Sheet(QWidget* parent = nullptr);

  // "A", "B", ... "Z", "AA" ...
  static QString columnName(int column);

  bool hasCell(int row, int column) const;
  // The cell's text; empty for an absent cell.
  QString cellText(int row, int column) const;
  // Makes the cell present with the text (outside the sheet: nothing).
  void setCellText(int row, int column, const QString& text);
  void removeCell(int row, int column);
  // Every cell absent.
  void clearCells();

  // Pastes tab-separated text with its first field at the cell; what falls
  // outside the sheet is dropped.
  void pasteText(int row, int column, const QString& text);
  // The clipboard's text at the current cell.
  void paste();
  // Empties (makes absent) every selected cell.
  void deleteSelection();

  // Replaces the contents with the workbook's first worksheet, cell for
  // cell at the same addresses. A file that cannot be read leaves the sheet
  // as it was and says so; false then.
  bool openWorkbook(const QString& path);
  // Asks for a workbook and opens it.
  void openWorkbookDialog();

  // The context menu's actions (object names actPegar, actAbrirLibro).
  QAction* actPegar = nullptr;
  QAction* actAbrirLibro = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void fill(const std::vector<sheet::Cell>& cells);
};

}  // namespace velora::ui
