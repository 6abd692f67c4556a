// Years of service, the rows of a rule being edited, the rules' storage, the
// entitlement check and the balance statements, on a database of their own.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "attendance/ReglasVacaciones.h"
#include "attendance/VacacionesDatos.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::attendance;
using namespace velora::testing;

// UTC has no daylight saving change, so the hours between two of these values are exactly what the
// dates and times say.
QDateTime wall(const QDate& d, int h, int m = 0) { return QDateTime(d, QTime(h, m), Qt::UTC); }

// A year is 365 days and 6 hours, and only whole years count. Both times are first cut to the
// hour: 00:59 to 06:01 becomes 00:00 to 06:00 and completes the year, though the real span is an
// hour short. From 01:00 to 06:59 only 5 hours remain beyond the 365 days, so the result is 0. The
// ten year case spans 3653 days, just over the 3652.5 needed.
TEST(VacationYears, CompletedYearsOfServiceCountIn365AndAQuarterDays) {
  const QDate alta(2023, 3, 1);
  const struct {
    const char* name;
    QDateTime contratacion, ahora;
    int anios;
  } cases[] = {
      {"a hiring still to come", wall(alta.addDays(3), 8), wall(alta, 8), 0},
      {"365 days later at 05:00", wall(alta, 0), wall(alta.addDays(365), 5), 0},
      {"365 days later at 06:00", wall(alta, 0), wall(alta.addDays(365), 6), 1},
      {"the minutes of both are cut", wall(alta, 0, 59), wall(alta.addDays(365), 6, 1), 1},
      {"the hour is kept", wall(alta, 1), wall(alta.addDays(365), 6, 59), 0},
      {"ten years", wall(QDate(2010, 1, 1), 9), wall(QDate(2020, 1, 2), 9), 10},
  };
  for (const auto& c : cases) EXPECT_EQ(CalculaAntiguedad(c.contratacion, c.ahora), c.anios) << c.name;
}

// Gives every listed year the same days, by default the number that new rows get.
std::vector<FilaRegla> years(std::initializer_list<int> ys, int dias = kDiasPorOmision) {
  std::vector<FilaRegla> out;
  for (int y : ys) out.push_back({y, dias});
  return out;
}

// The second argument of AjustaYear is the number of rows wanted, not the last year. The two agree
// only while the years run from 1 without a gap.
TEST(VacationRuleRows, ResizingAppendsAfterTheLargestYearOrDropsTheLast) {
  std::vector<FilaRegla> fresh;
  AjustaYear(fresh, kYearsPorOmision);
  ASSERT_EQ(fresh.size(), 40u);
  EXPECT_EQ(fresh.back(), (FilaRegla{40, 7}));

  auto tres = fresh;
  AjustaYear(tres, 3);
  EXPECT_EQ(tres, years({1, 2, 3}));
  auto mas = fresh;
  // A changed last row shows two things at once: growing keeps the days already there, and the new
  // years take the default 7 instead of copying the 20.
  mas[39].Dias = 20;
  AjustaYear(mas, 45);
  ASSERT_EQ(mas.size(), 45u);
  EXPECT_EQ(mas[39], (FilaRegla{40, 20}));
  EXPECT_EQ(mas[40], (FilaRegla{41, 7}));
  EXPECT_EQ(mas[44], (FilaRegla{45, 7}));

  // A rule whose rows skip a year grows after its last year.
  std::vector<FilaRegla> hueco{{1, 6}, {3, 10}};
  AjustaYear(hueco, 3);
  EXPECT_EQ(hueco, (std::vector<FilaRegla>{{1, 6}, {3, 10}, {4, 7}}));
  // Zero is a valid size and leaves the rule without rows.
  AjustaYear(hueco, 0);
  EXPECT_TRUE(hueco.empty());
}

