// The feature launcher: every command of the ribbon behind its option, the
// ribbon's layout, tabbed windows once each, modal windows anew each time.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/widgets/TopBar.h"
#include "testing/DialogScript.h"
#include "testing/LoginScript.h"
#include "testing/MachineStore.h"
#include "testing/ModalScript.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {

namespace launcher = velora::launcher;
using velora::testing::FakeLogin;
using velora::testing::ModalScript;

// A refusal is compared with this text to the letter, so a change of wording in the launcher must
// be made here too.
const QString kDenied = QStringLiteral("Usted no tiene acceso a esta opción");
// Expected when the permission string grants option 55 but the user is not sysdba. A string that
// denies the option gives kDenied instead, so the string is looked at before the user's name.
const QString kReserved = QStringLiteral("Esta opción esta reservada para el administrador (sysdba)");

// Tests first put a FakeLogin in place, then call open() and trigger commands. What opened is read
// from the main window, what was said from script. main is declared last, so it is destroyed
// first, while the environment, the store and the dialog script still exist.
class Launcher : public ::testing::Test {
 protected:
  // The new window is built before the assignment destroys the old one. Tests that open one window
  // per case therefore call main.reset() at the end of the loop, so that two main windows do not
  // overlap.
  TfrmMainVelora& open() {
    main = std::make_unique<TfrmMainVelora>();
    main->show();
    return *main;
  }
  // Goes through the window's QAction, the way a click does. QAction ignores trigger() while it is
  // disabled, so a denied command must keep its action enabled for its refusal message to appear.
  void run(const launcher::Command& c) { main->accion(QString::fromLatin1(c.handler))->trigger(); }
  // The lookup result is dereferenced unchecked, so the handler given here must be in the command
  // table.
  void run(const char* handler) { run(*launcher::commandByHandler(QString::fromLatin1(handler))); }
  // Gives the widget inside the front subwindow, which is what ventana() is compared with, or null
  // when no subwindow is current.
  QWidget* current() const {
    QMdiSubWindow* s = main->mdiArea->currentSubWindow();
    return s ? s->widget() : nullptr;
  }
  // Objects released with deleteLater() live on until their event is delivered, and no event loop
  // runs between the steps of a test. Naming DeferredDelete delivers those events at once, for all
  // objects.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  velora::testing::TestEnv env;
  velora::testing::TempMachineStore store;
  velora::testing::DialogScript script;
  std::unique_ptr<TfrmMainVelora> main;
};

