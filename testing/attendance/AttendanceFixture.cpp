#include "testing/attendance/AttendanceFixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/DayMinutes.h"

namespace velora::testing {
namespace {

// An invalid date becomes a NULL that still carries the date-time type. A valid one is rebuilt
// from its date and clock time alone, so a zone or offset it had does not reach the database.
QVariant dateTimeValue(const QDateTime& v) {
  if (!v.isValid()) return QVariant(QMetaType::fromType<QDateTime>());
  return QDateTime(v.date(), v.time());
}

// The date part of a shift's stored time is the day it was saved.
QDateTime shiftTime(const QTime& t, int dayOffset = 0) { return QDateTime(QDate(2020, 1, 1).addDays(dayOffset), t); }

// An end at or before the start counts as the next day: 22:00 to 06:00 gives -960, plus 1440 is
// 480. Equal times therefore give a full day, 1440, and not 0.
int minutesBetween(const QTime& from, const QTime& to) {
  int m = from.secsTo(to) / 60;
  return m <= 0 ? m + 24 * 60 : m;
}

}  // namespace

// Passes through FechaSinZona like the dates read back from Asistencia and Checadas, so an
// expected value made here is built the same way as the value it is compared with.
QDateTime at(const QDate& d, int h, int m, int s) { return FechaSinZona(d, QTime(h, m, s)); }

AttendanceFixture::AttendanceFixture(QSqlDatabase db) : db_(std::move(db)) {}

// Values are bound by position, so their order must follow the question marks in the SQL. A
// statement that cannot be prepared is reported and not run. Since failures are not fatal, the
// remaining calls of a chain still run and may report errors that merely follow from the first.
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

AttendanceFixture& AttendanceFixture::refusePunch(int clave, const QDateTime& fecha) {
  // The punches to refuse are rows, not part of the trigger: connections
  // that compiled their statements before see every change at once.
  QSqlQuery q(db_);
  // The exception, table and trigger are created by the first call only; later calls find the
  // table and just add their row.
  if (q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PRUEBA_RECHAZADAS'")) &&
      q.next() && q.value(0).toInt() == 0) {
    exec(QStringLiteral("CREATE EXCEPTION E_RECHAZA_CHECADA 'Checada rechazada por la prueba'"));
    exec(QStringLiteral("CREATE TABLE PRUEBA_RECHAZADAS (ID INTEGER, Fecha TIMESTAMP)"));
    exec(QStringLiteral("CREATE TRIGGER TR_RECHAZA_CHECADA FOR Checadas ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS "
                        "BEGIN IF (EXISTS (SELECT 1 FROM PRUEBA_RECHAZADAS R WHERE R.ID = NEW.ID AND R.Fecha = "
                        "NEW.Fecha)) THEN EXCEPTION E_RECHAZA_CHECADA; END"));
  }
  // The clock reading is kept but marked as UTC, where no hour is skipped or repeated. The trigger
  // compares with equality, so only a punch with exactly this employee and time is refused, on
  // insert and on update.
  return exec(QStringLiteral("INSERT INTO PRUEBA_RECHAZADAS (ID, Fecha) VALUES (?, ?)"),
              {clave, QDateTime(fecha.date(), fecha.time(), Qt::UTC)});
}

// Empties the list but leaves the trigger in place, which then finds no match and lets punches
// through. The table is made by refusePunch, so calling this first records a failure.
AttendanceFixture& AttendanceFixture::acceptPunches() { return exec(QStringLiteral("DELETE FROM PRUEBA_RECHAZADAS")); }

AttendanceFixture& AttendanceFixture::shift(const ShiftSpec& s) {
  const bool normal = s.tipo == HorarioNormal;
  // Minutes the test did not give are worked out for a normal shift only; other types get 0. The
  // meal is not subtracted: 22:00 to 06:00 with a meal from 02:00 to 03:00 stores 480 and 60.
  const int trabajo = s.minutosPorTrabajar.value_or(normal ? minutesBetween(s.entrada, s.salida) : 0);
  const int comida = s.minutosParaComida.value_or(normal ? minutesBetween(s.entradaComida, s.salidaComida) : 0);
  // An exit at or before the entry is stored one day later, so a night shift runs from 22:00 on
  // the base day to 06:00 on the next. Both meal times stay on the base day, even for such a
  // shift. One pair of meal margins serves the start and the end of the meal, and a missing
  // minimum stay is written as NULL.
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

// Takes two statements: the insert writes the name, plan, overtime and lateness settings, then an
// update adds both surnames to the same key. An empty name is replaced by one made from the key,
// such as "Empleado 3".
AttendanceFixture& AttendanceFixture::employee(const EmployeeSpec& e) {
  const AjustesTiempoExtra& t = e.tiempoExtra;
  const AjustesRetardos& r = e.retardos;
  exec(
      "INSERT INTO Empleados (ClaveEmpleado, Nombre, ClavePlan, TiempoExtraAntes, TiempoExtraDespues, "
      "TiempoExtraEnCualquierDia, TiempoExtraAutomatico, RedondeoTiempoExtra, ControlDeRetardos, NumeroDeRetardos, "
      "PeriodoRetardos) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {e.clave, e.nombre.isEmpty() ? QStringLiteral("Empleado %1").arg(e.clave) : e.nombre, e.plan, t.TiempoExtraAntes, t.TiempoExtraDespues,
       t.TiempoExtraEnCualquierDia, t.TiempoExtraAutomatico, t.RedondeoTiempoExtra, r.ControlDeRetardos,
       r.NumeroDeRetardos, r.PeriodoRetardos});
  return exec("UPDATE Empleados SET ApellidoPaterno = ?, ApellidoMaterno = ? WHERE ClaveEmpleado = ?",
              {e.apellidoPaterno, e.apellidoMaterno, e.clave});
}

AttendanceFixture& AttendanceFixture::plan(int clave, bool deteccion) {
  return exec("INSERT INTO PlanAsistenciaMaestro (ClavePlan, DescripcionPlan, DeteccionAutomatica) VALUES (?, ?, ?)",
              {clave, QStringLiteral("Plan %1").arg(clave), deteccion ? 1 : 0});
}

// Both ends are included, so a Monday and the Sunday six days later give seven rows; a start after
// the end gives none. The row ID comes from a running counter, so several calls for different
// plans or ranges do not reuse one.
AttendanceFixture& AttendanceFixture::planDays(int plan, const QDate& desde, const QDate& hasta, int horario,
                                               int calendario) {
  for (QDate d = desde; d <= hasta; d = d.addDays(1))
    exec("INSERT INTO PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario, ClaveCalendario) VALUES (?, ?, ?, "
         "?, ?)",
         {plan, nextPlanRow_++, d, horario, calendario});
  return *this;
}

// Each pair is day first, shift second, the reverse of the column order in the insert. All rows
// belong to week 1, so longer rotations cannot be described with this method.
AttendanceFixture& AttendanceFixture::calendar(int clave, const std::vector<std::pair<int, int>>& dias) {
  exec("INSERT INTO CalendarioMaestro (ClaveCalendario, DescripcionCalendario) VALUES (?, ?)",
       {clave, QStringLiteral("Calendario %1").arg(clave)});
  for (const auto& [dia, horario] : dias)
    exec("INSERT INTO CalendarioDetalle (ClaveCalendario, ClaveHorario, Semana, Dia) VALUES (?, ?, 1, ?)",
         {clave, horario, dia});
  return *this;
}

// Adds one row per calendar, each with the next number of a counter separate from the one for plan
// days.
AttendanceFixture& AttendanceFixture::calendarGroup(int plan, const std::vector<int>& calendarios) {
  for (int c : calendarios)
    exec("INSERT INTO GrupoCalendario (ID, ClavePlan, ClaveCalendario) VALUES (?, ?, ?)", {nextGroupRow_++, plan, c});
  return *this;
}

AttendanceFixture& AttendanceFixture::holiday(const QDate& fecha, int tipo) {
  return exec("INSERT INTO Festivos (Fecha, DescripcionFestivo, Tipo) VALUES (?, 'Festivo', ?)", {fecha, tipo});
}

// The ID comes from the database's generator, while NumPeriodo is fixed at 1; a test that needs
// another number has to insert the row itself, as review does. An invalid start or end is stored
// as NULL.
AttendanceFixture& AttendanceFixture::period(const QDateTime& inicio, const QDateTime& fin, int tipo) {
  return exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), "
              "?, ?, ?, 1)",
              {dateTimeValue(inicio), dateTimeValue(fin), tipo});
}

