/*
 * Holds the SQL text of a payroll window: a builder for the day-by-day attendance query, and
 * constants that look up, list, test and write employees, departments, positions and incidences.
 * The day query takes its tables and incidence rule from DatosNOI, so a change there reaches it
 * too. In an import, an Existe count tells whether a key is stored, and the matching Actualiza or
 * Inserta statement carries the write. Nothing is run here; the caller binds the named values.
 */
#include "payroll/DatosContPAQi.h"

#include "payroll/DatosNOI.h"

namespace velora::payroll::contpaqi {

// condiciones lands after a bare "and", so it must be a complete condition: an empty text would
// leave "and Order By", which does not parse.
QString ConsultaDias(const QString& condiciones) {
  // t: the day's shift type; punch flags a missing row reads as 'N'.
  const QString t = QStringLiteral("coalesce(A.Tipo, H.Tipo, HP.Tipo, -1) = 0");
  const QString entrada = QStringLiteral("coalesce(A.StatusEntrada, 'N')");
  const QString salida = QStringLiteral("coalesce(A.StatusSalida, 'N')");
  const QString hoy = QStringLiteral("cast(:Hoy as Date)");
  // A day's minutes count only where it has an attendance row.
  const QString conFila = QStringLiteral("Case When coalesce(A.NumAsistencia, 0) = 0 Then 0 Else ");
  // The first matching When wins, so 'Laborando' must stand before the missing-exit test: an entry
  // without an exit reads 'Laborando' today and 'No ha checado su salida' for yesterday. A shift
  // type other than 0 reads 'Próximo' on a future day and '?' otherwise. %5 opens a Case that the
  // End in the select list closes: 480 minutes worked less 60 for the meal give 420. One arg call
  // fills the markers in a single pass, so a % inside condiciones is not taken for a marker.
  return QStringLiteral(
             "Select E.ClaveEmpleado, E.Referencia, "
             "E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno AS Nombre, "
             "Trim(Case "
             "When %1 and %2 = 'N' and F.Fecha < %4 Then 'Falta' "
             "When %1 and %2 = 'N' and F.Fecha = %4 Then 'Aun no ha checado' "
             "When %1 and %2 = 'S' and %3 = 'N' and F.Fecha = %4 Then 'Laborando' "
             "When %1 and %2 = 'S' and %3 = 'S' and F.Fecha <= %4 Then 'Asistencia' "
             "When %1 and %2 = 'S' and %3 = 'N' and F.Fecha <= %4 Then 'No ha checado su salida' "
             "When F.Fecha > %4 Then 'Próximo' "
             "Else '?' End) AS StatusAsistencia, "
             "A.Entrada, F.Fecha, "
             "%5A.MinutosTrabajados - A.MinutosDeComida End AS MinutosTrabajados, "
             "%5A.MinutosPorTrabajar - A.MinutosParaComida End AS MinutosPorTrabajar, "
             "%5A.TiempoExtraAutorizado End AS TiempoExtraAutorizado, "
             "%5A.Retardo End AS RetardoEntrada, "
             "%5A.Tolerancia End AS EntradaTolerancia, "
             "%7 AS ClaveIncidencia, "
             "CIA.DescripcionIncidenciaCorta, CIA.DescripcionIncidencia %8"
             "Where 1=1 and E.Status = 0 and F.Fecha Between cast(:FechaINI as Date) and cast(:FechaFIN as Date) "
             "and %6 "
             "Order By E.ClaveEmpleado desc, F.Fecha desc")
      .arg(t, entrada, salida, hoy, conFila, condiciones, IncidenciaDelDia(), TablasDelDia());
}

// The marker :ClaveIncidencia takes the short description here, not the catalogue's key as in the
// statements below.
const char* const TraeIncidencia =
    "Select DescripcionIncidencia From CatalogoIncidencias Where DescripcionIncidenciaCorta=:ClaveIncidencia";

const char* const VistaEmpleados = "Select * From Empleados Order By ClaveEmpleado";
const char* const VistaDepartamentos = "Select * From Departamentos Order By ClaveDepartamento";
const char* const VistaPuestos = "Select * From Puestos Order By ClavePuesto";
const char* const VistaIncidencias = "Select * From CatalogoIncidencias Order By ClaveIncidencia";

// Count(*) gives one row even when no key matches, so the answer is the value of Existe: 0 for a
// new key, above 0 for a stored one.
const char* const ExisteEmpleado = "Select Count(*) AS Existe From Empleados Where ClaveEmpleado=:ClaveEmpleado ";
const char* const ExisteDepartamento =
    "Select Count(*) AS Existe From Departamentos Where ClaveDepartamento=:ClaveDepartamento ";
const char* const ExistePuesto = "Select Count(*) AS Existe From Puestos Where ClavePuesto=:ClavePuesto ";
const char* const ExisteIncidencia =
    "Select Count(*) AS Existe From CatalogoIncidencias Where ClaveIncidencia=:ClaveIncidencia ";

// A re-import keeps the addresses and e-mail kept here, and the stored
// dates where the product has none.
const char* const ActualizaEmpleado =
    "Update Empleados Set Referencia=:Referencia, ClaveDepartamento=:ClaveDepartamento, ClavePuesto=:ClavePuesto, "
    "RFC=:RFC, CURP=:CURP, SeguroSocial=:SeguroSocial, "
    "FechaAlta=coalesce(cast(:FechaAlta as Timestamp), FechaAlta), "
    "FechaDeContratacion=coalesce(cast(:FechaDeContratacion as Timestamp), FechaDeContratacion), "
    "FechaDeNacimiento=coalesce(cast(:FechaDeNacimiento as Timestamp), FechaDeNacimiento), "
    "Nombre=:Nombre, ApellidoPaterno=:ApellidoPaterno, ApellidoMaterno=:ApellidoMaterno, Sexo=:Sexo, Calle=:Calle, "
    "CP=:CP, TelefonoCasa=:TelefonoCasa, TelefonoTrabajo=:TelefonoTrabajo "
    "Where ClaveEmpleado=:ClaveEmpleado ";
// Binds four markers that ActualizaEmpleado lacks: Colonia, Municipio, Localidad and EMail. Dates
// go in as bound, so a null one is stored as null.
const char* const InsertaEmpleado =
    "Insert Into Empleados (ClaveEmpleado, Referencia, ClaveDepartamento, ClavePuesto, RFC, CURP, SeguroSocial, "
    "FechaAlta, FechaDeContratacion, FechaDeNacimiento, Nombre, ApellidoPaterno, ApellidoMaterno, Sexo, Calle, "
    "Colonia, Municipio, Localidad, EMail, CP, TelefonoCasa, TelefonoTrabajo) "
    "Values (:ClaveEmpleado, :Referencia, :ClaveDepartamento, :ClavePuesto, :RFC, :CURP, :SeguroSocial, "
    ":FechaAlta, :FechaDeContratacion, :FechaDeNacimiento, :Nombre, :ApellidoPaterno, :ApellidoMaterno, :Sexo, "
    ":Calle, :Colonia, :Municipio, :Localidad, :EMail, :CP, :TelefonoCasa, :TelefonoTrabajo) ";
const char* const ActualizaDepartamento =
    "Update Departamentos Set DescripcionDepartamento=:DescripcionDepartamento, CuentaContable=:CuentaContable "
    "Where ClaveDepartamento=:ClaveDepartamento ";
const char* const InsertaDepartamento =
    "Insert Into Departamentos (ClaveDepartamento, DescripcionDepartamento, CuentaContable) "
    "Values (:ClaveDepartamento, :DescripcionDepartamento, :CuentaContable) ";
// Leaves SalarioDiario as stored, unlike the statement of the same name in the noi namespace.
const char* const ActualizaPuesto =
    "Update Puestos Set DescripcionPuesto=:DescripcionPuesto Where ClavePuesto=:ClavePuesto ";
const char* const InsertaPuesto =
    "Insert Into Puestos (ClavePuesto, DescripcionPuesto) Values (:ClavePuesto, :DescripcionPuesto) ";
// TraeIncidencia searches by DescripcionIncidenciaCorta, so a re-import that changes it changes
// what that look-up finds. Tipo stays as stored.
const char* const ActualizaIncidencia =
    "Update CatalogoIncidencias Set DescripcionIncidencia=:DescripcionIncidencia, "
    "DescripcionIncidenciaCorta=:DescripcionIncidenciaCorta, Fecha=:Fecha, Sancion=:Sancion, "
    "AfectarDia=:AfectarDia, ConGoceDeSueldo=:ConGoceDeSueldo, EntrarTarde=:EntrarTarde, "
    "SalirTemprano=:SalirTemprano Where ClaveIncidencia=:ClaveIncidencia ";
// Tipo is not listed, so a new row takes that column's default.
const char* const InsertaIncidencia =
    "Insert Into CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Fecha, "
    "Sancion, AfectarDia, ConGoceDeSueldo, EntrarTarde, SalirTemprano) "
    "Values (:ClaveIncidencia, :DescripcionIncidencia, :DescripcionIncidenciaCorta, :Fecha, :Sancion, :AfectarDia, "
    ":ConGoceDeSueldo, :EntrarTarde, :SalirTemprano) ";

}  // namespace velora::payroll::contpaqi
