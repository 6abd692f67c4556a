// The download of one terminal's attendance log into the punch engine, end
// to end: a simulated terminal on 127.0.0.1 holds the engine benchmark's
// generated punches (500 employees x 50 days x 4 = 100,000 records); each
// database has that benchmark's employees, shift and plan. Timed:
//   (a) the fetch and walk of the whole log through the terminal object alone;
//   (b) the download with "every record": fetch, walk, existence tests and
//       registration through the engine;
//   (c) the floors for the same punches, each on a database of its own: the
//       bare writes the engine must make with a commit per batch of 250
//       punches (the least a batched download needs), and with a commit per
//       punch (what registrations one at a time pay; timed on the first
//       --commit-floor punches, 2,000 unless given, as a rate); and the
//       engine's batches alone on another, for the engine's own ratio;
//   (d) a second download of the whole log (nothing new to store).
// (b) and (c) take turns: the punches go in rounds of --round-days days (5
// unless given), the terminal holding one round's records at a time as if
// each download had emptied it, and each round runs the download, the
// floors and the engine in a rotated order, so all meet the same machine.
// Each round's download pays the terminal's session (connection, identity,
// the run's bookkeeping rows) again, which one download of the whole log
// pays once: rounds of several days keep that share small. The ratios are
// those of the summed times, beside the median and the best of the rounds'
// own ratios.
// Exits non-zero unless Checadas holds every punch exactly once after both
// downloads, and the engine's and the batched floor's tables every day.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "CTarkoEM.h"
#include "SimTerminal.h"
#include "attendance/PunchEngine.h"
#include "bench/BenchPunches.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/TerminalSession.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sim = velora::simterminal;
using namespace velora::bench;
using velora::terminals::DescargaRegistros;

namespace {

uint32_t deviceStamp(const QDateTime& t) {
  const QDate d = t.date();
  const QTime h = t.time();
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 +
                  h.msecsSinceStartOfDay() / 1000);
}

