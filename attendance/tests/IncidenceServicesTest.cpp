// The limit check and the slot writer on a database of their own.
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/EscrituraIncidencias.h"
#include "attendance/ReglasIncidencia.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::attendance;
using namespace velora::testing;

// A row to seed for employee 1 with type 10. The defaults put it in slot A at midnight, so a case
// can give just the date, as in {d.addDays(2)}.
struct Stored {
  QDate dia;
  const char* slot = "A";
  QTime hora{0, 0};
};

// The expected verdict is held in tipoRegla alone: empty text means the day must be accepted,
// anything else is the Tipo of the refusal. Valida is derived from it in the loop.
struct RuleCase {
  const char* name;
  IncidenceTypeSpec tipo;
  std::vector<Stored> stored;
  QDate dia;
  const char* tipoRegla;  // "" valid
};

// Builds type 10, the key that the seeded rows and the checks of the cases use. A limit of 0 means
// no limit, as the "no limits" case shows: two stored days and still a valid verdict.
IncidenceTypeSpec limits(int anual, int mensual, int quincenal, int semanal, int consecutivos) {
  IncidenceTypeSpec t;
  t.clave = 10;
  t.maxAnual = anual, t.maxMensual = mensual, t.maxQuincenal = quincenal, t.maxSemanal = semanal;
  t.maxConsecutivos = consecutivos;
  return t;
}

// The weekday flags start at Monday, so index 6 is Sunday. All numeric limits are 0, which leaves
// the weekday as the one reason to refuse.
IncidenceTypeSpec withoutSunday() {
  IncidenceTypeSpec t = limits(0, 0, 0, 0, 0);
  t.aplica[6] = 0;
  return t;
}