// The short form: limits, weekdays, pay and colours are not named in the insert, so they get
// whatever the table gives by default. Use the overload with a spec when a test depends on them.
AttendanceFixture& AttendanceFixture::incidenceType(int clave, int tipo) {
  return exec("INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, Tipo) VALUES (?, ?, ?)",
              {clave, QStringLiteral("Incidencia %1").arg(clave), tipo});
}

// The seven aplica entries go from Monday at index 0 to Sunday at index 6, in column order. An
// empty description is replaced by one made from the key.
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

// The Tipo of the row is fixed at 0, whatever type the catalogue has for this key. Several
// incidences can share a day by using different slots, as review does with A, B and C.
AttendanceFixture& AttendanceFixture::incidence(int empleado, const QDateTime& fecha, const QString& slot, int clave) {
  return exec("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, "
              "FechaIncidencia) VALUES (GEN_ID(NumIncidencia, 1), ?, ?, 0, ?, ?)",
              {slot, clave, empleado, dateTimeValue(fecha)});
}

// Writes a finished attendance row directly, without any calculation by the program. Worked
// minutes, overtime and lateness are stored as the spec gives them, so the caller must choose
// numbers that fit the punches. The plan is always 1 and the meal always 13:00 to 14:00 on the
// row's date, for night shifts too.
AttendanceFixture& AttendanceFixture::dayRow(const DayRowSpec& d) {
  const QDateTime entrada = at(d.fecha, d.entrada.hour(), d.entrada.minute());
  QDateTime salida = at(d.fecha, d.salida.hour(), d.salida.minute());
  // Equal times also move: a rest day given as 00:00 to 00:00 ends at the next midnight, and its
  // minutes to work become 1440.
  if (salida <= entrada) salida = salida.addDays(1);
  // Decides which day a punch falls on. It moves to the next day only if the scheduled time it
  // belongs to is there and its clock time is before the entry. With 22:00 to 06:00, an exit at
  // 06:05 moves, while one at 23:00 stays. An entry punch never moves, because the scheduled entry
  // is on the row's own date. No punch gives NULL.
  const auto registro = [&](const std::optional<QTime>& t, const QDateTime& cerca) {
    if (!t) return QVariant(QMetaType::fromType<QDateTime>());
    QDateTime r = at(d.fecha, t->hour(), t->minute());
    if (cerca.date() > d.fecha && *t < d.entrada) r = r.addDays(1);
    return dateTimeValue(r);
  };
  // The status follows from the punch alone: S when there is one, N when there is none.
  const auto status = [](const std::optional<QTime>& t) { return t ? QStringLiteral("S") : QStringLiteral("N"); };
  return exec(
      "INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClavePlan, ClaveHorario, Entrada, Salida, "
      "EntradaComida, SalidaComida, Tolerancia, MinutosPorTrabajar, RegistroEntrada, RegistroSalida, StatusEntrada, "
      "StatusSalida, MinutosTrabajados, TiempoExtra, TiempoExtraAutorizado, Retardo) VALUES (GEN_ID(NumAsistencia, "
      "1), ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {d.empleado, dateTimeValue(entrada), d.tipo, d.horario, dateTimeValue(entrada), dateTimeValue(salida),
       dateTimeValue(at(d.fecha, 13, 0)), dateTimeValue(at(d.fecha, 14, 0)), d.tolerancia,
       int(entrada.secsTo(salida) / 60), registro(d.registroEntrada, entrada), registro(d.registroSalida, salida),
       status(d.registroEntrada), status(d.registroSalida), d.minutosTrabajados, d.tiempoExtra,
       d.tiempoExtraAutorizado, d.retardo});
}

