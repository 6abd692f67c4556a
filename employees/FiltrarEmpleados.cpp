/*
 * Builds the dialog that collects criteria for narrowing a list of employees and hands them, as
 * one EmployeeFilter, to the window that opened it. Prellena puts an existing filter into the
 * controls and Filtro reads them back, so the controls hold the state in between. The five
 * catalogue lines share one lookup path: Enter in a key edit, or Prellena, calls a Trae method,
 * which queries the catalogue and writes the outcome into its line. The lookups use the main
 * connection, which the constructor asks for before it returns.
 */
#include "employees/FiltrarEmpleados.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "employees/Despacho.h"
#include "employees/PickLists.h"
#include "platform/Application.h"
#include "platform/DialogRegistry.h"
#include "platform/IntegerEdit.h"

QPointer<TfrmFiltrarEmpleados> frmFiltrarEmpleados;

namespace {

using velora::employees::BusquedaCatalogo;
using velora::employees::Catalogo;

// Key 0 empties the line quietly; a key not found empties both labels.
BusquedaCatalogo busqueda(Catalogo catalogo, const char* noRegistrada) {
  // The fields are filled by position, so a change in their order in BusquedaCatalogo must be
  // followed here; the two flags at the end would swap without a compile error.
  return {catalogo, QString::fromUtf8(noRegistrada), {}, false, true};
}

}  // namespace

TfrmFiltrarEmpleados::TfrmFiltrarEmpleados(QWidget* parent) : velora::ui::HandOffDialog(parent) {
  using velora::employees::CreaLineaCatalogo;
  setObjectName(QStringLiteral("frmFiltrarEmpleados"));
  setWindowTitle(QStringLiteral("Filtrar Empleados por..."));
  edClaveINI = new velora::ui::IntegerEdit(this);
  edClaveINI->setObjectName(QStringLiteral("edClaveINI"));
  edClaveFIN = new velora::ui::IntegerEdit(this);
  edClaveFIN->setObjectName(QStringLiteral("edClaveFIN"));
  auto* rango = new QHBoxLayout;
  rango->addWidget(edClaveINI);
  rango->addWidget(new QLabel(QStringLiteral("a"), this));
  rango->addWidget(edClaveFIN);
  rango->addStretch(1);
  edNombre = new QLineEdit(this);
  edNombre->setObjectName(QStringLiteral("edNombre"));
  Plan = CreaLineaCatalogo(this, QStringLiteral("Plan"), QStringLiteral("Seleccionar Plan de Asistencia"));
  Departamento =
      CreaLineaCatalogo(this, QStringLiteral("Departamento"), QStringLiteral("Seleccionar un Departamento"));
  Puesto = CreaLineaCatalogo(this, QStringLiteral("Puesto"), QStringLiteral("Seleccionar un Puesto"));
  Sucursal = CreaLineaCatalogo(this, QStringLiteral("Sucursal"), QStringLiteral("Seleccionar una Sucursal"));
  CentroDeCosto =
      CreaLineaCatalogo(this, QStringLiteral("CentroDeCosto"), QStringLiteral("Seleccionar un Centro De Costo"));
  btnAplicarFiltro = new QPushButton(QStringLiteral("Aplicar filtro"), this);
  btnAplicarFiltro->setObjectName(QStringLiteral("btnAplicarFiltro"));
  // A push button in a QDialog is auto-default, and Enter in an edit would press it. Enter has to
  // confirm a catalogue key here, not apply the filter.
  btnAplicarFiltro->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Clave de:"), rango);
  form->addRow(QStringLiteral("Nombre:"), edNombre);
  form->addRow(QStringLiteral("Plan de Asistencia:"), Plan.fila);
  form->addRow(QStringLiteral("Departamento:"), Departamento.fila);
  form->addRow(QStringLiteral("Puesto:"), Puesto.fila);
  form->addRow(QStringLiteral("Sucursal:"), Sucursal.fila);
  form->addRow(QStringLiteral("Centro de Costo:"), CentroDeCosto.fila);
  auto* abajo = new QHBoxLayout;
  abajo->addStretch(1);
  abajo->addWidget(btnAplicarFiltro);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(abajo);
  resize(620, 300);

  using velora::employees::AlEnter;
  // The lines are connected only now because the connections need the controls CreaLineaCatalogo
  // made. The bool of TraePlan is dropped here: the line itself shows whether the key was found.
  AlEnter(Plan, this, [this](int k) { TraePlan(k); });
  AlEnter(Departamento, this, [this](int k) { TraeDepartamento(k); });
  AlEnter(Puesto, this, [this](int k) { TraePuesto(k); });
  AlEnter(Sucursal, this, [this](int k) { TraeSucursal(k); });
  AlEnter(CentroDeCosto, this, [this](int k) { TraeCentroDeCosto(k); });
  connect(Plan.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnSeleccionarPlanClick));
  connect(Departamento.btnSeleccionar, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnSeleccionarDepartamentoClick));
  connect(Puesto.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnSeleccionarPuestoClick));
  connect(Sucursal.btnSeleccionar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnSeleccionarSucursalClick));
  connect(CentroDeCosto.btnSeleccionar, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnSeleccionarCentroDeCostoClick));
  connect(btnAplicarFiltro, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmFiltrarEmpleados::btnAplicarFiltroClick));

  // Guards a null main window. Prellena may run as soon as the constructor is done, and its
  // lookups need the connection.
  if (frmMainVelora) frmMainVelora->ConnectDB();
}

