#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/Exports.h"
#include "platform/report/Preview.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using namespace velora::testing::report;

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
    data.addRow({Value("55 1234 5678"), Value(QStringLiteral("a, \"b\" <c> & d"))});
    for (int i = 0; i < 40; ++i) data.addRow({Value(QStringLiteral("55 0000 %1").arg(i)), Value(QStringLiteral("línea %1").arg(i))});
    report = render(layout, {&data});
    ASSERT_EQ(report->pageCount(), 2);
  }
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
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n")));
}

TEST_F(Outputs, PrintingToAPdfPrinterGivesTheSameText) {
  QString error;
  ASSERT_TRUE(exportReport(*report, ExportFormat::Pdf, dir.path() + "/export.pdf", &error));
  ReportScript script;
  ReportPreview preview(render(layout, {&data}), {});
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
  EXPECT_EQ(files, (QStringList{dir.path() + "/hoja.jpg", dir.path() + "/hoja_2.jpg"}));
  QImageReader reader(files.at(1));
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(qRound(215.9 / 25.4 * 150), qRound(279.4 / 25.4 * 150)));
}

TEST_F(Outputs, HtmlAndXmlEscapeTheTexts) {
  const QString html = QString::fromUtf8(write(ExportFormat::Html, "r.html"));
  EXPECT_TRUE(html.contains("a, &quot;b&quot; &lt;c&gt; &amp; d"));
  EXPECT_TRUE(html.contains("<title>Título &lt;con&gt; &quot;marcas&quot; &amp; más</title>"));
  EXPECT_FALSE(html.contains("<c>"));
  EXPECT_EQ(html.count("class=\"page\""), 2);
  const QString xml = QString::fromUtf8(write(ExportFormat::Xml, "r.xml"));
  EXPECT_TRUE(xml.contains("&lt;c&gt; &amp; d"));
  EXPECT_FALSE(xml.contains("<c>"));
  EXPECT_TRUE(xml.contains("<page number=\"2\""));
}

TEST_F(Outputs, CsvAndTextKeepLinesByPosition) {
  const QByteArray csv = write(ExportFormat::Csv, "r.csv");
  EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" "Teléfono,Nota\r\n"));
  EXPECT_TRUE(csv.contains("55 1234 5678,\"a, \"\"b\"\" <c> & d\"\r\n"));
  EXPECT_FALSE(csv.contains("\n\n"));
  const QString text = QString::fromUtf8(write(ExportFormat::Text, "r.txt"));
  const QStringList lines = text.split("\r\n");
  EXPECT_EQ(lines.at(0), "     Teléfono            Nota");
  EXPECT_TRUE(text.contains('\f'));
}

TEST_F(Outputs, AFailedExportLeavesNoFile) {
  QString error;
  EXPECT_FALSE(exportReport(*report, ExportFormat::Pdf, dir.path() + "/falta/r.pdf", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(exportReport(*report, ExportFormat::Jpeg, dir.path() + "/falta/r.jpg", &error));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ReportRenderTool, SampleBecomesAPdfWithItsFootersAndADecodableBarcode) {
  QTemporaryDir dir;
  int code = -1;
  const QString out = dir.path() + "/muestra.pdf";
  run(QStringLiteral(VELORA_BIN "/report-render"),
      {QStringLiteral(VELORA_REPORT_EXAMPLES "/sample.vrl"), "--data", "frxDBDataset=" VELORA_REPORT_EXAMPLES "/sample.csv",
       "--var", "Empresa=Comercializadora Ejemplo", "--var", "Version= Ver 3.0", "--out", out},
      &code);
  ASSERT_EQ(code, 0);
  const QString text = pdfText(out);
  for (const char* footer : {"Pág.: 1 de 3", "Pág.: 2 de 3", "Página 3", "Teléfono", "COMERCIALIZADORA EJEMPLO"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(footer))) << footer;
  EXPECT_EQ(decodeBarcodes(pdfPage(out, 300)), QStringList{"1001"});
}
