/*
 * Shows a filtered list of employees with a tick on each row and writes one chosen value into the
 * records of the ticked ones. The filter forms and Refrescar lead to reconectaYLista, which reads
 * the list anew through OpenDataEmpleados. An apply button takes its value once and passes through
 * asigna to aplica, which walks the ticked rows and calls the matching Update method, and that
 * ends in actualiza. Since aplica lets events run between rows, aplicando_ makes the other
 * handlers and closing hold off meanwhile. listaAbierta_ keeps aplica from working on a list that
 * could not be read.
 */
#include "employees/HerramientasEmpleados.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/CatalogoDatos.h"
#include "employees/EmpleadosDatos.h"
#include "employees/FiltrarEmpleados.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/PickLists.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/TopBar.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"

// Set by the constructor; being a QPointer it turns null by itself when the form is deleted on
// closing.
QPointer<TfrmHerramientasEmpleados> frmHerramientasEmpleados;

namespace {

using velora::employees::BusquedaCatalogo;
using velora::employees::Catalogo;
using velora::employees::LineaCatalogo;
using velora::ui::Via;

const QString kOpcion = QStringLiteral("HerramientasEmpleados");
// Serves as the field name of the tick column, its caption and the label of the box that ticks
// everything.
const QString kSel = QStringLiteral("Sel");

// Key 0 is refused; a key not found empties the assigned key too.
BusquedaCatalogo busqueda(Catalogo catalogo, const char* noRegistrada) {
  return {catalogo, QString::fromUtf8(noRegistrada), QStringLiteral("  "), true, true};
}

// The list's columns after "Sel": caption, field (the statement's alias),
// the expression, and the width its values need (the caption's when wider;
// fitting every cell of a long list would cost more than reading it).
struct Columna {
  // Captions carry accents and are read as UTF-8; the field and the expression are read as
  // Latin-1, so keep those two in plain ASCII.
  const char* caption;
  const char* campo;
  const char* expresion;
  int ancho = 70;
};
// The statement's columns and the grid's fields are both built from this table in this order,
// which is what puts each value under its own field. The codes decoded here are the ones the apply
// buttons write back. TipoNomina, TipoContrato, TipoRelacion and Sexo have an Else that also takes
// in a null; Status has none, so a code other than 0, 1 or 2 comes back null.
constexpr Columna kColumnas[] = {
    {"Clave Empleado", "ClaveEmpleado", "E.ClaveEmpleado"},
    {"Nombre", "Nombre", "E.Nombre", 140},
    {"Apellido Paterno", "ApellidoPaterno", "E.ApellidoPaterno", 130},
    {"Apellido Materno", "ApellidoMaterno", "E.ApellidoMaterno", 130},
    {"Tipo Nómina", "TipoNomina",
     "Trim(Case E.TipoNomina When 0 Then 'Semanal' When 1 Then 'Quincenal' When 2 Then 'Mensual' "
     "When 3 Then 'Catorcenal' Else 'Especial' End)", 90},
    {"Tipo Contrato", "TipoContrato",
     "Trim(Case E.TipoContrato When 0 Then 'Base o Permanente' When 1 Then 'Temporal o Eventual' "
     "When 2 Then 'Honorarios' Else 'Otro' End)", 140},
    {"Tipo Relación", "TipoRelacion",
     "Trim(Case E.TipoRelacion When 0 Then 'Sindicalizado' When 1 Then 'Confianza' When 2 Then 'Externo' "
     "Else 'Otro' End)", 110},
    {"Salario", "Salario", "E.Salario", 100},
    {"Clave Departamento", "ClaveDepartamento", "E.ClaveDepartamento"},
    {"Descripción Departamento", "DescripcionDepartamento", "D.DescripcionDepartamento", 180},
    {"Clave Puesto", "ClavePuesto", "E.ClavePuesto"},
    {"Descripción Puesto", "DescripcionPuesto", "P.DescripcionPuesto", 180},
    {"Clave Sucursal", "ClaveSucursal", "E.ClaveSucursal"},
    {"Descripción Sucursal", "DescripcionSucursal", "S.DescripcionSucursal", 180},
    {"Clave Centro de Costo", "ClaveCentroDeCosto", "E.ClaveCentroDeCosto"},
    {"Descripción Centro de Costo", "DescripcionCentroDeCosto", "C.DescripcionCentroDeCosto", 180},
    {"Clave Plan", "ClavePlan", "E.ClavePlan"},
    {"Descripción Plan", "DescripcionPlan", "PA.DescripcionPlan", 180},
    {"RFC", "RFC", "E.RFC", 120},
    {"CURP", "CURP", "E.CURP", 170},
    {"Seguro Social", "SeguroSocial", "E.SeguroSocial", 110},
    {"Referencia", "Referencia", "E.Referencia", 90},
    {"Sexo", "Sexo", "Trim(Case E.Sexo When 'M' Then 'Masculino' Else 'Femenino' End)", 90},
    {"Status", "Status",
     "Trim(Case E.Status When 0 Then 'Alta' When 1 Then 'Baja Temporal' When 2 Then 'Baja' End)", 100},
    {"Teléfono Casa", "TelefonoCasa", "E.TelefonoCasa", 110},
    {"Teléfono Celular", "TelefonoCelular", "E.TelefonoCelular", 110},
    {"eMail", "EMail", "E.EMail", 180},
};

// Builds the text only; the filter's values are bound later by filtro.Asigna, so the conditions
// and the bindings must come from the same filter.
QString sentenciaLista(const velora::employees::EmployeeFilter& filtro) {
  QStringList columnas;
  for (const Columna& c : kColumnas)
    columnas << QStringLiteral("%1 As %2").arg(QLatin1String(c.expresion), QLatin1String(c.campo));
  // The left joins keep an employee whose key has no match in a catalogue, with a null
  // description. The conditions get the prefix "E." because key columns such as ClaveDepartamento
  // exist in the joined tables too and would be ambiguous. "Where" is written in any case, so
  // Condiciones must give at least one condition.
  return QStringLiteral("Select ") + columnas.join(QStringLiteral(", ")) +
         QStringLiteral(" From Empleados E "
                        "Left Join Departamentos D On (E.ClaveDepartamento = D.ClaveDepartamento) "
                        "Left Join Puestos P On (E.ClavePuesto = P.ClavePuesto) "
                        "Left Join CentrosDeCosto C On (E.ClaveCentroDeCosto = C.ClaveCentroDeCosto) "
                        "Left Join Sucursales S On (E.ClaveSucursal = S.ClaveSucursal) "
                        "Left Join PlanAsistenciaMaestro PA On (E.ClavePlan = PA.ClavePlan) Where ") +
         filtro.Condiciones(QStringLiteral("E.")) + QStringLiteral(" Order By E.ClaveEmpleado");
}

// Gives the apply buttons one common icon.
QToolButton* asignar(QWidget* parent, const char* name, const char* hint) {
  return velora::employees::Boton(parent, name, QString::fromUtf8(hint), QStyle::SP_DialogApplyButton);
}

}  // namespace

