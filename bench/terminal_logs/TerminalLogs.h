#pragma once
// Shared by the parts of bench_terminal_logs: each part registers itself at
// start-up with what it needs of the common main (its options, its
// benchmarks and ratios, the data it puts into the fresh database before
// the main window connects).
#include <functional>
#include <utility>
#include <vector>

#include "bench/BenchLogin.h"

namespace velora::bench::terminal_logs {

struct Parte {
  // Takes its options out of the arguments, registers its benchmarks and
  // answers the ratios to print (measured, floor).
  std::function<Ratios(int& argc, char** argv)> registra;
  // Fills the database (and starts what it talks to) before the main window
  // connects.
  std::function<void(velora::testing::TestEnv&)> prepara;
};

inline std::vector<Parte>& partes() {
  static std::vector<Parte> p;
  return p;
}

struct RegistraParte {
  explicit RegistraParte(Parte p) { partes().push_back(std::move(p)); }
};

}  // namespace velora::bench::terminal_logs
