/*
 * Builds and runs the main window: a quick-access bar, a ribbon generated from the launcher's
 * tables, a tabbed area for feature windows and a status bar. A click on a ribbon command triggers
 * its shared action and reaches Ejecuta, which checks the permission string and then shows a tab
 * or a modal dialog. UniConnection is the one database connection, opened by ConnectDB and also
 * used by the report store and the schema updates. TraeUsuario and TraeEmpresa fill the global
 * login state that later permission checks read. Closing succeeds only when no tab remains open.
 */
#include "core/MainVelora.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/Bitacora.h"
#include "core/Esquema.h"
#include "core/Password.h"
#include "core/Sesion.h"
#include "platform/Textos.h"
#include "core/dialogs/SelectSkins.h"
#include "core/dialogs/Skins.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"
#include "platform/TabPosition.h"
#include "platform/WindowGeometry.h"
#include "platform/widgets/TopBar.h"

TfrmMainVelora* frmMainVelora = nullptr;

// Copies of a QSqlDatabase share one connection. A caller must not keep its copy beyond the main
// window, whose destructor removes the connection by name. Without a main window the result is an
// invalid database.
QSqlDatabase ConexionPrincipal() { return frmMainVelora ? frmMainVelora->UniConnection : QSqlDatabase(); }

namespace {
const QString kConexion = QStringLiteral("UniConnection");
constexpr int kPaneles = 5;
constexpr int kAncho = 784;
constexpr int kAlto = 572;
constexpr int kAnchoMinimo = 640;
constexpr int kAltoMinimo = 480;
constexpr int kAltoPanelSuperior = 90;

namespace launcher = velora::launcher;

// The number indexes ribbon() directly and must be that of an existing module.
QString tituloModulo(int modulo) {
  return QStringLiteral("Velora Ferrix ") + VersionAplicacion() + QStringLiteral(" | ") +
         QString::fromUtf8(launcher::ribbon()[size_t(modulo)].caption);
}

void enDesarrollo(QWidget* parent) { velora::ui::showMessage(QStringLiteral("En desarrollo"), parent); }

// A feature window that closes itself (its own "Salir", say) closes its tab:
// an accepted close hides the window within the same call, a refused one
// does not, and the flag lasts only until the events queued meanwhile run.
class CierraPestana : public QObject {
 public:
  // The filter is a child of the watched window and goes away with it. The tab is held by QPointer
  // because it can be destroyed first.
  CierraPestana(QWidget* ventana, QMdiSubWindow* pestana) : QObject(ventana), pestana_(pestana) {
    ventana->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      cerrando_ = true;
      QMetaObject::invokeMethod(this, [this] { cerrando_ = false; }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Hide && cerrando_ && pestana_) {
      cerrando_ = false;
      // The close is queued so that the tab is not closed from inside the hide event of the window
      // it contains.
      QMetaObject::invokeMethod(pestana_.data(), &QMdiSubWindow::close, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QMdiSubWindow> pestana_;
  bool cerrando_ = false;
};

// Escape closes a tab the way its close button does, the window's own close
// handling included. Watching the sub-window sees only the presses that came
// up unhandled from the focused widget: a cell editor, an open list or a
// pick list keeps its Escape, where a shortcut would have taken it first.
// A held key does not go on to close the tabs behind.
class EscapeCierraPestana : public QObject {
 public:
  explicit EscapeCierraPestana(QMdiSubWindow* pestana) : QObject(pestana) { pestana->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (!tecla->matches(QKeySequence::Cancel)) return false;
    // The cast holds because the constructor installs this filter on a QMdiSubWindow only.
    // Repeated presses close nothing but are still consumed below.
    if (!tecla->isAutoRepeat()) static_cast<QMdiSubWindow*>(watched)->close();
    return true;
  }
};
}  // namespace

TfrmMainVelora::TfrmMainVelora(QWidget* parent) : QMainWindow(parent) {
  // Set before FormCreate so that code called from there can already reach this window through the
  // global pointer.
  frmMainVelora = this;
  FormCreate();
}

TfrmMainVelora::~TfrmMainVelora() {
  // Another instance may have taken over the global pointer; it is then left alone.
  if (frmMainVelora == this) frmMainVelora = nullptr;
  // The children and the layouts' store hold queries on the connection. The
  // area's last signals must not reach it while it is being destroyed.
  QMdiArea* area = mdiArea;
  // The title and close-button updates test this member, so clearing it before the delete turns
  // signals sent during destruction into harmless calls.
  mdiArea = nullptr;
  delete area;
  reportes_.reset();
  if (UniConnection.isOpen()) UniConnection.close();
  // removeDatabase expects no handle to the connection to remain in use, so the member gives up
  // its own first.
  UniConnection = QSqlDatabase();
  QSqlDatabase::removeDatabase(kConexion);
}

// The order matters: the connection exists before the report store receives it, the image lists
// before the bar and ribbon take icons from them, and creaCinta before the page controls are used.
// RutaAplicacion comes first because the path of Velora.ini is built from it at the end.
void TfrmMainVelora::FormCreate() {
  RutaAplicacion = velora::programFolder();
  setObjectName(QStringLiteral("frmMainVelora"));
  UniConnection = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), kConexion);
  reportes_ = std::make_unique<velora::report::ReportStore>(UniConnection, this);