// Each case is decided twice, by a count in the database and by a run that counts in memory, and
// the two verdicts must agree. A change to one way of counting therefore has to be made in the
// other too.
TEST(IncidenceRules, EachRuleCountsTheRowsOfItsWindow) {
  const QDate d = QDate(2024, 3, 1);
  // A day is refused once the rows already in its window reach the limit. With two a fortnight and
  // rows on the 3rd and 10th, the 14th finds 2 in days 1 to 15 and is refused, while the 16th
  // starts a new window with 0. Later days count too: a row on Sunday the 10th refuses Saturday
  // the 9th. The consecutive rule looks back only: for the 10th with a limit of 2 it counts the
  // 8th and 9th.
  const std::vector<RuleCase> cases = {
      {"fortnight full", limits(0, 0, 2, 0, 0), {{d.addDays(2)}, {d.addDays(9)}}, d.addDays(13), "Quincenal"},
      {"next fortnight", limits(0, 0, 2, 0, 0), {{d.addDays(2)}, {d.addDays(9)}}, d.addDays(15), ""},
      {"a row at midnight of the 16th opens the second fortnight",
       limits(0, 0, 1, 0, 0), {{QDate(2024, 3, 16)}}, QDate(2024, 3, 20), "Quincenal"},
      {"the 15th late at night belongs to the first", limits(0, 0, 1, 0, 0), {{QDate(2024, 3, 15), "A", {23, 59, 59}}},
       QDate(2024, 3, 16), ""},
      {"week full on Sunday, Monday is a new week", limits(0, 0, 0, 1, 0), {{QDate(2024, 3, 10)}}, QDate(2024, 3, 11), ""},
      {"week full on Sunday, Saturday before refused", limits(0, 0, 0, 1, 0), {{QDate(2024, 3, 10)}},
       QDate(2024, 3, 9), "Semanal"},
      {"consecutive: the 7th is outside the two days", limits(0, 0, 0, 0, 2), {{QDate(2024, 3, 7)}, {QDate(2024, 3, 9)}},
       QDate(2024, 3, 10), ""},
      {"consecutive: the day itself does not count", limits(0, 0, 0, 0, 2),
       {{QDate(2024, 3, 9)}, {QDate(2024, 3, 10)}}, QDate(2024, 3, 10), ""},
      {"consecutive: midnight of the first day counts", limits(0, 0, 0, 0, 2),
       {{QDate(2024, 3, 8)}, {QDate(2024, 3, 9)}}, QDate(2024, 3, 10), "Consecutivos"},
      {"year and month both over: the year wins", limits(5, 1, 0, 0, 0),
       {{QDate(2024, 1, 3)}, {QDate(2024, 2, 3)}, {QDate(2024, 3, 3)}, {QDate(2024, 3, 4)}, {QDate(2024, 3, 5)}},
       QDate(2024, 3, 20), "Anual"},
      {"month over", limits(0, 1, 0, 0, 0), {{QDate(2024, 2, 29)}, {QDate(2024, 3, 31)}}, QDate(2024, 3, 1), "Mensual"},
      {"last year's rows do not count", limits(1, 0, 0, 0, 0), {{QDate(2023, 12, 31), "A", {23, 0}}},
       QDate(2024, 1, 1), ""},
      {"two slots count twice", limits(0, 2, 0, 0, 0), {{QDate(2024, 3, 4), "A"}, {QDate(2024, 3, 4), "B"}},
       QDate(2024, 3, 20), "Mensual"},
      {"no limits", limits(0, 0, 0, 0, 0), {{QDate(2024, 3, 4)}, {QDate(2024, 3, 5)}}, QDate(2024, 3, 6), ""},
      {"Sunday not allowed", withoutSunday(), {}, QDate(2024, 3, 10), "Permitidos"},
      {"Saturday allowed", withoutSunday(), {}, QDate(2024, 3, 9), ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is built inside the loop so that no case counts rows seeded by another one.
    TestEnv env;
    QSqlDatabase db = env.database();
    AttendanceFixture f(db);
    f.incidenceType(c.tipo);
    // Type 11 gets the same limits under another key, so the extra rows below refer to a type that
    // the catalogue holds.
    IncidenceTypeSpec otro = c.tipo;
    otro.clave = 11;
    f.incidenceType(otro);
    for (const Stored& s : c.stored) {
      f.incidence(1, at(s.dia, s.hora.hour(), s.hora.minute(), s.hora.second()), s.slot, 10);
      // Rows of another type and of another employee never count.
      f.incidence(1, at(s.dia, 0, 0), "C", 11).incidence(2, at(s.dia, 0, 0), s.slot, 10);
    }
    // Stands ready to record message boxes. A refusal by a limit must travel in the returned
    // verdict and open none.
    DialogScript script;
    const TRegla r = ReglasIncidencia(db).ReglasValidas(at(c.dia, 0, 0), 10, 1);
    EXPECT_EQ(r.Valida, QString(c.tipoRegla).isEmpty());
    EXPECT_EQ(r.Tipo, c.tipoRegla);
    EXPECT_TRUE(script.messages.empty());
    if (r.Valida) {
      EXPECT_EQ(r.Mensaje, "Regla válida");
    }
    // A run over weeks around the day, counting in memory, decides alike.
    LimitesDeCorrida corrida(db, 10, "Z", c.dia.addDays(-40), c.dia.addDays(40));
    // Without this assertion the comparison would prove little, because a run that failed to load
    // the employee falls back to asking the database. Slot Z holds no seeded row, so the run has
    // nothing of its own slot to leave out of the count.
    ASSERT_TRUE(corrida.Empleado(1));
    const TRegla m = corrida.ReglasValidas(at(c.dia, 0, 0), 10, 1);
    EXPECT_EQ(m.Tipo, r.Tipo);
    EXPECT_EQ(m.Mensaje, r.Mensaje);
  }
}

// Separates three kinds of refusal: a broken rule answers with its text and no box, an unknown key
// opens a box as well, and a zero key or employee is refused in silence.
TEST(IncidenceRules, RefusalTextsAndMessages) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  f.incidenceType(withoutSunday());
  // The row on Monday the 4th fills the week of 4 to 10 March for type 12. Tuesday the 5th and
  // Sunday the 10th are then refused, and Monday the 11th is free again.
  IncidenceTypeSpec semanal = limits(0, 0, 0, 1, 0);
  semanal.clave = 12;
  f.incidenceType(semanal).incidence(1, at(QDate(2024, 3, 4), 0, 0), "A", 12);
  ReglasIncidencia reglas(db);
  DialogScript script;
  TRegla r = reglas.ReglasValidas(at(QDate(2024, 3, 10), 0, 0), 10, 1);
  EXPECT_EQ(r.Mensaje, "¡El día domingo no se puede aplicar esta incidencia!");
  r = reglas.ReglasValidas(at(QDate(2024, 3, 5), 0, 0), 12, 1);
  EXPECT_EQ(r.Mensaje, "¡La regla semanal no permite aplicar esta incidencia!");
  EXPECT_TRUE(script.messages.empty());

  // A key the catalogue lacks: one box, refused by the first rule.
  r = reglas.ReglasValidas(at(QDate(2024, 3, 5), 0, 0), 99, 1);
  EXPECT_EQ(r.Tipo, "Anual");
  // Asserted, not just expected, because the next lines index the first message.
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, "La clave de incidencia 99 no ha sido registrada");
  EXPECT_EQ(script.messages[0].caption, "Velora 3");
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Information);

  // Key or employee 0: refused without a word.
  for (auto [clave, empleado] : {std::pair{0, 1}, std::pair{10, 0}}) {
    r = reglas.ReglasValidas(at(QDate(2024, 3, 5), 0, 0), clave, empleado);
    EXPECT_FALSE(r.Valida);
    EXPECT_EQ(r.Tipo, "Anual");
  }
  // Still the one box of key 99, so neither of the two zero calls added its own.
  EXPECT_EQ(script.messages.size(), 1u);
  // A run of the missing key reads the catalogue once and still says it on
  // every day it asks about.
  LimitesDeCorrida corrida(db, 99, "A", QDate(2024, 3, 5), QDate(2024, 3, 6));
  // Building the run has looked up the missing key but has not reported it yet. The two days asked
  // about below add one box each, which makes 1 + 2 = 3.
  EXPECT_EQ(script.messages.size(), 1u);
  ASSERT_TRUE(corrida.Empleado(1));
  for (int d : {5, 6}) EXPECT_EQ(corrida.ReglasValidas(at(QDate(2024, 3, d), 0, 0), 99, 1).Tipo, "Anual");
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[2].text, "La clave de incidencia 99 no ha sido registrada");
  // The single rules, as the main window offers them.
  EXPECT_FALSE(reglas.ReglaDiasPermitidos(at(QDate(2024, 3, 10), 0, 0), 10));
  EXPECT_TRUE(reglas.ReglaDiasPermitidos(at(QDate(2024, 3, 11), 0, 0), 10));
  EXPECT_FALSE(reglas.ReglaSemanal(at(QDate(2024, 3, 10), 0, 0), 12, 1));
  EXPECT_TRUE(reglas.ReglaSemanal(at(QDate(2024, 3, 11), 0, 0), 12, 1));
}

