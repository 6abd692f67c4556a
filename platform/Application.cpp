#include "platform/Application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "platform/Dialogs.h"

namespace velora::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The programs speak Spanish: Qt's own texts (standard buttons, file
  // dialogs) follow when the translations are installed.
  auto* translator = new QTranslator(this);
  if (translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator);
}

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