// Builds one week with a different case on almost each day: a full Monday, a Tuesday with no exit,
// three incidences on Wednesday, two shifts on Thursday, a worked holiday on Friday, nothing on
// Saturday and punches on the Sunday rest day. The argument must be a Monday for these names to
// hold. The accented names are there to pass through the database as well.
void AttendanceFixture::review(AttendanceFixture& f, const QDate& lunes) {
  standard(f, lunes);
  f.exec("UPDATE Empleados SET Nombre = 'Ana', ApellidoPaterno = ?, ApellidoMaterno = 'Ruiz' WHERE ClaveEmpleado = 1",
         {QString::fromUtf8("López")});
  EmployeeSpec jose;
  jose.clave = 2;
  jose.nombre = QString::fromUtf8("José");
  jose.apellidoPaterno = QString::fromUtf8("Peña");
  jose.apellidoMaterno = QString::fromUtf8("Núñez");
  f.employee(jose);
  // From Saturday on, plan 1 switches to shift 4, the rest shift from standard; before this all
  // seven days had shift 1.
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 4 WHERE ClavePlan = 1 AND Fecha >= ?", {lunes.addDays(5)});
  // Inserted directly because period() always writes number 1, and this one needs 21. It ends at
  // 00:00 on Sunday, not at the end of that day.
  f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), ?, "
         "?, 0, 21)",
         {dateTimeValue(at(lunes, 0, 0)), dateTimeValue(at(lunes.addDays(6), 0, 0))});
  const std::pair<int, const char*> tipos[] = {{10, "JD"}, {11, "JE"}, {12, "JS"}, {13, "F"}, {14, "S"}};
  // The type is the key minus 10, so keys 10 to 14 get types 0 to 4 in the order of the list.
  for (const auto& [clave, corta] : tipos)
    f.exec("INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, "
           "Tipo) VALUES (?, ?, ?, ?)",
           {clave, QStringLiteral("Incidencia %1").arg(clave), QString::fromLatin1(corta), clave - 10});
  DayRowSpec lunesTrabajado{1, lunes};
  lunesTrabajado.registroEntrada = QTime(7, 58);
  lunesTrabajado.registroSalida = QTime(17, 5);
  // Has to match the punches by hand: 7:58 to 17:05 is 9 hours 7 minutes, or 547.
  lunesTrabajado.minutosTrabajados = 547;
  lunesTrabajado.tiempoExtra = 5;
  f.dayRow(lunesTrabajado);
  DayRowSpec martes{1, lunes.addDays(1)};
  // Only the entry is set, so dayRow leaves the exit punch NULL with status N.
  martes.registroEntrada = QTime(8, 20);
  martes.retardo = 20;
  f.dayRow(martes);
  f.incidence(1, at(lunes.addDays(2), 0, 0), QStringLiteral("A"), 11)
      .incidence(1, at(lunes.addDays(2), 0, 0), QStringLiteral("B"), 12)
      .incidence(1, at(lunes.addDays(2), 0, 0), QStringLiteral("C"), 13);
  DayRowSpec jueves{1, lunes.addDays(3)};
  jueves.registroEntrada = QTime(8, 0);
  jueves.registroSalida = QTime(17, 0);
  jueves.minutosTrabajados = 540;
  f.dayRow(jueves);
  // A second row on the same date, under shift 2. The exit at 06:05 is before the 22:00 entry, so
  // dayRow places it on Friday, and 22:01 to 06:05 gives the 484 minutes.
  DayRowSpec juevesNoche{1, lunes.addDays(3), 2};
  juevesNoche.entrada = QTime(22, 0);
  juevesNoche.salida = QTime(6, 0);
  juevesNoche.registroEntrada = QTime(22, 1);
  juevesNoche.registroSalida = QTime(6, 5);
  juevesNoche.minutosTrabajados = 484;
  f.dayRow(juevesNoche);
  f.holiday(lunes.addDays(4));
  DayRowSpec viernes{1, lunes.addDays(4)};
  viernes.registroEntrada = QTime(8, 0);
  viernes.registroSalida = QTime(17, 0);
  f.dayRow(viernes);
  DayRowSpec domingo{1, lunes.addDays(6), 4, HorarioDescanso};
  // With both times at midnight no punch is earlier than the entry, so 9:00 and 13:00 stay on
  // Sunday although the scheduled exit moves to Monday.
  domingo.entrada = domingo.salida = QTime(0, 0);
  domingo.registroEntrada = QTime(9, 0);
  domingo.registroSalida = QTime(13, 0);
  f.dayRow(domingo);
}