  ImageList16 = std::make_unique<ImageList>(ImageList::pictures(16));
  ImageList32 = std::make_unique<ImageList>(ImageList::pictures(32));
  ImageList72 = std::make_unique<ImageList>(ImageList::modules());

  // The look chosen last time ([Velora] Skin of Velora.ini), "Blue" without one.
  velora::skins::applyFromSettings();

  creaBarraRapida();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  creaCinta();
  layout->addWidget(pnlTop);

  mdiArea = new QMdiArea(central);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setViewMode(QMdiArea::TabbedView);
  mdiArea->setDocumentMode(true);
  mdiArea->setTabsClosable(true);
  mdiArea->setTabsMovable(true);
  layout->addWidget(mdiArea, 1);
  setCentralWidget(central);
  connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
    actualizaTitulo();
    actualizaBotonesCerrar();
  });
  // QMdiArea has a tab bar only in tabbed view, so this lookup must come after setViewMode.
  if (auto* tabs = mdiArea->findChild<QTabBar*>())
    connect(tabs, &QTabBar::currentChanged, this, [this] { actualizaBotonesCerrar(); });

  dxStatusBar = new QStatusBar(this);
  dxStatusBar->setObjectName(QStringLiteral("dxStatusBar"));
  dxStatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < kPaneles; ++i) {
    auto* panel = new QLabel(dxStatusBar);
    panel->setObjectName(QStringLiteral("dxStatusBarPanel%1").arg(i));
    if (i == 2 || i == 3) panel->setAlignment(Qt::AlignCenter);
    // Panel 0 gets no stretch because FormResize fixes its width; the other four share the
    // remaining space equally.
    dxStatusBar->addWidget(panel, i == 0 ? 0 : 1);
    statusPanels_ << panel;
  }
  setStatusBar(dxStatusBar);

  // Attendance shows first, on the first tab of each module.
  PageControlCA->setVisible(true);
  PageControlRH->setVisible(false);
  PageControlCA->setCurrentIndex(0);
  PageControlRH->setCurrentIndex(0);

  setCaption(tituloModulo(0));

  // Where the tab row sits, from the machine store ("Top" by default).
  mdiArea->setTabPosition(velora::readTabPosition());

  // Centred at its designed size when it is not maximized; maximized on the
  // first start, then where the user left it.
  setMinimumSize(kAnchoMinimo, kAltoMinimo);
  resize(kAncho, kAlto);
  // A window not yet shown receives its resize event later, so the first panel's width is set here
  // directly: 784 / 2 = 392 pixels.
  FormResize(kAncho);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kAncho / 2, kAlto / 2));
  if (!velora::ui::restoreWindowGeometry(*this, RutaAplicacion + QStringLiteral("Velora.ini")))
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMainVelora::creaBarraRapida() {
  dxBarQuickAccess = new QToolBar(QStringLiteral("Acceso rápido"), this);
  dxBarQuickAccess->setObjectName(QStringLiteral("dxBarQuickAccess"));
  dxBarQuickAccess->setMovable(false);
  dxBarQuickAccess->setFloatable(false);
  dxBarQuickAccess->setIconSize(QSize(16, 16));
  dxBarQuickAccess->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dxBarQuickAccess->toggleViewAction()->setVisible(false);
  // Together with the hidden toggle action, this removes the toolbar menu that QMainWindow offers
  // on a right click, through which the user could hide the bar.
  setContextMenuPolicy(Qt::NoContextMenu);
  addToolBar(Qt::TopToolBarArea, dxBarQuickAccess);

  btnSkins = dxBarQuickAccess->addAction(ImageList16->icon(imagenes::Skins), QStringLiteral("Skins"));
  btnSkins->setObjectName(QStringLiteral("btnSkins"));
  btnSkins->setShortcut(QKeySequence(Qt::Key_F12));
  btnSkins->setShortcutContext(Qt::WindowShortcut);
  connect(btnSkins, &QAction::triggered, this, &TfrmMainVelora::btnSkinsClick);

  dxBarButton1 = dxBarQuickAccess->addAction(ImageList16->icon(imagenes::Usuario), QStringLiteral("Usuario"));
  dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
  connect(dxBarButton1, &QAction::triggered, this, &TfrmMainVelora::dxBarButton1Click);

  mnuPestanas = new QMenu(QStringLiteral("Pestañas"), this);
  mnuPestanas->setObjectName(QStringLiteral("mnuPestanas"));
  // Each row holds the address of the member that receives the new action, so one loop creates and
  // connects all four.
  const struct {
    QAction** accion;
    const char* nombre;
    const char* texto;
    QTabWidget::TabPosition posicion;
  } posiciones[] = {
      {&mnuArriba, "mnuArriba", "Arriba", QTabWidget::North},
      {&mnuAbajo, "mnuAbajo", "Abajo", QTabWidget::South},
      {&mnuDerecha, "mnuDerecha", "Derecha", QTabWidget::East},
      {&mnuIzquierda, "mnuIzquierda", "Izquierda", QTabWidget::West},
  };
  for (const auto& p : posiciones) {
    *p.accion = mnuPestanas->addAction(QString::fromUtf8(p.texto));
    (*p.accion)->setObjectName(QString::fromLatin1(p.nombre));
    // Copied because the lambda outlives this local table and the loop's reference into it.
    const QTabWidget::TabPosition posicion = p.posicion;
    connect(*p.accion, &QAction::triggered, this, [this, posicion] { PosicionPestanas(posicion); });
  }
  btnTabs = new QToolButton(dxBarQuickAccess);
  btnTabs->setObjectName(QStringLiteral("btnTabs"));
  btnTabs->setText(QStringLiteral("Tabs"));
  btnTabs->setIcon(ImageList16->icon(imagenes::Pestanas));
  btnTabs->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnTabs->setMenu(mnuPestanas);
  btnTabs->setPopupMode(QToolButton::InstantPopup);
  dxBarQuickAccess->addWidget(btnTabs);

  btnOcultarMostrarMenu = new QAction(ImageList16->icon(imagenes::OcultarMenu), QString(), this);
  btnOcultarMostrarMenu->setObjectName(QStringLiteral("btnOcultarMostrarMenu"));
  btnOcultarMostrarMenu->setToolTip(QStringLiteral("Ocultar o Mostrar la barra de opciones"));
  btnOcultarMostrarMenu->setData(int(imagenes::OcultarMenu));
  dxBarQuickAccess->addAction(btnOcultarMostrarMenu);
  // The bar shows text beside its icons, and this button overrides that. Its widget exists only
  // once the action has been added to the bar.
  if (auto* boton = qobject_cast<QToolButton*>(dxBarQuickAccess->widgetForAction(btnOcultarMostrarMenu)))
    boton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(btnOcultarMostrarMenu, &QAction::triggered, this, &TfrmMainVelora::btnOcultarMostrarMenuClick);
}

