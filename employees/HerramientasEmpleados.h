#pragma once
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "employees/Controles.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QToolButton;

namespace velora::ui {
class TopBar;
}

namespace velora::grid {
class Grid;
}

// The employee mass-update tool (caption "Herramientas Empleados"): the user
// lists employees through the finder or the filter dialog, ticks rows,
// chooses one value and presses its apply button; each ticked employee then
// gets that one column set, one transaction each. Nothing else is touched,
// and the list is not read again.
class TfrmHerramientasEmpleados : public QWidget,
                                  public velora::employees::EmployeeFilterOpener,
                                  public velora::employees::DepartmentOpener,
                                  public velora::employees::PositionOpener,
                                  public velora::employees::BranchOpener,
                                  public velora::employees::CostCentreOpener,
                                  public velora::employees::PlanOpener {
  Q_OBJECT
 public:
  explicit TfrmHerramientasEmpleados(QWidget* parent = nullptr);

  // The employee filter fields; all empty at creation.
  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }

  // Left panel: the values to apply.
  velora::employees::LineaCatalogo Departamento, Puesto, Sucursal, CentroDeCosto, Plan;
  QToolButton* btnAsignarDepartamento;
  QToolButton* btnAsignarPuesto;
  QToolButton* btnAsignarSucursal;
  QToolButton* btnAsignarCentroDeCosto;
  QToolButton* btnAsignarPlan;
  QComboBox* cbTipoContrato;
  QToolButton* btnAsignarTipoContrato;
  QComboBox* cbTipoRelacion;
  QToolButton* btnAsignarTipoRelacion;
  QComboBox* cbTipoNomina;
  QToolButton* btnAsignarTipoNomina;
  QDoubleSpinBox* edSalario;
  QToolButton* btnAsignarSalario;
  QCheckBox* chkPagoPorHora;
  QToolButton* btnAsignarPagoPorHora;

  // Above the list.
  QToolButton* btnFiltrarUbicacion;  // "Filtrar por ubicación"
  QToolButton* btnFiltrarEmpleado;   // "Filtrar por Empleado"
  QToolButton* btnRefrescar;
  velora::ui::TopBar* barra;  // the filters, the refresh button and "Sel"
  QCheckBox* chkSel;  // ticks or unticks every row shown
  // The list: "Sel" (the tick, kept with the employee's row) and 27 columns.
  velora::grid::Grid* cxGrid;

  // The lookups: found, the assigned key, the key edit and the description;
  // not found, assigned key and description emptied.
  void TraeDepartamento(int AClaveDepartamento) override;
  void TraePuesto(int AClavePuesto) override;
  void TraeSucursal(int AClaveSucursal) override;
  void TraeCentroDeCosto(int AClaveCentroDeCosto) override;
  bool TraePlan(int AClavePlan) override;

  // Lists the employees the filter fields allow, none ticked; false after
  // logging a failure (the list then empty).
  bool OpenDataEmpleados();

  // One column of one employee each; false after logging a failure.
  bool UpdateDepartamento(int AClaveEmpleado, int AClaveDepartamento);
  bool UpdatePuestos(int AClaveEmpleado, int AClavePuesto);
  bool UpdateSucursales(int AClaveEmpleado, int AClaveSucursal);
  bool UpdateCentrosDeCosto(int AClaveEmpleado, int AClaveCentroDeCosto);
  bool UpdatePlan(int AClaveEmpleado, int AClavePlan);
  bool UpdateTipoContrato(int AClaveEmpleado, int ATipoContrato);
  bool UpdateTipoRelacion(int AClaveEmpleado, int ATipoRelacion);
  bool UpdateTipoNomina(int AClaveEmpleado, int ATipoNomina);
  bool UpdateSalario(int AClaveEmpleado, double ASalario);
  bool UpdatePagoPorHora(int AClaveEmpleado, int APagoPorHora);

  void btnFiltrarEmpleadoClick();
  void btnFiltrarUbicacionClick();
  void btnRefrescarClick();
  void chkSelClick();
  void btnAsignarDepartamentoClick();
  void btnAsignarPuestoClick();
  void btnAsignarSucursalClick();
  void btnAsignarCentroDeCostoClick();
  void btnAsignarPlanClick();
  void btnAsignarTipoContratoClick();
  void btnAsignarTipoRelacionClick();
  void btnAsignarTipoNominaClick();
  void btnAsignarSalarioClick();
  void btnAsignarPagoPorHoraClick();

  // The ticks of the list, by employee key.
  bool Marcado(int AClaveEmpleado) const;
  void Marca(int AClaveEmpleado, bool marcado);
  // True while an apply step runs.
  bool Aplicando() const { return aplicando_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The apply loop: every ticked row in the list's order (by key, whatever
  // order the grid shows), the progress in the status bar, then "Fin del
  // Proceso"; the failures counted and told.
  void aplica(const QString& progreso, const std::function<bool(int clave)>& actualiza);
  // Sets one column of one employee; a failure logs under the context.
  bool actualiza(const char* columna, int clave, const QVariant& valor, const char* contexto);
  // "Aplicando <nombre> al registro: " as the progress.
  void asigna(const char* nombre, const std::function<bool(int clave)>& actualiza);
  void asignaCatalogo(const velora::employees::LineaCatalogo& linea, const char* falta, const char* nombre,
                      bool (TfrmHerramientasEmpleados::*update)(int, int));
  // Reconnects and, when that works, lists.
  void reconectaYLista();
  QSqlDatabase db() const;
  bool listaAbierta_ = false;
  bool aplicando_ = false;
  bool noExiste_ = false;  // the last failed update found its employee gone
};

extern QPointer<TfrmHerramientasEmpleados> frmHerramientasEmpleados;
