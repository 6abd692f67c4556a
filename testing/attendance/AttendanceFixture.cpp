#include "testing/attendance/AttendanceFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/DayMinutes.h"

namespace velora::testing {
namespace {

QVariant dateTimeValue(const QDateTime& v) {
  if (!v.isValid()) return QVariant(QMetaType::fromType<QDateTime>());
  return QDateTime(v.date(), v.time());
}

// The date part of a shift's stored time is the day it was saved.
QDateTime shiftTime(const QTime& t, int dayOffset = 0) { return QDateTime(QDate(2020, 1, 1).addDays(dayOffset), t); }

int minutesBetween(const QTime& from, const QTime& to) {
  int m = from.secsTo(to) / 60;
  return m <= 0 ? m + 24 * 60 : m;
}

}  // namespace

QDateTime at(const QDate& d, int h, int m, int s) { return FechaSinZona(d, QTime(h, m, s)); }

AttendanceFixture::AttendanceFixture(QSqlDatabase db) : db_(std::move(db)) {}

AttendanceFixture& AttendanceFixture::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q(db_);
  if (!q.prepare(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return *this;
  }
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
  if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
  return *this;
}

AttendanceFixture& AttendanceFixture::shift(const ShiftSpec& s) {
  const bool normal = s.tipo == HorarioNormal;
  const int trabajo = s.minutosPorTrabajar.value_or(normal ? minutesBetween(s.entrada, s.salida) : 0);
  const int comida = s.minutosParaComida.value_or(normal ? minutesBetween(s.entradaComida, s.salidaComida) : 0);
  return exec(
      "INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, Entrada, Salida, EntradaComida, SalidaComida, "
      "EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues, EntradaComidaAntes, EntradaComidaDespues, "
      "SalidaComidaAntes, SalidaComidaDespues, Tolerancia, HorarioDeComidaAbierto, HorarioDeComidaAbiertoHora, "
      "HorarioDeComidaAbiertoMinutos, MinutosPorTrabajar, MinutosParaComida, SalidaAutomatica, EstanciaMinima) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {s.clave, QStringLiteral("Horario %1").arg(s.clave), s.tipo, shiftTime(s.entrada),
       shiftTime(s.salida, s.salida <= s.entrada ? 1 : 0), shiftTime(s.entradaComida), shiftTime(s.salidaComida),
       s.entradaAntes, s.entradaDespues, s.salidaAntes, s.salidaDespues, s.comidaAntes, s.comidaDespues,
       s.comidaAntes, s.comidaDespues, s.tolerancia, s.comidaAbierta, s.comidaAbiertaHora, s.comidaAbiertaMinutos,
       trabajo, comida, s.salidaAutomatica,
       s.estanciaMinima ? QVariant(*s.estanciaMinima) : QVariant(QMetaType::fromType<int>())});
}

AttendanceFixture& AttendanceFixture::employee(const EmployeeSpec& e) {
  const AjustesTiempoExtra& t = e.tiempoExtra;
  const AjustesRetardos& r = e.retardos;
  return exec(
      "INSERT INTO Empleados (ClaveEmpleado, Nombre, ClavePlan, TiempoExtraAntes, TiempoExtraDespues, "
      "TiempoExtraEnCualquierDia, TiempoExtraAutomatico, RedondeoTiempoExtra, ControlDeRetardos, NumeroDeRetardos, "
      "PeriodoRetardos) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {e.clave, QStringLiteral("Empleado %1").arg(e.clave), e.plan, t.TiempoExtraAntes, t.TiempoExtraDespues,
       t.TiempoExtraEnCualquierDia, t.TiempoExtraAutomatico, t.RedondeoTiempoExtra, r.ControlDeRetardos,
       r.NumeroDeRetardos, r.PeriodoRetardos});
}