// Builds the ribbon in two passes: first the actions, filed in acciones_ by handler name, then the
// pages. creaPagina and creaMenu look the actions up, so the first pass must be complete before
// the second starts.
void TfrmMainVelora::creaCinta() {
  // One action per command, shared by the buttons and menu items that show it.
  for (const launcher::Command& c : launcher::commands()) {
    auto* accion = new QAction(c.caption(), this);
    accion->setObjectName(QString::fromLatin1(c.handler));
    accion->setToolTip(c.caption());
    // The lambda keeps a reference to the table entry, so the vector behind commands() must
    // outlive the actions and must not be changed.
    connect(accion, &QAction::triggered, this, [this, &c] { Ejecuta(c); });
    acciones_.insert(QString::fromLatin1(c.handler), accion);
  }

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(kAltoPanelSuperior);
  auto* fila = new QHBoxLayout(pnlTop);
  fila->setContentsMargins(2, 2, 2, 2);
  fila->setSpacing(2);

  btnModulo = new QToolButton(pnlTop);
  btnModulo->setObjectName(QStringLiteral("btnModulo"));
  btnModulo->setIconSize(QSize(72, 72));
  // 90 - 6 gives a square of 84 pixels, which fits in the 86 that the panel's upper and lower
  // margins of 2 leave.
  btnModulo->setFixedSize(kAltoPanelSuperior - 6, kAltoPanelSuperior - 6);
  btnModulo->setAutoRaise(true);
  btnModulo->setIcon(ImageList72->icon(imagenes::ModuloControlAsistencia));
  // This property is the record of which module is showing: 0 or 1, read and flipped by
  // btnModuloClick.
  btnModulo->setProperty("imageIndex", 0);
  btnModulo->setToolTip(QStringLiteral("Control de Asistencia"));
  btnModulo->setVisible(false);  // shown by the start-up
  connect(btnModulo, &QToolButton::clicked, this, &TfrmMainVelora::btnModuloClick);
  fila->addWidget(btnModulo);

  // Slot m receives the control of module m, so the order must match ribbon(), and a further
  // module there needs a member and a slot here.
  QTabWidget** controles[] = {&PageControlCA, &PageControlRH};
  for (size_t m = 0; m < launcher::ribbon().size(); ++m) {
    const launcher::RibbonModule& modulo = launcher::ribbon()[m];
    auto* control = new QTabWidget(pnlTop);
    control->setObjectName(QString::fromLatin1(modulo.pageControl));
    control->setDocumentMode(true);
    for (const launcher::RibbonTab& tab : modulo.tabs) control->addTab(creaPagina(tab), QString::fromUtf8(tab.caption));
    fila->addWidget(control, 1);
    *controles[m] = control;
  }
}

