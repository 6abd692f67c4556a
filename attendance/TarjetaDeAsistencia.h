#pragma once
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "attendance/Openers.h"
#include "attendance/TarjetaDatos.h"
#include "platform/Openers.h"

class QLabel;
class QToolButton;

namespace velora::attendance {
class LimitCheck;
}
namespace velora::grid {
class Grid;
}
namespace velora::report {
class MemoryDataSet;
class PrintMenu;
class Report;
class TemplateStore;
}  // namespace velora::report
namespace velora::ui {
class TimeEdit;
class UnsavedChanges;
class ColorPanel;
class DateEdit;
class IntegerEdit;
}  // namespace velora::ui

// The time card (caption "Tarjeta de Asistencia"): one employee's date, plan
// against punches. On it overtime is authorized, the day's slot-"A"
// incidence applied within its limits or removed, the day adjusted and the
// card printed, with or without the photo.
class TfrmTarjetaDeAsistencia : public QWidget,
                                public velora::employees::EmployeeOpener,
                                public velora::employees::TimeCardOpener,
                                public velora::attendance::IncidenceSlotOpener,
                                public velora::attendance::IncidenceOpener {
  Q_OBJECT
 public:
  explicit TfrmTarjetaDeAsistencia(QWidget* parent = nullptr);
  ~TfrmTarjetaDeAsistencia() override;

  velora::ui::IntegerEdit* edClaveEmpleado;
  QLabel* lblClaveEmpleado;  // the employee shown; empty: none
  QLabel* lblNombre;
  QToolButton* btnFiltrarEmpleado;
  QToolButton* btnSeleccionarEmpleado;
  velora::ui::DateEdit* dtFecha;
  QLabel* lblTipo;
  QToolButton* btnSeleccionarIncidencia;
  QLabel* lblClaveIncidencia;
  QLabel* lblDescripcionIncidencia;
  velora::ui::ColorPanel* pnlDescripcionCorta;
  QLabel* lblReferencia;
  QLabel* lblRFC;
  QLabel* lblCURP;
  QLabel* lblClaveHorario;
  QLabel* lblDescripcionHorario;
  QToolButton* btnReportes;  // "Reportes de Asistencia"
  QToolButton* btnSuprimirIncidencia;
  QLabel* lblEntradaPlan;
  QLabel* lblEntrada;
  QLabel* lblSalidaPlan;
  QLabel* lblSalida;
  QLabel* lblComidaInicioPlan;
  QLabel* lblComidaInicio;
  QLabel* lblComidaFinPlan;
  QLabel* lblComidaFin;
  QToolButton* btnAjustar;
  QLabel* lblTiempoLaborado;
  QLabel* lblTiempoExtra;
  velora::ui::TimeEdit* teTiempoExtraAutorizado;
  QToolButton* btnAnterior;
  QToolButton* btnSiguiente;
  QToolButton* btnGuardar;
  velora::grid::Grid* cxGridChecadas;

  // The hand-off protocol.
  void TraeEmpleado(int AClaveEmpleado) override;
  void TraePlan() override;
  void OpenDataChecadas() override;
  bool GuardarIncidencia(int AClaveIncidencia, const QString& Incidencia) override;
  void TraeIncidencia(int AClaveIncidencia) override;

  void Nuevo();
  void SetData();
  bool UpdateTiempoExtra(int NumAsistencia, int TiempoExtra);
  void btnGuardarClick();
  void btnSuprimirIncidenciaClick();
  void btnAjustarClick();

  // The lines of the day query and the one shown.
  const std::vector<velora::attendance::LineaTarjeta>& lineas() const { return lineas_; }
  int lineaActual() const { return actual_; }
  // The two print layouts: with the photo (-27) and without (-28).
  velora::report::PrintMenu* menuReportes() const { return menu_; }
  velora::report::Report* reporte(bool conFoto) const;

  // The limit check GuardarIncidencia asks (the connection's by default).
  void setLimitCheck(velora::attendance::LimitCheck* check) { check_ = check; }

 private:
  int clave() const;
  bool preparaReporte(bool conFoto);
  std::unique_ptr<velora::attendance::LimitCheck> checkPropio_;
  velora::attendance::LimitCheck* check_ = nullptr;
  std::optional<velora::attendance::EmpleadoTarjeta> empleado_;
  std::vector<velora::attendance::LineaTarjeta> lineas_;
  int actual_ = -1;
  // Asks before an authorised overtime not saved is lost (closing, another
  // employee, date or shift of the day).
  velora::ui::UnsavedChanges* cambios_ = nullptr;
  QDate fechaMostrada_;
  std::unique_ptr<velora::report::TemplateStore> tienda_;
  std::unique_ptr<velora::report::Report> conFoto_, sinFoto_;
  std::unique_ptr<velora::report::MemoryDataSet> datos_;
  velora::report::PrintMenu* menu_ = nullptr;
};

extern QPointer<TfrmTarjetaDeAsistencia> frmTarjetaDeAsistencia;