// Returns two shifts that meet at 14:00 without inserting them; the caller can still change them
// before passing each to shift(). The second starts as a copy of the first, so the entry margins
// of 300 and everything else not set again are the same in both.
std::pair<ShiftSpec, ShiftSpec> AttendanceFixture::detectionShifts(int manana, int tarde) {
  ShiftSpec m;
  m.clave = manana;
  m.entrada = QTime(6, 0), m.salida = QTime(14, 0);
  m.entradaComida = QTime(10, 0), m.salidaComida = QTime(10, 30);
  m.entradaAntes = m.entradaDespues = 300;
  ShiftSpec t = m;
  t.clave = tarde;
  t.entrada = QTime(14, 0), t.salida = QTime(22, 0);
  t.entradaComida = QTime(18, 0), t.salidaComida = QTime(18, 30);
  return {m, t};
}

// The base most scenarios can start from: shift 2 crosses midnight, 3 is open, 4 is rest, and plan
// 1 has shift 1 on all seven days from the given date. review relies on these keys, so changing
// one here changes what its rows refer to.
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

// Rows come in date order, and NumAsistencia settles ties, so two rows with the same date keep a
// fixed order. A failed query records a test failure and returns an empty list, which a test could
// otherwise take for an employee without rows.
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
    // The three small readers share this counter, and each call takes the next column. The
    // assignments below must therefore follow the SELECT list exactly; a column added in the
    // middle shifts all that come after it. NULL numbers read as 0, and texts lose the padding of
    // fixed-length columns.
    int c = 0;
    const auto i = [&] { return q.value(c++).toInt(); };
    const auto d = [&] { return FechaSinZona(q.value(c++).toDateTime()); };
    const auto s = [&] { return q.value(c++).toString().trimmed(); };
    // The comma operator evaluates from left to right, which keeps the column order within one
    // line.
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

