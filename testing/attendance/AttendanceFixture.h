#pragma once
// Test kit of the attendance subsystem: builds shifts, plans, calendars,
// holidays, periods and incidences in a test database, reads the rows the
// punch engine writes, and offers sinks and a recording engine for callers.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "attendance/PunchEngine.h"
#include "attendance/ReprocesoDatos.h"
#include "attendance/ReglasIncidencia.h"

namespace velora::testing {

struct ShiftSpec {
  int clave = 1;
  int tipo = HorarioNormal;
  QTime entrada{8, 0}, salida{17, 0}, entradaComida{13, 0}, salidaComida{14, 0};
  int entradaAntes = 60, entradaDespues = 60;
  int comidaAntes = 30, comidaDespues = 30;  // both lunch windows
  int salidaAntes = 60, salidaDespues = 120;
  int tolerancia = 10;
  int salidaAutomatica = 0;
  std::optional<int> estanciaMinima;  // missing: NULL
  int comidaAbierta = 0, comidaAbiertaHora = 1, comidaAbiertaMinutos = 0;
  // Missing: from entry to exit (next day when not later), lunch likewise.
  std::optional<int> minutosPorTrabajar, minutosParaComida;
};

// A type of the incidence catalogue; what is not given takes the column's
// default (no limits, every weekday, black on white).
struct IncidenceTypeSpec {
  int clave = 1;
  int tipo = 0;
  QString descripcion;  // empty: "Incidencia " + key
  QString corta;
  int maxAnual = 0, maxMensual = 0, maxQuincenal = 0, maxSemanal = 0, maxConsecutivos = 0;
  int aplica[7] = {1, 1, 1, 1, 1, 1, 1};  // Monday first
  int conGoce = 0;
  int red = 255, green = 255, blue = 255, fontRed = 0, fontGreen = 0, fontBlue = 0;
};

struct EmployeeSpec {
  int clave = 1;
  int plan = 1;
  QString nombre{};  // empty: "Empleado " + key
  QString apellidoPaterno{}, apellidoMaterno{};
  AjustesTiempoExtra tiempoExtra{};
  AjustesRetardos retardos{};
};

// A day row written as the engine would have left it: the planned entry
// and exit on the date (the exit next day when not later), the punches given
// filled with status "S".
struct DayRowSpec {
  DayRowSpec(int empleado_ = 1, const QDate& fecha_ = {}, int horario_ = 1, int tipo_ = HorarioNormal)
      : empleado(empleado_), fecha(fecha_), horario(horario_), tipo(tipo_) {}
  int empleado;
  QDate fecha;
  int horario;
  int tipo;
  QTime entrada{8, 0}, salida{17, 0};
  std::optional<QTime> registroEntrada, registroSalida;
  int minutosTrabajados = 0, tiempoExtra = 0, tiempoExtraAutorizado = 0, retardo = 0, tolerancia = 10;
};

class AttendanceFixture {
 public:
  explicit AttendanceFixture(QSqlDatabase db);

  AttendanceFixture& shift(const ShiftSpec& s);
  AttendanceFixture& employee(const EmployeeSpec& e);
  AttendanceFixture& plan(int clave, bool deteccionAutomatica = false);
  // One plan row per date from `desde` to `hasta`, both included.
  AttendanceFixture& planDays(int plan, const QDate& desde, const QDate& hasta, int horario, int calendario = 0);
  AttendanceFixture& calendar(int clave, const std::vector<std::pair<int, int>>& diaYHorario);
  AttendanceFixture& calendarGroup(int plan, const std::vector<int>& calendarios);
  AttendanceFixture& holiday(const QDate& fecha, int tipo = 0);
  AttendanceFixture& period(const QDateTime& inicio, const QDateTime& fin, int tipo);
  AttendanceFixture& incidenceType(int clave, int tipo);
  AttendanceFixture& incidenceType(const IncidenceTypeSpec& t);
  AttendanceFixture& incidence(int empleado, const QDateTime& fecha, const QString& slot, int clave);
  AttendanceFixture& dayRow(const DayRowSpec& d);
  // From now on the database refuses every write of that punch of the
  // employee to Checadas (a bad punch), until acceptPunches(). The first
  // call adds a trigger: connections see it in the statements they
  // prepare afterwards.
  AttendanceFixture& refusePunch(int clave, const QDateTime& fecha);
  AttendanceFixture& acceptPunches();
  // Runs any statement with bound values (for what the builder lacks).
  AttendanceFixture& exec(const QString& sql, const QVariantList& values = {});

