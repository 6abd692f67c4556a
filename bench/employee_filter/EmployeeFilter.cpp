// The mass-update tool's list (the employee filter's conditions, five joins,
// the display texts) over 20,000 employees, with an empty name and with
// "ez" (about half of them), against a bare select of the employee table
// read the same way.
#include <QSqlQuery>

#include "bench/BenchEmployees.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "employees/HerramientasEmpleados.h"
#include "platform/grid/Grid.h"

namespace {

constexpr int kEmpleados = 20000;

void Lista(benchmark::State& state, const char* nombre) {
  TfrmHerramientasEmpleados tool;
  tool.filtro.fNombre = QString::fromUtf8(nombre);
  for (auto _ : state)
    if (!tool.OpenDataEmpleados()) state.SkipWithError("the list did not open");
  state.counters["filas"] = tool.cxGrid->model().count();
}

void ListaSinNombre(benchmark::State& state) { Lista(state, ""); }
void ListaNombreEz(benchmark::State& state) { Lista(state, "ez"); }

void SelectEmpleados(benchmark::State& state) {
  int filas = 0;
  for (auto _ : state) {
    QSqlQuery q(frmMainVelora->UniConnection);
    q.setForwardOnly(true);
    if (!q.exec("SELECT * FROM Empleados")) state.SkipWithError("select failed");
    filas = 0;
    while (q.next()) {
      for (int i = 0; i < 28; ++i) benchmark::DoNotOptimize(q.value(i));
      ++filas;
    }
  }
  state.counters["filas"] = filas;
}

BENCHMARK(ListaSinNombre)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListaNombreEz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SelectEmpleados)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"ListaSinNombre", "SelectEmpleados"}, {"ListaNombreEz", "SelectEmpleados"}},
      [](velora::testing::TestEnv& env) { velora::bench::insertEmployees(env.database(), kEmpleados); });
}
