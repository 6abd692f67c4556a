// The four grid exports over 100,000 rows × 12 columns in two group levels,
// each against a floor measured in the same run: the same display texts
// written with a plain buffered loop (tab-separated UTF-8, no group rows, no
// markup, no temporary file). Prints the time ratios (floor / export), then
// the export's peak memory (growth of the resident set during the export) at
// 10,000 and 100,000 rows.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

#include "bench/BenchRatio.h"
#include "platform/Textos.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"

namespace {
using velora::grid::ExportFormat;
using velora::grid::Grid;
using velora::grid::GridColumn;

// Builds synthetic grids, times each export format and a plain text loop over the same grid, then
// measures how far memory rises during single exports. Grids are cached by row count in one map
// and output files share one temporary folder, so neither generation nor folder creation is
// repeated. main runs the timed benchmarks first, prints the ratios from the reporter's results,
// then takes the memory figures. The cached grids are widgets, so they must be created after the
// QApplication and destroyed before it.
constexpr int kColumns = 12;

std::unique_ptr<Grid> makeGrid(int rows) {
  auto g = std::make_unique<Grid>();
  QStringList fields = {"Departamento", "Puesto"};
  for (int c = 0; c < kColumns; ++c) fields << QStringLiteral("C%1").arg(c);
  g->model().setFields(fields);
  std::vector<velora::grid::GridModel::Row> data;
  data.reserve(size_t(rows));
  const QDate start(2024, 1, 1);
  for (int r = 0; r < rows; ++r) {
    QVariantList v;
    // Both group values derive from the row number, so every run gets identical data. Row 150
    // gives "Departamento 10" (150 % 20) and "Puesto 21" (150 / 7 = 21). The rows arrive unsorted
    // by group.
    v << QStringLiteral("Departamento %1").arg(r % 20, 2, 10, QChar('0'))
      << QStringLiteral("Puesto %1").arg((r / 7) % 25, 2, 10, QChar('0'));
    // The values must follow the order of fields: two group values, then C0 to C11. The angle
    // brackets here and the ampersand in C11 are characters that HTML and XML have to escape, so
    // those formats pay for escaping on every row.
    v << r << QStringLiteral("Empleado número %1 <%2>").arg(r).arg(r % 97) << start.addDays(r % 365)
      << (r * 7) % 1440 << (r * 13) % 600 << (r % 1000) * 1.25 << (r % 2) << QStringLiteral("RFC%1").arg(r, 10, 10, QChar('0'))
      << start.addDays(r % 365) << (r % 50) - 25 << (r % 300) / 3.0 << QStringLiteral("Observación & nota %1").arg(r % 11);
    data.push_back({v, {}, {}});
  }
  g->model().setRows(std::move(data));
  const auto hours = [](const QVariant& v) { return MinutosAHoras(v.toLongLong()); };
  std::vector<GridColumn> cols;
  cols.push_back({.caption = "Departamento", .field = "Departamento", .visible = false, .groupIndex = 0});
  cols.push_back({.caption = "Puesto", .field = "Puesto", .visible = false, .groupIndex = 1});
  // Indexed by column number, so an entry must describe the value at the same position in the row.
  // Columns 4 and 7 name no editor.
  const char* editors[kColumns] = {"cxEditRepositoryLabel", "cxEditRepositoryLabelLeft", "cxEditRepositoryDate",
                                   "cxEditRepositoryTime", "", "cxEditRepositoryCurrency2Decimales",
                                   "cxEditRepositoryCheckBox", "", "cxEditRepositoryDate2", "cxEditRepositoryDecimal",
                                   "cxEditRepositoryPorCien", "cxEditRepositoryMemo"};
  for (int c = 0; c < kColumns; ++c) {
    GridColumn col{.caption = QStringLiteral("Columna %1").arg(c), .field = QStringLiteral("C%1").arg(c),
                   .editor = editors[c]};
    // Column 4 takes its text from a callback instead of an editor, and is the one column summed
    // per group and in the footer. Row 100 holds 1300 % 600 = 100, which is passed to
    // MinutosAHoras.
    if (c == 4) {
      col.displayText = hours;
      col.groupSum = col.footerSum = true;
    }
    cols.push_back(col);
  }
  g->setColumns(cols);
  return g;
}

std::map<int, std::unique_ptr<Grid>> grids;

Grid& grid(int rows) {
  // operator[] inserts a null pointer for a new row count, which the next line fills. Map nodes do
  // not move, so references handed out earlier survive later insertions, until grids.clear().
  auto& g = grids[rows];
  if (!g) g = makeGrid(rows);
  return *g;
}

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// The floor: the data rows' display texts, tab-separated, through a 64 KiB
// buffered stream.
void plainWrite(const Grid& g, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  static char buffer[1 << 16];
  out.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  const std::vector<int> shown = g.shownColumns();
  for (int r = 0; r < g.model().count(); ++r) {
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i) out.put('\t');
      // The floor asks for the same display text the grid shows, so formatting and UTF-8
      // conversion are part of its cost too.
      const QByteArray text = g.cellText(r, shown[i]).toUtf8();
      out.write(text.constData(), text.size());
    }
    out.write("\r\n", 2);
  }
}

