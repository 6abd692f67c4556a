// Pasted text, cell values as text, the compound-file reader and the two
// workbook readers, without widgets.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <set>
#include <gtest/gtest.h>

#include "platform/sheet/CellText.h"
#include "platform/sheet/Tsv.h"
#include "platform/sheet/Workbook.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/Workbook.h"
#include "testing/QtPrinters.h"
#include "testing/office/Office.h"

namespace {

using velora::sheet::Bounds;
using velora::sheet::Cell;

// Checks the reading of spreadsheet data from the bottom up: pasted text and number formatting,
// the compound file, the records of a 97-2003 stream, and last whole .xlsx and .xls files. Inputs
// are made in the tests themselves, byte by byte through small builders where a layout matters, or
// through the writers and the office helpers. Results are compared as "A1=text" lines made by
// listed(), so one list shows position, order and text together. Damaged inputs are good ones
// changed in one place, and the readers have to give nothing for them. The bounds here are shared
// by the workbook tests: rows 0 to 10000, columns A to Z.
constexpr Bounds kSheet{10001, 26};

// Cells as "A1=text" lines, for readable comparisons.
QStringList listed(const std::vector<Cell>& cells) {
  QStringList out;
  for (const Cell& c : cells) {
    QString name;
    // Letters have no zero, hence the - 1 in both steps: column 26 starts with n = 27, gives "A",
    // goes on with n = 1, gives another "A" and ends as "AA".
    for (int n = c.column + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + (n - 1) % 26));
    out << QStringLiteral("%1%2=%3").arg(name).arg(c.row + 1).arg(c.text);
  }
  return out;
}

TEST(SheetText, PastedTextSplitsAsSpreadsheetsCopyIt) {
  struct Case {
    const char* text;
    std::vector<QStringList> rows;
  };
  // Each case pairs the pasted text with the fields expected from it, row by row; an empty paste
  // gives no row at all, while a lone tab gives one row of two empty fields.
  const Case cases[] = {
      {"", {}},
      {"1\tVentas\t\r\n\tCompras\tCMP", {{"1", "Ventas", ""}, {"", "Compras", "CMP"}}},
      {"a\nb\n", {{"a"}, {"b"}}},                       // a final line break adds no row
      {"a\n\nb", {{"a"}, {""}, {"b"}}},                 // an empty line is a row
      {"\"x\ty\"\tz", {{"x\ty", "z"}}},                 // a quoted tab stays in its field
      {"\"l1\r\nl2\"\t\"say \"\"hi\"\"\"\n", {{"l1\r\nl2", "say \"hi\""}}},
      {"\"open\tb", {{"\"open", "b"}}},                 // never closed: plain text
      {"a\"b\t\"\"", {{"a\"b", ""}}},                   // quotes inside a field are text
      {"D'Angelo\r\n", {{"D'Angelo"}}},
      {"\t", {{"", ""}}},
      {"a\rb", {{"a\rb"}}},                             // a lone CR ends no row
  };
  // EXPECT lets the later cases run after a failure, and the text printed with it tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(velora::sheet::parseTsv(QString::fromUtf8(c.text)), c.rows) << c.text;
}