// Each test gets its own environment, with four employees who have no vacation rule until a test
// assigns one.
class VacationDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.plan(1);
    for (int clave : {1, 2, 3, 4}) {
      EmployeeSpec e;
      // The surnames appear in the full name that the summary returns, as in "1 Empleado 1 P M".
      e.clave = clave, e.apellidoPaterno = "P", e.apellidoMaterno = "M";
      f.employee(e);
    }
  }
  // A failed ASSERT leaves only this helper and the calling test goes on, so the log is added to
  // the message to show the first cause.
  void rule(int clave, std::vector<FilaRegla> filas) {
    ASSERT_TRUE(InsertRegla(db, {clave, QStringLiteral("Regla %1").arg(clave), std::move(filas)})) << log();
  }
  void assign(int empleado, int regla) { ASSERT_TRUE(AsignaRegla(db, empleado, regla)); }
  // The year charged is given apart from the date, so a day can count against any year of service.
  // The direct insert passes by the entitlement check, which lets tests charge more days than a
  // rule grants.
  void vacation(int empleado, const QDate& dia, int anio) {
    f.exec("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, ClaveEmpleado, FechaIncidencia, "
           "EjercicioVacaciones) VALUES (GEN_ID(NumIncidencia, 1), 'A', 200, ?, ?, ?)",
           {empleado, QDateTime(dia, QTime(0, 0), Qt::UTC), anio});
  }
  // The summary's rows, as text like rows() gives them.
  std::vector<QVariantList> resumen(int empleado = 0) {
    velora::employees::Filas f;
    QString error;
    EXPECT_TRUE(LeeResumenVacaciones(db, empleado, &f, &error)) << error.toStdString();
    // The expected rows are compared by position, so the order of the columns is checked first.
    EXPECT_EQ(f.campos, (QStringList{"ClaveEmpleado", "Nombre", "ClaveRegla", "Antiguedad", "Dias", "Disfrutados",
                                     "PorDisfrutar", "Acumulado", "Saldo"}));
    std::vector<QVariantList> out;
    for (const QVariantList& fila : f.filas) {
      QVariantList r;
      // Values become text, while an empty one stays empty. Results of two statements then compare
      // equal even if their numeric types differ, but an empty value never passes for 0.
      for (const QVariant& v : fila) r << (v.isNull() ? QVariant() : QVariant(v.toString()));
      out.push_back(r);
    }
    return out;
  }
  std::vector<QVariantList> rows(const QString& sql, int empleado = 0) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    // Only the statements for a single employee are run with a key, so 0 means that there is
    // nothing to bind.
    if (empleado) q.bindValue(":ClaveEmpleado", empleado);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::vector<QVariantList> out;
    while (q.next()) {
      QVariantList r;
      for (int i = 0; i < q.record().count(); ++i) r << (q.value(i).isNull() ? QVariant() : QVariant(q.value(i).toString()));
      out.push_back(r);
    }
    return out;
  }
  // Without a log file the result is an empty text, so the function can be used in any failure
  // message.
  std::string log() const {
    QFile file(env.programFolder() + "Bitacora/Bitacora.txt");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  // The order matters: the connection comes from the environment, and both the fixture and the
  // date need the connection.
  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f{db};
  // The day counts are taken from the database server's date, because the balances split taken
  // from pending days around the server's today.
  const QDate hoy = serverToday(db);
};

TEST_F(VacationDataTest, ARuleIsSavedWholeAndReadBack) {
  // Despite its name this gives the next free key: 1 with no rules stored, and 5 once rule 4
  // exists.
  EXPECT_EQ(MaxRegla(db), 1);
  rule(4, {{1, 6}, {2, 8}});
  EXPECT_EQ(MaxRegla(db), 5);
  EXPECT_TRUE(ExisteRegla(db, 4));
  // An update replaces the set of rows: year 2 is gone afterwards and year 3 is new. The blanks
  // around the description are kept.
  ASSERT_TRUE(UpdateRegla(db, {4, QStringLiteral("  Ley  "), {{1, 12}, {3, 14}}}));
  std::optional<DatosRegla> r;
  ASSERT_TRUE(LeeRegla(db, 4, &r));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->DescripcionRegla, "  Ley  ");
  EXPECT_EQ(r->filas, (std::vector<FilaRegla>{{1, 12}, {3, 14}}));

  // A header alone reads as one row of year 0.
  rule(5, {});
  ASSERT_TRUE(LeeRegla(db, 5, &r));
  EXPECT_EQ(r->filas, (std::vector<FilaRegla>{{0, 0}}));
  // A missing rule is not a failure: the call returns true and empties the result, which still
  // held rule 5.
  ASSERT_TRUE(LeeRegla(db, 9, &r));
  EXPECT_FALSE(r);

  // Deleting takes the rows; an employee keeps his key.
  assign(1, 4);
  ASSERT_TRUE(DeleteRegla(db, 4));
  EXPECT_FALSE(ExisteRegla(db, 4));
  EXPECT_TRUE(rows("SELECT * FROM ReglaVacacionalDetalle WHERE ClaveRegla = 4").empty());
  EXPECT_EQ(rows("SELECT ClaveRegla FROM Empleados WHERE ClaveEmpleado = 1")[0][0], "4");
  // Nothing is left to delete, and that is reported as false. Assigning a rule to employee 99, who
  // does not exist, gives false in the same way.
  EXPECT_FALSE(DeleteRegla(db, 4));
  EXPECT_FALSE(AsignaRegla(db, 99, 5));
}

