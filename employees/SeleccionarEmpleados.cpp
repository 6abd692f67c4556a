/*
 * Lets the user search employees by part of their name and hand one over to the window that opened
 * the dialog. Enter in the edit or the button runs OpenData, which empties the grid, queries the
 * database and fills the grid again. A pick goes through cxGridDblClick, which reads the key of
 * the focused row and closes the dialog if the hand-over succeeds.
 */
#include "employees/SeleccionarEmpleados.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Despacho.h"
#include "employees/FiltroEmpleado.h"
#include "platform/grid/Grid.h"

// The constructor below leaves this unset; Registro.cpp passes it to the dialog registry.
QPointer<TfrmSeleccionarEmpleados> frmSeleccionarEmpleados;

namespace {
const QString kCaption = QStringLiteral("Seleccionar Empleados");
}

TfrmSeleccionarEmpleados::TfrmSeleccionarEmpleados(QWidget* parent) : velora::ui::PickListDialog(parent) {
  setObjectName(QStringLiteral("frmSeleccionarEmpleados"));
  setWindowTitle(kCaption);
  lblNombre = new QLabel(QStringLiteral("Nombre"), this);
  edNombre = new QLineEdit(this);
  edNombre->setObjectName(QStringLiteral("edNombre"));
  btnBuscar = velora::employees::Boton(this, "btnBuscar", QStringLiteral("Buscar Empleados"),
                                       QStyle::SP_FileDialogContentsView);
  auto* barra = new QHBoxLayout;
  barra->addWidget(lblNombre);
  barra->addWidget(edNombre, 1);
  barra->addWidget(btnBuscar);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMoveButtons(true);
  // With editing off, a double click or Enter on a cell does not open an editor and is free to
  // mean a pick.
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The field order must match the column order of the Select in OpenData, because its rows are
  // taken over by position.
  cxGrid->model().setFields({QStringLiteral("ClaveEmpleado"), QStringLiteral("Referencia"), QStringLiteral("Nombre"),
                             QStringLiteral("ClavePuesto"), QStringLiteral("DescripcionPuesto"),
                             QStringLiteral("ClaveDepartamento"), QStringLiteral("DescripcionDepartamento")});
  // Columns refer to fields by name, so they can be rearranged without touching the query.
  cxGrid->setColumns({{QStringLiteral("Clave Empleado"), QStringLiteral("ClaveEmpleado"), true, 90},
                      {QStringLiteral("Referencia "), QStringLiteral("Referencia"), true, 90},
                      {QStringLiteral("Nombre "), QStringLiteral("Nombre"), true, 240},
                      {QStringLiteral("Clave Puesto"), QStringLiteral("ClavePuesto"), true, 80},
                      {QStringLiteral("Descripción Puesto"), QStringLiteral("DescripcionPuesto"), true, 160},
                      {QStringLiteral("Clave Departamento"), QStringLiteral("ClaveDepartamento"), true, 80},
                      {QStringLiteral("Descripción Departamento"), QStringLiteral("DescripcionDepartamento"), true, 160}});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(barra);
  layout->addWidget(cxGrid, 1);
  resize(760, 460);
  setPickGrid(cxGrid);
  edNombre->setFocus();

  connect(edNombre, &QLineEdit::returnPressed, this, velora::ui::atSlot(this, &TfrmSeleccionarEmpleados::OpenData));
  connect(btnBuscar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmSeleccionarEmpleados::OpenData));
}

bool TfrmSeleccionarEmpleados::OpenData() {
  velora::grid::GridModel& model = cxGrid->model();
  // Emptied before anything can fail, so that no earlier result stays on show after an error.
  model.setRows({});
  // The null test must come first, since the main window may not exist.
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) {
    RegistraEvento(kCaption, QStringLiteral("Error al abrir la tabla de Empleados"));
    return false;
  }
  // The left joins below keep employees who have no matching position or department; those
  // descriptions are then null.
  QSqlQuery q(frmMainVelora->UniConnection);
  velora::employees::Filas filas;
  QString error;
  // The text as typed, blanks included.
  bool ok = q.prepare(QStringLiteral(
      "Select E.ClaveEmpleado, E.Referencia, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno "
      "As Nombre, E.ClavePuesto, P.DescripcionPuesto, E.ClaveDepartamento, D.DescripcionDepartamento "
      "From Empleados E Left Join Puestos P On (E.ClavePuesto = P.ClavePuesto) "
      "Left Join Departamentos D On (E.ClaveDepartamento = D.ClaveDepartamento) "
      "Where ") + velora::employees::NombreParaComparar(QStringLiteral("E.")) + QStringLiteral(" Like :Nombre "
      "Order By E.ClaveEmpleado"));
  if (ok) {
    // Upper case on this side to match the name expression: "ana" searches for "%ANA%". An empty
    // edit gives "%%", which fits every name that is not null. A typed % or _ acts as a Like
    // wildcard.
    q.bindValue(QStringLiteral(":Nombre"), QLatin1Char('%') + edNombre->text().toUpper() + QLatin1Char('%'));
    ok = velora::employees::LeeFilas(q, &filas, &error);
  }
  if (!ok) {
    // LeeFilas is the only step that fills error. When prepare fails it is still empty, and the
    // text is taken from the query itself.
    RegistraError(kCaption, QStringLiteral("Error al leer la tabla Empleados"),
                  error.isEmpty() ? velora::employees::TextoError(q) : error);
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  // Moves the values out instead of copying them; filas must not be read after this loop.
  for (QVariantList& fila : filas.filas) rows.push_back({std::move(fila), {}, {}});
  model.setRows(std::move(rows));
  cxGrid->fitColumnsToContents();
  // With no match the focus stays where it was, ready for another search.
  if (model.count() > 0) {
    cxGrid->setFocusedRecord(0);
    cxGrid->tableView()->setFocus();
  }
  // An empty result is still a success; false is kept for a failed connection or read.
  return true;
}

void TfrmSeleccionarEmpleados::cxGridDblClick() {
  const int record = cxGrid->focusedRecord();
  // A negative record means that no row has the focus, for instance before the first search.
  if (record < 0) return;
  const int clave = cxGrid->model().value(record, QStringLiteral("ClaveEmpleado")).toInt();
  // The dialog stays open when the hand-over reports failure, so the user can choose again or
  // cancel.
  if (velora::ui::handOff(*this, velora::employees::DespachoListaEmpleados(), clave)) accept();
}