TEST(SheetText, NumbersDatesAndFormats) {
  using velora::sheet::numberText;
  // Negative zero has to lose its sign, and a third is cut to 16 digits; large values go over to
  // an exponent.
  const std::pair<double, const char*> numbers[] = {
      {25, "25"}, {1250.5, "1250.5"}, {0.1, "0.1"}, {-3, "-3"}, {-0.0, "0"},
      {1.0 / 3, "0.3333333333333333"}, {123456789012, "123456789012"}, {1e20, "1e+20"},
  };
  for (const auto& [v, text] : numbers) EXPECT_EQ(numberText(v), QString::fromLatin1(text)) << v;

  using velora::sheet::serialDateText;
  struct Serial {
    double serial;
    bool system1904;
    const char* text;
  };
  // The 1900 system counts a 29/02/1900 that did not exist: 59 is 28/02, 60 that extra day and 61
  // is 01/03. The two systems lie 1462 days apart, so 32937 in one and 31475 in the other are both
  // 05/03/1990. A fraction, the time of day, is dropped. Numbers below 0 or past 31/12/9999 stay
  // plain numbers.
  const Serial serials[] = {
      {1, false, "01/01/1900"},     {59, false, "28/02/1900"},  {60, false, "29/02/1900"},
      {61, false, "01/03/1900"},    {0, false, "00/01/1900"},   {32937, false, "05/03/1990"},
      {32937.75, false, "05/03/1990"}, {2958465, false, "31/12/9999"}, {2958466, false, "2958466"},
      {-1, false, "-1"},            {0, true, "01/01/1904"},    {31475, true, "05/03/1990"},
  };
  for (const Serial& s : serials)
    EXPECT_EQ(serialDateText(s.serial, s.system1904), QString::fromLatin1(s.text)) << s.serial << " " << s.system1904;

  using velora::sheet::isDateFormat;
  // Ids 14 and 22 come without a code and have to be known by number; the others are told by the
  // date or time letters in their code.
  const std::pair<int, const char*> formats[] = {
      {14, ""}, {22, ""}, {165, "dd/mm/yyyy"}, {166, "[$-409]mmm\\-yy"}, {167, "hh:mm"}, {168, "YYYY"},
  };
  for (const auto& [id, code] : formats) EXPECT_TRUE(isDateFormat(id, QString::fromLatin1(code))) << code;
  // 13 and 23 lie just outside the built-in dates checked above. The rest have a "d" that is no
  // date letter: in quotes, in a colour name or after a backslash; the last has no letters at all.
  const std::pair<int, const char*> notDates[] = {
      {0, "General"}, {13, ""}, {23, ""}, {170, "0.00\" días\""}, {171, "[Red]0.00"}, {172, "\\d0"}, {173, "#,##0"},
  };
  for (const auto& [id, code] : notDates) EXPECT_FALSE(isDateFormat(id, QString::fromUtf8(code))) << code;
}

// ---- Compound files --------------------------------------------------------------

QByteArray written(const QByteArray& stream) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  velora::xls::CompoundFileWriter w(buffer, QStringLiteral("Workbook"));
  w.write(stream);
  EXPECT_TRUE(w.finish());
  return buffer.data();
}

TEST(SheetCompoundFile, ReadsBackWhatTheWriterWrote) {
  // Past about 7 MB the table sectors are listed in extra sectors as well.
  for (const qsizetype size : {qsizetype(5000), qsizetype(8 << 20) + 123}) {
    QByteArray stream(size, Qt::Uninitialized);
    // Without the i / 512 term all sectors would be alike, because 512 * 7 is a multiple of 256.
    // With it each sector differs from its neighbours, so sectors read in the wrong order are
    // noticed.
    for (qsizetype i = 0; i < size; ++i) stream[i] = char((i * 7 + i / 512) & 0xFF);
    velora::xls::CompoundFileReader reader;
    ASSERT_TRUE(reader.open(written(stream))) << reader.errorString().toStdString();
    EXPECT_EQ(reader.streamNames(), QStringList{"Workbook"});
    // Asked for in capitals though written as "Workbook": stream names are matched without case.
    const auto back = reader.stream(QStringLiteral("WORKBOOK"));
    ASSERT_TRUE(back.has_value());
    // Compared inside EXPECT_TRUE, so a failure prints the size and not megabytes of bytes.
    EXPECT_TRUE(*back == stream) << size;
    EXPECT_FALSE(reader.stream(QStringLiteral("Book")).has_value());
  }
}

