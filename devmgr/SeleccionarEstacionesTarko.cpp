/*
 * Fills a pick list with the registered terminals and hands the chosen station number to the
 * opener. The first show event has the main window connect, then loads the grid from its database.
 * A pick reads the focused row and sends its number through the dispatch table, and the dialog is
 * accepted only when that hand-off reports success.
 */
#include "devmgr/SeleccionarEstacionesTarko.h"

#include <QTableView>
#include <QVBoxLayout>

#include "devmgr/Estaciones.h"
#include "devmgr/MainDispositivosTarko.h"
#include "devmgr/TerminalesSql.h"
#include "platform/Bitacora.h"
#include "platform/grid/Grid.h"

QPointer<TfrmSeleccionarEstacionesTarko> frmSeleccionarEstacionesTarko;

namespace {

using velora::ui::HandOffRow;
using velora::ui::Via;

const QString kContexto = QStringLiteral("Seleccionar Estaciones");

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<HandOffRow<int>>& despacho() {
  static const std::vector<HandOffRow<int>> filas{velora::ui::handOffTo<velora::devmgr::StationOpener, int>(
      QStringLiteral("Estaciones"), Via::Form,
      [](velora::devmgr::StationOpener& opener, const int& estacion) { opener.TraeEstacion(estacion); })};
  return filas;
}

}  // namespace

TfrmSeleccionarEstacionesTarko::TfrmSeleccionarEstacionesTarko(QWidget* parent) : velora::ui::PickListDialog(parent) {
  setObjectName(QStringLiteral("frmSeleccionarEstacionesTarko"));
  setWindowTitle(QStringLiteral("Seleccionar Estaciones"));
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(cxGrid, 1);
  resize(640, 360);
  setPickGrid(cxGrid);
}

void TfrmSeleccionarEstacionesTarko::showEvent(QShowEvent* event) {
  velora::ui::PickListDialog::showEvent(event);
  // Showing the dialog again does not query again, and neither does a show event that arrives
  // while ConnectDB is still running.
  if (abierto_) return;
  abierto_ = true;
  if (frmMainDispositivosTarko) frmMainDispositivosTarko->ConnectDB();
  if (!OpenData()) RegistraEvento(kContexto, QStringLiteral("Error al abrir la tabla de Estaciones"));
}

bool TfrmSeleccionarEstacionesTarko::OpenData() {
  const velora::devmgr::TerminalesSql sql(
      frmMainDispositivosTarko ? frmMainDispositivosTarko->UniConnection : QSqlDatabase(), kContexto);
  const auto lista = sql.ListaTerminales(true);
  // Leaves before the grid is touched, so a failed query keeps whatever it showed.
  if (!lista) return false;
  cxGrid->model().setFields(lista->campos);
  std::vector<velora::grid::GridColumn> columnas;
  for (const QString& campo : lista->campos) {
    velora::grid::GridColumn c{campo, campo};
    // Neither the key nor its length.
    if (campo == QLatin1String("Password")) c.displayText = [](const QVariant&) { return QStringLiteral("******"); };
    columnas.push_back(std::move(c));
  }
  cxGrid->setColumns(std::move(columnas));
  std::vector<velora::grid::GridModel::Row> filas;
  for (const QVariantList& f : lista->filas) filas.push_back({f, {}, {}});
  cxGrid->model().setRows(std::move(filas));
  cxGrid->fitColumnsToContents();
  // An empty table has no record 0 to focus.
  if (cxGrid->model().count() > 0) {
    cxGrid->setFocusedRecord(0);
    cxGrid->tableView()->setFocus();
  }
  return true;
}

void TfrmSeleccionarEstacionesTarko::cxGridDblClick() {
  const int fila = cxGrid->focusedRecord();
  if (fila < 0) return;
  // The value is found by field name, so the query must keep returning a field spelled exactly
  // like this.
  if (velora::ui::handOff(*this, despacho(), cxGrid->model().value(fila, QStringLiteral("Estación")).toInt())) accept();
}
