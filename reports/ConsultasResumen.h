#pragma once
#include <QString>
#include <QStringList>

#include "reports/Consultas.h"

// The statements of the four summaries, without widgets: one line per
// employee (per employee and incidence type in the incidence summary) over
// a range. A window adds the employee filter's conditions and the grouping.
//
// Worked time, lateness and overtime count the day rows with an entry punch
// whose planned entry lies in [:FechaINI, :FechaSiguiente) (time stamps: the
// first day at 00:00 and the day after the last at 00:00). Their totals and
// averages come back as whole minutes (averages cut toward zero); the window
// writes them as hours and minutes in the same fields, so a month of full
// days reads "176:00". The incidence summary takes the dates :FechaINI and
// :FechaFIN.
namespace velora::reports {

enum class Resumen { TiempoLaborado, Puntualidad, TiempoExtra, Incidencias };

// `opcion` is the window's check box: "DescontarRetardos" (worked time less
// lunch) or "Sin Tolerancia" (every minute late counts); the others ignore it.
Columnas ColumnasResumen(Resumen resumen, bool opcion);
QString CabezaResumen(Resumen resumen, bool opcion);  // ends in "and "
QString OrdenResumen(Resumen resumen);
// The fields holding minutes that the window writes as hours and minutes.
QStringList CamposEnMinutos(Resumen resumen);

}  // namespace velora::reports
