#pragma once
#include <QString>

#include "reports/Consultas.h"

// The punch log's statement, without widgets: every stored punch of
// [:FechaINI, :FechaSiguiente) (time stamps, the day after the range's last
// at 00:00), oldest first, with what is known of its employee, terminal,
// type, verification, the employee's terminal-user settings and the
// download run that brought it in. A row whose station, type, run, zone or
// role is unknown is still listed, those columns empty.
namespace velora::reports {

// The 36 columns, in the model's order.
Columnas ColumnasChecadas();
QString SentenciaChecadas();

}  // namespace velora::reports