// Turns one tab of the table into a page with a bar of buttons. The kind decides what a click
// does; caption, hint and style are then set alike for every kind.
QWidget* TfrmMainVelora::creaPagina(const launcher::RibbonTab& tab) {
  using Kind = launcher::RibbonButton::Kind;
  auto* pagina = new QWidget;
  auto* fila = new QHBoxLayout(pagina);
  fila->setContentsMargins(2, 0, 2, 0);
  // A narrow window offers the buttons that do not fit in the bar's menu.
  auto* barra = new velora::ui::TopBar(pagina);
  barra->setObjectName(QStringLiteral("barra") + QString::fromUtf8(tab.caption));
  fila->addWidget(barra, 1);
  const QString nombreTab = QString::fromUtf8(tab.caption);
  for (const launcher::RibbonButton& b : tab.buttons) {
    const QString caption = QString::fromUtf8(b.caption);
    // The separator must be exactly " > ", as in the launcher's paths: tab "Empleados" and button
    // "Reportes" give "Empleados > Reportes".
    const QString ruta = nombreTab + QStringLiteral(" > ") + caption;
    auto* boton = new QToolButton(pagina);
    boton->setIconSize(QSize(32, 32));
    boton->setAutoRaise(true);
    switch (b.kind) {
      case Kind::Command: {
        QAction* accion = accionDeRuta(ruta);
        // The icon goes on the shared action, so a menu item that uses the same action gets it
        // too.
        accion->setIcon(ImageList32->icon(b.image));
        boton->setDefaultAction(accion);
        // commandByPath cannot give null here, because accionDeRuta has already thrown for an
        // unknown path. The object name is the handler's name without "Click".
        boton->setObjectName(QString::fromLatin1(launcher::commandByPath(ruta)->handler).remove(QStringLiteral("Click")));
        break;
      }
      case Kind::DropDown:
      case Kind::ArrowDropDown:
        boton->setIcon(ImageList32->icon(b.image));
        boton->setMenu(creaMenu(ruta, b.menu, boton));
        // InstantPopup opens the menu from anywhere on the button; MenuButtonPopup opens it from a
        // separate arrow.
        boton->setPopupMode(b.kind == Kind::DropDown ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
        boton->setObjectName(QStringLiteral("btn") + nombreTab + caption);
        break;
      case Kind::InDevelopment:
        boton->setIcon(ImageList32->icon(b.image));
        boton->setObjectName(QStringLiteral("btnEnDesarrollo"));
        connect(boton, &QToolButton::clicked, this, [this] { enDesarrollo(this); });
        break;
    }
    // These calls follow setDefaultAction, which copies the action's own text and hint to the
    // button and would overwrite them.
    boton->setText(caption);
    boton->setToolTip(caption);
    boton->setToolButtonStyle(b.showCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    barra->addCommand(boton);
  }
  return pagina;
}

// Calls itself for each submenu, extending the path by one caption per level. Under "Empleados >
// Reportes" the item "General" is looked up as "Empleados > Reportes > General". An item with a
// submenu only opens it and needs no command of its own.
QMenu* TfrmMainVelora::creaMenu(const QString& ruta, const std::vector<launcher::MenuItem>& items, QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const launcher::MenuItem& item : items) {
    const QString caption = QString::fromUtf8(item.caption);
    if (caption == QLatin1String("-")) {
      menu->addSeparator();
    } else if (!item.items.empty()) {
      QMenu* sub = creaMenu(ruta + QStringLiteral(" > ") + caption, item.items, menu);
      sub->setTitle(caption);
      menu->addMenu(sub);
    } else {
      menu->addAction(accionDeRuta(ruta + QStringLiteral(" > ") + caption));
    }
  }
  return menu;
}

QAction* TfrmMainVelora::accionDeRuta(const QString& ruta) const {
  const launcher::Command* c = launcher::commandByPath(ruta);
  // Every path is resolved while the ribbon is built, so a table entry without a command stops the
  // window's construction instead of failing at a later click.
  if (!c) throw std::logic_error("Comando sin definir: " + ruta.toStdString());
  return acciones_.value(QString::fromLatin1(c->handler));
}

// Panels count from 0 to 4. A number outside that range gives an empty text here, is ignored by
// the setter, and gives null from statusPanel.
QString TfrmMainVelora::statusPanelText(int panel) const {
  return panel >= 0 && panel < statusPanels_.size() ? statusPanels_[panel]->text() : QString();
}

void TfrmMainVelora::setStatusPanelText(int panel, const QString& text) {
  if (panel >= 0 && panel < statusPanels_.size()) statusPanels_[panel]->setText(text);
}

QLabel* TfrmMainVelora::statusPanel(int panel) const {
  return panel >= 0 && panel < statusPanels_.size() ? statusPanels_[panel] : nullptr;
}

void TfrmMainVelora::FormResize(int width) {
  if (!statusPanels_.isEmpty()) statusPanels_[0]->setFixedWidth(width / 2);
}

void TfrmMainVelora::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize(event->size().width());
}

