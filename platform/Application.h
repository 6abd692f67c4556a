#pragma once
#include <QApplication>
#include <QLocale>
#include <QString>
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

// The programs' language and formats: Spanish (Mexico) whatever the
// machine's own locale, unless the key Locale of section [Velora] of the
// settings file names another ("es_MX", "en_US"). An unknown name gives the
// default too.
QLocale programLocale(const QString& iniFile);
// Makes a locale the programs' default (calendars, day and month names,
// numbers) and loads Qt's own texts in its language (standard buttons,
// dialogs), replacing those loaded before.
void applyProgramLocale(const QLocale& locale);

// The caption of plain messages and of the general error display: the
// program's short name ("Velora"). Window captions carry only their own text.
void setMessageCaption(const QString& caption);
QString messageCaption();

// The general error display: a message box with the error's text and the
// application's name as caption.
void showUnhandledError(const std::exception& error);

}  // namespace velora::ui
