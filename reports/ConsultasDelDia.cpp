/*
 * Builds the SQL text for today's attendance: four one-column counts and three employee lists. The
 * counts start from Empleados, while the lists start from the date table and borrow the incidence,
 * plan and day sources of the per-day reports, whose aliases the expressions here depend on.
 * Columns are appended in the order the grid reads them. Nothing is run here: the caller binds
 * :Hoy, and also :Ahora where the closed window is tested.
 */
#include "reports/ConsultasDelDia.h"

#include "employees/FiltroEmpleado.h"

namespace velora::reports {
namespace {

QString s(const char* texto) { return QString::fromUtf8(texto); }

// The shift kind of today (0 Normal) and the entry status.
const char* const kTipo = "coalesce(A.Tipo, HP.Tipo, -1) = 0";
// An employee without a day row has a null status after the outer join; the coalesce reads it as
// 'N', so he counts as not arrived instead of dropping out of the comparison.
const char* const kSinEntrada = "coalesce(A.StatusEntrada, 'N') = 'N'";

// The planned entry (the day row's, else today's plan date at the planned
// shift's time) plus the acceptance minutes, before now. Without either
// entry it is null and the window never closes.
const char* const kVentanaCerrada =
    "dateadd(coalesce(A.EntradaDespues, HP.EntradaDespues, 0) minute to case when (A.Entrada is null) then "
    "dateadd(Extract(hour from HP.Entrada)*60 + Extract(minute from HP.Entrada) minute to cast(PD.Fecha as "
    "timestamp)) else A.Entrada end)<:Ahora";

// Joins the fragments without parentheses, so one holding a bare "or" must bring its own. No " and
// " is left at the end; callers that need one add it.
QString condiciones(std::initializer_list<const char*> partes) {
  QStringList c;
  for (const char* p : partes) c << s(p);
  return c.join(QStringLiteral(" and "));
}

void agrega(Columnas& c, const QString& campo, const QString& expresion) { c.push_back({campo, expresion}); }
void agrega(Columnas& c, const char* campo, const QString& expresion) { c.push_back({s(campo), expresion}); }
void agrega(Columnas& c, const char* campo, const char* expresion) { c.push_back({s(campo), s(expresion)}); }

const char* const kPunches[] = {"Entrada", "Salida", "EntradaComida", "SalidaComida"};

void cabeza(Columnas& c) {
  agrega(c, "Fecha", "F.Fecha");
  agrega(c, "ClaveEmpleado", "E.ClaveEmpleado");
  agrega(c, "Nombre", employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "NumAsistencia", "coalesce(A.NumAsistencia, 0)");
}
void tiposIncidencia(Columnas& c) {
  agrega(c, "IATipo", "coalesce(IA.Tipo, -1)");
  agrega(c, "IBTipo", "coalesce(IB.Tipo, -1)");
  agrega(c, "ICTipo", "coalesce(IC.Tipo, -1)");
}
void estados(Columnas& c) {
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Status") + QLatin1String(p),
           QStringLiteral("Trim(coalesce(A.Status%1, 'N'))").arg(QLatin1String(p)));
}
void cola(Columnas& c) {
  IncidenciasPorSlot(c);
  agrega(c, "ControlDeRetardos", "E.ControlDeRetardos");
  agrega(c, "NumeroDeRetardos", "E.NumeroDeRetardos");
}

}  // namespace

QStringList ConteosDelDia() {
  const QString de = s(
      "From Empleados E Left Outer Join PlanAsistenciaDetalle PD ON (E.ClavePlan = PD.ClavePlan and PD.Fecha = :Hoy) "
      "Left Outer Join Asistencia A ON (E.ClaveEmpleado = A.ClaveEmpleado and Cast(A.Fecha as Date) = :Hoy) "
      "Left Outer Join Horarios HP ON (PD.ClaveHorario = HP.ClaveHorario) Where ");
  // Counts joined rows, which equals employees as long as nobody has two plan rows or two day rows
  // for today.
  const auto conteo = [&de](const char* columna, const QString& donde) {
    return QStringLiteral("Select Count(E.ClaveEmpleado) As %1 ").arg(QLatin1String(columna)) + de + donde;
  };
  // Shared by the last two counts, so the fourth selects a subset of the third: the same people,
  // narrowed by the closed window.
  const QString noHanLlegado =
      condiciones({"E.ClavePlan > 0", "E.Status=0", kTipo, kSinEntrada, "PD.Fecha = :Hoy"});
  return {conteo("PorAsistir", condiciones({"E.ClavePlan > 0", "E.Status=0", kTipo, "PD.Fecha = :Hoy"})),
          conteo("YaLlegaron", condiciones({"coalesce(A.NumAsistencia, 0) > 0", "E.Status=0", kTipo,
                                            "coalesce(A.StatusEntrada, 'N') = 'S'", "PD.Fecha = :Hoy"})),
          conteo("NoHanLlegado", noHanLlegado),
          conteo("YaNoLlegaron", noHanLlegado + QStringLiteral(" and ") + s(kVentanaCerrada))};
}