// Caption holds the module's title alone; the active tab's title is added only to the visible
// window title, so switching tabs does not accumulate text.
void TfrmMainVelora::setCaption(const QString& caption) {
  Caption = caption;
  actualizaTitulo();
}

void TfrmMainVelora::actualizaTitulo() {
  QMdiSubWindow* activa = mdiArea ? mdiArea->currentSubWindow() : nullptr;
  // Caption "A" with an active tab "B" shows "A - B". A hidden sub-window is one already closed
  // and waiting for deletion, so it does not count.
  setWindowTitle(activa && !activa->isHidden() ? Caption + QStringLiteral(" - ") + activa->windowTitle() : Caption);
}

void TfrmMainVelora::actualizaBotonesCerrar() {
  // Only the active tab offers its close button.
  auto* tabs = mdiArea ? mdiArea->findChild<QTabBar*>() : nullptr;
  if (!tabs) return;
  // The style decides on which side the close button sits, so both sides are tried.
  for (int i = 0; i < tabs->count(); ++i)
    for (auto lado : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* boton = tabs->tabButton(i, lado)) boton->setVisible(i == tabs->currentIndex());
}

// Tabs are matched by their caption, so the names in tabsInDevelopment() must equal those in the
// ribbon. Hiding a tab keeps the indexes of the others, which removing it would shift.
void TfrmMainVelora::PreparaInicio() {
  btnModulo->setVisible(true);
  for (const QString& tab : launcher::tabsInDevelopment())
    for (int i = 0; i < PageControlRH->count(); ++i)
      if (PageControlRH->tabText(i) == tab) PageControlRH->setTabVisible(i, false);
}

// The stored index is the module being left, so 0 leads to 1 and 1 to 0. The new number selects
// the picture, the visible page control, the hint and the caption.
void TfrmMainVelora::btnModuloClick() {
  const bool recursosHumanos = btnModulo->property("imageIndex").toInt() != 0;
  const int modulo = recursosHumanos ? 0 : 1;
  btnModulo->setProperty("imageIndex", modulo);
  btnModulo->setIcon(ImageList72->icon(modulo));
  PageControlCA->setVisible(modulo == 0);
  PageControlRH->setVisible(modulo == 1);
  btnModulo->setToolTip(QString::fromUtf8(launcher::ribbon()[size_t(modulo)].caption));
  setCaption(tituloModulo(modulo));
}

void TfrmMainVelora::btnSkinsClick() { TfrmSelectSkins::Muestra(); }

