/*
 * Builds the SQL of the attendance, per-day and incidences reports. Each report has a list of
 * columns, a head that selects them and ends in "and ", and an ending with the order; the employee
 * filter goes between the last two. The attendance and per-day heads share one skeleton, the
 * calendar crossed with the employees and then the incidence, plan and day-row joins, whereas the
 * incidences report starts from the stored incidences. The column expressions depend on the
 * aliases of those joins, so a column can only be used in a head that joins its table.
 */
#include "reports/Consultas.h"

#include "employees/FiltroEmpleado.h"

namespace velora::reports {
namespace {

// Reads UTF-8 because some of the literals hold accents, such as 'Automática'.
QString s(const char* texto) { return QString::fromUtf8(texto); }

const char* const kSlots[] = {"A", "B", "C"};

// The incidence slots of an employee and calendar date, each with its
// catalogue row. A time stamp of the date is matched by a range, so the
// index on (employee, date) serves.
QString fuentesIncidencias() {
  // Each pass adds two joins under the slot's own aliases; slot A gives IA and CIA. The single arg
  // call fills every %1, the quoted one included, which is what ties IA to the incidences marked
  // 'A'. The date and employee come from F and E, so this text has to follow the calendar part.
  // Two incidences in the same slot and date would double the line.
  QString t;
  for (const char* slot : kSlots)
    t += QStringLiteral(
             "Left Join Incidencias I%1 On I%1.ClaveEmpleado = E.ClaveEmpleado And I%1.Incidencia = '%1' And "
             "I%1.FechaIncidencia >= F.Fecha And I%1.FechaIncidencia < F.Fecha + 1 "
             "Left Join CatalogoIncidencias CI%1 On CI%1.ClaveIncidencia = I%1.ClaveIncidencia ")
             .arg(QLatin1String(slot));
  return t;
}

// The order matters: HP needs the plan row PD, and H needs the day row A. HP is thus the planned
// shift and H the one recorded for the day, and the columns that choose between them try H first.
// A is matched by a range because its Fecha may carry a time, while PD.Fecha is compared for
// equality.
QString fuentesPlanYDia() {
  return s("Left Join PlanAsistenciaMaestro PM On PM.ClavePlan = E.ClavePlan "
           "Left Join PlanAsistenciaDetalle PD On PD.ClavePlan = E.ClavePlan And PD.Fecha = F.Fecha "
           "Left Join Horarios HP On HP.ClaveHorario = PD.ClaveHorario "
           "Left Join Asistencia A On A.ClaveEmpleado = E.ClaveEmpleado And A.Fecha >= F.Fecha And "
           "A.Fecha < F.Fecha + 1 "
           "Left Join Horarios H On H.ClaveHorario = A.ClaveHorario ");
}

// Every employee on every date of the calendar table.
QString fuentesCalendario() {
  // A date absent from Fechas yields no line for anybody, even if punches exist for it, because
  // the other tables are only joined to this product.
  return s("From Fechas F Left Join Festivos FES On FES.Fecha = F.Fecha Cross Join Empleados E ");
}

void agrega(Columnas& c, const QString& campo, const QString& expresion) { c.push_back({campo, expresion}); }
void agrega(Columnas& c, const char* campo, const char* expresion) { c.push_back({s(campo), s(expresion)}); }

const char* const kPunches[] = {"Entrada", "Salida", "EntradaComida", "SalidaComida"};

// These columns need the aliases that fuentesIncidencias sets. A slot without an incidence leaves
// its three columns null.
void incidenciasPorSlot(Columnas& c) {
  for (const char* slot : kSlots) {
    const QString l = QLatin1String(slot);
    agrega(c, QStringLiteral("ClaveIncidencia") + l, QStringLiteral("I%1.ClaveIncidencia").arg(l));
    agrega(c, QStringLiteral("DescripcionIncidenciaCorta") + l, QStringLiteral("CI%1.DescripcionIncidenciaCorta").arg(l));
    agrega(c, QStringLiteral("DescripcionIncidencia") + l, QStringLiteral("CI%1.DescripcionIncidencia").arg(l));
  }
}

void planeados(Columnas& c) {
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Plan") + QLatin1String(p), QStringLiteral("HP.") + QLatin1String(p));
}

}  // namespace

// The pairs become, for example, "F.Fecha As Fecha, E.ClaveEmpleado As ClaveEmpleado". Names
// aren't quoted, so each has to be a plain SQL identifier, and unique within the list if the
// column is to be found by name.
QString ListaSelect(const Columnas& columnas) {
  QStringList partes;
  partes.reserve(qsizetype(columnas.size()));
  for (const Columna& c : columnas) partes << c.expresion + QStringLiteral(" As ") + c.campo;
  return partes.join(QStringLiteral(", "));
}

// Keeps the order of ListaSelect, so name i belongs to column i of the result.
QStringList Campos(const Columnas& columnas) {
  QStringList campos;
  for (const Columna& c : columnas) campos << c.campo;
  return campos;
}

// ---------------------------------------------------------------------------
// Attendance report.

Columnas ColumnasAsistencia() {
  // The order of these calls is the order of the result's columns.
  Columnas c;
  agrega(c, "Fecha", "F.Fecha");
  agrega(c, "Referencia", "E.Referencia");
  agrega(c, "ClaveEmpleado", "E.ClaveEmpleado");
  agrega(c, QStringLiteral("Nombre"), employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "ClavePlan", "E.ClavePlan");
  agrega(c, "DescripcionPlan", "PM.DescripcionPlan");
  // Nulls cast to text reserve the places of Status and Tipo, as HorasTrabajadas does further
  // down; the statement computes none of the three.
  agrega(c, "Status", "Cast(Null As VarChar(30))");
  agrega(c, "Tipo", "Cast(Null As VarChar(30))");
  agrega(c, "NumAsistencia", "Coalesce(A.NumAsistencia, 0)");
  // A registered time counts only with status 'S'; with any other status, or without a day row,
  // the column is null.
  for (const char* p : kPunches) {
    const QString n = QLatin1String(p);
    agrega(c, QStringLiteral("Registro") + n,
           QStringLiteral("Case When A.Status%1 = 'S' Then A.Registro%1 End").arg(n));
  }
  for (const char* slot : kSlots)
    agrega(c, QStringLiteral("I%1Tipo").arg(QLatin1String(slot)),
           QStringLiteral("Coalesce(CI%1.Tipo, -1)").arg(QLatin1String(slot)));
  // Left without Coalesce, unlike the durations after it: without a day row this one is null and
  // those are 0.
  agrega(c, "MinutosTrabajados", "A.MinutosTrabajados");
  agrega(c, "HorasTrabajadas", "Cast(Null As VarChar(20))");
  for (const char* m : {"MinutosDeComida", "TiempoExtra", "TiempoExtraAutorizado", "Retardo", "Tolerancia"})
    agrega(c, QLatin1String(m), QStringLiteral("Coalesce(A.%1, 0)").arg(QLatin1String(m)));
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Status") + QLatin1String(p),
           QStringLiteral("Trim(Coalesce(A.Status%1, 'N'))").arg(QLatin1String(p)));
  // Falls back from the day row to the plan and then to 0, so a line without any shift still has a
  // key.
  agrega(c, "ClaveHorario", "Coalesce(A.ClaveHorario, PD.ClaveHorario, 0)");
  agrega(c, "DescripcionHorario", "Coalesce(H.DescripcionHorario, HP.DescripcionHorario, '')");
  // The planned time of a slot: the day row's when punched, else the plan
  // row's date at the planned shift's time.
  for (const char* p : kPunches)
    agrega(c, QLatin1String(p),
           QStringLiteral("Case When A.Status%1 = 'S' Then A.%1 When Coalesce(PD.ClavePlan, 0) > 0 Then "
                          "PD.Fecha + Cast(HP.%1 As Time) End")
               .arg(QLatin1String(p)));
  agrega(c, "ClavePlan_1", "PM.ClavePlan");
  agrega(c, "DescripcionPlan_1", "PM.DescripcionPlan");
  planeados(c);
  incidenciasPorSlot(c);
  agrega(c, "ClaveDepartamento", "E.ClaveDepartamento");
  agrega(c, "DescripcionDepartamento", "D.DescripcionDepartamento");
  agrega(c, "ClavePuesto", "E.ClavePuesto");
  agrega(c, "DescripcionPuesto", "P.DescripcionPuesto");
  agrega(c, "ClaveCentroDeCosto", "E.ClaveCentroDeCosto");
  agrega(c, "DescripcionCentroDeCosto", "CC.DescripcionCentroDeCosto");
  agrega(c, "ClaveSucursal", "E.ClaveSucursal");
  agrega(c, "DescripcionSucursal", "S.DescripcionSucursal");
  for (const char* e : {"ControlDeRetardos", "NumeroDeRetardos", "TiempoExtraAntes", "TiempoExtraDespues"})
    agrega(c, QLatin1String(e), QStringLiteral("E.") + QLatin1String(e));
  agrega(c, "ObservacionesA", "IA.Observaciones");
  agrega(c, "ObservacionesB", "IB.Observaciones");
  agrega(c, "ObservacionesC", "IC.Observaciones");
  // What the day verdict reads besides the columns above.
  agrega(c, "ConPlan", "Coalesce(PD.ClavePlan, 0)");
  agrega(c, "Festivo", "Coalesce(FES.Tipo, -1)");
  agrega(c, "TipoDia", "Coalesce(A.Tipo, H.Tipo, HP.Tipo, -1)");
  // -1 means that neither the recorded nor the planned shift gives a number, which keeps it apart
  // from a real 0.
  agrega(c, "Registros", "Coalesce(H.Registros, HP.Registros, -1)");
  return c;
}