void TfrmFiltrarEmpleados::showEvent(QShowEvent* event) {
  velora::ui::HandOffDialog::showEvent(event);
  // Runs at each show event, after the base class has handled it, so a dialog shown again is
  // centred again.
  velora::employees::CentraEnVentanaPrincipal(*this);
}

// The one lookup of the five that reports its outcome to the caller; the others leave it in their
// line, where Filtro reads it through clave().
bool TfrmFiltrarEmpleados::TraePlan(int AClavePlan) {
  return velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), Plan,
                                           busqueda(Catalogo::Plan, "La clave del Plan de Asistencia "), AClavePlan);
}

void TfrmFiltrarEmpleados::TraeDepartamento(int AClaveDepartamento) {
  velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), Departamento,
                                    busqueda(Catalogo::Departamento, "La clave de departamento "), AClaveDepartamento);
}

void TfrmFiltrarEmpleados::TraePuesto(int AClavePuesto) {
  velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), Puesto,
                                    busqueda(Catalogo::Puesto, "La clave de puesto "), AClavePuesto);
}

void TfrmFiltrarEmpleados::TraeSucursal(int AClaveSucursal) {
  velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), Sucursal,
                                    busqueda(Catalogo::Sucursal, "La clave de sucursal "), AClaveSucursal);
}

void TfrmFiltrarEmpleados::TraeCentroDeCosto(int AClaveCentroDeCosto) {
  velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), CentroDeCosto,
                                    busqueda(Catalogo::CentroDeCosto, "La clave de centro de costo "),
                                    AClaveCentroDeCosto);
}

void TfrmFiltrarEmpleados::Prellena(const velora::employees::EmployeeFilter& filtro) {
  edClaveINI->setValue(filtro.fClaveEmpleadoINI);
  edClaveFIN->setValue(filtro.fClaveEmpleadoFIN);
  edNombre->setText(filtro.fNombre);
  // The keys go through the lookups instead of straight into the edits, because only a lookup
  // makes a key count. With plan 3 and department 0 in the filter, plan 3 is looked up, while the
  // department line is emptied without a message.
  TraePlan(filtro.fClavePlan);
  TraeDepartamento(filtro.fClaveDepartamento);
  TraePuesto(filtro.fClavePuesto);
  TraeSucursal(filtro.fClaveSucursal);
  TraeCentroDeCosto(filtro.fClaveCentroDeCosto);
}

// Starts from a default filter, so what goes out has fClaveEmpleado 0 and modoNombre Contiene,
// whatever Prellena received.
velora::employees::EmployeeFilter TfrmFiltrarEmpleados::Filtro() const {
  velora::employees::EmployeeFilter f;
  // Condiciones uses the two bounds only when the upper one is above 0: 10 and 20 select keys 10
  // to 20, while 10 and 0 set no range at all.
  f.fClaveEmpleadoINI = edClaveINI->value();
  f.fClaveEmpleadoFIN = edClaveFIN->value();
  f.fNombre = edNombre->text();
  f.fClavePlan = Plan.clave();
  f.fClaveDepartamento = Departamento.clave();
  f.fClavePuesto = Puesto.clave();
  f.fClaveSucursal = Sucursal.clave();
  f.fClaveCentroDeCosto = CentroDeCosto.clave();
  return f;
}

void TfrmFiltrarEmpleados::btnAplicarFiltroClick() {
  // Closes only when handOff returns true; otherwise the dialog stays open with its values.
  if (velora::ui::handOff(*this, velora::employees::DespachoFiltroEmpleados(), Filtro())) accept();
}

namespace {
constexpr velora::ui::Via kForm = velora::ui::Via::Form;
const QString kOpcion = QStringLiteral("FiltrarEmpleados");
}  // namespace

void TfrmFiltrarEmpleados::btnSeleccionarPlanClick() {
  // Opened by class name, while the other four pickers are reached through their global pointers.
  // Each call passes its own line's button along with this dialog.
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarPlanes"), {kOpcion, kForm, this, Plan.btnSeleccionar});
}
void TfrmFiltrarEmpleados::btnSeleccionarDepartamentoClick() {
  velora::ui::openHandOff(frmSeleccionarDepartamentos, {kOpcion, kForm, this, Departamento.btnSeleccionar});
}
void TfrmFiltrarEmpleados::btnSeleccionarPuestoClick() {
  velora::ui::openHandOff(frmSeleccionarPuestos, {kOpcion, kForm, this, Puesto.btnSeleccionar});
}
void TfrmFiltrarEmpleados::btnSeleccionarSucursalClick() {
  velora::ui::openHandOff(frmSeleccionarSucursales, {kOpcion, kForm, this, Sucursal.btnSeleccionar});
}
void TfrmFiltrarEmpleados::btnSeleccionarCentroDeCostoClick() {
  velora::ui::openHandOff(frmSeleccionarCentrosDeCosto, {kOpcion, kForm, this, CentroDeCosto.btnSeleccionar});
}
