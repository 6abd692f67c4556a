// The attendance pivot's read over the generated month: the window's
// OpenDataRegistros (statement, verdicts, the builder, the grid's model and
// columns) against its own statement and values read bare: forward-only,
// every column read, nothing kept. Each prints the peak resident memory
// while it ran and how far above the memory it started with.
#include <QSqlQuery>
#include <QSqlRecord>

#include "bench/pivot_and_punch_log/Comun.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "reports/ReporteAsistenciaPorColumna.h"

namespace velora::bench::pivote {
namespace {

TfrmReporteAsistenciaPorColumna* ventana() {
  static TfrmReporteAsistenciaPorColumna* v = [] {
    auto* w = new TfrmReporteAsistenciaPorColumna;
    w->NumPeriodo = 1;
    return w;
  }();
  return v;
}

void PivotBare(benchmark::State& state) {
  TfrmReporteAsistenciaPorColumna* v = ventana();
  reiniciaPico();
  const long antes = residenteKiB();
  size_t filas = 0;
  for (auto _ : state) {
    QSqlQuery q(frmMainVelora->UniConnection);
    q.setForwardOnly(true);
    if (!q.prepare(v->Sentencia())) state.SkipWithError("the statement does not prepare");
    v->AsignaParametros(q, kInicio, fin());
    if (!q.exec()) state.SkipWithError("the statement failed");
    const int columnas = q.record().count();
    filas = 0;
    while (q.next()) {
      for (int c = 0; c < columnas; ++c) benchmark::DoNotOptimize(q.value(c));
      ++filas;
    }
  }
  state.counters["rows"] = double(filas);
  state.counters["peakKiB"] = double(picoKiB());
  state.counters["addedKiB"] = double(picoKiB() - antes);
}

void PivotIntoTheGrid(benchmark::State& state) {
  TfrmReporteAsistenciaPorColumna* v = ventana();
  reiniciaPico();
  const long antes = residenteKiB();
  int lineas = 0;
  for (auto _ : state) {
    if (!v->OpenDataRegistros(kInicio, fin())) state.SkipWithError("the pivot could not be read");
    lineas = v->gcAsistencia->model().count();
  }
  if (lineas != opciones().empleados) state.SkipWithError("the pivot does not have one line per employee");
  if (int(v->gcAsistencia->columns().size()) != 2 + opciones().dias + 5)
    state.SkipWithError("the pivot does not have a column per day");
  state.counters["lines"] = lineas;
  state.counters["peakKiB"] = double(picoKiB());
  state.counters["addedKiB"] = double(picoKiB() - antes);
}

const RegistraParte kPivote{{
    {},
    [](Ratios& ratios) {
      const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
      };
      reg("PivotBareStatement", PivotBare);
      reg("PivotIntoTheGrid", PivotIntoTheGrid);
      ratios.push_back({"PivotIntoTheGrid", "PivotBareStatement"});
    },
}};

}  // namespace
}  // namespace velora::bench::pivote
