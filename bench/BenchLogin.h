#pragma once
// Shared by the benchmarks that work on the main connection: a main window
// attached to a fresh database through the local server, the registered
// benchmarks run against it, and the ratio of the floor to the measured one.
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchRatio.h"
#include "core/MainVelora.h"
#include "platform/Application.h"
#include "testing/TestEnv.h"

namespace velora::bench {

// Several measured benchmarks, each beside its floor.
using Ratios = std::vector<std::pair<std::string, std::string>>;

inline int runOnConnectedMainWindow(int argc, char** argv, const Ratios& ratios,
                                    const std::function<void(velora::testing::TestEnv&)>& prepare = {}) {
  using velora::testing::TestEnv;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  velora::ui::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TestEnv env{velora::testing::DbAccess::Server};
  if (prepare) prepare(env);
  auto main = std::make_unique<TfrmMainVelora>();
  ServidorDB = env.server();
  PuertoDB = env.port();
  BaseDeDatos = env.databasePath();
  LoginUsuario = TestEnv::user();
  PasswordUsuario = TestEnv::password();
  if (!main->ConnectDB()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [measured, floor] : ratios) reporter.printRatio(measured, floor);
  return 0;
}

inline int runOnConnectedMainWindow(int argc, char** argv, const std::string& measured, const std::string& floor,
                                    const std::function<void(velora::testing::TestEnv&)>& prepare = {}) {
  return runOnConnectedMainWindow(argc, argv, Ratios{{measured, floor}}, prepare);
}

}  // namespace velora::bench