// The bare punch names change source by list: A.Entrada and its siblings for those who arrived,
// with the plan beside them as PlanEntrada and so on, but HP.Entrada for the other two lists.
Columnas ColumnasDelDia(ListaDelDia lista) {
  Columnas c;
  cabeza(c);
  if (lista == ListaDelDia::YaLlegaron) {
    // A punch shows when its slot was punched.
    for (const char* p : kPunches)
      agrega(c, QStringLiteral("Registro") + QLatin1String(p),
             QStringLiteral("Case When A.Status%1 = 'S' Then A.Registro%1 End").arg(QLatin1String(p)));
    tiposIncidencia(c);
    // Durations as whole minutes.
    for (const char* m :
         {"MinutosTrabajados", "MinutosDeComida", "TiempoExtra", "TiempoExtraAutorizado", "Retardo", "Tolerancia"})
      agrega(c, m, QStringLiteral("coalesce(A.%1, 0)").arg(QLatin1String(m)));
    estados(c);
    agrega(c, "ClaveHorario", "coalesce(A.ClaveHorario, PD.ClaveHorario, 0)");
    for (const char* p : kPunches) agrega(c, p, QStringLiteral("A.") + QLatin1String(p));
    for (const char* p : kPunches)
      agrega(c, QStringLiteral("Plan") + QLatin1String(p), QStringLiteral("HP.") + QLatin1String(p));
    cola(c);
    return c;
  }
  tiposIncidencia(c);
  agrega(c, "ClaveHorario", "HP.ClaveHorario");
  agrega(c, "DescripcionHorario", "HP.DescripcionHorario");
  for (const char* p : kPunches) agrega(c, p, QStringLiteral("HP.") + QLatin1String(p));
  agrega(c, "Tolerancia", "coalesce(HP.Tolerancia, 0)");
  if (lista == ListaDelDia::YaNoLlegaron) {
    estados(c);
    // The suffix keeps the field name unique, since ClaveHorario above already holds the planned
    // shift; this one prefers the day row's shift and falls back to 0.
    agrega(c, "ClaveHorario_1", "coalesce(A.ClaveHorario, PD.ClaveHorario, 0)");
  }
  cola(c);
  return c;
}

QString CabezaDelDia(ListaDelDia lista) {
  QString donde;
  switch (lista) {
    case ListaDelDia::YaLlegaron: donde = condiciones({"F.Fecha = :Hoy", "coalesce(A.StatusEntrada, 'N') = 'S'"}); break;
    case ListaDelDia::NoHanLlegado:
      donde = condiciones({"E.ClavePlan > 0", "E.Status=0", "F.Fecha = :Hoy", kTipo, kSinEntrada});
      break;
    case ListaDelDia::YaNoLlegaron:
      // A shift planned for 08:30 gives 8*60 + 30 = 510 minutes after midnight; with
      // EntradaDespues 15 the window ends at 08:45. The comparison is strict, so at 08:45:00 the
      // employee is not listed yet.
      donde = condiciones({"E.ClavePlan > 0", "E.Status=0", kTipo, kSinEntrada, "F.Fecha = :Hoy", kVentanaCerrada});
      break;
  }
  // The join on 1 = 1 pairs dates with employees, and F.Fecha = :Hoy cuts that to today; without a
  // row for today in Fechas the list is empty. The trailing "and " obliges the caller to append a
  // condition.
  return QStringLiteral("Select ") + ListaSelect(ColumnasDelDia(lista)) +
         s(" From Fechas F Left Outer Join Empleados E ON (1 = 1) ") + FuentesIncidencias() + FuentesPlanYDia() +
         QStringLiteral("Where ") + donde + QStringLiteral(" and ");
}

QString OrdenDelDia() { return s(" Order By E.ClaveEmpleado, F.Fecha "); }

}  // namespace velora::reports