QString CabezaAsistencia() {
  return QStringLiteral("Select ") + ListaSelect(ColumnasAsistencia()) + QLatin1Char(' ') + fuentesCalendario() +
         fuentesIncidencias() + fuentesPlanYDia() +
         s("Left Join Departamentos D On D.ClaveDepartamento = E.ClaveDepartamento "
           "Left Join Puestos P On P.ClavePuesto = E.ClavePuesto "
           "Left Join CentrosDeCosto CC On CC.ClaveCentroDeCosto = E.ClaveCentroDeCosto "
           "Left Join Sucursales S On S.ClaveSucursal = E.ClaveSucursal "
           "Where F.Fecha Between :FechaINI and :FechaFIN and ");
}

// HP.Entrada puts several planned shifts of one date in the order of their starting times.
QString OrdenAsistencia() { return s(" Order By E.ClaveEmpleado, F.Fecha, HP.Entrada "); }

// ---------------------------------------------------------------------------
// Per-day reports.

Columnas ColumnasPorDia(PorDia r) {
  // Marks the two reports that repeat the overtime figures under further names.
  const bool extra = r == PorDia::TiempoExtra || r == PorDia::DiasIncompletos;
  const QString empleado =
      QStringLiteral("Cast(E.ClaveEmpleado As VarChar(8)) || ' ' || ") + employees::NombreCompleto(QStringLiteral("E."));
  Columnas c;
  agrega(c, "Fecha", "F.Fecha");
  agrega(c, "ClaveEmpleado", "E.ClaveEmpleado");
  if (r != PorDia::TiempoLaborado) agrega(c, QStringLiteral("Nombre"), employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "ClavePlan", "E.ClavePlan");
  agrega(c, "DescripcionPlan", "PM.DescripcionPlan");
  // Key and name in one text: employee 27 gives "27 " followed by the name. Nombre stands before
  // this column in the other reports but after it in TiempoLaborado, so positions differ from
  // report to report.
  if (r != PorDia::Puntualidad) agrega(c, QStringLiteral("Empleado"), empleado);
  if (r == PorDia::TiempoLaborado) agrega(c, QStringLiteral("Nombre"), employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "NumAsistencia", "Coalesce(A.NumAsistencia, 0)");
  // The times are taken as stored, without the status test that ColumnasAsistencia applies.
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Registro") + QLatin1String(p), QStringLiteral("A.Registro") + QLatin1String(p));
  // This is the type of the incidence row itself, not that of its catalogue row as in
  // ColumnasAsistencia, though the column names are the same.
  for (const char* slot : kSlots)
    agrega(c, QStringLiteral("I%1Tipo").arg(QLatin1String(slot)),
           QStringLiteral("Coalesce(I%1.Tipo, -1)").arg(QLatin1String(slot)));
  // Durations as whole minutes.
  const auto minutos = [&c](const char* campo) {
    agrega(c, QLatin1String(campo), QStringLiteral("Coalesce(A.%1, 0)").arg(QLatin1String(campo)));
  };
  if (r == PorDia::TiempoLaborado) {
    // Whole minutes elapsed, the rest cut off, whereas MinutosEntreChecadas counts the change of
    // clock minute. From 08:00:50 to 08:02:10 there are 80 seconds, so this gives 1 and the other
    // 2.
    agrega(c, "TiempoEntreChecadas", "DateDiff(second, A.RegistroEntrada, A.RegistroSalida) / 60");
    agrega(c, "TiempoTrabajado", "Coalesce(A.MinutosTrabajados, 0)");
    agrega(c, "MinutosEntreChecadas", "DateDiff(minute, A.RegistroEntrada, A.RegistroSalida)");
  }
  for (const char* m : {"MinutosTrabajados", "MinutosDeComida", "TiempoExtra", "TiempoExtraAutorizado"}) minutos(m);
  if (extra) {
    // The same two day-row values as above under other names; the suffix _1 avoids a repeated
    // column name.
    agrega(c, "MinutosExtra", "Coalesce(A.TiempoExtra, 0)");
    agrega(c, "MinutosExtraAutorizados", "Coalesce(A.TiempoExtraAutorizado, 0)");
    agrega(c, "TiempoExtraAutorizado_1", "Coalesce(A.TiempoExtraAutorizado, 0)");
  }
  minutos("Retardo");
  minutos("Tolerancia");
  for (const char* p : kPunches)
    agrega(c, QStringLiteral("Status") + QLatin1String(p),
           QStringLiteral("Trim(Coalesce(A.Status%1, 'N'))").arg(QLatin1String(p)));
  agrega(c, "ClaveHorario", "Coalesce(A.ClaveHorario, PD.ClaveHorario, 0)");
  // The first branch that holds decides. With entry at 08:00 and a tolerance of 10, a punch at
  // 07:58 is 'A Tiempo', one with a Retardo of 6 is 'Tolerancia' and one with 15 is 'Retrasado'. A
  // null Entrada makes the first test unknown, so the later ones decide. Trim removes blanks that
  // may pad the shorter texts.
  if (r == PorDia::Puntualidad)
    agrega(c, "StatusPuntualidad",
           "Trim(Case When A.RegistroEntrada <= A.Entrada Then 'A Tiempo' When A.Retardo > 0 And A.Retardo <= "
           "A.Tolerancia Then 'Tolerancia' Else 'Retrasado' End)");
  for (const char* p : kPunches) agrega(c, QLatin1String(p), QStringLiteral("A.") + QLatin1String(p));
  planeados(c);
  incidenciasPorSlot(c);
  agrega(c, "ControlDeRetardos", "E.ControlDeRetardos");
  agrega(c, "NumeroDeRetardos", "E.NumeroDeRetardos");
  return c;
}