namespace {
// One reader for two tables with the same columns. A table name cannot be bound as a value, so it
// is put into the text; the callers below pass fixed names. After a failed query next() gives no
// rows, and the result is empty.
std::vector<ChecadaRow> leeChecadas(QSqlDatabase db, const char* tabla, int clave) {
  std::vector<ChecadaRow> out;
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT NumChecada, ID, Status, TipoChecada, Estacion, Verificacion, WorkCode, Fecha, Serial, "
                           "Modelo, IP FROM %1 WHERE ID = ? ORDER BY Fecha, NumChecada")
                .arg(QLatin1String(tabla)));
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
}  // namespace

std::vector<ChecadaRow> readChecadas(QSqlDatabase db, int clave) { return leeChecadas(db, "Checadas", clave); }
std::vector<ChecadaRow> readChecadasRep(QSqlDatabase db, int clave) { return leeChecadas(db, "ChecadasRep", clave); }

// Three separate queries, not one consistent view, so nothing else should be writing for this
// employee meanwhile. As each list is sorted, snapshots taken before and after an operation can be
// compared directly.
EmployeeSnapshot snapshot(QSqlDatabase db, int clave) {
  return {readChecadas(db, clave), readAsistencia(db, clave), readChecadasRep(db, clave)};
}

std::vector<PendingMarker> readPendientes(QSqlDatabase db) {
  std::vector<PendingMarker> out;
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT ClaveEmpleado, FechaINI, FechaFIN FROM ReprocesoPendiente ORDER BY ClaveEmpleado")))
    ADD_FAILURE() << q.lastError().text().toStdString();
  while (q.next()) {
    const QDateTime a = q.value(1).toDateTime(), b = q.value(2).toDateTime();
    // The clock readings are marked as UTC. QDateTime compares moments, so expected values must be
    // built in UTC too, or they differ by the local offset.
    out.push_back({q.value(0).toInt(), QDateTime(a.date(), a.time(), Qt::UTC), QDateTime(b.date(), b.time(), Qt::UTC)});
  }
  return out;
}

// Asks the database for the date, because its clock or zone can put it on another day than the
// test process. On failure the local date is returned so the test can go on, already marked as
// failed.
QDate serverToday(QSqlDatabase db) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")) || !q.next()) {
    ADD_FAILURE() << q.lastError().text().toStdString();
    return QDate::currentDate();
  }
  return q.value(0).toDate();
}

