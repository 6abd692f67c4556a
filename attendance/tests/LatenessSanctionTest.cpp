/*
 * Registers late entry punches through RegistraChecada and checks which days end up with sanction
 * incidence 100. Cases give day offsets from a Monday; setUpWorld stores the employee's limit and,
 * if wanted, the period, and the punches then go in one by one. The result is read back from both
 * the incidence rows and the attendance rows, which must agree. The second test makes the
 * incidence write fail and expects the entry to survive, with the failure logged and reported.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "attendance/LatenessSanction.h"
#include "attendance/PunchEngine.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::testing;

const QDate kLunes(2024, 3, 4);

struct Incidence {
  int day;
  const char* slot;
  int clave;
};

struct Case {
  const char* name;
  int n;
  std::vector<int> lateDays;  // from Monday
  std::vector<Incidence> incidences;
  std::vector<int> sanctioned;
  int entryMinute = 20;  // tolerance is 10
  bool period = true;
};

void setUpWorld(AttendanceFixture& f, int n, bool period) {
  AttendanceFixture::standard(f, kLunes);
  f.exec("UPDATE Empleados SET ControlDeRetardos = 1, NumeroDeRetardos = ?, PeriodoRetardos = 0", {n});
  f.incidenceType(20, 1).incidenceType(21, 2);
  // The weekly period's last day is stored at 00:00.
  if (period) f.period(at(kLunes, 0, 0), at(kLunes.addDays(6), 0, 0), 0);
}

TEST(LatenessSanction, EveryNthUnjustifiedLateDayOfThePeriodIsSanctioned) {
  // With a limit of 3, late days 0 to 3 sanction day 2. Justifying day 1 with clave 20 leaves 0, 2
  // and 3 as the counted days, so the sanction moves to day 3.
  const std::vector<Case> cases = {
      {"four late days", 3, {0, 1, 2, 3}, {}, {2}},
      {"six late days", 3, {0, 1, 2, 3, 4, 5}, {}, {2, 5}},
      {"second day justified", 3, {0, 1, 2, 3}, {{1, "B", 20}}, {3}},
      {"exit justification does not count", 3, {0, 1, 2, 3}, {{1, "B", 21}}, {2}},
      {"the period's last day counts", 3, {4, 5, 6}, {}, {6}},
      {"no period", 3, {0, 1, 2}, {}, {}, 20, false},
      {"zero sanctions every late day", 0, {0, 1}, {{0, "B", 20}}, {0, 1}},
      {"lateness equal to the tolerance", 3, {0, 1, 2}, {}, {}, 10},
      {"a user's slot A incidence is replaced", 3, {0, 1, 2}, {{2, "A", 21}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    QSqlDatabase db = env.database();
    AttendanceFixture f(db);
    setUpWorld(f, c.n, c.period);
    // Incidences must be stored before the punches, because the sanction is decided while each
    // punch is registered.
    for (const Incidence& i : c.incidences) f.incidence(1, at(kLunes.addDays(i.day), 0, 0), i.slot, i.clave);
    RecordingContext rc(db);
    for (int d : c.lateDays)
      ASSERT_TRUE(RegistraChecada(rc.contexto, 1, TRecordTerminal::RegistroManual(), OrigenOtro,
                                  at(kLunes.addDays(d), 8, c.entryMinute)));

    std::vector<QDateTime> expected, placed, marked;
    for (int d : c.sanctioned) expected.push_back(at(kLunes.addDays(d), 8, 0));
    for (const auto& i : readIncidencias(db, 1)) {
      if (i.ClaveIncidencia != 100) {
        // Slot A belongs to the sanction here: in the replacement case the user's clave 21 must be
        // gone from it, not sit beside the 100.
        EXPECT_NE(i.Incidencia, "A") << "slot A of " << i.FechaIncidencia.toString().toStdString();
        continue;
      }
      placed.push_back(i.FechaIncidencia);
      EXPECT_EQ(i.Tipo, 1);
      EXPECT_EQ(i.Incidencia, "A");
      EXPECT_EQ(i.LoginAplico, TestEnv::user());
    }
    // Entrada is compared with 08:00, the planned entry, although the punch came at 08:20.
    for (const auto& r : readAsistencia(db, 1))
      if (r.ClaveIncidencia_1 == 100) marked.push_back(r.Entrada);
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(marked, expected);
    EXPECT_TRUE(rc.mensajes.lines.isEmpty()) << rc.mensajes.lines.join('\n').toStdString();
  }
}

TEST(LatenessSanction, AFailedSanctionKeepsTheEntry) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  setUpWorld(f, 1, true);
  RecordingContext rc(db);
  // Armed after the setup so that the punch's own write is hit; a limit of 1 makes this first late
  // day a sanctioned one.
  env.failNextWrite("Incidencias");
  ASSERT_TRUE(RegistraChecada(rc.contexto, 1, TRecordTerminal::RegistroManual(), OrigenOtro, at(kLunes, 8, 20)));
  const auto r = readAsistencia(db, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].StatusEntrada, "S");
  EXPECT_EQ(r[0].ClaveIncidencia_1, 0);
  EXPECT_TRUE(readIncidencias(db, 1).empty());
  QFile log(env.programFolder() + "Bitacora/Bitacora.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("|Incidencias Retardo|Error actualizar la tabla de incidencias|Error: |"));
  ASSERT_EQ(rc.mensajes.lines.size(), 1);
  EXPECT_TRUE(rc.mensajes.lines[0].startsWith("Error actualizar la tabla de incidencias: "));
}

}  // namespace
