#pragma once
#include <QDate>
#include <QPointer>
#include <QWidget>

#include "attendance/Openers.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"
#include "platform/PeriodOpeners.h"

class QAction;
class QComboBox;
class QLabel;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class TopBar;
}

// The daily attendance review (caption "Control de Asistencia"): one line
// per employee and calendar date of a pay period, with the day's shift, the
// punches filed in its four slots, the computed minutes, up to three
// incidences and a day status. From a line the user opens the employee's
// punch list, the day adjustment and the single-day incidence dialog, and
// sets the authorised overtime.
class TfraControlAsistencia : public QWidget,
                              public velora::employees::EmployeeFilterOpener,
                              public velora::ui::PeriodOpener,
                              public velora::attendance::IncidenceLineOpener {
  Q_OBJECT
 public:
  explicit TfraControlAsistencia(QWidget* parent = nullptr);
  ~TfraControlAsistencia() override;

  // The employee filter fields and the incidence filter; empty at creation.
  velora::employees::EmployeeFilter filtro;
  int fClaveIncidencia = 0;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  // The number of the pay period shown; 0: none, and the list stays empty.
  int NumPeriodo = 0;
  // The focused line, kept across a reload (1 when none).
  int xRecNo = 1;

  velora::ui::TopBar* barra;
  QToolButton* btnRefrescar;
  QToolButton* btnFiltrarEmpleado;   // "Filtrar por Empleado"
  QToolButton* btnFiltrarUbicacion;  // "Filtrar por ubicación"
  QToolButton* btnFiltrarPeriodo;    // "Filtrar por periodo"
  QLabel* lblPeriodo;
  QLabel* lblSinPeriodo;  // shown while no pay period is chosen
  QComboBox* cbTipoPeriodo;  // "Semanal", "Quincenal", "Mensual", "Catorcenal", "Especial"
  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  velora::grid::Grid* cxGrid;
  QToolButton* btnExcel;  // "Exporta Excel"
  QToolButton* btnXML;    // "Exporta XLM"
  QToolButton* btnTXT;    // "Exporta TXT"
  QToolButton* btnHTML;   // "Exporta HTML"
  QAction* actRefrescar;  // F5

  // The weekly period that holds today: its number and dates; none, or a
  // failed read, leaves NumPeriodo 0.
  void TraePeriodo();
  // Reads the lines of the range into the list; nothing while NumPeriodo is
  // 0 (lblSinPeriodo then says how to choose one). False after logging a
  // failed read (the list then empty).
  bool OpenDataRegistros(const QDate& AFechaINI, const QDate& AFechaFIN);
  // Stores a line's authorised overtime; false after logging a failure.
  bool UpdateTiempoExtra(int ANumAsistencia, int AMinutos);
  // The whole refresh: reconnect, then the list.
  void Refresca();

  void btnFiltrarEmpleadoClick();
  void btnFiltrarUbicacionClick();
  void btnFiltrarPeriodoClick();
  // The line buttons.
  void RegClick(int record);
  void AjusteClick(int record);
  void IncidenciaClick(int record, const QString& slot);
  // A line's authorised overtime edited to `minutos`.
  void TiempoExtraEditado(int record, int minutos);

  // The period picker's hand-over.
  void PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) override;
  void RepintaTipoPeriodo() override;
  void PonPeriodo(int ANumPeriodo, const QString& ALblPeriodo) override;
  // The incidence dialog's hand-over, into the focused line.
  void PonIncidenciaEnLinea(const QString& ASlot, int AClaveIncidencia, const QString& ACorta,
                            const QString& ADescripcion) override;

 private:
  bool cargando_ = false;  // the window itself changes the list
};

extern QPointer<TfraControlAsistencia> fraControlAsistencia;