// Only DiasIncompletos reads tipoIncompleto. Each condition ends in "and " because the date range
// follows it directly. Testing a status for 'S' also drops the dates without a day row, although
// the join itself keeps them.
QString CabezaPorDia(PorDia r, int tipoIncompleto) {
  QString condicion;
  switch (r) {
    case PorDia::Puntualidad: condicion = s("Coalesce(A.StatusEntrada, 'N') = 'S' and "); break;
    case PorDia::TiempoExtra:
      condicion = s("Coalesce(A.StatusEntrada, 'N') = 'S' and Coalesce(A.StatusSalida, 'N') = 'S' and "
                    "Coalesce(A.TiempoExtraAutorizado, 0) > 0 and ");
      break;
    case PorDia::TiempoLaborado:
      condicion = s("Coalesce(A.StatusEntrada, 'N') = 'S' and Coalesce(A.StatusSalida, 'N') = 'S' and ");
      break;
    case PorDia::DiasIncompletos: {
      // A day without any shift counts as Normal.
      condicion = s("Coalesce(A.Tipo, H.Tipo, HP.Tipo, 0) = 0 and ");
      // Indexed by tipoIncompleto: 0 lacks the entry, 1 the exit, 2 the meal entry and 3 the meal
      // exit. In each the opposite punch must exist, so 1 asks for StatusEntrada 'S' and
      // StatusSalida 'N', and a day without any punch isn't listed.
      static const char* const kFalta[] = {
          "Coalesce(A.StatusEntrada, 'N') = 'N' and Coalesce(A.StatusSalida, 'N') = 'S' and ",
          "Coalesce(A.StatusEntrada, 'N') = 'S' and Coalesce(A.StatusSalida, 'N') = 'N' and ",
          "Coalesce(A.StatusEntradaComida, 'N') = 'N' and Coalesce(A.StatusSalidaComida, 'N') = 'S' and ",
          "Coalesce(A.StatusEntradaComida, 'N') = 'S' and Coalesce(A.StatusSalidaComida, 'N') = 'N' and "};
      // A value outside 0 to 3 adds no punch condition, and every day of type 0 in the range
      // remains, complete or not.
      if (tipoIncompleto >= 0 && tipoIncompleto < 4) condicion += s(kFalta[tipoIncompleto]);
      break;
    }
  }
  // Departments, positions, cost centres and branches aren't joined here, so a column of theirs
  // would need its join added before the Where.
  return QStringLiteral("Select ") + ListaSelect(ColumnasPorDia(r)) + QLatin1Char(' ') + fuentesCalendario() +
         fuentesIncidencias() + fuentesPlanYDia() + QStringLiteral("Where ") + condicion +
         s("F.Fecha Between :FechaINI and :FechaFIN and ");
}

