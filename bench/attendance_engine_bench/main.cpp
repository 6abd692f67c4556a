// Benchmark of the punch engine: a generated month of employees on one Normal
// shift with lunch, four punches a day at seeded random minutes and seconds
// inside the windows, fed in time order as a terminal download, registered
// in batches (RegistroEnLotes, as the download does) or, with --single, one
// at a time. Two floors, each on a fresh database, make only the writes the
// engine must make (per day one Asistencia insert, four Checadas inserts,
// three slot updates, the exit's with its minutes) and no reads: one with a
// commit per batch of 250 (the least a batched run needs), over every punch,
// and one with a commit per punch (what registrations one at a time must
// pay), over the first --commit-floor punches (2,000 unless given) as a rate:
// a forced write per punch would otherwise make a run last an hour. All databases
// are reached through the local server as the programs reach theirs, keep
// the forced writes they were created with, and the runs take turns day by
// day, so all meet the same machine.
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

// The engine as the download runs it: one context for the whole run, its
// punches in batches (or single registrations with the plan rows kept, with
// --single).
class EngineRun {
 public:
  explicit EngineRun(QSqlDatabase db, bool batch = true) {
    ctx_.Conexion = db;
    if (batch) {
      lotes_ = std::make_unique<RegistroEnLotes>(ctx_);
      lotes_->destino = [](const ChecadaPorRegistrar&, DestinoChecada d) {
        if (d != DestinoChecada::Registrada) fail("a punch was not stored");
      };
    } else {
      planes_ = std::make_unique<LoteChecadas>(ctx_);
    }
    origen_.Serial = "BENCH0001";
    origen_.Modelo = "Terminal";
    origen_.IP = "127.0.0.1";
    origen_.Estacion = 1;
  }
  double run(const std::vector<Punch>& punches, size_t from, size_t to) {
    QElapsedTimer t;
    t.start();
    if (lotes_) {
      for (size_t i = from; i < to; ++i)
        lotes_->agrega({punches[i].clave, punches[i].when, origen_, OrigenTerminal});
      lotes_->termina();
    } else {
      for (size_t i = from; i < to; ++i)
        if (!RegistraChecada(ctx_, punches[i].clave, origen_, OrigenTerminal, punches[i].when))
          fail("a punch was not stored");
    }
    return t.nsecsElapsed() / 1e9;
  }

 private:
  TContextoChecada ctx_;
  TRecordTerminal origen_;
  std::unique_ptr<LoteChecadas> planes_;
  std::unique_ptr<RegistroEnLotes> lotes_;
};