// Checks the table alone, without a window. The counts fit together: 16 of the 81 commands belong
// to option 43, which leaves 65 commands for the other 65 options, exactly one each.
TEST(LauncherTable, EveryOptionHasItsCommandsAndTheNamedHandlers) {
  const auto& all = launcher::commands();
  ASSERT_EQ(all.size(), 81u);
  std::map<int, int> perOption;
  std::set<std::string> handlers, classes;
  for (const auto& c : all) {
    ++perOption[c.option];
    // insert().second is false for a duplicate. Handlers must be unique because commandByHandler()
    // looks commands up by them, and class names because ventana() finds windows by them.
    EXPECT_TRUE(handlers.insert(c.handler).second) << c.handler;
    EXPECT_TRUE(classes.insert(c.className).second) << c.className;
    EXPECT_TRUE(QString(c.handler).endsWith("Click")) << c.handler;
  }
  EXPECT_EQ(perOption.size(), 66u);
  // std::map keeps its keys sorted, so begin and rbegin are the lowest and highest option. With 66
  // distinct keys between 1 and 66, no number in between can be absent.
  EXPECT_EQ(perOption.begin()->first, 1);
  EXPECT_EQ(perOption.rbegin()->first, 66);
  EXPECT_EQ(perOption[43], 16);
  // Handlers that other windows know by name.
  const struct {
    const char* handler;
    int option;
    const char* className;
    launcher::Shown shown;
  } named[] = {
      {"btnRegistroManualClick", 7, "TfraRegistroManual", launcher::Shown::Tabbed},
      {"btnReprocesoClick", 61, "TfrmReproceso", launcher::Shown::Tabbed},
      {"btnCatalogoIncidenciasClick", 32, "TfraCatalogoIncidencias", launcher::Shown::Tabbed},
      {"btnHorariosClick", 18, "TfraHorarios", launcher::Shown::Tabbed},
      {"btnFestivosClick", 23, "TfraFestivos", launcher::Shown::Tabbed},
      {"btnPeriodosClick", 8, "TfraPeriodos", launcher::Shown::Tabbed},
      {"mnuReporteVacacionesClick", 30, "TfrmReporteVacaciones", launcher::Shown::Tabbed},
      {"mnuResumenVacacionesClick", 31, "TfrmResumenVacaciones", launcher::Shown::Tabbed},
      {"mnuTerminalesClick", 43, "TfraTerminales", launcher::Shown::Tabbed},
      {"btnZonasHorariasClick", 45, "TfraZonasHorarias", launcher::Shown::Tabbed},
      {"btnGruposClick", 46, "TfraGrupos", launcher::Shown::Tabbed},
      {"btnLecturaDeRegistrosClick", 44, "TfrmLecturaDeRegistros", launcher::Shown::Modal},
      {"mnuLecturadeArchivoTarkoClick", 43, "TfrmLecturaArchivoTarko", launcher::Shown::Modal},
      {"mnuEstablecerClavesClick", 43, "TfrmClavesTerminales", launcher::Shown::Modal},
      {"mnuTeclasDeFuncionClick", 43, "TfrmTeclasDeFuncion", launcher::Shown::Modal},
      {"mnuInformacionBasicaClick", 43, "TfrmInformacion", launcher::Shown::Modal},
      {"mnuMantenimientoClick", 43, "TfrmMantenimiento", launcher::Shown::Modal},
      {"mnuBitacoraClick", 43, "TfrmLogs", launcher::Shown::Modal},
      {"mnuZonasHorariasLeerClick", 43, "TfrmLeerZonasHorarias", launcher::Shown::Modal},
      {"mnuGruposLeerClick", 43, "TfrmLeerGrupos", launcher::Shown::Modal},
      {"mnuZonasHorariasPropagarClick", 43, "TfrmEscribirZonasHorarias", launcher::Shown::Modal},
      {"mnuGruposPropagarClick", 43, "TfrmEscribirGrupos", launcher::Shown::Modal},
      {"mnuPerfilPersonalClick", 43, "TfrmPropagarAccesoPersonal", launcher::Shown::Modal},
      {"mnuPerfilPorGrupoClick", 43, "TfrmPropagarAccesoGrupo", launcher::Shown::Modal},
  };
  for (const auto& n : named) {
    const launcher::Command* c = launcher::commandByHandler(n.handler);
    // ASSERT rather than EXPECT, because the lines below dereference c.
    ASSERT_NE(c, nullptr) << n.handler;
    EXPECT_EQ(c->option, n.option) << n.handler;
    EXPECT_STREQ(c->className, n.className);
    EXPECT_EQ(c->shown, n.shown) << n.handler;
  }
}

// The ribbon as the user sees it: tabs, buttons (by hint) and menus (by
// caption, "-" for a separator, "Sub/Item" for a submenu's items).
QStringList menuTexts(const QMenu* menu, const QString& prefix = {}) {
  // A submenu adds its caption to the prefix of its items but gets no entry of its own. "Propagar"
  // under "Usuarios" becomes "Usuarios/Propagar" and a separator there "Usuarios/-". An empty
  // submenu would leave no trace in the list.
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) out << prefix + "-";
    else if (a->menu()) out << menuTexts(a->menu(), prefix + a->text() + "/");
    else out << prefix + a->text();
  }
  return out;
}

// The buttons of a ribbon tab, in the order of its bar.
QList<QToolButton*> buttonsOf(QTabWidget* control, int tab) {
  QList<QToolButton*> out;
  auto* bar = control->widget(tab)->findChild<velora::ui::TopBar*>();
  // A tab without a bar yields an empty list, so the caller's comparison of hints fails with a
  // readable difference instead of a crash.
  if (!bar) return out;
  // The cast gives null for a button that is not a QToolButton, and callers dereference the
  // entries, so the bar must hold tool buttons only.
  for (QAbstractButton* b : bar->commands()) out << qobject_cast<QToolButton*>(b);
  return out;
}

