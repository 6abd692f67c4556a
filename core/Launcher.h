#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// The feature launcher's data: every command of the main window's two
// modules with the option it checks and the window it opens, the layout of
// the ribbon that shows them, and the window factory through which the
// feature libraries supply their windows.
namespace velora::launcher {

enum class Shown { Tabbed, Modal };

struct Command {
  int option;              // position in the permission string, checked first
  const char* path;        // where it sits: "Empleados > Reportes > General"
  const char* otherPath;   // a second place in the ribbon, or nullptr
  const char* className;   // the window it opens
  Shown shown;
  const char* handler;     // the main window's handler; also its action's object name
  bool sysdbaOnly = false;      // needs the login "SYSDBA" as well as the option
  bool quietWhileOpen = false;  // does nothing at all while its window is open

  QStringList paths() const;
  QString caption() const;  // the last part of the path: the button or item
};

// All commands, in option order.
const std::vector<Command>& commands();
const Command* commandByHandler(const QString& handler);
const Command* commandByPath(const QString& path);

// The ribbon. An item or button without a menu is a command, found by its
// path (tab > button > item); "-" is a separator.
struct MenuItem {
  const char* caption;
  std::vector<MenuItem> items;  // a submenu
};

struct RibbonButton {
  enum class Kind {
    Command,        // runs its command
    DropDown,       // opens its menu below its left edge, clicked anywhere
    ArrowDropDown,  // opens its menu from its arrow only
    InDevelopment,  // shows "En desarrollo"
  };
  RibbonButton(const char* caption, int image, Kind kind = Kind::Command, std::vector<MenuItem> menu = {},
               bool showCaption = false)
      : caption(caption), image(image), kind(kind), menu(std::move(menu)), showCaption(showCaption) {}

  const char* caption;  // also the hint
  int image;            // index in the 32-pixel image list
  Kind kind;
  std::vector<MenuItem> menu;
  bool showCaption;  // most buttons show their name only as a hint
};

struct RibbonTab {
  const char* caption;
  std::vector<RibbonButton> buttons;
};

struct RibbonModule {
  const char* pageControl;  // object name: PageControlCA, PageControlRH
  const char* caption;      // "Control de Asistencia"
  std::vector<RibbonTab> tabs;
};

// Module 0 "Control de Asistencia", module 1 "Recursos Humanos".
const std::vector<RibbonModule>& ribbon();

// The tabs of "Recursos Humanos" that have no function yet: hidden at
// start-up, and every button they may get shows "En desarrollo".
const QStringList& tabsInDevelopment();

// ---- Window factory -------------------------------------------------------
//
// A feature library registers each window class it implements before the
// main window's commands run (the program's RegistraModulos() in app/ calls
// the library's registration function), for example:
//
//   void RegistraVentanasEmpleados() {
//     velora::launcher::registerWindow<TfrmExpedientes>("TfrmExpedientes");
//   }
//
// The factory gets the main window as owner. A tabbed window becomes a tab
// of the main window, frees itself when closed, and exists once at a time
// (the launcher keeps one reference per class); a modal window must be a
// QDialog (anything else is shown inside one), is created anew for every
// command, shown through ui::execDialog and freed afterwards. A class that
// is not registered opens a placeholder whose object name is the class name
// and whose caption is the command. A factory returns null when its window
// cannot open (having told the user why): then nothing opens.
using Factory = std::function<QWidget*(QWidget* owner)>;
void registerWindow(const QString& className, Factory factory);
template <class W>
void registerWindow(const char* className) {
  registerWindow(QString::fromLatin1(className), [](QWidget* owner) -> QWidget* { return new W(owner); });
}
// Forgets a registration (tests).
void unregisterWindow(const QString& className);
bool isRegistered(const QString& className);

// A new window for the command: the registered class (null when its factory
// gave none), or the placeholder.
QWidget* createWindow(const Command& command, QWidget* owner);

}  // namespace velora::launcher