// A count that cannot be read must not pass for a count of zero, which would let the day through.
// It becomes a refusal of its own kind, "Error", distinct from a limit that was reached.
TEST(IncidenceRules, AnUnreadableTableRefusesWithAnErrorVerdictAndALogLine) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  f.incidenceType(limits(3, 0, 0, 0, 0));
  // Only the table of rows goes. The catalogue still answers with the annual limit of 3, so the
  // check has something to count and fails while counting.
  QSqlQuery(db).exec("DROP TABLE Incidencias");
  // The log line begins with the time, so the clock is fixed before anything is logged.
  FixedNow now(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
  DialogScript script;
  const TRegla r = ReglasIncidencia(db).ReglasValidas(at(QDate(2024, 3, 5), 0, 0), 10, 1);
  EXPECT_FALSE(r.Valida);
  EXPECT_EQ(r.Tipo, "Error");
  EXPECT_EQ(r.Mensaje, "Error en la consulta de la tabla de incidencias");
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(LogText(env).contains("2024/03/01 09:00:00|Reglas Validas|Error al leer la tabla|Error: |"));
  // A run whose rows cannot be read asks the database day by day, and so
  // refuses and logs alike.
  LimitesDeCorrida corrida(db, 10, "A", QDate(2024, 3, 5), QDate(2024, 3, 5));
  EXPECT_FALSE(corrida.Empleado(1));
  // Loading the employee has just failed and may have logged as well, so the lines are counted
  // here and only the increase caused by the check is compared.
  const int antes = LogText(env).count("|Reglas Validas|Error al leer la tabla|");
  EXPECT_EQ(corrida.ReglasValidas(at(QDate(2024, 3, 5), 0, 0), 10, 1).Tipo, "Error");
  EXPECT_EQ(LogText(env).count("|Reglas Validas|Error al leer la tabla|"), antes + 1);
  EXPECT_TRUE(script.messages.empty());
}

// The percentages use four decimals, where a detour through rounding would show, and one has a
// decimal comma: "0,5" must come back from the table as "0.5000". The optional results are
// dereferenced directly, so these texts have to be readable ones.
ValoresIncidencia valores() {
  ValoresIncidencia v;
  v.LoginAplico = "capturista";
  v.PorCienFalta = *Fijo4::deTexto("12.3456");
  v.PagaEmpresa = Fijo4::entero(1);
  v.PorCienEmpresa = *Fijo4::deTexto("99.9999");
  v.PorCienIMSS = *Fijo4::deTexto("0,5");
  v.CertificadoIMSS = "AB-123";
  v.Observaciones = "Reposo";
  return v;
}

