/*
 * Builds the SQL of the yearly attendance statistics and does the arithmetic of the table that
 * shows them. SentenciaMedida and SentenciaIncidencias compose queries that give a period number
 * and an amount, grouped by period; Tabla takes pairs of that shape through PonValores and
 * PonIncidencias, and Cierra, called last, completes the total row. The period numbers start at 1
 * and select rows by position, so periodoDe, NumeroDePeriodos and Etiquetas must number the year
 * alike. Time sums leave the database in minutes and become hours in the table.
 */
#include "reports/CalculoEstadisticas.h"

namespace velora::reports::estadisticas {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const char* const kMeses[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The period of the date d, as the layout numbers its rows.
QString periodoDe(Periodo p, const QString& d) {
  switch (p) {
    case Periodo::Mensual: return QStringLiteral("EXTRACT(MONTH FROM %1)").arg(d);
    case Periodo::Quincenal:
      // Two halves per month, split after day 15: 15 March gives (3-1)*2+1 = 5 and 20 March gives
      // 6, the places of "1a de Mar" and "2a de Mar" in Etiquetas.
      return QStringLiteral("((EXTRACT(MONTH FROM %1)-1)*2) + (Case When EXTRACT(DAY FROM %1)>15 Then 2 Else 1 End)")
          .arg(d);
    case Periodo::Semanal: return QStringLiteral("EXTRACT(WEEK FROM %1)").arg(d);
  }
  return {};
}

QString columnaPeriodo(Periodo p) {
  switch (p) {
    case Periodo::Mensual: return QStringLiteral("Mes");
    case Periodo::Quincenal: return QStringLiteral("Quincena");
    case Periodo::Semanal: return QStringLiteral("Semana");
  }
  return {};
}

// The year of d as a range, so an index on d serves; or as the year's number.
QString anioDe(const QString& d, bool literal) {
  // The caller must bind what this choice names: :Anio alone, or :Inicio and :Fin. Fin is
  // excluded, so a whole year needs 1 January of the next one there.
  return literal ? QStringLiteral("EXTRACT(YEAR FROM %1) = :Anio").arg(d)
                 : QStringLiteral("%1 >= :Inicio And %1 < :Fin").arg(d);
}

// " And <condition>" of the scope; the employee's key is the counted row's.
QString condicionAlcance(Alcance a, bool conEmpleado, const QString& claveEmpleado) {
  // The text brings its own leading " And ", so an empty result can be appended as it is. The
  // department, position and branch conditions name E, so the query must join Empleados under that
  // alias. conEmpleado counts only in the general scope. The parameter names must match those of
  // ParametroAlcance.
  switch (a) {
    case Alcance::General:
      return conEmpleado ? QStringLiteral(" And %1 = :ClaveEmpleado").arg(claveEmpleado) : QString();
    case Alcance::PorDepartamento: return QStringLiteral(" And E.ClaveDepartamento = :ClaveDepartamento");
    case Alcance::PorPuesto: return QStringLiteral(" And E.ClavePuesto = :ClavePuesto");
    case Alcance::PorSucursal: return QStringLiteral(" And E.ClaveSucursal = :ClaveSucursal");
  }
  return {};
}

// Position 1 is the period expression, which must therefore stay the first column of each query
// this is appended to.
const QString kCola = QStringLiteral(" Group By 1 Order By 1");

// Whether the employee E holds an incidence of catalogue type `tipo` on the
// plan date PD.Fecha, in any slot.
QString incidenciaDeTipo(int tipo) {
  // A correlated subquery: the query around it must supply the aliases E and PD. The half-open day
  // range finds an incidence whatever time of day its date carries.
  return QStringLiteral(
             "Exists (Select 1 From Incidencias I Join CatalogoIncidencias CI On CI.ClaveIncidencia = "
             "I.ClaveIncidencia Where I.ClaveEmpleado = E.ClaveEmpleado And I.FechaIncidencia >= PD.Fecha And "
             "I.FechaIncidencia < PD.Fecha + 1 And CI.Tipo = %1)")
      .arg(tipo);
}

// Of the plan days without both punches, those whose day verdict is
// "Falta": an absence incidence, or none of the rules before the absence of
// a missing punch (a one-record attendance-control day with a punch, a
// sanction, a justified day, entry or exit, a vacation day).
QString veredictoFalta() {
  // A plan day may have no attendance row at all; its null status must read as 'N', or the
  // comparisons below would yield null and the day would drop out of the count.
  const QString se = QStringLiteral("coalesce(A.StatusEntrada, 'N')");
  const QString ss = QStringLiteral("coalesce(A.StatusSalida, 'N')");
  // Type 1 excuses a missing entry and type 2 a missing exit, so a day without either punch needs
  // both: with type 1 alone it remains an absence. Type 3 makes the day an absence even beside a
  // type that excuses it, but the one-record test comes first and rules the day out regardless.
  return QStringLiteral(
             "Not ((%1 = 'S' Or %2 = 'S') And coalesce(A.Tipo, H.Tipo, -1) = 2 And "
             "coalesce(HA.Registros, H.Registros, -1) = 1) And (%3 Or Not (%4 Or %5 Or (%6 And %7 And %1 = 'N' And "
             "%2 = 'N') Or (%6 And %1 = 'N' And %2 = 'S') Or (%7 And %1 = 'S' And %2 = 'N') Or %8))")
      .arg(se, ss, incidenciaDeTipo(3), incidenciaDeTipo(4), incidenciaDeTipo(0), incidenciaDeTipo(1),
           incidenciaDeTipo(2), incidenciaDeTipo(5));
}

}  // namespace

QStringList ItemsMedida() {
  return {s("Faltas o Ausentismo"), s("Número de Retardos"), s("Horas de labor"), s("Tiempo acumulado en Retados"),
          s("TiempoExtra")};
}

// In the order of the Periodo values: SufijoPeriodo picks its text from here by the enum's number.
QStringList ItemsPeriodo() { return {s("Mensual"), s("Quincenal"), s("Semanal")}; }

// Equals the number of labels in Etiquetas without the total; Tabla uses it as the bound of its
// period rows.
int NumeroDePeriodos(Periodo p) {
  switch (p) {
    case Periodo::Mensual: return 12;
    case Periodo::Quincenal: return 24;
    case Periodo::Semanal: return 54;
  }
  return 0;
}

// The total label must stay last, as Tabla treats its final row as the total.
QStringList Etiquetas(Periodo p) {
  QStringList e;
  switch (p) {
    case Periodo::Mensual:
      for (const char* m : kMeses) e << s(m);
      break;
    case Periodo::Quincenal:
      for (const char* m : kMeses) e << s("1a de ") + s(m) << s("2a de ") + s(m);
      break;
    case Periodo::Semanal:
      for (int n = 1; n <= 54; ++n) e << QString::number(n);
      break;
  }
  e << s("Total");
  return e;
}

QString CaptionPeriodo(Periodo p) { return columnaPeriodo(p); }

QString TituloMedida(Medida m) {
  switch (m) {
    case Medida::Faltas: return s("Faltas ");
    case Medida::Retardos: return s("Número de retardos ");
    case Medida::HorasDeLabor: return s("Horas de labor ");
    case Medida::TiempoEnRetardos: return s("Tiempo acumulado en retados ");
    case Medida::TiempoExtra: return s("Tiempo extra ");
  }
  return {};
}

QString SufijoPeriodo(Periodo p) { return QStringLiteral(" (%1) ").arg(ItemsPeriodo().value(int(p))); }

// Separates plain counts from sums of minutes; Tabla divides the latter by 60 and fills their
// total row differently.
bool EsConteo(Medida m) { return m == Medida::Faltas || m == Medida::Retardos; }

// Names the parameter that condicionAlcance put in the query, without the colon; empty when the
// scope adds no condition.
QString ParametroAlcance(Alcance a, bool conEmpleado) {
  switch (a) {
    case Alcance::General: return conEmpleado ? QStringLiteral("ClaveEmpleado") : QString();
    case Alcance::PorDepartamento: return QStringLiteral("ClaveDepartamento");
    case Alcance::PorPuesto: return QStringLiteral("ClavePuesto");
    case Alcance::PorSucursal: return QStringLiteral("ClaveSucursal");
  }
  return {};
}

Sentencia SentenciaMedida(Medida m, Periodo p, Alcance a, bool conEmpleado, bool literal) {
  if (m == Medida::Faltas) {
    // One line per plan date of each employee (and per day row of that
    // date) whose verdict is an absence; the day row joined by a range of its
    // date so the index serves.
    const QString d = QStringLiteral("PD.Fecha");
    // The attendance row's own type wins over that of the planned schedule. The conditions on
    // PD.Fecha discard employees without plan days despite the outer join, and the FES test drops
    // dates that have a holiday type. Today is left out, since :Hoy is an exclusive bound.
    return {QStringLiteral("Select %1 As %2, Count(*) As Faltas From Empleados E "
                           "Left Outer Join PlanAsistenciaDetalle PD On PD.ClavePlan = E.ClavePlan "
                           "Left Outer Join Asistencia A On A.ClaveEmpleado = E.ClaveEmpleado And "
                           "A.Fecha >= PD.Fecha And A.Fecha < PD.Fecha + 1 "
                           "Left Outer Join Festivos FES On FES.Fecha = PD.Fecha "
                           "Left Outer Join Horarios H On H.ClaveHorario = PD.ClaveHorario "
                           "Left Outer Join Horarios HA On HA.ClaveHorario = A.ClaveHorario "
                           "Where coalesce(A.Tipo, H.Tipo, -1) In (0, 2) And "
                           "(coalesce(A.StatusEntrada, 'N') = 'N' Or coalesce(A.StatusSalida, 'N') = 'N') And "
                           "coalesce(FES.Tipo, -1) = -1 And %3 And %4 < :Hoy%5 And %6")
                .arg(periodoDe(p, d), columnaPeriodo(p), anioDe(d, literal), d,
                     condicionAlcance(a, conEmpleado, QStringLiteral("E.ClaveEmpleado")), veredictoFalta()) +
                kCola,
            true};
  }
  // These measures are dated by the entry punch, so a row with a null Entrada fails the date
  // conditions and is not counted.
  const QString d = QStringLiteral("A.Entrada");
  QString valor, condicion;
  switch (m) {
    case Medida::Retardos:
      valor = QStringLiteral("Count(*) As Retardos");
      condicion = QStringLiteral("A.StatusEntrada = 'S' And A.Retardo > A.Tolerancia");
      break;
    case Medida::HorasDeLabor:
      valor = QStringLiteral("Sum(A.MinutosTrabajados - A.MinutosDeComida) As Minutos");
      condicion = QStringLiteral("A.StatusEntrada = 'S' And A.StatusSalida = 'S'");
      break;
    case Medida::TiempoEnRetardos:
      // The entry alone, in every layout and scope alike.
      valor = QStringLiteral("Sum(A.Retardo) As Minutos");
      condicion = QStringLiteral("A.StatusEntrada = 'S'");
      break;
    case Medida::TiempoExtra:
      valor = QStringLiteral("Sum(A.TiempoExtraAutorizado) As Minutos");
      condicion = QStringLiteral("A.StatusEntrada = 'S' And A.StatusSalida = 'S'");
      break;
    // Already answered above; listed so that the switch covers the measure.
    case Medida::Faltas: break;
  }
  // The late arrivals always join the employees; the sums only for a
  // department, position or branch.
  const bool conEmpleados = m == Medida::Retardos || a != Alcance::General;
  const QString fuentes = conEmpleados ? QStringLiteral(
                                             "From Asistencia A Left Outer Join Empleados E On E.ClaveEmpleado = "
                                             "A.ClaveEmpleado")
                                       : QStringLiteral("From Asistencia A");
  // One arg call with all the pieces replaces the markers in a single pass, so text inside a piece
  // is not taken for a marker.
  return {QStringLiteral("Select %1 As %2, %3 %4 Where %5 And %6 And %7 < :Hoy%8")
                  .arg(periodoDe(p, d), columnaPeriodo(p), valor, fuentes, condicion, anioDe(d, literal), d,
                       condicionAlcance(a, conEmpleado, QStringLiteral("A.ClaveEmpleado"))) +
              kCola,
          false};
}

Sentencia SentenciaIncidencias(Periodo p, Alcance a, bool conEmpleado, bool literal) {
  // Every incidence of the year, later days included, but the vacation days.
  const QString d = QStringLiteral("I.FechaIncidencia");
  // The coalesce keeps incidences with a null key: a bare null <> 200 would not be true and would
  // lose them. Unlike the measures, this query has no :Hoy to bind.
  return {QStringLiteral("Select %1 As %2, Count(*) As Cantidad From Incidencias I "
                         "Left Join CatalogoIncidencias CI On I.ClaveIncidencia = CI.ClaveIncidencia "
                         "Left Outer Join Empleados E On I.ClaveEmpleado = E.ClaveEmpleado "
                         "Where %3%4 And coalesce(I.ClaveIncidencia, -1) <> 200")
                  .arg(periodoDe(p, d), columnaPeriodo(p), anioDe(d, literal),
                       condicionAlcance(a, conEmpleado, QStringLiteral("I.ClaveEmpleado"))) +
              kCola,
          false};
}

Tabla::Tabla(Periodo p, Medida m) : periodo_(p), medida_(m) {
  for (const QString& e : Etiquetas(p)) filas_.push_back(Fila{e});
}

// Call it once per table: total_ adds up across calls while the rows are overwritten. For example,
// 600 and 1800 minutes in months 1 and 2 give 10 and 30 hours, which are 25 and 75 percent of 40.
void Tabla::PonValores(const std::vector<std::pair<int, double>>& filas) {
  const int n = NumeroDePeriodos(periodo_);
  const bool conteo = EsConteo(medida_);
  for (const auto& [periodo, valor] : filas) {
    // A period number without a row still enters the total, and so the base of the percentages.
    if (periodo >= 1 && periodo <= n) filas_[size_t(periodo - 1)].Valor = conteo ? valor : valor / 60.0;
    total_ += valor;
  }
  if (filas.empty()) return;
  if (conteo) {
    filas_.back().Valor = total_;
    // The total row is part of this loop and gets its 100 percent here: counts of 3 and 1 give 75,
    // 25 and 100. Rows at zero are skipped, which also avoids dividing by a zero total.
    for (Fila& f : filas_)
      if (f.Valor > 0) f.PorCien = f.Valor * 100 / total_;
    return;
  }
  const double horas = total_ / 60.0;
  // Rows that sum to zero leave the percentages untouched instead of dividing by zero.
  if (horas == 0) return;
  for (int i = 0; i < n; ++i)
    if (filas_[size_t(i)].Valor > 0) filas_[size_t(i)].PorCien = filas_[size_t(i)].Valor * 100 / horas;
}

void Tabla::PonIncidencias(const std::vector<std::pair<int, int>>& filas) {
  const int n = NumeroDePeriodos(periodo_);
  for (const auto& [periodo, cantidad] : filas) {
    if (periodo >= 1 && periodo <= n) filas_[size_t(periodo - 1)].Incidencias = cantidad;
    totalIncidencias_ += cantidad;
  }
}

// Must follow both loaders, as it copies their running totals. A count's total percentage is not
// set here; it comes from PonValores. For hours the total row always gets 100 percent and no
// incidences, even when nothing was loaded.
void Tabla::Cierra() {
  Fila& total = filas_.back();
  if (EsConteo(medida_)) {
    total.Valor = total_;
    total.Incidencias = totalIncidencias_;
  } else {
    total.Valor = total_ / 60.0;
    total.PorCien = 100;
    total.Incidencias = 0;
  }
}

// One value per period in the table's unit, a count or hours; the total row is left out.
std::vector<double> Tabla::Barras() const {
  std::vector<double> b;
  for (int i = 0; i < NumeroDePeriodos(periodo_); ++i) b.push_back(filas_[size_t(i)].Valor);
  return b;
}

}  // namespace velora::reports::estadisticas
