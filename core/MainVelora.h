#pragma once
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QTabWidget>
#include <memory>

#include "core/Imagenes.h"
#include "platform/ReglaIncidencia.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "platform/report/ReportStore.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

// The main window: owner of the one connection to the main database, of the
// status bar every window writes to, of the ribbon whose commands open every
// feature window behind its option (tabbed inside this window, or modally),
// of the user layouts' store and of the schema upgrade's steps.
class TfrmMainVelora : public QMainWindow, public velora::report::TemplateStore {
  Q_OBJECT

 public:
  explicit TfrmMainVelora(QWidget* parent = nullptr);
  ~TfrmMainVelora() override;

  // The one connection to the main database (QIBASE). Every window binds
  // its queries to it; ConnectDB attaches it from the login state.
  QSqlDatabase UniConnection;

  // Five text panels: 0 progress and results, 1 the login, 4 the database;
  // 2 and 3 centred. Panel 0 takes half the window's width.
  QStatusBar* dxStatusBar = nullptr;
  QString statusPanelText(int panel) const;
  void setStatusPanelText(int panel, const QString& text);
  QLabel* statusPanel(int panel) const;

  // Quick-access bar: "Skins" (F12), "Usuario", "Tabs" with "Pestañas",
  // "OcultarMostrarMenu".
  QToolBar* dxBarQuickAccess = nullptr;
  QAction* btnSkins = nullptr;
  QAction* dxBarButton1 = nullptr;  // "Usuario": change of company
  QToolButton* btnTabs = nullptr;
  QMenu* mnuPestanas = nullptr;
  QAction* mnuArriba = nullptr;
  QAction* mnuAbajo = nullptr;
  QAction* mnuDerecha = nullptr;
  QAction* mnuIzquierda = nullptr;
  QAction* btnOcultarMostrarMenu = nullptr;

  // The option bar: module switch and the two modules' page controls.
  QWidget* pnlTop = nullptr;
  QToolButton* btnModulo = nullptr;
  QTabWidget* PageControlCA = nullptr;  // "Control de Asistencia"
  QTabWidget* PageControlRH = nullptr;  // "Recursos Humanos"

  // The tabbed child windows.
  QMdiArea* mdiArea = nullptr;

  std::unique_ptr<ImageList> ImageList16;
  std::unique_ptr<ImageList> ImageList32;
  std::unique_ptr<ImageList> ImageList72;  // the module switch

  // The window caption without the active child's: "Velora Ferrix  Ver …
  // | Control de Asistencia".
  QString Caption;
  void setCaption(const QString& caption);

  // (Re)attaches UniConnection from the login state; on failure logs the
  // reason, shows it and returns false.
  bool ConnectDB();
  // PermisosUsuario for a login.
  void TraeUsuario(const QString& Login);
  // RFCEmpresa and RazonSocialEmpresa from the company record.
  void TraeEmpresa();

  // True when the user may use the option: position NumAcceso (from 1) of
  // PermisosUsuario is "1". Otherwise says so and gives false; a position
  // outside the string counts as "0".
  bool TraeAcceso(int NumAcceso);
  // The incidence-limit check on the main connection (installed by the
  // attendance module): whether the type may be applied to the employee on
  // that date.
  TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);

  // The command's action (object name = its handler), and running it: the
  // option check, then its window brought to the front, opened as a tab or
  // shown modally.
  QAction* accion(const QString& handler) const;
  void Ejecuta(const velora::launcher::Command& comando);
  // The open tabbed window of a class, or null.
  QWidget* ventana(const QString& className) const;
  // Tabbed child windows now open.
  int ventanasAbiertas() const;

  // Start-up step between creation and login: the module switch shows and
  // the human-resources tabs without function hide.
  void PreparaInicio();

  void btnModuloClick();
  void btnSkinsClick();
  void dxBarButton1Click();
  void btnOcultarMostrarMenuClick();
  // The tab row's side, remembered in the machine store.
  void PosicionPestanas(QTabWidget::TabPosition posicion);
  void RegTabPosition(const QString& sPosition);

  // User layouts in Reportes, on UniConnection.
  QString TraeReporte(int AClaveReporte, bool* ok = nullptr) override;
  bool ActualizaReporte(int AClaveReporte, const QString& AReporte) override;

  // Schema upgrade steps.
  // Runs one statement; a failure is logged and shown, and the upgrade goes on.
  bool CreaEstructura(const QString& sentencia, const QString& AParametro = {}, bool AEsProcedure = false);
  // Adds one column; a failure (no rights to change tables) ends the program.
  void AddField(const QString& tabla, const QString& campo, int n, int tipo);
  // Adds the columns newer versions need, each one only when missing.
  void ActualizaTablas();
  // Back-fills the calendar table Fechas; a failed read of its earliest date throws.
  void InsertaFechas();

 protected:
  void FormCreate();
  // The closing line of the log.
  void FormClose();
  void FormResize(int width);
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void creaBarraRapida();
  void creaCinta();
  QWidget* creaPagina(const velora::launcher::RibbonTab& tab);
  QMenu* creaMenu(const QString& ruta, const std::vector<velora::launcher::MenuItem>& items, QWidget* parent);
  QAction* accionDeRuta(const QString& ruta) const;
  void muestraEnPestana(QWidget* ventana);
  void actualizaTitulo();
  void actualizaBotonesCerrar();

  QList<QLabel*> statusPanels_;
  QHash<QString, QAction*> acciones_;              // by handler
  QHash<QString, QPointer<QWidget>> instancias_;   // the open tabbed window of each class
  std::unique_ptr<velora::report::ReportStore> reportes_;
};

// The one main window of the program; null when there is none.
extern TfrmMainVelora* frmMainVelora;

// The main window's connection, as it stands (an invalid one without a main
// window): what feature windows bind their queries to.
QSqlDatabase ConexionPrincipal();
