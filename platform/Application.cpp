#include "platform/Application.h"

#include "platform/Dialogs.h"

namespace velora::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    showUnhandledError(error);
  }
  return false;
}

void showUnhandledError(const std::exception& error) {
  messageBox(QString::fromUtf8(error.what()), QApplication::applicationDisplayName(), Icon::Error);
}

}  // namespace velora::ui