constexpr int kLote = 250;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Punch engine against the bare writes it must make.");
  parser.addHelpOption();
  parser.addOption({"employees", "Employees (500).", "n", "500"});
  parser.addOption({"days", "Days from a Monday (31).", "n", "31"});
  parser.addOption({"lateness", "Also time a run with lateness control, PCT% of entries late.", "pct"});
  parser.addOption({"single", "Register every punch on its own transaction, as before batches."});
  parser.addOption({"async-writes", "Switch the databases' forced writes off (every run)."});
  parser.addOption({"runs", "Runs, each on fresh databases (1); min/median/max of the speed ratios.", "n", "1"});
  parser.addOption({"commit-floor", "Punches the floor with a commit per punch writes (2000).", "n", "2000"});
  parser.process(app);
  Options o;
  o.employees = parser.value("employees").toInt();
  o.days = parser.value("days").toInt();
  o.latenessPct = parser.isSet("lateness") ? parser.value("lateness").toInt() : -1;
  o.asyncWrites = parser.isSet("async-writes");
  o.runs = parser.value("runs").toInt();
  o.batch = !parser.isSet("single");
  const size_t commitFloor = size_t(std::max(1, parser.value("commit-floor").toInt()));
  if (o.employees < 1 || o.days < 1 || o.latenessPct > 100 || o.runs < 1) fail("bad options");

  const std::vector<Punch> punches = generate(o, -1);
  const double n = double(punches.size());
  const size_t perDay = size_t(o.employees) * 4;
  std::printf("punches: %zu (%d employees x %d days) through the local server, %s, %s\n", punches.size(),
              o.employees, o.days, o.asyncWrites ? "forced writes off" : "forced writes as created",
              o.batch ? "in batches" : "one by one");
  std::vector<double> perPunch, batched;
  const auto summary = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("engine's speed / %s: min %.2f, median %.2f, max %.2f\n", what, v.front(), v[v.size() / 2],
                v.back());
  };
  for (int run = 1; run <= o.runs; ++run) {
    QTemporaryDir dir;
    if (!dir.isValid()) fail("no temporary folder");
    const QString names[] = {QStringLiteral("engine%1").arg(run), QStringLiteral("floor%1").arg(run),
                             QStringLiteral("batched%1").arg(run)};
    double engine = 0, floor = 0, floorBatched = 0;
    const size_t perPunchCount = std::min(commitFloor, punches.size());
    {
      QSqlDatabase engineDb = createDatabase(dir.filePath("engine.fdb"), names[0], o.asyncWrites);
      QSqlDatabase floorDb = createDatabase(dir.filePath("floor.fdb"), names[1], o.asyncWrites);
      QSqlDatabase batchedDb = createDatabase(dir.filePath("batched.fdb"), names[2], o.asyncWrites);
      for (QSqlDatabase db : {engineDb, floorDb, batchedDb}) seed(db, o, false);
      EngineRun e(engineDb, o.batch);
      FloorRun f(floorDb), b(batchedDb, kLote);
      // Day by day in turns, so all meet the same machine.
      for (size_t from = 0; from < punches.size(); from += perDay) {
        const size_t to = std::min(punches.size(), from + perDay);
        engine += e.run(punches, from, to);
        if (from < perPunchCount) floor += f.run(punches, from, std::min(to, perPunchCount));
        floorBatched += b.run(punches, from, to);
      }
      for (QSqlDatabase db : {engineDb, batchedDb}) verify(db, o, punches.size());
      if (scalar(floorDb, "SELECT COUNT(*) FROM Checadas") != int(perPunchCount)) fail("the per-punch floor stored less");
      for (QSqlDatabase db : {engineDb, floorDb, batchedDb}) db.close();
    }
    for (const QString& name : names) QSqlDatabase::removeDatabase(name);
    const double rate = n / engine, perPunchRate = double(perPunchCount) / floor, batchedRate = n / floorBatched;
    perPunch.push_back(rate / perPunchRate);
    batched.push_back(rate / batchedRate);
    std::printf("run %d: engine %.0f punches/s (%.2f s); floor with a commit per punch %.0f punches/s (%zu in %.2f "
                "s), engine at %.0f%%; floor with a commit per %d punches %.0f punches/s (%.2f s), engine at %.0f%%\n",
                run, rate, engine, perPunchRate, perPunchCount, floor, 100 * rate / perPunchRate, kLote, batchedRate,
                floorBatched, 100 * rate / batchedRate);
  }
  summary("per-punch floor's speed", perPunch);
  summary("batched floor's speed", batched);

  if (o.latenessPct >= 0) {
    QTemporaryDir dir;
    const std::vector<Punch> late = generate(o, o.latenessPct);
    QSqlDatabase lateDb = createDatabase(dir.filePath("lateness.fdb"), "lateness", o.asyncWrites);
    seed(lateDb, o, true);
    EngineRun e(lateDb, o.batch);
    const double withSanction = e.run(late, 0, late.size());
    verify(lateDb, o, late.size());
    std::printf("engine with lateness control (%d%% late): %.0f punches/s (%.2f s)\n", o.latenessPct,
                n / withSanction, withSanction);
  }
  return 0;
}