// Several day rows of one employee and date come in no fixed order among themselves.
QString OrdenPorDia() { return s(" Order By E.ClaveEmpleado, F.Fecha "); }

// ---------------------------------------------------------------------------
// Incidences report.

Columnas ColumnasIncidencias() {
  Columnas c;
  agrega(c, "ClaveEmpleado", "E.ClaveEmpleado");
  agrega(c, QStringLiteral("Nombre"), employees::NombreCompleto(QStringLiteral("E.")));
  agrega(c, "FechaIncidencia", "I.FechaIncidencia");
  agrega(c, "Incidencia", "I.Incidencia");
  agrega(c, "ClaveIncidencia", "I.ClaveIncidencia");
  agrega(c, "DescripcionIncidenciaCorta", "CI.DescripcionIncidenciaCorta");
  agrega(c, "DescripcionIncidencia", "CI.DescripcionIncidencia");
  // Only 0 reads 'Manual'; any other value, null included, falls to the Else.
  agrega(c, "Tipo", "Trim(Case I.Tipo When 0 Then 'Manual' Else 'Automática' End)");
  agrega(c, "ClavePlan", "E.ClavePlan");
  agrega(c, "DescripcionPlan", "PAM.DescripcionPlan");
  agrega(c, "ClaveDepartamento", "E.ClaveDepartamento");
  agrega(c, "DescripcionDepartamento", "D.DescripcionDepartamento");
  agrega(c, "ClavePuesto", "E.ClavePuesto");
  agrega(c, "DescripcionPuesto", "P.DescripcionPuesto");
  agrega(c, "ClaveSucursal", "E.ClaveSucursal");
  agrega(c, "DescripcionSucursal", "S.DescripcionSucursal");
  agrega(c, "ClaveCentroDeCosto", "E.ClaveCentroDeCosto");
  agrega(c, "DescripcionCentroDeCosto", "CC.DescripcionCentroDeCosto");
  agrega(c, "Observaciones", "I.Observaciones");
  // Colour components of the catalogue row, null when the incidence's key isn't in the catalogue.
  for (const char* k : {"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"})
    agrega(c, QLatin1String(k), QStringLiteral("CI.") + QLatin1String(k));
  return c;
}

