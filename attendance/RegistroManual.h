#pragma once
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "attendance/ContextWidgets.h"
#include "attendance/PunchEngine.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class IntegerEdit;
class TimeEdit;
}

// Manual punches (caption "Registro Manual"): punches no terminal delivered,
// entered by hand for one employee (one punch, or the day's four planned
// punches), one punch at the same moment for a ticked set of employees, or
// every punch of a punch file. The window stores nothing itself: each punch
// goes to the punch engine with its origin, which files it into the
// employee's day. Page "Por Día" also shows the employee's plan, shift and
// times of the chosen day and the punches stored.
class TfraRegistroManual : public QWidget,
                           public velora::employees::EmployeeOpener,
                           public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  explicit TfraRegistroManual(QWidget* parent = nullptr, PunchEngine& engine = standardPunchEngine());
  ~TfraRegistroManual() override;

  // The employee filter of page "Por Rango" (the name matches the start of
  // the full name); all empty at creation.
  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }

  // The shift type of the day shown on page "Por Día" (-1: no shift) and its
  // planned times, as the last plan display left them.
  int lTipo = -1;
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;

  QTabWidget* pcRegistro;  // "Por Día", "Por Rango", "Por Archivo", "Mensajes"
  // Page "Por Día".
  velora::ui::IntegerEdit* edClaveEmpleado;
  QToolButton* btnSeleccionarEmpleado;  // "Seleccionar Empleado"
  QToolButton* btnFiltrarPorEmpleado;   // "Filtrar por Empleado"
  QLabel* lblClaveEmpleado;             // the employee loaded; empty: none
  QLabel* lblNombre;
  velora::ui::DateEdit* dtFecha;
  velora::ui::TimeEdit* dtHora;
  QCheckBox* chkGenerar;  // "Generar asistencia del día"
  QToolButton* btnAplicar;
  QLabel* lblDia;
  QLabel* lblPlan;
  QLabel* lblTipo;  // the shift; the engine's status text
  QGroupBox* gbHorario;
  QLabel* lblEntrada;
  QLabel* lblSalida;
  QLabel* lblEntradaComida;
  QLabel* lblSalidaComida;
  QLabel* lblTolerancia;
  QLabel* lblHorasPorTrabajar;
  QGroupBox* gbRegistro;
  QLabel* lblRegistroEntrada;
  QLabel* lblRegistroSalida;
  QLabel* lblRegistroEntradaComida;
  QLabel* lblRegistroSalidaComida;
  QLabel* lblRetardo;
  QLabel* lblHorasTrabajadas;
  velora::grid::Grid* cxGridChecadas;
  // Page "Por Rango".
  velora::ui::DateEdit* dtFechaRango;
  velora::ui::TimeEdit* dtHoraRango;
  QToolButton* btnGenerar;  // "Genera los registros"
  velora::grid::Grid* cxGridChecadasRango;
  QToolButton* btnFiltrar;
  QToolButton* btnRefrescar;
  QCheckBox* chkSel;
  velora::grid::Grid* cxGridEmpleados;  // "Sel" first
  // Page "Por Archivo".
  QToolButton* btnSeleccionarArchivo;
  QLabel* lblArchivo;
  QToolButton* btnLeerArchivo;  // "Leer registros del archivo"
  QLabel* lblProgreso;
  // Page "Mensajes".
  QPlainTextEdit* mmMensajes;

  // Loads the employee of page "Por Día" with the day's plan and punches; a
  // key Empleados lacks says so and keeps the employee shown.
  void TraeEmpleado(int AClaveEmpleado) override;
  // The plan, shift and times of the chosen day; sets lTipo and the planned
  // times.
  void TraePlan();
  bool OpenDataChecadas();
  bool OpenDataChecadasRango();
  bool OpenDataEmpleados();
  void Nuevo();

  void btnAplicarClick();
  void btnGenerarClick();
  void btnSeleccionarEmpleadoClick();
  void btnFiltrarPorEmpleadoClick();
  void btnFiltrarClick();
  void btnRefrescarClick();
  void chkSelClick();
  void btnSeleccionarArchivoClick();
  void btnLeerArchivoClick();

  // The employee of page "Por Día": the key label's number, 0 when none.
  int ClaveEmpleado() const;
  // The ticks of the employee list, by key.
  bool Marcado(int AClaveEmpleado) const;
  void Marca(int AClaveEmpleado, bool marcado);
  // True while a loop (the range or the file) runs.
  bool Ocupado() const { return ocupado_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TContextoChecada& contexto(StatusSink* estado);
  // A punch of the manual origin, unless it is stored already; false when it is.
  bool registraSiNueva(int clave, const QDateTime& checada, const TRecordTerminal& origen, int origenNumero);
  // Runs a loop with the window's commands disabled and closing refused.
  void corre(const std::function<void()>& trabajo);
  void listaError(const QString& contexto, const QString& error);
  void limpiaDia();

  PunchEngine& engine_;
  PlainTextEditMessages mensajes_;
  LabelStatus estadoTipo_;
  TContextoChecada contexto_;
  bool ocupado_ = false;
};

extern QPointer<TfraRegistroManual> fraRegistroManual;
