#pragma once
#include <QString>
#include <QStringList>

#include "reports/Consultas.h"

// The statements of today's attendance, without widgets. Today and now are
// the parameters :Hoy (a date) and :Ahora (a wall-clock time stamp), both
// taken from the program's clock.
//
// Who is due: an employee with a plan and Status 0 whose shift today (the
// day row's kind, else the planned shift's) is Normal, with a plan row for
// today. Arrived: an entry punch today. Past the window: due, not arrived,
// and the planned entry plus the minutes after it within which an entry is
// still accepted lies before now.
namespace velora::reports {

// The four counts, in order: "PorAsistir", "YaLlegaron", "NoHanLlegado",
// "YaNoLlegaron"; one column each, not narrowed by the employee filter.
QStringList ConteosDelDia();

enum class ListaDelDia { YaLlegaron, NoHanLlegado, YaNoLlegaron };
// The list's columns; its head ends in "and " for the employee filter's
// conditions, then its order.
Columnas ColumnasDelDia(ListaDelDia lista);
QString CabezaDelDia(ListaDelDia lista);
QString OrdenDelDia();

}  // namespace velora::reports
