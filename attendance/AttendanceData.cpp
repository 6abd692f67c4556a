/*
 * Reads and writes attendance data: punches, day rows, plans, periods, the daily review and the
 * incidence catalogue. Simple lists go through lee(), which binds, fetches and brings time stamps
 * to wall clock, while reads into structures take the columns by position, in the order of their
 * Select. Writes go through EscribeEnTransaccion. Failures mostly come back as false with a text
 * in error, but LeeListasIncidencias throws. The review is a pair: SentenciaRevision builds the
 * columns and CamposRevision names them, so both have to change together.
 */
#include "attendance/AttendanceData.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <stdexcept>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "platform/Textos.h"

namespace velora::attendance {
namespace {

using employees::Filas;
using employees::Parametros;
using employees::Sentencia;

// A day as the lower end of a TIMESTAMP range, and the next day as its
// upper end (not included).
QVariant dia(const QDate& d) { return ValorFechaHora(FechaSinZona(d)); }
// Used with "<", so a punch at 23:59:59 belongs to the day and one at 00:00 belongs to the next,
// with no need to know how finely the engine stores time.
QVariant siguiente(const QDate& d) { return dia(d.addDays(1)); }

// Time stamps as the engine keeps them (wall clock, no zone), whatever the
// machine's zone makes of them.
void normalizaFechas(Filas& filas) {
  // Works in place and touches only date-time values; plain dates, numbers and texts pass
  // unchanged.
  for (QVariantList& fila : filas.filas)
    for (QVariant& v : fila)
      if (v.metaType().id() == QMetaType::QDateTime) v = FechaHoraDe(v);
}

// Does not execute the query itself: LeeFilas gets it prepared and bound. If the prepare fails,
// *out is not touched here. A caller may pass a null error, but out is needed on success.
bool lee(QSqlDatabase db, const QString& sentencia, const Parametros& parametros, Filas* out, QString* error) {
  QSqlQuery q(db);
  // The rows are read once from front to back, so the driver need not keep them for scrolling.
  q.setForwardOnly(true);
  bool ok = q.prepare(sentencia);
  if (ok) {
    for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
    ok = employees::LeeFilas(q, out, error);
  } else if (error) {
    *error = employees::TextoError(q);
  }
  if (ok) normalizaFechas(*out);
  return ok;
}

// "hh:mm" of a count of minutes, each part padded with zeros to two places.
QString horasMinutos(int minutos) {
  // Hours are not wrapped at 24, as this is a duration and not a time of day: 485 gives 485 / 60 =
  // 8 and 485 % 60 = 5, so "08:05", and 1500 gives "25:00".
  return RellenaIzquierda(QString::number(minutos / 60), 2, QLatin1Char('0')) + QLatin1Char(':') +
         RellenaIzquierda(QString::number(minutos % 60), 2, QLatin1Char('0'));
}

// A null or unreadable stamp gives a null QTime rather than midnight, so "no time" stays apart
// from 00:00.
QTime horaDe(const QVariant& v) {
  const QDateTime dt = FechaHoraDe(v);
  return dt.isValid() ? dt.time() : QTime();
}

// For the reads without a guard of their own.
[[noreturn]] void lanza(const QSqlQuery& q) { throw std::runtime_error(employees::TextoError(q).toStdString()); }

// Needs the alias C for Checadas. Only status 0 reads 'Activo'; every other value, null included,
// reads 'Inactivo'. Trim removes the blanks that may pad the shorter text to the length of the
// longer one.
const char* const kStatusChecada = "Trim(Case When C.Status = 0 Then 'Activo' Else 'Inactivo' End) As Status";

}  // namespace

// ---------------------------------------------------------------------------
// Punch lists.

bool LeeChecadasEmpleado(QSqlDatabase db, int clave, const QDateTime& desde, const QDateTime& hasta, Filas* out,
                         QString* error) {
  // The range leaves out hasta itself. The left join keeps a punch whose type is not in
  // TipoChecada, with a null description.
  return lee(db,
             QStringLiteral("Select C.Fecha, TC.DescripcionTipoChecada, C.NumChecada, C.ID, %1 "
                            "From Checadas C Left Join TipoChecada TC On TC.TipoChecada = C.TipoChecada "
                            "Where C.ID = :ClaveEmpleado And C.Fecha >= :Desde And C.Fecha < :Hasta Order By C.Fecha")
                 .arg(QLatin1String(kStatusChecada)),
             {{QStringLiteral(":ClaveEmpleado"), clave},
              {QStringLiteral(":Desde"), ValorFechaHora(desde)},
              {QStringLiteral(":Hasta"), ValorFechaHora(hasta)}},
             out, error);
}

bool LeeChecadasDelDia(QSqlDatabase db, const QDate& fecha, Filas* out, QString* error) {
  // Starts from the punches and not from the employees, so a punch whose ID matches no employee is
  // still listed, without a name from Empleados.
  return lee(db,
             QStringLiteral("Select ") + employees::NombreCompleto(QStringLiteral("E.")) +
                 QStringLiteral(" As Nombre, C.Fecha, TC.DescripcionTipoChecada, C.NumChecada, C.ID "
                                "From Checadas C Left Join TipoChecada TC On TC.TipoChecada = C.TipoChecada "
                                "Left Join Empleados E On E.ClaveEmpleado = C.ID "
                                "Where C.Fecha >= :Desde And C.Fecha < :Hasta Order By C.Fecha"),
             {{QStringLiteral(":Desde"), dia(fecha)}, {QStringLiteral(":Hasta"), siguiente(fecha)}}, out, error);
}

// ---------------------------------------------------------------------------
// Manual punches.

bool LeeDiaPlaneado(QSqlDatabase db, int clave, const QDate& fecha, std::optional<DiaPlaneado>* out, QString* error) {
  // Cleared first, so true with an empty *out means the read worked but found no row. That happens
  // for an unknown employee and also for one whose plan has no row on the date, because the Where
  // tests PAD.Fecha.
  out->reset();
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // Where both exist, the day row's own values come before the planned shift's: if A.Tolerancia is
  // null and H.Tolerancia is 10, the result is 10. The keys of both schedules are also returned
  // apart, with -1 for none. Several plan or day rows can match, and the Order By decides which
  // one is used, since only the first is read.
  bool ok = q.prepare(QStringLiteral(
      "Select Coalesce(AH.DescripcionHorario, H.DescripcionHorario, 'Sin Plan de Asistencia'), "
      "Coalesce(A.Tolerancia, H.Tolerancia, 0), Coalesce(H.ClaveHorario, -1), Coalesce(A.ClaveHorario, -1), "
      "Coalesce(PAM.DescripcionPlan, 'Sin Plan de Asistencia'), Coalesce(PAM.ClavePlan, -1), "
      "Coalesce(A.Tipo, H.Tipo, -1), PAD.Fecha, H.Entrada, H.Salida, H.EntradaComida, H.SalidaComida, "
      "A.Entrada, A.Salida, A.EntradaComida, A.SalidaComida, Coalesce(A.ClaveEmpleado, 0), "
      "A.RegistroEntrada, A.RegistroSalida, A.RegistroEntradaComida, A.RegistroSalidaComida, A.MinutosTrabajados, "
      "Coalesce(AH.MinutosPorTrabajar, H.MinutosPorTrabajar), Coalesce(A.StatusEntrada, 'N'), "
      "Coalesce(A.StatusSalida, 'N'), Coalesce(A.StatusEntradaComida, 'N'), Coalesce(A.StatusSalidaComida, 'N') "
      "From Empleados E "
      "Left Join PlanAsistenciaMaestro PAM On PAM.ClavePlan = E.ClavePlan "
      "Left Join PlanAsistenciaDetalle PAD On PAD.ClavePlan = E.ClavePlan "
      "Left Join Horarios H On H.ClaveHorario = PAD.ClaveHorario "
      "Left Join Asistencia A On A.ClaveEmpleado = E.ClaveEmpleado And A.Fecha >= :DiaA And A.Fecha < :SiguienteA "
      "Left Join Horarios AH On AH.ClaveHorario = A.ClaveHorario "
      "Where E.ClaveEmpleado = :ClaveEmpleado And PAD.Fecha = :Fecha "
      "Order By A.Entrada, A.NumAsistencia"));
  if (ok) {
    q.bindValue(QStringLiteral(":DiaA"), dia(fecha));
    q.bindValue(QStringLiteral(":SiguienteA"), siguiente(fecha));
    q.bindValue(QStringLiteral(":ClaveEmpleado"), clave);
    // The plan's date is compared with a plain date, while the day row's stamp is compared with
    // the range from dia to siguiente.
    q.bindValue(QStringLiteral(":Fecha"), fecha);
    ok = q.exec();
  }
  if (ok && q.next()) {
    DiaPlaneado d;
    int c = 0;
    // Each call moves to the next column, so the assignments below have to keep the order of the
    // Select, with one call per column. A column added in the middle of one list and not the other
    // shifts everything after it.
    const auto v = [&] { return q.value(c++); };
    d.DescripcionHorario = v().toString();
    d.Tolerancia = v().toInt();
    d.PlanClaveHorario = v().toInt();
    d.AsistenciaClaveHorario = v().toInt();
    d.DescripcionPlan = v().toString();
    d.ClavePlan = v().toInt();
    d.Tipo = v().toInt();
    d.Fecha = v().toDate();
    // The planned hours keep only their time of day, whereas the day row's stamps further down
    // keep their date too, so an exit on the following date is not mistaken for one on the same
    // day.
    d.PlanEntrada = horaDe(v());
    d.PlanSalida = horaDe(v());
    d.PlanEntradaComida = horaDe(v());
    d.PlanSalidaComida = horaDe(v());
    d.Entrada = FechaHoraDe(v());
    d.Salida = FechaHoraDe(v());
    d.EntradaComida = FechaHoraDe(v());
    d.SalidaComida = FechaHoraDe(v());
    // The Select turns a missing day row into employee 0, so a positive key means that a row was
    // joined.
    d.conAsistencia = v().toInt() > 0;
    d.RegistroEntrada = FechaHoraDe(v());
    d.RegistroSalida = FechaHoraDe(v());
    d.RegistroEntradaComida = FechaHoraDe(v());
    d.RegistroSalidaComida = FechaHoraDe(v());
    // Null minutes leave the text at its default, while a true 0 gives "00:00". The value is held
    // in a variable because a second v() would already read the next column.
    const QVariant trabajados = v();
    if (!trabajados.isNull()) d.HorasTrabajadas = horasMinutos(trabajados.toInt());
    const QVariant porTrabajar = v();
    if (!porTrabajar.isNull()) d.HorasPorTrabajar = horasMinutos(porTrabajar.toInt());
    // Trimmed so that a blank-padded column still compares equal to 'S' or 'N'. A day with no row
    // arrives as 'N'.
    d.StatusEntrada = v().toString().trimmed();
    d.StatusSalida = v().toString().trimmed();
    d.StatusEntradaComida = v().toString().trimmed();
    d.StatusSalidaComida = v().toString().trimmed();
    *out = std::move(d);
  }
  // next() returns false both at the end of the rows and on a failed fetch; only lastError tells
  // the two apart.
  if (ok && q.lastError().isValid()) ok = false;
  if (!ok && error) *error = employees::TextoError(q);
  return ok;
}

// Employees without a plan, department, post, branch or cost centre stay in the list with a "Sin
// ..." text. The filter's conditions come straight after "Where", so Condiciones has to give a
// valid condition even when nothing is filtered.
bool LeeEmpleadosRegistro(QSqlDatabase db, const employees::EmployeeFilter& filtro, Filas* out, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(
      QStringLiteral(
          "Select E.ClaveEmpleado, E.Nombre, E.ApellidoPaterno, E.ApellidoMaterno, E.ClavePlan, "
          "Coalesce(PA.DescripcionPlan, 'Sin Plan de Asistencia') As DescripcionPlan, E.ClaveDepartamento, "
          "Coalesce(D.DescripcionDepartamento, 'Sin Departamento') As DescripcionDepartamento, E.ClavePuesto, "
          "Coalesce(P.DescripcionPuesto, 'Sin Puesto') As DescripcionPuesto, E.ClaveSucursal, "
          "Coalesce(S.DescripcionSucursal, 'Sin Sucursal') As DescripcionSucursal, E.ClaveCentroDeCosto, "
          "Coalesce(C.DescripcionCentroDeCosto, 'Sin Centro de Costo') As DescripcionCentroDeCosto "
          "From Empleados E "
          "Left Join PlanAsistenciaMaestro PA On PA.ClavePlan = E.ClavePlan "
          "Left Join Departamentos D On D.ClaveDepartamento = E.ClaveDepartamento "
          "Left Join Puestos P On P.ClavePuesto = E.ClavePuesto "
          "Left Join Sucursales S On S.ClaveSucursal = E.ClaveSucursal "
          "Left Join CentrosDeCosto C On C.ClaveCentroDeCosto = E.ClaveCentroDeCosto Where ") +
      filtro.Condiciones(QStringLiteral("E.")) + QStringLiteral(" Order By E.ClaveEmpleado"));
  if (ok) {
    // Binds the values for the placeholders that Condiciones wrote into the text, so it has to be
    // the same filter, unchanged, and come after the prepare.
    filtro.Asigna(q);
    return employees::LeeFilas(q, out, error);
  }
  if (error) *error = employees::TextoError(q);
  return false;
}

// ---------------------------------------------------------------------------
// Day adjustment.

bool SuprimeAsistenciaDelDia(QSqlDatabase db, int clave, const QDate& fecha, QString* error) {
  // Removes every day row the employee has on the date, whatever its shift; the punches in
  // Checadas are left alone.
  return employees::EscribeEnTransaccion(
      db,
      {{QStringLiteral("Delete From Asistencia Where ClaveEmpleado = :ClaveEmpleado And Fecha >= :Dia And "
                       "Fecha < :Siguiente"),
        {{QStringLiteral(":ClaveEmpleado"), clave},
         {QStringLiteral(":Dia"), dia(fecha)},
         {QStringLiteral(":Siguiente"), siguiente(fecha)}}}},
      error);
}

bool DesaplicaChecada(QSqlDatabase db, int clave, const QDateTime& fecha, QString* error) {
  // One parameter list serves all five statements, which is why they share the names :ID and
  // :Fecha. The punch is found by its exact time stamp, so fecha has to be the stored value and
  // not a rounded one.
  const Parametros p{{QStringLiteral(":ID"), clave}, {QStringLiteral(":Fecha"), ValorFechaHora(fecha)}};
  std::vector<Sentencia> sentencias{
      {QStringLiteral("Update Checadas Set TipoChecada = 0 Where ID = :ID And Fecha = :Fecha"), p, true}};
  // For "Entrada" this gives "Set StatusEntrada = 'N' ... And RegistroEntrada = :Fecha", so only a
  // slot filled by this very punch is switched off. The recorded time stays in the row, but
  // SentenciaRevision gives it as null once the status is no longer 'S'.
  for (const char* slot : {"Entrada", "EntradaComida", "Salida", "SalidaComida"})
    sentencias.push_back({QStringLiteral("Update Asistencia Set Status%1 = 'N' Where ClaveEmpleado = :ID And "
                                         "Registro%1 = :Fecha")
                              .arg(QLatin1String(slot)),
                          p});
  // The punch and the four slots change in one transaction, so a punch of type 0 is not left
  // behind with a slot still counting it.
  return employees::EscribeEnTransaccion(db, sentencias, error);
}

// Status 0 is the one kStatusChecada shows as 'Activo'.
bool ActualizaStatusChecada(QSqlDatabase db, int numChecada, int status, QString* error) {
  return employees::EscribeEnTransaccion(
      db,
      {{QStringLiteral("Update Checadas Set Status = :Status Where NumChecada = :NumChecada"),
        {{QStringLiteral(":Status"), status}, {QStringLiteral(":NumChecada"), numChecada}},
        true}},
      error);
}

// Unlike LeeChecadasEmpleado, this range includes hasta, so a punch exactly at the upper end is
// returned. The result is emptied before the read and stays empty if that fails.
bool LeeChecadasARegistrar(QSqlDatabase db, int clave, const QDateTime& desde, const QDateTime& hasta,
                           std::vector<ChecadaGuardada>* out, QString* error) {
  out->clear();
  Filas filas;
  if (!lee(db,
           QStringLiteral("Select ID, TipoChecada, Status, Fecha From Checadas Where ID = :ID And Fecha >= :Desde "
                          "And Fecha <= :Hasta Order By Fecha"),
           {{QStringLiteral(":ID"), clave},
            {QStringLiteral(":Desde"), ValorFechaHora(desde)},
            {QStringLiteral(":Hasta"), ValorFechaHora(hasta)}},
           &filas, error))
    return false;
  // By position, in the order of the Select: employee, type, status, time. A null type or status
  // becomes 0.
  for (const QVariantList& f : filas.filas)
    out->push_back({f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt(), f.value(3).toDateTime()});
  return true;
}

// ---------------------------------------------------------------------------
// Daily review.

bool LeePeriodoDelDia(QSqlDatabase db, int tipoPeriodo, const QDate& fecha, std::optional<PeriodoEncontrado>* out,
                      QString* error) {
  // Finding no period is not an error: the function returns true and *out stays empty.
  out->reset();
  Filas filas;
  // Both ends of a period count, whatever time its start carries. For a period from the 1st to the
  // 15th, the 15th matches (start before the 16th, end not before the 15th) and the 16th does not.
  // If periods overlap, the earliest start wins, then the lowest ID.
  if (!lee(db,
           QStringLiteral("Select NumPeriodo, FechaINI, FechaFIN From Periodos Where TipoPeriodo = :TipoPeriodo "
                          "And FechaINI < :Siguiente And FechaFIN >= :Dia Order By FechaINI, ID"),
           {{QStringLiteral(":TipoPeriodo"), tipoPeriodo},
            {QStringLiteral(":Siguiente"), siguiente(fecha)},
            {QStringLiteral(":Dia"), dia(fecha)}},
           &filas, error))
    return false;
  if (!filas.filas.empty()) {
    const QVariantList& f = filas.filas.front();
    *out = PeriodoEncontrado{f.value(0).toInt(), f.value(1).toDateTime().date(), f.value(2).toDateTime().date()};
  }
  return true;
}

// Crosses every date of Fechas in the range with every filtered employee, so a day without punches
// or plan still gives a line: 5 employees over 7 dates give at least 35. The text has the
// placeholders :Desde and :Hasta besides those of the filter, and the caller binds them all.
QString SentenciaRevision(const employees::EmployeeFilter& filtro) {
  // The three incidence slots join alike.
  QString incidencias, columnasIncidencias;
  for (const char* s : {"A", "B", "C"}) {
    const QString slot = QLatin1String(s);
    // arg() replaces every %1 at once, so slot A gets the aliases IA and CA. These joins add no
    // lines only as long as an employee has one incidence per slot and day; a second one would
    // repeat the day's line.
    incidencias += QStringLiteral(
                       "Left Join Incidencias I%1 On I%1.ClaveEmpleado = E.ClaveEmpleado And I%1.Incidencia = '%1' "
                       "And I%1.FechaIncidencia >= F.Fecha And I%1.FechaIncidencia < F.Fecha + 1 "
                       "Left Join CatalogoIncidencias C%1 On C%1.ClaveIncidencia = I%1.ClaveIncidencia ")
                       .arg(slot);
    // Five columns per slot, in the order CamposRevision names them. The closing comma is needed
    // because the department columns follow directly. A type of -1 means no incidence in the slot
    // or one missing from the catalogue.
    columnasIncidencias += QStringLiteral(
                               "I%1.ClaveIncidencia As ClaveIncidencia%1, "
                               "C%1.DescripcionIncidenciaCorta As DescripcionIncidenciaCorta%1, "
                               "C%1.DescripcionIncidencia As DescripcionIncidencia%1, I%1.Observaciones As "
                               "Observaciones%1, Coalesce(C%1.Tipo, -1) As I%1Tipo, ")
                               .arg(slot);
  }
  // A recorded time is given only when its status is 'S'. A date with two planned shifts gives two
  // lines: with shifts 3 and 5 planned, a day row on shift 3 goes to the first line only and the
  // second shows no attendance, while a day row on shift 9 appears on both. The shift shown is the
  // day row's, then the planned one, then 0.
  return QStringLiteral("Select F.Fecha As Fecha, E.ClaveEmpleado As ClaveEmpleado, ") +
      employees::NombreCompleto(QStringLiteral("E.")) +
      QStringLiteral(
          " As Nombre, E.ClavePlan As ClavePlan, PM.DescripcionPlan As DescripcionPlan, "
          "Coalesce(A.NumAsistencia, 0) As NumAsistencia, "
          "Case When A.StatusEntrada = 'S' Then A.RegistroEntrada End As RegistroEntrada, "
          "Case When A.StatusSalida = 'S' Then A.RegistroSalida End As RegistroSalida, "
          "Case When A.StatusEntradaComida = 'S' Then A.RegistroEntradaComida End As RegistroEntradaComida, "
          "Case When A.StatusSalidaComida = 'S' Then A.RegistroSalidaComida End As RegistroSalidaComida, "
          "A.MinutosTrabajados As MinutosTrabajados, Coalesce(A.MinutosDeComida, 0) As MinutosDeComida, "
          "Coalesce(A.TiempoExtra, 0) As TiempoExtra, Coalesce(A.TiempoExtraAutorizado, 0) As "
          "TiempoExtraAutorizado, Coalesce(A.Retardo, 0) As Retardo, Coalesce(A.Tolerancia, 0) As Tolerancia, "
          "Trim(Coalesce(A.StatusEntrada, 'N')) As SE, Trim(Coalesce(A.StatusSalida, 'N')) As SA, "
          "Trim(Coalesce(A.StatusEntradaComida, 'N')) As SEC, Trim(Coalesce(A.StatusSalidaComida, 'N')) As SSC, "
          "Coalesce(A.ClaveHorario, PD.ClaveHorario, 0) As ClaveHorario, "
          "Coalesce(H.DescripcionHorario, HP.DescripcionHorario, '') As DescripcionHorario, "
          "A.Entrada As Entrada, A.Salida As Salida, A.EntradaComida As EntradaComida, A.SalidaComida As "
          "SalidaComida, HP.Entrada As PlanEntrada, HP.Salida As PlanSalida, HP.EntradaComida As "
          "PlanEntradaComida, HP.SalidaComida As PlanSalidaComida, ") +
      columnasIncidencias +
      QStringLiteral(
          "E.ClaveDepartamento As ClaveDepartamento, D.DescripcionDepartamento As DescripcionDepartamento, "
          "E.ClavePuesto As ClavePuesto, P.DescripcionPuesto As DescripcionPuesto, "
          "E.ClaveCentroDeCosto As ClaveCentroDeCosto, CT.DescripcionCentroDeCosto As DescripcionCentroDeCosto, "
          "E.ClaveSucursal As ClaveSucursal, S.DescripcionSucursal As DescripcionSucursal, "
          "E.ControlDeRetardos As ControlDeRetardos, E.NumeroDeRetardos As NumeroDeRetardos, "
          "Case When PD.ClavePlan Is Null Then 0 Else 1 End As ConPlan, "
          "Coalesce(A.Tipo, H.Tipo, HP.Tipo, -1) As TipoDia, Coalesce(H.Registros, HP.Registros, 0) As Registros, "
          "Case When FE.Fecha Is Null Then 0 Else 1 End As Festivo "
          "From Fechas F Cross Join Empleados E "
          "Left Join Festivos FE On FE.Fecha = F.Fecha ") +
      incidencias +
      QStringLiteral(
          "Left Join PlanAsistenciaMaestro PM On PM.ClavePlan = E.ClavePlan "
          "Left Join PlanAsistenciaDetalle PD On PD.ClavePlan = E.ClavePlan And PD.Fecha = F.Fecha "
          "Left Join Horarios HP On HP.ClaveHorario = PD.ClaveHorario "
          // A day row pairs with the plan row of its shift, or with every plan
          // row of the date when its shift is on none of them (a detected
          // shift, or one the day adjustment put in place).
          "Left Join Asistencia A On A.ClaveEmpleado = E.ClaveEmpleado And A.Fecha >= F.Fecha And "
          "A.Fecha < F.Fecha + 1 And (PD.ClavePlan Is Null Or A.ClaveHorario = PD.ClaveHorario Or Not Exists "
          "(Select 1 From PlanAsistenciaDetalle P2 Where P2.ClavePlan = PD.ClavePlan And P2.Fecha = PD.Fecha And "
          "P2.ClaveHorario = A.ClaveHorario)) "
          "Left Join Horarios H On H.ClaveHorario = A.ClaveHorario "
          "Left Join Departamentos D On D.ClaveDepartamento = E.ClaveDepartamento "
          "Left Join Puestos P On P.ClavePuesto = E.ClavePuesto "
          "Left Join CentrosDeCosto CT On CT.ClaveCentroDeCosto = E.ClaveCentroDeCosto "
          "Left Join Sucursales S On S.ClaveSucursal = E.ClaveSucursal "
          "Where F.Fecha >= :Desde And F.Fecha <= :Hasta And ") +
      filtro.Condiciones(QStringLiteral("E.")) +
      QStringLiteral(" Order By E.ClaveEmpleado, F.Fecha, Cast(HP.Entrada As Time), A.NumAsistencia");
}

// Hands over each line as it is read instead of collecting them, so linea may already have
// received some when the result is false. The extra argument only reserves room for values the
// caller appends; it adds no columns.
bool LeeRevision(QSqlDatabase db, const QDate& desde, const QDate& hasta, const employees::EmployeeFilter& filtro,
                 const std::function<void(QVariantList&&)>& linea, int extra, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(SentenciaRevision(filtro));
  if (ok) {
    // Plain dates and both included, unlike the time stamp ranges of the punch reads.
    q.bindValue(QStringLiteral(":Desde"), desde);
    q.bindValue(QStringLiteral(":Hasta"), hasta);
    filtro.Asigna(q);
    ok = q.exec();
  }
  if (!ok) {
    if (error) *error = employees::TextoError(q);
    return false;
  }
  const QSqlRecord registro = q.record();
  const int n = registro.count();
  // Stops before the first line if the statement and CamposRevision differ in number of columns.
  // Two columns swapped in one of them would pass, so their order has to be kept by hand.
  if (n != CamposRevision().size()) {
    if (error) *error = QStringLiteral("La consulta no dio las columnas esperadas");
    return false;
  }
  // The time stamps' columns are known once; each value is read once, as
  // stored (wall clock), into a line with room for the caller's values.
  std::vector<int> fechas;
  for (int i = 0; i < n; ++i)
    if (registro.field(i).metaType().id() == QMetaType::QDateTime) fechas.push_back(i);
  while (q.next()) {
    QVariantList f;
    f.reserve(n + extra);
    for (int i = 0; i < n; ++i) f.append(q.value(i));
    // Null stamps are skipped and stay null, so a missing punch is still seen as missing.
    for (int i : fechas)
      if (!f.at(i).isNull()) f[i] = FechaHoraDe(f.at(i));
    linea(std::move(f));
  }
  // The loop also ends on a failed fetch, and without this test a review cut short would pass for
  // a complete one.
  if (q.lastError().isValid()) {
    if (error) *error = employees::TextoError(q);
    return false;
  }
  return true;
}

// The names give each column's position in a review line: 30 fixed ones, 5 for each of the 3 slots
// and 14 at the end, 59 in all. The list is built on the first call and then shared, so the
// reference stays valid after the call.
const QStringList& CamposRevision() {
  static const QStringList campos = [] {
    QStringList c{QStringLiteral("Fecha"),
                  QStringLiteral("ClaveEmpleado"),
                  QStringLiteral("Nombre"),
                  QStringLiteral("ClavePlan"),
                  QStringLiteral("DescripcionPlan"),
                  QStringLiteral("NumAsistencia"),
                  QStringLiteral("RegistroEntrada"),
                  QStringLiteral("RegistroSalida"),
                  QStringLiteral("RegistroEntradaComida"),
                  QStringLiteral("RegistroSalidaComida"),
                  QStringLiteral("MinutosTrabajados"),
                  QStringLiteral("MinutosDeComida"),
                  QStringLiteral("TiempoExtra"),
                  QStringLiteral("TiempoExtraAutorizado"),
                  QStringLiteral("Retardo"),
                  QStringLiteral("Tolerancia"),
                  QStringLiteral("SE"),
                  QStringLiteral("SA"),
                  QStringLiteral("SEC"),
                  QStringLiteral("SSC"),
                  QStringLiteral("ClaveHorario"),
                  QStringLiteral("DescripcionHorario"),
                  QStringLiteral("Entrada"),
                  QStringLiteral("Salida"),
                  QStringLiteral("EntradaComida"),
                  QStringLiteral("SalidaComida"),
                  QStringLiteral("PlanEntrada"),
                  QStringLiteral("PlanSalida"),
                  QStringLiteral("PlanEntradaComida"),
                  QStringLiteral("PlanSalidaComida")};
    // Slot by slot, as in the statement: all five columns of A, then those of B, then those of C.
    for (const char* s : {"A", "B", "C"})
      c << QStringLiteral("ClaveIncidencia%1").arg(QLatin1String(s))
        << QStringLiteral("DescripcionIncidenciaCorta%1").arg(QLatin1String(s))
        << QStringLiteral("DescripcionIncidencia%1").arg(QLatin1String(s))
        << QStringLiteral("Observaciones%1").arg(QLatin1String(s)) << QStringLiteral("I%1Tipo").arg(QLatin1String(s));
    c << QStringLiteral("ClaveDepartamento") << QStringLiteral("DescripcionDepartamento")
      << QStringLiteral("ClavePuesto") << QStringLiteral("DescripcionPuesto") << QStringLiteral("ClaveCentroDeCosto")
      << QStringLiteral("DescripcionCentroDeCosto") << QStringLiteral("ClaveSucursal")
      << QStringLiteral("DescripcionSucursal") << QStringLiteral("ControlDeRetardos")
      << QStringLiteral("NumeroDeRetardos") << QStringLiteral("ConPlan") << QStringLiteral("TipoDia")
      << QStringLiteral("Registros") << QStringLiteral("Festivo");
    return c;
  }();
  return campos;
}

// Needs the key of an existing day row; the review gives NumAsistencia as 0 where the day has
// none.
bool ActualizaTiempoExtraAutorizado(QSqlDatabase db, int numAsistencia, int minutos, QString* error) {
  return employees::EscribeEnTransaccion(
      db,
      {{QStringLiteral("Update Asistencia Set TiempoExtraAutorizado = :Minutos Where NumAsistencia = :NumAsistencia"),
        {{QStringLiteral(":Minutos"), minutos}, {QStringLiteral(":NumAsistencia"), numAsistencia}},
        true}},
      error);
}

// ---------------------------------------------------------------------------
// Incidences.

std::optional<TipoIncidencia> LeeTipoIncidencia(QSqlDatabase db, BuscaIncidencia por, int clave,
                                                const QString& texto) {
  // Indexed by the number of the BuscaIncidencia value, so the order here has to follow that
  // enumeration: key, description, short description.
  static const char* const kPor[] = {"ClaveIncidencia = :Valor", "DescripcionIncidencia = :Valor",
                                     "DescripcionIncidenciaCorta = :Valor"};
  // Only one of clave and texto is used; the other is ignored.
  const QVariant valor = por == BuscaIncidencia::PorClave ? QVariant(clave) : QVariant(texto);
  // Descriptions may repeat; the Order By then makes the lowest key the one returned.
  const std::optional<QSqlRecord> r = employees::PrimeraFila(
      db,
      QStringLiteral("Select ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Tipo, "
                     "ConGoceDeSueldo, MaxAnual, MaxMensual, MaxQuincenal, MaxSemanal, MaxConsecutivos, AplicaLunes, "
                     "AplicaMartes, AplicaMiercoles, AplicaJueves, AplicaViernes, AplicaSabado, AplicaDomingo, Red, "
                     "Green, Blue, FontRed, FontGreen, FontBlue From CatalogoIncidencias Where ") +
          QLatin1String(kPor[int(por)]) + QStringLiteral(" Order By ClaveIncidencia"),
      {{QStringLiteral(":Valor"), valor}});
  if (!r) return std::nullopt;
  TipoIncidencia t;
  int c = 0;
  // Shares the counter c with the text columns read directly, so the order of the statements is
  // the order of the Select. The comma-separated assignments below run from left to right, which
  // keeps that order.
  const auto i = [&] { return r->value(c++).toInt(); };
  t.ClaveIncidencia = i();
  t.DescripcionIncidencia = r->value(c++).toString();
  t.DescripcionIncidenciaCorta = r->value(c++).toString();
  t.Tipo = i();
  t.ConGoceDeSueldo = i();
  t.MaxAnual = i(), t.MaxMensual = i(), t.MaxQuincenal = i(), t.MaxSemanal = i(), t.MaxConsecutivos = i();
  // Filled from Monday to Sunday as selected, so index 0 is Monday. It has to hold exactly seven
  // values, or the colours after it would be read from the wrong columns.
  for (int& d : t.Aplica) d = i();
  t.Red = i(), t.Green = i(), t.Blue = i();
  t.FontRed = i(), t.FontGreen = i(), t.FontBlue = i();
  return t;
}

// Each list is sorted by its own column, so the same position in two of them need not be the same
// incidence; look the chosen text up with LeeTipoIncidencia instead. Key 200 is left out of all
// three.
ListasIncidencias LeeListasIncidencias(QSqlDatabase db) {
  ListasIncidencias l;
  const std::pair<const char*, QStringList*> listas[] = {
      {"ClaveIncidencia", &l.claves}, {"DescripcionIncidencia", &l.descripciones},
      {"DescripcionIncidenciaCorta", &l.cortas}};
  QSqlQuery q(db);
  q.setForwardOnly(true);
  for (const auto& [columna, lista] : listas) {
    // This function has no error argument, so a failure is thrown as a runtime_error and the
    // caller has to catch it.
    if (!q.exec(QStringLiteral("Select %1 From CatalogoIncidencias Where ClaveIncidencia <> 200 Order By %1")
                    .arg(QLatin1String(columna))))
      lanza(q);
    while (q.next()) *lista << q.value(0).toString();
    // Tested after each list so that a fetch broken off halfway throws instead of returning a
    // shortened list.
    if (q.lastError().isValid()) lanza(q);
  }
  return l;
}

}  // namespace velora::attendance
