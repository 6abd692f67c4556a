/*
 * Drives the device manager's window in tests and swaps its network for a scripted one. A
 * DevmgrWorld hands a test database to the window, and the wait helpers pump the event loop until
 * the window's state fits. FakeNet plugs its own pinger and resolver into the global hooks of
 * devmgr; probes then reach FakeNet::ping, where one mutex covers plans, counters and names.
 * RpcListener likewise replaces the global probe settings and puts them back, so these objects
 * must end in the reverse order of their creation.
 */
#include "DevmgrKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"

namespace velora::testing {

DevmgrWorld::DevmgrWorld(DbAccess access, const Fabrica& fabrica) : env(access) {
  window = fabrica ? fabrica() : std::make_unique<TfrmMainDispositivosTarko>();
  window->UsaConexion(env.database(), QStringLiteral("SYSDBA"));
}

// The window goes first because it works on the database that env owns.
DevmgrWorld::~DevmgrWorld() { window.reset(); }

void DevmgrWorld::addStation(int estacion, const QString& descripcion, const QString& ip, const QString& serial,
                             const QString& password, const QString& modelo) {
  QSqlQuery q(db());
  q.prepare("INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) VALUES (?, ?, ?, ?, ?, ?)");
  for (const QVariant& v : QVariantList{estacion, descripcion, ip, modelo, serial, password}) q.addBindValue(v);
  // A failed assertion leaves only this helper; the calling test runs on with the failure
  // recorded.
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// The condition is pasted into the SQL as it stands. A failed query gives -1, so it cannot pass
// for an empty table.
int DevmgrWorld::count(const QString& where) {
  QSqlQuery q(db());
  if (!q.exec("SELECT COUNT(*) FROM Terminales" + (where.isEmpty() ? QString() : " WHERE " + where)) || !q.next())
    return -1;
  return q.value(0).toInt();
}

QList<int> DevmgrWorld::gridStations() const {
  QList<int> estaciones;
  const auto& modelo = window->cxGrid->model();
  for (int i = 0; i < modelo.count(); ++i) estaciones << modelo.value(i, QStringLiteral("Estación")).toInt();
  return estaciones;
}

// Both conditions are needed: the label may read "Fin" while a thread is still finishing. A "Fin"
// left by an earlier scan also counts if no thread runs.
bool DevmgrWorld::waitForEnd(int ms) {
  return waitUntil([this] { return window->pnlStatus->text() == "Fin" && window->hilosActivos() == 0; }, ms);
}

// The condition is tested before the clock, so one that already holds returns true without running
// any event, even with `ms` at 0. The short sleep keeps the loop from spinning, and a pass may
// overrun the limit slightly.
bool waitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

QStringList logLines() {
  QFile f(velora::programFolder() + "Bitacora/Bitacora.txt");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

void installLoopbackGuard(std::function<void(const QString&)> refused) {
  devmgr::setGuardiaSondeo([refused](const in_addr& destino) {
    if ((ntohl(destino.s_addr) >> 24) == 127) return true;
    refused(devmgr::textoIPv4(destino));
    return false;
  });
}

namespace {

// Every test program of the device manager probes only this machine.
[[maybe_unused]] const bool guardInstalled = [] {
  installLoopbackGuard([](const QString& address) {
    ADD_FAILURE() << "probe outside 127.0.0.0/8 refused: " << address.toStdString();
  });
  return true;
}();

}  // namespace

// Both octets fall in 2 to 251. Process 1039 gives 2 + 39 = 41, and a name hash with remainder 5
// gives 7, hence "127.41.7"; the caller adds the last octet. The process number separates programs
// running side by side, the hash separates the tests of one program.
QString ownBlock() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const size_t h = std::hash<std::string>{}(test ? std::string(test->test_suite_name()) + test->name() : "bench");
  return QStringLiteral("127.%1.%2").arg(2 + getpid() % 250).arg(2 + h % 250);
}

std::unique_ptr<simterminal::Terminal> terminalAt(const QString& address, const std::string& serial,
                                                  const std::string& model, uint32_t key) {
  simterminal::Options o;
  o.address = address.toStdString();
  o.port = 4370;
  o.udp = false;
  o.profile.serialNumber = serial;
  o.profile.productCode = model;
  o.profile.key = key;
  return std::make_unique<simterminal::Terminal>(o);
}

namespace {

class FakePinger : public devmgr::Pinger {
 public:
  explicit FakePinger(FakeNet& net) : net_(net) {}
  devmgr::Eco ping(const in_addr& destino, int bytes, int, int esperaMs, const std::atomic<bool>* cancelar) override {
    return net_.ping(destino, bytes, esperaMs, cancelar);
  }

 private:
  FakeNet& net_;
};

// Holds references to FakeNet's maps and mutex, so it must not be used after that object is gone.
// The lock ends before the system lookup, so a slow one does not hold up pings or other lookups.
class FakeResolver : public devmgr::Resolutor {
 public:
  FakeResolver(std::map<QString, QStringList>& f, std::map<QString, QStringList>& r, std::mutex& m)
      : forward_(f), reverse_(r), mutex_(m) {}
  QStringList directo(const QString& nombre, QString* error) override {
    {
      std::lock_guard l(mutex_);
      if (forward_.count(nombre)) return forward_[nombre];
    }
    return system_.directo(nombre, error);
  }
  QStringList inverso(const QString& direccion, QString* error) override {
    {
      std::lock_guard l(mutex_);
      if (reverse_.count(direccion)) return reverse_[direccion];
    }
    return system_.inverso(direccion, error);
  }

 private:
  std::map<QString, QStringList>& forward_;
  std::map<QString, QStringList>& reverse_;
  std::mutex& mutex_;
  devmgr::ResolutorSistema system_;
};

}  // namespace

FakeNet::FakeNet() {
  devmgr::setFabricaPinger([this] { return std::make_unique<FakePinger>(*this); });
  devmgr::setResolutor(std::make_shared<FakeResolver>(forward_, reverse_, mutex_));
}

// Waiting pings are woken first, then the hooks are cleared. Pingers keep a reference to this
// object, so no probe may still be running when it goes.
FakeNet::~FakeNet() {
  release();
  devmgr::setFabricaPinger({});
  devmgr::setResolutor(nullptr);
}

// A new plan does not reset the echo count: after three echoes, ReplyAt with 2 answers the very
// next one, since it is the fourth.
void FakeNet::plan(const QString& address, Kind kind, int replyAt) {
  std::lock_guard l(mutex_);
  plans_[address] = {kind, replyAt};
}

void FakeNet::planAll(Kind kind) {
  std::lock_guard l(mutex_);
  default_ = kind;
}

// Lasting: a Blocked ping that starts later returns without waiting.
void FakeNet::release() {
  std::lock_guard l(mutex_);
  released_ = true;
  released_cv_.notify_all();
}

int FakeNet::calls(const QString& address) {
  std::lock_guard l(mutex_);
  return calls_.count(address) ? calls_[address] : 0;
}

int FakeNet::totalCalls() {
  std::lock_guard l(mutex_);
  int total = 0;
  for (const auto& [address, n] : calls_) total += n;
  return total;
}

void FakeNet::forward(const QString& name, const QStringList& addresses) {
  std::lock_guard l(mutex_);
  forward_[name] = addresses;
}

void FakeNet::reverse(const QString& address, const QStringList& names) {
  std::lock_guard l(mutex_);
  reverse_[address] = names;
}

devmgr::Eco FakeNet::ping(const in_addr& destino, int bytes, int esperaMs, const std::atomic<bool>* cancelar) {
  using Estado = devmgr::Eco::Estado;
  const QString address = devmgr::textoIPv4(destino);
  std::unique_lock l(mutex_);
  // Counted before the plan is looked at, so an echo that throws or times out counts too.
  const int call = ++calls_[address];
  const auto plan = plans_.count(address) ? plans_[address] : std::pair{default_, 1};
  devmgr::Eco eco;
  // The time-out is the starting answer; the silent kinds, Blocked and a ReplyAt whose turn has
  // not come return it as it is.
  eco.error = "Tiempo de espera agotado";
  eco.codigo = 110;
  switch (plan.first) {
    case Kind::Silent:
      break;
    case Kind::SilentWaits: {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(esperaMs);
      while (std::chrono::steady_clock::now() < until && !(cancelar && *cancelar)) {
        // The mutex is given up while sleeping so that other addresses can be probed meanwhile.
        // Slices of at most 100 ms let a cancel be noticed; a wait of 250 ms takes three of them,
        // about 300 ms.
        l.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, esperaMs)));
        l.lock();
      }
      break;
    }
    case Kind::ReplyAt:
      if (call >= plan.second) {
        eco.estado = Estado::Respuesta;
        eco.ms = 1;
        eco.bytes = bytes;
        eco.codigo = 0;
      }
      break;
    // Setting the cancel flag does not notify the condition variable, so the wait wakes every 10
    // ms to look at it.
    case Kind::Blocked:
      while (!released_ && !(cancelar && *cancelar)) released_cv_.wait_for(l, std::chrono::milliseconds(10));
      break;
    case Kind::Unreachable:
      eco.estado = Estado::Inaccesible;
      eco.codigo = 3;
      eco.error = "Host de destino inaccesible";
      break;
    case Kind::Unavailable:
      eco.estado = Estado::NoDisponible;
      eco.codigo = 1;
      eco.error = "Operation not permitted";
      break;
    case Kind::Throws:
      throw std::runtime_error("falla del pinger");
  }
  return eco;
}

// The port is left at zero, so the system picks a free one, and getsockname reads it back. Nothing
// accepts connections: the listen queue alone lets a connect succeed. Only the RPC port changes in
// the copied settings.
RpcListener::RpcListener(const QString& address) : previous_(devmgr::ajustesSondeo()) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
  EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a)) << address.toStdString();
  EXPECT_EQ(0, ::listen(fd_, 64));
  socklen_t largo = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &largo);
  port_ = ntohs(a.sin_port);
  auto ajustes = previous_;
  ajustes.puertoRPC = port_;
  devmgr::setAjustesSondeo(ajustes);
}

RpcListener::~RpcListener() {
  devmgr::setAjustesSondeo(previous_);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace velora::testing
