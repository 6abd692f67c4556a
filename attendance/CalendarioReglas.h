#pragma once
// The calendar rules of the holiday and pay-period catalogues: pure
// functions on dates, no database.
#include <QDate>
#include <QString>
#include <vector>

namespace velora::attendance {

// The n-th Monday (Sunday) of a month; day 1 of the month when the month
// has no n-th one (n too large, or below 1).
QDate EnesimoLunes(int anio, int mes, int n);
QDate EnesimoDomingo(int anio, int mes, int n);

struct DiaFestivo {
  QDate fecha;
  QString descripcion;
};

// The official holidays of a year in the order they are stored: fixed dates
// before 2006, the Monday rules after; the change of the federal executive
// every sixth year (1 December, 1 October from 2024 on).
std::vector<DiaFestivo> FestivosOficiales(int anio);
// The customary days of a year offered for picking, by date.
std::vector<DiaFestivo> FestivosNoOficiales(int anio);

// Pay-period types, the index of the window's type list.
enum TipoPeriodo { PeriodoSemanal = 0, PeriodoQuincenal, PeriodoMensual, PeriodoCatorcenal, PeriodoEspecial };

struct OpcionesPeriodo {
  int diaInicial = 0;  // weekly: 0 Monday ... 6 Sunday
  QDate inicio;        // fourteen-day and special: the first period's start
  int dias = 5;        // special: days per period
};

struct Periodo {
  QDate inicio, fin;
  int numero = 0;
};

// The periods of a year and type: weekly from the first chosen weekday of
// 1-7 January; half-monthly two per month, both numbered by the month;
// monthly; fourteen days and special from the given start, while the start
// lies within the year. Empty for an unknown type or a length below 1.
std::vector<Periodo> GeneraPeriodos(int anio, int tipo, const OpcionesPeriodo& opciones);

}  // namespace velora::attendance
