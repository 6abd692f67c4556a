// Laying a 14-day calendar (two shifts on weekdays, a rest day on weekends)
// over N years of a plan and numbering its rows, against a bare loop that
// appends the same rows to a vector; and storing the plan (InsertPlan, one
// transaction) against a bare prepared insert loop of the same rows in one
// transaction. Also prints the apply times for 1 and 10 years, which must
// grow linearly.
//
//   bench_plan_apply [--years N]   (default 10, about 6,300 rows)
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"

namespace {

namespace att = velora::attendance;

// Returns 24 entries for the 14-day cycle: ten weekdays with two shifts each and four rest days
// with one entry each. Entries are in day order, and the two shifts of a weekday share the same
// Dia.
std::vector<att::PlanShift> calendario() {
  std::vector<att::PlanShift> c;
  for (int dia = 1; dia <= 14; ++dia) {
    // Folds the cycle day into a weekday from 1 to 7: day 8 gives 7 % 7 + 1 = 1, a working day,
    // and day 13 gives 12 % 7 + 1 = 6, a rest day.
    const int semana = (dia - 1) % 7 + 1;
    const auto turno = [&](int clave, QTime entrada, QTime salida, int tipo) {
      att::PlanShift s;
      s.Tipo = tipo;
      s.ClaveHorario = clave;
      s.DescripcionHorario = QStringLiteral("Horario %1").arg(clave);
      s.ClaveCalendario = 1;
      s.DescripcionCalendario = QStringLiteral("Catorcenal");
      s.Entrada = entrada;
      s.Salida = salida;
      s.EntradaComida = QTime(13, 0);
      s.SalidaComida = QTime(14, 0);
      s.Dia = dia;
      c.push_back(s);
    };
    if (semana <= 5) {
      turno(1, QTime(6, 0), QTime(14, 0), 0);
      turno(2, QTime(14, 0), QTime(22, 0), 0);
    } else {
      // A rest day is still an entry, with type 3 and both times at midnight, so it adds to the
      // row count.
      turno(3, QTime(0, 0), QTime(0, 0), 3);
    }
  }
  return c;
}

// Both ends are included, hence the day taken off: 1 year runs to 2024-12-31 (366 days) and 10
// years to 2033-12-31 (3,653 days). The start is a Monday, matching day 1 of the calendar.
att::DateRange rango(int years) {
  const QDate inicio(2024, 1, 1);
  return {inicio, inicio.addYears(years).addDays(-1)};
}

std::vector<att::PlanRow> aplica(int years) {
  // Built on the first call only, so later iterations time the laying out and numbering without
  // it.
  static const std::vector<att::PlanShift> cal = calendario();
  std::vector<att::PlanRow> rows;
  att::AplicaCalendario(rows, rango(years), cal, 0);
  att::Numera(rows);
  return rows;
}

void Apply(benchmark::State& state, int years) {
  size_t n = 0;
  for (auto _ : state) {
    auto rows = aplica(years);
    n = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = double(n);
}

void Append(benchmark::State& state, int years) {
  // Prepared before the loop, so only the copying is timed.
  const std::vector<att::PlanRow> same = aplica(years);
  for (auto _ : state) {
    std::vector<att::PlanRow> rows;
    // No reserve, so the floor includes the vector's regrowth.
    for (const att::PlanRow& r : same) rows.push_back(r);
    benchmark::DoNotOptimize(rows.data());
  }
}

// Empties both plan tables, details before their master, so each iteration can store plan 1
// afresh.
void clear(QSqlDatabase db) {
  QSqlQuery q(db);
  q.exec(QStringLiteral("DELETE FROM PlanAsistenciaDetalle"));
  q.exec(QStringLiteral("DELETE FROM PlanAsistenciaMaestro"));
}

void Save(benchmark::State& state, int years) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  const std::vector<att::PlanRow> rows = aplica(years);
  att::PlanAGuardar plan;
  plan.ClavePlan = 1;
  plan.DescripcionPlan = QStringLiteral("Catorcenal");
  // The plan only points at the rows, so they must outlive every InsertPlan call.
  plan.filas = &rows;
  for (auto _ : state) {
    // The deletes are kept off the clock; BareInserts does the same, so the two times compare.
    state.PauseTiming();
    clear(db);
    state.ResumeTiming();
    if (!att::InsertPlan(db, plan)) state.SkipWithError("the plan was not stored");
  }
}

void BareInserts(benchmark::State& state, int years) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  const std::vector<att::PlanRow> rows = aplica(years);
  for (auto _ : state) {
    state.PauseTiming();
    clear(db);
    state.ResumeTiming();
    db.transaction();
    QSqlQuery q(db);
    // Prepared once per iteration, inside the timed part; each row then only binds and executes.
    q.prepare(QStringLiteral("INSERT INTO PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario, ClaveCalendario) "
                             "VALUES (:ClavePlan, :ID, :Fecha, :ClaveHorario, :ClaveCalendario)"));
    for (const att::PlanRow& r : rows) {
      q.bindValue(QStringLiteral(":ClavePlan"), 1);
      q.bindValue(QStringLiteral(":ID"), r.ID);
      q.bindValue(QStringLiteral(":Fecha"), r.fecha());
      q.bindValue(QStringLiteral(":ClaveHorario"), r.ClaveHorario);
      q.bindValue(QStringLiteral(":ClaveCalendario"), r.ClaveCalendario);
      if (!q.exec()) state.SkipWithError("insert failed");
    }
    q.finish();
    db.commit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int years = velora::bench::takeIntOption(argc, argv, "--years", 10);
  const std::string n = "/years:" + std::to_string(years);
  // Iteration counts are fixed by the caller, and wall time is reported, which includes waiting on
  // the database.
  const auto reg = [](const std::string& name, void (*fn)(benchmark::State&, int), int y, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), fn, y)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  reg("ApplyAndNumber" + n, Apply, years, 20);
  reg("AppendSameRows" + n, Append, years, 20);
  reg("InsertPlan" + n, Save, years, 10);
  reg("BarePreparedInserts" + n, BareInserts, years, 10);
  // These two sizes ignore --years. The /scale suffix keeps the names distinct from the first
  // registration when years is 1 or 10.
  reg("ApplyAndNumber/years:1/scale", Apply, 1, 50);
  reg("ApplyAndNumber/years:10/scale", Apply, 10, 10);
  // Each pair names two registered benchmarks to compare, so the strings must match those given to
  // reg exactly.
  return velora::bench::runOnConnectedMainWindow(
      argc, argv,
      {{"ApplyAndNumber" + n, "AppendSameRows" + n},
       {"InsertPlan" + n, "BarePreparedInserts" + n},
       // Linear growth: the one-year time is about a tenth of the ten-year one.
       {"ApplyAndNumber/years:10/scale", "ApplyAndNumber/years:1/scale"}});
}
