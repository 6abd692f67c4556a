/*
 * Computes holiday dates and pay periods for a year using QDate arithmetic alone, keeping no state
 * between calls. The holiday lists mix fixed dates with weekday rules, which go through one month
 * scan. Period generation switches on the type: month-based types are built in place, while those
 * of constant length share one loop that steps from a start date.
 */
#include "attendance/CalendarioReglas.h"

namespace velora::attendance {
namespace {

// The count rises only on matching weekdays, so the third Monday of November 2024 passes the 4th
// and 11th and returns the 18th. It is at least 1 at its first comparison, so an n of 0 or less
// never matches and falls through to day 1.
QDate enesimo(int anio, int mes, int n, int diaSemana) {
  const QDate primero(anio, mes, 1);
  int cuenta = 0;
  for (QDate d = primero; d.month() == mes; d = d.addDays(1))
    if (d.dayOfWeek() == diaSemana && ++cuenta == n) return d;
  return primero;
}

std::vector<Periodo> seguidos(int anio, QDate inicio, int dias) {
  std::vector<Periodo> out;
  // A length of 0 would never advance the start and the loop below would not end.
  if (dias < 1 || !inicio.isValid()) return out;
  // Only the start is tested against the year, so the last period may run into the next: 14 days
  // from 5 January 2024 give 26 periods, the last from 20 December to 2 January 2025.
  for (int n = 1; inicio.year() <= anio; ++n, inicio = inicio.addDays(dias))
    out.push_back({inicio, inicio.addDays(dias - 1), n});
  return out;
}

}  // namespace

QDate EnesimoLunes(int anio, int mes, int n) { return enesimo(anio, mes, n, Qt::Monday); }
QDate EnesimoDomingo(int anio, int mes, int n) { return enesimo(anio, mes, n, Qt::Sunday); }

// The switch years differ: in 2006 Constitution Day already falls on Monday 6 February, while
// Juárez stays on 21 March.
std::vector<DiaFestivo> FestivosOficiales(int y) {
  std::vector<DiaFestivo> out{
      {QDate(y, 1, 1), QStringLiteral("Inicio de año")},
      {y < 2006 ? QDate(y, 2, 5) : EnesimoLunes(y, 2, 1), QStringLiteral("Día de la Constitución")},
      {y <= 2006 ? QDate(y, 3, 21) : EnesimoLunes(y, 3, 3),
       QStringLiteral("Natalicio de Don Benito Juárez (Inicia la Primavera)")},
      {QDate(y, 5, 1), QStringLiteral("Día del Trabajo")},
      {QDate(y, 9, 16), QStringLiteral("Inicio del Movimiento de Independencia")},
      {y < 2006 ? QDate(y, 11, 20) : EnesimoLunes(y, 11, 3), QStringLiteral("Inicio de la Revolución Mexicana")},
      {QDate(y, 12, 25), QStringLiteral("Navidad")},
  };
  // Every sixth year since 1958, also before it; the term has begun on
  // 1 October since 2024.
  if ((y - 1958) % 6 == 0)
    out.push_back({y < 2024 ? QDate(y, 12, 1) : QDate(y, 10, 1), QStringLiteral("Transmisión del Poder Ejecutivo Federal")});
  // The handover is appended last, so the list is not in date order in those years.
  return out;
}

std::vector<DiaFestivo> FestivosNoOficiales(int y) {
  return {
      {QDate(y, 1, 6), QStringLiteral("Día de Reyes")},
      {QDate(y, 2, 2), QStringLiteral("Día de la Candelaria")},
      {QDate(y, 2, 14), QStringLiteral("Día del amor y la amistad")},
      {QDate(y, 2, 24), QStringLiteral("Día de la bandera")},
      {QDate(y, 3, 18), QStringLiteral("Expropiación Petrolera")},
      {QDate(y, 4, 30), QStringLiteral("Día del niño")},
      {QDate(y, 5, 5), QStringLiteral("Batalla de Puebla")},
      {QDate(y, 5, 10), QStringLiteral("Día de la Madre")},
      {QDate(y, 5, 15), QStringLiteral("Día del Maestro")},
      {EnesimoDomingo(y, 6, 2), QStringLiteral("Día del Padre")},
      {QDate(y, 10, 12), QStringLiteral("Descubrimiento de América")},
      {QDate(y, 11, 1), QStringLiteral("Día de Muertos")},
      {QDate(y, 11, 2), QStringLiteral("Día de Muertos")},
      {QDate(y, 12, 12), QStringLiteral("Día de la Virgen de Guadalupe")},
  };
}

std::vector<Periodo> GeneraPeriodos(int anio, int tipo, const OpcionesPeriodo& o) {
  std::vector<Periodo> out;
  switch (tipo) {
    case PeriodoSemanal: {
      QDate d(anio, 1, 1);
      // Qt numbers Monday as 1, hence the +1. The limit of seven steps ends the search even when
      // diaInicial matches no weekday.
      for (int i = 0; i < 7 && d.dayOfWeek() != o.diaInicial + 1; ++i) d = d.addDays(1);
      return seguidos(anio, d, 7);
    }
    case PeriodoQuincenal:
      for (int m = 1; m <= 12; ++m) {
        const QDate primero(anio, m, 1);
        out.push_back({primero, QDate(anio, m, 15), m});
        // Stepping back from the next month's first day handles month lengths and leap years.
        out.push_back({QDate(anio, m, 16), primero.addMonths(1).addDays(-1), m});
      }
      return out;
    case PeriodoMensual:
      for (int m = 1; m <= 12; ++m) {
        const QDate primero(anio, m, 1);
        out.push_back({primero, primero.addMonths(1).addDays(-1), m});
      }
      return out;
    case PeriodoCatorcenal: return seguidos(anio, o.inicio, 14);
    case PeriodoEspecial: return seguidos(anio, o.inicio, o.dias);
    default: return out;
  }
}

}  // namespace velora::attendance
