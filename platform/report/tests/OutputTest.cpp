/*
 * Exports and prints small reports and examines what reaches the disk. PDFs are read back through
 * helpers and the external program pdfinfo, JPEG sheets through Qt's image reader, and the text
 * formats as strings. Most tests share one two-page report that is rendered anew for each of them,
 * and they write into a temporary folder that goes away with the test. The last one runs the
 * report-render program from its command line to a finished PDF.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/Exports.h"
#include "platform/report/Preview.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using namespace velora::testing::report;

// Fixture with a phone and note list of 41 rows. The layout, the data and the rendered report stay
// available, so a test can export the report or render a second one from the same input.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    layout = layoutFrom(reportXml(R"(
      <band type="dataHeader" height="6"><text width="40" height="5">Teléfono</text><text x="40" width="60" height="5">Nota</text></band>
      <band type="data" dataSet="frxDBDataset" height="8">
        <text width="40" height="5">[frxDBDataset."TELEFONO"]</text>
        <text x="40" width="60" height="5">[frxDBDataset."NOTA"]</text></band>
      <band type="pageFooter" height="6"><text width="60" height="5">Pág.: [Page] de [TotalPages#]</text></band>)",
                                  QString(), "Título <con> \"marcas\" & más"));
    // A comma, quotes, angle brackets and an ampersand in one value make it need quoting in CSV
    // and escaping in HTML and XML. The report title above does the same for the HTML title and
    // the PDF properties.
    data.addRow({Value("55 1234 5678"), Value(QStringLiteral("a, \"b\" <c> & d"))});
    for (int i = 0; i < 40; ++i) data.addRow({Value(QStringLiteral("55 0000 %1").arg(i)), Value(QStringLiteral("línea %1").arg(i))});
    report = render(layout, {&data});
    // With 10 mm margins a Letter sheet has 259.4 mm; less 6 for the header and 6 for the footer,
    // 30 rows of 8 mm fit. The other 11 go to the second sheet. A fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_EQ(report->pageCount(), 2);
  }
  // A failed export is recorded with its message and the test goes on; a file that cannot be read
  // gives an empty array, which then fails the checks on the content.
  QByteArray write(ExportFormat f, const QString& name) {
    QString error;
    EXPECT_TRUE(exportReport(*report, f, dir.path() + '/' + name, &error)) << error.toStdString();
    QFile file(dir.path() + '/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir dir;
  Layout layout;
  MemoryDataSet data{"frxDBDataset", {"TELEFONO", "NOTA"}};
  std::unique_ptr<PreparedReport> report;
};

TEST_F(Outputs, PdfHoldsRealTextCreatorAndTitle) {
  const QByteArray pdf = write(ExportFormat::Pdf, "r.pdf");
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  const QString text = pdfText(dir.path() + "/r.pdf");
  EXPECT_TRUE(text.contains("Teléfono"));
  EXPECT_TRUE(text.contains("Pág.: 2 de 2"));
  const QString info = run("pdfinfo", {dir.path() + "/r.pdf"});
  EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Velora")));
  EXPECT_TRUE(info.contains("Título <con> \"marcas\" & más"));
  // The line break in the pattern keeps a count such as 20 from passing as 2.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n")));
}

TEST_F(Outputs, PrintingToAPdfPrinterGivesTheSameText) {
  QString error;
  ASSERT_TRUE(exportReport(*report, ExportFormat::Pdf, dir.path() + "/export.pdf", &error));
  ReportScript script;
  // The preview owns the report it shows, so it gets one of its own, rendered from the same layout
  // and data; that makes the two texts comparable.
  ReportPreview preview(render(layout, {&data}), {});
  // Takes the place of the print dialog: it redirects the printer to a PDF file and returns true
  // to let printing go ahead.
  script.onPrint = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(dir.path() + "/printed.pdf");
    return true;
  };
  ASSERT_TRUE(preview.printReport());
  EXPECT_EQ(pdfText(dir.path() + "/printed.pdf"), pdfText(dir.path() + "/export.pdf"));
}

TEST_F(Outputs, JpegWritesOnePicturePerPageAt150Dpi) {
  QStringList files;
  QString error;
  ASSERT_TRUE(exportReport(*report, ExportFormat::Jpeg, dir.path() + "/hoja.jpg", &error, &files));
  // The first sheet keeps the chosen name and the second gets _2 before the extension.
  EXPECT_EQ(files, (QStringList{dir.path() + "/hoja.jpg", dir.path() + "/hoja_2.jpg"}));
  QImageReader reader(files.at(1));
  EXPECT_EQ(reader.format(), "jpeg");
  // Letter is 8.5 by 11 inches, so 150 dots per inch give 1275 by 1650 pixels.
  EXPECT_EQ(reader.size(), QSize(qRound(215.9 / 25.4 * 150), qRound(279.4 / 25.4 * 150)));
}

TEST_F(Outputs, AFailedJpegExportKeepsTheEarlierOneAndALaterOneDropsStaleSheets) {
  auto fileBytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  QString error;
  // 244 letters: the first sheet's temporary name still fits the file
  // system's 255, the second sheet's does not, so the export fails halfway.
  const QString stem = QString(244, 'h');
  const QString name = dir.path() + '/' + stem + ".jpg";
  // A copy, so cutting it down to one sheet leaves the fixture's two-page report as it was.
  PreparedReport onePage = *report;
  onePage.pages.resize(1);
  ASSERT_TRUE(exportReport(onePage, ExportFormat::Jpeg, name, &error)) << error.toStdString();
  const QByteArray before = fileBytes(name);
  ASSERT_FALSE(before.isEmpty());
  // The first sheet can be written and the second cannot. The call must fail as a whole, and the
  // listing below proves that the sheet already written did not stay behind under another name.
  EXPECT_FALSE(exportReport(*report, ExportFormat::Jpeg, name, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(fileBytes(name), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{stem + ".jpg"});  // no temporary file left

  // Three sheets, then one under the same name: the sheets of the longer
  // export go.
  PreparedReport three = *report;
  // The content of the third sheet is of no interest, only that it adds one more numbered file.
  three.pages.push_back(three.pages[0]);
  QStringList files;
  ASSERT_TRUE(exportReport(three, ExportFormat::Jpeg, dir.path() + "/hoja.jpg", &error, &files));
  EXPECT_EQ(files.size(), 3);
  // The list still holds three names from the call before and must come back with just one, while
  // the numbered files of that export disappear from the folder.
  ASSERT_TRUE(exportReport(onePage, ExportFormat::Jpeg, dir.path() + "/hoja.jpg", &error, &files));
  EXPECT_EQ(files, QStringList{dir.path() + "/hoja.jpg"});
  EXPECT_EQ(QDir(dir.path()).entryList({"hoja*"}, QDir::Files), QStringList{"hoja.jpg"});
}

TEST(Printing, EachSheetGoesOnItsOwnPaper) {
  QTemporaryDir dir;
  const Layout layout = layoutFrom(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" title="Papeles">
  <page paper="Letter"><band type="summary" height="10"><text width="50" height="5">Carta</text></band></page>
  <page paper="A4" orientation="landscape"><band type="summary" height="10"><text width="50" height="5">A4</text></band></page>
  <page paper="Custom" width="100" height="150"><band type="summary" height="10"><text width="50" height="5">Media</text></band></page>
</report>)");
  ReportScript script;
  ReportPreview preview(render(layout, {}), {});
  const QString printed = dir.path() + "/impreso.pdf";
  script.onPrint = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(printed);
    return true;
  };
  ASSERT_TRUE(preview.printReport());
  // Given a page range, pdfinfo prints a size line for each page instead of one for the document,
  // and the pattern below picks these lines out.
  const QString info = run("pdfinfo", {"-f", "1", "-l", "3", printed});
  QRegularExpression size("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+) pts");
  std::vector<QSizeF> sizes;
  for (auto m = size.globalMatch(info); m.hasNext();) {
    const auto match = m.next();
    sizes.emplace_back(match.captured(2).toDouble(), match.captured(3).toDouble());
  }
  // Points per millimetre. Letter becomes 612 x 792 points, A4 on its side about 842 x 595, and
  // the custom sheet about 283 x 425.
  const double pt = 72 / 25.4;
  const QSizeF expected[] = {{215.9 * pt, 279.4 * pt}, {297 * pt, 210 * pt}, {100 * pt, 150 * pt}};
  // Must hold before the loop, which indexes sizes up to the third entry.
  ASSERT_EQ(sizes.size(), 3u) << info.toStdString();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(sizes[i].width(), expected[i].width(), 1) << "sheet " << i + 1;
    EXPECT_NEAR(sizes[i].height(), expected[i].height(), 1) << "sheet " << i + 1;
  }
}

TEST_F(Outputs, HtmlAndXmlEscapeTheTexts) {
  const QString html = QString::fromUtf8(write(ExportFormat::Html, "r.html"));
  EXPECT_TRUE(html.contains("a, &quot;b&quot; &lt;c&gt; &amp; d"));
  EXPECT_TRUE(html.contains("<title>Título &lt;con&gt; &quot;marcas&quot; &amp; más</title>"));
  EXPECT_FALSE(html.contains("<c>"));
  EXPECT_EQ(html.count("class=\"page\""), 2);
  const QString xml = QString::fromUtf8(write(ExportFormat::Xml, "r.xml"));
  // The search starts after the quotation marks, so it does not matter whether the XML text writes
  // them plainly or escaped.
  EXPECT_TRUE(xml.contains("&lt;c&gt; &amp; d"));
  EXPECT_FALSE(xml.contains("<c>"));
  EXPECT_TRUE(xml.contains("<page number=\"2\""));
}

TEST_F(Outputs, CsvAndTextKeepLinesByPosition) {
  const QByteArray csv = write(ExportFormat::Csv, "r.csv");
  EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" "Teléfono,Nota\r\n"));
  // The note is enclosed in quotes because it contains a comma and quotes, and its inner quotes
  // are doubled. The phone number needs neither and stays bare.
  EXPECT_TRUE(csv.contains("55 1234 5678,\"a, \"\"b\"\" <c> & d\"\r\n"));
  EXPECT_FALSE(csv.contains("\n\n"));
  const QString text = QString::fromUtf8(write(ExportFormat::Text, "r.txt"));
  const QStringList lines = text.split("\r\n");
  // Two millimetres make one character here: the first column begins at the 10 mm margin, which is
  // 5 characters in, and the second at 10 + 40 = 50 mm, which is 25.
  EXPECT_EQ(lines.at(0), "     Teléfono            Nota");
  // A form feed marks the change of sheet.
  EXPECT_TRUE(text.contains('\f'));
}

TEST_F(Outputs, AFailedExportLeavesNoFile) {
  QString error;
  // The folder "falta" does not exist, so nothing can be created there. The listing at the end
  // makes sure that no leftover lands in the parent folder either.
  EXPECT_FALSE(exportReport(*report, ExportFormat::Pdf, dir.path() + "/falta/r.pdf", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(exportReport(*report, ExportFormat::Jpeg, dir.path() + "/falta/r.jpg", &error));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ReportRenderTool, SampleBecomesAPdfWithItsFootersAndADecodableBarcode) {
  QTemporaryDir dir;
  // Starts at a value other than 0, so a program that never ran is not taken for one that
  // succeeded.
  int code = -1;
  const QString out = dir.path() + "/muestra.pdf";
  run(QStringLiteral(VELORA_BIN "/report-render"),
      {QStringLiteral(VELORA_REPORT_EXAMPLES "/sample.vrl"), "--data", "frxDBDataset=" VELORA_REPORT_EXAMPLES "/sample.csv",
       "--var", "Empresa=Comercializadora Ejemplo", "--var", "Version= Ver 3.0", "--out", out},
      &code);
  ASSERT_EQ(code, 0);
  const QString text = pdfText(out);
  // The title's sheet, then a sheet for each department; the notes follow
  // on a paper of their own.
  for (const char* footer : {"Pág.: 1 de 5", "Pág.: 4 de 5", "Página 5", "Teléfono", "COMERCIALIZADORA EJEMPLO"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(footer))) << footer;
  // The first employee of each department has a photo (a field-bound picture).
  const QImage sheet2(pdfPage(out, 100, 2));
  // The page is drawn at 100 dpi, which turns the point at 203.4 by 36.5 mm into pixel 801, 144.
  EXPECT_EQ(sheet2.pixelColor(qRound(203.4 / 25.4 * 100), qRound(36.5 / 25.4 * 100)), QColor(31, 60, 136));
  // The custom page of 250 x 180 mm measures 708.7 x 510.2 points; the pattern accepts 708 or 709
  // with or without decimals.
  EXPECT_TRUE(run("pdfinfo", {"-f", "5", "-l", "5", out}).contains(QRegularExpression("Page\\s+5 size:\\s+70[89](\\.\\d+)? x 510(\\.\\d+)? pts")));
  EXPECT_EQ(decodeBarcodes(pdfPage(out, 300)), QStringList{"1001"});
}