TfrmHerramientasEmpleados::TfrmHerramientasEmpleados(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  using velora::employees::CreaLineaCatalogo;
  setObjectName(QStringLiteral("frmHerramientasEmpleados"));
  setWindowTitle(QStringLiteral("Herramientas Empleados"));
  // Closing destroys the form, which is why closeEvent has to refuse while aplica is still running
  // on it.
  setAttribute(Qt::WA_DeleteOnClose);
  frmHerramientasEmpleados = this;

  // Left: each value with its apply button.
  auto* izquierda = new QWidget;
  izquierda->setObjectName(QStringLiteral("pnlValores"));
  auto* ubicacion = new QFormLayout;
  // Creates one catalogue line: key box, description and select button, with the apply button
  // added at its end. The line and the button are passed by reference because they are members
  // that the handlers use later.
  const auto linea = [&](LineaCatalogo& l, const char* nombre, const char* caption, const char* hintSeleccionar,
                         QToolButton*& boton, const char* nombreBoton, const char* hintAsignar) {
    l = CreaLineaCatalogo(izquierda, QString::fromLatin1(nombre), QString::fromUtf8(hintSeleccionar));
    l.lblDescripcion->setMinimumWidth(110);
    boton = asignar(izquierda, nombreBoton, hintAsignar);
    l.fila->addWidget(boton);
    ubicacion->addRow(QString::fromUtf8(caption), l.fila);
  };
  linea(Departamento, "Departamento", "Departamento", "Seleccionar Departamento", btnAsignarDepartamento,
        "btnAsignarDepartamento", "Asignar Departamento");
  linea(Puesto, "Puesto", "Puesto", "Seleccionar Puesto", btnAsignarPuesto, "btnAsignarPuesto", "Asignar Puesto");
  linea(Sucursal, "Sucursal", "Sucursal", "Seleccionar Sucursal", btnAsignarSucursal, "btnAsignarSucursal",
        "Asignar Sucursal");
  linea(CentroDeCosto, "CentroDeCosto", "Centro de Costo", "Seleccionar Centro de Costo", btnAsignarCentroDeCosto,
        "btnAsignarCentroDeCosto", "Asignar Centro de Costo");
  linea(Plan, "Plan", "Plan de Asistencia", "Seleccionar Plan de Asistencia", btnAsignarPlan, "btnAsignarPlan",
        "Asignar Plan de Asistencia");
  // Starts with key 0 in the boxes, the value that stands for nothing chosen.
  for (LineaCatalogo* l : {&Departamento, &Puesto, &Sucursal, &CentroDeCosto, &Plan}) l->edClave->setValue(0);

  // The value takes the spare width and the button keeps its own; the row gets its parent when the
  // form layout takes it in.
  const auto conBoton = [](QWidget* valor, QToolButton* boton) {
    auto* fila = new QHBoxLayout;
    fila->addWidget(valor, 1);
    fila->addWidget(boton);
    return fila;
  };
  using velora::employees::Lista;
  // The apply buttons store the position in these lists as the code, so the order of the items
  // must follow the codes decoded in kColumnas: in the contract list, for example, the item for
  // 'Honorarios' has to be the third, index 2.
  cbTipoContrato = Lista(izquierda, "cbTipoContrato", velora::employees::ItemsTipoContrato());
  btnAsignarTipoContrato = asignar(izquierda, "btnAsignarTipoContrato", "Asignar el Tipo de Contrato");
  cbTipoRelacion = Lista(izquierda, "cbTipoRelacion", velora::employees::ItemsTipoRelacion());
  btnAsignarTipoRelacion = asignar(izquierda, "btnAsignarTipoRelacion", "Asignar el Tipo de Relación Laboral");
  cbTipoNomina = Lista(izquierda, "cbTipoNomina", velora::employees::ItemsTipoNomina());
  btnAsignarTipoNomina = asignar(izquierda, "btnAsignarTipoNomina", "Asignar el Tipo de Nómina");
  edSalario = velora::employees::EditSalario(izquierda, "edSalario");
  btnAsignarSalario = asignar(izquierda, "btnAsignarSalario", "Asignar el Salario");
  chkPagoPorHora = new QCheckBox(QStringLiteral("Pago por Hora"), izquierda);
  chkPagoPorHora->setObjectName(QStringLiteral("chkPagoPorHora"));
  btnAsignarPagoPorHora = asignar(izquierda, "btnAsignarPagoPorHora", "Asignar si es Pago por Hora");
  auto* otros = new QFormLayout;
  otros->addRow(QStringLiteral("Tipo Contrato"), conBoton(cbTipoContrato, btnAsignarTipoContrato));
  otros->addRow(QStringLiteral("Relación"), conBoton(cbTipoRelacion, btnAsignarTipoRelacion));
  otros->addRow(QStringLiteral("Tipo Nómina"), conBoton(cbTipoNomina, btnAsignarTipoNomina));
  otros->addRow(QStringLiteral("Salario"), conBoton(edSalario, btnAsignarSalario));
  otros->addRow(QString(), conBoton(chkPagoPorHora, btnAsignarPagoPorHora));
  auto* izquierdaLayout = new QVBoxLayout(izquierda);
  izquierdaLayout->addLayout(ubicacion);
  izquierdaLayout->addSpacing(12);
  izquierdaLayout->addLayout(otros);
  izquierdaLayout->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(izquierda);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The panel scrolls only downwards: its apply buttons, at the right end of
  // each line, are never pushed out of sight in a narrow window.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With no horizontal scroll bar, the area must never be narrower than its contents plus the
  // vertical bar. This is measured after the layouts are filled, as the hint depends on what they
  // hold.
  scroll->setMinimumWidth(izquierda->minimumSizeHint().width() +
                          scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

  // Right: the filters and the list.
  auto* derecha = new QWidget;
  btnFiltrarUbicacion = Boton(derecha, "btnFiltrarUbicacion", QStringLiteral("Filtrar por ubicación"),
                              QStyle::SP_FileDialogListView, QStringLiteral("Filtrar por ubicación"));
  btnFiltrarEmpleado = Boton(derecha, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                             QStyle::SP_FileDialogContentsView, QStringLiteral("Filtrar por Empleado"));
  btnRefrescar = Boton(derecha, "btnRefrescar", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  chkSel = new QCheckBox(kSel, derecha);
  chkSel->setObjectName(QStringLiteral("chkSel"));
  // What does not fit a narrow window stays reachable through the bar's
  // overflow menu.
  barra = new velora::ui::TopBar(derecha);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{btnFiltrarUbicacion, btnFiltrarEmpleado, btnRefrescar, chkSel})
    barra->addCommand(b);
  cxGrid = new velora::grid::Grid(derecha);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  // The tick comes first in the fields, and OpenDataEmpleados puts its value first in each row;
  // the two must stay in step.
  QStringList campos{kSel};
  std::vector<velora::grid::GridColumn> columnas{
      {kSel, kSel, true, 60, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")}};
  // Measured with the header's own font, since the captions are drawn with it.
  const QFontMetrics metricas(cxGrid->tableView()->horizontalHeader()->font());
  for (const Columna& c : kColumnas) {
    const QString caption = QString::fromUtf8(c.caption);
    campos << QLatin1String(c.campo);
    // The wider of the two wins, with 24 pixels added to the caption: a column of 70 whose caption
    // measures 150 gets 174.
    columnas.push_back({caption, QLatin1String(c.campo), true, std::max(c.ancho, metricas.horizontalAdvance(caption) + 24)});
  }
  // The index counts the tick column as 0, so Salario, the eighth entry of kColumnas, is 8.
  // Inserting or moving an entry before it means changing this number.
  columnas[8].editor = QStringLiteral("cxEditRepositoryCurrency");  // "Salario"
  cxGrid->model().setFields(campos);
  // Only the tick can be changed in the list; the employees' values change through the apply
  // buttons.
  cxGrid->model().setEditable(kSel, true);
  cxGrid->setColumns(std::move(columnas));
  // The user can reorder and hide rows, so a position on screen is not a row of the model:
  // chkSelClick translates it, and Marcado and Marca search by employee key.
  cxGrid->setUserSortAndFilter(true);
  cxGrid->setMoveButtons(true);
  auto* derechaLayout = new QVBoxLayout(derecha);
  derechaLayout->setContentsMargins(0, 0, 0, 0);
  derechaLayout->addWidget(barra);
  derechaLayout->addWidget(cxGrid, 1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  // Neither panel can be dragged away to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(scroll);
  splitter->addWidget(derecha);
  // Extra width is shared 2 to 5 between the values and the list.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 5);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(splitter);

  using velora::employees::AlEnter;
  // Each key box gets the lookup of its own catalogue. The result TraePlan returns is not used
  // here.
  AlEnter(Departamento, this, [this](int k) { TraeDepartamento(k); });
  AlEnter(Puesto, this, [this](int k) { TraePuesto(k); });
  AlEnter(Sucursal, this, [this](int k) { TraeSucursal(k); });
  AlEnter(CentroDeCosto, this, [this](int k) { TraeCentroDeCosto(k); });
  AlEnter(Plan, this, [this](int k) { TraePlan(k); });
  // The inner lambda outlives this one, yet its references stay valid: l refers to a line that is
  // a member of the form and global to a form pointer of program scope. Do not pass a local line
  // here.
  const auto abre = [this](const LineaCatalogo& l, auto& global) {
    connect(l.btnSeleccionar, &QToolButton::clicked, this,
            velora::ui::atSlot(this, [this, &l, &global] { velora::ui::openHandOff(global, {kOpcion, Via::Form, this, l.btnSeleccionar}); }));
  };
  abre(Departamento, frmSeleccionarDepartamentos);
  abre(Puesto, frmSeleccionarPuestos);
  abre(Sucursal, frmSeleccionarSucursales);
  abre(CentroDeCosto, frmSeleccionarCentrosDeCosto);
  // The plan list is opened by its class name instead of through a global form pointer, so it does
  // not fit abre.
  connect(Plan.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarPlanes"), {kOpcion, Via::Form, this, Plan.btnSeleccionar});
  }));

  const std::pair<QToolButton*, void (TfrmHerramientasEmpleados::*)()> botones[] = {
      {btnFiltrarUbicacion, &TfrmHerramientasEmpleados::btnFiltrarUbicacionClick},
      {btnFiltrarEmpleado, &TfrmHerramientasEmpleados::btnFiltrarEmpleadoClick},
      {btnRefrescar, &TfrmHerramientasEmpleados::btnRefrescarClick},
      {btnAsignarDepartamento, &TfrmHerramientasEmpleados::btnAsignarDepartamentoClick},
      {btnAsignarPuesto, &TfrmHerramientasEmpleados::btnAsignarPuestoClick},
      {btnAsignarSucursal, &TfrmHerramientasEmpleados::btnAsignarSucursalClick},
      {btnAsignarCentroDeCosto, &TfrmHerramientasEmpleados::btnAsignarCentroDeCostoClick},
      {btnAsignarPlan, &TfrmHerramientasEmpleados::btnAsignarPlanClick},
      {btnAsignarTipoContrato, &TfrmHerramientasEmpleados::btnAsignarTipoContratoClick},
      {btnAsignarTipoRelacion, &TfrmHerramientasEmpleados::btnAsignarTipoRelacionClick},
      {btnAsignarTipoNomina, &TfrmHerramientasEmpleados::btnAsignarTipoNominaClick},
      {btnAsignarSalario, &TfrmHerramientasEmpleados::btnAsignarSalarioClick},
      {btnAsignarPagoPorHora, &TfrmHerramientasEmpleados::btnAsignarPagoPorHoraClick},
  };
  // The handlers in the table take no arguments, so one loop connects them; a new button needs an
  // entry above.
  for (const auto& [boton, handler] : botones) connect(boton, &QToolButton::clicked, this, velora::ui::atSlot(this, handler));
  // Uses clicked, which only the user's action emits. The setChecked calls in OpenDataEmpleados
  // and chkSelClick therefore do not come back into the handler.
  connect(chkSel, &QCheckBox::clicked, this, velora::ui::atSlot(this, &TfrmHerramientasEmpleados::chkSelClick));

  // Connects without reading the list; that waits for a filter or Refrescar.
  if (frmMainVelora) frmMainVelora->ConnectDB();
}

// Asked for at each use instead of being kept, so nothing here holds on to a connection across a
// reconnection.
QSqlDatabase TfrmHerramientasEmpleados::db() const {
  return ConexionPrincipal();
}

// The Trae methods differ only in the line they fill, the catalogue they search and the start of
// the message; the rules for key 0 and for unknown keys are set once, in busqueda.
void TfrmHerramientasEmpleados::TraeDepartamento(int AClaveDepartamento) {
  velora::employees::TraeDeCatalogo(this, db(), Departamento,
                                    busqueda(Catalogo::Departamento, "La clave de departamento "), AClaveDepartamento);
}
void TfrmHerramientasEmpleados::TraePuesto(int AClavePuesto) {
  velora::employees::TraeDeCatalogo(this, db(), Puesto, busqueda(Catalogo::Puesto, "La clave de puesto "),
                                    AClavePuesto);
}
void TfrmHerramientasEmpleados::TraeSucursal(int AClaveSucursal) {
  velora::employees::TraeDeCatalogo(this, db(), Sucursal, busqueda(Catalogo::Sucursal, "La clave de sucursal "),
                                    AClaveSucursal);
}
void TfrmHerramientasEmpleados::TraeCentroDeCosto(int AClaveCentroDeCosto) {
  velora::employees::TraeDeCatalogo(this, db(), CentroDeCosto,
                                    busqueda(Catalogo::CentroDeCosto, "La clave de centro de costo "),
                                    AClaveCentroDeCosto);
}
bool TfrmHerramientasEmpleados::TraePlan(int AClavePlan) {
  return velora::employees::TraeDeCatalogo(this, db(), Plan,
                                           busqueda(Catalogo::Plan, "La clave del Plan de Asistencia "), AClavePlan);
}

// Reads the list again with the current filter. On failure it returns false with the list empty
// and marked as not open, so the apply buttons do nothing until a later read succeeds.
bool TfrmHerramientasEmpleados::OpenDataEmpleados() {
  velora::grid::GridModel& model = cxGrid->model();
  // Lowered before anything can fail and raised again only at the end, so an early return leaves
  // it false.
  listaAbierta_ = false;
  model.clear();
  QSqlQuery q(db());
  velora::employees::Filas filas;
  QString error;
  bool ok = q.prepare(sentenciaLista(filtro));
  if (ok) {
    // The values can be bound only once the statement is prepared.
    filtro.Asigna(q);
    ok = velora::employees::LeeFilas(q, &filas, &error);
  }
  if (!ok) {
    // When prepare fails, LeeFilas has not run and error is still empty, so the text is taken from
    // the query itself.
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Herramientas Empleados|Error al leer la tabla|Error: |") +
             (error.isEmpty() ? velora::employees::TextoError(q) : error));
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  for (QVariantList& fila : filas.filas) {
    // The value of the tick field, which the statement does not return. Each reading starts with
    // all rows unticked, so earlier ticks are lost.
    fila.prepend(false);
    rows.push_back({std::move(fila), {}, {}});
  }
  model.setRows(std::move(rows));
  // The rows have just come in unticked, so the box that ticks them all must not stay ticked.
  chkSel->setChecked(false);
  listaAbierta_ = true;
  return true;
}

// Finds the row by key, so sorting does not matter; an employee who is not in the list counts as
// not ticked.
bool TfrmHerramientasEmpleados::Marcado(int AClaveEmpleado) const {
  const velora::grid::GridModel& model = cxGrid->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, QStringLiteral("ClaveEmpleado")).toInt() == AClaveEmpleado)
      return velora::grid::EditorItem::checked(model.value(r, kSel));
  return false;
}