  // Two eight-hour shifts with lunch, from 06:00 and from 14:00, whose entry
  // windows reach five hours each side: a punch between them is for shift
  // detection to place.
  static std::pair<ShiftSpec, ShiftSpec> detectionShifts(int manana, int tarde);
  // The standard world: shift 1 Normal 08:00-17:00, lunch 13:00-14:00,
  // windows 60/60, 30/30, 60/120, tolerance 10; shift 2 a 22:00-06:00 night
  // shift; shift 3 "Abierto"; shift 4 "Descanso"; plan 1 with shift 1 for the
  // week from `lunes`; employee 1 on plan 1.
  static void standard(AttendanceFixture& f, const QDate& lunes);
  // The daily review's week, on top of the standard world: employee 1 "Ana
  // López Ruiz" and employee 2 "José Peña Núñez" on plan 1 (shift 1 the
  // whole week); the weekly pay period of the week (number 21); incidence
  // types 10 "JD" (justifies the day), 11 "JE" (entry), 12 "JS" (exit), 13
  // "F" (absence), 14 "S" (sanction); for employee 1: Monday worked 07:58 to
  // 17:05 (overtime 5), Tuesday the entry alone, Wednesday nothing but the
  // three slots JE, JS and F, Thursday two day rows (shift 1 and the night
  // shift 2, both worked), Friday a holiday worked, Saturday and Sunday a rest-day
  // shift (4), Sunday worked.
  static void review(AttendanceFixture& f, const QDate& lunes);

 private:
  QSqlDatabase db_;
  int nextPlanRow_ = 1;
  int nextGroupRow_ = 1;
};

struct AsistenciaRow {
  int NumAsistencia = 0, ClaveEmpleado = 0, Tipo = 0, ClavePlan = 0, ClaveCalendario = 0, ClaveHorario = 0;
  QDateTime Fecha, Entrada, Salida, EntradaComida, SalidaComida;
  QDateTime RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  QString StatusEntrada, StatusSalida, StatusEntradaComida, StatusSalidaComida;
  int Tolerancia = 0, MinutosPorTrabajar = 0, MinutosParaComida = 0;
  int Retardo = 0, MinutosTrabajados = 0, MinutosDeComida = 0, TiempoExtra = 0, TiempoExtraAutorizado = 0;
  int Modificado = 0, ClaveIncidencia_1 = 0, ClaveIncidencia_2 = 0;
  bool completo() const { return StatusEntrada == "S" && StatusSalida == "S"; }
  bool operator==(const AsistenciaRow&) const = default;
};
// The employee's rows ordered by Fecha, then key. Date-times come back as
// the engine keeps them (wall clock, no zone).
std::vector<AsistenciaRow> readAsistencia(QSqlDatabase db, int clave);

struct ChecadaRow {
  int NumChecada = 0, ID = 0, Status = 0, TipoChecada = 0, Estacion = 0, Verificacion = 0, WorkCode = 0;
  QDateTime Fecha;
  QString Serial, Modelo, IP;
  bool operator==(const ChecadaRow&) const = default;
};
std::vector<ChecadaRow> readChecadas(QSqlDatabase db, int clave);
// The reprocessing journal's rows of the employee, as readChecadas.
std::vector<ChecadaRow> readChecadasRep(QSqlDatabase db, int clave);

// Everything reprocessing may touch of one employee.
struct EmployeeSnapshot {
  std::vector<ChecadaRow> checadas;
  std::vector<AsistenciaRow> asistencia;
  std::vector<ChecadaRow> checadasRep;
  bool operator==(const EmployeeSnapshot&) const = default;
};
EmployeeSnapshot snapshot(QSqlDatabase db, int clave);

// The markers of reprocessing runs not completed, by employee.
struct PendingMarker {
  int clave = 0;
  QDateTime ini, fin;  // wall clock
};
std::vector<PendingMarker> readPendientes(QSqlDatabase db);

// The server's date (what its CURRENT_DATE gives).
QDate serverToday(QSqlDatabase db);

// A step hook for Reproceso::trasPaso that stops the run right after `paso`
// of employee `clave` (of any employee for 0), as if the program had ended.
std::function<bool(attendance::PasoReproceso, int)> abortAfter(attendance::PasoReproceso paso, int clave = 0);

struct IncidenciaRow {
  int ClaveIncidencia = 0, Tipo = 0;
  QString Incidencia, LoginAplico;
  QDateTime FechaIncidencia;
  int NumIncidencia = 0, ClaveEmpleado = 0, EjercicioVacaciones = 0;
  QDateTime FechaAplico;
  // The four fixed-point columns as the server writes them, "12.5000".
  QString PorCienFalta, PagaEmpresa, PorCienEmpresa, PorCienIMSS;
  QString CertificadoIMSS, Observaciones;
};
std::vector<IncidenciaRow> readIncidencias(QSqlDatabase db, int clave);

// Every row of Incidencias, ordered by employee, date and slot.
std::vector<IncidenciaRow> readAllIncidencias(QSqlDatabase db);

// A limit check for the callers' tests: records every question and answers
// from a script (by date; else `otherwise`).
class RecordingLimitCheck : public attendance::LimitCheck {
 public:
  struct Call {
    QDateTime fecha;
    int clave, empleado;
  };
  TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) override;

