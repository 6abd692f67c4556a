// Every layout built into the programs loads and renders with empty data:
// a built-in layout that the loader refuses would leave a window unable to print.
#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/report/Expression.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Renderer.h"
#include "testing/TestEnv.h"
#include "testing/report/ReportKit.h"

using namespace velora::report;

namespace {

// Empty data sets holding every field the layout reads, so only the
// layout itself can fail.
std::vector<std::unique_ptr<DataSet>> emptyDataFor(const Layout& layout) {
  std::map<QString, QStringList> fields;
  auto collect = [&](const QString& expression) {
    auto e = Expression::parse(expression, nullptr);
    if (!e) return;
    for (const QString& f : e->fields()) fields[f.section('.', 0, 0)] << f.section('.', 1);
  };
  for (const Page& p : layout.pages) {
    collect(p.visible);
    for (const Band& b : p.bands) {
      if (b.kind == BandKind::Data) fields[b.dataSet];
      collect(b.visible);
      collect(b.condition);
      for (const ReportObject& o : b.objects) {
        collect(o.visible);
        collect(o.field);
        collect(o.data);
        TextTemplate t;
        if (TextTemplate::parse(o.text, &t, nullptr))
          for (const auto& s : t.segments())
            if (s.expression) collect(s.expression->text());
      }
    }
  }
  std::vector<std::unique_ptr<DataSet>> sets;
  for (auto& [name, names] : fields) {
    names.removeDuplicates();
    if (name.compare(QLatin1String("frxUserDataSet"), Qt::CaseInsensitive) == 0) {
      auto vars = std::make_unique<UserDataSet>(name);
      for (const QString& n : names) vars->declare(n);
      sets.push_back(std::move(vars));
    } else {
      sets.push_back(std::make_unique<MemoryDataSet>(name, names));
    }
  }
  return sets;
}

}  // namespace

TEST(AllLayouts, EveryBuiltInLayoutLoadsAndRendersWithEmptyData) {
  velora::testing::TestEnv env;
  int count = 0;
  QDirIterator it(QStringLiteral(":/reports"), {QStringLiteral("*.vrl")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    QString error;
    const auto layout = readLayoutFile(path, &error);
    ASSERT_TRUE(layout.has_value()) << error.toStdString();
    auto sets = emptyDataFor(*layout);
    std::vector<DataSet*> raw;
    for (auto& s : sets) raw.push_back(s.get());
    const auto prepared = prepareReport(*layout, raw, {}, &error);
    ASSERT_TRUE(prepared) << error.toStdString();
    // A page that may be left out is, with empty data.
    int always = 0;
    for (const Page& p : layout->pages) always += p.visible.trimmed().isEmpty() ? 1 : 0;
    EXPECT_GE(prepared->pageCount(), always);
    ++count;
  }
  EXPECT_GT(count, 0) << "no layout found under :/reports";
  // Nothing the renderer met was worth a log line.
  QFile log(env.programFolder() + "Bitacora/Bitacora.txt");
  EXPECT_FALSE(log.exists()) << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string());
}
