// Applying a type with all five limits to 200 employees for the 31 days of a
// month through the slot writer (per day: clear the slot, the limit check,
// insert, in one transaction), against a bare loop of the same 6,200
// delete-plus-insert transactions. The gap is the check's reads: one catalogue
// row and five counts per day, each on the index of an employee's incidences
// by type and date.
#include <QSqlQuery>

#include "attendance/DayMinutes.h"
#include "attendance/EscrituraIncidencias.h"
#include "attendance/ReglasIncidencia.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"

namespace {

namespace att = velora::attendance;

constexpr int kEmpleados = 200;
const QDate kInicio(2024, 3, 1);
constexpr int kDias = 31;

void limpia(QSqlDatabase db) { QSqlQuery(db).exec(QStringLiteral("DELETE FROM Incidencias")); }

void ApplyWithLimits(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  att::IncidenceSlotWriter writer(db);
  att::ReglasIncidencia reglas(db);
  int escritas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    limpia(db);
    escritas = 0;
    state.ResumeTiming();
    for (int e = 1; e <= kEmpleados; ++e)
      for (int d = 0; d < kDias; ++d) {
        const auto r = writer.apply(e, kInicio.addDays(d), QStringLiteral("A"), 10, {},
                                    [&](const QDateTime& dia) { return reglas.ReglasValidas(dia, 10, e); });
        escritas += r.escrita();
      }
  }
  if (escritas != kEmpleados * kDias) state.SkipWithError("a day was refused or failed");
  state.counters["rows"] = escritas;
}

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
  benchmark::RegisterBenchmark("ApplyWithLimits", ApplyWithLimits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
