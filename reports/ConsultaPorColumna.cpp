/*
 * Builds an attendance statement as a head and an ending, with room for the employee filter
 * between them. The columns are expressions over table aliases; the joins behind those come partly
 * from FuentesIncidencias and FuentesPlanYDia and partly from the head itself, so columns and
 * joins have to change together. Dates are crossed with employees, which gives a day without
 * punches a line of its own.
 */
#include "reports/ConsultaPorColumna.h"

#include "employees/FiltroEmpleado.h"

namespace velora::reports {
namespace {

void agrega(Columnas& c, const QString& campo, const QString& expresion) { c.push_back({campo, expresion}); }
void agrega(Columnas& c, const char* campo, const char* expresion) {
  c.push_back({QString::fromLatin1(campo), QString::fromLatin1(expresion)});
}

const char* const kPunches[] = {"Entrada", "Salida", "EntradaComida", "SalidaComida"};

}  // namespace

Columnas ColumnasPorColumna() {
  Columnas c;
  agrega(c, "Fecha", "F.Fecha");
  agrega(c, "ClaveEmpleado", "E.ClaveEmpleado");
  agrega(c, QStringLiteral("Nombre"), employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "ClavePlan", "E.ClavePlan");
  agrega(c, "DescripcionPlan", "PM.DescripcionPlan");
  // Typed nulls keep the places of Status and Tipo in the result; the Cast gives them a text type,
  // which a bare Null lacks.
  agrega(c, "Status", "Cast(Null As VarChar(30))");
  agrega(c, "Tipo", "Cast(Null As VarChar(30))");
  agrega(c, "NumAsistencia", "Coalesce(A.NumAsistencia, 0)");
  // The Case has no Else, so a punch whose status isn't 'S' comes out null even if a time is
  // stored.
  for (const char* p : kPunches) {
    const QString n = QLatin1String(p);
    agrega(c, QStringLiteral("Registro") + n,
           QStringLiteral("Case When A.Status%1 = 'S' Then A.Registro%1 End").arg(n));
  }
  // A slot without an incidence reads -1, which keeps it apart from a stored type 0.
  for (const char* slot : {"A", "B", "C"})
    agrega(c, QStringLiteral("I%1Tipo").arg(QLatin1String(slot)),
           QStringLiteral("Coalesce(CI%1.Tipo, -1)").arg(QLatin1String(slot)));
  for (const char* m :
       {"MinutosTrabajados", "MinutosDeComida", "TiempoExtra", "TiempoExtraAutorizado", "Retardo", "Tolerancia"})
    agrega(c, QLatin1String(m), QStringLiteral("Coalesce(A.%1, 0)").arg(QLatin1String(m)));
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Status") + QLatin1String(p),
           QStringLiteral("Trim(Coalesce(A.Status%1, 'N'))").arg(QLatin1String(p)));
  // The day row's shift wins over the planned one: 7 in A and 3 in PD gives 7, null in A and 3 in
  // PD gives 3, and neither gives 0.
  agrega(c, "ClaveHorario", "Coalesce(A.ClaveHorario, PD.ClaveHorario, 0)");
  agrega(c, "DescripcionHorario", "Coalesce(H.DescripcionHorario, HP.DescripcionHorario, '')");
  // These times come from the day row alone and are null without one; the planned shift's times
  // follow under the Plan names.
  for (const char* p : kPunches) agrega(c, QLatin1String(p), QStringLiteral("A.") + QLatin1String(p));
  // The suffix keeps the result names unique. This key is read from the joined plan row, so it is
  // null when the employee's own key finds no plan.
  agrega(c, "ClavePlan_1", "PM.ClavePlan");
  agrega(c, "DescripcionPlan_1", "PM.DescripcionPlan");
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Plan") + QLatin1String(p), QStringLiteral("HP.") + QLatin1String(p));
  IncidenciasPorSlot(c);
  agrega(c, "ClaveDepartamento", "E.ClaveDepartamento");
  agrega(c, "DescripcionDepartamento", "D.DescripcionDepartamento");
  agrega(c, "ClavePuesto", "E.ClavePuesto");
  agrega(c, "DescripcionPuesto", "P.DescripcionPuesto");
  agrega(c, "ClaveCentroDeCosto", "E.ClaveCentroDeCosto");
  agrega(c, "DescripcionCentroDeCosto", "CC.DescripcionCentroDeCosto");
  agrega(c, "ClaveSucursal", "E.ClaveSucursal");
  agrega(c, "DescripcionSucursal", "S.DescripcionSucursal");
  agrega(c, "ControlDeRetardos", "E.ControlDeRetardos");
  agrega(c, "NumeroDeRetardos", "E.NumeroDeRetardos");
  agrega(c, "ObservacionesA", "IA.Observaciones");
  agrega(c, "ObservacionesB", "IB.Observaciones");
  agrega(c, "ObservacionesC", "IC.Observaciones");
  // What the day verdict reads besides the columns above.
  agrega(c, "ConPlan", "Coalesce(PD.ClavePlan, 0)");
  agrega(c, "Festivo", "Coalesce(FES.Tipo, -1)");
  agrega(c, "TipoDia", "Coalesce(A.Tipo, H.Tipo, HP.Tipo, -1)");
  return c;
}

// Both end dates are included. Ten employees over seven dates give at least 70 lines before the
// filter, but a date absent from Fechas gives none.
QString CabezaPorColumna() {
  return QStringLiteral("Select ") + ListaSelect(ColumnasPorColumna()) +
         QStringLiteral(" From Fechas F Left Join Festivos FES On FES.Fecha = F.Fecha Cross Join Empleados E ") +
         FuentesIncidencias() + FuentesPlanYDia() +
         QStringLiteral("Left Join Departamentos D On D.ClaveDepartamento = E.ClaveDepartamento "
                        "Left Join Puestos P On P.ClavePuesto = E.ClavePuesto "
                        "Left Join CentrosDeCosto CC On CC.ClaveCentroDeCosto = E.ClaveCentroDeCosto "
                        "Left Join Sucursales S On S.ClaveSucursal = E.ClaveSucursal "
                        "Where F.Fecha Between :FechaINI and :FechaFIN and ");
}

QString OrdenPorColumna() {
  return QStringLiteral(" Order By E.ClaveEmpleado, F.Fecha, HP.Entrada, Coalesce(A.NumAsistencia, 0) ");
}

}  // namespace velora::reports
