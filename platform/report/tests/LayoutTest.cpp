/*
 * Runs layouts through the reader and writer, both on bytes in memory and on files in a temporary
 * folder. The sample file is read, written, read again and compared; a table of malformed
 * documents, an overfull band and truncated copies must each be refused. The reader hands back an
 * optional and explains a refusal through the error string, so the tests look at both.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/LayoutIO.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;
using velora::testing::report::reportXml;

namespace {
// The path is joined at compile time from the examples macro. A file that cannot be opened is
// recorded as a failure but still returns an empty array, so the caller then fails at its own
// parse as well.
QByteArray sample() {
  QFile f(QStringLiteral(VELORA_REPORT_EXAMPLES "/sample.vrl"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}
}  // namespace

TEST(Layout, SampleRoundTripsThroughTheWriter) {
  QString error;
  const auto first = readLayout(sample(), &error);
  ASSERT_TRUE(first) << error.toStdString();
  // These figures, and the band and object indexes used further down, mirror sample.vrl;
  // reordering that file means changing them here.
  EXPECT_EQ(first->pages.size(), 2u);
  EXPECT_EQ(first->title, "Reporte de ejemplo");
  const QByteArray written = writeLayout(*first);
  const auto second = readLayout(written, &error);
  ASSERT_TRUE(second) << error.toStdString();
  // The first output is not compared with the sample's own bytes, whose formatting may differ.
  // What must hold is that writing is stable: reading the output and writing it again gives the
  // same bytes.
  EXPECT_EQ(writeLayout(*second), written);
  EXPECT_EQ(second->objectCount(), first->objectCount());
  // Every kind of object and band survives, with its picture bytes.
  const Band& title = second->pages[0].bands[0];
  EXPECT_EQ(title.objects[1].kind, ObjectKind::Picture);
  EXPECT_EQ(title.objects[1].image, first->pages[0].bands[0].objects[1].image);
  EXPECT_EQ(title.objects[1].transparentColor, QColor(Qt::white));
  EXPECT_EQ(second->pages[1].orientation, "landscape");
  EXPECT_EQ(second->pages[1].paper, "Custom");
  EXPECT_EQ(second->pages[1].size(), QSizeF(250, 180));
  // The field-bound picture and the group that starts a sheet.
  const Band& data = second->pages[0].bands[4];
  // Asserted rather than expected, because the checks on the last object make sense only if this
  // index is still the data band.
  ASSERT_EQ(data.kind, BandKind::Data);
  EXPECT_EQ(data.objects.back().kind, ObjectKind::Picture);
  EXPECT_EQ(data.objects.back().field, "frxDBDataset.\"FOTO\"");
  EXPECT_TRUE(second->pages[0].bands[3].startNewPage);
}

TEST(Layout, ReaderRefusesWhatIsNotAValidLayoutWithLineAndColumn) {
  const QByteArray bigImage = [] {
    // A small PNG file of 5000 x 4100 pixels: past the 20-megapixel limit.
    QImage image(5000, 4100, QImage::Format_Mono);
    // A new QImage has undefined contents until filled. One bit per pixel and a uniform fill keep
    // the encoded file small, so it is the 20.5 million pixels, not the byte size, that this case
    // puts to the reader.
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
  }();
  // Ten bytes past 4 MiB once decoded. As base64 it is 5,592,420 characters, so the document stays
  // far below the 17 MB case.
  const QByteArray heavyImage = QByteArray(4 * 1024 * 1024 + 10, 'x').toBase64();
  // The name is used only in failure messages; xml is the complete document as the reader gets it.
  struct Case {
    const char* name;
    QByteArray xml;
  } cases[] = {
      {"not XML", "esto no es XML"},
      {"empty", ""},
      {"DTD", "<?xml version=\"1.0\"?><!DOCTYPE report [<!ENTITY x \"y\">]><report version=\"1\"><page/></report>"},
      {"old root", "<?xml version=\"1.0\"?><TfrxReport Version=\"6.0\"><TfrxReportPage/></TfrxReport>"},
      {"version 99", reportXml("").replace("version=\"1\"", "version=\"99\"").toUtf8()},
      {"no version", reportXml("").replace(" version=\"1\"", "").toUtf8()},
      {"unknown element", reportXml("<band type=\"data\" dataSet=\"d\"><script>x</script></band>").toUtf8()},
      {"unknown attribute", reportXml("<band type=\"title\" onPrint=\"x\"/>").toUtf8()},
      {"unknown band", reportXml("<band type=\"child\"/>").toUtf8()},
      {"negative size", reportXml("<band type=\"title\"><text x=\"-5\"/></band>").toUtf8()},
      {"size over 2000", reportXml("<band type=\"title\" height=\"2001\"/>").toUtf8()},
      {"bad number", reportXml("<band type=\"title\"><text width=\"1,5\"/></band>").toUtf8()},
      {"bad colour", reportXml("<band type=\"title\"><text color=\"red\"/></band>").toUtf8()},
      {"bad bool", reportXml("<band type=\"title\"><text bold=\"yes\"/></band>").toUtf8()},
      {"bad expression", reportXml("<band type=\"title\"><text>[Exec('x')]</text></band>").toUtf8()},
      {"bad visible", reportXml("<band type=\"title\"><text visible=\"1 +\"/></band>").toUtf8()},
      {"data without set", reportXml("<band type=\"data\"/>").toUtf8()},
      {"footer without data", reportXml("<band type=\"dataFooter\"/>").toUtf8()},
      {"two titles", reportXml("<band type=\"title\"/><band type=\"title\"/>").toUtf8()},
      {"no pages", "<?xml version=\"1.0\"?><report version=\"1\"/>"},
      {"margins fill page", reportXml("", "marginLeft=\"110\" marginRight=\"110\"").toUtf8()},
      {"big image", reportXml("<band type=\"title\"><picture>" + QString::fromLatin1(bigImage) + "</picture></band>").toUtf8()},
      {"heavy image", reportXml("<band type=\"title\"><picture>" + QString::fromLatin1(heavyImage) + "</picture></band>").toUtf8()},
      {"not an image", reportXml("<band type=\"title\"><picture>aG9sYQ==</picture></band>").toUtf8()},
      {"bad base64", reportXml("<band type=\"title\"><picture>@@@</picture></band>").toUtf8()},
      {"17 MB", QByteArray(17 * 1024 * 1024, ' ')},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a message left by the previous case cannot satisfy the
    // checks of this one.
    QString error;
    EXPECT_FALSE(readLayout(c.xml, &error).has_value()) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    // A position is demanded only where the document is non-empty and under a million bytes. That
    // leaves out the empty case, the heavy image and the 17 MB of blanks, which need only give
    // some message.
    if (c.xml.size() < 1000000 && !c.xml.isEmpty()) {
      EXPECT_TRUE(error.startsWith("línea ")) << c.name << ": " << error.toStdString();
    }
  }
}

TEST(Layout, TooManyObjectsAndTruncatedFilesAreRefused) {
  QString objects;
  // The <= makes kMaxObjects + 1 elements, one more than allowed. The message check below has the
  // limit written out as 10000, so it must follow the constant.
  for (int i = 0; i <= kMaxObjects; ++i) objects += "<line/>";
  QString error;
  EXPECT_FALSE(readLayout(reportXml("<band type=\"title\">" + objects + "</band>").toUtf8(), &error));
  EXPECT_TRUE(error.contains("10000")) << error.toStdString();

  const QByteArray whole = sample();
  const int n = int(whole.size());
  // The cuts fall in the first bytes, in the middle and just before the end. The mildest drops
  // three bytes, so the sample must not end in three or more blank characters, or the shortened
  // text would still be complete.
  for (int cut : {1, 10, 100, n / 3, n / 2, n - 20, n - 3}) {
    EXPECT_FALSE(readLayout(whole.left(cut), &error).has_value()) << "cut at " << cut;
  }
}

TEST(Layout, FilesAreWrittenWholeOrNotAtAll) {
  QTemporaryDir dir;
  // One default page without bands is enough: both the writer and the reader accept it.
  Layout l;
  l.pages.emplace_back();
  QString error;
  EXPECT_TRUE(writeLayoutFile(l, dir.path() + "/a.vrl", &error));
  EXPECT_TRUE(readLayoutFile(dir.path() + "/a.vrl", &error).has_value());
  EXPECT_FALSE(writeLayoutFile(l, dir.path() + "/no/such/folder/b.vrl", &error));
  EXPECT_FALSE(QFile::exists(dir.path() + "/no/such/folder/b.vrl"));
  QFile big(dir.path() + "/big.vrl");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Only the size counts here: resize grows the empty file to 17 MiB without writing any layout
  // text, and the message must name the 16 MB limit.
  big.resize(17 * 1024 * 1024);
  big.close();
  EXPECT_FALSE(readLayoutFile(big.fileName(), &error).has_value());
  EXPECT_TRUE(error.contains("16 MB"));
}
