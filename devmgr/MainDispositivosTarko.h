#pragma once
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/ConfiguracionFirebird.h"
#include "devmgr/TerminalesSql.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TThreadPing;

namespace velora::grid {
class Grid;
}

// The device manager's main window: the one database connection of the
// program, the grid of registered terminals, the scan tabs and the menus.
class TfrmMainDispositivosTarko : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMainDispositivosTarko(QWidget* parent = nullptr);
  ~TfrmMainDispositivosTarko() override;

  // Start-up up to the connection: folders, settings, skin, caption, menus,
  // tab position, local address (steps run by the constructor).
  void FormCreate();
  // The rest of the start-up, once the window shows: login and connection,
  // then the grid.
  void Inicia();

  // The connection: true when it is open; the first time through the login.
  bool ConnectDB();
  // Takes an open connection as if the login had made it, with that user.
  void UsaConexion(QSqlDatabase db, const QString& usuario);
  bool OpenData();
  // Reopens the grid; a failure ends the program (see Termina).
  void Refresh();

  // The statements of the scan (see TerminalesSql).
  int MaxEstacion();
  virtual velora::devmgr::Existe ExisteSerial(const QString& serial);
  bool InsertEstacion(const QString& ip, const QString& modelo, const QString& password, const QString& serial);
  bool UpdateEstacion(const QString& serial, const QString& ip, const QString& password, const QString& modelo);
  bool DeleteEstacion(int estacion);

  // "Suprimir" of the grid's pop-up menu: deletes the focused row's station.
  void SuprimirClick();
  // "Archivo" > "Estaciones".
  void EstacionesClick();
  // "Apariencia" > "Pestañas": "Top", "Bottom", "Left" or "Right".
  void RegTabPosition(const QString& posicion);
  void AyudaClick();

  // "Buscar" of "Automático": one worker per address of the range.
  void btnBuscarClick();
  void btnCancelarClick();
  // "Manual": the one-host probe, the echo and the two lookups.
  void btnBuscarManualClick();
  void btnPingClick();
  void btnIPaNDClick();
  void btnNDaIPClick();

  // The workers' calls, on this thread while the worker waits.
  void TerminalEncontrada(TThreadPing* worker);
  void SinTerminal(TThreadPing* worker);
  void MensajeBitacora(TThreadPing* worker);

  // Threads of this window still running (scan workers and lookups), and
  // the most that ran at once.
  int hilosActivos() const { return activos_; }
  int maxHilosActivos() const { return maxActivos_; }

  // The one way out: stops the scan; the program ends once no thread of
  // this window runs any more (at once when none does).
  void Termina(int status);

  QSqlDatabase UniConnection;
  ConfiguracionFirebird Configuracion;
  QString Usuario;  // as logged in
  int Procesos = 0;
  int TotalProcesos = 0;
  bool bCancelar = false;
  // A scan runs until its last address has counted down; no other starts
  // meanwhile.
  bool buscando() const { return Procesos > 0; }

  QAction* mnuArchivo;
  QAction* mnuEstaciones;
  QAction* mnuSalir;
  QAction* mnuApariencia;
  QAction* mnuAyuda;
  QAction* mnuContenido;
  QAction* mnuSuprimir;
  QToolButton* btnAyuda;
  QTabWidget* pcPrincipal;
  // "Automático"
  QSpinBox* seIPUno;
  QSpinBox* seIPDos;
  QSpinBox* seIPTres;
  QSpinBox* seIPCuatro;
  QSpinBox* seIPFin;
  QLabel* lblIPHasta;
  QLineEdit* edPasswordGeneral;
  QToolButton* imgVerPasswordGeneral;
  QLabel* lblIPLocal;
  QPushButton* btnBuscar;
  QPushButton* btnCancelar;
  // "Manual"
  QLineEdit* edIPDN;
  QLineEdit* edPassword;
  QToolButton* imgVerPassword;
  QPushButton* btnPing;
  QPushButton* btnIPaND;
  QPushButton* btnNDaIP;
  QPushButton* btnBuscarManual;
  QPlainTextEdit* mmManual;
  // "Mensajes"
  QPlainTextEdit* mmMensajes;

  velora::grid::Grid* cxGrid;
  QLabel* pnlStatus;
  QLabel* pnlDB;
  QProgressBar* pbProgreso;

  // The first IPv4 address of an interface that is up and not loopback,
  // and " (" + host name + ")".
  static QString TextoIPLocal();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void creaControles();
  void actualizaIPHasta();
  velora::devmgr::TerminalesSql sql() const;
  bool abre(const QString& usuario, const QString& password);

  void lanza(const QString& ip, int password);
  void cuentaAtras(TThreadPing* worker);
  void buscarHabilitado(bool habilitado);
  // Runs the job on a thread of its own; `linea` adds to mmManual from there.
  void enSegundoPlano(std::function<void(const std::function<void(const QString&)>& linea)> trabajo);
  void hiloTerminado();
  void cancela();

  std::shared_ptr<std::atomic<bool>> cancelar_ = std::make_shared<std::atomic<bool>>(false);
  int activos_ = 0;
  int maxActivos_ = 0;
  std::optional<int> finPendiente_;
  bool manual_ = false;  // the running scan is the one-host probe of "Manual"
  bool cierrePendiente_ = false;
  bool avisoSinIcmp_ = false;
  bool loginHecho_ = false;
  QString password_;  // of the login, for a reconnection
};

// The main window while it exists.
extern TfrmMainDispositivosTarko* frmMainDispositivosTarko;
