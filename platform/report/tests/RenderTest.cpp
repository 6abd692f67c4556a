/*
 * Turns layout XML and small data sets into sheets and checks what is placed where: texts in
 * order, rectangles in millimetres, page counts and, in a few cases, the colour of drawn pixels. A
 * typical test builds a layout, hands raw pointers to its data sets to the renderer and compares
 * the texts of each sheet joined with '|'. Tests about failures also create a test environment,
 * whose program folder holds the log they read. The margins are 10 mm unless a layout says
 * otherwise, and the arithmetic in the expectations depends on that.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/Exports.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Painter.h"
#include "platform/report/Renderer.h"
#include "testing/TestEnv.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using namespace velora::testing::report;

namespace {

// A plain list with a page header, column titles, 5 mm rows and a footer that needs the final
// number of sheets. Texts within a band are listed in the order in which they are expected on the
// sheet.
const char* kList = R"(
  <band type="pageHeader" height="10"><text width="100" height="6">Reporte de Prueba</text></band>
  <band type="dataHeader" height="6"><text width="30" height="5">Clave</text><text x="30" width="60" height="5">Nombre</text></band>
  <band type="data" dataSet="frxDBDataset" height="5">
    <text width="30" height="5">[frxDBDataset."CLAVE"]</text><text x="30" width="60" height="5">[frxDBDataset."NOMBRE"]</text>
  </band>
  <band type="pageFooter" height="6"><text x="100" width="95.9" height="5">Pág.: [Page] de [TotalPages#]</text></band>)";

// CLAVE counts from 1, and n = 0 gives a set with columns but no rows. The caller keeps ownership
// and passes get() to the renderer.
std::unique_ptr<MemoryDataSet> rows(int n, const QString& name = QStringLiteral("frxDBDataset")) {
  auto d = std::make_unique<MemoryDataSet>(name, QStringList{"CLAVE", "NOMBRE"});
  for (int i = 1; i <= n; ++i) d->addRow({Value(qint64(i)), Value(QStringLiteral("Empleado %1").arg(i))});
  return d;
}

// No file means that nothing was logged, which comes back as an empty list.
QStringList logLines(const velora::testing::TestEnv& env) {
  QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

// Colour at a point (millimetres) of a page drawn at 150 dpi.
QColor pixelAt(const PreparedReport& r, int page, QPointF mm) {
  QImage image(qRound(r.pages[size_t(page)].size.width() / 25.4 * 150), qRound(r.pages[size_t(page)].size.height() / 25.4 * 150),
               QImage::Format_RGB32);
  // The image has to carry its resolution before the painter is opened on it, so that sizes in
  // physical units come out at 150 dpi: 150 / 0.0254 rounds to 5906 dots per metre.
  image.setDotsPerMeterX(qRound(150 / 0.0254));
  image.setDotsPerMeterY(qRound(150 / 0.0254));
  // A new QImage has undefined contents, so points where nothing is drawn would otherwise have no
  // dependable colour.
  image.fill(Qt::white);
  QPainter p(&image);
  paintPage(p, r, page);
  // Ends the drawing before the pixel is read.
  p.end();
  return image.pixelColor(qRound(mm.x() / 25.4 * 150), qRound(mm.y() / 25.4 * 150));
}

}  // namespace

TEST(Render, PageFooterCountsSheetsAndColumnHeaderRepeats) {
  const Layout layout = layoutFrom(reportXml(kList));
  auto three = rows(3);
  auto one = render(layout, {three.get()});
  ASSERT_EQ(one->pageCount(), 1);
  EXPECT_TRUE(one->pageTexts(0).contains("Pág.: 1 de 1"));

  auto sixty = rows(60);
  // Header, column titles and footer take 22 of the 259.4 mm, which leaves room for 47 rows of 5
  // mm; the remaining 13 go to a second sheet.
  auto two = render(layout, {sixty.get()});
  ASSERT_EQ(two->pageCount(), 2);
  for (int p = 0; p < 2; ++p) {
    const QStringList texts = two->pageTexts(p);
    EXPECT_EQ(texts.front(), "Reporte de Prueba");
    EXPECT_EQ(texts.at(1), "Clave") << "column header on page " << p + 1;
    EXPECT_EQ(texts.back(), QStringLiteral("Pág.: %1 de 2").arg(p + 1));
  }
  // Every row once, in order, and no item below the footer's top.
  const QString all = pageTexts(*two).join('|');
  // The bars on both sides make sure that a whole text is matched and not the start of 10 or 11.
  EXPECT_TRUE(all.contains("|1|Empleado 1|")) << all.left(200).toStdString();
  EXPECT_TRUE(all.contains("|60|Empleado 60|"));
  for (const auto& page : two->pages)
    for (const auto& item : page.items)
      if (item.text.startsWith("Empleado")) {
        // The footer begins at 263.4 mm. Row 47 ends at 10 + 10 + 6 + 47 x 5 = 261 mm, while one
        // more would reach 266. The small allowance is for floating-point rounding.
        EXPECT_LE(item.rect.bottom(), 279.4 - 10 - 6 + 1e-6);
      }
}

TEST(Render, GroupsStartPagesAndFootersSeeTheGroupsLastRow) {
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="groupHeader" height="6" condition="frxDBDataset.&quot;CLAVE&quot;" startNewPage="true">
      <text width="100" height="5">Empleado: [frxDBDataset."CLAVE"]</text></band>
    <band type="data" dataSet="frxDBDataset" height="5"><text width="100" height="5">[frxDBDataset."DIA"]</text></band>
    <band type="groupFooter" height="5"><text width="100" height="5">Fin [frxDBDataset."CLAVE"]: [Line] días, último [frxDBDataset."DIA"]</text></band>
    <band type="pageFooter" height="6"><text width="100" height="5">Pág.: [Page] de [TotalPages#]</text></band>)"));
  MemoryDataSet days("frxDBDataset", {"CLAVE", "DIA"});
  // Three groups with 3, 2 and 1 rows. Rows of one group must be next to each other, since a group
  // ends where the value of the condition changes.
  for (auto [k, d] : {std::pair{7, 1}, {7, 2}, {7, 3}, {9, 1}, {9, 2}, {12, 5}}) days.addRow({Value(qint64(k)), Value(qint64(d))});
  auto r = render(layout, {&days});
  // One sheet per group: although the group header asks for a new page, the first group does not
  // leave a blank sheet in front of it.
  ASSERT_EQ(r->pageCount(), 3);
  // The footer prints after the last row of key 7 and still shows that key and its last day, not
  // those of key 9 which comes next. Line starts again in each group, so in the footer it equals
  // the number of rows.
  EXPECT_EQ(r->pageTexts(0).join('|'), "Empleado: 7|1|2|3|Fin 7: 3 días, último 3|Pág.: 1 de 3");
  EXPECT_EQ(r->pageTexts(1).join('|'), "Empleado: 9|1|2|Fin 9: 2 días, último 2|Pág.: 2 de 3");
  EXPECT_EQ(r->pageTexts(2).join('|'), "Empleado: 12|5|Fin 12: 1 días, último 5|Pág.: 3 de 3");
}

TEST(Render, EmptyAndHiddenBandsPrintNothingAndListsFollowEachOther) {
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="title" height="6"><text width="100" height="5">Título</text></band>
    <band type="dataHeader" height="5"><text width="100" height="5">Lista A</text></band>
    <band type="data" dataSet="A" height="5"><text width="100" height="5">A[A."CLAVE"]</text></band>
    <band type="dataHeader" height="5"><text width="100" height="5">Lista B</text></band>
    <band type="data" dataSet="B" height="5"><text width="100" height="5">B[B."CLAVE"]</text></band>
    <band type="dataFooter" height="5" visible="Page &gt; 1"><text width="100" height="5">oculto</text></band>
    <band type="summary" height="5"><text width="100" height="5">Fin</text></band>)"));
  auto a = rows(2, "A"), b = rows(3, "B"), none = rows(0, "A");
  auto both = render(layout, {a.get(), b.get()});
  // The footer of list B is visible only when Page > 1, which is false on this single sheet, so
  // "oculto" does not appear.
  EXPECT_EQ(pageTexts(*both), QStringList{"Título|Lista A|A1|A2|Lista B|B1|B2|B3|Fin"});
  auto emptyA = render(layout, {none.get(), b.get()});
  // A set without rows takes its column title with it: "Lista A" is gone as well and list B
  // follows the title directly.
  EXPECT_EQ(pageTexts(*emptyA), QStringList{"Título|Lista B|B1|B2|B3|Fin"});
}

TEST(Render, DesignPagesStartNewSheetsAndNumberingRunsOn) {
  const Layout layout = layoutFrom(
      "<?xml version=\"1.0\"?><report version=\"1\">"
      "<page><band type=\"pageFooter\" height=\"6\"><text width=\"50\" height=\"5\">Página [Page#]</text></band></page>"
      "<page paper=\"A4\"><band type=\"title\" height=\"6\"><text width=\"50\" height=\"5\">Segunda</text></band>"
      "<band type=\"pageFooter\" height=\"6\"><text width=\"50\" height=\"5\">Página [Page#] de [TotalPages]</text></band></page>"
      "</report>");
  auto r = render(layout, {});
  ASSERT_EQ(r->pageCount(), 2);
  // This design page has nothing but a footer band, and it still produces a sheet.
  EXPECT_EQ(r->pageTexts(0), QStringList{"Página 1"});
  // Both the running number and the total count the sheets of the whole report, not those of one
  // design page.
  EXPECT_EQ(r->pageTexts(1), (QStringList{"Segunda", "Página 2 de 2"}));
  EXPECT_EQ(r->pages[1].size, QSizeF(210, 297));
}

TEST(Render, APageLeftOutPrintsNoSheetAndNumberingSkipsIt) {
  const QString footer = "<band type=\"pageFooter\" height=\"6\"><text width=\"50\" height=\"5\">[Page#]/[TotalPages]</text></band>";
  const Layout layout = layoutFrom(
      "<?xml version=\"1.0\"?><report version=\"1\">"
      "<page name=\"Uno\">" + footer + "</page>"
      "<page name=\"Dos\" visible=\"frxUserDataSet.&quot;Ver&quot; = '1'\">" + footer + "</page>"
      "<page name=\"Tres\">" + footer + "</page></report>");
  // The same layout is rendered with the middle page shown and then hidden, so the condition must
  // be evaluated anew on each run.
  for (const char* ver : {"1", "0"}) {
    SCOPED_TRACE(ver);
    UserDataSet vars;
    vars.setValue("Ver", Value(ver));
    auto r = render(layout, {&vars});
    const bool shown = QString(ver) == "1";
    ASSERT_EQ(r->pageCount(), shown ? 3 : 2);
    // The last sheet tells the most: with "Dos" hidden it reads 2/2, so the page left out counts
    // neither in the numbering nor in the total.
    EXPECT_EQ(r->pageTexts(r->pageCount() - 1), QStringList{shown ? "3/3" : "2/2"});
  }
  // The attribute survives a save.
  EXPECT_EQ(layoutFrom(QString::fromUtf8(writeLayout(layout))).pages[1].visible, "frxUserDataSet.\"Ver\" = '1'");
}

TEST(Render, BandTallerThanASheetIsCutOnItsOwnSheet) {
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="title" height="20"><text width="50" height="5">Antes</text></band>
    <band type="summary" height="400">
      <text y="0" width="50" height="5">Arriba</text>
      <shape y="200" width="50" height="100"/>
      <text y="300" width="50" height="5">Abajo</text>
    </band>
    <band type="pageFooter" height="6"><text width="50" height="5">Pie [Page]</text></band>)"));
  auto r = render(layout, {});
  // After the 20 mm title the 400 mm band does not fit, nor would it fit on an empty sheet, so it
  // moves to a sheet of its own and is cut there.
  ASSERT_EQ(r->pageCount(), 2);
  EXPECT_EQ(r->pageTexts(0), (QStringList{"Antes", "Pie 1"}));
  // "Abajo" would start at 10 + 300 = 310 mm, beyond the sheet, and is left out altogether instead
  // of moving to a third one.
  EXPECT_EQ(r->pageTexts(1), (QStringList{"Arriba", "Pie 2"}));
  // Top of the footer, 263.4 mm. The shape runs from 210 to 310 mm and has to end exactly here.
  const double limit = 279.4 - 10 - 6;
  for (const auto& item : r->pages[1].items) {
    // A wider bound than limit, because the items of the footer itself lie between 263.4 and 269.4
    // mm.
    EXPECT_LE(item.rect.bottom(), 279.4 - 10 + 1e-6);
  }
  bool shapeCut = false;
  for (const auto& item : r->pages[1].items)
    if (item.object->kind == ObjectKind::Shape) shapeCut = qAbs(item.rect.bottom() - limit) < 1e-6;
  EXPECT_TRUE(shapeCut);
}

TEST(Render, AHeaderAndFooterThatLeaveNoRoomForTheRowsFailInsteadOfDroppingThem) {
  velora::testing::TestEnv env;
  // Letter with 10 mm margins: 259.4 mm, of which header and footer take 250.
  const auto layoutWith = [](int dataHeight) {
    return layoutFrom(reportXml(QString(R"(
      <band type="pageHeader" height="150"><text width="50" height="5">Encabezado</text></band>
      <band type="data" name="Renglon" dataSet="frxDBDataset" height="%1">
        <text width="30" height="5">[frxDBDataset."CLAVE"]</text></band>
      <band type="pageFooter" height="100"><text width="50" height="5">Pie</text></band>)")
                                    .arg(dataHeight)));
  };
  auto three = rows(3);
  QString error;
  // Here prepareReport is called directly, because the null result and the error text are what is
  // under test.
  EXPECT_EQ(prepareReport(layoutWith(20), {three.get()}, {}, &error), nullptr);
  EXPECT_EQ(error, "El encabezado y el pie de página no dejan lugar para la banda de datos \"Renglon\"");
  // The failure is logged once, with the same text the caller gets. The comparison covers the end
  // of the entry only and leaves its beginning open.
  ASSERT_EQ(logLines(env).size(), 1);
  EXPECT_TRUE(logLines(env).first().endsWith("|Reportes|Prueba|Error: |" + error));
  // Rows that fit between them print one sheet each.
  auto r = prepareReport(layoutWith(5), {three.get()}, {}, &error);
  ASSERT_NE(r, nullptr);
  // 9.4 mm remain between header and footer: enough for one row of 5 mm, while two would need 10.
  EXPECT_EQ(pageTexts(*r), (QStringList{"Encabezado|1|Pie", "Encabezado|2|Pie", "Encabezado|3|Pie"}));
}

TEST(Render, FrameLinesSharedByCellsSurviveTheNeighboursBackground) {
  // A's right frame, 1 mm wide, lies on the edge where B's background starts
  // (10 mm margin + 15 mm).
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="pageHeader" height="10">
      <text x="0" width="15" height="6" background="#DDE4F5" frameRight="true" frameWidth="1">A</text>
      <text x="15" width="30" height="6" background="#DDE4F5" frameBottom="true" frameWidth="1">B</text>
    </band>)"));
  auto r = render(layout, {});
  // The line is centred on the edge at 25 mm and covers 24.5 to 25.5. This point lies inside B,
  // where a background painted after A's frame would hide half of the line; the next one lies on
  // A's side.
  EXPECT_EQ(pixelAt(*r, 0, {25.3, 12}), QColor(Qt::black));
  EXPECT_EQ(pixelAt(*r, 0, {24.7, 12}), QColor(Qt::black));
  // Inside B, away from its text and frame, to show that the background was painted at all.
  EXPECT_EQ(pixelAt(*r, 0, {35, 12}), QColor(0xDD, 0xE4, 0xF5));
}

TEST(Render, GrowingTextPushesTheRestDownWithTheSameMetricsAsPainting) {
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="title" height="6"><text width="30" height="5" canGrow="true">[frxUserDataSet."Largo"]</text></band>
    <band type="summary" height="5"><text width="30" height="5">Después</text></band>)"));
  UserDataSet vars;
  // 320 characters in a column 30 mm wide, which needs many lines.
  vars.setValue("Largo", Value(QString("palabra ").repeated(40)));
  auto r = render(layout, {&vars});
  const auto& items = r->pages[0].items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_GT(items[0].rect.height(), 20);
  // The next band starts right below the grown text: the 10 mm margin plus its height. The spare
  // millimetre that the title band had over its text is not added.
  EXPECT_NEAR(items[1].rect.top(), 10 + items[0].rect.height(), 1e-6);
}

TEST(Render, TimeCardCellsFollowTheStatusAndOvertimeRules) {
  // The entry cell of the time cards: empty while the slot is open ('N'); the
  // planned entry for an early entry only without overtime before the shift.
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="data" dataSet="frxDBDataset" height="5"><text width="60" height="5">[IIF(frxDBDataset."STATUSENTRADA" = 'N', '', IIF((frxDBDataset."REGISTROENTRADA" &lt; frxDBDataset."ENTRADA") and (frxDBDataset."TIEMPOEXTRAANTES" = 0), FormatDateTime('ddd hh:nn', frxDBDataset."ENTRADA"), FormatDateTime('ddd hh:nn', frxDBDataset."REGISTROENTRADA")))]</text></band>)"));
  MemoryDataSet d("frxDBDataset", {"STATUSENTRADA", "REGISTROENTRADA", "ENTRADA", "TIEMPOEXTRAANTES"});
  const QDateTime planned(QDate(2024, 3, 11), QTime(8, 0));
  // The slot is still open and has no recorded entry. Its cell is empty and leaves no text on the
  // page, which is why four rows give three texts.
  d.addRow({Value("N"), Value(), Value(planned), Value(qint64(0))});
  // Ten minutes early without overtime shows the planned 08:00. The next row is equally early but
  // has overtime and shows 07:50, and the last one is five minutes late and shows 08:05.
  d.addRow({Value("S"), Value(planned.addSecs(-600)), Value(planned), Value(qint64(0))});
  d.addRow({Value("S"), Value(planned.addSecs(-600)), Value(planned), Value(qint64(1))});
  d.addRow({Value("S"), Value(planned.addSecs(300)), Value(planned), Value(qint64(0))});
  auto r = render(layout, {&d});
  // The planned day is a Monday, and its name is expected in Spanish.
  EXPECT_EQ(pageTexts(*r), QStringList{"lun 08:00|lun 07:50|lun 08:05"});
}

TEST(Render, PicturesDecodeOnceAndBadOnesLogWithoutStoppingTheReport) {
  velora::testing::TestEnv env;
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(QColor(220, 0, 0));
  QByteArray jpeg;
  {
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    red.save(&b, "JPG", 95);
  }
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="data" dataSet="frxDBDataset" height="30">
      <picture name="Foto" width="25" height="25" field="frxDBDataset.&quot;FOTO&quot;" mode="stretch"/>
      <text x="30" width="40" height="5">Fila [Line]</text></band>)"));
  MemoryDataSet d("frxDBDataset", {"FOTO"});
  d.addRow({Value(jpeg)});
  // Bytes that are no image: the picture is left out and the problem logged, but the text of the
  // row still prints.
  d.addRow({Value(QByteArray("\x13\x37 no es una imagen", 20))});
  // A null photo is an ordinary case, without a picture and without a log entry.
  d.addRow({Value()});
  d.addRow({Value(jpeg)});
  auto r = render(layout, {&d});
  EXPECT_EQ(pageTexts(*r), QStringList{"Fila 1|Fila 2|Fila 3|Fila 4"});
  int pictures = 0;
  for (const auto& item : r->pages[0].items) pictures += item.object->kind == ObjectKind::Picture;
  // Only the first and last rows have a usable photo. Both items share the one decoded image that
  // is counted next.
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(r->images.size(), 1u) << "the same photo is decoded once";
  // The photo covers 10 to 35 mm both ways, so this point is close to its centre. JPEG does not
  // keep colours exactly, hence the loose limits around the red of 220.
  const QColor c = pixelAt(*r, 0, QPointF(10 + 12, 10 + 12));
  EXPECT_GT(c.red(), 180);
  EXPECT_LT(c.green(), 60);
  const QStringList log = logLines(env);
  // One entry for the bad bytes, which confirms that the null value was not treated as an error.
  ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log.front().contains("|Reportes|Foto|Error: |"));
}

TEST(Render, UnknownFieldPrintsEmptyAndLogsOncePerRun) {
  velora::testing::TestEnv env;
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="data" dataSet="frxDBDataset" height="5">
      <text name="Malo" width="40" height="5">[frxDBDataset."NOEXISTE"]</text>
      <text x="40" width="40" height="5">[frxDBDataset."CLAVE"]</text></band>)"));
  auto d = rows(5);
  auto r = render(layout, {d.get()});
  // The text with the unknown field adds nothing to the page, and its neighbour in the same row
  // prints as usual.
  EXPECT_EQ(pageTexts(*r), QStringList{"1|2|3|4|5"});
  const QStringList log = logLines(env);
  // Five rows hit the same unknown field, yet a single entry is written, so a long list does not
  // flood the log.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log.front().contains("NOEXISTE"));
}

TEST(Render, BarcodeOfTheKeyDecodesAt300DpiAndEmptyDataDrawsNothing) {
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="data" dataSet="frxDBDataset" height="15">
      <barcode name="Barras" width="32.5" height="10" data="frxDBDataset.&quot;CLAVE&quot;"/></band>)"));
  MemoryDataSet d("frxDBDataset", {"CLAVE"});
  d.addRow({Value(qint64(12345))});
  d.addRow({Value(QString())});
  auto r = render(layout, {&d});
  // The row with the empty string yields no item at all, not a blank barcode.
  ASSERT_EQ(r->pages[0].items.size(), 1u);
  EXPECT_EQ(r->pages[0].items[0].text, "12345");
  QTemporaryDir dir;
  const QString pdf = dir.path() + "/barras.pdf";
  QString error;
  ASSERT_TRUE(exportReport(*r, ExportFormat::Pdf, pdf, &error)) << error.toStdString();
  // The page is drawn from the exported PDF at 300 dpi and read by a decoder, so this covers the
  // bars as they would be printed and not just the stored text.
  EXPECT_EQ(decodeBarcodes(pdfPage(pdf, 300)), QStringList{"12345"});
}
