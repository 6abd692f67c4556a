// The main window's shell: caption, status bar, tab row and its store, the
// skin at start, the option bar, the change of company and the closing.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "core/MainVelora.h"
#include "core/Password.h"
#include "platform/Textos.h"
#include "core/dialogs/SelectSkins.h"
#include "core/dialogs/Skins.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/LoginScript.h"
#include "testing/MachineStore.h"
#include "testing/ModalScript.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::FakeLogin;

// A feature window standing in for a real one: a caption and a close that
// may be refused.
class VentanaDePrueba : public QWidget {
 public:
  explicit VentanaDePrueba(QWidget* owner) : QWidget(owner) { setWindowTitle(QStringLiteral("Empresa")); }
  bool refuseClose = false;

 protected:
  // Ignoring the event makes QWidget::close() return false and keeps the window open. With the
  // flag off, the base class handles the close as usual.
  void closeEvent(QCloseEvent* e) override {
    if (refuseClose) e->ignore();
    else QWidget::closeEvent(e);
  }
};

// Fixture for a main window without a database connection. Members are built in the order
// declared, so the environment, store, dialog script and login are in place before a test calls
// open().
class MainWindow : public ::testing::Test {
 protected:
  // btnEmpresaClick opens whatever is registered under this class name. The casts to
  // VentanaDePrueba in the tests below hold only because of this registration.
  void SetUp() override { velora::launcher::registerWindow<VentanaDePrueba>("TfrmEmpresa"); }
  void TearDown() override {
    // The main window goes first, taking its open tabs with it, while the class they were made
    // from is still registered.
    main.reset();
    velora::launcher::unregisterWindow("TfrmEmpresa");
    // The chooser is held by a global pointer and may outlive the main window. Left alive, it
    // would still be there when the next test counts choosers.
    if (frmSelectSkins) delete frmSelectSkins.data();
    // The skin belongs to the whole process, so a test that changed it must not pass it on to the
    // next one.
    velora::skins::apply("Blue");
  }
  // The assignment builds the new window before it destroys the old one. A test that opens a
  // second window has to reset main first, or both exist for a moment.
  TfrmMainVelora& open() {
    main = std::make_unique<TfrmMainVelora>();
    main->show();
    return *main;
  }
  // ASSERT_NE returns from this helper only: an unknown handler is reported as a failure, but the
  // calling test goes on.
  void run(const char* handler) {
    QAction* a = main->accion(QString::fromLatin1(handler));
    ASSERT_NE(a, nullptr) << handler;
    a->trigger();
  }
  // Carries out pending deleteLater() calls at once. processEvents() outside a running event loop
  // leaves them waiting, so a closed tab would still exist.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // The literal ends in one space, while the pattern in the first test wants two before "Ver". The
  // second one therefore comes from the start of VersionAplicacion().
  static QString base(const char* module) {
    return QStringLiteral("Velora Ferrix ") + VersionAplicacion() + QStringLiteral(" | ") + QString::fromUtf8(module);
  }

  velora::testing::TestEnv env;
  velora::testing::TempMachineStore store;
  velora::testing::DialogScript script;
  FakeLogin login{"SYSDBA"};
  std::unique_ptr<TfrmMainVelora> main;
};

