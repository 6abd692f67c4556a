// The employee finder's first show over 10,000 employees (its key, name and
// RFC boxes filled), against the bare selects of the keys, the names and the
// RFCs it runs.
#include <QSqlQuery>

#include "bench/BenchEmployees.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "employees/FiltrarPorEmpleado.h"

namespace {

constexpr int kEmpleados = 10000;

void PrimeraMuestra(benchmark::State& state) {
  for (auto _ : state) {
    // The boxes are filled on the first show, so each pass needs a new finder; its construction is
    // timed with the show.
    TfrmFiltrarPorEmpleado finder;
    finder.show();
    // Only the hiding is left out of the time. Timing resumes before the finder goes out of scope,
    // so its destruction is counted.
    state.PauseTiming();
    finder.hide();
    state.ResumeTiming();
  }
}

void SelectClavesNombresYRFC(benchmark::State& state) {
  for (auto _ : state) {
    // The three selects run one after another and each value is turned into text. Rows with a null
    // RFC drop out of the third.
    for (const char* sql : {"SELECT ClaveEmpleado FROM Empleados ORDER BY ClaveEmpleado",
                            "SELECT Nombre || ' ' || ApellidoPaterno || ' ' || ApellidoMaterno FROM Empleados "
                            "ORDER BY Nombre, ApellidoPaterno, ApellidoMaterno",
                            "SELECT RFC FROM Empleados WHERE TRIM(RFC) <> '' ORDER BY RFC"}) {
      QSqlQuery q(frmMainVelora->UniConnection);
      q.setForwardOnly(true);
      if (!q.exec(sql)) state.SkipWithError("select failed");
      while (q.next()) benchmark::DoNotOptimize(q.value(0).toString());
    }
  }
}

BENCHMARK(PrimeraMuestra)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectClavesNombresYRFC)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The callback inserts the 10,000 employees that both benchmarks read.
int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, "PrimeraMuestra", "SelectClavesNombresYRFC",
      [](velora::testing::TestEnv& env) { velora::bench::insertEmployees(env.database(), kEmpleados); });
}