  std::vector<Call> calls;
  std::vector<std::pair<QDate, TRegla>> verdicts;
  TRegla otherwise;
};

// A wall-clock date-time as the engine keeps it.
QDateTime at(const QDate& d, int h, int m, int s = 0);

// The lines of a punch file: key, "yyyy-MM-dd hh:mm:ss", station, state,
// verification and work code, TAB-separated.
class PunchFileBuilder {
 public:
  PunchFileBuilder& punch(int clave, const QDateTime& fecha, int estacion = 1, int estado = 0);
  // A line as it stands.
  PunchFileBuilder& line(const QByteArray& texto);
  // The file's bytes, each line ended by `eol`.
  QByteArray bytes(const QByteArray& eol = "\r\n") const;
  // Writes the file; false when it cannot.
  bool write(const QString& path, const QByteArray& eol = "\r\n") const;
  int size() const { return int(lines_.size()); }

 private:
  std::vector<QByteArray> lines_;
};

class RecordingMessages : public MessageSink {
 public:
  void append(const QString& line) override { lines << line; }
  QStringList lines;
};

class RecordingStatus : public StatusSink {
 public:
  void setText(const QString& t) override { texts << t; }
  QStringList texts;
};

// A context on the connection with recording sinks.
struct RecordingContext {
  explicit RecordingContext(QSqlDatabase db) { contexto.Conexion = db, contexto.Mensajes = &mensajes, contexto.Estado = &estado; }
  RecordingMessages mensajes;
  RecordingStatus estado;
  TContextoChecada contexto;
};

// An engine for callers' tests: records every hand-over and answers the
// duplicate test from the punches it was given and those set as stored.
class RecordingPunchEngine : public PunchEngine {
 public:
  struct Call {
    int clave;
    TRecordTerminal origen;
    int origenNumero;
    QDateTime checada;
  };
  bool registraChecada(TContextoChecada&, int clave, const TRecordTerminal& origen, int origenNumero,
                       const QDateTime& checada) override;
  bool existeChecada(TContextoChecada&, int clave, const QDateTime& fecha) override;

  std::vector<Call> calls;
  std::vector<std::pair<int, QDateTime>> stored;  // what ExisteChecada finds
  bool result = true;                             // what RegistraChecada answers
};

}  // namespace velora::testing
