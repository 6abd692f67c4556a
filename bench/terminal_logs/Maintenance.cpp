// The maintenance check, beside the same log read unchecked:
//
//  - MaintenanceCheck(N): one terminal's maintenance with "Suprimir
//    Registros" over a log of N records whose punches Checadas holds, but
//    one: the session, the read of the whole log, one read of the stored
//    punches and the comparison. The missing punch keeps the log on the
//    terminal, so every iteration does the same work.
//  - UncheckedRead(N): the same session reading the same log, nothing
//    compared.
//
// Two sizes, N/10 and N (--punches N, 100,000 by default), both logs on
// simulated terminals on 127.0.0.1. The ratio must stay about the same for
// both: one falling with the size means a query per record.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CTarkoEM.h"
#include "SimTerminal.h"
#include "bench/BenchArgs.h"
#include "bench/terminal_logs/TerminalLogs.h"
#include "core/MainVelora.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/Mantenimiento.h"
#include "terminals/TerminalSession.h"

namespace {

namespace sim = velora::simterminal;
using namespace velora::terminals;

const QDateTime kInicio(QDate(2024, 3, 4), QTime(0, 0));
constexpr int kEmpleados = 500;
constexpr int kSinGuardar = 999999;  // the employee whose punch is never stored
int gPunches = 100000;

struct Terminal {
  int estacion;
  QString ip;
  int registros;
  std::unique_ptr<sim::Terminal> simulador;
};
std::vector<Terminal>& terminales() {
  static std::vector<Terminal> t;
  return t;
}

uint32_t deviceStamp(const QDateTime& t) {
  const QDate d = t.date();
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 +
                  t.time().msecsSinceStartOfDay() / 1000);
}

// Record i: employee i mod 500 + 1, 7 seconds after record i - 1.
std::vector<sim::AttRecord> log(int n) {
  std::vector<sim::AttRecord> l;
  l.reserve(size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    sim::AttRecord r;
    r.pin = uint32_t(i % kEmpleados + 1);
    r.id = std::to_string(r.pin);
    r.stamp = deviceStamp(kInicio.addSecs(qint64(i) * 7));
    r.verify = 1;
    l.push_back(std::move(r));
  }
  sim::AttRecord falta;
  falta.pin = kSinGuardar;
  falta.id = std::to_string(kSinGuardar);
  falta.stamp = deviceStamp(kInicio);
  l.push_back(std::move(falta));
  return l;
}

[[noreturn]] void falla(const QString& que) {
  std::fprintf(stderr, "%s\n", qPrintable(que));
  std::exit(1);
}

void prepara(velora::testing::TestEnv& env) {
  QSqlDatabase db = env.database();
  // Every punch of the larger log but the unstored one, written by the
  // server itself: fast, and the same rows a download would leave.
  QSqlQuery q(db);
  const QString bloque = QStringLiteral(
                             "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                             "INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (:i + 1, MOD(:i, %2) + 1, "
                             "DATEADD(:i * 7 SECOND TO TIMESTAMP '2024-03-04 00:00:00')); i = i + 1; END END")
                             .arg(gPunches)
                             .arg(kEmpleados);
  if (!q.exec(bloque)) falla("Checadas: " + q.lastError().text());
  db.commit();
  for (Terminal& t : terminales()) {
    sim::Options o;
    o.profile = sim::Profile::textId();
    t.simulador = std::make_unique<sim::Terminal>(o);
    t.simulador->withState([&](sim::TerminalState& s) {
      sim::putAttendance(s, log(t.registros), sim::AttForm::TextId);
      return 0;
    });
    CTarkoEM::setEndpoint(t.ip, kPuertoTerminal, "127.0.0.1", t.simulador->port());
  }
}

void Revision(benchmark::State& state, const Terminal* t) {
  Mantenimiento m;
  m.suprimirChecadas = true;
  m.db = ConexionPrincipal();
  // Once untimed: the server's page cache and the statement warm up.
  MantenimientoTerminal(m, t->estacion, t->ip, 0);
  for (auto _ : state) {
    int faltan = 0;
    const int r = MantenimientoTerminal(m, t->estacion, t->ip, 0, &faltan);
    if (r != kMantenimientoSinDescargar || faltan != 1)
      state.SkipWithError(("outcome " + std::to_string(r) + ", missing " + std::to_string(faltan)).c_str());
  }
}

void LecturaSinRevisar(benchmark::State& state, const Terminal* t) {
  EstiloSesion estilo;
  estilo.contexto = QStringLiteral("Mantenimiento");
  estilo.refresca = Refresca::Siempre;
  const auto lee = [&] {
    Sesion sesion(estilo, nullptr);
    bool tft = false;
    int total = 0;
    size_t leidos = 0;
    const Resultado r = sesion.ejecuta(
        t->estacion, t->ip, 0,
        [&](CTarkoEM& sdk, const Identidad&) -> Trabajo {
          std::vector<RegistroTerminal> lista;
          int n = 0;
          LecturaAsistencia como;
          como.contexto = estilo.contexto;
          const Resultado x = LeeRegistrosAsistencia(sdk, t->estacion, t->ip, tft, total, como, lista, n);
          leidos = lista.size();
          return {x, false};
        },
        [&](CTarkoEM& sdk, const Identidad&) {
          tft = sdk.IsTFTMachine(1);
          sdk.GetDeviceStatus(1, 6, total);
        });
    if (r != Resultado::Ok || leidos != size_t(t->registros) + 1) state.SkipWithError("the log was not read whole");
  };
  lee();  // untimed, as the check's first run
  for (auto _ : state) lee();
}

velora::bench::Ratios registra(int& argc, char** argv) {
  gPunches = velora::bench::takeIntOption(argc, argv, "--punches", 100000);
  terminales().push_back({1, QStringLiteral("127.0.0.21"), std::max(1, gPunches / 10), nullptr});
  terminales().push_back({2, QStringLiteral("127.0.0.22"), gPunches, nullptr});
  velora::bench::Ratios ratios;
  for (const Terminal& t : terminales()) {
    const std::string n = "(" + std::to_string(t.registros) + ")";
    const std::string medida = "MaintenanceCheck" + n, piso = "UncheckedRead" + n;
    const Terminal* p = &t;
    benchmark::RegisterBenchmark(piso.c_str(), [p](benchmark::State& s) { LecturaSinRevisar(s, p); })
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(medida.c_str(), [p](benchmark::State& s) { Revision(s, p); })
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    ratios.emplace_back(medida, piso);
  }
  return ratios;
}

const velora::bench::terminal_logs::RegistraParte parte({registra, prepara});

}  // namespace
