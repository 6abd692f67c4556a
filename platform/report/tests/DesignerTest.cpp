/*
 * Tests the report designer from the document model up to its windows. The first two tests edit a
 * layout through DesignDocument and compare the written form, once for a round trip and once to
 * prove that refused edits leave no trace. The other two drive the designer and preview widgets,
 * with script objects recording or answering the dialogs. Bands and objects are addressed by
 * position, so the order of the edits decides what each later Ref points to.
 */
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/report/Designer.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "testing/DialogScript.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using namespace velora::testing::report;
using Ref = DesignDocument::Ref;

TEST(Designer, ModelEditsRoundTripThroughTheFile) {
  Layout layout;
  DesignDocument doc(&layout);
  QString error;
  const Ref page = doc.addPage();
  const Ref data = doc.addBand(page.page, BandKind::Data, -1, &error);
  ASSERT_GE(data.band, 0) << error.toStdString();
  ASSERT_GE(doc.addBand(page.page, BandKind::PageFooter, -1, &error).band, 0);
  ASSERT_GE(doc.addBand(page.page, BandKind::Title, -1, &error).band, 0);
  // The data band moved down one place under the title.
  const Ref list{0, 1};
  // Each insertion shifts the indexes after it. The group header goes in before the data band at 1
  // and pushes it to 2; the data header, asked for band 2, goes above the group header, so the
  // data band ends at 3.
  ASSERT_EQ(layout.pages[0].bands[1].kind, BandKind::Data);
  ASSERT_GE(doc.addBand(0, BandKind::GroupHeader, list.band, &error).band, 0);
  ASSERT_GE(doc.addBand(0, BandKind::DataHeader, 2, &error).band, 0);
  QStringList kinds;
  for (const Band& b : layout.pages[0].bands) kinds << bandKindName(b.kind);
  EXPECT_EQ(kinds, (QStringList{"title", "dataHeader", "groupHeader", "data", "pageFooter"}));
  const Ref text = doc.addObject({0, 3}, ObjectKind::Text, QPointF(12.4, 3.6), &error);
  ASSERT_TRUE(doc.setProperty(text, "text", "[frxDBDataset.\"CLAVE\"]", &error));
  ASSERT_TRUE(doc.setProperty(text, "numberFormat", "#,##0", &error));
  ASSERT_TRUE(doc.setGeometry(text, QRectF(20.6, 1.2, 40.5, 4.4)));
  const Ref code = doc.addObject({0, 3}, ObjectKind::Barcode, QPointF(70, 0), &error);
  ASSERT_TRUE(doc.setProperty(code, "data", "frxDBDataset.\"CLAVE\"", &error));
  // These go into the title band, so the data band keeps the text as object 0 and the barcode as
  // object 1 for the checks below.
  for (ObjectKind k : {ObjectKind::Picture, ObjectKind::Line, ObjectKind::Shape})
    ASSERT_GE(doc.addObject({0, 0}, k, QPointF(), &error).object, 0);
  // Band 2 is the group header by now.
  ASSERT_TRUE(doc.setProperty({0, 2}, "condition", "frxDBDataset.\"CLAVE\"", &error));
  ASSERT_TRUE(doc.setProperty({0}, "paper", "A4", &error));
  EXPECT_TRUE(doc.isModified());
  const ReportObject& o = layout.pages[0].bands[3].objects[0];
  // Coordinates round to the nearest millimetre: 20.6 to 21, 1.2 to 1, 4.4 to 4, and the half in
  // 40.5 goes up to 41.
  EXPECT_EQ(QRectF(o.x, o.y, o.width, o.height), QRectF(21, 1, 41, 4));  // on the 1 mm grid

  const auto again = readLayout(writeLayout(layout), &error);
  ASSERT_TRUE(again) << error.toStdString();
  // Comparing the two written forms covers every property the file stores without listing them.
  EXPECT_EQ(writeLayout(*again), writeLayout(layout));
  EXPECT_EQ(again->pages[0].bands[3].objects[1].data, "frxDBDataset.\"CLAVE\"");
}

TEST(Designer, WhatTheLoaderWouldRefuseIsRefusedWhereTyped) {
  Layout layout = layoutFrom(reportXml(R"(<band type="groupHeader" condition="1"/><band type="data" dataSet="d"><text/></band>)"));
  // Taken before any edit and compared at the end, so a refused edit that still changed something
  // written to the file would show up.
  const QByteArray before = writeLayout(layout);
  DesignDocument doc(&layout);
  QString error;
  // Page 0, band 1, object 0. It holds for the loop only, because the title added afterwards moves
  // the data band to 2.
  const Ref text{0, 1, 0};
  const std::pair<const char*, const char*> refused[] = {
      {"text", "[1 +]"}, {"text", "abierto ["}, {"visible", "Exec('x')"}, {"x", "-1"},
      {"width", "2001"}, {"color", "rojo"},     {"hAlign", "middle"},      {"bold", "si"},
  };
  for (const auto& [name, value] : refused) {
    EXPECT_FALSE(doc.setProperty(text, name, value, &error)) << name << "=" << value;
    EXPECT_FALSE(error.isEmpty());
  }
  // A data footer needs a data band to belong to, and -1 names none.
  EXPECT_FALSE(doc.addBand(0, BandKind::DataFooter, -1, &error).band >= 0);
  EXPECT_GE(doc.addBand(0, BandKind::Title, -1, &error).band, 0);
  // A second title on the same page is refused.
  EXPECT_LT(doc.addBand(0, BandKind::Title, -1, &error).band, 0);
  EXPECT_FALSE(doc.remove({0, 2}, &error)) << "the group header would be left without its data band";
  EXPECT_FALSE(doc.setProperty({0}, "marginLeft", "210", &error)) << "no room left on the page";
  // Removing the title undoes the one accepted edit, so the layout must match the snapshot again.
  EXPECT_TRUE(doc.remove({0, 0}, &error));
  EXPECT_EQ(writeLayout(layout), before);
}

