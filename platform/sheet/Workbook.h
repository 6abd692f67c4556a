#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QIODevice;

// Reading the first worksheet of a workbook (97-2003 .xls or .xlsx) into
// cell texts (see CellText.h for how values become text).
namespace velora::sheet {

struct Cell {
  int row = 0;     // from 0: A1 is row 0, column 0
  int column = 0;
  QString text;
};

// Cells outside these bounds are left out.
struct Bounds {
  int rows = 0;
  int columns = 0;
};

// The cells of the first worksheet in the workbook's order, empty cells left
// out; nothing when the file cannot be read (damaged, encrypted, not a
// workbook). The kind is told by the content, not the name.
std::optional<std::vector<Cell>> readWorkbook(const QString& path, Bounds bounds);

// The two kinds on their own. An .xlsx part over this size uncompressed
// counts as unreadable.
constexpr qint64 kMaxPartSize = 64ll << 20;
std::optional<std::vector<Cell>> readXlsx(QIODevice& device, Bounds bounds);
std::optional<std::vector<Cell>> readXls(const QString& path, Bounds bounds);

// What the records of a 97-2003 workbook's stream give for its first
// worksheet: numbers (with their formats: dates), booleans and the cached
// results of formulas; text cells come from the cell reader. Nothing when
// the stream is damaged or encrypted.
struct BiffCells {
  QString sheetName;
  std::vector<Cell> cells;                   // within the bounds
  std::vector<std::pair<int, int>> covered;  // every cell decided here, errors (no value) included
};
std::optional<BiffCells> readBiffCells(const QByteArray& workbookStream, Bounds bounds);

}  // namespace velora::sheet
