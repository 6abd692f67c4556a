#pragma once
#include <QString>

#include "reports/Consultas.h"

// The statement of the attendance pivot: one line per employee, calendar
// date and day row of the range, ordered by employee, date and shift. Status
// and Tipo are filled by the window (the day verdict) from ConPlan, Festivo
// and TipoDia, which follow the pivot's own columns. Values: :FechaINI and
// :FechaFIN (dates) and the employee filter's.
namespace velora::reports {

Columnas ColumnasPorColumna();
QString CabezaPorColumna();  // ends in "and "; the employee filter follows
QString OrdenPorColumna();

}  // namespace velora::reports
