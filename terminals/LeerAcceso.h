#pragma once
// Reading a terminal's door-access tables into the database: its time-zone
// slots ("Leer Zonas Horarias de una Terminal") or its access groups ("Leer
// Grupos de Acceso de una terminal"). The user picks one terminal, reads its
// table into the list on the left, ticks the rows to keep and transfers them;
// each transferred row replaces the stored row of the same key or is added,
// and the table as stored then shows on the right.
//
// The two windows are one class driven by a table of what differs
// (GemeloLectura); TfrmLeerZonasHorarias and TfrmLeerGrupos only pick their
// row of it.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

#include "employees/CatalogoDatos.h"
#include "terminals/SeleccionarEstaciones.h"
#include "terminals/TerminalSession.h"

class CTarkoEM;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velora::grid {
class Grid;
}

namespace velora::terminals {

// One item read from the terminal, as the list holds it: a value for every
// field ("Sel" first, which the window sets), and whether it may be stored
// at all.
struct ElementoLeido {
  QVariantList valores;
  bool valido = true;
};

// Where the terminal is, for the log lines of a read.
struct TerminalElegida {
  int estacion = 0;
  QString ip;
  QString contexto;
};

// What differs between the two readers.
struct GemeloLectura {
  QString caption;            // also the context of the log lines
  QString opcion;             // what the terminal picker is opened with
  QStringList campos;         // the list's fields, "Sel" first, "Status Proceso" last
  QString noSoporta;          // status of a terminal without door functions
  QString leyendo;            // progress text, followed by the item's number
  QString concluida;          // status after a reading
  QString pregunta;           // asked before a transfer
  employees::TablaCatalogo tabla;  // the table written, its list statement and log texts
  // The numbers the terminal is asked for.
  int (*cuantos)(bool tft);
  // Reads item n; nothing when the terminal gives no row for it (what is
  // logged is the reader's business).
  bool (*lee)(CTarkoEM& sdk, int n, bool tft, const TerminalElegida& donde, ElementoLeido& elemento);
};

const GemeloLectura& GemeloZonas();
const GemeloLectura& GemeloGrupos();

// The list row of a time-zone slot as the terminal gave it. A text that is
// not a valid zone keeps its digits but shows no days and is marked.
ElementoLeido ZonaLeida(int slot, const QString& texto);

}  // namespace velora::terminals

class TfrmLeerAcceso : public QDialog, public velora::terminals::OpenerEstacion {
  Q_OBJECT
 public:
  ~TfrmLeerAcceso() override;

  QLabel* lblEstacion;
  QToolButton* btnSeleccionaEstaciones;
  QLabel* lblDescripcion;
  QLabel* lblIP;
  QLabel* lblModelo;
  QLabel* lblSerial;
  QLabel* lblFirmWare;
  QLabel* lblSDKVersion;
  QLabel* lblAlgoritmo;
  QCheckBox* cbSelTerminales;
  QPushButton* btnLeerTerminal;
  QPushButton* btnActualizarTerminales;
  QPushButton* btnCancelar;
  velora::grid::Grid* gcTerminal;  // what the terminal holds
  velora::grid::Grid* gcBase;      // the table as stored, after a transfer
  QLabel* pnlStatus;

  // Fields of the reading.
  int Estacion = 0;
  QString IP;
  bool isConnected = false;
  bool isTFTMachine = false;
  QString Modelo, Serial, ProductVersion, EngineVersion;
  int TarkoAlgoritmo = 0;
  bool bCancelar = false;

  // False when the database could not be reached at creation: the window
  // then closes as soon as it is shown.
  bool conectada() const { return conectada_; }
  // True while a reading or a transfer works.
  bool ocupada() const { return ocupada_; }

  void TraeEstacion(int Estacion) override;
  int TraePassword(int Estacion);
  void LimpiaEtiquetas();
  // Empties the terminal list, its fields defined.
  void CreaColumnas();

  void btnSeleccionaEstacionesClick();
  void btnLeerTerminalClick();
  // The reads of a new session before the terminal is disabled: identity
  // into the header, then whether it has door functions (isConnected).
  bool ConnectDevice(CTarkoEM& sdk, const velora::terminals::Identidad& id);
  // Reads the terminal's table into the list (connecting first).
  void Lee();
  void btnActualizarTerminalesClick();
  // Whether the table holds the key; a failed test counts as no.
  bool Existe(int clave);
  // Stores one row of the list (update or insert); true on success.
  bool EscribeDatos(int fila);
  // Reads the stored table into the right-hand list; false after a log line.
  bool OpenData();
  void cbSelTerminalesClick();
  // A click on a cell of the "Sel" column toggles the focused row (the
  // first row when none is); so does the space bar in the list.
  void gcTerminalCellClick(int columna);

 protected:
  TfrmLeerAcceso(const velora::terminals::GemeloLectura& gemelo, QWidget* parent);
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void estado(const QString& texto);
  void aviso(const QString& texto, const QString& caption);
  void registra(const QString& mensaje);
  // Shows the rows read, sorted by key.
  void muestraLista(std::vector<velora::terminals::ElementoLeido> elementos);

  const velora::terminals::GemeloLectura& gemelo_;
  std::unique_ptr<velora::terminals::Sesion> sesion_;
  bool conectada_ = false;
  bool ocupada_ = false;
  std::vector<bool> validas_;  // per list row: may be stored
};

class TfrmLeerZonasHorarias : public TfrmLeerAcceso {
  Q_OBJECT
 public:
  explicit TfrmLeerZonasHorarias(QWidget* parent = nullptr);
  void LeeZH() { Lee(); }
  bool ExisteZH(int ClaveZH) { return Existe(ClaveZH); }
  bool OpenDataZH() { return OpenData(); }
};

class TfrmLeerGrupos : public TfrmLeerAcceso {
  Q_OBJECT
 public:
  explicit TfrmLeerGrupos(QWidget* parent = nullptr);
  void LeeGrupos() { Lee(); }
  bool ExisteGrupo(int ClaveGrupo) { return Existe(ClaveGrupo); }
  bool OpenDataGrupos() { return OpenData(); }
};