void TfrmMainVelora::btnOcultarMostrarMenuClick() {
  // isHidden reports the panel's own state; isVisible would also be false whenever the main window
  // itself is not showing.
  pnlTop->setVisible(pnlTop->isHidden());
  const int imagen = pnlTop->isHidden() ? imagenes::MostrarMenu : imagenes::OcultarMenu;
  btnOcultarMostrarMenu->setIcon(ImageList16->icon(imagen));
  btnOcultarMostrarMenu->setData(imagen);
}

// Applies the position at once and stores it as a word, which FormCreate reads back at the next
// start through readTabPosition.
void TfrmMainVelora::PosicionPestanas(QTabWidget::TabPosition posicion) {
  mdiArea->setTabPosition(posicion);
  switch (posicion) {
    case QTabWidget::North: RegTabPosition(QStringLiteral("Top")); break;
    case QTabWidget::South: RegTabPosition(QStringLiteral("Bottom")); break;
    case QTabWidget::East: RegTabPosition(QStringLiteral("Right")); break;
    case QTabWidget::West: RegTabPosition(QStringLiteral("Left")); break;
  }
}

void TfrmMainVelora::RegTabPosition(const QString& sPosition) { velora::writeTabPosition(sPosition); }

// Sub-windows with WA_DeleteOnClose are deleted later, from the event loop. Until then a closed
// one is still listed, but hidden, so only those not hidden count as open.
int TfrmMainVelora::ventanasAbiertas() const {
  int n = 0;
  for (QMdiSubWindow* w : mdiArea->subWindowList())
    if (!w->isHidden()) ++n;
  return n;
}

void TfrmMainVelora::dxBarButton1Click() {
  if (ventanasAbiertas() > 0) {
    velora::ui::showMessage(QStringLiteral("Cierre las ventanas abiertas antes de cambiar de empresa"), this);
    return;
  }
  TfrmPassword::Muestra(this);
}

TRegla TfrmMainVelora::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  return velora::ReglasValidas(AFecha, AClaveIncidencia, AClaveEmpleado);
}

// Options count from 1 and characters from 0: option 5 reads the character at position 4. A number
// outside the string is denied, so an empty string denies every option. The refusal is told to the
// user here, and callers just stop.
bool TfrmMainVelora::TraeAcceso(int NumAcceso) {
  if (NumAcceso >= 1 && NumAcceso <= PermisosUsuario.size() && PermisosUsuario.at(NumAcceso - 1) == QLatin1Char('1'))
    return true;
  velora::ui::messageBox(QStringLiteral("Usted no tiene acceso a esta opción"), QStringLiteral("Velora 3"),
                         velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
  return false;
}

QAction* TfrmMainVelora::accion(const QString& handler) const { return acciones_.value(handler); }

// Null when no window of the class was opened or the last one has been freed, because the map
// holds guarded pointers.
QWidget* TfrmMainVelora::ventana(const QString& className) const { return instancias_.value(className).data(); }

// Runs one command: first the checks, then a tab or a dialog. Tabs are recorded in instancias_ by
// class name, so two commands that open the same class share one tab.
void TfrmMainVelora::Ejecuta(const launcher::Command& comando) {
  const QString clase = QString::fromLatin1(comando.className);
  QPointer<QWidget> abierta = instancias_.value(clase);
  // Tested before the permission, so repeating such a command shows no message at all, not even a
  // refusal.
  if (comando.shown == launcher::Shown::Tabbed && abierta && comando.quietWhileOpen) return;
  if (!TraeAcceso(comando.option)) return;
  // The login the server authenticated (ConnectDB trims it).
  if (comando.sysdbaOnly && LoginUsuario.trimmed().toUpper() != QLatin1String("SYSDBA")) {
    velora::ui::showMessage(QStringLiteral("Esta opción esta reservada para el administrador (sysdba)"), this);
    return;
  }
  if (comando.shown == launcher::Shown::Tabbed) {
    if (abierta) {
      // addSubWindow made the sub-window the parent of the feature window. showNormal also brings
      // it back if it was minimized.
      if (auto* sub = qobject_cast<QMdiSubWindow*>(abierta->parentWidget())) {
        sub->showNormal();
        mdiArea->setActiveSubWindow(sub);
      }
      return;
    }
    QWidget* nueva = launcher::createWindow(comando, this);
    if (!nueva) return;
    // Replaces the entry of an earlier window of this class, whose guarded pointer has become
    // null.
    instancias_.insert(clase, nueva);
    muestraEnPestana(nueva);
    return;
  }
  // A modal window is new at every command and freed afterwards, also when
  // showing it fails (unless it freed itself on closing).
  QPointer<QDialog> dialogo = qobject_cast<QDialog*>(launcher::createWindow(comando, this));
  struct Libera {
    QPointer<QDialog>& d;
    // The reference sees the guarded pointer's value at this moment: null if the dialog has freed
    // itself, and deleting null does nothing.
    ~Libera() { delete d.data(); }
  } libera{dialogo};
  if (dialogo) velora::ui::execDialog(*dialogo);
}

// Puts a new window into a tab and ties their lifetimes together: closing the tab frees both. The
// two filters belong to the window and to the tab, so nobody has to delete them.
void TfrmMainVelora::muestraEnPestana(QWidget* ventana) {
  ventana->setAttribute(Qt::WA_DeleteOnClose);
  QMdiSubWindow* sub = mdiArea->addSubWindow(ventana);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  new CierraPestana(ventana, sub);
  new EscapeCierraPestana(sub);
  connect(sub, &QMdiSubWindow::windowTitleChanged, this, [this] { actualizaTitulo(); });
  // Once the closed window is gone, the caption and the close buttons follow
  // the tab that remains active.
  connect(sub, &QObject::destroyed, this, [this] {
    // With this window as context, Qt drops the queued call if the main window is destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
          actualizaTitulo();
          actualizaBotonesCerrar();
        },
        Qt::QueuedConnection);
  });
  sub->showMaximized();
  mdiArea->setActiveSubWindow(sub);
  actualizaTitulo();
  actualizaBotonesCerrar();
}

