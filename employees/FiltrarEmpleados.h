#pragma once
#include <QPointer>

#include "employees/Controles.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"
#include "platform/HandOff.h"

class QLineEdit;
class QPushButton;

// The employee filter dialog (caption "Filtrar Empleados por..."): a key
// range, part of the name, and an attendance plan, department, position,
// branch and cost centre. "Aplicar filtro" writes them into the filter fields
// of the window that opened it (23 opener names; never fClaveEmpleado). A
// catalogue counts only when its lookup found it (by Enter in its key edit, a
// pick, or the opener's pre-fill): a key typed and not confirmed counts as 0.
class TfrmFiltrarEmpleados : public velora::ui::HandOffDialog,
                             public velora::employees::PlanOpener,
                             public velora::employees::DepartmentOpener,
                             public velora::employees::PositionOpener,
                             public velora::employees::BranchOpener,
                             public velora::employees::CostCentreOpener,
                             public velora::employees::EmployeeFilterDialog {
  Q_OBJECT
 public:
  explicit TfrmFiltrarEmpleados(QWidget* parent = nullptr);

  velora::ui::IntegerEdit* edClaveINI;  // "Clave de:"
  velora::ui::IntegerEdit* edClaveFIN;  // "a"
  QLineEdit* edNombre;
  velora::employees::LineaCatalogo Plan, Departamento, Puesto, Sucursal, CentroDeCosto;
  QPushButton* btnAplicarFiltro;

  // Key 0 empties the line; a key found shows it (key edit, key label,
  // description); a key not found empties the labels and says so, the key
  // edit keeping the number.
  bool TraePlan(int AClavePlan) override;
  void TraeDepartamento(int AClaveDepartamento) override;
  void TraePuesto(int AClavePuesto) override;
  void TraeSucursal(int AClaveSucursal) override;
  void TraeCentroDeCosto(int AClaveCentroDeCosto) override;

  // The opener's fields: key range and name, then the five lookups.
  void Prellena(const velora::employees::EmployeeFilter& filtro) override;
  // What "Aplicar filtro" hands over.
  velora::employees::EmployeeFilter Filtro() const;
  void btnAplicarFiltroClick();

  void btnSeleccionarPlanClick();
  void btnSeleccionarDepartamentoClick();
  void btnSeleccionarPuestoClick();
  void btnSeleccionarSucursalClick();
  void btnSeleccionarCentroDeCostoClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern QPointer<TfrmFiltrarEmpleados> frmFiltrarEmpleados;