TEST_F(VacationDataTest, AFailedRuleWriteKeepsWhatWasStored) {
  rule(1, {{1, 6}, {2, 8}});
  // The failure hits the detail rows, not the header, so the test shows whether a changed
  // description could remain without its rows.
  env.failNextWrite("ReglaVacacionalDetalle");
  EXPECT_FALSE(UpdateRegla(db, {1, QStringLiteral("Otra"), {{1, 1}}}));
  std::optional<DatosRegla> r;
  ASSERT_TRUE(LeeRegla(db, 1, &r));
  // Description and rows are both the old ones, so the update must take effect as a whole or not
  // at all.
  EXPECT_EQ(r->DescripcionRegla, "Regla 1");
  EXPECT_EQ(r->filas, (std::vector<FilaRegla>{{1, 6}, {2, 8}}));
  EXPECT_NE(log().find("|Reglas de Vacaciones|Error al modificar la Regla de Vacaciones en la DB|Error: |"),
            std::string::npos)
      << log();
}

// Valida answers whether the year has room for one more day. Year 1 grants 2: with none charged it
// is true, with two charged it is false, whether they lie 400 days back or a month ahead.
TEST_F(VacationDataTest, TheEntitlementCountsEveryDayChargedToTheYear) {
  rule(1, {{1, 2}, {2, 0}});
  assign(1, 1);
  EXPECT_TRUE(ReglaVacacional(db, 1, 1).Valida);
  vacation(1, hoy.addDays(-400), 1);
  vacation(1, hoy.addDays(30), 1);  // a future day counts too
  EXPECT_FALSE(ReglaVacacional(db, 1, 1).Valida);
  EXPECT_FALSE(ReglaVacacional(db, 1, 2).Valida);  // 0 days
  EXPECT_FALSE(ReglaVacacional(db, 1, 3).Valida);  // no row
  EXPECT_FALSE(ReglaVacacional(db, 2, 1).Valida);  // no rule
}

// Employee 1 has four days taken and two pending in year 1. Por Disfrutar is the year's days less
// those taken, 6 - 4 = 2, while Saldo also takes off the pending ones and reaches 0. Acumulado
// adds up the years, 6 + 8 = 14.
TEST_F(VacationDataTest, TheSummaryGivesEachYearsBalance) {
  rule(1, {{1, 6}, {2, 8}});
  assign(1, 1);
  for (int d : {-40, -30, -20, 0}) vacation(1, hoy.addDays(d), 1);  // today counts as taken
  for (int d : {10, 11}) vacation(1, hoy.addDays(d), 1);
  rule(2, {});  // a rule without rows
  assign(2, 2);
  vacation(3, hoy.addDays(-3), 1);  // no rule: never listed

  // Both forms of the summary must meet the same expected rows.
  for (bool rewritten : {true, false}) {
    SCOPED_TRACE(rewritten ? "rewritten" : "original");
    const auto r = rewritten ? resumen() : rows(SentenciaResumenVacacionesOriginal(false));
    ASSERT_EQ(r.size(), 3u);
    // ClaveEmpleado, Nombre, ClaveRegla, Antiguedad, Dias, Disfrutados, PorDisfrutar, Acumulado, Saldo
    EXPECT_EQ(r[0], (QVariantList{"1", "1 Empleado 1 P M", "1", "1", "6", "4", "2", "6", "0"}));
    EXPECT_EQ(r[1], (QVariantList{"1", "1 Empleado 1 P M", "1", "2", "8", "0", "8", "14", "8"}));
    // A rule without rows still gives its employee one line, in which even the rule's key is empty
    // and only the count of days taken is 0.
    EXPECT_EQ(r[2], (QVariantList{"2", "2 Empleado 2 P M", QVariant(), QVariant(), QVariant(), "0", QVariant(),
                                  QVariant(), QVariant()}));
    EXPECT_EQ((rewritten ? resumen(2) : rows(SentenciaResumenVacacionesOriginal(true), 2)).size(), 1u);
  }
  // The flag selects the pending days: four without it, two with it.
  EXPECT_EQ(rows(SentenciaVacacionesPorEmpleado(false), 1).size(), 4u);
  EXPECT_EQ(rows(SentenciaVacacionesPorEmpleado(true), 1).size(), 2u);
  // The unfiltered report lists days and not balances, so it includes the day of employee 3, who
  // has no rule: 6 + 1 = 7.
  EXPECT_EQ(rows(SentenciaReporteVacaciones(false, false)).size(), 7u);
  EXPECT_EQ(rows(SentenciaReporteVacaciones(true, true), 1).size(), 2u);
}

