// The report renderer over 100,000 rows of a table read through the local
// server: 8 formatted fields (one IIF) under a page header, a page footer and
// a column header. Its floor is the bare query of the same rows through the
// same connection, every value read, in the same run. Reports the time to the
// prepared report (the query included), the ratio to the floor (goal: 2 or
// less), 100 pages to PDF and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/Application.h"
#include "platform/report/DataSet.h"
#include "platform/report/Exports.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Renderer.h"
#include "testing/TestEnv.h"

using namespace velora::report;

namespace {

// Both the fill loop's end and the divisor of the per-row figures printed by main, so a change
// here moves the data and the averages together.
constexpr int kRows = 100000;

// Header and data bands repeat the same x and width pairs, so titles stand over their values: each
// x is the previous x plus width (0+15, 15+45=60, 60+35=95, up to 170+25=195). A column that is
// moved or widened has to change in both bands. MINUTOS feeds two fields, the hours and the IIF,
// which is how seven query columns fill eight fields. The comparison is written &gt; because the
// expression sits inside XML.
const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" title="Banco">
  <page>
    <band type="pageHeader" height="12"><text width="120" height="8" size="14" bold="true">Reporte de Asistencia</text>
      <text x="120" width="75" height="6" hAlign="right">[frxUserDataSet."Empresa"]</text></band>
    <band type="dataHeader" height="6">
      <text width="15" height="5" bold="true">Clave</text><text x="15" width="45" height="5" bold="true">Nombre</text>
      <text x="60" width="35" height="5" bold="true">Fecha</text><text x="95" width="15" height="5" bold="true">Entrada</text>
      <text x="110" width="15" height="5" bold="true">Horas</text><text x="125" width="25" height="5" bold="true">Salario</text>
      <text x="150" width="20" height="5" bold="true">Promedio</text><text x="170" width="25" height="5" bold="true">Status</text>
    </band>
    <band type="data" dataSet="frxDBDataset" height="5">
      <text width="15" height="5" size="8">[frxDBDataset."CLAVE"]</text>
      <text x="15" width="45" height="5" size="8">[frxDBDataset."NOMBRE"]</text>
      <text x="60" width="35" height="5" size="8" dateFormat="ddd dd mmm yyyy">[frxDBDataset."FECHA"]</text>
      <text x="95" width="15" height="5" size="8" dateFormat="hh:nn">[frxDBDataset."ENTRADA"]</text>
      <text x="110" width="15" height="5" size="8">[MinutosAHoras(frxDBDataset."MINUTOS")]</text>
      <text x="125" width="25" height="5" size="8" numberFormat="#,##0.00">[frxDBDataset."SALARIO"]</text>
      <text x="150" width="20" height="5" size="8" numberFormat="%2.2f">[frxDBDataset."PROMEDIO"]</text>
      <text x="170" width="25" height="5" size="8">[IIF(frxDBDataset."MINUTOS" &gt;= 480, 'Completo', 'Incompleto')]</text>
    </band>
    <band type="pageFooter" height="6"><text x="120" width="75" height="5" hAlign="right">Pág.: [Page] de [TotalPages#]</text></band>
  </page>
</report>)";

// The floor and the report run this same text. Its seven columns are also the literal 7 in
// BM_BareQuery's loop, so a column added here must be counted there, or the floor reads less than
// the report does.
const char* kQuery =
    "SELECT CLAVE, NOMBRE, FECHA, ENTRADA, MINUTOS, SALARIO, PROMEDIO FROM BANCOREPORTE ORDER BY ID";

// Borrowed pointers to locals of main, since benchmark functions take no arguments of their own.
// They are set before fill() and the benchmarks run, and the objects outlive both.
velora::testing::TestEnv* env = nullptr;
UserDataSet* vars = nullptr;

QSqlDatabase db() { return env->database(); }

// The table of the rows, filled on the server.
bool fill() {
  QSqlQuery q(db());
  if (!q.exec("CREATE TABLE BANCOREPORTE (ID INTEGER NOT NULL PRIMARY KEY, CLAVE INTEGER, NOMBRE VARCHAR(60), "
              "FECHA TIMESTAMP, ENTRADA TIMESTAMP, MINUTOS INTEGER, SALARIO DOUBLE PRECISION, PROMEDIO DOUBLE PRECISION)")) {
    std::fprintf(stderr, "%s\n", q.lastError().text().toLocal8Bit().constData());
    return false;
  }
  // Values are worked out from i, so runs see identical data. For i = 1234: CLAVE 1234, FECHA two
  // days after the start (1234 / 500), ENTRADA 08:13 (1234 mod 37 = 13), MINUTOS 454, SALARIO
  // 8751.29. MINUTOS cycles through 420 to 539, so the layout's test against 480 takes both
  // branches equally often over a full cycle.
  const QString block = QStringLiteral(
      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE inicio TIMESTAMP = '2024-01-01 08:00:00'; BEGIN "
      "WHILE (i < %1) DO BEGIN "
      "INSERT INTO BANCOREPORTE VALUES (:i, 1000 + MOD(:i, 500), 'Empleado número ' || MOD(:i, 500), "
      "DATEADD(:i / 500 DAY TO :inicio), DATEADD(MOD(:i, 37) MINUTE TO DATEADD(:i / 500 DAY TO :inicio)), "
      "420 + MOD(:i, 120), 8000.0 + MOD(:i, 997) * 3.17, 22.857 + MOD(:i, 13)); "
      "i = i + 1; END END").arg(kRows);
  // The text goes straight to exec(): prepare() would take :i and :inicio, which are variables of
  // the block, for placeholders to bind. One transaction spans all the inserts.
  if (!db().transaction() || !q.exec(block) || !db().commit()) {
    std::fprintf(stderr, "%s\n", q.lastError().text().toLocal8Bit().constData());
    return false;
  }
  return true;
}

// Parsed on the first call and kept, so the XML is read in the first prepare() of the process and
// later ones reuse the result.
const Layout& layout() {
  static const Layout l = *readLayout(kLayout, nullptr);
  return l;
}

// Overwritten on each iteration, so main prints the last one, run after the earlier ones have
// warmed the caches. Zero means the benchmark did not run.
double floorSeconds = 0, prepareSeconds = 0, pdfSeconds = 0;
int pages = 0;

// The floor: the same rows through the same connection, every value read.
void BM_BareQuery(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QSqlQuery q(db());
    // Forward-only keeps Qt from caching rows already passed, which would add memory and time to
    // the floor.
    q.setForwardOnly(true);
    if (!q.exec(kQuery)) state.SkipWithError("query failed");
    while (q.next())
      for (int i = 0; i < 7; ++i) benchmark::DoNotOptimize(q.value(i));
    floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["rows"] = kRows;
}

// The data set is local and ends on return, while the report is still used by the callers. Opening
// the query here puts its cost inside the time of BM_PrepareReport. Returns null when the query
// cannot be opened.
std::unique_ptr<PreparedReport> prepare() {
  SqlDataSet rows;
  if (!rows.open(db(), kQuery)) return nullptr;
  return prepareReport(layout(), {&rows, vars});
}

void BM_PrepareReport(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = prepare();
    // The clock is read before r is destroyed, so freeing the pages is left out of prepareSeconds,
    // though it does count in the library's own time for the iteration.
    prepareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r) state.SkipWithError("the report was not prepared");
    else pages = r->pageCount();
    benchmark::DoNotOptimize(r);
  }
  state.counters["pages"] = pages;
}