AttendanceFixture& AttendanceFixture::plan(int clave, bool deteccion) {
  return exec("INSERT INTO PlanAsistenciaMaestro (ClavePlan, DescripcionPlan, DeteccionAutomatica) VALUES (?, ?, ?)",
              {clave, QStringLiteral("Plan %1").arg(clave), deteccion ? 1 : 0});
}

AttendanceFixture& AttendanceFixture::planDays(int plan, const QDate& desde, const QDate& hasta, int horario,
                                               int calendario) {
  for (QDate d = desde; d <= hasta; d = d.addDays(1))
    exec("INSERT INTO PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario, ClaveCalendario) VALUES (?, ?, ?, "
         "?, ?)",
         {plan, nextPlanRow_++, d, horario, calendario});
  return *this;
}

AttendanceFixture& AttendanceFixture::calendar(int clave, const std::vector<std::pair<int, int>>& dias) {
  exec("INSERT INTO CalendarioMaestro (ClaveCalendario, DescripcionCalendario) VALUES (?, ?)",
       {clave, QStringLiteral("Calendario %1").arg(clave)});
  for (const auto& [dia, horario] : dias)
    exec("INSERT INTO CalendarioDetalle (ClaveCalendario, ClaveHorario, Semana, Dia) VALUES (?, ?, 1, ?)",
         {clave, horario, dia});
  return *this;
}

AttendanceFixture& AttendanceFixture::calendarGroup(int plan, const std::vector<int>& calendarios) {
  for (int c : calendarios)
    exec("INSERT INTO GrupoCalendario (ID, ClavePlan, ClaveCalendario) VALUES (?, ?, ?)", {nextGroupRow_++, plan, c});
  return *this;
}

AttendanceFixture& AttendanceFixture::holiday(const QDate& fecha, int tipo) {
  return exec("INSERT INTO Festivos (Fecha, DescripcionFestivo, Tipo) VALUES (?, 'Festivo', ?)", {fecha, tipo});
}

AttendanceFixture& AttendanceFixture::period(const QDateTime& inicio, const QDateTime& fin, int tipo) {
  return exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), "
              "?, ?, ?, 1)",
              {dateTimeValue(inicio), dateTimeValue(fin), tipo});
}

AttendanceFixture& AttendanceFixture::incidenceType(int clave, int tipo) {
  return exec("INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, Tipo) VALUES (?, ?, ?)",
              {clave, QStringLiteral("Incidencia %1").arg(clave), tipo});
}

AttendanceFixture& AttendanceFixture::incidenceType(const IncidenceTypeSpec& t) {
  return exec("INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, "
              "Tipo, MaxAnual, MaxMensual, MaxQuincenal, MaxSemanal, MaxConsecutivos, AplicaLunes, AplicaMartes, "
              "AplicaMiercoles, AplicaJueves, AplicaViernes, AplicaSabado, AplicaDomingo, ConGoceDeSueldo, Red, Green, "
              "Blue, FontRed, FontGreen, FontBlue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?)",
              {t.clave, t.descripcion.isEmpty() ? QStringLiteral("Incidencia %1").arg(t.clave) : t.descripcion,
               t.corta, t.tipo, t.maxAnual, t.maxMensual, t.maxQuincenal, t.maxSemanal, t.maxConsecutivos,
               t.aplica[0], t.aplica[1], t.aplica[2], t.aplica[3], t.aplica[4], t.aplica[5], t.aplica[6], t.conGoce,
               t.red, t.green, t.blue, t.fontRed, t.fontGreen, t.fontBlue});
}

AttendanceFixture& AttendanceFixture::incidence(int empleado, const QDateTime& fecha, const QString& slot, int clave) {
  return exec("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, "
              "FechaIncidencia) VALUES (GEN_ID(NumIncidencia, 1), ?, ?, 0, ?, ?)",
              {slot, clave, empleado, dateTimeValue(fecha)});
}