// A key that is not in the list changes nothing.
void TfrmHerramientasEmpleados::Marca(int AClaveEmpleado, bool marcado) {
  velora::grid::GridModel& model = cxGrid->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, QStringLiteral("ClaveEmpleado")).toInt() == AClaveEmpleado)
      model.setValue(r, model.fieldIndex(kSel), marcado);
}

void TfrmHerramientasEmpleados::chkSelClick() {
  if (aplicando_) {
    // The ticks stay as they are while applying: the box goes back to saying so.
    chkSel->setChecked(!chkSel->isChecked());
    // The click has already flipped the box by the time this runs, so flipping it once more
    // restores what it showed.
    return;
  }
  // Lets pending events run first, such as the repaint of the box just clicked, before the loop
  // over a long list.
  QCoreApplication::processEvents();
  // Every row the grid shows, then one repaint.
  velora::grid::GridModel& model = cxGrid->model();
  const int sel = model.fieldIndex(kSel);
  const bool marcado = chkSel->isChecked();
  {
    // Otherwise each setValue would signal its own change. The view hears nothing of the new
    // ticks, so the refresh after this block is needed; the block ends before it so that the model
    // can signal again.
    const QSignalBlocker quieto(&model);
    // Goes over the rows in view, so rows hidden by the grid's filter keep the tick they had.
    // aplica goes over the whole model, so a hidden row that is ticked is updated as well.
    for (int v = 0; v < cxGrid->viewRowCount(); ++v)
      if (const int r = cxGrid->sourceRow(v); r >= 0) model.setValue(r, sel, marcado);
  }
  cxGrid->refresh();
}

