#pragma once
// Shared by the benchmarks that work on the main connection: a main window
// attached to the environment's database through the local server.
#include <memory>

#include "core/MainVelora.h"
#include "testing/TestEnv.h"

namespace velora::bench {

inline std::unique_ptr<TfrmMainVelora> connectedMainWindow(const velora::testing::TestEnv& env) {
  auto main = std::make_unique<TfrmMainVelora>();
  ServidorDB = env.server();
  PuertoDB = env.port();
  BaseDeDatos = env.databasePath();
  LoginUsuario = velora::testing::TestEnv::user();
  PasswordUsuario = velora::testing::TestEnv::password();
  if (!main->ConnectDB()) main.reset();
  return main;
}

}  // namespace velora::bench