void AttendanceFixture::standard(AttendanceFixture& f, const QDate& lunes) {
  f.shift({});
  ShiftSpec noche;
  noche.clave = 2;
  noche.entrada = QTime(22, 0);
  noche.salida = QTime(6, 0);
  noche.entradaComida = QTime(2, 0);
  noche.salidaComida = QTime(3, 0);
  f.shift(noche);
  ShiftSpec abierto;
  abierto.clave = 3;
  abierto.tipo = HorarioAbierto;
  f.shift(abierto);
  ShiftSpec descanso;
  descanso.clave = 4;
  descanso.tipo = HorarioDescanso;
  f.shift(descanso);
  f.plan(1).planDays(1, lunes, lunes.addDays(6), 1).employee({});
}

std::vector<AsistenciaRow> readAsistencia(QSqlDatabase db, int clave) {
  std::vector<AsistenciaRow> out;
  QSqlQuery q(db);
  q.prepare(
      "SELECT NumAsistencia, ClaveEmpleado, Tipo, ClavePlan, ClaveCalendario, ClaveHorario, Fecha, Entrada, Salida, "
      "EntradaComida, SalidaComida, RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida, "
      "StatusEntrada, StatusSalida, StatusEntradaComida, StatusSalidaComida, Tolerancia, MinutosPorTrabajar, "
      "MinutosParaComida, Retardo, MinutosTrabajados, MinutosDeComida, TiempoExtra, TiempoExtraAutorizado, "
      "Modificado, ClaveIncidencia_1, ClaveIncidencia_2 FROM Asistencia WHERE ClaveEmpleado = ? ORDER BY Fecha, "
      "NumAsistencia");
  q.bindValue(0, clave);
  if (!q.exec()) {
    ADD_FAILURE() << q.lastError().text().toStdString();
    return out;
  }
  while (q.next()) {
    AsistenciaRow r;
    int c = 0;
    const auto i = [&] { return q.value(c++).toInt(); };
    const auto d = [&] { return FechaSinZona(q.value(c++).toDateTime()); };
    const auto s = [&] { return q.value(c++).toString().trimmed(); };
    r.NumAsistencia = i(), r.ClaveEmpleado = i(), r.Tipo = i(), r.ClavePlan = i(), r.ClaveCalendario = i();
    r.ClaveHorario = i();
    r.Fecha = d(), r.Entrada = d(), r.Salida = d(), r.EntradaComida = d(), r.SalidaComida = d();
    r.RegistroEntrada = d(), r.RegistroSalida = d(), r.RegistroEntradaComida = d(), r.RegistroSalidaComida = d();
    r.StatusEntrada = s(), r.StatusSalida = s(), r.StatusEntradaComida = s(), r.StatusSalidaComida = s();
    r.Tolerancia = i(), r.MinutosPorTrabajar = i(), r.MinutosParaComida = i(), r.Retardo = i();
    r.MinutosTrabajados = i(), r.MinutosDeComida = i(), r.TiempoExtra = i(), r.TiempoExtraAutorizado = i();
    r.Modificado = i(), r.ClaveIncidencia_1 = i(), r.ClaveIncidencia_2 = i();
    out.push_back(r);
  }
  return out;
}

std::vector<ChecadaRow> readChecadas(QSqlDatabase db, int clave) {
  std::vector<ChecadaRow> out;
  QSqlQuery q(db);
  q.prepare("SELECT NumChecada, ID, Status, TipoChecada, Estacion, Verificacion, WorkCode, Fecha, Serial, Modelo, IP "
            "FROM Checadas WHERE ID = ? ORDER BY Fecha, NumChecada");
  q.bindValue(0, clave);
  if (!q.exec()) ADD_FAILURE() << q.lastError().text().toStdString();
  while (q.next()) {
    ChecadaRow r;
    r.NumChecada = q.value(0).toInt(), r.ID = q.value(1).toInt(), r.Status = q.value(2).toInt();
    r.TipoChecada = q.value(3).toInt(), r.Estacion = q.value(4).toInt(), r.Verificacion = q.value(5).toInt();
    r.WorkCode = q.value(6).toInt(), r.Fecha = FechaSinZona(q.value(7).toDateTime());
    r.Serial = q.value(8).toString(), r.Modelo = q.value(9).toString(), r.IP = q.value(10).toString();
    out.push_back(r);
  }
  return out;
}