// Writes the geometry to the same file that FormCreate restores it from, then records the end of
// the program in the log.
void TfrmMainVelora::FormClose() {
  velora::ui::saveWindowGeometry(*this, RutaAplicacion + QStringLiteral("Velora.ini"));
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Velora|Fin de Velora"));
}

void TfrmMainVelora::closeEvent(QCloseEvent* event) {
  // Each child may still refuse (unsaved changes); then the program stays.
  mdiArea->closeAllSubWindows();
  // Tabs just closed may still be listed until their deletion, so the count of those not hidden
  // tells whether one refused.
  if (ventanasAbiertas() > 0) {
    event->ignore();
    return;
  }
  // Reached only when the close is certain; a refused close saves no geometry and logs no end.
  FormClose();
  event->accept();
}

QString TfrmMainVelora::TraeReporte(int AClaveReporte, bool* ok) { return reportes_->TraeReporte(AClaveReporte, ok); }

bool TfrmMainVelora::ActualizaReporte(int AClaveReporte, const QString& AReporte) {
  return reportes_->ActualizaReporte(AClaveReporte, AReporte);
}

// Opens UniConnection with the login's parameters. A failure is logged first and then shown, so a
// caller that gets false need not report it again.
bool TfrmMainVelora::ConnectDB() {
  // Repaint, but let no click re-enter a handler while connecting.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FalloConexion fallo;
  if (AbreConexion(UniConnection, ParametrosDelLogin(), &fallo)) return true;
  RegistraError(QStringLiteral("Velora"),
                fallo.deBaseDeDatos ? QStringLiteral("Error al conectarse a la DB")
                                    : QStringLiteral("Error Error al conectarse a la DB"),
                fallo.texto);
  // A wrong user or password is said plainly first; the server's words follow.
  velora::ui::messageBox((fallo.credenciales ? QStringLiteral("Usuario o contraseña incorrectos\r\n\r\n") : QString()) +
                             QStringLiteral("Error al conectarse a la DB: ") + fallo.texto,
                         QStringLiteral("Velora 3"),
                         velora::ui::Icon::Error);
  return false;
}

// The permission text is stored even when the read was incomplete, and the message follows. From
// here on TraeAcceso decides by this text.
void TfrmMainVelora::TraeUsuario(const QString& Login) {
  const Permisos permisos = LeePermisos(UniConnection, Login);
  PermisosUsuario = permisos.texto;
  if (permisos.resultado == LecturaPermisos::Incompletos)
    velora::ui::showMessage(QStringLiteral("Error al recuperar los accesos"), this);
}