TEST(Designer, WidgetsEditOnlyThroughTheDocument) {
  velora::testing::DialogScript dialogs;
  ReportScript script;
  Layout layout = layoutFrom(reportXml(R"(<band type="data" dataSet="frxDBDataset" height="6"><text>A</text></band>)"));
  MemoryDataSet data("frxDBDataset", {"CLAVE", "NOMBRE"});
  data.addRow({Value(qint64(5)), Value("Ana")});
  ReportDesigner designer(&layout, {&data});
  designer.show();
  // The tree shows page, band and object; choosing the object selects it.
  QTreeWidgetItem* object = designer.structureTree()->topLevelItem(0)->child(0)->child(0)->child(0);
  designer.structureTree()->setCurrentItem(object);
  EXPECT_EQ(designer.document().selection(), (Ref{0, 0, 0}));
  // The closing bracket is missing, so the edit is refused with a message and the object keeps its
  // old text.
  EXPECT_FALSE(designer.commitProperty("text", "[frxDBDataset.\"CLAVE\""));
  EXPECT_TRUE(dialogs.texts().last().startsWith("Valor no válido"));
  EXPECT_EQ(layout.pages[0].bands[0].objects[0].text, "A");
  EXPECT_TRUE(designer.commitProperty("text", "Clave [frxDBDataset.\"CLAVE\"]"));
  // With the band selected, the field and the barcode are added to it beside the existing text,
  // which makes three objects.
  designer.document().select({0, 0});
  EXPECT_TRUE(designer.insertField("frxDBDataset", "NOMBRE"));
  EXPECT_TRUE(designer.addObject(ObjectKind::Barcode));
  EXPECT_EQ(layout.pages[0].bands[0].objects.size(), 3u);
  designer.preview();
  ASSERT_EQ(script.shown, QStringList{"velora::report::ReportPreview"});
  const auto prepared = prepareReport(layout, {&data});
  // The barcode adds no text of its own, so only the two text objects are listed.
  EXPECT_EQ(prepared->pageTexts(0), (QStringList{"Clave 5", "Ana"}));
}

TEST(Designer, PreviewNavigatesSearchesAndSetsUpThePage) {
  ReportScript script;
  const Layout layout = layoutFrom(reportXml(R"(
    <band type="data" dataSet="frxDBDataset" height="5"><text width="80" height="5">Empleado [frxDBDataset."CLAVE"]</text></band>
    <band type="pageFooter" height="6"><text width="60" height="5">Pág.: [Page] de [TotalPages#]</text></band>)"));
  MemoryDataSet data("frxDBDataset", {"CLAVE"});
  for (int i = 1; i <= 120; ++i) data.addRow({Value(qint64(i))});
  // The callback prepares the report again for the chosen paper on a copy, so the layout itself
  // stays as it was. It refers to the layout and data above, which must outlive the preview.
  ReportPreview preview(prepareReport(layout, {&data}),
                        [&](const QPageLayout& pl) {
                          Layout copy = layout;
                          copy.pages[0].setPaper(pl.pageSize().id() == QPageSize::A4 ? "A4" : "Letter");
                          return prepareReport(copy, {&data});
                        });
  ASSERT_EQ(preview.pageCount(), 3);
  EXPECT_EQ(preview.pageLabelText(), "1 de 3");
  preview.lastPage();
  EXPECT_EQ(preview.pageLabelText(), "3 de 3");
  preview.firstPage();
  EXPECT_TRUE(preview.find("Empleado 60"));
  // 120 equal rows on 3 pages mean 40 to 59 rows a page, so row 60 has to fall on page 2.
  EXPECT_EQ(preview.currentPage(), 2);
  EXPECT_EQ(preview.highlight(), "Empleado 60");
  EXPECT_FALSE(preview.find("nadie"));
  script.onPageSetup = [](QPrinter& p) { return p.setPageSize(QPageSize(QPageSize::A4)); };
  ASSERT_TRUE(preview.pageSetup());
  EXPECT_EQ(preview.report().pages[0].size, QSizeF(210, 297));
  // The new page size brings the preview back from page 2, where the search had left it, to the
  // first page.
  EXPECT_EQ(preview.currentPage(), 1);
}