// The upper limit is :FechaSiguiente, the day after the last, and not :FechaFIN as in the other
// heads. For a range ending on the 15th it is the 16th at 00:00, so an incidence stamped at noon
// on the 15th is kept.
QString CabezaIncidencias() {
  // The range of time stamps of the dates, so the index on the date serves.
  return QStringLiteral("Select ") + ListaSelect(ColumnasIncidencias()) +
         s(" From Incidencias I Left Outer Join Empleados E On (I.ClaveEmpleado = E.ClaveEmpleado) "
           "Left Outer Join CatalogoIncidencias CI On (I.ClaveIncidencia = CI.ClaveIncidencia) "
           "Left Outer Join PlanAsistenciaMaestro PAM On (E.ClavePlan = PAM.ClavePlan) "
           "Left Outer Join Departamentos D On (E.ClaveDepartamento = D.ClaveDepartamento) "
           "Left Outer Join Puestos P On (E.ClavePuesto = P.ClavePuesto) "
           "Left Outer Join CentrosDeCosto CC On (E.ClaveCentroDeCosto = CC.ClaveCentroDeCosto) "
           "Left Outer Join Sucursales S On (E.ClaveSucursal = S.ClaveSucursal) "
           "Where I.FechaIncidencia >= :FechaINI and I.FechaIncidencia < :FechaSiguiente and ");
}

QString OrdenIncidencias() { return s(" Order By E.ClaveEmpleado, I.FechaIncidencia "); }

// These three give other statements the same joins and slot columns, so renaming an alias inside
// them also affects ConsultaPorColumna, whose expressions rely on it.
QString FuentesIncidencias() { return fuentesIncidencias(); }
QString FuentesPlanYDia() { return fuentesPlanYDia(); }
void IncidenciasPorSlot(Columnas& columnas) { incidenciasPorSlot(columnas); }

}  // namespace velora::reports