double seconds(QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

struct Summary {
  double min, median, max;
};
Summary summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int records = 100000, commitFloor = 2000, roundDays = 5;
  bool tft = true, udp = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == "--records" && i + 1 < argc) records = std::max(4, QString::fromLocal8Bit(argv[++i]).toInt());
    else if (a == "--commit-floor" && i + 1 < argc) commitFloor = std::max(4, QString::fromLocal8Bit(argv[++i]).toInt());
    else if (a == "--round-days" && i + 1 < argc) roundDays = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
    else if (a == "--non-tft") tft = false;
    else if (a == "--udp") udp = true;
    else fail("usage: punch_download [--records N] [--commit-floor N] [--round-days N] [--non-tft] [--udp]");
  }
  Options o;
  o.employees = 500;
  o.days = std::max(1, int(std::ceil(records / (o.employees * 4.0))));
  std::vector<Punch> punches = generate(o, -1);
  punches.resize(std::min(punches.size(), size_t(records)));
  // Terminals without seconds store the minute.
  if (!tft)
    for (Punch& p : punches) p.when = QDateTime(p.when.date(), QTime(p.when.time().hour(), p.when.time().minute()));
  const double n = double(punches.size());

  std::vector<sim::AttRecord> log;
  log.reserve(punches.size());
  for (const Punch& p : punches) {
    sim::AttRecord r;
    r.pin = uint32_t(p.clave);
    r.id = std::to_string(p.clave);
    r.stamp = deviceStamp(p.when);
    r.verify = 1;
    log.push_back(std::move(r));
  }
  const sim::AttForm form = tft ? sim::AttForm::TextId : sim::AttForm::Compact;
  sim::Options so;
  so.profile = tft ? sim::Profile::textId() : sim::Profile::blackAndWhite();
  sim::Terminal terminal(so);
  const auto holds = [&](size_t from, size_t to) {
    terminal.withState([&](sim::TerminalState& s) {
      sim::putAttendance(s, std::vector<sim::AttRecord>(log.begin() + from, log.begin() + to), form);
      return 0;
    });
  };
  holds(0, log.size());
  CTarkoEM::setEndpoint("127.0.0.1", velora::terminals::kPuertoTerminal, "127.0.0.1", terminal.port());
  if (udp)
    CTarkoEM::setFactory([](QObject* parent) {
      auto t = std::make_unique<CTarkoEM>(parent);
      t->setUdp(true);
      return t;
    });
  std::printf("records: %zu (%d employees x %d days x 4), %s terminal over %s on 127.0.0.1, rounds of %d days\n",
              punches.size(), o.employees, o.days, tft ? "text-ID" : "compact", udp ? "UDP" : "TCP", roundDays);

  // (a) The terminal object alone.
  double fetch = 0;
  {
    QElapsedTimer t;
    t.start();
    auto sdk = CTarkoEM::create();
    if (!sdk->Connect_Net("127.0.0.1", velora::terminals::kPuertoTerminal)) fail("no connection to the simulator");
    if (!sdk->ReadGeneralLogData(1)) fail("the log could not be fetched");
    size_t walked = 0;
    QString user;
    int a = 0, b = 0, c = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, w = 0;
    while (tft ? sdk->VKR_GetGeneralLogData(1, user, a, b, y, mo, d, h, mi, s, w)
               : sdk->GetGeneralLogData(1, a, b, c, w, s, y, mo, d, h, mi))
      ++walked;
    sdk->Disconnect();
    fetch = seconds(t);
    if (walked != punches.size()) fail(QStringLiteral("walked %1 records").arg(walked));
  }

  QTemporaryDir dir;
  if (!dir.isValid()) fail("no temporary folder");
  const size_t perPunchCount = std::min<size_t>(punches.size(), size_t(commitFloor));
  const size_t perRound = size_t(o.employees) * 4 * size_t(roundDays);
  enum Phase { Download, Batched, PerPunch, Engine, Phases };
  std::array<double, Phases> total{};
  std::vector<double> downloadRatio, engineRatio, downloadToEngine;
  double second = 0;
  {
    QSqlDatabase downloadDb = createDatabase(dir.filePath("download.fdb"), "download", false);
    QSqlDatabase batchedDb = createDatabase(dir.filePath("batched.fdb"), "batched", false);
    QSqlDatabase floorDb = createDatabase(dir.filePath("floor.fdb"), "floor", false);
    QSqlDatabase engineDb = createDatabase(dir.filePath("engine.fdb"), "engine", false);
    for (QSqlDatabase db : {downloadDb, batchedDb, floorDb, engineDb}) seed(db, o, false);
    exec(downloadDb, "INSERT INTO Terminales (Estacion, IP) VALUES (1, '127.0.0.1')");
    DescargaRegistros descarga(downloadDb, standardPunchEngine(), nullptr, nullptr);
    descarga.todos = true;
    FloorRun batched(batchedDb, 250), perPunch(floorDb);
    TContextoChecada ctx;
    ctx.Conexion = engineDb;
    TRecordTerminal origen;
    origen.Serial = "BENCH0001";
    origen.IP = "127.0.0.1";
    origen.Estacion = 1;

    int round = 0;
    for (size_t from = 0; from < punches.size(); from += perRound, ++round) {
      const size_t to = std::min(punches.size(), from + perRound);
      holds(from, to);
      std::array<double, Phases> took{};
      const auto run = [&](int phase) {
        QElapsedTimer t;
        t.start();
        switch (phase) {
          case Download: {
            int leidos = 0, nuevos = 0;
            bool errores = false;
            const int codigo = descarga.LeeAttLogs("127.0.0.1", 1, round + 1, leidos, nuevos, errores);
            took[Download] = seconds(t);
            if (codigo != 0 || errores || nuevos != int(to - from))
              fail(QStringLiteral("download of round %1: outcome %2, read %3, new %4")
                       .arg(round + 1)
                       .arg(codigo)
                       .arg(leidos)
                       .arg(nuevos));
            break;
          }
          case Batched: took[Batched] = batched.run(punches, from, to); break;
          case PerPunch:
            if (from < perPunchCount) took[PerPunch] = perPunch.run(punches, from, std::min(to, perPunchCount));
            break;
          case Engine: {
            RegistroEnLotes lotes(ctx);
            lotes.destino = [](const ChecadaPorRegistrar&, DestinoChecada d) {
              if (d != DestinoChecada::Registrada) fail("the engine did not store a punch");
            };
            for (size_t i = from; i < to; ++i) lotes.agrega({punches[i].clave, punches[i].when, origen, OrigenTerminal});
            lotes.termina();
            took[Engine] = seconds(t);
            break;
          }
        }
      };
      // A rotated order, so no phase always follows the same one.
      for (int k = 0; k < Phases; ++k) run((round + k) % Phases);
      for (int k = 0; k < Phases; ++k) total[k] += took[k];
      const double m = double(to - from);
      std::printf("round %d: download %.0f punches/s, batched floor %.0f, engine %.0f\n", round + 1,
                  m / took[Download], m / took[Batched], m / took[Engine]);
      downloadRatio.push_back(took[Batched] / took[Download]);
      engineRatio.push_back(took[Batched] / took[Engine]);
      downloadToEngine.push_back(took[Engine] / took[Download]);
    }

    // (d) The whole log again: every punch is stored.
    holds(0, log.size());
    int leidos = 0, nuevos = 0;
    bool errores = false;
    QElapsedTimer t;
    t.start();
    const int codigo = descarga.LeeAttLogs("127.0.0.1", 1, round + 1, leidos, nuevos, errores);
    second = seconds(t);
    if (codigo != 0 || errores || nuevos != 0 || leidos != int(punches.size()))
      fail(QStringLiteral("second download: outcome %1, read %2, new %3").arg(codigo).arg(leidos).arg(nuevos));
    if (scalar(downloadDb, "SELECT COUNT(*) FROM Checadas") != int(punches.size()) ||
        scalar(downloadDb, "SELECT COUNT(*) FROM (SELECT DISTINCT ID, Fecha FROM Checadas)") != int(punches.size()))
      fail("Checadas does not hold every punch exactly once");
    if (punches.size() % (size_t(o.employees) * 4) == 0)
      for (QSqlDatabase db : {engineDb, batchedDb}) verify(db, o, punches.size());
    if (scalar(floorDb, "SELECT COUNT(*) FROM Checadas") != int(perPunchCount)) fail("the per-punch floor stored less");
    for (QSqlDatabase db : {downloadDb, batchedDb, floorDb, engineDb}) db.close();
  }
  for (const char* name : {"download", "batched", "floor", "engine"}) QSqlDatabase::removeDatabase(name);

  const double download = n / total[Download], batched = n / total[Batched],
               perPunch = double(perPunchCount) / total[PerPunch], engine = n / total[Engine];
  std::printf("(a) fetch and walk:      %9.0f records/s (%.2f s)\n", n / fetch, fetch);
  std::printf("(b) download, all new:   %9.0f punches/s (%.2f s)\n", download, total[Download]);
  std::printf("(c) floor, a commit per 250 punches: %9.0f punches/s (%.2f s)\n", batched, total[Batched]);
  std::printf("    floor, a commit per punch:       %9.0f punches/s (%zu punches in %.2f s)\n", perPunch,
              perPunchCount, total[PerPunch]);
  std::printf("    engine's batches alone:          %9.0f punches/s (%.2f s)\n", engine, total[Engine]);
  std::printf("(d) download, none new:  %9.0f records/s (%.2f s)\n", n / second, second);
  std::printf("download's speed / batched floor's: %.2f; / per-punch floor's: %.2f; / engine's: %.2f; engine's / "
              "batched floor's: %.2f\n",
              download / batched, download / perPunch, download / engine, engine / batched);
  const auto rounds = [](const char* what, const std::vector<double>& v) {
    const Summary s = summarize(v);
    std::printf("  %s, over %zu rounds: median %.2f, best %.2f, worst %.2f\n", what, v.size(), s.median, s.max,
                s.min);
  };
  rounds("download / batched floor", downloadRatio);
  rounds("engine / batched floor", engineRatio);
  rounds("download / engine", downloadToEngine);
  std::printf("fetch share of the download (a/b): %.3f; second download / first (d/b): %.3f\n", fetch / total[Download],
              second / total[Download]);
  CTarkoEM::setFactory({});
  CTarkoEM::clearEndpoints();
  return 0;
}
