#pragma once
#include <QString>

#include "attendance/PunchRecords.h"
#include "platform/Openers.h"

// What the schedule, incidence and vacation-rule pickers call on the windows
// that open them, beside the plan and rule operations of platform/Openers.h
// (PlanOpener, RuleOpener). As there, an opener inherits the interfaces its
// names are served for, and a window lacking one gets no call (the dialog
// logs "Opcion sin referencia"). Every operation takes the chosen key and
// shows the entry in the opener; a key the opener cannot find is its own
// business.
namespace velora::attendance {

// TraeCalendario: a shift calendar; the calendar editor loads it, the plan
// editor takes it as the source of the days it adds.
class CalendarOpener {
 public:
  virtual ~CalendarOpener() = default;
  virtual void TraeCalendario(int AClaveCalendario) = 0;
};

// TraeHorarioSelect: the calendar editor places the shift on its focused day.
class ShiftPlacementOpener {
 public:
  virtual ~ShiftPlacementOpener() = default;
  virtual void TraeHorarioSelect(int AClaveHorario) = 0;
};

// TraeHorario: the plan editor takes the shift as the source of the days it
// adds and fills the record with it (ID -1 when there is no such shift).
class ShiftSourceOpener {
 public:
  virtual ~ShiftSourceOpener() = default;
  virtual void TraeHorario(int AClaveHorario, THorario& AHorario) = 0;
};

// TraeHorario: the day adjustment puts the shift on the employee's day.
class DayShiftOpener {
 public:
  virtual ~DayShiftOpener() = default;
  virtual void TraeHorario(int AClaveHorario) = 0;
};

// The plan editor's calendar group: SeRepite tells whether a calendar is in
// one of its slots already; the pick list then fills cdsCalendarios' current
// row (ClaveCalendario, DescripcionCalendario), the slot whose button cell
// opened it, whose ID (1-20) SlotActual gives.
class CalendarGroupOpener {
 public:
  virtual ~CalendarGroupOpener() = default;
  virtual bool SeRepite(int AClaveCalendario) = 0;
  virtual employees::CurrentRowList& cdsCalendarios() = 0;
  virtual int SlotActual() = 0;
};

// TraeIncidencia: an incidence type of the catalogue.
class IncidenceOpener {
 public:
  virtual ~IncidenceOpener() = default;
  virtual void TraeIncidencia(int AClaveIncidencia) = 0;
};

// GuardarIncidencia: the time card stores the incidence in the slot ("A")
// of its day when its rules allow; true when stored.
class IncidenceSlotOpener {
 public:
  virtual ~IncidenceSlotOpener() = default;
  virtual bool GuardarIncidencia(int AClaveIncidencia, const QString& ASlot) = 0;
};

// The daily review's current line (the one whose incidence button opened
// the single-day incidence dialog): the dialog writes the slot's ("A", "B"
// or "C") short description, description and key into it after applying an
// incidence, and empty ones (key 0) after removing it.
class IncidenceLineOpener {
 public:
  virtual ~IncidenceLineOpener() = default;
  virtual void PonIncidenciaEnLinea(const QString& ASlot, int AClaveIncidencia, const QString& ACorta,
                                    const QString& ADescripcion) = 0;
};

}  // namespace velora::attendance
