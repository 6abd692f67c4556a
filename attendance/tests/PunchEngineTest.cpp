/*
 * Runs the punch engine against a test database and checks what it leaves there. A fixture seeds a
 * standard setup, tests add the shifts, plans and employees they need, and punches then go through
 * RegistraChecada. Results are read back from two sides: the day rows, which hold slots, planned
 * times and minutes, and the stored punches, whose TipoChecada names the slot taken or
 * SlotNinguno. Failures are also judged by the recorded messages and the log file. The last test
 * needs no database and exercises the recording engine alone.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/PunchEngine.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::testing;

// A Monday, so addDays(0) to addDays(6) covers one calendar week from Monday to Sunday.
const QDate kLunes(2024, 3, 4);

// GoogleTest builds a new fixture object for each test, so plans, punches and recorded messages
// start afresh and tests can reuse the same employee and shift keys.
class PunchEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { AttendanceFixture::standard(f, kLunes); }

  ::testing::AssertionResult punch(const QDateTime& when, int clave = 1,
                                   TRecordTerminal origen = TRecordTerminal::RegistroManual()) {
    // On failure the text joins the lines recorded in rc so far, so it can include messages of
    // earlier punches in the same test.
    if (RegistraChecada(rc.contexto, clave, origen, OrigenOtro, when)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not stored: " << rc.mensajes.lines.join('\n').toStdString();
  }
  std::vector<AsistenciaRow> rows(int clave = 1) { return readAsistencia(db, clave); }
  std::vector<ChecadaRow> punches(int clave = 1) { return readChecadas(db, clave); }
  // The folder and the relative path are joined without a separator, so programFolder() has to end
  // in one. A log that can't be opened reads as an empty string, which makes a contains() check
  // fail instead of stopping the test.
  QString log() const {
    QFile file(env.programFolder() + "Bitacora/Bitacora.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // A second employee whose plan has `shift` for the whole week.
  void employeeOn(int clave, int shift, EmployeeSpec e = {}) {
    // Employee and plan share one number, and the assignments below overwrite whatever clave and
    // plan the caller put in `e`. Only its other fields, such as the overtime flags, get through.
    f.plan(clave).planDays(clave, kLunes, kLunes.addDays(6), shift);
    e.clave = clave;
    e.plan = clave;
    f.employee(e);
  }

  // The declaration order matters: db comes from env, and f and rc are built on db. Members are
  // initialised from top to bottom and destroyed in reverse, so the environment outlives its
  // users.
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f{db};
  RecordingContext rc{db};
};

TEST_F(PunchEngineTest, FillsTheSlotsOfANormalDayAndComputesItsMinutes) {
  const QDate d = kLunes;
  for (const QDateTime& p : {at(d, 8, 5, 10), at(d, 13, 2), at(d, 14, 1), at(d, 17, 10)}) ASSERT_TRUE(punch(p));
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].completo());
  EXPECT_EQ(r[0].StatusEntradaComida, "S");
  EXPECT_EQ(r[0].StatusSalidaComida, "S");
  EXPECT_EQ(r[0].Entrada, at(d, 8, 0));
  EXPECT_EQ(r[0].RegistroEntrada, at(d, 8, 5, 10));
  // The lateness runs from 08:00 to 08:05:10, and the ten seconds are dropped.
  EXPECT_EQ(r[0].Retardo, 5);
  // The punches themselves span 08:05:10 to 17:10, or 544 whole minutes, so 540 can't come from
  // them.
  EXPECT_EQ(r[0].MinutosTrabajados, 540);  // no overtime flags: the planned day
  EXPECT_EQ(r[0].TiempoExtra, 0);
  // Taken from the real lunch punches: 13:02 to 14:01.
  EXPECT_EQ(r[0].MinutosDeComida, 59);
  std::vector<int> codes;
  for (const auto& c : punches()) codes.push_back(c.TipoChecada);
  EXPECT_EQ(codes, (std::vector<int>{SlotEntrada, SlotEntradaComida, SlotSalidaComida, SlotSalida}));
  EXPECT_EQ(punches()[0].Serial, "Registro Manual");
}

// The planned entry is 08:00 and the window runs an hour to each side. 07:00 and 09:00 both still
// count, while 06:59 misses by one minute.
TEST_F(PunchEngineTest, EntryWindowIncludesItsEdges) {
  ASSERT_TRUE(punch(at(kLunes, 7, 0)));
  ASSERT_TRUE(punch(at(kLunes.addDays(1), 9, 0)));
  ASSERT_TRUE(punch(at(kLunes.addDays(2), 6, 59)));
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].RegistroEntrada, at(kLunes, 7, 0));
  EXPECT_EQ(r[1].Retardo, 60);
  // Outside every window: stored unfiled, no day row.
  const auto c = punches();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2].TipoChecada, SlotNinguno);
}

TEST_F(PunchEngineTest, OpenLunchStartsOnlyAfterItsDelay) {
  ShiftSpec s;
  s.clave = 5;
  s.comidaAbierta = 1;
  // With the entry at 08:00, a delay of 3 hours and 0 minutes ends at 11:00. The comparison is
  // strict, so 11:01 is the first minute that opens the lunch.
  s.comidaAbiertaHora = 3;
  s.comidaAbiertaMinutos = 0;
  f.shift(s);
  employeeOn(2, 5);
  ASSERT_TRUE(punch(at(kLunes, 8, 0), 2));
  ASSERT_TRUE(punch(at(kLunes, 11, 0), 2));  // exactly three hours: not yet
  ASSERT_TRUE(punch(at(kLunes, 11, 1), 2));
  const auto r = rows(2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].EntradaComida, at(kLunes, 11, 1));
  // The planned return follows the actual start: 11:01 plus one hour.
  EXPECT_EQ(r[0].SalidaComida, at(kLunes, 12, 1));
  EXPECT_EQ(r[0].RegistroEntradaComida, at(kLunes, 11, 1));
  EXPECT_EQ(punches(2)[1].TipoChecada, SlotNinguno);
}

// The exit is punched on Tuesday but belongs to Monday's row, so a single row must result. The
// punches lie 495 minutes apart, yet 480 are credited, because time before the planned start and
// after the 06:00 exit doesn't count here.
TEST_F(PunchEngineTest, NightShiftExitFillsThePreviousDaysRow) {
  employeeOn(2, 2);
  ASSERT_TRUE(punch(at(kLunes, 21, 55), 2));
  ASSERT_TRUE(punch(at(kLunes.addDays(1), 6, 10), 2));
  const auto r = rows(2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].completo());
  EXPECT_EQ(r[0].Salida, at(kLunes.addDays(1), 6, 0));
  EXPECT_EQ(r[0].MinutosTrabajados, 480);
}

TEST_F(PunchEngineTest, OpenShiftsNeedTheMinimumStayAndTakeOvernightExits) {
  employeeOn(3, 3);
  const QDate martes = kLunes.addDays(1), miercoles = kLunes.addDays(2), jueves = kLunes.addDays(3);
  // Three minutes after the entry: below the default five.
  ASSERT_TRUE(punch(at(kLunes, 8, 0), 3));
  ASSERT_TRUE(punch(at(kLunes, 8, 3), 3));
  // The refused exit is still stored, only without a slot, and the day stays open. That is why the
  // 16:00:30 punch below can close the same row.
  EXPECT_EQ(punches(3)[1].TipoChecada, SlotNinguno);
  ASSERT_EQ(rc.mensajes.lines.size(), 1);
  EXPECT_TRUE(rc.mensajes.lines[0].startsWith("El registro del empleado: 3 del "));
  EXPECT_TRUE(rc.mensajes.lines[0].endsWith(" no cumple con la estancia mínima"));
  // Exit with a 30-second remainder: whole minutes, truncated, not rounded.
  ASSERT_TRUE(punch(at(kLunes, 16, 0, 30), 3));
  // Entry at 22:00, exit 510 minutes later the next morning.
  ASSERT_TRUE(punch(at(martes, 22, 0), 3));
  ASSERT_TRUE(punch(at(miercoles, 6, 30), 3));
  // 750 minutes later is no exit: a new day starts.
  ASSERT_TRUE(punch(at(miercoles, 22, 0), 3));
  ASSERT_TRUE(punch(at(jueves, 10, 30), 3));
  const auto r = rows(3);
  ASSERT_EQ(r.size(), 4u);
  // 08:00 to 16:00:30 is 480.5 minutes; rounding up would give 481.
  EXPECT_EQ(r[0].MinutosTrabajados, 480);
  EXPECT_EQ(r[1].RegistroSalida, at(miercoles, 6, 30));
  EXPECT_EQ(r[1].MinutosTrabajados, 510);
  // For an open shift, Fecha carries the entry's time of day as well as its date.
  EXPECT_EQ(r[2].Fecha, at(miercoles, 22, 0));
  EXPECT_EQ(r[2].StatusSalida, "N");
  EXPECT_EQ(r[3].RegistroEntrada, at(jueves, 10, 30));
  EXPECT_EQ(r[3].Tipo, HorarioAbierto);
}

// 18:30 to 01:00 is only 390 minutes, less than the 510 accepted in the test above. The hour of
// the entry therefore decides, not the length of the stay, and the 01:00 punch opens a new day.
TEST_F(PunchEngineTest, EveningEntryBefore19TakesNoOvernightExit) {
  employeeOn(3, 3);
  ASSERT_TRUE(punch(at(kLunes, 18, 30), 3));
  ASSERT_TRUE(punch(at(kLunes.addDays(1), 1, 0), 3));
  const auto r = rows(3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].StatusSalida, "N");
  EXPECT_EQ(r[1].RegistroEntrada, at(kLunes.addDays(1), 1, 0));
}

TEST_F(PunchEngineTest, HolidaysAndRestDaysAreAllOvertime) {
  EmployeeSpec e;
  e.tiempoExtra.TiempoExtraEnCualquierDia = 1;
  e.tiempoExtra.RedondeoTiempoExtra = 1;
  employeeOn(3, 3, e);
  f.holiday(kLunes);
  // The existing row is changed because planDays would add a second one for the date, as the test
  // with two shifts on one date relies on.
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 4 WHERE ClavePlan = 3 AND Fecha = ?", {kLunes.addDays(1)});
  for (const QDate& d : {kLunes, kLunes.addDays(1)}) {
    ASSERT_TRUE(punch(at(d, 8, 0), 3));
    ASSERT_TRUE(punch(at(d, 12, 40, 50), 3));
  }
  const auto r = rows(3);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& row : r) {
    // 08:00 to 12:40:50 gives 280 whole minutes. Overtime keeps only full half hours: 280 / 30 is
    // 9, and 9 * 30 is 270.
    EXPECT_EQ(row.MinutosTrabajados, 280);
    EXPECT_EQ(row.TiempoExtra, 270);  // half hours
    EXPECT_EQ(row.TiempoExtraAutorizado, 270);
  }
  EXPECT_EQ(r[1].Tipo, HorarioDescanso);
}

// Adds employee 5, whose plan lets the punch choose between shifts 6 and 7 through calendars 10
// and 11. The base SetUp runs first so that these rows join the standard setup.
class DetectionTest : public PunchEngineTest {
 protected:
  void SetUp() override {
    PunchEngineTest::SetUp();
    const auto [manana, tarde] = AttendanceFixture::detectionShifts(6, 7);
    f.shift(manana).shift(tarde);
    f.calendar(10, {{1, 6}}).calendar(11, {{1, 7}});
    f.plan(5, true).calendarGroup(5, {10, 11, 0}).planDays(5, kLunes, kLunes.addDays(6), 6, 10);
    EmployeeSpec e;
    e.clave = 5, e.plan = 5;
    f.employee(e);
  }
};

// 10:00 is four hours after the 06:00 entry of shift 6 and just as far from the entry of shift 7.
// The tie goes to the earlier entry, and the punch counts as an entry despite the distance.
TEST_F(DetectionTest, EquallyNearShiftsPickTheEarlierEntry) {
  ASSERT_TRUE(punch(at(kLunes, 10, 0), 5));
  const auto r = rows(5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ClaveHorario, 6);
  EXPECT_EQ(r[0].Entrada, at(kLunes, 6, 0));
  EXPECT_EQ(r[0].ClaveCalendario, 10);
  EXPECT_EQ(r[0].RegistroEntrada, at(kLunes, 10, 0));
}

// The plan's days name shift 6 and calendar 10, but the 13:50 punch moves the day to shift 7 and
// calendar 11. The 22:05 punch must then close that row, not start another detection.
TEST_F(DetectionTest, APunchOfTheDetectedShiftFillsItsRowOnly) {
  ASSERT_TRUE(punch(at(kLunes, 13, 50), 5));
  ASSERT_TRUE(punch(at(kLunes, 22, 5), 5));
  const auto r = rows(5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ClaveHorario, 7);
  EXPECT_EQ(r[0].ClaveCalendario, 11);
  EXPECT_TRUE(r[0].completo());
  EXPECT_EQ(r[0].MinutosTrabajados, 480);
}

TEST_F(PunchEngineTest, PunchesOfTheSameMinuteAreAllKept) {
  ASSERT_TRUE(punch(at(kLunes, 8, 0, 0)));
  ASSERT_TRUE(punch(at(kLunes, 8, 0, 30)));
  EXPECT_EQ(punches().size(), 2u);
  // The same moment again keeps one row.
  ASSERT_TRUE(punch(at(kLunes, 8, 0, 30)));
  EXPECT_EQ(punches().size(), 2u);

  // A stored punch is recognised by employee and whole second: 400 extra milliseconds still match,
  // one second more doesn't, and neither does the same moment for employee 2.
  struct Case {
    QDateTime when;
    int clave;
    bool found;
  } cases[] = {{at(kLunes, 8, 0, 30), 1, true},
               {at(kLunes, 8, 0, 30).addMSecs(400), 1, true},
               {at(kLunes, 8, 0, 0), 1, true},
               {at(kLunes, 8, 0, 31), 1, false},
               {at(kLunes, 8, 0, 30), 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(ExisteChecada(rc.contexto, c.clave, c.when), c.found) << c.when.toString().toStdString();
}

TEST_F(PunchEngineTest, AnAdjustedRestDayTakesThePunch) {
  const QDate miercoles = kLunes.addDays(2);
  const QDateTime dia = at(miercoles, 0, 0);
  // The rest day row has to exist before it can be marked as modified. The punch then fills that
  // row, so one row remains and it keeps both its type and its mark.
  ASSERT_TRUE(InsertaAsistenciaSinHorario(rc.contexto, 1, 4, TRecordTerminal::AjusteDiaRegistrado(),
                                          HorarioDescanso, dia));
  ASSERT_TRUE(MarcaDiaModificado(rc.contexto, 1, dia));
  ASSERT_TRUE(punch(at(miercoles, 9, 0), 1, TRecordTerminal::AjusteDiaCapturado()));
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Tipo, HorarioDescanso);
  EXPECT_EQ(r[0].Modificado, 1);
  EXPECT_EQ(r[0].RegistroEntrada, at(miercoles, 9, 0));
  EXPECT_EQ(punches()[0].Serial, "Ajuste Dia");
}

TEST_F(PunchEngineTest, AutomaticExitCompletesTheDay) {
  ShiftSpec automatica;
  automatica.clave = 8;
  automatica.salidaAutomatica = 1;
  ShiftSpec corta = automatica;  // its entry window reaches past its exit
  corta.clave = 9;
  corta.salida = QTime(10, 0);
  corta.entradaComida = QTime(9, 0), corta.salidaComida = QTime(9, 10);
  // Three hours after 08:00 puts the window's end at 11:00, so the automatic exit at 10:00 falls
  // inside it. It must still be filed as the exit, giving 120 minutes.
  corta.entradaDespues = 180;
  f.shift(automatica).shift(corta);
  employeeOn(2, 8);
  employeeOn(3, 9);
  // A row detected before the entry comes in.
  f.calendar(12, {{1, 8}}).plan(4, true).calendarGroup(4, {12}).planDays(4, kLunes, kLunes, 8);
  EmployeeSpec e;
  e.clave = 4, e.plan = 4;
  f.employee(e);

  struct Case {
    int clave;
    QDateTime entry, exit;
    int worked;
  } cases[] = {{2, at(kLunes, 8, 0), at(kLunes, 17, 0), 540},
               {3, at(kLunes, 8, 0), at(kLunes, 10, 0), 120},
               {4, at(kLunes, 8, 2), at(kLunes, 17, 0), 540}};
  for (const Case& c : cases) {
    ASSERT_TRUE(punch(c.entry, c.clave));
    const auto r = rows(c.clave);
    ASSERT_EQ(r.size(), 1u) << c.clave;
    EXPECT_TRUE(r[0].completo()) << c.clave;
    EXPECT_EQ(r[0].RegistroSalida, c.exit) << c.clave;
    EXPECT_EQ(r[0].MinutosTrabajados, c.worked) << c.clave;
    // One call stores two punches, the entry handed in and the exit the engine adds at the planned
    // time.
    EXPECT_EQ(punches(c.clave).size(), 2u) << c.clave;
  }
}

// The automatic exit belongs to the entry's registration: when it cannot be
// stored the result says so and nothing of the entry stays, so the next run
// stores both.
TEST_F(PunchEngineTest, AFailedAutomaticExitFailsTheRegistration) {
  ShiftSpec automatica;
  automatica.clave = 8;
  automatica.salidaAutomatica = 1;
  f.shift(automatica);
  employeeOn(2, 8);
  env.failNextWrite("Checadas");
  f.exec("ALTER SEQUENCE G_FALLA_CHECADAS RESTART WITH -1");  // the second punch write fails: the exit's
  EXPECT_FALSE(punch(at(kLunes, 8, 0), 2));
  EXPECT_TRUE(punches(2).empty());
  EXPECT_TRUE(rows(2).empty());
  EXPECT_TRUE(log().contains("|Registro Asistencia|Error actualizar la asistencia|Error: |")) << log().toStdString();
  // The forced failure is spent by now, so the same entry goes through and brings its exit with
  // it.
  ASSERT_TRUE(punch(at(kLunes, 8, 0), 2));
  EXPECT_EQ(punches(2).size(), 2u);
  ASSERT_EQ(rows(2).size(), 1u);
  EXPECT_TRUE(rows(2)[0].completo());
}

// Rows of one date are visited by their planned entry, whatever the order of
// the plan's rows: a punch both entry windows hold fills the earlier shift.
TEST_F(PunchEngineTest, TwoShiftsOnOneDateAreVisitedByPlannedEntry) {
  ShiftSpec tarde;
  tarde.clave = 6;
  tarde.entrada = QTime(8, 30), tarde.salida = QTime(17, 30);
  tarde.entradaComida = QTime(13, 30), tarde.salidaComida = QTime(14, 30);
  f.shift(tarde);
  f.plan(6).planDays(6, kLunes, kLunes, 6).planDays(6, kLunes, kLunes, 1);  // the later shift's row first
  f.employee({3, 6});
  ASSERT_TRUE(punch(at(kLunes, 8, 15), 3));
  auto r = rows(3);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ClaveHorario, 1) << "the 08:00 shift takes it";
  // 08:40 still lies in the first shift's window, which ends at 09:00, but that entry slot is
  // already filled. The punch moves on to the 08:30 shift and opens a second row.
  ASSERT_TRUE(punch(at(kLunes, 8, 40), 3));
  r = rows(3);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].ClaveHorario, 6);
  EXPECT_EQ(r[1].RegistroEntrada, at(kLunes, 8, 40));
}

TEST_F(PunchEngineTest, PunchesWithoutPlanOrShiftAreKeptUnfiled) {
  f.plan(7);  // no dates
  EmployeeSpec sinFechas;
  sinFechas.clave = 7, sinFechas.plan = 7;
  f.employee(sinFechas);
  employeeOn(8, 99);  // a shift that was deleted
  // Three causes share one outcome: a plan without dates, a plan naming a shift that doesn't
  // exist, and an employee key that was never set up.
  for (int clave : {7, 8, 999}) {
    // Cleared on each turn because the checks below expect exactly one message and one status text
    // per punch.
    rc.mensajes.lines.clear();
    rc.estado.texts.clear();
    ASSERT_TRUE(punch(at(kLunes, 8, 0), clave)) << clave;
    const auto c = punches(clave);
    ASSERT_EQ(c.size(), 1u) << clave;
    EXPECT_EQ(c[0].TipoChecada, SlotNinguno);
    EXPECT_TRUE(rows(clave).empty());
    EXPECT_EQ(rc.estado.texts, QStringList("Sin Plan de Asistencia"));
    ASSERT_EQ(rc.mensajes.lines.size(), 1);
    EXPECT_EQ(rc.mensajes.lines[0],
              QString("Sin Plan de Asistencia| Empleado: %1 Fecha: %2").arg(clave).arg(TextoFecha(at(kLunes, 8, 0))));
    EXPECT_TRUE(log().contains(QString("|Lectura de Registros Manual|Sin Plan de Asistencia| Empleado: %1 Fecha: ")
                                   .arg(clave)));
  }
  // Key 0 is refused outright and nothing is stored, unlike the unknown key 999, whose punch is
  // kept.
  EXPECT_FALSE(punch(at(kLunes, 8, 0), 0));
  EXPECT_TRUE(punches(0).empty());

  // Once the plan is mended, filing the stored punch again classifies it.
  f.planDays(7, kLunes, kLunes, 1);
  // A repeated punch is not simply ignored: the stored row stays single, but its TipoChecada
  // changes from SlotNinguno to SlotEntrada and the day row is created.
  ASSERT_TRUE(punch(at(kLunes, 8, 0), 7));
  EXPECT_EQ(punches(7).size(), 1u);
  EXPECT_EQ(punches(7)[0].TipoChecada, SlotEntrada);
  ASSERT_EQ(rows(7).size(), 1u);
  EXPECT_EQ(rows(7)[0].StatusEntrada, "S");
}

TEST_F(PunchEngineTest, OverlongOriginTextsAreCutNotLost) {
  TRecordTerminal origen;
  origen.Serial = QString(70, 'S');
  origen.Modelo = QString(90, 'M');
  origen.IP = QString(250, 'I');
  origen.Estacion = 3;
  ASSERT_TRUE(RegistraChecada(rc.contexto, 1, origen, OrigenTerminal, at(kLunes, 8, 0)));
  const auto c = punches();
  ASSERT_EQ(c.size(), 1u);
  // Each text is cut to its own limit: 70 characters to 60, 90 to 80 and 250 to 200.
  EXPECT_EQ(c[0].Serial.size(), 60);
  EXPECT_EQ(c[0].Modelo.size(), 80);
  EXPECT_EQ(c[0].IP.size(), 200);
  EXPECT_EQ(c[0].Estacion, 3);
}

TEST_F(PunchEngineTest, AFailedPunchWriteLeavesNoSlotWithoutItsPunch) {
  env.failNextWrite("Checadas");
  EXPECT_FALSE(punch(at(kLunes, 8, 0)));
  // The day row and its punch stand or fall together, so a failed punch write also takes back the
  // row opened for it.
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(punches().empty());
  EXPECT_TRUE(log().contains(QRegularExpression(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\|Registro Asistencia\|Error actualizar la asistencia\|Error: \|.*forzada)")))
      << log().toStdString();
  ASSERT_EQ(rc.mensajes.lines.size(), 1);
  EXPECT_TRUE(rc.mensajes.lines[0].startsWith("Error actualizar la asistencia: "));

  // On an existing row the slot stays open with its punch missing.
  ASSERT_TRUE(punch(at(kLunes, 8, 0)));
  env.failNextWrite("Checadas");
  EXPECT_FALSE(punch(at(kLunes, 13, 0)));
  // The row itself survives from the earlier entry; only the lunch slot goes back to "N". The
  // retry below can then fill it.
  EXPECT_EQ(rows()[0].StatusEntradaComida, "N");
  EXPECT_EQ(punches().size(), 1u);
  EXPECT_TRUE(punch(at(kLunes, 13, 0)));
  EXPECT_EQ(rows()[0].StatusEntradaComida, "S");
}

TEST_F(PunchEngineTest, AClosedConnectionIsReportedNotThrown) {
  // Copies of a QSqlDatabase share one connection, so closing it here closes it for the engine's
  // context too.
  db.close();
  EXPECT_FALSE(punch(at(kLunes, 8, 0)));
  // False is also the answer when the lookup can't run, so it doesn't prove that the punch is
  // absent.
  EXPECT_FALSE(ExisteChecada(rc.contexto, 1, at(kLunes, 8, 0)));
  EXPECT_FALSE(rc.mensajes.lines.isEmpty());
  EXPECT_TRUE(log().contains("|Registro Asistencia|Error al leer el Plan de Asistencia|Error: |"));
}

// The recording engine answers existeChecada from the punches handed to it, matched by employee: 4
// is found, 5 is not. The lookups add nothing to calls, which still holds one entry afterwards.
TEST(RecordingPunchEngine, RecordsHandOversAndAnswersTheDuplicateTest) {
  RecordingPunchEngine engine;
  TContextoChecada ctx;
  const QDateTime p = at(kLunes, 8, 0);
  EXPECT_TRUE(engine.registraChecada(ctx, 4, TRecordTerminal::LecturaDeArchivo(2, 1), OrigenArchivo, p));
  EXPECT_TRUE(engine.existeChecada(ctx, 4, p));
  EXPECT_FALSE(engine.existeChecada(ctx, 5, p));
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].origen.Serial, "Lectura de Archivo");
  EXPECT_EQ(engine.calls[0].origen.Estacion, 2);
}

}  // namespace
