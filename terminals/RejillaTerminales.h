#pragma once
// The terminal list of the terminal windows and the run over it.
//
// A list window shows its terminals in a grid with two columns of its own in
// front: "Sel" (a check box the user ticks, also all at once with the window's
// "Sel" box) and "Status" (what the last run did with the terminal). A run
// walks the ticked rows from first to last, runs the window's routine for
// each and writes the outcome's text into the row, honouring "Cancelar"
// between terminals (writers also between rows and items).
//
//   RejillaTerminales rejilla(cxGrid, cbSelTerminales, ListaTerminales::Todas);
//   rejilla.abre(ConexionPrincipal(), "Mantenimiento");
//   CorridaTerminales corrida(&rejilla, pnlStatus, this);
//   corrida.apagaDurante({btnActualizarTerminales});
//   connect(btnCancelar, &QPushButton::clicked, &corrida, &CorridaTerminales::cancela);
//   corrida.ejecuta(estilo, [&](const QString& ip, int estacion) { return EscribeTerminal(ip, estacion); });

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QWidget;


namespace velora::terminals {

// Which terminals a window offers: all of them (readers, maintenance), or
// those reached over the network only (the writers of zones, groups and
// access rights leave out the USB-disk ones).
enum class ListaTerminales { Todas, SinUSB };

// The list query (station, description, address, model, serial, ordered by
// station) and the captions its columns show.
QString SentenciaTerminales(ListaTerminales lista);
QStringList TitulosTerminales(ListaTerminales lista);
// The model's fields of the list.
QStringList CamposTerminales();

// Reads the list. False and the driver's text on an error.
bool LeeTerminales(QSqlDatabase db, ListaTerminales lista, std::vector<velora::grid::GridModel::Row>* filas,
                   QString* error);

// Sets a grid up for the list (no "Sel" nor "Status") and fills it; columns
// widened to fit. On an error the grid is left empty, the line
// "|<contexto>|<mensaje>|Error: |<error>" is logged and the result is false.
void PreparaRejilla(velora::grid::Grid* grid, ListaTerminales lista, bool seleccion);
// A list of rows a terminal window fills itself: one column per field,
// captioned with its name, "Sel" a check box 36 pixels wide that the window
// ticks (not edited in place); the other widths fitted to their captions.
void PreparaRejillaDeCampos(velora::grid::Grid* grid, const QStringList& campos);
bool LlenaRejilla(velora::grid::Grid* grid, QSqlDatabase db, ListaTerminales lista, bool seleccion,
                  const QString& contexto, const QString& mensaje = QStringLiteral("Error al leer la tabla"));

// The terminal grid of a list window: "Sel" (column 0), "Status" (column 1,
// the window's `columnStatus`), then the list.
class RejillaTerminales : public QObject {
  Q_OBJECT
 public:
  // `cbSelTerminales` (optional) ticks or unticks every row when clicked.
  RejillaTerminales(velora::grid::Grid* grid, QCheckBox* cbSelTerminales, ListaTerminales lista);

  static const QString kSel;
  static const QString kStatus;

  velora::grid::Grid* grid() const { return grid_; }
  ListaTerminales lista() const { return lista_; }

  // Reads the list into the grid, every row unticked with an empty status.
  bool abre(QSqlDatabase db, const QString& contexto,
            const QString& mensaje = QStringLiteral("Error al leer la tabla"));

  int filas() const;
  bool marcada(int fila) const;
  void marca(int fila, bool marcada);
  void marcaTodas(bool marcada);
  int estacion(int fila) const;
  QString ip(int fila) const;
  QString status(int fila) const;
  // Writes a row's status and widens "Status" to fit it.
  void ponStatus(int fila, const QString& texto);

 private:
  QPointer<velora::grid::Grid> grid_;
  QPointer<QCheckBox> cbSel_;
  ListaTerminales lista_;
};

// What a window's run shows. Outcomes the table does not list read "Error".
struct EstiloCorrida {
  QString trabajando;     // the status label while the run starts
  QString filaTrabajando;  // a row's status while its terminal is worked on; empty: unchanged
  // The status label for each terminal as its turn comes; empty: unchanged.
  std::function<QString(int estacion, const QString& ip)> nombraTerminal;
  QString cierre = QStringLiteral("Proceso concluido");
  QString cierreSinSeleccion;  // when no row was ticked; empty: `cierre`
  bool sinCierre = false;      // the status label keeps what the last terminal left there
  QString cancelado = QStringLiteral("Proceso cancelado por el usuario");
  // Writers test "Cancelar" before every row, ticked or not (and before every
  // item, through cancelar()); readers only before each ticked row.
  bool cancelaCadaRenglon = false;
  std::map<int, QString> textos;  // outcome -> the row's status
};

QString TextoResultado(const EstiloCorrida& estilo, int resultado);

class CorridaTerminales : public QObject {
  Q_OBJECT
 public:
  CorridaTerminales(RejillaTerminales* rejilla, QLabel* pnlStatus, QObject* parent = nullptr);

  // Widgets switched off while a run lasts (the run button, the "Sel" box,
  // the window's other terminal buttons; never "Cancelar").
  void apagaDurante(QList<QWidget*> widgets);

  // The window's routine for one terminal: its outcome.
  using PorTerminal = std::function<int(const QString& ip, int estacion)>;
  // Runs over the ticked rows. False when cancelled (or already running).
  // Whatever the routine throws leaves the window usable again and goes on
  // to the caller.
  bool ejecuta(const EstiloCorrida& estilo, const PorTerminal& porTerminal);

  bool corriendo() const { return corriendo_; }
  // Lets the window repaint and take clicks, then tells whether "Cancelar"
  // was pressed: writers call it before every item.
  bool cancelar();
  bool cancelado() const { return cancelar_; }
  // The row whose terminal the routine is working on; -1 outside a run.
  int fila() const { return fila_; }
  // Called by the routine: the row's status text for this terminal, in place
  // of the outcome's text (counts read, say).
  void textoDeFila(const QString& texto) {
    textoPropio_ = texto;
    hayTextoPropio_ = true;
  }

 public slots:
  // "Cancelar".
  void cancela() { cancelar_ = true; }

 signals:
  void empezo();
  void termino();

 private:
  void muestra(const QString& texto) const;

  RejillaTerminales* rejilla_;
  QPointer<QLabel> pnlStatus_;
  QList<QPointer<QWidget>> apagar_;
  bool corriendo_ = false;
  bool cancelar_ = false;
  QString textoPropio_;
  bool hayTextoPropio_ = false;
  int fila_ = -1;
};

// A window that has a session or a run going refuses to close: the event is
// ignored and true returned when any of `ocupado` holds.
bool RehusaCierre(QCloseEvent* event, std::initializer_list<bool> ocupado);

}  // namespace velora::terminals
