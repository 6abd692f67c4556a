// Applying a type with all five limits to 200 employees for the 31 days of a
// month as the incidence window runs it: the run's limit check (the type's
// row read once, each employee's rows of the type read once before his
// days) and, per day, the slot writer (clear the slot, the check in memory,
// insert, in one transaction). Against a bare loop of the same 6,200
// delete-plus-insert transactions (one per day, as the run must commit each
// day; the Qt driver prepares a statement per transaction, so the loop does
// too). With --day-by-day 1 also the check that reads the catalogue row and
// five counts per day (slow: about a minute and a half).
//
//   bench_apply_incidences [--day-by-day 1]
#include <QSqlQuery>

#include "attendance/DayMinutes.h"
#include "attendance/EscrituraIncidencias.h"
#include "attendance/ReglasIncidencia.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"

namespace {

namespace att = velora::attendance;

constexpr int kEmpleados = 200;
const QDate kInicio(2024, 3, 1);
constexpr int kDias = 31;

void limpia(QSqlDatabase db) { QSqlQuery(db).exec(QStringLiteral("DELETE FROM Incidencias")); }

// The window's run: the run's check read once (`deCorrida`), or the check
// that reads the database for every day.
void Apply(benchmark::State& state, bool deCorrida) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  att::IncidenceSlotWriter writer(db);
  const QString slot = QStringLiteral("A");
  int escritas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    limpia(db);
    escritas = 0;
    state.ResumeTiming();
    att::LimitesDeCorrida corrida(db, 10, slot, kInicio, kInicio.addDays(kDias - 1));
    att::ReglasIncidencia diaPorDia(db);
    att::LimitCheck& reglas = deCorrida ? static_cast<att::LimitCheck&>(corrida) : diaPorDia;
    for (int e = 1; e <= kEmpleados; ++e) {
      if (deCorrida && !corrida.Empleado(e)) state.SkipWithError("an employee's rows could not be read");
      for (int d = 0; d < kDias; ++d) {
        const QDate dia = kInicio.addDays(d);
        const auto r = writer.apply(e, dia, slot, 10, {},
                                    [&](const QDateTime& fecha) { return reglas.ReglasValidas(fecha, 10, e); });
        if (r.escrita() && deCorrida) corrida.Escrita(e, dia);
        escritas += r.escrita();
      }
    }
  }
  if (escritas != kEmpleados * kDias) state.SkipWithError("a day was refused or failed");
  state.counters["rows"] = escritas;
}

void ApplyWithLimits(benchmark::State& state) { Apply(state, true); }
void ApplyDayByDay(benchmark::State& state) { Apply(state, false); }

void BareDeleteInsert(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  for (auto _ : state) {
    state.PauseTiming();
    limpia(db);
    state.ResumeTiming();
    for (int e = 1; e <= kEmpleados; ++e)
      for (int d = 0; d < kDias; ++d) {
        const QDate dia = kInicio.addDays(d);
        db.transaction();
        {
          QSqlQuery q(db);
          q.prepare(QStringLiteral("DELETE FROM Incidencias WHERE ClaveEmpleado = :e AND FechaIncidencia >= :d "
                                   "AND FechaIncidencia < :h AND Incidencia = 'A'"));
          q.bindValue(QStringLiteral(":e"), e);
          q.bindValue(QStringLiteral(":d"), FechaSinZona(dia, {}));
          q.bindValue(QStringLiteral(":h"), FechaSinZona(dia.addDays(1), {}));
          if (!q.exec()) state.SkipWithError("delete failed");
          QSqlQuery i(db);
          i.prepare(QStringLiteral("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, ClaveEmpleado, "
                                   "FechaIncidencia) VALUES (GEN_ID(NumIncidencia, 1), 'A', 10, :e, :d)"));
          i.bindValue(QStringLiteral(":e"), e);
          i.bindValue(QStringLiteral(":d"), FechaSinZona(dia, {}));
          if (!i.exec()) state.SkipWithError("insert failed");
        }
        db.commit();
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool diaPorDia = velora::bench::takeIntOption(argc, argv, "--day-by-day", 0) > 0;
  benchmark::RegisterBenchmark("ApplyWithLimits", ApplyWithLimits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  if (diaPorDia)
    benchmark::RegisterBenchmark("ApplyDayByDay", ApplyDayByDay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BareDeleteInsert", BareDeleteInsert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  return velora::bench::runOnConnectedMainWindow(argc, argv, {{"ApplyWithLimits", "BareDeleteInsert"}},
                                                 [](velora::testing::TestEnv& env) {
                                                   // Limits that every day of the month keeps within.
                                                   QSqlQuery(env.database()).exec(QStringLiteral(
                                                       "INSERT INTO CatalogoIncidencias (ClaveIncidencia, "
                                                       "DescripcionIncidencia, MaxAnual, MaxMensual, MaxQuincenal, "
                                                       "MaxSemanal, MaxConsecutivos) VALUES (10, 'Permiso', 366, 31, "
                                                       "16, 7, 31)"));
                                                 });
}
