// What keeping the attachment saves each window that calls ConnectDB before
// it opens its data: 200 calls with unchanged settings against 200 forced
// reconnects, through the local server.
#include <cstdio>
#include <memory>

#include "bench/BenchLogin.h"
#include "bench/BenchRatio.h"
#include "core/MainVelora.h"
#include "platform/Application.h"
#include "testing/TestEnv.h"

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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velora::ui::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  velora::testing::TestEnv env{velora::testing::DbAccess::Server};
  auto main = velora::bench::connectedMainWindow(env);
  if (!main) return 1;
  velora::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("ConnectDBSinCambios", "ReconexionForzada");
  main.reset();
  return 0;
}
