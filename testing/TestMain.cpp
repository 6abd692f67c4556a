// GoogleTest main for Velora's tests: the programs' application object on
// the offscreen platform, dialogs answered without waiting, and the end of
// the program recorded instead of carried out.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  velora::ui::Application app(argc, argv);
  velora::ui::setMessageCaption(QStringLiteral("Velora"));
  velora::testing::installDefaultDialogAnswers();
  velora::testing::installProgramEndRecorder();
  const int result = RUN_ALL_TESTS();
  velora::testing::shutdownDatabaseEngine();
  return result;
}