// Walks two tables against the real widgets: first the tabs with their buttons, then the menus
// behind some of those buttons. Both order and completeness count, since whole lists are compared.
TEST_F(Launcher, RibbonShowsTheTabsButtonsAndMenusInOrder) {
  TfrmMainVelora& m = open();
  const struct {
    QTabWidget* control;
    const char* tab;
    QStringList buttons;
  } tabs[] = {
      {m.PageControlCA, "Empleados", {"Registro de Empleados", "Herramientas", "Reportes"}},
      {m.PageControlCA,
       "Asistencia",
       {"Tarjeta de Asistencia", "Aplicar Incidencias", "Registro Manual", "Definir Periodos",
        "Control de Asistencia", "Reportes"}},
      {m.PageControlCA,
       "Calendarios",
       {"Horarios", "Calendario de Asistencia", "Vacaciones", "Festivos", "Plan de Asistencia", "Reportes"}},
      {m.PageControlCA,
       "Catálogos",
       {"Incidencias", "Departamentos", "Puestos", "Sucursales", "Centros de Costo", "Reportes", "Organigrama"}},
      {m.PageControlCA, "Terminales", {"Terminales", "Lectura de Registros", "Zonas Horarias", "Grupos", "Reportes"}},
      {m.PageControlCA, "Interfaces", {"NOI", "iNominas", "Importar"}},
      {m.PageControlCA,
       "Gerencial",
       {"Datos de la Empresa", "Usuarios del Sistema", "Estadísticas", "Resumenes", "Reproceso"}},
      {m.PageControlRH,
       "Expedientes",
       {"Datos Personales", "Asignación de Equipo y Herramientas de Trabajo", "Reportes",
        "Equipo y Herramientas de Trabajo", "Ficha Medica", "Escolaridad", "Historia Laboral"}},
  };
  int i = 0;
  for (const auto& t : tabs) {
    // Only the PageControlCA rows advance i, so those rows must stand in tab order: "Empleados" is
    // 0, "Gerencial" is 6. The one PageControlRH row takes its tab 0 and leaves the counter alone.
    const int index = t.control == m.PageControlCA ? i++ : 0;
    // tabText() gives an empty string for an index out of range, so this stops the test before
    // buttonsOf() would dereference a null page.
    ASSERT_EQ(t.control->tabText(index), QString::fromUtf8(t.tab));
    QStringList hints;
    for (QToolButton* b : buttonsOf(t.control, index)) {
      hints << b->toolTip();
      // Three hints keep their text under the icon; the other buttons show an icon alone and are
      // known to the user by their tool tip.
      const bool caption = b->toolTip() == "Reportes" || b->toolTip() == "Resumenes" || b->toolTip() == "NOI";
      EXPECT_EQ(b->toolButtonStyle(), caption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly)
          << b->toolTip().toStdString();
      if (b->menu()) {
        // With InstantPopup a click anywhere on the button opens the menu. With MenuButtonPopup
        // the arrow opens it and the button itself keeps an action of its own.
        EXPECT_EQ(b->popupMode(), t.control == m.PageControlRH ? QToolButton::MenuButtonPopup
                                                               : QToolButton::InstantPopup);
      }
    }
    EXPECT_EQ(hints, t.buttons) << t.tab;
  }
  // The seven PageControlCA rows above cover tabs 0 to 6, so this count rules out a further tab
  // that the table does not name.
  EXPECT_EQ(m.PageControlCA->count(), 7);

  const auto menuOf = [&](QTabWidget* control, int tab, const QString& hint) -> QMenu* {
    // "Reportes" stands on several tabs, so a button is identified by its tab and hint together.
    // Null means that no such button exists or that it has no menu.
    for (QToolButton* b : buttonsOf(control, tab))
      if (b->toolTip() == hint) return b->menu();
    return nullptr;
  };
  const struct {
    QTabWidget* control;
    int tab;
    const char* button;
    QStringList items;
  } menus[] = {
      {m.PageControlCA, 0, "Reportes", {"General", "Abreviado"}},
      {m.PageControlCA,
       1,
       "Reportes",
       {"Asistencia", "Asistencia por Columnas", "Checadas", "-", "Puntualidad", "Tiempo Extra", "Tiempo Laborado",
        "Incidencias", "Asistencia del Día", "Días Incompletos"}},
      {m.PageControlCA, 2, "Vacaciones", {"Vacaciones", "-", "Reglas", "Asignar Reglas a Empleados"}},
      {m.PageControlCA,
       2,
       "Reportes",
       {"Horarios", "Calendario de Asistencia", "Festivos", "Plan de Asistencia", "-", "Reglas de Vacaciones",
        "Vacaciones", "Resumen de Vacaciones"}},
      {m.PageControlCA, 3, "Reportes", {"Incidencias", "Departamentos", "Puestos", "Sucursales", "Centros de Costo"}},
      {m.PageControlCA,
       4,
       "Terminales",
       {"Terminales", "-", "Mantenimiento", "Establecer claves", "Información básica", "Bitácora",
        "Lectura de Archivo Tarko", "Teclas de Función", "-", "Usuarios/Status", "Usuarios/-", "Usuarios/Propagar",
        "Usuarios/Leer", "Zonas Horarias/Propagar", "Zonas Horarias/Leer", "Grupos/Propagar", "Grupos/Leer",
        "Propagar Perfiles de Acceso/Personal", "Propagar Perfiles de Acceso/Por Grupo"}},
      {m.PageControlCA, 4, "Reportes", {"Checadas", "Zonas Horarias", "Grupos", "Terminales"}},
      {m.PageControlCA, 6, "Resumenes", {"Puntualidad", "Tiempo Extra", "Tiempo Laborado", "Incidencias"}},
      {m.PageControlRH, 0, "Reportes", {"Expedientes por Empleado"}},
  };
  for (const auto& mn : menus) {
    QMenu* menu = menuOf(mn.control, mn.tab, mn.button);
    ASSERT_NE(menu, nullptr) << mn.button;
    EXPECT_EQ(menuTexts(menu), mn.items) << mn.button;
  }
}