// The returned function gives false for the chosen step and true for all others. Key 0 matches any
// employee; with key 7, the same step for employee 8 still gives true.
std::function<bool(attendance::PasoReproceso, int)> abortAfter(attendance::PasoReproceso paso, int clave) {
  return [paso, clave](attendance::PasoReproceso p, int c) { return !(p == paso && (clave == 0 || c == clave)); };
}

namespace {

// Without a key the WHERE clause is left out and all employees are read, sorted by employee, then
// date, then slot. The percentages are cast to text so that tests compare the digits the database
// prints, not rounded floating-point values. Columns are read by number here, so the SELECT order
// and the indexes below must change together.
std::vector<IncidenciaRow> leeIncidencias(QSqlDatabase db, std::optional<int> clave) {
  std::vector<IncidenciaRow> out;
  QSqlQuery q(db);
  q.prepare(QStringLiteral(
                "SELECT ClaveIncidencia, Tipo, Incidencia, LoginAplico, CAST(FechaIncidencia AS DATE), NumIncidencia, "
                "ClaveEmpleado, EjercicioVacaciones, CAST(FechaAplico AS DATE), CAST(PorCienFalta AS VARCHAR(24)), CAST(PagaEmpresa AS VARCHAR(24)), "
                "CAST(PorCienEmpresa AS VARCHAR(24)), CAST(PorCienIMSS AS VARCHAR(24)), CertificadoIMSS, Observaciones, "
                "CAST(FechaIncidencia AS TIME), CAST(FechaAplico AS TIME) FROM Incidencias %1 ORDER BY ClaveEmpleado, FechaIncidencia, Incidencia")
                .arg(clave ? QStringLiteral("WHERE ClaveEmpleado = ?") : QString()));
  // The question mark is in the SQL only when a key was given, so the bind depends on the same
  // condition.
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

// Each call is recorded before the answer is chosen. Only the date decides: the time, incidence
// and employee are ignored, and the first verdict listed for that date wins. A date without a
// verdict gets the default answer.
TRegla RecordingLimitCheck::ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  calls.push_back({AFecha, AClaveIncidencia, AClaveEmpleado});
  for (const auto& [fecha, regla] : verdicts)
    if (fecha == AFecha.date()) return regla;
  return otherwise;
}

// Every attempt goes into calls, but only an accepted one into stored. With result set to false,
// existeChecada keeps answering that the punch is absent, as it would after a real refusal.
bool RecordingPunchEngine::registraChecada(TContextoChecada&, int clave, const TRecordTerminal& origen,
                                           int origenNumero, const QDateTime& checada) {
  calls.push_back({clave, origen, origenNumero, checada});
  if (result) stored.emplace_back(clave, checada);
  return result;
}

// Both sides go through FechaSinZona before the comparison, so the stored time and the asked one
// are brought to the same form.
bool RecordingPunchEngine::existeChecada(TContextoChecada&, int clave, const QDateTime& fecha) {
  const QDateTime f = FechaSinZona(fecha);
  for (const auto& [k, d] : stored)
    if (k == clave && FechaSinZona(d) == f) return true;
  return false;
}

// Fields are separated by tabs: key, time to the second, station and state, then a fixed 1 and 0.
// With station 1 and state 0 the line ends in 1, 0, 1, 0. Milliseconds are dropped.
PunchFileBuilder& PunchFileBuilder::punch(int clave, const QDateTime& fecha, int estacion, int estado) {
  lines_.push_back(QByteArray::number(clave) + '\t' + fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                   '\t' + QByteArray::number(estacion) + '\t' + QByteArray::number(estado) + "\t1\t0");
  return *this;
}

// Takes the text as it is, which allows malformed or unusual lines between normal ones. It should
// carry no line end, since bytes() adds one.
PunchFileBuilder& PunchFileBuilder::line(const QByteArray& texto) {
  lines_.push_back(texto);
  return *this;
}

// The line end follows each line, the last one included; with no lines the result is empty.
QByteArray PunchFileBuilder::bytes(const QByteArray& eol) const {
  QByteArray out;
  for (const QByteArray& l : lines_) out += l + eol;
  return out;
}

bool PunchFileBuilder::write(const QString& path, const QByteArray& eol) const {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // QFile buffers what it writes, so the flush is needed for a late error, such as a full disk, to
  // show up in the result.
  return f.write(bytes(eol)) >= 0 && f.flush();
}

}  // namespace velora::testing
