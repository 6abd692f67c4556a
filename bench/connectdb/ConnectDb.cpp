// What keeping the attachment saves each window that calls ConnectDB before
// it opens its data: 200 calls with unchanged settings against 200 forced
// reconnects, through the local server.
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

BENCHMARK(ConnectDBSinCambios)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReconexionForzada)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(argc, argv, "ConnectDBSinCambios", "ReconexionForzada");
}