// Every command's action, reached through the ribbon's buttons and menus.
std::multiset<QAction*> reachable(const TfrmMainVelora& m) {
  // A multiset, so that an action found in two places counts twice; a set would hide the
  // repetition that the next test looks for.
  std::multiset<QAction*> out;
  // The lambda calls itself for submenus, which needs a named std::function captured by reference.
  std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) walk(a->menu());
      else if (!a->isSeparator()) out.insert(a);
    }
  };
  for (QTabWidget* control : {m.PageControlCA, m.PageControlRH})
    for (int t = 0; t < control->count(); ++t)
      for (QToolButton* b : buttonsOf(control, t)) {
        // A button can contribute both its own default action and the items of its menu, so an
        // action present in both would be counted twice.
        if (b->defaultAction()) out.insert(b->defaultAction());
        if (b->menu()) walk(b->menu());
      }
  return out;
}

TEST_F(Launcher, EveryCommandIsOnTheRibbonOnce) {
  TfrmMainVelora& m = open();
  const auto actions = reachable(m);
  for (const auto& c : launcher::commands()) {
    QAction* a = m.accion(c.handler);
    ASSERT_NE(a, nullptr) << c.handler;
    EXPECT_EQ(actions.count(a), size_t(c.option == 47 ? 2 : 1)) << c.handler;  // "Checadas" is in two menus
  }
  // 81 commands plus the second place of option 47 make 82. As each command was already counted
  // above, this leaves no room for a ribbon action that belongs to no command.
  EXPECT_EQ(actions.size(), 82u);
}

struct Outcome {
  int tabbed = 0;
  QStringList modal;  // object names of the dialogs shown
  QStringList messages;
};

