// bench_terminal_logs: every part's benchmarks against one fresh database
// reached by a connected main window, then every part's ratios.
#include "bench/terminal_logs/TerminalLogs.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  using namespace velora::bench::terminal_logs;
  velora::bench::Ratios ratios;
  for (Parte& p : partes())
    if (p.registra) {
      const velora::bench::Ratios r = p.registra(argc, argv);
      ratios.insert(ratios.end(), r.begin(), r.end());
    }
  return velora::bench::runOnConnectedMainWindow(argc, argv, ratios, [](velora::testing::TestEnv& env) {
    for (Parte& p : partes())
      if (p.prepara) p.prepara(env);
  });
}
