#include "platform/xls/Workbook.h"

#include <QtEndian>
#include <algorithm>
#include <stdexcept>

#include "platform/xls/CompoundFile.h"

namespace velora::xls {
namespace {
enum : std::uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kDateMode = 0x0022,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kColInfo = 0x007D,
  kDimensions = 0x0200,
  kLabel = 0x0204,
  kWindow2 = 0x023E,
  kFormat = 0x041E,
  kNumber = 0x0203,
  kBlank = 0x0201,
  kPrintGridlines = 0x002B,
  kGridSet = 0x0082,
  kWsBool = 0x0081,
  kHCenter = 0x0083,
  kVCenter = 0x0084,
  kLeftMargin = 0x0026,
  kRightMargin = 0x0027,
  kTopMargin = 0x0028,
  kBottomMargin = 0x0029,
  kSetup = 0x00A1,
};
constexpr int kFirstCustomFormat = 164;  // lower numbers are the built-in formats
constexpr std::uint16_t kBoldFont = 5;    // the file format has no font 4
constexpr int kMaxRecord = 8224;
constexpr std::uint16_t kCellXf = 15;  // the first cell format after the 15 style formats

void add8(QByteArray& b, std::uint8_t v) { b.append(char(v)); }
void add16(QByteArray& b, std::uint16_t v) {
  char c[2];
  qToLittleEndian(v, c);
  b.append(c, 2);
}
void add32(QByteArray& b, std::uint32_t v) {
  char c[4];
  qToLittleEndian(v, c);
  b.append(c, 4);
}
void addDouble(QByteArray& b, double v) {
  char c[8];
  qToLittleEndian(v, c);
  b.append(c, 8);
}

bool fitsOneByte(const QChar* s, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i)
    if (s[i].unicode() > 0xFF) return false;
  return true;
}

void addChars(QByteArray& b, const QChar* s, qsizetype n, bool compressed) {
  if (compressed) {
    for (qsizetype i = 0; i < n; ++i) b.append(char(s[i].unicode()));
  } else {
    for (qsizetype i = 0; i < n; ++i) add16(b, s[i].unicode());
  }
}

// A short string with a one-byte length (font and sheet names).
void addShortString(QByteArray& b, const QString& s) {
  const QString t = s.left(255);
  const bool compressed = fitsOneByte(t.constData(), t.size());
  add8(b, std::uint8_t(t.size()));
  add8(b, compressed ? 0 : 1);
  addChars(b, t.constData(), t.size(), compressed);
}

// Sheet names: at most 31 characters and none of : \ / ? * [ ].
QString safeSheetName(const QString& name, int index) {
  QString n = name;
  for (QChar& c : n)
    if (QStringLiteral(":\\/?*[]").contains(c)) c = '_';
  n = n.left(31).trimmed();
  return n.isEmpty() ? QStringLiteral("Hoja%1").arg(index + 1) : n;
}
}  // namespace

Workbook::Workbook(QIODevice& device, const QStringList& sheetNames, const std::vector<CellStyle>& styles)
    : file_(std::make_unique<CompoundFileWriter>(device, QStringLiteral("Workbook"))),
      styles_(styles) {
  for (int i = 0; i < sheetNames.size(); ++i) sheetNames_ << safeSheetName(sheetNames[i], i);
  if (sheetNames_.isEmpty()) sheetNames_ << safeSheetName({}, 0);
  scratch_.reserve(kMaxRecord + 4);
  writeGlobals();
}

Workbook::~Workbook() = default;

void Workbook::record(std::uint16_t type, const QByteArray& body) {
  char head[4];
  qToLittleEndian(type, head);
  qToLittleEndian(std::uint16_t(body.size()), head + 2);
  file_->write(head, 4);
  file_->write(body);
}