TEST_F(MainWindow, CaptionFollowsTheModuleAndTheActiveChild) {
  TfrmMainVelora& m = open();
  EXPECT_TRUE(QRegularExpression(R"(^Velora Ferrix  Ver \d+\.\d+\.\d+\.\d+ \| Control de Asistencia$)")
                  .match(m.windowTitle())
                  .hasMatch())
      << m.windowTitle().toStdString();
  // The first start, with nothing remembered: maximized, and resizable.
  EXPECT_TRUE(m.isMaximized());
  // A window of fixed size would have equal minimum and maximum widths.
  EXPECT_LT(m.minimumSize().width(), m.maximumSize().width());

  run("btnEmpresaClick");
  EXPECT_EQ(m.windowTitle(), base("Control de Asistencia") + " - Empresa");

  // Module and child make up separate parts of the caption: switching the module replaces the text
  // after the bar and leaves " - Empresa" in place.
  m.PreparaInicio();
  m.btnModuloClick();
  EXPECT_EQ(m.windowTitle(), base("Recursos Humanos") + " - Empresa");
  EXPECT_EQ(m.ventanasAbiertas(), 1);  // the open tab stays
  EXPECT_TRUE(m.PageControlRH->isVisible());
  EXPECT_FALSE(m.PageControlCA->isVisible());
  EXPECT_EQ(m.btnModulo->toolTip(), "Recursos Humanos");

  m.btnModuloClick();
  EXPECT_TRUE(m.PageControlCA->isVisible());
  EXPECT_EQ(m.btnModulo->toolTip(), "Control de Asistencia");
  // Closing only asks for the deletion. settle() performs it and processEvents() delivers what
  // follows from it, so the count and the caption are read after both.
  m.ventana("TfrmEmpresa")->close();
  settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.ventanasAbiertas(), 0);
  EXPECT_EQ(m.windowTitle(), base("Control de Asistencia"));
}

TEST_F(MainWindow, RemembersWhereTheUserLeftIt) {
  // Remembered only where the installation made the settings file.
  QFile ini(env.programFolder() + "Velora.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Velora]\r\nSkin=Blue\r\n");
  ini.close();
  {
    // The block limits the life of this reference, which dangles as soon as main is reset at its
    // end.
    TfrmMainVelora& m = open();
    ASSERT_TRUE(m.isMaximized());
    // The window starts maximized, so it returns to normal before it gets a size of its own. The
    // events are processed before close(), so that the new geometry is in effect when it is saved.
    m.showNormal();
    m.setGeometry(40, 30, 900, 650);
    QCoreApplication::processEvents();
    m.close();
    main.reset();
  }
  TfrmMainVelora& m = open();
  EXPECT_FALSE(m.isMaximized());
  EXPECT_EQ(m.size(), QSize(900, 650));
  QFile again(env.programFolder() + "Velora.ini");
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  const QByteArray text = again.readAll();
  EXPECT_TRUE(text.contains("Skin=Blue")) << text.toStdString();  // the other settings stay
  EXPECT_TRUE(text.contains("[Ventanas]")) << text.toStdString();
}

TEST_F(MainWindow, StatusPanelZeroTakesHalfTheWidth) {
  TfrmMainVelora& m = open();
  EXPECT_EQ(m.statusPanel(0)->maximumWidth(), 392);
  // The half is a whole-number division: 784 and 785 both give 392. Equal minimum and maximum
  // widths pin the panel to that value.
  for (const auto& [width, half] : {std::pair{784, 392}, {785, 392}, {1000, 500}}) {
    // The event goes straight to the window, so its resize handling sees the given width without
    // the real window changing size.
    QResizeEvent e(QSize(width, 572), m.size());
    QApplication::sendEvent(&m, &e);
    EXPECT_EQ(m.statusPanel(0)->minimumWidth(), half) << width;
    EXPECT_EQ(m.statusPanel(0)->maximumWidth(), half) << width;
  }
  EXPECT_EQ(m.statusPanel(2)->alignment(), Qt::AlignCenter);
  EXPECT_EQ(m.statusPanel(3)->alignment(), Qt::AlignCenter);
}

