#pragma once
#include <QDate>
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>
#include <memory>

#include "attendance/EscrituraIncidencias.h"
#include "attendance/Openers.h"
#include "attendance/ReglasIncidencia.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QLineEdit;

namespace velora::grid {
class Grid;
}
namespace velora::attendance {
class PanelDatosNomina;
}
namespace velora::ui {
class ColorPanel;
class DateEdit;
class IntegerEdit;
}  // namespace velora::ui

// Applying incidences (caption "Aplicar Incidencias"): one incidence type of
// the catalogue applied to one employee or to the ticked employees of a
// block, for one day or every day of a range, in slot "A", "B" or "C", each
// day checked against the type's limits and written in its own transaction
// through the slot writer; or removed the same way. Every day's outcome is a
// line of the "Resultados" page.
class TfraAplicarIncidencias : public QWidget,
                               public velora::employees::EmployeeOpener,
                               public velora::employees::IncidencesOpener,
                               public velora::employees::EmployeeFilterOpener,
                               public velora::attendance::IncidenceOpener {
  Q_OBJECT
 public:
  explicit TfraAplicarIncidencias(QWidget* parent = nullptr);
  ~TfraAplicarIncidencias() override;

  // Set while an incidence is being loaded; a load that arrives meanwhile
  // is ignored.
  bool bEditing = false;
  // Set by every failure of a run that should bring "Resultados" forward.
  bool bActivarResultados = false;

  // Above the pages.
  QToolButton* btnAplicar;   // "Aplicar Incidencia"
  QToolButton* btnSuprimir;  // "Suprimir Incidencia"
  velora::ui::IntegerEdit* edClaveIncidencia;
  QToolButton* btnSeleccionarIncidencia;
  QToolButton* btnFiltrarIncidencia;
  QLabel* lblClaveIncidencia;  // "  " + key
  QLabel* lblDescripcion;
  velora::ui::ColorPanel* pnlDescripcionCorta;
  QLabel* lblTipo;
  QLabel* lblConSueldo;
  QComboBox* cbIncidencia;  // "A", "B", "C"
  QComboBox* cbModo;        // "Por día", "Por Período"
  QLabel* lblFecha;         // "Fecha" or "Aplicar del"
  velora::ui::DateEdit* dtFechaINI;
  QLabel* lblAl;
  velora::ui::DateEdit* dtFechaFIN;
  // The chosen type's limits (display only), remarks and payroll data.
  QTabWidget* pcDatos;
  QLabel* lblMaxAnual;
  QLabel* lblMaxMensual;
  QLabel* lblMaxQuincenal;
  QLabel* lblMaxSemanal;
  QLabel* lblMaxConsecutivos;
  QListWidget* clbDias;
  QPlainTextEdit* mmObservaciones;
  velora::attendance::PanelDatosNomina* pnlDatosNomina;  // "DatosNOI"

  // The pages: "Por Empleado", "Por Bloque de Empleados", "Incidencias",
  // "Resultados".
  QTabWidget* pcPaginas;
  QWidget* tsPorEmpleado;
  QWidget* tsPorBloque;
  QWidget* tsIncidencias;
  QWidget* tsResultados;
  velora::ui::IntegerEdit* edClaveEmpleado;
  QToolButton* btnSeleccionarEmpleado;
  QToolButton* btnFiltrarEmpleado;
  QLabel* lblClaveEmpleado;  // "  " + key
  QLabel* lblNombre;
  QLabel* lblReferencia;
  QLabel* lblDepartamento;
  QLabel* lblPlan;
  QLabel* imgFoto;
  velora::grid::Grid* cxGridIncidenciasEmpleado;
  QToolButton* btnFiltrarUbicacion;
  QToolButton* btnRefrescarEmpleados;
  QCheckBox* chkSel;
  velora::grid::Grid* cxGridEmpleados;  // "Sel", "Status", then the employees
  velora::ui::DateEdit* dtDel;
  velora::ui::DateEdit* dtAl;
  QToolButton* btnRefrescarIncidencias;
  velora::grid::Grid* cxGridIncidencias;
  QPlainTextEdit* mmResultados;

  // The hand-off protocol.
  void TraeEmpleado(int AClaveEmpleado) override;
  bool OpenDataIncidenciasPorEmpleado(int AClaveEmpleado) override;
  void TraeIncidencia(int AClaveIncidencia) override;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro_; }

  void btnAplicarClick();
  void btnSuprimirClick();
  void GuardarIndividual(int AClaveIncidencia, const QString& Incidencia);
  void GuardarPorBloque(int AClaveIncidencia, const QString& Incidencia);
  void SuprimirIndividual(int AClaveIncidencia, const QString& Incidencia);
  void SuprimirPorBloque(int AClaveIncidencia, const QString& Incidencia);
  bool OpenDataEmpleados();
  bool OpenDataIncidencias(const QDate& FechaINI, const QDate& FechaFIN);
  void TraeFoto(int AClaveEmpleado);
  // Clears the incidence panel (the weekday ticks stay).
  void Nuevo();

  void chkSelClick();
  void cbModoChange();
  void btnFiltrarUbicacionClick();
  void btnRefrescarEmpleadosClick();

  // The check the runs ask before each day; by default each run reads the
  // type's limits and each employee's rows once (LimitesDeCorrida).
  void setLimitCheck(velora::attendance::LimitCheck* check) { check_ = check; }

 private:
  QSqlDatabase db() const;
  enum class Accion { Aplicar, Suprimir };
  void inicia(Accion accion);
  // One employee's days of the run.
  void dias(Accion accion, int clave, int empleado, const QString& slot, bool bloque, int record);
  void individual(Accion accion, int clave, const QString& slot);
  void bloque(Accion accion, int clave, const QString& slot);
  void resultado(const QString& linea);
  velora::attendance::ValoresIncidencia valores() const;

  velora::employees::EmployeeFilter filtro_;
  velora::attendance::LimitCheck* check_ = nullptr;  // given by a test, else none
  std::unique_ptr<velora::attendance::LimitesDeCorrida> corrida_;  // the running application's own
};

extern QPointer<TfraAplicarIncidencias> fraAplicarIncidencias;
