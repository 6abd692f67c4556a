#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The statements of the attendance reports, without widgets: each report's
// columns (the model's field names, in the grid's data order) with the
// expression behind each, its sources and its conditions. A window adds the
// employee filter's conditions and its order. Every value is a bound
// parameter: :FechaINI and :FechaFIN (dates; the incidences report takes
// :FechaINI and :FechaSiguiente, the day after the range, as time stamps).
namespace velora::reports {

struct Columna {
  QString campo;
  QString expresion;
};
using Columnas = std::vector<Columna>;

// "expresion As campo, ..." and the field names in order.
QString ListaSelect(const Columnas& columnas);
QStringList Campos(const Columnas& columnas);

// One line per employee and calendar date (and day row). The verdict inputs
// ConPlan, Festivo, TipoDia and Registros follow the shown columns; Status,
// Tipo and HorasTrabajadas are filled by the window while it copies.
Columnas ColumnasAsistencia();
QString CabezaAsistencia();  // select list, sources, "Where" and the date range, ending in "and "
QString OrdenAsistencia();

// The four per-day reports: one skeleton, a day condition each.
enum class PorDia { Puntualidad, TiempoExtra, TiempoLaborado, DiasIncompletos };
Columnas ColumnasPorDia(PorDia reporte);
// tipoIncompleto: the chosen item of the incomplete-day kind list (0 entry,
// 1 exit, 2 lunch start, 3 lunch end missing; -1 none); the other reports
// ignore it.
QString CabezaPorDia(PorDia reporte, int tipoIncompleto);
QString OrdenPorDia();

// Pieces of the per-day statements over "Fechas F" and "Empleados E": the
// incidence slots IA, IB, IC with their catalogue rows CIA, CIB, CIC; the
// plan row PD (with PM), its shift HP, the day row A and its shift H; and
// the nine incidence columns (key, short and long text of A, B and C).
QString FuentesIncidencias();
QString FuentesPlanYDia();
void IncidenciasPorSlot(Columnas& columnas);

// The incidences applied in the range, one line each.
Columnas ColumnasIncidencias();
QString CabezaIncidencias();
QString OrdenIncidencias();

}  // namespace velora::reports
