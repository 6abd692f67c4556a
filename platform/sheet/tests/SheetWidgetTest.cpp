// The worksheet as a user fills it: typing, pasting, deleting, opening a workbook.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/grid/Exporta.h"
#include "platform/sheet/Sheet.h"
#include "testing/DialogScript.h"
#include "testing/GridFixture.h"
#include "testing/QtPrinters.h"
#include "testing/office/Office.h"

namespace {

using velora::ui::Sheet;

// The cells of a corner of the sheet: "text" for a present cell, "-" for an
// absent one.
QStringList corner(const Sheet& s, int rows, int columns) {
  QStringList out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) out << (s.hasCell(r, c) ? s.cellText(r, c) : QStringLiteral("-"));
  return out;
}

TEST(SheetWidget, LooksLikeASpreadsheet) {
  Sheet s;
  EXPECT_EQ(s.rowCount(), 10001);
  EXPECT_EQ(s.horizontalHeaderItem(0)->text(), "A");
  EXPECT_EQ(s.horizontalHeaderItem(25)->text(), "Z");
  EXPECT_EQ(Sheet::columnName(26), "AA");
  EXPECT_EQ(Sheet::columnName(701), "ZZ");
  EXPECT_FALSE(s.hasCell(0, 0));
}

TEST(SheetWidget, PasteMakesCellsPresentAndDeleteMakesThemAbsent) {
  Sheet s;
  s.setCurrentCell(1, 0);
  QApplication::clipboard()->setText("1\tVentas\t\r\n\tCompras\tCMP\r\n");
  QTest::keySequence(&s, QKeySequence::Paste);
  EXPECT_EQ(corner(s, 4, 4), QStringList({"-", "-", "-", "-",            //
                                          "1", "Ventas", "", "-",        // C2 present and empty
                                          "", "Compras", "CMP", "-",     // A3 present and empty
                                          "-", "-", "-", "-"}));         // no row for the last line break
  s.clearSelection();
  s.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
  s.setCurrentCell(1, 1, QItemSelectionModel::NoUpdate);
  QTest::keyClick(&s, Qt::Key_Delete);
  EXPECT_EQ(corner(s, 3, 3), QStringList({"-", "-", "-", "1", "-", "-", "", "-", "-"}));

  // A quoted field keeps its tab; what falls beyond the sheet is dropped.
  s.pasteText(10000, 24, "\"a\tb\"\tz\tfuera\nfuera");
  EXPECT_EQ(s.cellText(10000, 24), "a\tb");
  EXPECT_EQ(s.cellText(10000, 25), "z");
  EXPECT_EQ(s.columnCount(), 26);
  EXPECT_EQ(s.rowCount(), 10001);
}

TEST(SheetWidget, TypingMakesACellPresentEvenWhenEmptied) {
  Sheet s;
  s.show();
  s.setCurrentCell(3, 1);
  QTest::keyClicks(&s, "x");
  auto* editor = s.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits through the event loop
  EXPECT_TRUE(s.hasCell(3, 1));
  EXPECT_EQ(s.cellText(3, 1), "");
}

TEST(SheetWidget, OpeningAWorkbookReplacesTheContents) {
  QTemporaryDir dir;
  velora::testing::DialogScript script;
  Sheet s;
  s.setCellText(0, 0, "antes");
  s.setCellText(5, 5, "antes");
  velora::testing::XlsxSpec spec;
  spec.strings = {"Clave", "Peña"};
  spec.sheetData = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v>25</v></c></row>
<row r="2"><c r="B2" t="s"><v>1</v></c><c r="AA2"><v>1</v></c></row><row r="10002"><c r="A10002"><v>1</v></c></row>)";
  const QString path = dir.filePath("libro.xlsx");
  ASSERT_TRUE(velora::testing::writeXlsx(path, spec));
  script.chooseFile(path);
  s.actAbrirLibro->trigger();
  ASSERT_EQ(script.fileDialogs.size(), 1u);
  EXPECT_EQ(script.fileDialogs[0].filter, "Excel (*.xls *.xlsx)");
  EXPECT_EQ(corner(s, 2, 3), QStringList({"Clave", "-", "25", "-", "Peña", "-"}));
  EXPECT_FALSE(s.hasCell(5, 5));
  EXPECT_TRUE(script.messages.empty());

  // Not a workbook: said, and the sheet stays as it was.
  const QString bad = dir.filePath("dañado.xlsx");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PK\x03\x04 not really a zip");
  f.close();
  EXPECT_FALSE(s.openWorkbook(bad));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, "No se pudo leer el archivo dañado.xlsx");
  EXPECT_EQ(script.messages[0].caption, "Velora");
  EXPECT_EQ(corner(s, 2, 3), QStringList({"Clave", "-", "25", "-", "Peña", "-"}));

  // A cancelled dialog changes nothing.
  script.chooseFile("");
  s.openWorkbookDialog();
  EXPECT_EQ(s.cellText(0, 0), "Clave");
}

TEST(SheetWidget, OpensTheGridsExcelExport) {
  QTemporaryDir dir;
  const auto grid = velora::testing::groupedGrid();
  const QString path = dir.filePath("lista.xls");
  velora::grid::exportGrid(*grid, velora::grid::ExportFormat::Excel, path);
  Sheet s;
  ASSERT_TRUE(s.openWorkbook(path));
  EXPECT_EQ(s.cellText(0, 0), "Nombre");
  EXPECT_EQ(s.cellText(0, 1), "Tiempo");
  EXPECT_EQ(s.cellText(1, 0), "Departamento: Almacén");
  EXPECT_EQ(s.cellText(2, 0), "=1+1");  // text as written, never a formula
  EXPECT_EQ(s.cellText(5, 0), "Peña");
}

}  // namespace
