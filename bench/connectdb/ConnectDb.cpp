// ConnectDB as each window calls it before it opens its data: 200 calls with
// unchanged settings, through the local server, against the one statement
// each call must run (the check that the kept attachment still answers);
// 200 forced reconnects show what keeping the attachment saves.
#include <QSqlQuery>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"

namespace {

constexpr int kLlamadas = 200;

void ConnectDBSinCambios(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kLlamadas; ++i)
      if (!frmMainVelora->ConnectDB()) state.SkipWithError("ConnectDB failed");
}

void ReconexionForzada(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kLlamadas; ++i) {
      frmMainVelora->UniConnection.close();
      if (!frmMainVelora->ConnectDB()) state.SkipWithError("ConnectDB failed");
    }
}

void ConsultaDePrueba(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kLlamadas; ++i) {
      QSqlQuery q(frmMainVelora->UniConnection);
      if (!q.exec("select 1 from rdb$database") || !q.next()) state.SkipWithError("select failed");
    }
}

BENCHMARK(ConnectDBSinCambios)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConsultaDePrueba)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReconexionForzada)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"ConnectDBSinCambios", "ConsultaDePrueba"}, {"ReconexionForzada", "ConsultaDePrueba"}});
}
