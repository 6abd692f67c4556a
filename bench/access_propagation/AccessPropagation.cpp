// Sending every terminal user's personal time zones to terminals, simulated
// on 127.0.0.1 over TCP, N enrolled users (2,000):
//
//  - the personal window's pass over one terminal, every user ticked, beside
//    a bare loop of the same SetUserTZStr calls on one terminal object's
//    session (the floor);
//  - the same pass over five terminals, which should take five times as long
//    as over one.
//
//   bench_access_propagation [--users N]
#include <QSqlQuery>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "terminals/EscribirAcceso.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/ZonaHoraria.h"
#include "testing/DialogScript.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace sim = velora::simterminal;
using velora::testing::DialogScript;

int gUsuarios = 2000;
constexpr int kTerminales = 5;

QString ip(int estacion) { return QStringLiteral("127.0.0.%1").arg(20 + estacion); }

// The users' zones, as stored and as sent.
int zona(int usuario, int lugar) { return (usuario + lugar) % 7; }

// Terminals answering over TCP only, each holding every user, reached by
// station 1..n at its own address of the endpoint table.
std::vector<std::unique_ptr<sim::Terminal>> Terminales(int n) {
  std::vector<std::unique_ptr<sim::Terminal>> ts;
  CTarkoEM::clearEndpoints();
  for (int e = 1; e <= n; ++e) {
    sim::Options o;
    o.udp = false;
    o.profile = sim::Profile::textId();
    auto t = std::make_unique<sim::Terminal>(o);
    t->withState([](sim::TerminalState& s) { return sim::putUsers(s, sim::makeUsers(gUsuarios)), 0; });
    CTarkoEM::setEndpoint(ip(e), velora::terminals::kPuertoTerminal, "127.0.0.1", t->port());
    ts.push_back(std::move(t));
  }
  return ts;
}

// One pass of the personal window over its first `n` stations.
void Pasada(benchmark::State& state, int n) {
  auto ts = Terminales(n);
  TfrmPropagarAccesoPersonal w;
  for (int f = 0; f < w.rejilla->filas(); ++f) w.rejilla->marca(f, w.rejilla->estacion(f) <= n);
  if (w.cuentaItems() != gUsuarios) state.SkipWithError("the user list is not complete");
  DialogScript dialogos;
  for (auto _ : state) {
    dialogos.answer(QMessageBox::Yes);
    w.btnActualizarTerminales->click();
  }
  for (int f = 0; f < n; ++f)
    if (w.rejilla->status(f) != "Actualizada") state.SkipWithError("a terminal was not fully written");
  state.counters["users/s"] = benchmark::Counter(double(gUsuarios) * n, benchmark::Counter::kIsRate);
}

void PasadaUna(benchmark::State& state) { Pasada(state, 1); }
void PasadaCinco(benchmark::State& state) { Pasada(state, kTerminales); }

void LlamadasDesnudas(benchmark::State& state) {
  auto ts = Terminales(1);
  std::vector<QString> textos;
  for (int u = 1; u <= gUsuarios; ++u)
    textos.push_back(velora::terminals::TextoTresZonas(zona(u, 1), zona(u, 2), zona(u, 3)));
  for (auto _ : state) {
    CTarkoEM t;
    if (!t.Connect_Net(ip(1), velora::terminals::kPuertoTerminal)) state.SkipWithError("no connection");
    t.EnableDevice(1, false);
    for (int u = 1; u <= gUsuarios; ++u)
      if (!t.SetUserTZStr(1, u, textos[size_t(u - 1)])) state.SkipWithError("a write failed");
    t.RefreshData(1);
    t.EnableDevice(1, true);
    t.Disconnect();
  }
  state.counters["users/s"] = benchmark::Counter(double(gUsuarios), benchmark::Counter::kIsRate);
}

void Prepara(velora::testing::TestEnv& env) {
  QSqlDatabase db = env.database();
  db.transaction();
  QSqlQuery q(db);
  q.prepare("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (?, ?, ?, '')");
  for (int e = 1; e <= kTerminales; ++e) {
    q.addBindValue(e);
    q.addBindValue(QString("Puerta %1").arg(e));
    q.addBindValue(ip(e));
    if (!q.exec()) std::abort();
  }
  q.prepare("INSERT INTO UsuariosTerminal (ID, Nombre, ClaveZH1, ClaveZH2, ClaveZH3) VALUES (?, ?, ?, ?, ?)");
  for (int u = 1; u <= gUsuarios; ++u) {
    q.addBindValue(u);
    q.addBindValue(QString("Usuario%1").arg(u));
    for (int lugar = 1; lugar <= 3; ++lugar) q.addBindValue(zona(u, lugar));
    if (!q.exec()) std::abort();
  }
  db.commit();
}

}  // namespace

int main(int argc, char** argv) {
  gUsuarios = velora::bench::takeIntOption(argc, argv, "--users", 2000);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("BareSetUserTZStrLoop", LlamadasDesnudas);
  reg("PersonalPassOneTerminal", PasadaUna);
  reg("PersonalPassFiveTerminals", PasadaCinco);
  return velora::bench::runOnConnectedMainWindow(
      argc, argv,
      {{"PersonalPassOneTerminal", "BareSetUserTZStrLoop"}, {"PersonalPassFiveTerminals", "PersonalPassOneTerminal"}},
      Prepara);
}
