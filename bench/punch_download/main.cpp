// The download of one terminal's attendance log into the punch engine, end
// to end: a simulated terminal on 127.0.0.1 holds the engine benchmark's
// generated punches (500 employees x 50 days x 4 = 100,000 records); the
// database has that benchmark's employees, shift and plan. Timed:
//   (a) the fetch and walk of the log through the terminal object alone;
//   (b) the download with "every record": fetch, walk, existence tests and
//       registration through the engine;
//   (c) the engine benchmark's floors for the same punches, each on a fresh
//       database: the bare writes the engine must make with a commit per
//       batch of 250 punches (the least a batched download needs), and with
//       a commit per punch (what registrations one at a time pay; timed on
//       the first --commit-floor punches, 2,000 unless given, as a rate);
//       and the engine's batches alone on another, for the engine's ratio;
//   (d) a second download of the same log (nothing new to store).
// Exits non-zero unless Checadas holds every punch exactly once after both
// downloads.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int records = 100000, commitFloor = 2000;
  bool tft = true, udp = false;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == "--records" && i + 1 < argc) records = std::max(4, QString::fromLocal8Bit(argv[++i]).toInt());
    else if (a == "--commit-floor" && i + 1 < argc) commitFloor = std::max(4, QString::fromLocal8Bit(argv[++i]).toInt());
    else if (a == "--non-tft") tft = false;
    else if (a == "--udp") udp = true;
    else fail("usage: punch_download [--records N] [--commit-floor N] [--non-tft] [--udp]");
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
  sim::Options so;
  so.profile = tft ? sim::Profile::textId() : sim::Profile::blackAndWhite();
  sim::Terminal terminal(so);
  terminal.withState([&](sim::TerminalState& s) {
    sim::putAttendance(s, log, tft ? sim::AttForm::TextId : sim::AttForm::Compact);
    return 0;
  });
  CTarkoEM::setEndpoint("127.0.0.1", velora::terminals::kPuertoTerminal, "127.0.0.1", terminal.port());
  if (udp)
    CTarkoEM::setFactory([](QObject* parent) {
      auto t = std::make_unique<CTarkoEM>(parent);
      t->setUdp(true);
      return t;
    });
  std::printf("records: %zu (%d employees x %d days x 4), %s terminal over %s on 127.0.0.1\n", punches.size(),
              o.employees, o.days, tft ? "text-ID" : "compact", udp ? "UDP" : "TCP");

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
  double first = 0, second = 0, floorBatched = 0, floorPerPunch = 0, engine = 0;
  const double nPerPunch = double(std::min<size_t>(punches.size(), size_t(commitFloor)));
  {
    QSqlDatabase db = createDatabase(dir.filePath("download.fdb"), "download", false);
    seed(db, o, false);
    exec(db, "INSERT INTO Terminales (Estacion, IP) VALUES (1, '127.0.0.1')");
    DescargaRegistros descarga(db, standardPunchEngine(), nullptr, nullptr);
    descarga.todos = true;
    int leidos = 0, nuevos = 0;
    bool errores = false;
    QElapsedTimer t;
    t.start();
    int codigo = descarga.LeeAttLogs("127.0.0.1", 1, 1, leidos, nuevos, errores);
    first = seconds(t);
    if (codigo != 0 || errores || nuevos != int(punches.size()))
      fail(QStringLiteral("first download: outcome %1, read %2, new %3").arg(codigo).arg(leidos).arg(nuevos));
    t.restart();
    codigo = descarga.LeeAttLogs("127.0.0.1", 1, 2, leidos, nuevos, errores);
    second = seconds(t);
    if (codigo != 0 || errores || nuevos != 0 || leidos != int(punches.size()))
      fail(QStringLiteral("second download: outcome %1, read %2, new %3").arg(codigo).arg(leidos).arg(nuevos));
    if (scalar(db, "SELECT COUNT(*) FROM Checadas") != int(punches.size()) ||
        scalar(db, "SELECT COUNT(*) FROM (SELECT DISTINCT ID, Fecha FROM Checadas)") != int(punches.size()))
      fail("Checadas does not hold every punch exactly once");
    db.close();
  }
  QSqlDatabase::removeDatabase("download");
  {
    QSqlDatabase db = createDatabase(dir.filePath("batched.fdb"), "batched", false);
    seed(db, o, false);
    FloorRun f(db, 250);
    floorBatched = f.run(punches, 0, punches.size());
    db.close();
  }
  QSqlDatabase::removeDatabase("batched");
  {
    QSqlDatabase db = createDatabase(dir.filePath("floor.fdb"), "floor", false);
    seed(db, o, false);
    FloorRun f(db);
    floorPerPunch = f.run(punches, 0, size_t(nPerPunch));
    db.close();
  }
  QSqlDatabase::removeDatabase("floor");
  {
    QSqlDatabase db = createDatabase(dir.filePath("engine.fdb"), "engine", false);
    seed(db, o, false);
    TContextoChecada ctx;
    ctx.Conexion = db;
    TRecordTerminal origen;
    origen.Serial = "BENCH0001";
    origen.IP = "127.0.0.1";
    origen.Estacion = 1;
    QElapsedTimer t;
    t.start();
    {
      RegistroEnLotes lotes(ctx);
      lotes.destino = [](const ChecadaPorRegistrar&, DestinoChecada d) {
        if (d != DestinoChecada::Registrada) fail("the engine did not store a punch");
      };
      for (const Punch& p : punches) lotes.agrega({p.clave, p.when, origen, OrigenTerminal});
      lotes.termina();
    }
    engine = seconds(t);
    db.close();
  }
  QSqlDatabase::removeDatabase("engine");

  const double download = n / first, batched = n / floorBatched, perPunch = nPerPunch / floorPerPunch;
  std::printf("(a) fetch and walk:      %9.0f records/s (%.2f s)\n", n / fetch, fetch);
  std::printf("(b) download, all new:   %9.0f punches/s (%.2f s)\n", download, first);
  std::printf("(c) floor, a commit per 250 punches: %9.0f punches/s (%.2f s)\n", batched, floorBatched);
  std::printf("    floor, a commit per punch:       %9.0f punches/s (%.0f punches in %.2f s)\n", perPunch,
              nPerPunch, floorPerPunch);
  std::printf("    engine's batches alone:          %9.0f punches/s (%.2f s)\n", n / engine, engine);
  std::printf("(d) download, none new:  %9.0f records/s (%.2f s)\n", n / second, second);
  std::printf("download's speed / batched floor's: %.2f; / per-punch floor's: %.2f; engine's / batched floor's: "
              "%.2f\n",
              download / batched, download / perPunch, (n / engine) / batched);
  std::printf("fetch share of the download (a/b): %.3f; second download / first (d/b): %.3f\n", fetch / first,
              second / first);
  CTarkoEM::setFactory({});
  CTarkoEM::clearEndpoints();
  return 0;
}