// When the connection fails, nothing is read and the list on screen stays as it was.
void TfrmHerramientasEmpleados::reconectaYLista() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TfrmHerramientasEmpleados::btnFiltrarEmpleadoClick() {
  if (aplicando_) return;
  // Must come before the search form opens, as it prepares the filter that the form works with.
  filtro.AntesDelBuscador();
  velora::ui::openHandOff(frmFiltrarPorEmpleado, {kOpcion, Via::Form, this});
  // The hand-off's outcome is not checked: the list is read again whatever the user did in the
  // form.
  reconectaYLista();
}

void TfrmHerramientasEmpleados::btnFiltrarUbicacionClick() {
  if (aplicando_) return;
  // Drops a filter on a single employee, and does so before the copy below, so the location form
  // is not prefilled with that key.
  filtro.fClaveEmpleado = 0;
  // A copy, so the form is prefilled from values that stay put even if filtro changes while it
  // opens.
  const velora::employees::EmployeeFilter actual = filtro;
  velora::ui::openHandOff<TfrmFiltrarEmpleados>(frmFiltrarEmpleados, {kOpcion, Via::Form, this},
                                                [&actual](TfrmFiltrarEmpleados& d) { d.Prellena(actual); });
  reconectaYLista();
}

void TfrmHerramientasEmpleados::btnRefrescarClick() {
  if (aplicando_) return;
  // Same filter, fresh data: this also shows the values written by the apply buttons, since aplica
  // does not read the list again.
  reconectaYLista();
}

