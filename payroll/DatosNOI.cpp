/*
 * Builds the SQL for exchanging data with a payroll database and for its calculations, and applies
 * the naming rules around it. Listed table names are sorted by prefix and quoted before they enter
 * a statement, and the columns found can be checked against the required lists before an import.
 * The absence and overtime queries share one base, made of a common join text and a common
 * incidence rule that the other product's day query uses as well. Those two fragments depend on
 * the same table aliases, so they have to change together. The functions keep no state apart from
 * constant column lists, and no statement is run here.
 */
#include "payroll/DatosNOI.h"

#include <QHostAddress>

namespace velora::payroll {

// A name goes to one list at most, since the four prefixes exclude one another, and a name that
// matches none is dropped. The lists keep the spelling received, because IdentificadorCitado()
// quotes it and a quoted identifier is case-sensitive.
TablasNOI ClasificaTablas(const QStringList& nombres) {
  TablasNOI t;
  for (const QString& n : nombres) {
    // The upper-cased copy serves the tests alone: "deptos01" is recognised as a department table
    // but stored as "deptos01".
    const QString u = n.toUpper();
    if (u.left(2) == QLatin1String("FT")) t.Faltas << n;
    // LIBRES is sought in the upper-cased copy and the C in the original name, so "TB01" and
    // "TBc01" are taken while "TBC01" and "TBLibres" are left out.
    if (u.left(2) == QLatin1String("TB") && !u.contains(QLatin1String("LIBRES")) && !n.contains(QLatin1Char('C')))
      t.Empleados << n;
    if (u.left(6) == QLatin1String("DEPTOS")) t.Departamentos << n;
    if (u.left(7) == QLatin1String("PUESTOS")) t.Puestos << n;
  }
  return t;
}

// Works on the text alone, with no name resolution: this machine's own host name or network
// address gives false.
bool ServidorLocal(const QString& servidor) {
  const QString s = servidor.trimmed();
  if (s.isEmpty() || s.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress direccion;
  // setAddress() fails on text that is not a numeric address, so a host name stops here and
  // isLoopback() sees parsed addresses only.
  return direccion.setAddress(s) && direccion.isLoopback();
}

// A table name cannot be bound as a parameter, so it has to be part of the statement text.
// Doubling the inner quotes keeps the whole name one identifier: A"B becomes "A""B".
QString IdentificadorCitado(const QString& nombre) {
  QString n = nombre;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString LeeTablaNOI(const QString& nombre) { return QStringLiteral("Select * From  ") + IdentificadorCitado(nombre); }

// Uses the aliases A and IA, so it fits only a statement that includes TablasDelDia(). A null or 0
// on the attendance row falls through to slot A: 5 on the row and 3 in the slot give 5, no key on
// the row gives 3, and neither gives 0.
QString IncidenciaDelDia() {
  return QStringLiteral(
      "(Case When A.ClaveIncidencia_1 > 0 Then A.ClaveIncidencia_1 Else coalesce(IA.ClaveIncidencia, 0) End)");
}

// Stops before Where, with a trailing blank, so that a caller can append a further join, as
// consultaBase() does.
QString TablasDelDia() {
  // The one-day ranges are half open: a row stamped 23:59 belongs to its day and one at the next
  // midnight to the following day. Two attendance rows, or two slot A incidences, on one day
  // double that day in the result. The last join repeats the rule of IncidenciaDelDia() without
  // its final 0, so a day without an incidence finds no catalogue row; change both together.
  return QStringLiteral(
      "From Fechas F "
      "Left Outer Join Empleados E ON (1 = 1) "
      // Each day's rows by the date alone, as ranges the indexes on key and
      // date serve.
      "Left Outer Join PlanAsistenciaDetalle PD ON (PD.ClavePlan = E.ClavePlan and PD.Fecha = F.Fecha) "
      "Left Outer Join Asistencia A ON (A.ClaveEmpleado = E.ClaveEmpleado and "
      "A.Fecha >= F.Fecha and A.Fecha < F.Fecha + 1) "
      "Left Outer Join Horarios H ON (H.ClaveHorario = A.ClaveHorario) "
      "Left Outer Join Horarios HP ON (HP.ClaveHorario = PD.ClaveHorario) "
      "Left Outer Join Incidencias IA ON (IA.ClaveEmpleado = E.ClaveEmpleado and "
      "IA.FechaIncidencia >= F.Fecha and IA.FechaIncidencia < F.Fecha + 1 and IA.Incidencia = 'A') "
      "Left Outer Join CatalogoIncidencias CIA ON (CIA.ClaveIncidencia = "
      "(Case When A.ClaveIncidencia_1 > 0 Then A.ClaveIncidencia_1 Else IA.ClaveIncidencia End)) ");
}

namespace {

// One row per active employee and calendar date of the range.
QString consultaBase(const QString& extra, const QString& condiciones, const QString& orden) {
  // %1 follows TipoIncidencia directly, so extra must start with a comma. %5 must come before the
  // IB join, which refers to E and F. condiciones stands between "and" and the ordering and cannot
  // be empty. A TipoDia of -1 marks a day with no shift type on the attendance row, its shift or
  // the plan's shift.
  return QStringLiteral(
             "Select E.ClaveEmpleado, E.Referencia, "
             "E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno AS Nombre, "
             "coalesce(A.Tipo, H.Tipo, HP.Tipo, -1) AS TipoDia, "
             "coalesce(A.StatusEntrada, 'N') AS StatusEntrada, coalesce(A.StatusSalida, 'N') AS StatusSalida, "
             "F.Fecha, %4 AS ClaveIncidencia, "
             "CIA.DescripcionIncidencia, CIA.Tipo AS TipoIncidencia%1 %5"
             "Left Outer Join Incidencias IB ON (IB.ClaveEmpleado = E.ClaveEmpleado and "
             "IB.FechaIncidencia >= F.Fecha and IB.FechaIncidencia < F.Fecha + 1 and IB.Incidencia = 'B') "
             "Where E.Status=0 and F.Fecha Between cast(:FechaINI as Date) and cast(:FechaFIN as Date) and %2 %3")
      .arg(extra, condiciones, orden, IncidenciaDelDia(), TablasDelDia());
}

}  // namespace

QString ConsultaFaltas(const QString& condiciones) {
  // These fields come from slot A, so they are null on a day whose incidence is carried by the
  // attendance row alone.
  return consultaBase(QStringLiteral(", IA.PorCienFalta, IA.PagaEmpresa, IA.PorCienEmpresa, IA.CertificadoIMSS, "
                                     "IA.PorCienIMSS"),
                      condiciones, QStringLiteral("Order By E.ClaveEmpleado desc, F.Fecha desc"));
}

QString ConsultaHorasExtra(const QString& condiciones) {
  // The coalesce gives 0 for a day without an attendance row, so the overtime column holds no
  // nulls. The order here is ascending, the reverse of the absence query.
  return consultaBase(QStringLiteral(", coalesce(A.TiempoExtraAutorizado, 0) AS TiempoExtraAutorizado"), condiciones,
                      QStringLiteral("Order By E.ClaveEmpleado, F.Fecha "));
}

// Turns stored codes into display text, and the left joins keep an employee who has no department,
// position or plan. A null code takes the Else branch: TipoNomina 3 reads 'Catorcenal', while 4 or
// null reads 'Especial'. TabEmpleadosNomina finds its columns by these result names, so renaming
// one here means renaming it there.
QString ConsultaEmpleados(const QString& condiciones) {
  QString s = QStringLiteral(
      "Select E.ClaveEmpleado, E.RFC, E.CURP, E.SeguroSocial, E.Referencia, E.Nombre, E.ApellidoPaterno, "
      "E.ApellidoMaterno, "
      "Trim(Case When E.Sexo = 'M' Then 'Masculino' Else 'Femenino' End) AS Sexo, "
      "Trim(Case E.Status When 0 Then 'Alta' When 1 Then 'Baja Temporal' When 2 Then 'Baja' Else '' End) AS Status, "
      "Trim(Case E.TipoNomina When 0 Then 'Semanal' When 1 Then 'Quincenal' When 2 Then 'Mensual' "
      "When 3 Then 'Catorcenal' Else 'Especial' End) AS TipoNomina, "
      "Trim(Case E.PeriodoRetardos When 0 Then 'Semanal' When 1 Then 'Quincenal' When 2 Then 'Mensual' "
      "When 3 Then 'Catorcenal' Else 'Especial' End) AS PeriodoRetardos, "
      "Trim(Case E.TipoContrato When 0 Then 'Base o Permanente' When 1 Then 'Temporal o Eventual' "
      "When 2 Then 'Honorarios' Else 'Otro' End) AS TipoContrato, "
      "Trim(Case E.TipoRelacion When 0 Then 'Sindicalizado' When 1 Then 'Confianza' Else 'Externo' End) "
      "AS TipoRelacion, "
      "E.FechaAlta, E.UserNameAlta, E.FechaUltimaModificacion, E.UserNameUltimaModificacion, "
      "E.FechaDeContratacion, E.FechaDeNacimiento, E.FechaDeInicioDeLabores, E.FechaDeFinDeLabores, "
      "E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePuesto, P.DescripcionPuesto, "
      "E.ClaveCentroDeCosto, CC.DescripcionCentroDeCosto, E.ClaveSucursal, S.DescripcionSucursal, "
      "E.ClavePlan, PAM.DescripcionPlan, "
      "E.TiempoExtraAntes, E.TiempoExtraDespues, E.TiempoExtraEnCualquierDia, E.TiempoExtraAutomatico, "
      "Trim(Case When E.ControlDeRetardos = 0 Then 'No' Else 'Si' End) AS ControlDeRetardos, "
      "Trim(Case E.RedondeoTiempoExtra When 0 Then 'Horas' When 1 Then 'Medias Horas' Else 'Sin redondeo' End) "
      "AS RedondeoTiempoExtra, "
      "E.NumeroDeRetardos, E.Salario, E.Calle, E.NumeroExterior, E.NumeroInterior, E.Colonia, E.CP, "
      "E.Localidad, E.Municipio, E.Entidad, E.Ciudad, E.ClaveEstado, E.TelefonoCasa, E.TelefonoTrabajo, "
      "E.TelefonoCelular, E.TelefonoOtro, E.EMail "
      "From Empleados E "
      "Left Outer Join Departamentos D ON (D.ClaveDepartamento = E.ClaveDepartamento) "
      "Left Outer Join Puestos P ON (P.ClavePuesto = E.ClavePuesto) "
      "Left Outer Join CentrosDeCosto CC ON (CC.ClaveCentroDeCosto = E.ClaveCentroDeCosto) "
      "Left Outer Join Sucursales S ON (S.ClaveSucursal = E.ClaveSucursal) "
      "Left Outer Join PlanAsistenciaMaestro PAM ON (PAM.ClavePlan = E.ClavePlan) ");
  // No Status condition is added, so employees on leave or dismissed are listed too unless the
  // filter excludes them.
  if (!condiciones.isEmpty())
    s += QStringLiteral("Where 1=1 and ") + condiciones + QStringLiteral(" Order By E.ClaveEmpleado ");
  return s;
}

// Type 3, shown as 'Falta', is the one the noi incidence statements write. A null or unlisted type
// reads '?'.
QString ConsultaCatalogoIncidencias() {
  return QStringLiteral(
      "Select ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, "
      "Trim(Case Tipo When 0 Then 'Justifica Día' When 1 Then 'Justifica Entrada' When 2 Then 'Justifica Salida' "
      "When 3 Then 'Falta' When 4 Then 'Sanción' Else '?' End) AS Tipo, "
      "Trim(Case When ConGoceDeSueldo = 0 Then 'No' Else 'Si' End) AS ConGoceDeSueldo "
      "From CatalogoIncidencias Order By ClaveIncidencia ");
}

// The quoted alias holds a blank, so the result field must be asked for as "Clave Padre".
QString ConsultaDepartamentos() {
  return QStringLiteral(
      "Select ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, CuentaContable, "
      "ClavePadre AS \"Clave Padre\" From Departamentos Order By ClaveDepartamento ");
}

QString ConsultaPuestos() {
  return QStringLiteral(
      "Select ClavePuesto, DescripcionPuesto, DescripcionPuestoCorta, SalarioDiario From Puestos Order By ClavePuesto ");
}

namespace noi {
// These names also exist in the contpaqi namespace, partly with other columns, so a caller has to
// qualify them.
const char* const ExisteClaveIncidencia =
    "Select Count(*) as Existe From CatalogoIncidencias Where ClaveIncidencia = :ClaveIncidencia ";
const char* const ExisteClaveDepartamento =
    "Select Count(*) as Existe From Departamentos Where ClaveDepartamento = :ClaveDepartamento ";
const char* const ExisteClavePuesto = "Select Count(*) as Existe From Puestos Where ClavePuesto = :ClavePuesto ";
const char* const ExisteClaveEmpleado =
    "Select Count(*) as Existe From Empleados Where ClaveEmpleado = :ClaveEmpleado ";
// Tests the terminal users, a table apart from Empleados: an employee can be stored while his
// terminal user is not, so each needs its own test.
const char* const ExisteID = "Select Count(*) as Existe From UsuariosTerminal Where ID = :ID ";

// Tipo=3 is fixed, so a re-import turns the incidence back into an absence even if its type was
// changed here.
const char* const ActualizaIncidencia =
    "Update CatalogoIncidencias Set DescripcionIncidencia=:DescripcionIncidencia, Dia7=:Dia7, PTU=:PTU, "
    "INFONAVIT=:INFONAVIT, IMSS=:IMSS, Tipo=3 Where ClaveIncidencia=:ClaveIncidencia ";
const char* const InsertaIncidencia =
    "Insert Into CatalogoIncidencias ( ClaveIncidencia, DescripcionIncidencia, Dia7, PTU, INFONAVIT, IMSS, Tipo) "
    "Values ( :ClaveIncidencia, :DescripcionIncidencia, :Dia7, :PTU, :INFONAVIT, :IMSS, 3) ";
const char* const ActualizaDepartamento =
    "Update Departamentos Set DescripcionDepartamento=:DescripcionDepartamento, CuentaContable=:CuentaContable "
    "Where ClaveDepartamento=:ClaveDepartamento ";
const char* const InsertaDepartamento =
    "Insert Into Departamentos ( ClaveDepartamento, DescripcionDepartamento, CuentaContable ) "
    "Values ( :ClaveDepartamento, :DescripcionDepartamento, :CuentaContable ) ";
// SalarioDiario is overwritten with the bound value, and a null is written as null.
const char* const ActualizaPuesto =
    "Update Puestos Set DescripcionPuesto=:DescripcionPuesto, SalarioDiario=:SalarioDiario "
    "Where ClavePuesto=:ClavePuesto ";
const char* const InsertaPuesto =
    "Insert Into Puestos ( ClavePuesto, DescripcionPuesto, SalarioDiario ) "
    "Values ( :ClavePuesto, :DescripcionPuesto, :SalarioDiario ) ";
// A re-import renames the terminal user and moves him to his department; the
// password, card, role and photo the terminals enrolled stay.
const char* const ActualizaUsuario =
    "Update UsuariosTerminal Set Nombre=:Nombre, ClaveDepartamento=:ClaveDepartamento Where ID=:ID ";
// Password, ClaveRol and RFID must be bound here, because ActualizaUsuario does not write them
// later.
const char* const InsertaUsuario =
    "Insert Into UsuariosTerminal (ID, Nombre, Password, ClaveRol, ClaveDepartamento, RFID, FotoActiva) Values  "
    "(:ID, :Nombre, :Password, :ClaveRol, :ClaveDepartamento, :RFID, 1) ";
// The attendance plan is set on insert only; a missing hiring date keeps the
// stored one (or is today's for a new employee).
const char* const ActualizaEmpleado =
    "Update Empleados Set Referencia=:Referencia, FechaAlta=coalesce(cast(:FechaAlta as Timestamp), FechaAlta), "
    "ClaveDepartamento=:ClaveDepartamento, ClavePuesto=:ClavePuesto, RFC=:RFC, CURP=:CURP, "
    "SeguroSocial=:SeguroSocial, Nombre=:Nombre, ApellidoPaterno=:ApellidoPaterno, "
    "ApellidoMaterno=:ApellidoMaterno, Sexo=:Sexo, Calle=:Calle, Colonia=:Colonia, Municipio=:Municipio, "
    "Localidad=:Localidad, CP=:CP, EMail=:EMail, TelefonoCasa=:TelefonoCasa, TelefonoTrabajo=:TelefonoTrabajo "
    "Where ClaveEmpleado=:ClaveEmpleado ";
// The fixed 1 at the end is ClavePlan, through which TablasDelDia() finds the planned shift of a
// day without attendance. Status is not listed, so the column's default decides whether the day
// queries, which ask for Status 0, include the new employee.
const char* const InsertaEmpleado =
    "Insert Into Empleados ( ClaveEmpleado, Referencia, FechaAlta, ClaveDepartamento, ClavePuesto, RFC, CURP, "
    "SeguroSocial, Nombre, ApellidoPaterno, ApellidoMaterno, Sexo, Calle, Colonia, Municipio, Localidad, CP, EMail, "
    "TelefonoCasa, TelefonoTrabajo, ClavePlan ) Values ( :ClaveEmpleado, :Referencia, "
    "coalesce(cast(:FechaAlta as Timestamp), current_timestamp), :ClaveDepartamento, :ClavePuesto, :RFC, :CURP, "
    ":SeguroSocial, :Nombre, :ApellidoPaterno, :ApellidoMaterno, :Sexo, :Calle, :Colonia, :Municipio, :Localidad, "
    ":CP, :EMail, :TelefonoCasa, :TelefonoTrabajo, 1 ) ";
}  // namespace noi

const QStringList& ColumnasFaltasNOI() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const QStringList c{QStringLiteral("CLAVEFALTA"), QStringLiteral("DESCRIP"),    QStringLiteral("AFESEPTDIA"),
                             QStringLiteral("AFECDIAPTU"), QStringLiteral("AFEDIAINFO"), QStringLiteral("AFEDIAIMSS")};
  return c;
}
const QStringList& ColumnasDepartamentosNOI() {
  static const QStringList c{QStringLiteral("CLAVE"), QStringLiteral("NOMBRE"), QStringLiteral("CUENTA_COI")};
  return c;
}
const QStringList& ColumnasPuestosNOI() {
  static const QStringList c{QStringLiteral("CLAVE"), QStringLiteral("NOMBRE"), QStringLiteral("SUELDO_SUG")};
  return c;
}
// STATUS is required here although the noi employee statements write no Status column.
const QStringList& ColumnasEmpleadosNOI() {
  static const QStringList c{
      QStringLiteral("CLAVE"),     QStringLiteral("STATUS"),   QStringLiteral("NOMBRE"),     QStringLiteral("AP_PAT_"),
      QStringLiteral("AP_MAT_"),   QStringLiteral("FECH_ALTA"), QStringLiteral("DEPTO"),     QStringLiteral("PUESTO"),
      QStringLiteral("R_F_C_"),    QStringLiteral("CURP"),     QStringLiteral("IMSS"),       QStringLiteral("SEXO"),
      QStringLiteral("CALLE"),     QStringLiteral("COLONIA"),  QStringLiteral("CD_POBLAC"),  QStringLiteral("LOCALI_NOM"),
      QStringLiteral("COD_POST"),  QStringLiteral("TELEFONO"), QStringLiteral("TELEFONO2"),  QStringLiteral("EMAIL")};
  return c;
}

// Returns the missing names in the order and spelling of requeridas, and an empty list when
// nothing is missing. With columns "clave" and "nombre" and the department list required, the
// result is CUENTA_COI.
QStringList ColumnasFaltantes(const QStringList& columnas, const QStringList& requeridas) {
  QStringList presentes;
  for (const QString& c : columnas) presentes << c.toUpper();
  QStringList faltan;
  for (const QString& r : requeridas)
    if (!presentes.contains(r.toUpper())) faltan << r;
  return faltan;
}

// Cutting comes before trimming, so leading blanks use up part of the 30 or 20 characters. The
// result has at most 30 + 1 + 20 + 1 + 20 = 72 characters. An empty part still leaves its blank:
// "Ana", "Ruiz" and no second surname give "Ana Ruiz" with a blank at the end.
QString NombreUsuarioNOI(const QString& nombre, const QString& paterno, const QString& materno) {
  return nombre.left(30).trimmed() + QLatin1Char(' ') + paterno.left(20).trimmed() + QLatin1Char(' ') +
         materno.left(20).trimmed();
}

}  // namespace velora::payroll