void BM_Floor(benchmark::State& state) {
  const Grid& g = grid(int(state.range(0)));
  const std::string path = (folder().path() + "/floor.txt").toStdString();
  for (auto _ : state) plainWrite(g, path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Export(benchmark::State& state, ExportFormat format, const char* suffix) {
  const Grid& g = grid(int(state.range(0)));
  const QString path = folder().path() + "/export." + suffix;
  for (auto _ : state) velora::grid::exportGrid(g, format, path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Read after the loop, so it is the size left by the last iteration; every iteration writes to
  // the same path.
  state.counters["MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

// Resident set now and its peak since the last reset, in KiB.
long statusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The key must start the line and include its colon. For "VmRSS:", a line holding "2048 kB"
  // after the tab yields 2048, since stol skips leading blanks and stops at the unit. A key that
  // is not found gives -1.
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
  return -1;
}

// On Linux, writing 5 here sets VmHWM back to the current resident size; without it the peak would
// still include earlier exports and grid building.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void reportMemory() {
  std::printf("\nPeak memory growth during one export (resident set, MiB):\n");
  std::printf("%-8s %12s %12s\n", "format", "10000 rows", "100000 rows");
  const std::pair<ExportFormat, const char*> formats[] = {
      {ExportFormat::Excel, "xls"}, {ExportFormat::Html, "html"}, {ExportFormat::Xml, "xml"}, {ExportFormat::Text, "txt"}};
  for (const auto& [format, suffix] : formats) {
    double growth[2] = {0, 0};
    const int sizes[2] = {10000, 100000};
    for (int i = 0; i < 2; ++i) {
      // Fetching the grid comes before the reset, because a first request builds it and that
      // memory must not count as the export's.
      const Grid& g = grid(sizes[i]);
      malloc_trim(0);  // freed memory goes back, so a new allocation shows
      resetPeak();
      const long before = statusKiB("VmRSS:");
      velora::grid::exportGrid(g, format, folder().path() + "/mem." + suffix);
      // The peak minus the starting size, from KiB to MiB: a rise of 51200 KiB prints as 50.0.
      growth[i] = double(statusKiB("VmHWM:") - before) / 1024.0;
    }
    std::printf("%-8s %12.1f %12.1f\n", suffix, growth[0], growth[1]);
  }
}

}  // namespace

BENCHMARK(BM_Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
// The capture label becomes part of the name, "BM_Export/xls", which main rebuilds from its own
// list of formats; a new format needs an entry in both places and in reportMemory.
BENCHMARK_CAPTURE(BM_Export, xls, ExportFormat::Excel, "xls")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, html, ExportFormat::Html, "html")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xml, ExportFormat::Xml, "xml")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, txt, ExportFormat::Text, "txt")->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin on construction. A value
  // already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  velora::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* format : {"xls", "html", "xml", "txt"})
    reporter.printRatio(std::string("BM_Export/") + format, "BM_Floor");
  reportMemory();
  grids.clear();  // widgets go before the application object
  return 0;
}
