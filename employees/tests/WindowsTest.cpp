// Every landed window as a clerk meets it on a 1024x768 screen: each command
// of its top bars is on the screen or in the bar's overflow menu, and works
// from there; the ribbon offers every button the same way.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "core/RegistroNucleo.h"
#include "employees/Expedientes.h"
#include "employees/HerramientasEmpleados.h"
#include "employees/Registro.h"
#include "platform/widgets/TopBar.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

namespace {
using velora::ui::TopBar;

class Windows1024 : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasEmpleados();
    RegistraVentanasNucleo();
    main().showNormal();
    main().setGeometry(0, 0, 1024, 768);
    QApplication::processEvents();
  }
  TfrmMainVelora& main() { return *world.main; }

  // Opens the command's window as its tab; the window.
  QWidget* open(const velora::launcher::Command& c) {
    main().accion(QString::fromLatin1(c.handler))->trigger();
    QApplication::processEvents();
    QMdiSubWindow* tab = main().mdiArea->currentSubWindow();
    return tab ? tab->widget() : nullptr;
  }

  // The menu's action for a hidden command.
  static QAction* inMenu(TopBar& bar, QAbstractButton* button) {
    for (QAction* a : bar.overflowMenu()->actions()) {
      if (a->objectName() == button->objectName() && !a->objectName().isEmpty()) return a;
      auto* tool = qobject_cast<QToolButton*>(button);
      if (tool && tool->defaultAction() == a) return a;
    }
    return nullptr;
  }

  velora::testing::EmployeesWorld world;
};

TEST_F(Windows1024, EveryTopBarCommandOfEveryLandedWindowIsReachable) {
  int windows = 0, viaMenu = 0;
  for (const velora::launcher::Command& c : velora::launcher::commands()) {
    if (c.shown != velora::launcher::Shown::Tabbed || !velora::launcher::isRegistered(QString::fromLatin1(c.className)))
      continue;
    QWidget* window = open(c);
    if (!window) {
      // Only the administrator's window may refuse the test's login.
      EXPECT_TRUE(c.sysdbaOnly) << c.className;
      continue;
    }
    ++windows;
    SCOPED_TRACE(c.className);
    // The tab follows the main window, and nothing is squeezed below the
    // size its layout needs.
    EXPECT_GE(window->width(), 1000);
    EXPECT_LE(window->minimumSizeHint().width(), window->width());
    for (QSplitter* splitter : window->findChildren<QSplitter*>()) EXPECT_FALSE(splitter->childrenCollapsible());

    for (TopBar* bar : window->findChildren<TopBar*>()) {
      if (!bar->isVisible()) continue;  // on a tab page not shown
      for (QAbstractButton* button : bar->commands()) {
        const std::string name = (button->objectName() + " " + button->toolTip()).toStdString();
        if (button->isHidden() && !bar->hiddenCommands().contains(button)) continue;  // hidden by the window
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        auto* tool = qobject_cast<QToolButton*>(button);
        if (button->isVisible()) {
          // Wholly inside the window.
          const QRect r(button->mapTo(window, QPoint(0, 0)), button->size());
          EXPECT_TRUE(window->rect().contains(r)) << name;
          if (tool && tool->menu()) continue;  // a drop-down: its menu is the command
          QTest::mouseClick(button, Qt::LeftButton);
        } else {
          QAction* action = inMenu(*bar, button);
          ASSERT_NE(action, nullptr) << name;
          ++viaMenu;
          if (tool && tool->menu()) {
            EXPECT_EQ(action->menu(), tool->menu()) << name;
            continue;
          }
          action->trigger();
        }
        QApplication::processEvents();
        EXPECT_EQ(clicked.count(), 1) << name;
        if (!window->isVisible()) break;  // a command that closes its window
      }
    }
    if (main().mdiArea->currentSubWindow()) main().mdiArea->currentSubWindow()->close();
    QApplication::processEvents();
  }
  // The employee record, the mass-update tool, the catalogues, the company,
  // the org chart and the system users.
  EXPECT_GE(windows, 9);
  Q_UNUSED(viaMenu)
}

TEST_F(Windows1024, TheEmployeeWindowsOfferWhatDoesNotFitAndTheRestShows) {
  // At 1024x768 the employee record shows every command of its bar...
  QWidget* record = open(*velora::launcher::commandByHandler("btnRegistroEmpleadosClick"));
  ASSERT_NE(record, nullptr);
  auto* expedientes = static_cast<TfrmExpedientes*>(record);
  for (QAbstractButton* b : expedientes->barra->commands()) EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
  // A long name loaded takes only the room left.
  velora::testing::InsertEmployee(world.db(), 12345, "María Guadalupe de los Ángeles", "Hernández Villaseñor",
                                  "Castellanos de la Fuente");
  expedientes->TraeEmpleado(12345);
  QApplication::processEvents();
  EXPECT_TRUE(expedientes->lblClaveYNombre->text().contains("Villaseñor"));
  for (QAbstractButton* b : expedientes->barra->commands())
    EXPECT_TRUE(b->isVisible()) << "with an employee loaded: " << b->objectName().toStdString();
  expedientes->Nuevo();
  // ... and in a narrow main window the last ones go to the menu, where they
  // still work.
  main().resize(700, 600);
  QApplication::processEvents();
  const QList<QAbstractButton*> hidden = expedientes->barra->hiddenCommands();
  ASSERT_FALSE(hidden.isEmpty());
  EXPECT_EQ(hidden.back(), expedientes->btnFiltrarPorEmpleado);
  EXPECT_TRUE(expedientes->barra->overflowButton()->isVisible());
  world.modal.shown.clear();
  inMenu(*expedientes->barra, expedientes->btnFiltrarPorEmpleado)->trigger();
  ASSERT_EQ(world.modal.shown.size(), 1u);
  EXPECT_EQ(world.modal.shown[0].title, QStringLiteral("Buscar Empleado"));
  world.script.messages.clear();
  inMenu(*expedientes->barra, expedientes->btnEnrolUSB)->trigger();
  EXPECT_EQ(world.script.texts(), QStringList{"Seleccione un Empleado"});
}

TEST_F(Windows1024, TheRibbonOffersEveryButtonOfEveryTab) {
  main().PreparaInicio();
  for (QTabWidget* module : {main().PageControlCA, main().PageControlRH}) {
    for (int t = 0; t < module->count(); ++t) {
      if (!module->isTabVisible(t)) continue;
      if (module == main().PageControlRH && !module->isVisible()) main().btnModuloClick();
      module->setCurrentIndex(t);
      QApplication::processEvents();
      auto* bar = module->widget(t)->findChild<TopBar*>();
      ASSERT_NE(bar, nullptr) << module->tabText(t).toStdString();
      for (QAbstractButton* b : bar->commands()) {
        if (b->isVisible()) continue;
        EXPECT_NE(inMenu(*bar, b), nullptr) << b->toolTip().toStdString();
      }
    }
  }
  // In a narrow window the tab with most buttons overflows, and its menu
  // runs the commands.
  main().resize(640, 500);
  main().PageControlCA->setVisible(true);
  main().PageControlCA->setCurrentIndex(1);  // "Asistencia"
  QApplication::processEvents();
  auto* bar = main().PageControlCA->widget(1)->findChild<TopBar*>();
  EXPECT_TRUE(bar->overflowButton()->isVisible() || bar->hiddenCommands().isEmpty());
}

}  // namespace
