// The back-fill of the calendar table after a login on an old database:
// 3,653 missing dates (2016-01-01 to 2025-12-31) through the local server,
// against the bare statements it must run (the earliest date, then one block
// that inserts the missing ones, in one transaction); the same dates inserted
// one by one, each committed on its own, show what the block saves.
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

void SentenciasDesnudas(benchmark::State& state) {
  for (auto _ : state) {
    reinicia(state);
    QSqlDatabase db = frmMainVelora->UniConnection;
    QSqlQuery q(db);
    if (!q.exec("SELECT MIN(Fecha) FROM Fechas") || !q.next()) state.SkipWithError("select failed");
    if (!db.transaction() ||
        !q.exec("EXECUTE BLOCK AS DECLARE d DATE = '2016-01-01'; DECLARE hasta DATE; BEGIN"
                " SELECT MIN(Fecha) FROM Fechas INTO :hasta;"
                " WHILE (d < hasta) DO BEGIN INSERT INTO Fechas (Fecha) VALUES (:d); d = d + 1; END END") ||
        !db.commit())
      state.SkipWithError(q.lastError().text().toStdString().c_str());
    verifica(state);
  }
}

BENCHMARK(InsertaFechas)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SentenciasDesnudas)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InsertsSueltos)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"InsertaFechas", "SentenciasDesnudas"}, {"InsertsSueltos", "SentenciasDesnudas"}},
      [](TestEnv& world) { env = &world; });
}