// A file with one small stream in the mini stream: FAT in sector 0, the
// directory in 1, the mini table in 2 and the mini stream in 3.
QByteArray withMiniStream(const QByteArray& small) {
  // The header and four sectors of 512 bytes; sector n starts at 512 * (n + 1). The small stream
  // has to fit into the last sector, so at most 512 bytes.
  QByteArray f(512 * 5, '\0');
  const auto put16 = [&f](int at, std::uint16_t v) { qToLittleEndian(v, f.data() + at); };
  const auto put32 = [&f](int at, std::uint32_t v) { qToLittleEndian(v, f.data() + at); };
  const unsigned char sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  put16(24, 0x3E);
  put16(26, 3);
  put16(28, 0xFFFE);
  // Sector sizes are given as powers of two: 9 means 512 bytes, and the 6 in the next field means
  // 64 for the mini sectors.
  put16(30, 9);
  put16(32, 6);
  put32(44, 1);
  put32(48, 1);
  // Streams shorter than this are kept in the mini stream, so the small one has to be looked up
  // there.
  put32(56, 4096);
  put32(60, 2);
  put32(64, 1);
  put32(68, 0xFFFFFFFE);
  // The list of table sectors: the first place names sector 0, the other 108 are unused.
  for (int i = 0; i < 109; ++i) put32(76 + i * 4, i == 0 ? 0 : 0xFFFFFFFF);
  const int fat = 512, dir = 1024, mini = 1536, data = 2048;
  // Every sector starts as free. Then sector 0 is marked as part of the table itself, and 1, 2 and
  // 3 each become a chain of a single sector.
  for (int i = 0; i < 128; ++i) put32(fat + i * 4, 0xFFFFFFFF);
  put32(fat + 0, 0xFFFFFFFD);
  put32(fat + 4, 0xFFFFFFFE);
  put32(fat + 8, 0xFFFFFFFE);
  put32(fat + 12, 0xFFFFFFFE);
  // Fills one directory entry of 128 bytes. Both sibling links are set to none; child is the
  // number of another entry, so the root's 1 points to the one at dir + 128.
  const auto entry = [&](int at, const QString& name, int type, std::uint32_t child, std::uint32_t start,
                         std::uint32_t size) {
    for (int i = 0; i < name.size(); ++i) put16(at + i * 2, name.at(i).unicode());
    // The name's length is in bytes and counts the closing zero: "Workbook" gives (8 + 1) * 2 =
    // 18.
    put16(at + 64, std::uint16_t((name.size() + 1) * 2));
    f[at + 66] = char(type);
    put32(at + 68, 0xFFFFFFFF);
    put32(at + 72, 0xFFFFFFFF);
    put32(at + 76, child);
    put32(at + 116, start);
    put32(at + 120, size);
  };
  // Rounded up to whole mini sectors: 150 bytes need (150 + 63) / 64 = 3, which makes the root's
  // mini stream 192 bytes long.
  const std::uint32_t miniSectors = std::uint32_t((small.size() + 63) / 64);
  entry(dir, QStringLiteral("Root Entry"), 5, 1, 3, miniSectors * 64);
  entry(dir + 128, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, std::uint32_t(small.size()));
  // Links the mini sectors in order: for three of them 0 leads to 1, 1 to 2, and 2 ends the chain;
  // the rest stay free.
  for (std::uint32_t i = 0; i < 128; ++i)
    put32(mini + int(i) * 4, i + 1 < miniSectors ? i + 1 : i + 1 == miniSectors ? 0xFFFFFFFE : 0xFFFFFFFF);
  std::memcpy(f.data() + data, small.constData(), size_t(small.size()));
  return f;
}

