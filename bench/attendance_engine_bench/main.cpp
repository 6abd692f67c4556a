// Benchmark of the punch engine: a generated month of employees on one Normal
// shift with lunch, four punches a day at seeded random minutes and seconds
// inside the windows, fed in time order as a terminal download. The floor,
// on a second fresh database, makes only the writes the engine must make
// (per day one Asistencia insert, four Checadas inserts, three slot updates,
// the exit's with its minutes), with the same commits and no reads. Both
// databases are reached through the local server as the programs reach
// theirs, keep the forced writes they were created with, and the engine and
// the floor take turns day by day, so both meet the same machine.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <random>
#include <vector>

#include "attendance/DbStep.h"
#include "attendance/PunchEngine.h"
#include "bench/BenchPunches.h"
#include "core/Cifrado.h"

// In a sanitizer build the client library's allocations kept until exit
// must not turn a finished run into a failure.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace velora::bench;

// The engine as the download runs it: one context and one batch for the
// whole run (or single registrations, with --single).
class EngineRun {
 public:
  explicit EngineRun(QSqlDatabase db, bool batch = true) {
    ctx_.Conexion = db;
    if (batch) lote_ = std::make_unique<LoteChecadas>(ctx_);
    origen_.Serial = "BENCH0001";
    origen_.Modelo = "Terminal";
    origen_.IP = "127.0.0.1";
    origen_.Estacion = 1;
  }
  double run(const std::vector<Punch>& punches, size_t from, size_t to) {
    QElapsedTimer t;
    t.start();
    for (size_t i = from; i < to; ++i)
      if (!RegistraChecada(ctx_, punches[i].clave, origen_, OrigenTerminal, punches[i].when))
        fail("a punch was not stored");
    return t.nsecsElapsed() / 1e9;
  }

 private:
  TContextoChecada ctx_;
  TRecordTerminal origen_;
  std::unique_ptr<LoteChecadas> lote_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Punch engine against the bare writes it must make.");
  parser.addHelpOption();
  parser.addOption({"employees", "Employees (500).", "n", "500"});
  parser.addOption({"days", "Days from a Monday (31).", "n", "31"});
  parser.addOption({"lateness", "Also time a run with lateness control, PCT% of entries late.", "pct"});
  parser.addOption({"single", "Register every punch on its own, without a batch."});
  parser.addOption({"async-writes", "Switch the databases' forced writes off (both runs)."});
  parser.addOption({"runs", "Runs, each on fresh databases (1); min/median/max of the speed ratio.", "n", "1"});
  parser.process(app);
  Options o;
  o.employees = parser.value("employees").toInt();
  o.days = parser.value("days").toInt();
  o.latenessPct = parser.isSet("lateness") ? parser.value("lateness").toInt() : -1;
  o.asyncWrites = parser.isSet("async-writes");
  o.runs = parser.value("runs").toInt();
  o.batch = !parser.isSet("single");
  if (o.employees < 1 || o.days < 1 || o.latenessPct > 100 || o.runs < 1) fail("bad options");

  const std::vector<Punch> punches = generate(o, -1);
  const double n = double(punches.size());
  const size_t perDay = size_t(o.employees) * 4;
  std::printf("punches: %zu (%d employees x %d days) through the local server, %s, %s\n", punches.size(),
              o.employees, o.days, o.asyncWrites ? "forced writes off" : "forced writes as created",
              o.batch ? "in one batch" : "one by one");
  std::vector<double> shares;
  for (int run = 1; run <= o.runs; ++run) {
    QTemporaryDir dir;
    if (!dir.isValid()) fail("no temporary folder");
    const QString engineName = QStringLiteral("engine%1").arg(run), floorName = QStringLiteral("floor%1").arg(run);
    double engine = 0, floor = 0;
    {
      QSqlDatabase engineDb = createDatabase(dir.filePath("engine.fdb"), engineName, o.asyncWrites);
      QSqlDatabase floorDb = createDatabase(dir.filePath("floor.fdb"), floorName, o.asyncWrites);
      seed(engineDb, o, false);
      seed(floorDb, o, false);
      EngineRun e(engineDb, o.batch);
      FloorRun f(floorDb);
      // Day by day in turns, so both meet the same machine.
      for (size_t from = 0; from < punches.size(); from += perDay) {
        const size_t to = std::min(punches.size(), from + perDay);
        engine += e.run(punches, from, to);
        floor += f.run(punches, from, to);
      }
      verify(engineDb, o, punches.size());
      verify(floorDb, o, punches.size());
      engineDb.close();
      floorDb.close();
    }
    QSqlDatabase::removeDatabase(engineName);
    QSqlDatabase::removeDatabase(floorName);
    const double share = floor / engine;
    shares.push_back(share);
    std::printf("run %d: engine %.0f punches/s (%.2f s), floor %.0f punches/s (%.2f s), engine at %.0f%% of the "
                "floor's speed\n",
                run, n / engine, engine, n / floor, floor, 100 * share);
  }
  std::sort(shares.begin(), shares.end());
  std::printf("engine's speed / floor's speed: min %.2f, median %.2f, max %.2f\n", shares.front(),
              shares[shares.size() / 2], shares.back());

  if (o.latenessPct >= 0) {
    QTemporaryDir dir;
    const std::vector<Punch> late = generate(o, o.latenessPct);
    QSqlDatabase lateDb = createDatabase(dir.filePath("lateness.fdb"), "lateness", o.asyncWrites);
    seed(lateDb, o, true);
    EngineRun e(lateDb);
    const double withSanction = e.run(late, 0, late.size());
    verify(lateDb, o, late.size());
    std::printf("engine with lateness control (%d%% late): %.0f punches/s (%.2f s)\n", o.latenessPct,
                n / withSanction, withSanction);
  }
  return 0;
}