// The stored word must match exactly. "left" in lower case, a blank value, no store and a folder
// in place of the file all end in the row at the top.
TEST_F(MainWindow, TabRowStartsWhereTheStoreSays) {
  const struct {
    const char* content;  // nullptr: no store; "dir": a folder in its place
    QTabWidget::TabPosition expected;
  } cases[] = {
      {"[Software\\Velora3]\nTab=Left\n", QTabWidget::West},
      {"[Software\\Velora3]\nTab=Bottom\n", QTabWidget::South},
      {"[Software\\Velora3]\nTab=left\n", QTabWidget::North},
      {"[Software\\Velora3]\nTab=   \n", QTabWidget::North},
      {nullptr, QTabWidget::North},
      {"dir", QTabWidget::North},
  };
  for (const auto& c : cases) {
    // Each case has its own store, so nothing written for one case is read by the next.
    velora::testing::TempMachineStore local;
    if (c.content && QByteArray(c.content) == "dir") {
      ASSERT_TRUE(QDir().mkpath(local.path()));
    } else if (c.content) {
      local.write(QString::fromLatin1(c.content));
    }
    // The window is never shown here: the position must already be set when the constructor
    // returns.
    TfrmMainVelora m;
    EXPECT_EQ(m.mdiArea->tabPosition(), c.expected) << (c.content ? c.content : "(no store)");
  }
}

TEST_F(MainWindow, TabCommandsMoveTheRowAndRememberIt) {
  TfrmMainVelora& m = open();
  const struct {
    QAction* action;
    QTabWidget::TabPosition position;
    const char* stored;
  } cases[] = {
      {m.mnuAbajo, QTabWidget::South, "Bottom"},
      {m.mnuDerecha, QTabWidget::East, "Right"},
      {m.mnuIzquierda, QTabWidget::West, "Left"},
      {m.mnuArriba, QTabWidget::North, "Top"},
  };
  EXPECT_EQ(m.btnTabs->menu()->title(), "Pestañas");
  // With no stored value the row starts at the top. As "Top" is the last case, each of the four
  // commands really moves the row.
  for (const auto& c : cases) {
    c.action->trigger();
    EXPECT_EQ(m.mdiArea->tabPosition(), c.position);
    // The whole text is compared, so a command must replace the earlier value and not add a second
    // line.
    EXPECT_EQ(store.read(), QString("[Software\\Velora3]\r\nTab=%1\r\n").arg(c.stored));
  }
  // A store that cannot be written: the row still moves, nothing is said.
  QFile::remove(store.path());
  // A folder under the store's name makes the write fail. The file has to be removed first,
  // because mkpath() can't create a folder where a file stands.
  ASSERT_TRUE(QDir().mkpath(store.path()));
  m.mnuIzquierda->trigger();
  EXPECT_EQ(m.mdiArea->tabPosition(), QTabWidget::West);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(QFileInfo(store.path()).isDir());
}

TEST_F(MainWindow, SkinOfTheIniIsAppliedAtCreation) {
  // Needs at least two skins, the second of them other than "Blue"; otherwise the expected names
  // below would not tell the cases apart.
  const QString second = velora::skins::names()[1];
  const struct {
    QString ini;  // empty: no Velora.ini
    QString expected;
  } cases[] = {
      {"", "Blue"},
      {"[Velora]\nSkin=   \n", "Blue"},
      {"[Velora]\nSkin=" + second + "\n", second},
      {"[Velora]\nSkin=\" " + second + " \"\n", "Blue"},
      {"[Velora]\nSkin=  " + second + "  \n", "Blue"},
  };
  // A name with blanks around it, quoted or not, falls back to "Blue" just like a blank value or a
  // missing file. In these cases only the exact name selects the second skin.
  for (const auto& c : cases) {
    // Another skin is set before each window is built, so the result of the previous case can't
    // pass for the result of this one.
    velora::skins::apply(velora::skins::names().last());
    QFile::remove(env.programFolder() + "Velora.ini");
    if (!c.ini.isEmpty()) env.writeIni(c.ini);
    TfrmMainVelora m;
    EXPECT_EQ(velora::skins::current(), c.expected) << c.ini.toStdString();
  }
}

