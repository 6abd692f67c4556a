/*
 * Sets up the program's language and turns exceptions into error boxes. The constructor picks a
 * locale from the ini file and installs translators for it. Exceptions that escape an event
 * handler end in notify, while reportSlotError also logs the error under a window's title. Both
 * take the shared message caption, which setMessageCaption can change at run time.
 */
#include "platform/Application.h"

#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/MexicanSpanish.h"
#include "platform/ProgramFolder.h"

namespace velora::ui {
namespace {
QString& caption() {
  static QString text = QStringLiteral("Velora");
  return text;
}
// The application owns both translators as their parent; QPointer turns null once they are
// destroyed, so deleting through it later does no harm.
QPointer<QTranslator> translator;
QPointer<QTranslator> mexicanTexts;
}  // namespace

QLocale programLocale(const QString& iniFile) {
  const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
  const QString name = IniFile(iniFile).readString(QStringLiteral("Velora"), QStringLiteral("Locale")).trimmed();
  if (name.isEmpty()) return mexico;
  const QLocale chosen(name);
  // QLocale falls back to "C" for a name it does not know.
  return chosen.language() == QLocale::C ? mexico : chosen;
}

void applyProgramLocale(const QLocale& locale) {
  QLocale::setDefault(locale);
  if (!QCoreApplication::instance()) return;
  // Deleted before the translator it was built on; a QTranslator's destructor also uninstalls it.
  delete mexicanTexts.data();
  delete translator.data();
  auto* t = new QTranslator(QCoreApplication::instance());
  // For es_MX the search falls back to qtbase_es, and the Mexican texts are then added; es_ES gets
  // Qt's alone.
  if (t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(t);
    translator = t;
    // Qt's Spanish is Spain's; the programs speak Mexico's.
    if (locale.language() == QLocale::Spanish && locale.territory() != QLocale::Spain) {
      mexicanTexts = new MexicanSpanish(t, QCoreApplication::instance());
      // Qt asks the last installed translator first, so these texts win over t's.
      QCoreApplication::installTranslator(mexicanTexts);
    }
  } else {
    delete t;
  }
}

void setMessageCaption(const QString& text) { caption() = text; }
QString messageCaption() { return caption(); }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  useUtf8FileNames();  // QApplication has just set the machine's locale
  applyProgramLocale(programLocale(programPath(QStringLiteral("Velora.ini"))));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // Exceptions must not travel through Qt's event loop; the event counts as unhandled.
    showUnhandledError(error);
  }
  return false;
}

void showUnhandledError(const std::exception& error) {
  messageBox(QString::fromUtf8(error.what()), messageCaption(), Icon::Error);
}

void reportSlotError(const QObject* where, const std::exception& error) {
  QString contexto = messageCaption();
  // The caption of the window the object sits in (a tab's own, else its
  // top level's).
  for (const QWidget* w = qobject_cast<const QWidget*>(where); w; w = w->parentWidget())
    if (!w->windowTitle().isEmpty()) {
      contexto = w->windowTitle();
      break;
    }
  RegistraError(contexto, QStringLiteral("Error"), QString::fromUtf8(error.what()));
  showUnhandledError(error);
}

}  // namespace velora::ui
