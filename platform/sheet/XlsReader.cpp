// The first worksheet of a 97-2003 workbook. FreeXL reads the file and its
// text cells; the records FreeXL gives no value for, or no value we can
// show the same way as an .xlsx (formula results, numbers with their
// formats, booleans), are read from the Workbook stream here.
#include <QDate>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <freexl.h>
#include <set>

#include "platform/sheet/CellText.h"
#include "platform/sheet/Workbook.h"
#include "platform/xls/CompoundFile.h"

namespace velora::sheet {
namespace {

// Turns a 97-2003 workbook into cell texts by going through it twice. The record pass walks the
// Workbook stream: first the globals, which give the date system, the number formats and the place
// and name of the first worksheet, then that sheet's own records. It hands back the cells it
// decided and the list of positions it covers, even those that show nothing. The FreeXL pass then
// selects the sheet of the same name and fills just the positions not covered, so the record pass
// has to come first. Both results are joined and sorted by row and column.
enum Record : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kDateMode = 0x0022,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kXf = 0x00E0,
  kNumber = 0x0203,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

// A file bigger than this is not read (its workbook stream is limited anyway).
constexpr qint64 kMaxFileSize = 256ll << 20;

struct RecordView {
  std::uint16_t type = 0;
  QByteArrayView body;
  qsizetype next = 0;  // offset of the following record
};

class Stream {
 public:
  explicit Stream(const QByteArray& data) : data_(data) {}
  // The record at an offset; false past the end or for a cut record.
  bool at(qsizetype offset, RecordView* r) const {
    // Type and body length, 16 bits each, make a header of 4 bytes. An empty body is valid and
    // still moves next on by 4, so a loop that follows next comes to the end of the data.
    if (offset < 0 || offset + 4 > data_.size()) return false;
    r->type = qFromLittleEndian<std::uint16_t>(data_.constData() + offset);
    const std::uint16_t length = qFromLittleEndian<std::uint16_t>(data_.constData() + offset + 2);
    if (offset + 4 + length > data_.size()) return false;
    r->body = QByteArrayView(data_.constData() + offset + 4, length);
    r->next = offset + 4 + length;
    return true;
  }

