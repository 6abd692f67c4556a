// The report renderer against the floor of formatting the same values:
// 100,000 memory rows of 8 formatted fields (one IIF) under a page header,
// a page footer and a column header. Reports the time to the prepared
// report, 100 pages to PDF, the ratio per row against the floor and the
// peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>

#include "platform/Textos.h"
#include "platform/Formato.h"
#include "platform/report/Exports.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Renderer.h"

using namespace velora::report;

namespace {

constexpr int kRows = 100000;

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

struct Data {
  MemoryDataSet rows{"frxDBDataset", {"CLAVE", "NOMBRE", "FECHA", "ENTRADA", "MINUTOS", "SALARIO", "PROMEDIO"}};
  UserDataSet vars;
  Data() {
    vars.setValue("Empresa", Value(QStringLiteral("Comercializadora Ejemplo")));
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < kRows; ++i) {
      rows.addRow({Value(qint64(1000 + i % 500)), Value(QStringLiteral("Empleado número %1").arg(i % 500)),
                   Value(start.addDays(i / 500)), Value(start.addDays(i / 500).addSecs((i % 37) * 60)),
                   Value(qint64(420 + i % 120)), Value(8000.0 + (i % 997) * 3.17), Value(22.857 + i % 13)});
    }
  }
};

Data& data() {
  static Data d;
  return d;
}

const Layout& layout() {
  static const Layout l = *readLayout(kLayout, nullptr);
  return l;
}

double floorSeconds = 0, prepareSeconds = 0, pdfSeconds = 0;
int pages = 0;

// The floor: the same 8 values formatted the same way, row by row.
void BM_FormatFloor(benchmark::State& state) {
  MemoryDataSet& d = data().rows;
  qint64 chars = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    d.first();
    do {
      QString s[8];
      s[0] = d.value(0).toText();
      s[1] = d.value(1).toText();
      s[2] = velora::FormatDateTime(QStringLiteral("ddd dd mmm yyyy"), d.value(2).toDateTime());
      s[3] = velora::FormatDateTime(QStringLiteral("hh:nn"), d.value(3).toDateTime());
      s[4] = MinutosAHoras(d.value(4).toInt());
      s[5] = velora::FormatFloat(QStringLiteral("#,##0.00"), d.value(5).toDouble());
      s[6] = velora::Format(QStringLiteral("%2.2f"), {d.value(6).toDouble()});
      s[7] = d.value(4).toInt() >= 480 ? QStringLiteral("Completo") : QStringLiteral("Incompleto");
      for (const QString& x : s) chars += x.size();
    } while (d.next());
    floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows"] = kRows;
}

void BM_PrepareReport(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = prepareReport(layout(), {&data().rows, &data().vars});
    prepareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pages = r->pageCount();
    benchmark::DoNotOptimize(r);
  }
  state.counters["pages"] = pages;
}

void BM_Pdf100Pages(benchmark::State& state) {
  auto r = prepareReport(layout(), {&data().rows, &data().vars});
  r->pages.resize(100);
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto t0 = std::chrono::steady_clock::now();
    writePdf(*r, &buffer, nullptr);
    pdfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["bytes"] = double(buffer.size());
  }
}

BENCHMARK(BM_FormatFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdf100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  data();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nrows %d, pages %d\n", kRows, pages);
  std::printf("floor (format 8 values):   %8.1f ms  %6.2f us/row\n", floorSeconds * 1e3, floorSeconds * 1e6 / kRows);
  std::printf("prepared report:           %8.1f ms  %6.2f us/row\n", prepareSeconds * 1e3, prepareSeconds * 1e6 / kRows);
  std::printf("ratio per row (prepare / floor): %.2f\n", floorSeconds > 0 ? prepareSeconds / floorSeconds : 0.0);
  std::printf("100 pages to PDF:          %8.1f ms\n", pdfSeconds * 1e3);
  std::printf("peak memory:               %8.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