// Three outcomes: a read error withdraws the permissions, a missing record changes nothing, and a
// record found fills both company variables.
void TfrmMainVelora::TraeEmpresa() {
  bool error = false;
  const auto empresa = LeeEmpresa(UniConnection, &error);
  if (error) {
    // The user stays logged in but may open no protected option.
    PermisosUsuario = PermisosDenegados();
    return;
  }
  if (!empresa) return;
  RFCEmpresa = empresa->rfc;
  // Trimming serves only the test: a name of blanks becomes "Inválida", while any other name is
  // kept exactly as stored.
  RazonSocialEmpresa = empresa->razonSocial.trimmed().isEmpty() ? QStringLiteral("Inválida") : empresa->razonSocial;
}

// Runs one schema statement. On failure the log gets the database's text, while the user sees only
// a general message.
bool TfrmMainVelora::CreaEstructura(const QString& sentencia, const QString& AParametro, bool AEsProcedure) {
  QString error;
  if (esquema::Ejecuta(UniConnection, sentencia, AParametro, AEsProcedure, &error)) return true;
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Crea Estructura|Error: |") + error);
  velora::ui::messageBox(QStringLiteral("Error, reportelo a soporte"), QStringLiteral("Velora"), velora::ui::Icon::Error,
                         QMessageBox::Ok, QMessageBox::NoButton, this);
  return false;
}

// Adds one column, or ends the program with code 1 after telling the user which table and field
// failed.
void TfrmMainVelora::AddField(const QString& tabla, const QString& campo, int n, int tipo) {
  const QString sentencia = esquema::AgregaCampo(tabla, campo, n, tipo);
  // This text is shown when AgregaCampo gives an empty statement, since Ejecuta is then not called
  // and cannot supply its own.
  QString error = QStringLiteral("Nombre no válido");
  if (!sentencia.isEmpty() && esquema::Ejecuta(UniConnection, sentencia, {}, false, &error)) return;
  const QString saltos = QStringLiteral("\n\r\n\r");
  velora::ui::messageBox(QStringLiteral("Error: Ingrese como SYSDBA.") + saltos + QStringLiteral("Tabla: ") + tabla +
                             QStringLiteral("  Campo: ") + campo + saltos + error,
                         QStringLiteral("Velora 3"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                         this);
  velora::endProgram(1);
}

void TfrmMainVelora::ActualizaTablas() {
  // Each column is checked on its own, so a column that once failed to be
  // added is added on a later login.
  struct Columna {
    const char* campo;
    int n;
    int tipo;
  };
  struct Tabla {
    const char* nombre;
    std::vector<Columna> columnas;
  };
  static const std::vector<Tabla> tablas{
      {"PlanAsistenciaMaestro", {{"DeteccionAutomatica", 0, 3}}},
      {"Empleados", {{"PagoPorHora", 0, 2}}},
      {"Horarios",
       {{"HorarioDeComidaAbierto", 0, 2}, {"HorarioDeComidaAbiertoHora", 1, 2}, {"HorarioDeComidaAbiertoMinutos", 0, 2}}},
  };
  for (const Tabla& tabla : tablas) {
    const QString nombre = QString::fromLatin1(tabla.nombre);
    QString error;
    const auto campos = esquema::Campos(UniConnection, nombre, &error);
    // A table whose columns cannot be read is logged and skipped. Taking it for one without
    // columns would call AddField for columns that may exist, and a failure there ends the
    // program.
    if (!campos) {
      RegistraError(QStringLiteral("Password"), QStringLiteral("Error al leer la tabla ") + nombre, error);
      continue;
    }
    for (const Columna& columna : tabla.columnas) {
      const QString campo = QString::fromLatin1(columna.campo);
      // Only missing columns are added, so running this again on an updated database changes
      // nothing.
      if (campos->indexOf(campo) < 0) AddField(nombre, campo, columna.n, columna.tipo);
    }
  }
}

// Fills in earlier dates when the stored ones begin too late. A failure is logged and shown, but
// does not stop the program.
void TfrmMainVelora::InsertaFechas() {
  const QDate primera = esquema::PrimeraFecha(UniConnection);
  // Only years are compared: with a start in year Y, a first date anywhere in Y needs nothing,
  // while one in Y + 1 leads to the insertion. An invalid first date also ends the step here.
  if (!primera.isValid() || primera.year() <= esquema::InicioDeFechas().year()) return;
  QString error;
  if (esquema::InsertaFechasFaltantes(UniConnection, &error)) return;
  RegistraError(QStringLiteral("Velora"), QStringLiteral("Error al insertar las fechas"), error);
  velora::ui::messageBox(QStringLiteral("Error al actualizar fechas: ") + error, QStringLiteral("VeloraDB"),
                         velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}
