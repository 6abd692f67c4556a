// GoogleTest main for tests of code without widgets: a QCoreApplication, so
// that database drivers load, and nothing of Qt Widgets.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "testing/TestEnv.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  velora::testing::shutdownDatabaseEngine();
  return result;
}