TEST_F(MainWindow, SkinsAndF12ShowOneChooser) {
  FakeLogin nobody("juan", QString(80, '0'));  // no option check
  TfrmMainVelora& m = open();
  // Counts the visible choosers among all top-level windows. A second one would be found even if
  // frmSelectSkins no longer pointed to it.
  const auto choosers = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmSelectSkins*>(w) && w->isVisible()) ++n;
    return n;
  };
  QApplication::setActiveWindow(&m);
  QTest::keyClick(&m, Qt::Key_F12);
  EXPECT_EQ(choosers(), 1);
  // A QPointer turns null when its object is destroyed. If the chooser were deleted and made anew,
  // the comparison below would fail even with the new one at the same address.
  QPointer<TfrmSelectSkins> first = frmSelectSkins;
  m.btnSkins->trigger();
  m.btnSkins->trigger();
  // The chooser may have become the active window. The main window is made active again, so that
  // F12 is pressed in the same situation as the first time.
  QApplication::setActiveWindow(&m);
  QTest::keyClick(&m, Qt::Key_F12);
  EXPECT_EQ(choosers(), 1);
  EXPECT_EQ(frmSelectSkins, first);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(MainWindow, StartUpHidesTheTabsWithoutFunctionAndShowsTheModuleSwitch) {
  TfrmMainVelora& m = open();
  EXPECT_TRUE(m.btnModulo->isHidden());
  m.PreparaInicio();
  EXPECT_FALSE(m.btnModulo->isHidden());
  QStringList visible;
  // Asks for each tab's own state, which doesn't depend on the page control being on screen.
  // Hidden tabs still count: six exist and one is offered.
  for (int i = 0; i < m.PageControlRH->count(); ++i)
    if (m.PageControlRH->isTabVisible(i)) visible << m.PageControlRH->tabText(i);
  EXPECT_EQ(visible, QStringList{"Expedientes"});
  EXPECT_EQ(m.PageControlRH->count(), 6);
  EXPECT_EQ(m.PageControlCA->currentIndex(), 0);
  EXPECT_EQ(m.pnlTop->height(), 90);
}

TEST_F(MainWindow, OcultarMostrarMenuTogglesTheOptionBar) {
  TfrmMainVelora& m = open();
  EXPECT_EQ(m.btnOcultarMostrarMenu->toolTip(), "Ocultar o Mostrar la barra de opciones");
  // isHidden() reports whether the bar itself was hidden, and the action's data follows it: 23
  // while the bar is hidden, 24 while it is shown.
  m.btnOcultarMostrarMenu->trigger();
  EXPECT_TRUE(m.pnlTop->isHidden());
  EXPECT_EQ(m.btnOcultarMostrarMenu->data().toInt(), 23);
  m.btnOcultarMostrarMenu->trigger();
  EXPECT_FALSE(m.pnlTop->isHidden());
  EXPECT_EQ(m.btnOcultarMostrarMenu->data().toInt(), 24);
}

TEST_F(MainWindow, UsuarioRefusesWhileATabIsOpen) {
  TfrmMainVelora& m = open();
  velora::testing::ModalScript modal;
  run("btnEmpresaClick");
  m.dxBarButton1->trigger();
  // The refusal comes before the login: one message is given and no modal window was opened.
  EXPECT_EQ(script.texts(), QStringList{"Cierre las ventanas abiertas antes de cambiar de empresa"});
  EXPECT_TRUE(modal.shown.empty());
}

TEST_F(MainWindow, UsuarioWithoutTabsRunsTheLogin) {
  TfrmMainVelora& m = open();
  velora::testing::ModalScript modal;
  // Closing the login without logging in ends the program, as at start-up.
  EXPECT_EQ(velora::testing::endStatusOf([&] { m.dxBarButton1Click(); }), 0);
  ASSERT_EQ(modal.shown.size(), 1u);
  EXPECT_EQ(modal.shown[0].className, "TfrmPassword");
  EXPECT_TRUE(frmPassword.isNull());
}