// Calls actualiza with the key of each ticked employee. It returns true when the record was
// updated; a false is counted and the loop goes on, so one failure does not hold back the
// remaining rows.
void TfrmHerramientasEmpleados::aplica(const QString& progreso, const std::function<bool(int clave)>& actualiza) {
  if (aplicando_ || !listaAbierta_) return;
  // Raised before the first processEvents, because from then on a click on another button or on
  // closing can arrive in the middle of the loop.
  aplicando_ = true;
  const velora::grid::GridModel& model = cxGrid->model();
  const int sel = model.fieldIndex(kSel);
  const int claveEmpleado = model.fieldIndex(QStringLiteral("ClaveEmpleado"));
  const int n = model.count();
  int fallidos = 0;
  QStringList ausentes;  // employees deleted since the list was read
  // The list is not changed meanwhile: filters, refresh and closing wait.
  for (int i = 0; i < n && i < model.count(); ++i) {
    if (!velora::grid::EditorItem::checked(model.value(i, sel))) continue;
    velora::employees::EstadoPanel0(progreso + QStringLiteral("%1 de %2").arg(i).arg(n));
    // Lets the progress text be painted and the window respond; this is the point where other
    // handlers can run inside the loop.
    QCoreApplication::processEvents();
    // Cleared for each row, so that an employee found missing earlier does not make a later
    // failure of another kind count as a missing one.
    noExiste_ = false;
    if (actualiza(model.value(i, claveEmpleado).toInt())) continue;
    ++fallidos;
    if (noExiste_) {
      // Key and name, leaving out blank parts: key 15 with Nombre "Ana" and both surnames blank
      // gives "15 Ana".
      QStringList nombre{model.value(i, claveEmpleado).toString()};
      for (const char* campo : {"Nombre", "ApellidoPaterno", "ApellidoMaterno"})
        if (const QString parte = model.value(i, QString::fromLatin1(campo)).toString().trimmed(); !parte.isEmpty())
          nombre << parte;
      ausentes << nombre.join(QLatin1Char(' '));
    }
  }
  velora::employees::EstadoPanel0(QStringLiteral("Fin del Proceso"));
  // Lowered before the message, so the form accepts work again from then on.
  aplicando_ = false;
  if (fallidos > 0) {
    // The count includes the missing employees: two failed updates and one missing employee report
    // 3 records, and only the missing one is named.
    QString texto = QStringLiteral("Error al actualizar %1 registro(s), consulte la bitácora").arg(fallidos);
    if (!ausentes.isEmpty())
      texto += QStringLiteral("\r\rYa no existen: ") + ausentes.join(QStringLiteral(", "));
    velora::employees::MuestraError(this, texto);
  }
}