void Workbook::writeGlobals() {
  QByteArray b;
  auto bof = [&](std::uint16_t kind) {
    b.clear();
    add16(b, 0x0600);  // BIFF8
    add16(b, kind);
    add16(b, 0x0DBB);  // build
    add16(b, 0x07CC);  // year
    add32(b, 0);
    add32(b, 0x0006);  // lowest version that can read it
    record(kBof, b);
  };
  bof(0x0005);
  b.clear();
  add16(b, 1200);  // strings are UTF-16
  record(kCodePage, b);
  b.clear();
  add16(b, 0);
  add16(b, 0);
  add16(b, 0x3000);
  add16(b, 0x2000);
  add16(b, 0x0038);
  add16(b, 0);
  add16(b, 0);
  add16(b, 1);
  add16(b, 0x0258);
  record(kWindow1, b);
  b.clear();
  add16(b, 0);  // dates count from 1900
  record(kDateMode, b);
  // Four fonts: the file format skips index 4, so four is the minimum set.
  for (int i = 0; i < 4; ++i) {
    b.clear();
    add16(b, 200);     // 10 points
    add16(b, 0);       // no italics, strike-out ...
    add16(b, 0x7FFF);  // automatic colour
    add16(b, 400);     // normal weight
    add16(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    addShortString(b, QStringLiteral("Arial"));
    record(kFont, b);
  }
  const auto font = [&](std::uint16_t weight) {
    b.clear();
    add16(b, 200);
    add16(b, 0);
    add16(b, 0x7FFF);
    add16(b, weight);
    add16(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    addShortString(b, QStringLiteral("Arial"));
    record(kFont, b);
  };
  const bool anyBold = std::any_of(styles_.begin(), styles_.end(), [](const CellStyle& c) { return c.bold; });
  if (anyBold) font(700);  // font 5
  // Each format code once, numbered from the first custom number.
  QStringList formats;
  for (const CellStyle& c : styles_)
    if (!c.format.isEmpty() && !formats.contains(c.format)) formats << c.format;
  for (int i = 0; i < formats.size(); ++i) {
    b.clear();
    add16(b, std::uint16_t(kFirstCustomFormat + i));
    const QString& code = formats.at(i);
    const bool compressed = fitsOneByte(code.constData(), code.size());
    add16(b, std::uint16_t(code.size()));
    add8(b, compressed ? 0 : 1);
    addChars(b, code.constData(), code.size(), compressed);
    record(kFormat, b);
  }
  const auto xf = [&](std::uint16_t fontIndex, std::uint16_t formatIndex, bool style) {
    b.clear();
    add16(b, fontIndex);
    add16(b, formatIndex);
    add16(b, style ? 0xFFF5 : 0x0001);  // style (no parent) or cell of style 0
    add8(b, 0x20);                      // bottom aligned
    add8(b, 0);
    add8(b, 0);
    // A style carries every attribute; a cell marks the ones it sets itself.
    add8(b, style ? 0xF4 : std::uint8_t((formatIndex ? 0x04 : 0) | (fontIndex ? 0x08 : 0)));
    add32(b, 0);
    add32(b, 0);
    add16(b, 0x20C0);
    record(kXf, b);
  };
  // Fifteen style formats, then the plain cell format, then one per pair of
  // font and number format the caller's styles use.
  for (int i = 0; i < 15; ++i) xf(0, 0, true);
  xf(0, 0, false);
  std::vector<CellStyle> pairs{CellStyle{}};
  for (const CellStyle& c : styles_) {
    auto at = std::find(pairs.begin(), pairs.end(), c);
    if (at == pairs.end()) {
      xf(c.bold ? kBoldFont : 0,
         c.format.isEmpty() ? 0 : std::uint16_t(kFirstCustomFormat + formats.indexOf(c.format)), false);
      at = pairs.insert(pairs.end(), c);
    }
    styleXf_.push_back(std::uint16_t(kCellXf + (at - pairs.begin())));
  }
  b.clear();
  add16(b, 0x8000);  // built-in style on format 0
  add8(b, 0);        // "Normal"
  add8(b, 0xFF);
  record(kStyle, b);
  for (const QString& name : std::as_const(sheetNames_)) {
    b.clear();
    sheetNameOffsets_.push_back(file_->position() + 4);
    add32(b, 0);  // patched when the sheet begins
    add8(b, 0);   // visible
    add8(b, 0);   // worksheet
    addShortString(b, name);
    record(kBoundSheet, b);
  }
  record(kEof, {});
}

void Workbook::beginSheet() {
  if (inSheet_) endSheet();
  if (sheet_ + 1 >= sheetCount()) throw std::logic_error("xls: more sheets than declared");
  ++sheet_;
  inSheet_ = true;
  columnsDone_ = false;
  columnWidths_.clear();
  pageSetup_.reset();
  lastRow_ = lastColumn_ = -1;
  QByteArray offset;
  add32(offset, std::uint32_t(file_->position()));
  file_->patch(sheetNameOffsets_[size_t(sheet_)], offset);
  QByteArray b;
  add16(b, 0x0600);
  add16(b, 0x0010);  // worksheet
  add16(b, 0x0DBB);
  add16(b, 0x07CC);
  add32(b, 0);
  add32(b, 0x0006);
  record(kBof, b);
}

void Workbook::setColumnWidth(int column, int pixels) {
  if (!inSheet_ || columnsDone_ || column < 0 || column >= kMaxColumns) return;
  // Widths are in 1/256 of the width of a digit of the default font (7 px).
  columnWidths_.emplace_back(column, std::clamp(pixels * 256 / 7, 256, 255 * 256));
}

int Workbook::storedCharWidth(int hundredths) {
  // In whole numbers: trunc((w * 7 + 5) / 7 * 256) with w = hundredths / 100.
  return int((qint64(hundredths) * 7 + 500) * 256 / 700);
}

void Workbook::setColumnCharWidth(int column, int hundredths) {
  if (!inSheet_ || columnsDone_ || column < 0 || column >= kMaxColumns) return;
  columnWidths_.emplace_back(column, std::clamp(storedCharWidth(hundredths), 0, 255 * 256));
}

void Workbook::setPageSetup(const PageSetup& setup) {
  if (!inSheet_ || columnsDone_) return;
  pageSetup_ = setup;
}

std::uint16_t Workbook::xfOf(int style) const {
  if (style <= 0 || style > int(styleXf_.size())) return kCellXf;
  return styleXf_[size_t(style - 1)];
}

void Workbook::flushColumns() {
  columnsDone_ = true;
  if (pageSetup_) {
    const PageSetup& p = *pageSetup_;
    QByteArray b;
    const auto flag = [&](std::uint16_t type, std::uint16_t value) {
      b.clear();
      add16(b, value);
      record(type, b);
    };
    const auto margin = [&](std::uint16_t type, double inches) {
      b.clear();
      addDouble(b, inches);
      record(type, b);
    };
    flag(kPrintGridlines, p.printGridlines ? 1 : 0);
    flag(kGridSet, 1);
    flag(kWsBool, 0x04C1);  // the usual outline settings; fit to page off
    flag(kHCenter, p.centreHorizontally ? 1 : 0);
    flag(kVCenter, 0);
    margin(kLeftMargin, p.leftMargin);
    margin(kRightMargin, p.rightMargin);
    margin(kTopMargin, p.topMargin);
    margin(kBottomMargin, p.bottomMargin);
    b.clear();
    add16(b, std::uint16_t(p.paperSize));
    add16(b, std::uint16_t(p.scale));
    add16(b, 1);  // first page number
    add16(b, 1);  // fit to one page across ...
    add16(b, 1);  // ... and down, when fitting were on
    // Left to right; portrait unless landscape; the bit that would mark
    // paper, scale and orientation as not valid stays clear.
    add16(b, p.landscape ? 0 : 0x0002);
    add16(b, 600);  // resolution
    add16(b, 600);
    addDouble(b, p.headerMargin);
    addDouble(b, p.footerMargin);
    add16(b, 1);  // copies
    record(kSetup, b);
  }
  for (const auto& [column, units] : columnWidths_) {
    QByteArray b;
    add16(b, std::uint16_t(column));
    add16(b, std::uint16_t(column));
    add16(b, std::uint16_t(units));
    add16(b, kCellXf);
    add16(b, 0);
    add16(b, 0);
    record(kColInfo, b);
  }
  dimensionsOffset_ = file_->position() + 4;
  QByteArray b(14, '\0');  // patched at the end of the sheet
  record(kDimensions, b);
}

void Workbook::cellStart(int row, int column) {
  if (!inSheet_) throw std::logic_error("xls: cell outside a sheet");
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
    throw std::out_of_range("xls: cell outside the sheet's range");
  if (!columnsDone_) flushColumns();
  lastRow_ = std::max(lastRow_, row);
  lastColumn_ = std::max(lastColumn_, column);
}

void Workbook::writeNumber(int row, int column, double value, int style) {
  cellStart(row, column);
  char p[18];
  qToLittleEndian(kNumber, p);
  qToLittleEndian(std::uint16_t(14), p + 2);
  qToLittleEndian(std::uint16_t(row), p + 4);
  qToLittleEndian(std::uint16_t(column), p + 6);
  qToLittleEndian(xfOf(style), p + 8);
  qToLittleEndian(value, p + 10);
  file_->write(p, sizeof p);
}

void Workbook::writeText(int row, int column, const QString& text, int style) {
  cellStart(row, column);
  if (text.isEmpty()) {
    // An empty cell keeps its format; a label without characters would
    // stop some readers.
    char p[10];
    qToLittleEndian(kBlank, p);
    qToLittleEndian(std::uint16_t(6), p + 2);
    qToLittleEndian(std::uint16_t(row), p + 4);
    qToLittleEndian(std::uint16_t(column), p + 6);
    qToLittleEndian(xfOf(style), p + 8);
    file_->write(p, sizeof p);
    return;
  }

  const QChar* chars = text.constData();
  // A label record holds its whole text: readers ignore continuation records
  // after it, so a text longer than one record takes is cut there (8,215
  // one-byte or 4,107 two-byte characters, far beyond any grid cell).
  const bool compressed = fitsOneByte(chars, std::min<qsizetype>(text.size(), kMaxRecord));
  const int charSize = compressed ? 1 : 2;
  const qsizetype length = std::min<qsizetype>(text.size(), (kMaxRecord - 9) / charSize);
  const qsizetype body = 9 + length * charSize;
  // Header and body built in place and written at once: this runs per cell.
  scratch_.resize(4 + body);
  char* p = scratch_.data();
  qToLittleEndian(kLabel, p);
  qToLittleEndian(std::uint16_t(body), p + 2);
  qToLittleEndian(std::uint16_t(row), p + 4);
  qToLittleEndian(std::uint16_t(column), p + 6);
  qToLittleEndian(xfOf(style), p + 8);
  qToLittleEndian(std::uint16_t(length), p + 10);
  p[12] = compressed ? 0 : 1;
  p += 13;
  if (compressed) {
    for (qsizetype i = 0; i < length; ++i) p[i] = char(chars[i].unicode());
  } else {
    for (qsizetype i = 0; i < length; ++i) qToLittleEndian(std::uint16_t(chars[i].unicode()), p + 2 * i);
  }
  file_->write(scratch_.constData(), scratch_.size());
}

void Workbook::endSheet() {
  if (!inSheet_) return;
  if (!columnsDone_) flushColumns();
  QByteArray d;
  add32(d, 0);
  add32(d, std::uint32_t(lastRow_ + 1));
  add16(d, 0);
  add16(d, std::uint16_t(lastColumn_ + 1));
  add16(d, 0);
  file_->patch(dimensionsOffset_, d);
  QByteArray b;
  add16(b, sheet_ == 0 ? 0x06B6 : 0x00B6);  // the first sheet is the selected one
  add16(b, 0);
  add16(b, 0);
  add32(b, 0x40);
  add16(b, 0);
  add16(b, 0);
  add32(b, 0);
  record(kWindow2, b);
  record(kEof, {});
  inSheet_ = false;
}

bool Workbook::finish() {
  if (inSheet_) endSheet();
  // Every declared sheet must exist, even when the rows ran out earlier.
  while (sheet_ + 1 < sheetCount()) {
    beginSheet();
    endSheet();
  }
  return file_->finish();
}

}  // namespace velora::xls
