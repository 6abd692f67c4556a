/*
 * Writes workbooks with velora::xls::Workbook and compares what readXls finds in them: sheet
 * names, cell texts and cell kinds. A book gets its sheet names when it is built; each beginSheet
 * then starts the next of them, cells are written into it, and finish completes the file. Reading
 * starts only after that, with the file closed. The tests of the cell limits and of the character
 * widths check the writer directly, without reading anything back.
 */
#include <QBuffer>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "XlsReader.h"
#include "platform/xls/Workbook.h"
#include "testing/QtPrinters.h"

namespace {

// Calls finish itself, so fill may leave its last sheet open. The book refers to the file and is
// declared after it, so it is destroyed first; both are gone before the caller reads the returned
// path.
QString writeBook(const QString& path, const QStringList& sheets, const std::function<void(velora::xls::Workbook&)>& fill) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  velora::xls::Workbook book(f, sheets);
  fill(book);
  EXPECT_TRUE(book.finish());
  return path;
}

TEST(XlsWorkbook, SmallBookReadsBackAsText) {
  QTemporaryDir dir;
  const QString path = writeBook(dir.filePath("a.xls"), {"Hoja1", "Otra [2]"}, [](velora::xls::Workbook& b) {
    b.beginSheet();
    b.setColumnWidth(0, 120);
    b.writeText(0, 0, QString::fromUtf8("Peña"));
    // Column 1 is skipped and has to read back empty. A text starting with "=" stays text and does
    // not become a formula.
    b.writeText(0, 2, "=1+1");
    b.writeText(1, 1, QString::fromUtf8("東京 ñ €"));
    b.writeText(2, 0, "0042");
    b.endSheet();
    b.beginSheet();
    b.writeText(0, 0, "segunda");
  });
  // Short streams are padded out of the mini stream: the file is sector sized.
  EXPECT_EQ(QFileInfo(path).size() % 512, 0);
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "Hoja1");
  EXPECT_EQ(book.sheets[1].name, "Otra _2_");  // brackets are not allowed in sheet names
  ASSERT_EQ(book.sheets[0].rows.size(), 3u);
  EXPECT_EQ(book.sheets[0].rows[0], QStringList({QString::fromUtf8("Peña"), "", "=1+1"}));
  EXPECT_EQ(book.sheets[0].rows[1], QStringList({"", QString::fromUtf8("東京 ñ €"), ""}));
  EXPECT_EQ(book.sheets[0].rows[2][0], "0042");  // text, not the number 42
  EXPECT_EQ(book.sheets[1].rows, std::vector<QStringList>({{"segunda"}}));
}

TEST(XlsWorkbook, BigStreamNeedsExtraTableSectors) {
  // Past about 7 MB the header cannot list every table sector; the extra
  // sectors must chain correctly or the reader loses the end of the stream.
  QTemporaryDir dir;
  // Three such cells a row make 40000 * 3 * 60 = 7.2 million characters, before any record
  // overhead.
  const QString cell(60, QChar('x'));
  const int rows = 40000;
  const QString path = writeBook(dir.filePath("big.xls"), {"Hoja1"}, [&](velora::xls::Workbook& b) {
    b.beginSheet();
    // The last column holds the row number, so a misplaced sector shows up as a wrong number; the
    // filler alone looks the same everywhere.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 4; ++c) b.writeText(r, c, c == 3 ? QString::number(r) : cell);
  });
  ASSERT_GT(QFileInfo(path).size(), 8 * 1024 * 1024);
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 1u);
  ASSERT_EQ(book.sheets[0].rows.size(), size_t(rows));
  for (int r = 0; r < rows; r += 997) EXPECT_EQ(book.sheets[0].rows[size_t(r)][3], QString::number(r));
  // The steps of 997 end at row 39880, so the end of the stream is checked apart.
  EXPECT_EQ(book.sheets[0].rows.back()[3], QString::number(rows - 1));
  EXPECT_EQ(book.sheets[0].rows.back()[0], cell);
}

TEST(XlsWorkbook, DeclaredSheetsAlwaysExist) {
  QTemporaryDir dir;
  const QString path = writeBook(dir.filePath("e.xls"), {"Hoja1", "Hoja2"}, [](velora::xls::Workbook& b) {
    // Only the first of two declared sheets is begun; the other still has to be written, empty.
    b.beginSheet();
    b.writeText(0, 0, "solo");
  });
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_TRUE(book.sheets[1].rows.empty());
}

TEST(XlsWorkbook, RejectsCellsOutsideTheSheet) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  velora::xls::Workbook book(buffer, {"Hoja1"});
  book.beginSheet();
  // The limits are counts and indexes start at 0, so the limit itself is already one too far.
  EXPECT_THROW(book.writeText(velora::xls::Workbook::kMaxRows, 0, "x"), std::out_of_range);
  EXPECT_THROW(book.writeText(0, velora::xls::Workbook::kMaxColumns, "x"), std::out_of_range);
}

}  // namespace

namespace {

TEST(XlsWorkbook, NumberCellsAndStyledCellsReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("n.xls");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two styles with the same pair share one format record and one XF;
    // a style out of range falls back to the plain one.
    velora::xls::Workbook book(f, {"Hoja1"}, {{true, {}}, {false, "##0.00"}, {false, "##0.00"}, {true, "0%"}});
    book.beginSheet();
    // The reader returns neither widths nor page setup. They are set here to show that they do not
    // disturb the cells.
    book.setColumnCharWidth(0, 1557);
    velora::xls::PageSetup page;
    page.landscape = true;
    page.scale = 35;
    book.setPageSetup(page);
    book.writeText(0, 0, "Clave", 1);
    book.writeNumber(0, 1, 1.5833, 2);
    book.writeNumber(0, 2, -7, 3);
    book.writeNumber(0, 3, 0.25, 4);
    book.writeText(1, 0, "12", 99);
    book.writeNumber(1, 1, 123456789.0);
    ASSERT_TRUE(book.finish());
  }
  const XlsBook book = readXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.sheets.size(), 1u);
  const XlsSheet& s = book.sheets[0];
  ASSERT_EQ(s.rows.size(), 2u);
  // The stored values come back, not the displayed ones: 0.25 does not turn into a percentage.
  EXPECT_EQ(s.rows[0], QStringList({"Clave", "1.5833", "-7", "0.25"}));
  EXPECT_EQ(s.kinds[0], "tnnn");
  // Two cells were written, but the sheet is four columns wide. QString::number keeps six
  // significant digits, hence 1.23457e+08.
  EXPECT_EQ(s.rows[1], QStringList({"12", "1.23457e+08", "", ""}));
  EXPECT_EQ(s.kinds[1], "tn  ");
}

TEST(XlsWorkbook, CharacterWidthsAsStored) {
  // Hundredths of a character of the default font -> 1/256 units stored.
  const std::pair<int, int> cases[] = {{843, 2340}, {1557, 4168}, {886, 2451}, {629, 1793}};
  // Each pair fits the width plus 5/7 of a character, times 256, rounded down: (8.43 + 0.714) *
  // 256 = 2340.9 gives 2340.
  for (const auto& [hundredths, stored] : cases)
    EXPECT_EQ(velora::xls::Workbook::storedCharWidth(hundredths), stored) << hundredths;
}

}  // namespace