void TfrmHerramientasEmpleados::closeEvent(QCloseEvent* event) {
  // The form deletes itself on closing; accepting the event inside aplica's processEvents could
  // destroy it while the loop still uses its members.
  if (aplicando_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// The one place the Update methods go through. The column name is a literal from this code, the
// value is what the user chose, and contexto only marks the log entry, as in "|Herramientas Update
// Plan|Error: |". noExiste_ carries the reason for a failure back to aplica, which reads it right
// after the call.
bool TfrmHerramientasEmpleados::actualiza(const char* columna, int clave, const QVariant& valor, const char* contexto) {
  return velora::employees::ActualizaColumnaEmpleado(
      db(), QString::fromLatin1(columna), clave, valor,
      QStringLiteral("|Herramientas Update %1|Error: |").arg(QString::fromLatin1(contexto)), &noExiste_);
}

// The Update methods each fix one column and its log text. The five for catalogue keys share the
// signature (int, int), employee first and value second, which asignaCatalogo needs to take them
// as a member pointer.
bool TfrmHerramientasEmpleados::UpdateDepartamento(int AClaveEmpleado, int AClaveDepartamento) {
  return actualiza("ClaveDepartamento", AClaveEmpleado, AClaveDepartamento, "Departamento");
}
bool TfrmHerramientasEmpleados::UpdatePuestos(int AClaveEmpleado, int AClavePuesto) {
  return actualiza("ClavePuesto", AClaveEmpleado, AClavePuesto, "Puesto");
}
bool TfrmHerramientasEmpleados::UpdateSucursales(int AClaveEmpleado, int AClaveSucursal) {
  return actualiza("ClaveSucursal", AClaveEmpleado, AClaveSucursal, "Sucursal");
}
bool TfrmHerramientasEmpleados::UpdateCentrosDeCosto(int AClaveEmpleado, int AClaveCentroDeCosto) {
  return actualiza("ClaveCentroDeCosto", AClaveEmpleado, AClaveCentroDeCosto, "Centro de Costo");
}
bool TfrmHerramientasEmpleados::UpdatePlan(int AClaveEmpleado, int AClavePlan) {
  return actualiza("ClavePlan", AClaveEmpleado, AClavePlan, "Plan");
}
bool TfrmHerramientasEmpleados::UpdateTipoContrato(int AClaveEmpleado, int ATipoContrato) {
  return actualiza("TipoContrato", AClaveEmpleado, ATipoContrato, "TipoContrato");
}
bool TfrmHerramientasEmpleados::UpdateTipoRelacion(int AClaveEmpleado, int ATipoRelacion) {
  return actualiza("TipoRelacion", AClaveEmpleado, ATipoRelacion, "TipoRelacion");
}
bool TfrmHerramientasEmpleados::UpdateTipoNomina(int AClaveEmpleado, int ATipoNomina) {
  return actualiza("TipoNomina", AClaveEmpleado, ATipoNomina, "TipoNomina");
}
bool TfrmHerramientasEmpleados::UpdateSalario(int AClaveEmpleado, double ASalario) {
  return actualiza("Salario", AClaveEmpleado, ASalario, "Salario");
}
bool TfrmHerramientasEmpleados::UpdatePagoPorHora(int AClaveEmpleado, int APagoPorHora) {
  return actualiza("PagoPorHora", AClaveEmpleado, APagoPorHora, "PagoPorHora");
}

// The catalogue values: the assigned key, never the number typed; none
// assigned, the button says which is missing and nothing changes.
void TfrmHerramientasEmpleados::asignaCatalogo(const LineaCatalogo& linea, const char* falta, const char* nombre,
                                               bool (TfrmHerramientasEmpleados::*update)(int, int)) {
  // Read once, before the loop: the boxes stay usable while aplica runs, and a change made then
  // must not split the employees between two values.
  const int valor = linea.clave();
  if (valor == 0) return velora::ui::showMessage(QString::fromUtf8(falta), this);
  // With department 7 assigned, each ticked employee k leads to UpdateDepartamento(k, 7).
  asigna(nombre, [this, update, valor](int k) { return (this->*update)(k, valor); });
}

// aplica completes the text with the row and the total, as in "Aplicando Salario al registro: 4 de
// 120".
void TfrmHerramientasEmpleados::asigna(const char* nombre, const std::function<bool(int)>& actualiza) {
  aplica(QStringLiteral("Aplicando %1 al registro: ").arg(QString::fromUtf8(nombre)), actualiza);
}

void TfrmHerramientasEmpleados::btnAsignarDepartamentoClick() {
  // The first text is shown when no key is assigned, the second goes into the progress line.
  asignaCatalogo(Departamento, "Seleccione un Departamento", "Departamento", &TfrmHerramientasEmpleados::UpdateDepartamento);
}
void TfrmHerramientasEmpleados::btnAsignarPuestoClick() {
  asignaCatalogo(Puesto, "Seleccione un Puesto", "Puesto", &TfrmHerramientasEmpleados::UpdatePuestos);
}
void TfrmHerramientasEmpleados::btnAsignarSucursalClick() {
  asignaCatalogo(Sucursal, "Seleccione una Sucursal", "Sucursal", &TfrmHerramientasEmpleados::UpdateSucursales);
}
void TfrmHerramientasEmpleados::btnAsignarCentroDeCostoClick() {
  asignaCatalogo(CentroDeCosto, "Seleccione un Centro de Costo", "Centro de Costo",
                 &TfrmHerramientasEmpleados::UpdateCentrosDeCosto);
}
void TfrmHerramientasEmpleados::btnAsignarPlanClick() {
  asignaCatalogo(Plan, "Seleccione un Plan", "Plan", &TfrmHerramientasEmpleados::UpdatePlan);
}
// The other values cannot be missing; each is taken once, when pressed.
void TfrmHerramientasEmpleados::btnAsignarTipoContratoClick() {
  // The position in the list is the code stored.
  const int valor = cbTipoContrato->currentIndex();
  asigna("Tipo Contrato", [this, valor](int k) { return UpdateTipoContrato(k, valor); });
}
void TfrmHerramientasEmpleados::btnAsignarTipoRelacionClick() {
  const int valor = cbTipoRelacion->currentIndex();
  asigna("Tipo Relación", [this, valor](int k) { return UpdateTipoRelacion(k, valor); });
}
void TfrmHerramientasEmpleados::btnAsignarTipoNominaClick() {
  const int valor = cbTipoNomina->currentIndex();
  asigna("Tipo Nómina", [this, valor](int k) { return UpdateTipoNomina(k, valor); });
}
void TfrmHerramientasEmpleados::btnAsignarSalarioClick() {
  const double valor = edSalario->value();
  asigna("Salario", [this, valor](int k) { return UpdateSalario(k, valor); });
}
void TfrmHerramientasEmpleados::btnAsignarPagoPorHoraClick() {
  // The column takes a number: 1 when ticked, 0 when not. An unticked box is a value too, and
  // applying it turns hourly pay off.
  const int valor = chkPagoPorHora->isChecked() ? 1 : 0;
  asigna("Pago por Hora", [this, valor](int k) { return UpdatePagoPorHora(k, valor); });
}
