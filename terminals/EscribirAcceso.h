#pragma once
// Writing door-access data onto network terminals: the stored time zones
// ("Propagar Zonas Horarias"), the access groups ("Propagar Grupos de
// Acceso"), each terminal user's three personal zones ("Propagar Perfil de
// Acceso Personal") or each user's group ("Propagar Perfil de Acceso por
// Grupo"). The user ticks items on the left and terminals on the right; a
// run writes every ticked item to every ticked terminal, one session per
// terminal, and each terminal's "Status" tells what happened there.
//
// The four windows are one class driven by a table of what differs
// (MiembroEscritura); the named classes only pick their row of it. Every
// refused write is logged and makes its terminal read "Actualizada (hubo
// errores, consulte la bitácora)", so a terminal never claims to hold what
// it refused.

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CTarkoEM;
class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace velora::grid {
class Grid;
}

namespace velora::terminals {

class CorridaTerminales;
class RejillaTerminales;
class Sesion;

// What one item write did.
enum class Escritura {
  Escrita,   // the terminal took it
  Fallida,   // the terminal refused it (logged by the window)
  Omitida,   // not meant for this terminal (a group out of its range)
  SinGrupo,  // a user whose group is not stored: not sent (counted)
};

// The values of the item row being written, by field name.
using ValorItem = std::function<QVariant(const QString& campo)>;

// What differs between the writers.
struct MiembroEscritura {
  QString caption;         // window caption and log context
  bool usuarios = false;   // the item list is the two-level user list
  QString sentencia;       // item statement (users: the master level)
  QString detalle;         // users: the zone statement of the detail level
  QString clave;           // the item's key field (progress text)
  QString progreso;        // progress text, before the key
  QString contextoFallo;   // a refused write's log line: context ...
  QString textoFallo;      // ... and text
  QString listaVacia;      // message when there is nothing to write
  QString captionMensaje;  // caption of the empty-list messages
  QString pregunta;        // asked before a run
  QString leerItems;       // item list not read: the list routine's text
  QString abrirItems;      // ... and the opening's
  QString leerDetalle;     // users: detail not read
  QString abrirDetalle;
  bool preguntaTFT = false;  // the write depends on IsTFTMachine
  // Logged once per terminal when users were left out for want of a stored
  // group (followed by the count); empty: never.
  QString sinGrupo;
  Escritura (*escribe)(CTarkoEM& sdk, const ValorItem& valor, bool tft);
};

const MiembroEscritura& MiembroZonas();
const MiembroEscritura& MiembroGrupos();
const MiembroEscritura& MiembroPersonal();
const MiembroEscritura& MiembroPorGrupo();

// The item statements (the window's lists).
QString SentenciaUsuariosPersonal();
QString SentenciaZonasPersonal();
QString SentenciaUsuariosPorGrupo();
QString SentenciaZonasPorGrupo();

}  // namespace velora::terminals

class TfrmEscribirAcceso : public QDialog {
  Q_OBJECT
 public:
  ~TfrmEscribirAcceso() override;

  // Outcomes of EscribeTerminal.
  enum Status {
    Actualizada = 0,
    ActualizadaConErrores = 1,
    Inconcluso = 2,
    Protegida = 3,
    Error = 4,
    SinControlAcceso = 5,
  };

  QCheckBox* cbSelItems;            // "Sel" above the item list
  velora::grid::Grid* gcItems;      // zones or groups (catalogue windows)
  QTreeView* gcUsuarios;            // users with their zones (user windows)
  QStandardItemModel* modeloUsuarios;
  QCheckBox* cbSelTerminales;
  velora::grid::Grid* gcTerminales;
  QToolButton* btnActualizarTerminales;
  QPushButton* btnCancelar;
  QLabel* pnlStatus;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  bool bCancelar = false;
  // The terminal object of the pass under way (owned by the window).
  CTarkoEM* terminalActual = nullptr;

  void FormCreate();
  void InitDatos();
  // The item list (zones, groups or users); true on success.
  bool OpenDataItems();
  // Users: the zones under each user; true on success.
  bool OpenDataDetalle();
  bool OpenDataTerminales();
  void btnActualizarTerminalesClick();
  void btnCancelarClick();
  int EscribeTerminal(int Estacion, const QString& IP);
  int TraePassword(int Estacion);
  void cbSelItemsClick();
  // A click on a cell of the "Sel" column toggles the focused item (the
  // first one when none is); so does the space bar in the list.
  void ItemsCellClick(int columna);

  // The item list as the run reads it (top-level rows of the user list).
  int cuentaItems() const;
  bool itemMarcado(int fila) const;
  void marcaItem(int fila, bool marcado);
  QVariant valorItem(int fila, const QString& campo) const;

  bool ocupada() const;
  const velora::terminals::MiembroEscritura& miembro() const { return miembro_; }

 protected:
  TfrmEscribirAcceso(const velora::terminals::MiembroEscritura& miembro, QWidget* parent);
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSqlDatabase db() const;
  void estado(const QString& texto);
  void registra(const QString& contexto, const QString& mensaje);
  void aviso(const QString& texto);
  // The column of a field in the user list; -1 when it has none.
  int columnaUsuario(const QString& campo) const;

  const velora::terminals::MiembroEscritura& miembro_;
  std::unique_ptr<velora::terminals::Sesion> sesion_;
  QStringList columnasUsuarios_;  // fields of the user list's columns
};

class TfrmEscribirZonasHorarias : public TfrmEscribirAcceso {
  Q_OBJECT
 public:
  explicit TfrmEscribirZonasHorarias(QWidget* parent = nullptr);
  bool OpenDataZonasHorarias() { return OpenDataItems(); }
  void cbSelZHClick() { cbSelItemsClick(); }
};

class TfrmEscribirGrupos : public TfrmEscribirAcceso {
  Q_OBJECT
 public:
  explicit TfrmEscribirGrupos(QWidget* parent = nullptr);
  bool OpenDataGrupos() { return OpenDataItems(); }
  void cbSelGruposClick() { cbSelItemsClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
};

class TfrmPropagarAccesoPersonal : public TfrmEscribirAcceso {
  Q_OBJECT
 public:
  explicit TfrmPropagarAccesoPersonal(QWidget* parent = nullptr);
  bool OpenDataUsuarios() { return OpenDataItems(); }
  bool OpenDataZonasHorarias() { return OpenDataDetalle(); }
  void cbSelZHClick() { cbSelItemsClick(); }
  void gcUsuariosDBTableViewCellClick(int columna) { ItemsCellClick(columna); }
};

class TfrmPropagarAccesoGrupo : public TfrmEscribirAcceso {
  Q_OBJECT
 public:
  explicit TfrmPropagarAccesoGrupo(QWidget* parent = nullptr);
  bool OpenDataUsuarios() { return OpenDataItems(); }
  bool OpenDataZonasHorarias() { return OpenDataDetalle(); }
  void cbSelZHClick() { cbSelItemsClick(); }
  void gcUsuariosDBTableViewCellClick(int columna) { ItemsCellClick(columna); }
};

// Registers the four windows with the launcher (option 43).
void RegistraEscrituraAcceso();