namespace {

std::vector<IncidenciaRow> leeIncidencias(QSqlDatabase db, std::optional<int> clave) {
  std::vector<IncidenciaRow> out;
  QSqlQuery q(db);
  q.prepare(QStringLiteral(
                "SELECT ClaveIncidencia, Tipo, Incidencia, LoginAplico, CAST(FechaIncidencia AS DATE), NumIncidencia, "
                "ClaveEmpleado, EjercicioVacaciones, CAST(FechaAplico AS DATE), CAST(PorCienFalta AS VARCHAR(24)), CAST(PagaEmpresa AS VARCHAR(24)), "
                "CAST(PorCienEmpresa AS VARCHAR(24)), CAST(PorCienIMSS AS VARCHAR(24)), CertificadoIMSS, Observaciones, "
                "CAST(FechaIncidencia AS TIME), CAST(FechaAplico AS TIME) FROM Incidencias %1 ORDER BY ClaveEmpleado, FechaIncidencia, Incidencia")
                .arg(clave ? QStringLiteral("WHERE ClaveEmpleado = ?") : QString()));
  if (clave) q.bindValue(0, *clave);
  if (!q.exec()) ADD_FAILURE() << q.lastError().text().toStdString();
  while (q.next()) {
    IncidenciaRow r;
    r.ClaveIncidencia = q.value(0).toInt();
    r.Tipo = q.value(1).toInt();
    r.Incidencia = q.value(2).toString().trimmed();
    r.LoginAplico = q.value(3).toString().trimmed();
    // Date and time apart: a midnight that the local clocks skip is still read.
    r.FechaIncidencia = FechaSinZona(q.value(4).toDate(), q.value(15).toTime());
    r.NumIncidencia = q.value(5).toInt();
    r.ClaveEmpleado = q.value(6).toInt();
    r.EjercicioVacaciones = q.value(7).toInt();
    r.FechaAplico = FechaSinZona(q.value(8).toDate(), q.value(16).toTime());
    r.PorCienFalta = q.value(9).toString().trimmed();
    r.PagaEmpresa = q.value(10).toString().trimmed();
    r.PorCienEmpresa = q.value(11).toString().trimmed();
    r.PorCienIMSS = q.value(12).toString().trimmed();
    r.CertificadoIMSS = q.value(13).toString();
    r.Observaciones = q.value(14).toString();
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::vector<IncidenciaRow> readIncidencias(QSqlDatabase db, int clave) { return leeIncidencias(db, clave); }
std::vector<IncidenciaRow> readAllIncidencias(QSqlDatabase db) { return leeIncidencias(db, std::nullopt); }

TRegla RecordingLimitCheck::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  calls.push_back({AFecha, AClaveIncidencia, AClaveEmpleado});
  for (const auto& [fecha, regla] : verdicts)
    if (fecha == AFecha.date()) return regla;
  return otherwise;
}

bool RecordingPunchEngine::registraChecada(TContextoChecada&, int clave, const TRecordTerminal& origen,
                                           int origenNumero, const QDateTime& checada) {
  calls.push_back({clave, origen, origenNumero, checada});
  if (result) stored.emplace_back(clave, checada);
  return result;
}

bool RecordingPunchEngine::existeChecada(TContextoChecada&, int clave, const QDateTime& fecha) {
  const QDateTime f = FechaSinZona(fecha);
  for (const auto& [k, d] : stored)
    if (k == clave && FechaSinZona(d) == f) return true;
  return false;
}

}  // namespace velora::testing
