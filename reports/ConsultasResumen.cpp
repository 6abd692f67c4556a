/*
 * Builds the grouped statements of the summaries. ColumnasResumen is the base: CabezaResumen
 * renders its columns, OrdenResumen groups by their positions and CamposEnMinutos repeats some of
 * their names, so a change to the columns must be carried to the other three. A complete statement
 * is the head, then at least one filter condition, then the order text.
 */
#include "reports/ConsultasResumen.h"

#include "employees/FiltroEmpleado.h"

namespace velora::reports {
namespace {

// A total and an average of a minute expression.
void totalYPromedio(Columnas& c, const QString& total, const QString& promedio, const QString& x) {
  c.push_back({total, QStringLiteral("Sum(%1)").arg(x)});
  c.push_back({promedio, QStringLiteral("Avg(%1)").arg(x)});
}

}  // namespace

Columnas ColumnasResumen(Resumen r, bool opcion) {
  Columnas c{{QStringLiteral("ClaveEmpleado"), QStringLiteral("E.ClaveEmpleado")},
             {QStringLiteral("Nombre"), QLatin1Char('(') + employees::NombreCompleto(QStringLiteral("E.")) + QLatin1Char(')')}};
  switch (r) {
    case Resumen::TiempoLaborado:
      // Lunch is subtracted row by row before adding up: 540 minutes worked with 60 of lunch count
      // as 480. A row where either value is null is skipped by both Sum and Avg.
      totalYPromedio(c, QStringLiteral("MinutosTrabajados"), QStringLiteral("PorCienMinutosTrabajados"),
                     opcion ? QStringLiteral("A.MinutosTrabajados-A.MinutosDeComida")
                            : QStringLiteral("A.MinutosTrabajados"));
      break;
    case Resumen::Puntualidad:
      // Take days 12, 8 and 0 minutes late with a tolerance of 10. With the option there are 2
      // latenesses, 20 minutes in total and an average of 6; without it there is 1, with 2 minutes
      // and an average of 0. Punctual days enter the average as zeros. The Case in the count has
      // no else, so the other rows give null and are not counted.
      if (opcion) {
        c.push_back({QStringLiteral("Retardos"), QStringLiteral("Count(Case When A.Retardo > 0 Then 1 End)")});
        totalYPromedio(c, QStringLiteral("Horas"), QStringLiteral("PorCienHoras"), QStringLiteral("A.Retardo"));
      } else {
        // Lateness beyond the tolerance.
        c.push_back(
            {QStringLiteral("Retardos"), QStringLiteral("Count(Case When A.Retardo > A.Tolerancia Then 1 End)")});
        totalYPromedio(c, QStringLiteral("Horas"), QStringLiteral("PorCienHoras"),
                       QStringLiteral("Case When (A.Retardo > A.Tolerancia) Then (A.Retardo - A.Tolerancia) else 0 end"));
      }
      break;
    case Resumen::TiempoExtra:
      totalYPromedio(c, QStringLiteral("TiempoExtraAutorizado"), QStringLiteral("PorCienTiempoExtraAutorizado"),
                     QStringLiteral("A.TiempoExtraAutorizado"));
      break;
    case Resumen::Incidencias:
      c.push_back({QStringLiteral("ClaveIncidencia"), QStringLiteral("I.ClaveIncidencia")});
      c.push_back({QStringLiteral("DescripcionIncidenciaCorta"), QStringLiteral("CI.DescripcionIncidenciaCorta")});
      c.push_back({QStringLiteral("DescripcionIncidencia"), QStringLiteral("CI.DescripcionIncidencia")});
      c.push_back({QStringLiteral("NumIncidencias"), QStringLiteral("Count(*)")});
      break;
  }
  return c;
}

// The incidence range includes both end dates, whereas the other summaries stop before
// :FechaSiguiente, so a planned entry at 23:50 on the last day still belongs to the range.
QString CabezaResumen(Resumen r, bool opcion) {
  const QString select = QStringLiteral("Select ") + ListaSelect(ColumnasResumen(r, opcion)) + QLatin1Char(' ');
  if (r == Resumen::Incidencias)
    return select + QStringLiteral(
                        "From Incidencias I Left Outer Join Empleados E ON (I.ClaveEmpleado = E.ClaveEmpleado) "
                        "Left Outer Join CatalogoIncidencias CI ON (I.ClaveIncidencia = CI.ClaveIncidencia) "
                        "Where Cast(I.FechaIncidencia as Date) Between :FechaINI and :FechaFIN and ");
  return select + QStringLiteral(
                      "From Asistencia A Left Outer Join Empleados E ON (A.ClaveEmpleado = E.ClaveEmpleado) "
                      "Where coalesce(A.StatusEntrada, 'N') = 'S' and A.Entrada >= :FechaINI and "
                      "A.Entrada < :FechaSiguiente and ");
}

// The numbers are positions in the select list and must cover exactly the columns ahead of the
// aggregates: two, or five for incidences.
QString OrdenResumen(Resumen r) {
  return r == Resumen::Incidencias ? QStringLiteral(" Group By 1,2,3,4,5 Order By 1,2,3,4,5 ")
                                   : QStringLiteral(" Group By 1,2 Order By 1,2 ");
}

// Retardos and NumIncidencias are left out because they are counts, not minutes; the incidence
// summary therefore yields an empty list.
QStringList CamposEnMinutos(Resumen r) {
  switch (r) {
    case Resumen::TiempoLaborado: return {QStringLiteral("MinutosTrabajados"), QStringLiteral("PorCienMinutosTrabajados")};
    case Resumen::Puntualidad: return {QStringLiteral("Horas"), QStringLiteral("PorCienHoras")};
    case Resumen::TiempoExtra:
      return {QStringLiteral("TiempoExtraAutorizado"), QStringLiteral("PorCienTiempoExtraAutorizado")};
    case Resumen::Incidencias: break;
  }
  return {};
}

}  // namespace velora::reports