TEST_F(VacationDataTest, TheRewrittenSummaryReturnsTheOriginalsRows) {
  // Several rules, rows out of order, years charged beyond the rule's and
  // before its first, days of both signs around today, an employee without
  // days, one whose rule has no rows, one without a rule.
  rule(1, {{1, 6}, {2, 8}, {3, 10}, {5, 12}});
  // The rows go in with year 2 first, so the running total cannot lean on the order in which they
  // were stored.
  rule(2, {{2, 4}, {1, 3}});
  rule(3, {});
  for (int clave : {5, 6}) {
    EmployeeSpec e;
    e.clave = clave, e.apellidoPaterno = "P", e.apellidoMaterno = "M";
    f.employee(e);
  }
  assign(1, 1), assign(2, 1), assign(3, 2), assign(4, 2), assign(5, 3);
  // Each entry is the employee, the days from today and the year charged. Years 7 and 0 lie
  // outside every rule here, and employee 4 has a rule but no days.
  const int days[][3] = {{1, -800, 1}, {1, -790, 1}, {1, -5, 2}, {1, 0, 3},  {1, 4, 3}, {1, 9, 7},
                         {1, -3, 0},   {2, -1, 1},   {2, 1, 1},  {3, -60, 2}, {3, 60, 2}, {3, 61, 1},
                         {3, -7, 0},   {5, -2, 1},   {6, -2, 1}};
  for (const auto& d : days) vacation(d[0], hoy.addDays(d[1]), d[2]);
  // The comparison is of whole lists, so the order of the rows must match as well.
  EXPECT_EQ(resumen(), rows(SentenciaResumenVacacionesOriginal(false)));
  for (int e : {1, 3, 5, 6}) EXPECT_EQ(resumen(e), rows(SentenciaResumenVacacionesOriginal(true), e)) << e;
}

// Of the three days charged, yesterday and today count as taken and tomorrow does not. Asignados
// is therefore 3, Disfrutados 2, and Por Disfrutar 6 - 2 = 4.
TEST_F(VacationDataTest, TheBalanceOfAnEmployeeByYearOfHisRule) {
  rule(1, {{1, 6}, {2, 8}});
  assign(1, 1);
  vacation(1, hoy.addDays(-1), 1);
  vacation(1, hoy, 1);
  vacation(1, hoy.addDays(1), 1);
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare(SentenciaSaldoVacaciones()));
  q.bindValue(":ClaveEmpleado", 1);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  // ClaveRegla, DescripcionRegla, Antiguedad, Dias, Asignados, Disfrutados, PorDisfrutar
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(4).toInt(), 3);
  EXPECT_EQ(q.value(5).toInt(), 2);
  EXPECT_EQ(q.value(6).toInt(), 4);
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(2).toInt(), 2);
  EXPECT_EQ(q.value(6).toInt(), 8);
  EXPECT_FALSE(q.next());
  // Without a rule: one row of nothing but its two counts, 0.
  q.bindValue(":ClaveEmpleado", 2);
  ASSERT_TRUE(q.exec());
  ASSERT_TRUE(q.next());
  for (int i = 0; i < 7; ++i) {
    // Each column must be empty except 4 and 5, the two counts.
    EXPECT_EQ(q.value(i).isNull(), i != 4 && i != 5) << i;
    if (i == 4 || i == 5) {
      EXPECT_EQ(q.value(i).toInt(), 0) << i;
    }
  }
  EXPECT_FALSE(q.next());
}

}  // namespace