// Runs the whole table under three permission strings and balances the result: a command either
// opens one window or gives one message. For option 43 alone that is 16 windows and 81 - 16 = 65
// messages.
TEST_F(Launcher, PermissionStringDecidesWhatOpens) {
  const struct {
    const char* name;
    QString login;
    QString permisos;
    int opened;
  } cases[] = {
      {"all denied", "juan", QString(80, '0'), 0},
      {"only 43", "juan", FakeLogin::only({43}), 16},
      {"empty (before login)", "juan", QString(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so each case has its own login, which stays in force until after
    // main.reset() has destroyed the window.
    FakeLogin login(c.login, c.permisos);
    TfrmMainVelora& m = open();
    ModalScript modal;
    // The script belongs to the fixture and outlives one case, so the messages of the previous
    // case must go before this one is counted.
    script.messages.clear();
    for (const auto& command : launcher::commands()) run(command);
    int openedTabs = m.ventanasAbiertas();
    EXPECT_EQ(openedTabs + int(modal.shown.size()), c.opened);
    EXPECT_EQ(int(script.messages.size()), 81 - c.opened);
    for (const auto& msg : script.messages) {
      // This holds for option 55 as well: when the string denies it, the general refusal appears
      // and not the one reserved for the administrator.
      EXPECT_EQ(msg.text, kDenied);
      EXPECT_EQ(msg.caption, "Velora 3");
      EXPECT_EQ(msg.icon, velora::ui::Icon::Information);
    }
    if (c.opened == 16) {
      ASSERT_NE(m.ventana("TfraTerminales"), nullptr);
      // Of the 16 commands of option 43 only the terminals window is tabbed; the other 15 are
      // modal. The sixteenth modal command of the table belongs to option 44.
      EXPECT_EQ(openedTabs, 1);
      EXPECT_EQ(modal.shown.size(), 15u);
    }
    main.reset();
  }
}

// Goes through all commands in one session without closing a tab, so the number of open tabs must
// grow by one with each tabbed command and stay put with each modal one.
TEST_F(Launcher, SysdbaOpensEveryCommandInItsMode) {
  FakeLogin login("sysdba");
  TfrmMainVelora& m = open();
  ModalScript modal;
  // A QPointer turns null when its object is deleted, which lets the test ask after the loop
  // whether a dialog still exists without touching freed memory.
  std::vector<QPointer<QDialog>> dialogs;
  modal.onShow([&](QDialog& d) {
    dialogs.emplace_back(&d);
    return int(QDialog::Rejected);
  });
  int tabs = 0;
  for (const auto& c : launcher::commands()) {
    SCOPED_TRACE(c.handler);
    const size_t shownBefore = modal.shown.size();
    run(c);
    if (c.shown == launcher::Shown::Tabbed) {
      ++tabs;
      QWidget* w = m.ventana(c.className);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->objectName(), c.className);
      EXPECT_EQ(w->windowTitle(), c.caption());
      EXPECT_EQ(current(), w);
      EXPECT_EQ(m.ventanasAbiertas(), tabs);
      EXPECT_EQ(modal.shown.size(), shownBefore);
    } else {
      // Stops the test on failure, because back() below needs an entry that belongs to this
      // command.
      ASSERT_EQ(modal.shown.size(), shownBefore + 1);
      EXPECT_EQ(modal.shown.back().objectName, c.className);
      EXPECT_EQ(modal.shown.back().title, c.caption());
      EXPECT_EQ(m.ventana(c.className), nullptr);
    }
  }
  // 65 tabbed and 16 modal commands account for the 81 of the table.
  EXPECT_EQ(tabs, 65);
  EXPECT_EQ(modal.shown.size(), 16u);
  for (const auto& d : dialogs) EXPECT_TRUE(d.isNull());  // every modal window freed
  EXPECT_TRUE(script.messages.empty());
}

// The three cases fix the order of the checks: the permission string first, then the user.
// "SysDba" in mixed case must open the window, so the name is compared without regard to case.
TEST_F(Launcher, OptionFiftyFiveIsForTheAdministratorOnly) {
  const struct {
    const char* login;
    QString permisos;
    QString message;  // empty: it opens
  } cases[] = {
      {"juan", FakeLogin::only({55}), kReserved},
      {"juan", FakeLogin::only({54}), kDenied},
      {"SysDba", QString(80, '1'), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login);
    FakeLogin login(c.login, c.permisos);
    TfrmMainVelora& m = open();
    script.messages.clear();
    run("btnUsuariosSistemaClick");
    if (c.message.isEmpty()) {
      EXPECT_NE(m.ventana("TfrmUsuariosSistema"), nullptr);
      EXPECT_TRUE(script.messages.empty());
    } else {
      EXPECT_EQ(m.ventana("TfrmUsuariosSistema"), nullptr);
      EXPECT_EQ(script.texts(), QStringList{c.message});
    }
    main.reset();
  }
}

TEST_F(Launcher, ATabbedWindowExistsOnceAndComesToTheFront) {
  FakeLogin login("sysdba");
  TfrmMainVelora& m = open();
  run("btnRegistroEmpleadosClick");
  // A QPointer, because the window is deleted further down and the test must notice it.
  QPointer<QWidget> first = m.ventana("TfrmExpedientes");
  run("btnHorariosClick");
  EXPECT_EQ(current(), m.ventana("TfraHorarios"));
  run("btnRegistroEmpleadosClick");
  EXPECT_EQ(m.ventanasAbiertas(), 2);
  EXPECT_EQ(current(), first.data());
  // Closed, it frees itself; the next command makes a new one.
  first->parentWidget()->close();
  // Without this the window would still be waiting for its deferred deletion and the null check
  // below would fail.
  settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(m.ventana("TfrmExpedientes"), nullptr);
  run("btnRegistroEmpleadosClick");
  ASSERT_NE(m.ventana("TfrmExpedientes"), nullptr);
  // The schedules window stayed open throughout, so the reopened window brings the count back to
  // 2.
  EXPECT_EQ(m.ventanasAbiertas(), 2);
}

// These three commands differ from the usual tabbed ones: when their window is already open behind
// another, it stays there instead of coming to the front.
TEST_F(Launcher, PersonnelFileWindowsDoNothingWhileOpen) {
  FakeLogin login("sysdba");
  TfrmMainVelora& m = open();
  for (const char* handler : {"btnDatosPersonalesClick", "btnFichaMedicaClick", "btnEscolaridadClick"}) {
    SCOPED_TRACE(handler);
    run(handler);
    QWidget* personal = current();
    // The first pass opens this window and later passes bring it back to the front, which is why
    // four windows are open at the end: three from the list and this one.
    run("btnHistoriaLaboralClick");
    QWidget* other = current();
    ASSERT_NE(personal, other);
    run(handler);
    EXPECT_EQ(current(), other);
  }
  EXPECT_EQ(m.ventanasAbiertas(), 4);
}

TEST_F(Launcher, ModalWindowsAreNewEachTimeAndFreedEvenWhenShowingFails) {
  FakeLogin login("sysdba");
  open();
  ModalScript modal;
  std::vector<QPointer<QDialog>> seen;
  // Captured by reference, so setting it later changes what the callback already installed does at
  // the next showing.
  bool fail = false;
  modal.onShow([&](QDialog& d) -> int {
    if (!seen.empty()) {
      EXPECT_TRUE(seen.back().isNull());  // the previous one is gone: this one is new
    }
    seen.emplace_back(&d);
    if (fail) throw std::runtime_error("falla al mostrar");
    return QDialog::Accepted;
  });
  run("mnuMantenimientoClick");
  run("mnuMantenimientoClick");
  ASSERT_EQ(seen.size(), 2u);
  fail = true;
  // Ejecuta() is called directly because Qt does not support exceptions that leave a slot; through
  // run() this one would have to pass the signal of the action.
  EXPECT_THROW(main->Ejecuta(*launcher::commandByHandler("mnuMantenimientoClick")), std::runtime_error);
  ASSERT_EQ(seen.size(), 3u);
  // Includes the third dialog, whose showing threw, so it must be released on the way out of the
  // exception too.
  for (const auto& d : seen) EXPECT_TRUE(d.isNull());
}

// Windows of the feature libraries, registered as they will be.
class Registrada : public QWidget {
 public:
  // The title is set here so that the test can recognise it in the main window's caption.
  explicit Registrada(QWidget* owner) : QWidget(owner) { setWindowTitle("Terminales registradas"); }
};
class DialogoRegistrado : public QDialog {
 public:
  // Brings an object name of its own, so the test can see that this dialog is shown itself and
  // does not get the class name of the command.
  explicit DialogoRegistrado(QWidget* owner) : QDialog(owner) { setObjectName("dlgRegistrado"); }
};

// Covers four kinds of registration: a widget for a tab, a dialog for a modal command, a plain
// widget for a modal command, which needs a dialog around it, and a factory that returns null.
TEST_F(Launcher, RegisteredClassesOpenInsteadOfThePlaceholder) {
  FakeLogin login("sysdba");
  launcher::registerWindow<Registrada>("TfraTerminales");
  launcher::registerWindow<DialogoRegistrado>("TfrmLogs");
  launcher::registerWindow<Registrada>("TfrmMantenimiento");  // a plain widget for a modal command
  launcher::registerWindow("TfraGrupos", [](QWidget*) -> QWidget* { return nullptr; });
  TfrmMainVelora& m = open();
  ModalScript modal;
  QStringList kinds;
  modal.onShow([&](QDialog& d) {
    kinds << d.objectName();
    if (!d.findChild<Registrada*>()) kinds.back() += "(sin ventana)";
    return int(QDialog::Rejected);
  });
  run("mnuTerminalesClick");
  // Registrada declares no meta-object of its own, so the check relies on C++ type information
  // through dynamic_cast.
  EXPECT_NE(dynamic_cast<Registrada*>(m.ventana("TfraTerminales")), nullptr);
  // Section -1 is the part after the last " - ", so the text before it does not matter to this
  // check.
  EXPECT_EQ(m.windowTitle().section(" - ", -1), "Terminales registradas");
  run("mnuBitacoraClick");
  run("mnuMantenimientoClick");
  EXPECT_EQ(kinds, QStringList({"dlgRegistrado(sin ventana)", "TfrmMantenimiento"}));
  const int tabs = m.ventanasAbiertas();
  run("btnGruposClick");  // a window that cannot open (its factory gives nothing): nothing opens
  EXPECT_EQ(m.ventana("TfraGrupos"), nullptr);
  EXPECT_EQ(m.ventanasAbiertas(), tabs);
  // Registrations are not tied to the window or the fixture, so they are taken back by hand. An
  // ASSERT placed above would return early and leave them to the tests that follow.
  for (const char* c : {"TfraTerminales", "TfrmLogs", "TfrmMantenimiento", "TfraGrupos"}) launcher::unregisterWindow(c);
}

// The login denies every option, yet the two buttons still give their own message, so they do not
// go through the permission check.
TEST_F(Launcher, ButtonsWithoutFunctionSayEnDesarrollo) {
  FakeLogin login("juan", QString(80, '0'));
  TfrmMainVelora& m = open();
  const auto buttons = m.PageControlRH->findChildren<QToolButton*>("btnEnDesarrollo");
  ASSERT_EQ(buttons.size(), 2);
  for (QToolButton* b : buttons) b->click();
  EXPECT_EQ(script.texts(), QStringList({"En desarrollo", "En desarrollo"}));
  EXPECT_EQ(script.messages[0].caption, "Velora");  // a plain message
  EXPECT_EQ(m.ventanasAbiertas(), 0);
}

// Options count from 1, so a string of 80 characters covers 1 to 80: option 80 is granted, while
// 0, -1 and 81 are refused. With 66 characters option 67 is already outside.
TEST_F(Launcher, TraeAccesoOutsideTheStringIsDenied) {
  const struct {
    QString permisos;
    int option;
    bool granted;
  } cases[] = {
      {QString(), 1, false},        {QString(80, '1'), 0, false}, {QString(80, '1'), -1, false},
      {QString(80, '1'), 81, false}, {QString(), 67, false},       {QString(80, '1'), 80, true},
      {QString(66, '1'), 67, false},
  };
  // Opened before any login of the loop exists. The login then changes from case to case under the
  // same window, so TraeAcceso() must read the permissions at the time of the call.
  TfrmMainVelora& m = open();
  for (const auto& c : cases) {
    FakeLogin login("juan", c.permisos);
    script.messages.clear();
    EXPECT_EQ(m.TraeAcceso(c.option), c.granted) << c.option << " of " << c.permisos.size();
    // A grant is silent and a refusal shows exactly one message, also for option numbers outside
    // the string.
    EXPECT_EQ(script.messages.size(), c.granted ? 0u : 1u);
  }
}

}  // namespace