 private:
  // A reference, not a copy: the byte array has to outlive the Stream and the views taken from it.
  const QByteArray& data_;
};

// These three readers do not check the length: the caller makes sure that the field lies inside
// the body.
std::uint16_t u16(QByteArrayView b, qsizetype at) { return qFromLittleEndian<std::uint16_t>(b.data() + at); }
std::uint32_t u32(QByteArrayView b, qsizetype at) { return qFromLittleEndian<std::uint32_t>(b.data() + at); }
double f64(QByteArrayView b, qsizetype at) {
  const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(b.data() + at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A number packed in 30 bits: an integer or the top of a double, maybe / 100.
double rkValue(std::uint32_t rk) {
  double v;
  // Bit 1 marks an integer: the signed shift drops the two flag bits and keeps the sign. Bit 0
  // asks for the division, so (125050 << 2) | 3 gives 125050 / 100 = 1250.5.
  if (rk & 2) {
    v = double(std::int32_t(rk) >> 2);
  } else {
    // The 30 bits are the upper end of a double whose lower bits are zero: 0x3FF00000 becomes
    // 0x3FF0000000000000, which is 1.0.
    const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

// Characters of a string whose pieces follow each other: each piece after the
// first starts with its own flags byte (one or two bytes a character).
bool readChars(const std::vector<QByteArrayView>& pieces, qsizetype firstAt, bool wide, int count, QString* out) {
  std::size_t piece = 0;
  qsizetype at = firstAt;
  while (count > 0) {
    if (piece >= pieces.size()) return false;
    const QByteArrayView p = pieces[piece];
    if (at >= p.size()) {
      // The piece is used up while characters are still due. Reading goes on at 1, after the next
      // piece's flags byte, so the width may change in the middle of a string. No further piece,
      // or an empty one, means a cut string.
      if (++piece >= pieces.size() || pieces[piece].isEmpty()) return false;
      wide = pieces[piece][0] & 1;
      at = 1;
      continue;
    }
    if (wide) {
      // A two-byte character has to lie whole in one piece: a single byte left over fails the
      // string.
      if (at + 2 > p.size()) return false;
      *out += QChar(u16(p, at));
      at += 2;
    } else {
      *out += QChar(uchar(p[at]));
      at += 1;
    }
    --count;
  }
  return true;
}

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count).
bool unicodeString(const std::vector<QByteArrayView>& pieces, qsizetype at, bool shortCount, QString* out) {
  const QByteArrayView first = pieces.front();
  // The head is the count (one or two bytes) and a flags byte, whose lowest bit tells the width.
  // It has to lie whole in the first piece.
  const qsizetype head = shortCount ? 2 : 3;
  if (at + head > first.size()) return false;
  const int count = shortCount ? uchar(first[at]) : u16(first, at);
  const bool wide = first[at + head - 1] & 1;
  return readChars(pieces, at + head, wide, count, out);
}

// A format index past the end of the table counts as no date and gives the plain number.
QString cellText(double value, std::uint16_t xf, const std::vector<bool>& dateXf, bool system1904) {
  return xf < dateXf.size() && dateXf[xf] ? serialDateText(value, system1904) : numberText(value);
}

}  // namespace

std::optional<BiffCells> readBiffCells(const QByteArray& data, Bounds bounds) {
  const Stream stream(data);
  RecordView r;
  if (!stream.at(0, &r) || r.type != kBof || r.body.size() < 4) return std::nullopt;
  BiffCells out;
  // Older workbooks keep their strings another way; their cells all come
  // from the cell reader.
  if (u16(r.body, 0) != 0x0600) return out;

  bool system1904 = false;
  QHash<int, QString> formats;
  std::vector<int> xfFormat;
  // 64 bits, so that -1 can mean "none found yet" beside the full range of an unsigned 32-bit
  // offset.
  qint64 sheetOffset = -1;
  qsizetype offset = r.next;
  for (;;) {
    // The globals end with their EOF record; running out of data before it is damage.
    if (!stream.at(offset, &r)) return std::nullopt;
    offset = r.next;
    if (r.type == kEof) break;
    switch (r.type) {
      case kFilePass: return std::nullopt;  // encrypted
      case kDateMode:
        if (r.body.size() >= 2) system1904 = u16(r.body, 0) == 1;
        break;
      case kFormat:
        if (r.body.size() >= 2) {
          QString code;
          unicodeString({r.body}, 2, false, &code);
          formats.insert(u16(r.body, 0), code);
        }
        break;
      case kXf:
        // Cells name their format by its position in this list, so stream order has to be kept.
        if (r.body.size() >= 4) xfFormat.push_back(u16(r.body, 2));
        break;
      case kBoundSheet:
        // The first worksheet (type 0) in the workbook's order.
        if (sheetOffset < 0 && r.body.size() >= 8 && uchar(r.body[5]) == 0) {
          // The offset counts from the start of the stream. Later worksheets are passed over,
          // since sheetOffset is no longer negative; the name lets readXls find the same sheet in
          // FreeXL.
          sheetOffset = u32(r.body, 0);
          unicodeString({r.body}, 6, true, &out.sheetName);
        }
        break;
      default: break;
    }
  }
  if (sheetOffset < 0) return out;
  std::vector<bool> dateXf;
  dateXf.reserve(xfFormat.size());
  // Done after the globals have been read through, so an XF record may come before the FORMAT it
  // names. An id without a FORMAT record is judged with an empty code.
  for (int id : xfFormat) dateXf.push_back(isDateFormat(id, formats.value(id)));

  // Rows and columns come from unsigned 16-bit fields, so just the upper ends need a test.
  const auto inside = [&](int row, int column) { return row < bounds.rows && column < bounds.columns; };
  const auto add = [&](int row, int column, const QString& text) {
    out.covered.push_back({row, column});
    if (inside(row, column)) out.cells.push_back({row, column, text});
  };
  if (!stream.at(qsizetype(sheetOffset), &r) || r.type != kBof) return std::nullopt;
  offset = r.next;
  int depth = 0;  // embedded charts bring their own BOF ... EOF
  std::optional<std::pair<int, int>> pendingString;
  for (;;) {
    if (!stream.at(offset, &r)) return std::nullopt;
    offset = r.next;
    const QByteArrayView b = r.body;
    if (r.type == kBof) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      // With one chart inside the sheet the depth goes 0, 1, 0: the chart's EOF lowers it, and the
      // next EOF, met at 0, ends the sheet.
      if (depth == 0) break;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    switch (r.type) {
      case kNumber:
        if (b.size() >= 14) add(u16(b, 0), u16(b, 2), cellText(f64(b, 6), u16(b, 4), dateXf, system1904));
        break;
      case kRk:
        if (b.size() >= 10) add(u16(b, 0), u16(b, 2), cellText(rkValue(u32(b, 6)), u16(b, 4), dateXf, system1904));
        break;
      case kMulRk:
        if (b.size() >= 6) {
          const int row = u16(b, 0);
          const int first = u16(b, 2);
          // The body is row, first column, six bytes a cell and the last column: 18 bytes give (18
          // - 6) / 6 = 2 cells. Counting by the length keeps the loop inside the body.
          const qsizetype n = (b.size() - 6) / 6;
          for (qsizetype i = 0; i < n; ++i)
            add(row, first + int(i), cellText(rkValue(u32(b, 4 + i * 6 + 2)), u16(b, 4 + i * 6), dateXf, system1904));
        }
        break;
      case kBoolErr:
        if (b.size() >= 8) {
          const int row = u16(b, 0), column = u16(b, 2);
          if (b[7] == 0) add(row, column, b[6] ? QStringLiteral("1") : QStringLiteral("0"));
          else out.covered.push_back({row, column});  // an error shows no value
        }
        break;
      case kFormula:
        // A new formula drops a wait that no STRING record met, so a later text cannot land in the
        // earlier cell.
        pendingString.reset();
        if (b.size() >= 14) {
          const int row = u16(b, 0), column = u16(b, 2);
          // The result is the 8 bytes from 6 on. 0xFFFF in the last two means it is not a number:
          // byte 6 then tells the kind, and byte 8 holds the value of a boolean.
          if (u16(b, 12) != 0xFFFF) {
            add(row, column, cellText(f64(b, 6), u16(b, 4), dateXf, system1904));
            break;
          }
          switch (uchar(b[6])) {
            case 0: pendingString = std::make_pair(row, column); break;  // the text follows in a STRING record
            case 1: add(row, column, b[8] ? QStringLiteral("1") : QStringLiteral("0")); break;
            case 3: add(row, column, QString()); break;
            default: out.covered.push_back({row, column}); break;  // an error
          }
        }
        break;
      case kString:
        if (pendingString) {
          std::vector<QByteArrayView> pieces{b};
          RecordView c;
          // Looks ahead with an offset of its own; the main loop meets the same CONTINUE records
          // later and passes over them.
          for (qsizetype o = offset; stream.at(o, &c) && c.type == kContinue; o = c.next) pieces.push_back(c.body);
          QString text;
          if (!unicodeString(pieces, 0, false, &text)) return std::nullopt;
          add(pendingString->first, pendingString->second, text);
          pendingString.reset();
        }
        break;
      default: break;
    }
  }
  return out;
}

std::optional<std::vector<Cell>> readXls(const QString& path, Bounds bounds) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return std::nullopt;
  const QByteArray bytes = file.readAll();
  file.close();
  xls::CompoundFileReader compound;
  if (!compound.open(bytes)) return std::nullopt;
  std::optional<QByteArray> workbook = compound.stream(QStringLiteral("Workbook"));
  if (!workbook) workbook = compound.stream(QStringLiteral("Book"));
  if (!workbook) return std::nullopt;
  const std::optional<BiffCells> own = readBiffCells(*workbook, bounds);
  if (!own) return std::nullopt;

  // FreeXL may report success without a handle (a text cell of no
  // characters does that): unreadable as well.
  const void* handle = nullptr;
  if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK || !handle) {
    if (handle) freexl_close(handle);
    return std::nullopt;
  }
  // Closes the handle on each return from here on.
  struct Close {
    const void* h;
    ~Close() { freexl_close(h); }
  } close{handle};
  unsigned int info = 0;
  // (The records above already refuse an encrypted stream.)
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    return std::nullopt;
  unsigned int sheets = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) return std::nullopt;
  if (sheets == 0) return std::vector<Cell>{};
  // The same sheet as the records above: found by its name.
  unsigned short index = 0;
  // Without a name, as for the older workbooks, the loop does not run and index stays 0.
  for (unsigned short s = 0; s < sheets && !own->sheetName.isEmpty(); ++s) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, s, &name) == FREEXL_OK && name &&
        QString::fromUtf8(name) == own->sheetName) {
      index = s;
      break;
    }
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(handle, index) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
    return std::nullopt;

  const std::set<std::pair<int, int>> covered(own->covered.begin(), own->covered.end());
  std::vector<Cell> cells = own->cells;
  const unsigned int lastRow = std::min<unsigned int>(rows, unsigned(std::max(bounds.rows, 0)));
  const unsigned short lastColumn = std::min<unsigned short>(columns, std::min(bounds.columns, 65535));
  for (unsigned int r = 0; r < lastRow; ++r) {
    for (unsigned short c = 0; c < lastColumn; ++c) {
      if (covered.count({int(r), int(c)})) continue;
      FreeXL_CellValue v;
      // One cell that cannot be read fails the whole sheet instead of leaving a silent gap.
      if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) return std::nullopt;
      QString text;
      switch (v.type) {
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: text = QString::fromUtf8(v.value.text_value); break;
        case FREEXL_CELL_INT: text = numberText(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
          // The first 10 characters are the date: "1990-03-05" becomes "05/03/1990". Text that is
          // no such date is shown as it stands.
          const QDate date = QDate::fromString(QString::fromUtf8(v.value.text_value).left(10), Qt::ISODate);
          text = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString::fromUtf8(v.value.text_value);
          break;
        }
        case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
        // Goes on with the next column, so no cell is added.
        default: continue;  // no value
      }
      cells.push_back({int(r), int(c), text});
    }
  }
  // FreeXL's cells were added behind those of the records; sorting puts them in their places
  // between them.
  std::sort(cells.begin(), cells.end(),
            [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
  return cells;
}

}  // namespace velora::sheet
