// The range scan as a user starts it: the main window (offscreen, on a kit
// database) scans a.b.c.1-254 of a loopback block; three addresses are
// simulated terminals, the other 251 wait every echo to its time-out, like
// dead hosts. The floor, measured in the same run, is one silent address
// probed alone (three echo time-outs): with one worker per address and
// nothing shared among them the whole range should take about as long.
// Prints both times, their ratio, the most workers at once and the longest
// stall of the interface thread (a 10 ms timer).
//   bench_devmgr_scan [--echo-timeout-ms N]   (4000 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "DevmgrKit.h"
#include "bench/BenchArgs.h"
#include "platform/Application.h"
#include "testing/DialogScript.h"

using namespace velora::testing;

namespace {

struct Run {
  double seconds = 0;
  qint64 longestStallMs = 0;
  int peakWorkers = 0;
};

Run scan(int start, int end) {
  DevmgrWorld w;
  const QStringList parts = ownBlock().split('.');
  w.window->seIPUno->setValue(parts[0].toInt());
  w.window->seIPDos->setValue(parts[1].toInt());
  w.window->seIPTres->setValue(parts[2].toInt());
  w.window->seIPCuatro->setValue(start);
  w.window->seIPFin->setValue(end);

  QElapsedTimer tick;
  qint64 longest = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    longest = std::max(longest, tick.restart());
  });
  QElapsedTimer clock;
  clock.start();
  tick.start();
  timer.start();
  w.window->btnBuscar->click();
  if (!w.waitForEnd(3600 * 1000)) {
    std::fprintf(stderr, "the scan did not end\n");
    std::exit(1);
  }
  Run r;
  r.seconds = clock.nsecsElapsed() / 1e9;
  r.longestStallMs = std::max<qint64>(0, longest - 10);
  r.peakWorkers = w.window->maxHilosActivos();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int echoMs = velora::bench::takeIntOption(argc, argv, "--echo-timeout-ms", 4000);
  velora::ui::Application app(argc, argv);
  installDefaultDialogAnswers();
  installLoopbackGuard([](const QString& address) {
    std::fprintf(stderr, "probe outside 127.0.0.0/8 refused: %s\n", qPrintable(address));
    std::abort();
  });
  auto ajustes = velora::devmgr::ajustesSondeo();
  ajustes.esperaEcoMs = echoMs;
  velora::devmgr::setAjustesSondeo(ajustes);

  FakeNet net;
  net.planAll(FakeNet::Kind::SilentWaits);
  std::vector<std::unique_ptr<velora::simterminal::Terminal>> terminals;
  for (int n : {20, 120, 220}) {
    const QString address = ownBlock() + "." + QString::number(n);
    terminals.push_back(terminalAt(address, "BENCH" + std::to_string(n)));
    net.plan(address, FakeNet::Kind::ReplyAt);
  }

  const Run floor = scan(5, 5);
  const Run range = scan(1, 254);
  std::printf("echo time-out: %d ms\n", echoMs);
  std::printf("scan 1-254: %.3f s   floor (one silent address): %.3f s   ratio (scan / floor): %.2f\n",
              range.seconds, floor.seconds, range.seconds / floor.seconds);
  std::printf("peak workers: %d   longest interface-thread stall: %lld ms\n", range.peakWorkers,
              static_cast<long long>(range.longestStallMs));
  shutdownDatabaseEngine();
  return 0;
}