TEST(IncidenceSlots, WritesEveryColumnExactlyAndReplacesTheSlotsRow) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  f.incidenceType(10, 0).incidenceType(11, 0);
  const QDate dia(2024, 3, 5);
  // Slot A held a lateness sanction at the planned entry; slot B another type.
  f.incidence(1, at(dia, 8, 0), "A", 100).incidence(1, at(dia, 0, 0), "B", 11);
  // Keeps the two dates of a row apart: the incidence falls on the 5th at midnight, and the moment
  // of applying it is the 6th at 10:30.
  FixedNow now(QDateTime(QDate(2024, 3, 6), QTime(10, 30)));
  IncidenceSlotWriter writer(db);
  // The old row of slot A lies at 08:00 and the new one at 00:00. Two rows afterwards, not three,
  // show that the slot is matched by its day and not by the exact time.
  const auto r = writer.apply(1, dia, "A", 10, valores());
  ASSERT_TRUE(r.escrita());
  const auto rows = readIncidencias(db, 1);
  ASSERT_EQ(rows.size(), 2u);
  const IncidenciaRow& a = rows[0];
  EXPECT_EQ(a.Incidencia, "A");
  EXPECT_EQ(a.ClaveIncidencia, 10);
  EXPECT_EQ(a.FechaIncidencia, at(dia, 0, 0));
  EXPECT_EQ(a.FechaAplico, at(QDate(2024, 3, 6), 10, 30));
  EXPECT_EQ(a.LoginAplico, "capturista");
  EXPECT_EQ(a.PorCienFalta, "12.3456");
  EXPECT_EQ(a.PagaEmpresa, "1.0000");
  EXPECT_EQ(a.PorCienEmpresa, "99.9999");
  EXPECT_EQ(a.PorCienIMSS, "0.5000");
  EXPECT_EQ(a.CertificadoIMSS, "AB-123");
  EXPECT_EQ(a.Observaciones, "Reposo");
  EXPECT_EQ(rows[1].Incidencia, "B");

  // A vacation day writes the service year too.
  ValoresIncidencia vacaciones;
  vacaciones.EjercicioVacaciones = 3;
  ASSERT_TRUE(writer.apply(1, dia, "A", 200, vacaciones).escrita());
  EXPECT_EQ(readIncidencias(db, 1)[0].EjercicioVacaciones, 3);
  EXPECT_EQ(readIncidencias(db, 1)[0].ClaveIncidencia, 200);

  // Removal counts what it deleted: only the key asked for.
  EXPECT_EQ(writer.remove(1, dia, "B", 10), 0);
  EXPECT_EQ(writer.remove(1, dia, "B", 11), 1);
  EXPECT_EQ(readIncidencias(db, 1).size(), 1u);
  // Emptying a slot takes whatever key it holds, on that day and slot only;
  // an empty slot is no error.
  f.incidence(1, at(dia.addDays(1), 0, 0), "A", 11);
  EXPECT_EQ(writer.removeSlot(1, dia, "B"), 0);
  EXPECT_EQ(writer.removeSlot(1, dia, "A"), 1);
  const auto left = readIncidencias(db, 1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].FechaIncidencia, at(dia.addDays(1), 0, 0));
}

// The check passed to apply runs after the slot's old row is gone and before the new one is final.
// A refusal must then bring the old row back.
TEST(IncidenceSlots, TheCheckRunsWithoutTheReplacedRowAndARefusalKeepsIt) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  IncidenceTypeSpec mensual = limits(0, 1, 0, 0, 0);
  f.incidenceType(mensual).incidenceType(11, 0);
  const QDate dia(2024, 3, 5);
  f.incidence(1, at(dia, 0, 0), "A", 10);
  IncidenceSlotWriter writer(db);
  ReglasIncidencia reglas(db);
  // It has to ask through the connection the writer uses. On another one the deletion, not yet
  // committed, would be invisible and the replaced row would count against its own type.
  const auto check = [&](const QDateTime& d) { return reglas.ReglasValidas(d, 10, 1); };
  // The same type again on its full month: the row it replaces is not counted.
  EXPECT_TRUE(writer.apply(1, dia, "A", 10, {}, check).escrita());
  ASSERT_EQ(readIncidencias(db, 1).size(), 1u);
  // Another day of the month: refused, and nothing changes.
  f.incidence(1, at(dia.addDays(1), 0, 0), "A", 11);
  // Type 10 already has its one row of March on the 5th, so the 6th is refused with the monthly
  // verdict and the type 11 row stays.
  const auto r = writer.apply(1, dia.addDays(1), "A", 10, {}, check);
  EXPECT_EQ(r.estado, ResultadoEscritura::Rechazada);
  EXPECT_EQ(r.regla.Tipo, "Mensual");
  const auto rows = readIncidencias(db, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].ClaveIncidencia, 11);
}

