// The mass-update tool applying one department to 5,000 ticked employees
// (one transaction each, the progress in the status bar, the event loop
// running between rows), against a bare loop of the same 5,000 one-row
// update transactions (each prepares its statement, as a transaction of the
// database driver must).
#include <QCheckBox>
#include <QSqlQuery>

#include "bench/BenchEmployees.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "employees/HerramientasEmpleados.h"

namespace {

constexpr int kEmpleados = 5000;

void AsignarDepartamento(benchmark::State& state) {
  TfrmHerramientasEmpleados tool;
  if (!tool.OpenDataEmpleados()) state.SkipWithError("the list did not open");
  tool.chkSel->setChecked(true);
  tool.chkSelClick();
  int departamento = 1;
  for (auto _ : state) {
    state.PauseTiming();
    departamento = departamento % 8 + 1;
    tool.TraeDepartamento(departamento);
    state.ResumeTiming();
    tool.btnAsignarDepartamentoClick();
  }
  QSqlQuery q(frmMainVelora->UniConnection);
  q.exec(QStringLiteral("SELECT COUNT(*) FROM Empleados WHERE ClaveDepartamento = %1").arg(departamento));
  if (!q.next() || q.value(0).toInt() != kEmpleados) state.SkipWithError("not every employee changed");
}

void ActualizacionesSueltas(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  int departamento = 1;
  for (auto _ : state) {
    departamento = departamento % 8 + 1;
    for (int k = 1; k <= kEmpleados; ++k) {
      db.transaction();
      QSqlQuery q(db);
      q.prepare("UPDATE Empleados SET ClaveDepartamento = :D WHERE ClaveEmpleado = :K");
      q.bindValue(":D", departamento);
      q.bindValue(":K", k);
      if (!q.exec()) state.SkipWithError("update failed");
      db.commit();
    }
  }
}

BENCHMARK(AsignarDepartamento)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ActualizacionesSueltas)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, "AsignarDepartamento", "ActualizacionesSueltas",
      [](velora::testing::TestEnv& env) { velora::bench::insertEmployees(env.database(), kEmpleados); });
}
