#pragma once
// The day status and the day type the daily review shows on each line (one
// employee, one calendar date, one day row when there is one), worked out
// from the line's values alone: no database, no widgets.
#include <QDate>
#include <QString>

namespace velora::attendance {

// What the rules read of a line.
struct LineaRevision {
  QDate Fecha;            // the calendar date of the line
  QDate Hoy;              // today's date
  bool conPlan = false;   // the employee's plan has a row for the date
  bool festivo = false;   // the date is a holiday
  QString SE, SA;         // entry and exit status of the day row: "S" or "N" ("N" without a row)
  int tipoDia = -1;       // the row's shift type, else its shift's, else the plan's shift's; -1 none
  int registros = 0;      // Registros of the row's shift, else of the plan's shift
  int IATipo = -1, IBTipo = -1, ICTipo = -1;  // types of the incidences in slots A-C; -1 none
  int ClaveIncidenciaA = 0;                   // the incidence key in slot A (200: a vacation day)
};

struct EstadoLinea {
  QString Status;  // "?", "Sin Plan", "Falta", "Asistencia", ... or empty
  QString Tipo;    // "Vacaciones", "Festivo", "Normal", ..., "Sin Plan"
};

// The status is the first rule that applies, in this order: a future date
// "?"; no plan row "Sin Plan"; a rest day with both punches "Descanso
// Trabajado"; a holiday without both "Festivo", with both "Festivo
// Trabajado"; a one-record attendance-control day with either punch
// "Asistencia"; an absence incidence "Falta"; a sanction "Sanción"; a
// justified day without both punches, or a justified entry and exit with
// neither, "Falta Justificada"; a justified entry with only the exit "Entrada
// Justificada"; a justified exit with only the entry "Salida Justificada"; a
// vacation incidence without both punches "Vacaciones"; a past Normal or attendance-control day without both punches "Falta"; both
// punches on a working day "Asistencia"; a rest day not worked "Descanso";
// else nothing (today, or an open day without both punches).
EstadoLinea EstadoDeLinea(const LineaRevision& linea);

}  // namespace velora::attendance
