#pragma once
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "attendance/Openers.h"
#include "attendance/ScheduleRules.h"
#include "platform/Openers.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
class IntegerEdit;
class TopBar;
class UnsavedChanges;
}

// The attendance plan editor (caption "Plan de Asistencia"): the dated
// schedule employees follow. It lays a calendar's cycle or one shift over a
// range of dates, removes dates, keeps the group of calendars among which the
// punch engine detects a day's shift, and stores the plan. The plan's rows
// live in the window (cds, kept in the order of their planned entry) until
// "Guardar"; the grid below shows them grouped by year and month.
class TfraPlanAsistencia : public QWidget,
                           public velora::employees::PlanOpener,
                           public velora::attendance::CalendarOpener,
                           public velora::attendance::ShiftSourceOpener,
                           public velora::attendance::CalendarGroupOpener {
  Q_OBJECT
 public:
  explicit TfraPlanAsistencia(QWidget* parent = nullptr);
  ~TfraPlanAsistencia() override;

  QTabWidget* pcPlan;  // "Plan", "Detección Automática de Calendarios"
  // Page "Plan".
  velora::ui::TopBar* barra;
  QToolButton* btnAgregar;  // "Añade los días seleccionados"
  QToolButton* btnRemover;  // "Suprime los días seleccionados"
  QLabel* lblFuente;        // "Calendario: " or "Horario: " with key and description
  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  velora::ui::IntegerEdit* edClave;
  QLabel* lblClave;  // the key of the plan loaded; empty for a new one
  // Asks before changes not saved are lost (closing, loading, "Nuevo"):
  // the description, the detection, the days and the calendars.
  velora::ui::UnsavedChanges* cambios = nullptr;
  QLineEdit* edDescripcion;
  QToolButton* btnBuscarPlan;
  QToolButton* btnCalendario;  // "Basado en un Calendario  "
  QToolButton* btnHorario;     // "Basado en Horario  "
  QComboBox* cbAplicarA;       // "Todo", "Lunes" ... "Domingo"
  QCheckBox* chkGenerar;
  QSpinBox* edDias;  // 1 to 140
  velora::ui::DateEdit* dtDesde;  // "días a partir de"
  velora::ui::DateEdit* dtDe;
  velora::ui::DateEdit* dtA;
  QSpinBox* edDia;  // the cycle day of the range's first date, 1 to 140
  // Page "Detección Automática de Calendarios".
  QCheckBox* chkDeteccion;
  velora::grid::Grid* cxGridCalendarios;  // the 20 slots (cdsCalendarios)
  QAction* mnuSuprimirCalendario;
  // The plan.
  velora::grid::Grid* cxGrid;
  QToolButton* btnExcel;
  QToolButton* btnXML;
  QToolButton* btnTXT;
  QToolButton* btnHTML;

  // The source chosen for adding days: a shift or a calendar.
  int lClaveHorario = 0;
  int lClaveCalendario = 0;
  bool bHorario = false;
  bool bCalendario = false;
  // The range of the last add or remove.
  QDateTime SelectStartDate, SelectEndDate;
  bool bEditing = false;
  // The plan's rows, in the order of Entrada.
  std::vector<velora::attendance::PlanRow> cds;

  bool TraePlan(int AClavePlan) override;
  void TraeCalendario(int AClaveCalendario) override;
  void TraeHorario(int AClaveHorario, THorario& AHorario) override;
  bool SeRepite(int AClaveCalendario) override;
  velora::employees::CurrentRowList& cdsCalendarios() override;
  int SlotActual() override;

  void CreaColumnas();
  void CreaColumnasCalendarios();
  bool BuscaPlan(int AClavePlan);
  void AplicaCalendario(int AClaveCalendario);
  void AplicaHorario(const THorario& AHorario, int Dia);
  void SuprimeRango();
  void Remueve(int Dia);
  void Numera();
  int NumCalendarios() const;
  void LimpiaCalendarios();
  void Nuevo();
  int MaxPlan();
  bool ExistePlan(int AClavePlan);
  bool InsertPlan(int AClavePlan);
  bool UpdatePlan(int AClavePlan);
  bool DeletePlan(int AClavePlan);

  void btnAgregarClick();
  void btnRemoverClick();
  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnBuscarPlanClick();
  void btnCalendarioClick();
  void btnHorarioClick();
  void chkDeteccionClick();
  // A slot's "Sel. Calendario" button.
  void SelectCalendarioClick(int record);
  void mnuSuprimirCalendarioClick();

  // The range of the next add or remove, from "Generar" or "De" and "a".
  velora::attendance::DateRange Rango() const;
  int claveActual() const;
  // Shows the rows of cds in the grid ("binds" it again).
  void MuestraPlan();

 private:
  class Slots;
  std::unique_ptr<Slots> slots_;
  void fuente(bool calendario, int clave, const QString& descripcion);
};

extern QPointer<TfraPlanAsistencia> fraPlanAsistencia;
