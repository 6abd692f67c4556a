// GoogleTest main for Velora's tests: a QApplication on the offscreen
// platform, and dialogs answered without waiting.
#include <QApplication>
#include <gtest/gtest.h>

#include "testing/DialogScript.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Velora"));
  velora::testing::installDefaultDialogAnswers();
  return RUN_ALL_TESTS();
}
