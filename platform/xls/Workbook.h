#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora::xls {

class CompoundFileWriter;

// The look of a cell: the default 10-point font, normal or bold, and a
// number format code ("##0.00"; empty for "General").
struct CellStyle {
  bool bold = false;
  QString format;
  bool operator==(const CellStyle&) const = default;
};

// How a sheet prints. Margins are in inches.
struct PageSetup {
  bool printGridlines = false;
  bool centreHorizontally = false;
  bool landscape = false;
  int paperSize = 1;  // 1 = Letter
  int scale = 100;    // percent
  double leftMargin = 0.75, rightMargin = 0.75, topMargin = 1.0, bottomMargin = 1.0;
  double headerMargin = 0.5, footerMargin = 0.5;
};

// A 97-2003 workbook (BIFF8 records in a compound file) written as a stream:
// cells go to the device as they come, so memory stays flat however many
// rows a sheet has. Text cells are label records with a Unicode string, so
// nothing a user typed is ever read as a number or a formula; number cells
// are written only where the caller asks for one.
//
// Order of calls: the sheet names and the cell styles, then per sheet
// beginSheet, its column widths and page setup, its cells row by row,
// endSheet; finally finish. Sheet offsets and the used range are patched in
// place when known.
class Workbook {
 public:
  static constexpr int kMaxRows = 65536;  // per sheet
  static constexpr int kMaxColumns = 256;

  // The device must be open for writing and seekable. A cell names its style
  // by its index in `styles`, plus one: style 0 is the plain one (normal
  // font, "General"), which every cell has unless told otherwise.
  Workbook(QIODevice& device, const QStringList& sheetNames, const std::vector<CellStyle>& styles = {});
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  int sheetCount() const { return int(sheetNames_.size()); }

  void beginSheet();
  // Before the sheet's first cell: a width in pixels, or in hundredths of
  // the displayed character units of the default font (843 for 8.43).
  void setColumnWidth(int column, int pixels);
  void setColumnCharWidth(int column, int hundredths);
  // Before the sheet's first cell; a sheet without one keeps the defaults
  // of the reading program.
  void setPageSetup(const PageSetup& setup);
  // Rows in ascending order; row < kMaxRows and column < kMaxColumns. An
  // empty text gives an empty cell of that style.
  void writeText(int row, int column, const QString& text, int style = 0);
  void writeNumber(int row, int column, double value, int style = 0);

  // The stored width (1/256 of a character) of a width in hundredths of
  // displayed characters: the character's 7 pixels plus 5 pixels of padding.
  static int storedCharWidth(int hundredths);
  void endSheet();

  // Writes whatever is left; false when any write failed.
  bool finish();

 private:
  void record(std::uint16_t type, const QByteArray& body);
  void writeGlobals();
  void flushColumns();
  void cellStart(int row, int column);
  std::uint16_t xfOf(int style) const;

  std::unique_ptr<CompoundFileWriter> file_;
  QStringList sheetNames_;
  std::vector<std::uint64_t> sheetNameOffsets_;  // where each sheet's offset goes
  int sheet_ = -1;
  bool inSheet_ = false;
  bool columnsDone_ = false;
  std::vector<std::pair<int, int>> columnWidths_;  // column, stored width
  std::vector<CellStyle> styles_;
  std::vector<std::uint16_t> styleXf_;  // style - 1 -> its XF
  std::optional<PageSetup> pageSetup_;
  std::uint64_t dimensionsOffset_ = 0;
  int lastRow_ = -1;
  int lastColumn_ = -1;
  QByteArray scratch_;
};

}  // namespace velora::xls