TEST(SheetCompoundFile, SmallStreamsComeFromTheMiniStream) {
  // 150 bytes take two full mini sectors and 22 bytes of a third, so both the chain and the cut at
  // the stated size are tested.
  const QByteArray small = QByteArray("mini stream, three sectors long: ").repeated(5).left(150);
  velora::xls::CompoundFileReader reader;
  ASSERT_TRUE(reader.open(withMiniStream(small))) << reader.errorString().toStdString();
  const auto back = reader.stream(QStringLiteral("Workbook"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, small);
}

TEST(SheetCompoundFile, BrokenFilesFailInsteadOfReadingAstray) {
  const QByteArray good = written(QByteArray(6000, 'x'));
  const QByteArray mini = withMiniStream(QByteArray(150, 'y'));
  // Takes the file by value, so the good sample stays unchanged for the next case.
  const auto patched = [](QByteArray f, int at, std::uint32_t v) {
    qToLittleEndian(v, f.data() + at);
    return f;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // Offsets follow from sector n starting at 512 * (n + 1). The table in sector 13 is at 512 * 14,
  // with 4 bytes for each sector; the directory in 12 is at 512 * 13, its second entry 128 further
  // on and the size 120 into that. In the mini file, 1536 + 4 makes mini sector 1 lead back to 0,
  // and 1024 + 116 is where the root entry keeps its start sector.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"not a compound file", QByteArray(2048, 'z')},
      {"cut in its tables", good.left(good.size() - 700)},
      {"cut in its stream", good.left(2048)},
      {"table sector outside", patched(good, 76, 5000)},
      {"directory outside", patched(good, 48, 90000)},
      // 6000 bytes: stream sectors 0-11, the directory in 12, the table in 13.
      {"stream chain loops", patched(good, 512 * 14 + 4 * 3, 2)},  // sector 3 leads back to 2
      {"stream longer than its chain", patched(good, 512 * 13 + 128 + 120, 1 << 20)},
      {"mini chain loops", patched(mini, 1536 + 4, 0)},
      {"mini stream outside", patched(mini, 1024 + 116, 4000)},
  };
  for (const Case& c : cases) {
    velora::xls::CompoundFileReader reader;
    // The damage may be noticed on opening or only when the stream is followed; both are right as
    // long as no stream comes out.
    if (reader.open(c.bytes)) {
      EXPECT_FALSE(reader.stream(QStringLiteral("Workbook")).has_value()) << c.what;
    }
  }
}

// ---- 97-2003 records -----------------------------------------------------------

QByteArray record(std::uint16_t type, const QByteArray& body) {
  QByteArray r(4, '\0');
  qToLittleEndian(type, r.data());
  qToLittleEndian(std::uint16_t(body.size()), r.data() + 2);
  return r + body;
}
QByteArray le16(int v) {
  QByteArray b(2, '\0');
  qToLittleEndian(std::uint16_t(v), b.data());
  return b;
}
QByteArray le32(std::uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray f64(double v) {
  QByteArray b(8, '\0');
  std::memcpy(b.data(), &v, 8);
  return b;
}
// The six bytes that number, formula and boolean records begin with; what the cell holds follows
// from byte 6 on.
QByteArray cellHead(int row, int col, int xf) { return le16(row) + le16(col) + le16(xf); }
// Version 0x0600 is the one whose records are read; any other would give an empty result. The
// kinds used here are 5 for the globals, 0x10 for a worksheet and 0x20 for a chart.
QByteArray bof(int kind) { return record(0x0809, le16(0x0600) + le16(kind) + QByteArray(12, '\0')); }

// A workbook stream: globals with XFs 0 (General) and 1 (a date format),
// a macro sheet listed first, then the worksheet with the given records.
QByteArray biff(const QByteArray& sheetRecords, bool system1904 = false, const QByteArray& extraGlobals = {}) {
  QByteArray globals = bof(5) + extraGlobals + record(0x0022, le16(system1904 ? 1 : 0));
  // Format 170 with its length, 10 characters, and a flags byte of 0 for one byte a character. The
  // second XF below names it by that id.
  globals += record(0x041E, le16(170) + le16(10) + QByteArray(1, '\0') + "dd/mm/yyyy");
  globals += record(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0'));
  globals += record(0x00E0, le16(0) + le16(170) + QByteArray(16, '\0'));
  // The byte at 5 is 1, so this entry is no worksheet. Its offset of 0 would lead back to the
  // globals if the reader took it.
  const QByteArray macro = record(0x0085, le32(0) + QByteArray(1, '\0') + QByteArray(1, '\1') + QByteArray("\x05\x00Macro", 7));
  QByteArray sheetEntry = record(0x0085, le32(0) + QByteArray(2, '\0') + QByteArray("\x04\x00", 2) + "Hoja");
  // The sheet begins after the two entries and the 4 bytes of the globals' empty EOF record. The
  // entry is built twice: the first gives the length needed here, and the offset does not change
  // that length.
  const int sheetAt = int(globals.size() + macro.size() + sheetEntry.size() + 4);
  sheetEntry = record(0x0085, le32(std::uint32_t(sheetAt)) + QByteArray(2, '\0') + QByteArray("\x04\x00", 2) + "Hoja");
  return globals + macro + sheetEntry + record(0x000A, {}) + bof(0x10) + sheetRecords + record(0x000A, {});
}

TEST(SheetXlsRecords, FormulaResultsNumbersDatesAndBooleans) {
  // A string result follows its formula in STRING and CONTINUE records; the
  // continuation switches from one to two bytes a character.
  QByteArray records;
  // Kind 0 and 0xFFFF at the end of the result: the text is still to come. The STRING announces 5
  // characters but brings two; the CONTINUE brings "ña!" in two bytes each.
  records += record(0x0006, cellHead(1, 0, 0) + QByteArray(1, '\0') + QByteArray(5, '\0') + le16(0xFFFF) + QByteArray(6, '\0'));
  records += record(0x0207, le16(5) + QByteArray(1, '\0') + "Pe");
  records += record(0x003C, QByteArray(1, '\1') + QByteArray("\xF1\x00" "a\x00!\x00", 6));
  records += record(0x0006, cellHead(1, 1, 0) + f64(1250.5) + QByteArray(6, '\0'));
  records += record(0x0006, cellHead(1, 2, 1) + f64(32937) + QByteArray(6, '\0'));
  // Kind 1 is a boolean with its value two bytes further on; kind 2 in the next record is an
  // error, which covers its cell but gives no text.
  records += record(0x0006, cellHead(1, 3, 0) + QByteArray("\x01\x00\x01\x00\x00\x00", 6) + le16(0xFFFF) + QByteArray(6, '\0'));
  records += record(0x0006, cellHead(1, 4, 0) + QByteArray("\x02\x00\x07\x00\x00\x00", 6) + le16(0xFFFF) + QByteArray(6, '\0'));
  records += record(0x0203, cellHead(2, 0, 0) + f64(25));
  records += record(0x027E, cellHead(2, 1, 0) + le32((125050u << 2) | 3));  // integer / 100
  // Two cells in one record, C3 and D3: the integer 32937 with the date format, and the upper half
  // of the double 1.0 with the General one.
  records += record(0x00BD, le16(2) + le16(2) + le16(1) + le32(32937u << 2 | 2) + le16(0) + le32(0x3FF00000u) + le16(3));
  records += record(0x0205, cellHead(3, 0, 0) + QByteArray("\x01\x00", 2));
  records += record(0x0205, cellHead(3, 1, 0) + QByteArray("\x07\x01", 2));  // an error value
  records += record(0x0203, cellHead(4, 30, 0) + f64(9));                      // beyond the columns
  // J10 lies inside the bounds, so "J10=1" would turn up in the list if the chart's records were
  // taken for the sheet's.
  records += bof(0x20) + record(0x0203, cellHead(9, 9, 0) + f64(1)) + record(0x000A, {});  // a chart's records
  const auto cells = velora::sheet::readBiffCells(biff(records), kSheet);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(cells->sheetName, "Hoja");
  // The cells come in the order of the records. B2 and B3 show the same text from different forms,
  // a formula's double and a packed integer divided by 100.
  EXPECT_EQ(listed(cells->cells), QStringList({"A2=Peña!", "B2=1250.5", "C2=05/03/1990", "D2=1", "A3=25",
                                               "B3=1250.5", "C3=05/03/1990", "D3=1", "A4=1"}));
  // Errors and cells beyond the sheet are decided here too: no other reader fills them.
  const std::set<std::pair<int, int>> covered(cells->covered.begin(), cells->covered.end());
  EXPECT_TRUE(covered.count({1, 4}) && covered.count({3, 1}) && covered.count({4, 30}));
}

TEST(SheetXlsRecords, DateSystemEncryptionAndDamage) {
  // XF 1 makes this a date; 31475 is 05/03/1990 only when counted from 1904, so a lost DATEMODE
  // record would show another day.
  const QByteArray date = record(0x0203, cellHead(0, 0, 1) + f64(31475));
  const auto in1904 = velora::sheet::readBiffCells(biff(date, true), kSheet);
  ASSERT_TRUE(in1904.has_value());
  EXPECT_EQ(listed(in1904->cells), QStringList{"A1=05/03/1990"});

  // The record 0x002F among the globals marks an encrypted stream, which is refused though its
  // other records are readable here.
  EXPECT_FALSE(velora::sheet::readBiffCells(biff(date, false, record(0x002F, QByteArray(6, '\0'))), kSheet));
  const QByteArray whole = biff(date);
  // Leaves one byte of the last EOF record: the cell before it is whole, but a sheet without its
  // end counts as damaged.
  EXPECT_FALSE(velora::sheet::readBiffCells(whole.left(whole.size() - 3), kSheet));  // cut record
  EXPECT_FALSE(velora::sheet::readBiffCells(QByteArray("\x09\x08\x02", 3), kSheet));
  EXPECT_FALSE(velora::sheet::readBiffCells(QByteArray(), kSheet));
}

// ---- Workbooks -----------------------------------------------------------------

TEST(SheetXlsx, CellKindsStylesAndStrings) {
  QTemporaryDir dir;
  velora::testing::XlsxSpec spec;
  spec.strings = {"Peña", "D'Angelo", "línea_x000D_"};
  spec.numFmts = {{165, "dd/mm/yyyy"}, {166, "0.00\" d\""}};
  // A cell's s attribute is a position in this list: s="1" is format 14, s="2" is 165 and s="3" is
  // 166, whose only letter is quoted and so makes no date.
  spec.cellXfs = {0, 14, 165, 166};
  // Cells that must not show up are mixed in: an error (G1), a style without a value (E2), and AA3
  // and A10002, one step past the last column and row. The phonetic "x" must not join "rico". One
  // cell and one row carry no reference and have to be placed by counting.
  spec.sheetData = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>
<c r="D1" t="inlineStr"><is><r><t>ri</t></r><r><t>co</t></r><rPh><t>x</t></rPh></is></c><c r="E1" t="b"><v>1</v></c>
<c r="F1" t="b"><v>0</v></c><c r="G1" t="e"><v>#DIV/0!</v></c><c r="H1" t="str"><f>A1</f><v>Peña</v></c></row>
<row r="2"><c r="A2"><v>25</v></c><c r="B2" s="1"><v>32937</v></c><c r="C2" s="2"><v>60</v></c><c r="D2" s="3"><v>1250.5</v></c>
<c r="E2" s="2"/><c r="F2" t="d"><v>1990-03-05T00:00:00</v></c><c><v>7</v></c></row>
<row><c r="A3"><v>0.1</v></c><c r="AA3"><v>1</v></c></row><row r="10002"><c r="A10002"><v>1</v></c></row>)";
  const QString path = dir.filePath("a.xlsx");
  ASSERT_TRUE(velora::testing::writeXlsx(path, spec));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto cells = velora::sheet::readXlsx(file, kSheet);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(listed(*cells), QStringList({"A1=Peña", "B1=D'Angelo", "C1=línea\r", "D1=rico", "E1=1", "F1=0", "H1=Peña",
                                         "A2=25", "B2=05/03/1990", "C2=29/02/1900", "D2=1250.5", "F2=05/03/1990",
                                         "G2=7", "A3=0.1"}));
  // The same numbers in the 1904 system.
  spec.date1904 = true;
  // Both styles used here are dates. The day numbers alone do not tell the system; the workbook's
  // date1904 flag does.
  spec.sheetData = R"(<row r="1"><c r="A1" s="1"><v>31475</v></c><c r="B1" s="2"><v>0</v></c></row>)";
  ASSERT_TRUE(velora::testing::writeXlsx(path, spec));
  const auto in1904 = velora::sheet::readWorkbook(path, kSheet);
  ASSERT_TRUE(in1904.has_value());
  EXPECT_EQ(listed(*in1904), QStringList({"A1=05/03/1990", "B1=01/01/1904"}));
}

TEST(SheetXlsx, FirstWorksheetThroughTheRelationships) {
  // Parts named in other folders and case, a chart sheet listed first.
  auto parts = velora::testing::xlsxParts({R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", {"primera"}, {}, {0}, false});
  // The parts under their usual names are removed, so the sheet can be reached through the
  // relationships alone; xl/sharedStrings.xml stays and is reached through "../".
  parts.remove("xl/worksheets/sheet1.xml");
  parts.remove("_rels/.rels");
  parts.remove("xl/_rels/workbook.xml.rels");
  parts.remove("xl/workbook.xml");
  parts.insert("_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/Libro/Libro.xml"/></Relationships>)");
  // The prefixes are unusual on purpose: elements have to be matched by local name and the id by
  // its namespace. The sheet order is chart, "Datos", "Otra", while the relationships below list
  // "Otra" first.
  parts.insert("Libro/Libro.xml", R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:sheets><x:sheet name="Grafica" rel:id="g"/><x:sheet name="Datos" rel:id="d"/><x:sheet name="Otra" rel:id="o"/></x:sheets></x:workbook>)");
  parts.insert("Libro/_rels/Libro.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="o" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="hojas/otra.xml"/>
<Relationship Id="g" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="hojas/grafica.xml"/>
<Relationship Id="d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="hojas/../HOJAS/datos.xml"/>
<Relationship Id="s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="../xl/sharedStrings.xml"/></Relationships>)");
  // Stored under "hojas" though the target says "HOJAS", so it is found only when case is ignored.
  parts.insert("Libro/hojas/datos.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="2"><c r="B2" t="s"><v>0</v></c></row></sheetData></worksheet>)");
  parts.insert("Libro/hojas/otra.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1"><v>9</v></c></row></sheetData></worksheet>)");
  QTemporaryDir dir;
  const QString path = dir.filePath("libro.xlsx");
  ASSERT_TRUE(velora::testing::writeZip(path, parts));
  const auto cells = velora::sheet::readWorkbook(path, kSheet);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(listed(*cells), QStringList{"B2=primera"});
}

TEST(SheetXlsx, UnreadablePackages) {
  QTemporaryDir dir;
  const velora::testing::XlsxSpec plain{R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", {"x"}, {}, {0}, false};
  struct Case {
    const char* what;
    // A function, so the parts are built when the case's turn comes, and the large one is not held
    // in memory during the others.
    std::function<QMap<QString, QByteArray>()> parts;
  };
  const Case cases[] = {
      {"shared string out of range",
       [&] {
         auto p = velora::testing::xlsxParts(plain);
         // The package has one shared string, so index 7 has no text to give.
         p["xl/worksheets/sheet1.xml"].replace("<v>0</v>", "<v>7</v>");
         return p;
       }},
      {"broken XML",
       [&] {
         auto p = velora::testing::xlsxParts(plain);
         // Cuts into the closing tags: the cell itself is still complete, but the document does
         // not end properly.
         p["xl/worksheets/sheet1.xml"].chop(20);
         return p;
       }},
      {"no workbook part",
       [&] {
         auto p = velora::testing::xlsxParts(plain);
         p.remove("xl/workbook.xml");
         return p;
       }},
      {"sheet part over the size limit",
       [&] {
         auto p = velora::testing::xlsxParts(plain);
         // Blanks after the root element are valid XML, so nothing but the size can make this part
         // unreadable. They add the full limit to what was there, which puts it just over.
         p["xl/worksheets/sheet1.xml"].append(QByteArray(velora::sheet::kMaxPartSize, ' '));
         return p;
       }},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath("bad.xlsx");
    // Removes the last case's file, so no old parts can be left in the new package.
    QFile::remove(path);
    ASSERT_TRUE(velora::testing::writeZip(path, c.parts())) << c.what;
    EXPECT_FALSE(velora::sheet::readWorkbook(path, kSheet).has_value()) << c.what;
  }
  // A zip cut short, and files that are neither kind.
  const QString good = dir.filePath("good.xlsx");
  ASSERT_TRUE(velora::testing::writeXlsx(good, plain));
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  const QByteArray bytes = g.readAll();
  // Half a zip still begins like a package and fails when opened, since its directory stood at the
  // end. The other two are turned away by their first bytes.
  for (const QByteArray& bad : {bytes.left(bytes.size() / 2), QByteArray("just text"), QByteArray()}) {
    const QString path = dir.filePath("cut.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bad);
    f.close();
    EXPECT_FALSE(velora::sheet::readWorkbook(path, kSheet).has_value()) << bad.size();
  }
  EXPECT_FALSE(velora::sheet::readWorkbook(dir.filePath("missing.xlsx"), kSheet).has_value());
}

TEST(SheetXls, OurOwnWriterReadsBackThroughFreeXL) {
  // Text cells only, none empty (as the grid's export writes them: FreeXL
  // cannot open a text cell of no characters); beyond the sheet left out.
  QTemporaryDir dir;
  const QString path = dir.filePath("t.xls");
  {
    // The inner block closes the file before it is read back by name.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    velora::xls::Workbook book(f, {"Hoja1"});
    book.beginSheet();
    book.writeText(0, 0, "Clave");
    book.writeText(0, 1, "Peña");
    // Column 30 is past the last one of the bounds, so this text has to be left out and not
    // reported as an error.
    book.writeText(1, 30, "fuera");
    // A text cell that looks like a number; the records give nothing for text cells, so it comes
    // through FreeXL.
    book.writeText(2, 2, "25");
    book.endSheet();
    ASSERT_TRUE(book.finish());
  }
  const auto cells = velora::sheet::readWorkbook(path, kSheet);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(listed(*cells), QStringList({"A1=Clave", "B1=Peña", "C3=25"}));
  // Damaged copies: never a crash, never a partial sheet.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  // 600 bytes keep the header and little more; the other copy lacks just its last 512 bytes. Both
  // still begin as compound files, so they get as far as readXls.
  for (const qsizetype keep : {qsizetype(600), bytes.size() - 512}) {
    const QString cut = dir.filePath("cut.xls");
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly | QIODevice::Truncate));
    c.write(bytes.left(keep));
    c.close();
    EXPECT_FALSE(velora::sheet::readWorkbook(cut, kSheet).has_value()) << keep;
  }
}

}  // namespace
