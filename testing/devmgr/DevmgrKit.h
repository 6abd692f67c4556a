#pragma once
// What the device manager's tests and benchmark share: the main window on a
// test database, the application log as lines, a fake network (pinger and
// resolver), an RPC listener, simulated terminals on an address block of
// their own, and the guard that keeps every probe inside 127.0.0.0/8.
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "SimTerminal.h"
#include "devmgr/MainDispositivosTarko.h"
#include "devmgr/Sondeo.h"
#include "testing/TestEnv.h"

namespace velora::testing {

// The main window of a test database, connected as sysdba without the login.
struct DevmgrWorld {
  using Fabrica = std::function<std::unique_ptr<TfrmMainDispositivosTarko>()>;
  explicit DevmgrWorld(DbAccess access = DbAccess::Embedded, const Fabrica& fabrica = {});
  ~DevmgrWorld();

  QSqlDatabase db() { return env.database(); }
  // Inserts a row of Terminales straight into the table.
  void addStation(int estacion, const QString& descripcion, const QString& ip, const QString& serial,
                  const QString& password = {}, const QString& modelo = QStringLiteral("M"));
  int count(const QString& where = {});
  // The grid's "Estación" column, in order.
  QList<int> gridStations() const;
  // Runs the event loop until the scan shows "Fin" and no thread of the
  // window runs; false after `ms`.
  bool waitForEnd(int ms = 60000);

  TestEnv env;
  std::unique_ptr<TfrmMainDispositivosTarko> window;
};

// Lines of the program folder's log.
QStringList logLines();

// Runs the event loop until the condition holds; false after `ms`.
bool waitUntil(const std::function<bool()>& condition, int ms = 60000);

// The guard for every probe of the process: an address outside 127.0.0.0/8
// is refused (nothing is sent) and reported through `refused`.
void installLoopbackGuard(std::function<void(const QString& address)> refused);

// An address block a.b.c of 127.0.0.0/8 for one test process ("127.41.7").
QString ownBlock();

// A simulated terminal on an address of the block, port 4370.
std::unique_ptr<simterminal::Terminal> terminalAt(const QString& address, const std::string& serial,
                                                  const std::string& model = "MOD", uint32_t key = 0);

// The pinger and resolver seams while the object lives. Every address is
// silent unless planned otherwise.
class FakeNet {
 public:
  enum class Kind {
    Silent,       // no reply, at once
    SilentWaits,  // no reply after the whole echo time-out, like a dead host
    ReplyAt,      // a reply from the n-th echo on
    Blocked,      // waits until release() or a cancel, then no reply
    Unreachable,
    Unavailable,  // no ICMP socket allowed
    Throws,
  };
  FakeNet();
  ~FakeNet();
  FakeNet(const FakeNet&) = delete;
  FakeNet& operator=(const FakeNet&) = delete;

  void plan(const QString& address, Kind kind, int replyAt = 1);
  void planAll(Kind kind);  // for addresses without a plan of their own
  void release();
  int calls(const QString& address);
  int totalCalls();
  // Forward and reverse answers of the fake resolver; other names go to
  // the system's resolver (numeric addresses and /etc/hosts only in tests).
  void forward(const QString& name, const QStringList& addresses);
  void reverse(const QString& address, const QStringList& names);

  devmgr::Eco ping(const in_addr& destino, int bytes, int esperaMs, const std::atomic<bool>* cancelar);

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::map<QString, std::pair<Kind, int>> plans_;
  Kind default_ = Kind::Silent;
  std::map<QString, int> calls_;
  std::map<QString, QStringList> forward_, reverse_;
};

// A TCP listener on an address of the block, on a free port that becomes
// the probe's RPC port while the object lives.
class RpcListener {
 public:
  explicit RpcListener(const QString& address);
  ~RpcListener();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  devmgr::AjustesSondeo previous_;
};

}  // namespace velora::testing
