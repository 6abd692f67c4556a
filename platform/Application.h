#pragma once
#include <QApplication>
#include <exception>

namespace velora::ui {

// The programs' application object. An exception that escapes an event
// handler is not allowed to unwind through the event loop: it is caught here,
// its text is shown through the message seam, and the program goes on, as the
// desktop platform's own handler for unhandled errors does.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The general error display: a message box with the error's text and the
// application's name as caption.
void showUnhandledError(const std::exception& error);

}  // namespace velora::ui