// The trigger stops inserts but not deletes, so the old row is already removed when the write
// fails. Its survival rests on the whole exchange being undone as one unit.
TEST(IncidenceSlots, AFailedInsertKeepsTheOldRowAndIsLogged) {
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f(db);
  f.incidenceType(10, 0).incidenceType(11, 0);
  const QDate dia(2024, 3, 5);
  f.incidence(1, at(dia, 0, 0), "A", 11);
  f.exec("CREATE EXCEPTION E_NO_INSERTA 'Sin altas'");
  f.exec("CREATE TRIGGER TR_NO_INSERTA FOR Incidencias BEFORE INSERT AS BEGIN EXCEPTION E_NO_INSERTA; END");
  FixedNow now(QDateTime(QDate(2024, 3, 6), QTime(10, 30)));
  IncidenceSlotWriter writer(db);
  const auto r = writer.apply(1, dia, "A", 10, {});
  EXPECT_EQ(r.estado, ResultadoEscritura::Error);
  EXPECT_TRUE(r.error.contains("Sin altas")) << r.error.toStdString();
  const auto rows = readIncidencias(db, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ClaveIncidencia, 11);
  EXPECT_TRUE(LogText(env).contains(
      "2024/03/06 10:30:00|Aplicar Incidencias|Error al actualizar las Incidencias en la DB|Error: |"));
  // A failed removal answers -1.
  env.failNextWrite("Incidencias");
  // A failure gives -1, which callers can tell from 0, the answer when nothing matched.
  EXPECT_EQ(writer.remove(1, dia, "A", 11), -1);
  EXPECT_EQ(readIncidencias(db, 1).size(), 1u);
  // A window with texts of its own logs its failures under them.
  IncidenceSlotWriter propio(db, "Incidencias", "Error al actualizar el Horario en la DB");
  env.failNextWrite("Incidencias");
  EXPECT_EQ(propio.removeSlot(1, dia, "A"), -1);
  EXPECT_TRUE(LogText(env).contains("2024/03/06 10:30:00|Incidencias|Error al actualizar el Horario en la DB|Error: |"));
}

TEST(IncidenceSlots, PercentagesAreReadAsFixedPointText) {
  // The value is in ten-thousandths, so 1234 stands for 0.1234. An absent value means the text
  // must be rejected.
  struct Case {
    const char* text;
    std::optional<qint64> value;
  };
  // Point and comma both separate decimals, and outer blanks are dropped: "-3,5" gives -35000.
  // Empty text reads as 0, but a lone sign or point is rejected. A fifth decimal is refused
  // instead of rounded, and so is a number with nine whole digits.
  for (const Case& c : std::vector<Case>{{"12", 120000},
                                         {" 7. ", 70000},
                                         {"0.1234", 1234},
                                         {"-3,5", -35000},
                                         {"", 0},
                                         {".5", 5000},
                                         {"100.0001", 1000001},
                                         {"+2", 20000},
                                         {"1.23456", std::nullopt},
                                         {"-", std::nullopt},
                                         {"1.2.3", std::nullopt},
                                         {"abc", std::nullopt},
                                         {"123456789", std::nullopt},
                                         {".", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    const auto v = Fijo4::deTexto(c.text);
    // Comes first because the value is dereferenced below only when both sides agree that there is
    // one.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_EQ(v->diezmilesimos(), *c.value);
    }
  }
  // Writing always pads to four decimals, so one ten-thousandth becomes "0.0001" and keeps its
  // zeros.
  EXPECT_EQ(Fijo4::deDiezmilesimos(-35000).texto(), "-3.5000");
  EXPECT_EQ(Fijo4::deDiezmilesimos(1).texto(), "0.0001");
}

}  // namespace
