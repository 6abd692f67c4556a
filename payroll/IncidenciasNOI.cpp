/*
 * Turns rows of one employee and day into absence rows and into overtime totals per weekday, in
 * integer fixed-point arithmetic. CalculaFaltas judges each row by itself and reverses the result
 * at the end. CalculaHorasExtra instead relies on an employee's rows standing together, and passes
 * each day's minutes through HorasDeMinutos before adding them up.
 */
#include "payroll/IncidenciasNOI.h"

#include <algorithm>

namespace velora::payroll {
namespace {

constexpr int kTipoNormal = 0;
constexpr int kTipoFalta = 3;
constexpr Fijo kCien = 100 * kUnidad;

QString identifica(const DiaEmpleado& d, bool usarReferencia) {
  return usarReferencia ? d.Referencia : QString::number(d.ClaveEmpleado);
}

// Sunday 0 ... Saturday 6.
int diaDeLaSemana(const QDate& fecha) { return fecha.dayOfWeek() % 7; }

}  // namespace

// For 100 minutes the three choices give 10000, 15000 and 16667.
Fijo HorasDeMinutos(int minutos, Redondeo redondeo) {
  // Whole hours and the remainder as integer division does (towards zero).
  const int horas = minutos / 60;
  switch (redondeo) {
    case Redondeo::HorasCompletas:
      return Fijo(horas) * kUnidad;
    case Redondeo::MediasHoras:
      // Cuts down to the half hour: 89 minutes give 10000 and 90 give 15000.
      return Fijo(horas) * kUnidad + (minutos % 60 >= 30 ? kUnidad / 2 : 0);
    case Redondeo::ParteFraccionaria: {
      // m / 60 to the nearest ten-thousandth, halves away from zero.
      const Fijo doble = Fijo(minutos) * kUnidad * 2;
      // Adding 60, half the divisor, rounds to nearest. Negatives are negated first because
      // integer division drops towards zero.
      return doble >= 0 ? (doble + 60) / 120 : -((-doble + 60) / 120);
    }
  }
  return 0;
}

double ComoDoble(Fijo valor) { return double(valor) / double(kUnidad); }

std::vector<FilaFalta> CalculaFaltas(const std::vector<DiaEmpleado>& dias, const OpcionesFaltas& opciones) {
  std::vector<FilaFalta> filas;
  for (const DiaEmpleado& d : dias) {
    // Also drops days left at the default -1.
    if (d.TipoDia != kTipoNormal) continue;
    if (d.StatusEntrada != QLatin1String("N") && d.StatusSalida != QLatin1String("N")) continue;
    // Today and later days are not over: no punch missing yet.
    if (!d.Fecha.isValid() || !opciones.Hoy.isValid() || d.Fecha >= opciones.Hoy) continue;
    const bool sinIncidencia = d.ClaveIncidencia <= 0;
    // An empty TipoIncidencia never equals the absence type, so an incidence without a type
    // explains the day.
    const bool falta = d.ClaveIncidencia > 0 && d.TipoIncidencia == kTipoFalta;
    if (!sinIncidencia && !falta) continue;
    FilaFalta f;
    f.Referencia = identifica(d, opciones.UsarReferencia);
    f.TipoFalta = sinIncidencia ? opciones.Ausentismo : d.ClaveIncidencia;
    f.ClaveIncapacidad = f.TipoFalta;
    const Fijo porCien = d.PorCienFalta.value_or(0);
    // A null or zero percentage counts as 100 %, while 50 % (500000) is kept.
    f.PorCientFalta = sinIncidencia || porCien == 0 ? kCien : porCien;
    // "S" needs exactly 1.0000; null or another value gives "N".
    f.PagaEmpresa = d.PagaEmpresa.value_or(0) == kUnidad ? QStringLiteral("S") : QStringLiteral("N");
    f.PorCienEmpresa = d.PorCienEmpresa.value_or(0);
    f.CertificadoIMSS = d.CertificadoIMSS;
    f.PorCienIMSS = d.PorCienIMSS.value_or(0);
    f.FechaINI = f.FechaFIN = d.Fecha;
    f.Nombre = d.Nombre;
    filas.push_back(std::move(f));
  }
  // Each row goes before the one added before it.
  std::reverse(filas.begin(), filas.end());
  return filas;
}

std::vector<FilaHorasExtra> CalculaHorasExtra(const std::vector<DiaEmpleado>& dias, const OpcionesHorasExtra& opciones) {
  std::vector<FilaHorasExtra> filas;
  size_t i = 0;
  while (i < dias.size()) {
    const DiaEmpleado& d = dias[i];
    // Skips days until one has overtime, so an employee without any gets no row.
    if (d.TiempoExtraAutorizado < 1) {
      ++i;
      continue;
    }
    FilaHorasExtra f;
    f.Referencia = identifica(d, opciones.UsarReferencia);
    f.Semana = opciones.Semana;
    f.DiasPorSemana = opciones.DiasPorSemana;
    f.HorasPorDia = opciones.HorasPorDia;
    f.Nombre = d.Nombre;
    const int clave = d.ClaveEmpleado;
    // Takes the employee's remaining rows, days without overtime included, which set their weekday
    // to 0 instead of leaving it empty. In a range beyond one week equal weekdays add up, each day
    // rounded first: Mondays of 80 and 100 minutes in half hours give 10000 + 15000 = 25000.
    for (; i < dias.size() && dias[i].ClaveEmpleado == clave; ++i) {
      std::optional<Fijo>& dia = f.Dias[size_t(diaDeLaSemana(dias[i].Fecha))];
      dia = dia.value_or(0) + HorasDeMinutos(dias[i].TiempoExtraAutorizado, opciones.redondeo);
    }
    filas.push_back(std::move(f));
  }
  return filas;
}

}  // namespace velora::payroll
