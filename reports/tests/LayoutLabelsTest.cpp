// Every caption of the built-in layouts that stands before a value ("Departamento:")
// fits its box, so the value beside it never runs into it.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/report/LayoutIO.h"
#include "platform/report/TextMetrics.h"

namespace {

using namespace velora::report;

// Reads every .vrl layout in the two built-in folders and measures each text object that ends in a
// colon and holds no bracket, collecting those wider than their boxes, so one failure lists them
// all.
TEST(LayoutLabels, CaptionsBeforeAValueFitTheirBoxes) {
  QStringList files;
  for (const char* folder : {VELORA_REPORT_LAYOUTS, VELORA_ATTENDANCE_LAYOUTS})
    for (const QString& f : QDir(QString::fromUtf8(folder)).entryList({"*.vrl"}, QDir::Files))
      files << QString::fromUtf8(folder) + '/' + f;
  // A missing folder gives entryList nothing to return; this floor keeps the loop below from
  // passing without reading a layout.
  ASSERT_GE(files.size(), 15);
  QStringList tooNarrow;
  int checked = 0;
  for (const QString& file : files) {
    QString error;
    const auto layout = readLayoutFile(file, &error);
    ASSERT_TRUE(layout) << file.toStdString() << ": " << error.toStdString();
    for (const Page& page : layout->pages)
      for (const Band& band : page.bands)
        for (const ReportObject& o : band.objects) {
          const QString text = o.text.trimmed();
          if (o.kind != ObjectKind::Text || !text.endsWith(':') || text.contains('[')) continue;
          ++checked;
          // Measures the untrimmed text: outer blanks count towards the width, although the colon
          // test above ignores them.
          const double needs = text::measureWidth(text::fontFor(o), o.text);
          // The margin of a millionth absorbs floating-point rounding when a caption fills its box
          // exactly.
          if (needs > o.width + 1e-6)
            tooNarrow << QStringLiteral("%1: \"%2\" needs %3 mm, has %4")
                             .arg(QFileInfo(file).fileName(), o.text)
                             .arg(needs, 0, 'f', 2)
                             .arg(o.width);
        }
  }
  EXPECT_GT(checked, 20);
  EXPECT_TRUE(tooNarrow.isEmpty()) << tooNarrow.join('\n').toStdString();
}

}  // namespace
