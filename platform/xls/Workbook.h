#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace velora::xls {

class CompoundFileWriter;

// A 97-2003 workbook (BIFF8 records in a compound file) written as a stream:
// cells go to the device as they come, so memory stays flat however many
// rows a sheet has. Every cell is text (a label record with a Unicode
// string), so nothing a user typed is ever read as a number or a formula.
//
// Order of calls: the sheet names, then per sheet beginSheet, its column
// widths, its cells row by row, endSheet; finally finish. Sheet offsets and
// the used range are patched in place when known.
class Workbook {
 public:
  static constexpr int kMaxRows = 65536;  // per sheet
  static constexpr int kMaxColumns = 256;

  // The device must be open for writing and seekable.
  Workbook(QIODevice& device, const QStringList& sheetNames);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  int sheetCount() const { return int(sheetNames_.size()); }

  void beginSheet();
  // Before the sheet's first cell.
  void setColumnWidth(int column, int pixels);
  // Rows in ascending order; row < kMaxRows and column < kMaxColumns.
  void writeText(int row, int column, const QString& text);
  void endSheet();

  // Writes whatever is left; false when any write failed.
  bool finish();

 private:
  void record(std::uint16_t type, const QByteArray& body);
  void writeGlobals();
  void flushColumns();

  QIODevice& device_;
  std::unique_ptr<CompoundFileWriter> file_;
  QStringList sheetNames_;
  std::vector<std::uint64_t> sheetNameOffsets_;  // where each sheet's offset goes
  int sheet_ = -1;
  bool inSheet_ = false;
  bool columnsDone_ = false;
  std::vector<std::pair<int, int>> columnWidths_;
  std::uint64_t dimensionsOffset_ = 0;
  int lastRow_ = -1;
  int lastColumn_ = -1;
  QByteArray scratch_;
};

}  // namespace velora::xls