TEST_F(MainWindow, OnlyTheActiveTabOffersItsCloseButton) {
  TfrmMainVelora& m = open();
  run("btnEmpresaClick");
  run("btnHorariosClick");
  auto* tabs = m.mdiArea->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  // Two rounds, so that each tab is checked once as the active one and once as the inactive one.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* close = tabs->tabButton(i, QTabBar::RightSide);
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(!close->isHidden(), i == tabs->currentIndex()) << i;
    }
    // One minus the index swaps 0 and 1, which works only for the two tabs asserted above.
    tabs->setCurrentIndex(1 - tabs->currentIndex());
  }
}

TEST_F(MainWindow, EscapeClosesTheActiveTabOnceNothingInsideTakesIt) {
  TfrmMainVelora& m = open();
  // Empresa is opened last and is therefore the active tab when the keys are sent.
  run("btnHorariosClick");
  run("btnEmpresaClick");
  auto* ventana = static_cast<VentanaDePrueba*>(m.ventana("TfrmEmpresa"));
  ASSERT_NE(ventana, nullptr);
  ASSERT_EQ(m.ventanasAbiertas(), 2);
  // The table is a child of the window, so a key it doesn't use travels up through its parents to
  // the code that closes the tab.
  auto* tabla = new QTableWidget(1, 1, ventana);
  tabla->setItem(0, 0, new QTableWidgetItem(QStringLiteral("antes")));
  tabla->show();
  // Sends the key directly to one widget, with the auto-repeat flag if asked, and then completes
  // any close it caused before the checks run.
  const auto escape = [](QWidget* w, bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(w, &e);
    settle();
    QCoreApplication::processEvents();
  };

  // The open cell editor takes the key: the edit is dropped, the tab stays.
  tabla->edit(tabla->model()->index(0, 0));
  auto* editor = qobject_cast<QLineEdit*>(tabla->indexWidget(tabla->model()->index(0, 0)));
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("después"));
  escape(editor);
  EXPECT_EQ(tabla->indexWidget(tabla->model()->index(0, 0)), nullptr);
  EXPECT_EQ(tabla->item(0, 0)->text(), "antes");
  EXPECT_EQ(m.ventanasAbiertas(), 2);

  // A window that refuses to close keeps its tab, and a held key closes nothing.
  ventana->refuseClose = true;
  // The key gets as far as the close, the window ignores the event, and the count stays at two.
  escape(tabla);
  EXPECT_EQ(m.ventanasAbiertas(), 2);
  ventana->refuseClose = false;
  escape(tabla, true);
  EXPECT_EQ(m.ventanasAbiertas(), 2);

  // From the grid itself the key goes up and closes this tab only.
  escape(tabla);
  EXPECT_EQ(m.ventanasAbiertas(), 1);
  EXPECT_EQ(m.ventana("TfrmEmpresa"), nullptr);
  EXPECT_NE(m.ventana("TfraHorarios"), nullptr);
}

TEST_F(MainWindow, ClosingLogsTheEndUnlessAChildStaysOpen) {
  TfrmMainVelora& m = open();
  run("btnEmpresaClick");
  // One child that refuses is enough to keep the main window open, and the end must not be logged
  // for an attempt that failed.
  static_cast<VentanaDePrueba*>(m.ventana("TfrmEmpresa"))->refuseClose = true;
  m.close();
  EXPECT_TRUE(m.isVisible());
  EXPECT_FALSE(velora::testing::LogText(env).contains("Fin de Velora"));

  static_cast<VentanaDePrueba*>(m.ventana("TfrmEmpresa"))->refuseClose = false;
  m.close();
  EXPECT_FALSE(m.isVisible());
  // The pattern is anchored at both ends and covers the whole log: exactly one line, so the
  // refused attempt left none.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\|Velora\|Fin de Velora\r\n$)")
                  .match(velora::testing::LogText(env))
                  .hasMatch())
      << velora::testing::LogText(env).toStdString();
}

}  // namespace
