#pragma once
#include <QCloseEvent>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class IntegerEdit;
}

// Vacations (caption "Vacaciones"): vacation days registered and removed
// for one employee or the ticked employees of a block, each day charged to
// the chosen year of service while the employee's rule grants days for it,
// and the balance per year of service.
class TfrmVacaciones : public QWidget,
                       public velora::employees::EmployeeOpener,
                       public velora::employees::VacationsOpener,
                       public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  explicit TfrmVacaciones(QWidget* parent = nullptr);
  ~TfrmVacaciones() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  bool bActivarResultados = false;

  QToolButton* btnAplicar;   // "Aplicar Incidencia"
  QToolButton* btnSuprimir;  // "Suprimir Incidencia"
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QSpinBox* seAntiguedad;  // "Correspondientes al año de Antiguedad: "
  QTabWidget* pcPaginas;   // "Por Empleado", "Por Bloque de Empleados", "Vacaciones", "Resultados"
  QWidget* tsPorEmpleado;
  QWidget* tsPorBloque;
  QWidget* tsVacaciones;
  QWidget* tsResultados;
  velora::ui::IntegerEdit* edClaveEmpleado;
  QToolButton* btnSeleccionarEmpleado;
  QToolButton* btnFiltrarEmpleado;
  QLabel* lblClaveEmpleado;  // "  " + key
  QLabel* lblNombre;
  QLabel* lblReferencia;
  QLabel* lblRegla;
  QLabel* lblFechaDeContratacion;
  QLabel* lblAntiguedad;
  QLabel* imgFoto;
  velora::grid::Grid* cxGridSaldos;
  QToolButton* btnFiltrarUbicacion;
  QToolButton* btnRefrescarEmpleados;
  QCheckBox* chkSel;
  velora::grid::Grid* cxGridEmpleados;  // "Sel", "Status", then the employees
  velora::ui::DateEdit* dtDel;
  velora::ui::DateEdit* dtAl;
  QToolButton* btnRefrescarVacaciones;
  velora::grid::Grid* cxGridVacaciones;
  QPlainTextEdit* mmResultados;

  void TraeEmpleado(int AClaveEmpleado) override;
  bool OpenDataVacacionesPorEmpleado(int AClaveEmpleado) override;
  bool OpenDataEmpleados();
  bool OpenDataVacaciones(const QDate& FechaINI, const QDate& FechaFIN);
  void btnAplicarClick();
  void btnSuprimirClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Accion { Aplicar, Suprimir };
  void inicia(Accion accion);
  void individual(Accion accion);
  void bloque(Accion accion);
  // One employee's days; false when a day failed.
  void dias(Accion accion, int empleado, int record);
  void resultado(const QString& linea);
  bool ocupado_ = false;
};

extern QPointer<TfrmVacaciones> frmVacaciones;
