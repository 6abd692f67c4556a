/*
 * Shows all terminals, USB ones included, in a read-only grid and hands the chosen station number
 * to the opener. The constructor prepares the grid without tick or status columns, gives it to the
 * base dialog and loads it if the database connects. Choosing a row looks up the opener's option
 * in the dispatch table and calls its TraeEstacion.
 */
#include "terminals/SeleccionarEstaciones.h"

#include <QTableView>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/grid/Grid.h"
#include "terminals/RejillaTerminales.h"

QPointer<TfrmSeleccionarEstaciones> frmSeleccionarEstaciones;

namespace velora::terminals {

// Each name here becomes a row of despacho(), so a new opener needs its option added to this list.
QStringList OpcionesEstaciones() {
  return {QStringLiteral("Enroll"),        QStringLiteral("TeclasDeFuncion"),   QStringLiteral("UsuariosTerminal"),
          QStringLiteral("LeerUserInfo"), QStringLiteral("LeerZonasHorarias"), QStringLiteral("LeerGrupos")};
}

}  // namespace velora::terminals

namespace {

using velora::terminals::OpenerEstacion;
using velora::ui::HandOffRow;

const QString kContexto = QStringLiteral("Seleccionar Estaciones");

// Built once, on first use. All rows make the same call and differ only in the option they answer
// to.
const std::vector<HandOffRow<int>>& despacho() {
  static const std::vector<HandOffRow<int>> filas = [] {
    std::vector<HandOffRow<int>> f;
    for (const QString& opcion : velora::terminals::OpcionesEstaciones())
      f.push_back(velora::ui::handOffTo<OpenerEstacion, int>(
          opcion, velora::ui::Via::Form, [](OpenerEstacion& opener, const int& estacion) { opener.TraeEstacion(estacion); }));
    return f;
  }();
  return filas;
}

}  // namespace

TfrmSeleccionarEstaciones::TfrmSeleccionarEstaciones(QWidget* parent) : velora::ui::PickListDialog(parent) {
  setObjectName(QStringLiteral("frmSeleccionarEstaciones"));
  setWindowTitle(QStringLiteral("Seleccionar Estaciones"));
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  velora::terminals::PreparaRejilla(cxGrid, velora::terminals::ListaTerminales::Todas, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(cxGrid, 1);
  resize(560, 320);
  setPickGrid(cxGrid);

  // Without a main window or a connection the dialog still opens, with its columns but no rows. A
  // failed read is logged by LlenaRejilla with the driver's text and recorded here as an event.
  if (frmMainVelora && frmMainVelora->ConnectDB()) {
    if (!OpenData()) RegistraEvento(kContexto, QStringLiteral("Error al abrir la tabla de Estaciones"));
  }
  // Focuses the first station so that one can be chosen at once; an empty list has no record to
  // focus.
  if (cxGrid->model().count() > 0) cxGrid->setFocusedRecord(0);
  cxGrid->tableView()->setFocus();
}

bool TfrmSeleccionarEstaciones::OpenData() {
  return velora::terminals::LlenaRejilla(cxGrid, ConexionPrincipal(), velora::terminals::ListaTerminales::Todas, false,
                                         kContexto);
}

void TfrmSeleccionarEstaciones::cxGridDblClick() {
  const int fila = cxGrid->focusedRecord();
  // No focused row, as in an empty list: nothing is handed over and the dialog stays open.
  if (fila < 0) return;
  const int estacion = cxGrid->model().value(fila, QStringLiteral("Estacion")).toInt();
  // The opener receives the station before accept() closes the dialog.
  velora::ui::handOff(*this, despacho(), estacion);
  accept();
}
