#pragma once
#include <QPointer>
#include <QWidget>

#include "employees/Controles.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"
#include "reports/CalculoEstadisticas.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::reports {
class GraficaEstadisticas;
}

// The yearly statistics (caption "Estadísticas"): one measure of attendance
// of a year, by month, fortnight or week, for the whole company, an
// employee, a department, a position or a branch, as a grid of the periods
// with each one's share of the year and a bar chart. It reads the database
// only, through the open main connection.
class TfrmEstadisticas : public QWidget,
                         public velora::employees::EmployeeOpener,
                         public velora::employees::DepartmentOpener,
                         public velora::employees::PositionOpener,
                         public velora::employees::BranchOpener,
                         public velora::employees::EmployeeFilterOpener,
                         public velora::employees::ShownEmployeeOpener {
  Q_OBJECT
 public:
  explicit TfrmEstadisticas(QWidget* parent = nullptr);
  ~TfrmEstadisticas() override;

  // The employee of the General page (0: the whole company); the pickers
  // write it, and every run takes it again from the key label.
  velora::employees::EmployeeFilter filtro;
  int& fClaveEmpleado = filtro.fClaveEmpleado;

  QSpinBox* seAnio;
  QComboBox* cbTipoIncidencia;
  QComboBox* cbPeriodo;
  QToolButton* btnRefresh;
  QTabWidget* cxPageControl;
  QWidget* tsGeneral;
  QWidget* tsPorDepartamento;
  QWidget* tsPorPuesto;
  QWidget* tsPorSucursal;
  velora::employees::LineaCatalogo empleado;      // edClaveEmpleado, sbSeleccionaEmpleado, lblClaveEmpleado, lblNombre
  QToolButton* btnFiltrarPorEmpleado;
  velora::employees::LineaCatalogo departamento;  // ...Departamento, lblDescripcionDepartamento
  velora::employees::LineaCatalogo puesto;
  velora::employees::LineaCatalogo sucursal;
  QSplitter* divisor;
  velora::grid::Grid* cxIncidencias;
  velora::reports::GraficaEstadisticas* ChartIncidencias;

  void TraeEmpleado(int AClaveEmpleado) override;
  void TraeDepartamento(int AClaveDepartamento) override;
  void TraePuesto(int AClavePuesto) override;
  void TraeSucursal(int AClaveSucursal) override;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  int ClaveEmpleadoMostrada() const override;
  void NuevoEmpleado();

  // The run of the chosen measure.
  void btnRefreshClick();
  void sbSeleccionaEmpleadoClick();
  void btnFiltrarPorEmpleadoClick();
  void sbSeleccionaDepartamentoClick();
  void sbSeleccionaPuestosClick();
  void sbSeleccionaSucursalesClick();

  // The page shown, as the scope of a run.
  velora::reports::estadisticas::Alcance Alcance() const;

 private:
  void muestra(const velora::reports::estadisticas::Tabla& tabla);
  void calcula(velora::reports::estadisticas::Medida medida, velora::reports::estadisticas::Periodo periodo);
  void trae(const velora::employees::LineaCatalogo& linea, velora::employees::Catalogo catalogo, const char* noRegistrada,
            int clave);
};

extern QPointer<TfrmEstadisticas> frmEstadisticas;
