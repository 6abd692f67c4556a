// The collection of a terminal's operation log, beside the inserts it must
// make:
//
//  - OpLogCollect(N): one terminal's log of N records (--oplogs N, 20,000 by
//    default), the first half already in Logs, read through LeeAttLogs: the
//    session, every record's duplicate test, and for the new half the next
//    key and the insert, each committed on its own.
//  - OpLogBareInserts(N/2): the same new rows by one prepared insert, a
//    commit each: what storing them costs at the least.
//
// Between iterations (untimed) the new half is deleted again, so every
// iteration does the same work. The simulated terminal is on 127.0.0.1.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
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
#include "platform/ProgramFolder.h"
#include "terminals/LogsDatos.h"
#include "terminals/TerminalSession.h"

namespace {

namespace sim = velora::simterminal;
using namespace velora::terminals;

constexpr int kEstacion = 7;
const QString kIP = QStringLiteral("127.0.0.27");
const QDateTime kInicio(QDate(2024, 3, 4), QTime(0, 0));
int gRegistros = 20000;
std::unique_ptr<sim::Terminal> gTerminal;
QString gSerial, gModelo;

uint32_t deviceStamp(const QDateTime& t) {
  const QDate d = t.date();
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 +
                  t.time().msecsSinceStartOfDay() / 1000);
}

// Record i: administrator i mod 50 + 1, operation i mod 35, i seconds after
// the start, parameters (i, i mod 7, i mod 11, i mod 13).
struct Registro {
  int admin, operacion;
  QDateTime fecha;
  std::array<int, 4> params;
};
Registro registro(int i) {
  return {i % 50 + 1, i % 35, kInicio.addSecs(i), {i, i % 7, i % 11, i % 13}};
}

[[noreturn]] void falla(const QString& que) {
  std::fprintf(stderr, "%s\n", qPrintable(que));
  std::exit(1);
}

void prepara(velora::testing::TestEnv& env) {
  sim::Options o;
  o.profile = sim::Profile::tft();
  gSerial = QString::fromStdString(o.profile.serialNumber);
  gModelo = QString::fromStdString(o.profile.productCode);
  gTerminal = std::make_unique<sim::Terminal>(o);
  std::vector<sim::OpRecord> log;
  log.reserve(size_t(gRegistros));
  for (int i = 0; i < gRegistros; ++i) {
    const Registro r = registro(i);
    sim::OpRecord op;
    op.admin = uint32_t(r.admin);
    op.operation = uint8_t(r.operacion);
    op.stamp = deviceStamp(r.fecha);
    for (int k = 0; k < 4; ++k) op.params[size_t(k)] = uint32_t(r.params[size_t(k)]);
    log.push_back(op);
  }
  gTerminal->withState([&](sim::TerminalState& s) {
    sim::putOpLog(s, log, sim::OpForm::Long);
    s.statusWords.assign(26, uint32_t(gRegistros));
    return 0;
  });
  CTarkoEM::setEndpoint(kIP, kPuertoTerminal, "127.0.0.1", gTerminal->port());

  // The first half as a previous run left it, written by the server itself.
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  const QString bloque =
      QStringLiteral(
          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
          "INSERT INTO Logs (NumLog, ID_Admin, Fecha, Estacion, Serial, Modelo, IP, ID_User, Operacion, Params1, "
          "Params2, Params3, Params4) VALUES (:i + 1, MOD(:i, 50) + 1, "
          "DATEADD(:i SECOND TO TIMESTAMP '2024-03-04 00:00:00'), %2, '%3', '%4', '%5', :i, MOD(:i, 35), :i, "
          "MOD(:i, 7), MOD(:i, 11), MOD(:i, 13)); i = i + 1; END END")
          .arg(gRegistros / 2)
          .arg(kEstacion)
          .arg(gSerial, gModelo, kIP);
  if (!q.exec(bloque)) falla("Logs: " + q.lastError().text());
  db.commit();
}

// Back to the first half only.
void borraNuevos(benchmark::State& state) {
  QSqlQuery q(ConexionPrincipal());
  if (!q.exec(QStringLiteral("DELETE FROM Logs WHERE NumLog > %1").arg(gRegistros / 2)))
    state.SkipWithError(("delete: " + q.lastError().text()).toStdString().c_str());
}

void Coleccion(benchmark::State& state) {
  LecturaLogs lectura(ConexionPrincipal(), {});
  const auto lee = [&] {
    int nuevos = 0, leidos = 0, noGuardados = 0;
    const int r = lectura.LeeAttLogs(kIP, kEstacion, nuevos, leidos, noGuardados);
    if (r != kLogsOk || leidos != gRegistros || nuevos != gRegistros - gRegistros / 2) {
      QFile f(velora::programFolder() + QStringLiteral("Bitacora/Bitacora.txt"));
      if (f.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", f.readAll().right(2000).constData());
      state.SkipWithError(("outcome " + std::to_string(r) + ", read " + std::to_string(leidos) + ", new " +
                           std::to_string(nuevos))
                              .c_str());
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    borraNuevos(state);
    state.ResumeTiming();
    lee();
  }
  borraNuevos(state);
}

void Inserciones(benchmark::State& state) {
  QSqlDatabase db = ConexionPrincipal();
  for (auto _ : state) {
    state.PauseTiming();
    borraNuevos(state);
    state.ResumeTiming();
    // Without an explicit transaction the driver commits every execution.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "Insert Into Logs (NumLog, ID_Admin, Fecha, Estacion, Serial, Modelo, IP, ID_User, Operacion, Params1, "
            "Params2, Params3, Params4) Values (:NumLog, :IDAdmin, :Fecha, :Estacion, :Serial, :Modelo, :IP, "
            ":IDUser, :Operacion, :Params1, :Params2, :Params3, :Params4)"))) {
      state.SkipWithError(q.lastError().text().toStdString().c_str());
      return;
    }
    for (int i = gRegistros / 2; i < gRegistros; ++i) {
      const Registro r = registro(i);
      q.bindValue(QStringLiteral(":NumLog"), i + 1);
      q.bindValue(QStringLiteral(":IDAdmin"), r.admin);
      q.bindValue(QStringLiteral(":Fecha"), QDateTime(r.fecha.date(), r.fecha.time(), Qt::UTC));
      q.bindValue(QStringLiteral(":Estacion"), kEstacion);
      q.bindValue(QStringLiteral(":Serial"), gSerial);
      q.bindValue(QStringLiteral(":Modelo"), gModelo);
      q.bindValue(QStringLiteral(":IP"), kIP);
      q.bindValue(QStringLiteral(":IDUser"), r.params[0]);
      q.bindValue(QStringLiteral(":Operacion"), r.operacion);
      for (int k = 0; k < 4; ++k) q.bindValue(QStringLiteral(":Params%1").arg(k + 1), r.params[size_t(k)]);
      if (!q.exec()) {
        state.SkipWithError(q.lastError().text().toStdString().c_str());
        return;
      }
    }
  }
  borraNuevos(state);
}

velora::bench::Ratios registra(int& argc, char** argv) {
  gRegistros = std::max(2, velora::bench::takeIntOption(argc, argv, "--oplogs", 20000));
  const std::string medida = "OpLogCollect(" + std::to_string(gRegistros) + ")";
  const std::string piso = "OpLogBareInserts(" + std::to_string(gRegistros - gRegistros / 2) + ")";
  benchmark::RegisterBenchmark(piso.c_str(), Inserciones)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(medida.c_str(), Coleccion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  return {{medida, piso}};
}

const velora::bench::terminal_logs::RegistraParte parte({registra, prepara});

}  // namespace