void BM_Pdf100Pages(benchmark::State& state) {
  auto r = prepare();
  if (!r) {
    state.SkipWithError("the report was not prepared");
    return;
  }
  // Preparation stays outside the loop, and the cut to 100 pages keeps the PDF figure independent
  // of kRows as long as the report has at least that many.
  r->pages.resize(100);
  for (auto _ : state) {
    // A new memory buffer per iteration: the byte counter is the size of one document, and no disk
    // write enters the time.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto t0 = std::chrono::steady_clock::now();
    writePdf(*r, &buffer, nullptr);
    pdfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["bytes"] = double(buffer.size());
  }
}

// Fixed counts stop the library from choosing its own number of repetitions for such long runs.
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdf100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the Application is built, because Qt picks its platform plugin then. A
  // value already set by the caller is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velora::ui::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  velora::testing::TestEnv world{velora::testing::DbAccess::Server};
  env = &world;
  UserDataSet variables;
  variables.setValue("Empresa", Value(QStringLiteral("Comercializadora Ejemplo")));
  vars = &variables;
  if (!fill()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Read after all the runs, so the peak covers the PDF as well as the report. It counts this
  // process alone; Linux gives ru_maxrss in KiB, hence the division by 1024.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nrows %d, pages %d\n", kRows, pages);
  std::printf("floor (bare query):        %8.1f ms  %6.2f us/row\n", floorSeconds * 1e3, floorSeconds * 1e6 / kRows);
  std::printf("prepared report:           %8.1f ms  %6.2f us/row\n", prepareSeconds * 1e3, prepareSeconds * 1e6 / kRows);
  // With 0.25 s for the floor and 0.40 s for the report this prints 1.60. If a filter left the
  // floor out, it prints 0.00 instead of dividing by zero.
  std::printf("ratio (prepare / floor):   %8.2f  (goal: 2 or less)\n", floorSeconds > 0 ? prepareSeconds / floorSeconds : 0.0);
  std::printf("100 pages to PDF:          %8.1f ms\n", pdfSeconds * 1e3);
  std::printf("peak memory:               %8.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
