// The back-fill of the calendar table after a login on an old database:
// 3,653 missing dates (2016-01-01 to 2025-12-31) through the local server,
// against the same dates inserted one by one, each committed on its own.
#include <QSqlError>
#include <QSqlQuery>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "testing/CoreFixtures.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::TestEnv;

constexpr int kFaltantes = 3653;
const QDate kPrimera(2026, 1, 1);

TestEnv* env = nullptr;

int fechasAntes() {
  QSqlQuery q(frmMainVelora->UniConnection);
  q.prepare("SELECT COUNT(*) FROM Fechas WHERE Fecha < :Fecha");
  q.bindValue(":Fecha", kPrimera);
  return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

void reinicia(benchmark::State& state) {
  state.PauseTiming();
  velora::testing::SetEarliestFecha(env->database(), kPrimera);
  state.ResumeTiming();
}

void verifica(benchmark::State& state) {
  state.PauseTiming();
  if (fechasAntes() != kFaltantes) state.SkipWithError("the dates were not all inserted");
  state.ResumeTiming();
}

void InsertaFechas(benchmark::State& state) {
  for (auto _ : state) {
    reinicia(state);
    frmMainVelora->InsertaFechas();
    verifica(state);
  }
}

void InsertsSueltos(benchmark::State& state) {
  for (auto _ : state) {
    reinicia(state);
    QSqlQuery q(frmMainVelora->UniConnection);
    q.prepare("INSERT INTO Fechas (Fecha) VALUES (:Fecha)");
    for (QDate d(2016, 1, 1); d < kPrimera; d = d.addDays(1)) {
      q.bindValue(":Fecha", d);
      if (!q.exec()) state.SkipWithError(q.lastError().text().toStdString().c_str());
    }
    verifica(state);
  }
}

BENCHMARK(InsertaFechas)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InsertsSueltos)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(argc, argv, "InsertaFechas", "InsertsSueltos",
                                                 [](TestEnv& world) { env = &world; });
}
