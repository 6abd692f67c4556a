// The punch-file import of the manual-punch window: a file of 500 employees
// x 10 days x 4 punches (20,000 lines, in time order as a terminal writes
// it) read, checked and handed to the punch engine in batches, against the
// engine's batches called with the same punches and origin. Both start each
// run from empty punch and day tables; the ratio should stay near 1 (the
// reader's share is small beside the engine's writes).
//
//   bench_punch_file_import [--employees N] [--days D]
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attendance/PunchEngine.h"
#include "attendance/RegistroManual.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "testing/attendance/AttendanceFixture.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using velora::testing::at;

const QDate kLunes(2024, 3, 4);

struct Checada {
  int clave;
  QDateTime fecha;
};

int gEmpleados = 500;
int gDias = 10;
std::vector<Checada> gChecadas;
QString gArchivo;
QTemporaryDir* gDir = nullptr;

// Employees on one plan of the standard 08:00-17:00 shift with lunch
// 13:00-14:00; four punches a day a few minutes off the plan.
void prepara(QSqlDatabase db) {
  velora::testing::AttendanceFixture f(db);
  f.shift({});
  f.plan(1);
  f.planDays(1, kLunes, kLunes.addDays(gDias - 1), 1);
  for (int e = 1; e <= gEmpleados; ++e) {
    velora::testing::EmployeeSpec s;
    s.clave = e;
    f.employee(s);
  }
  velora::testing::PunchFileBuilder archivo;
  for (int d = 0; d < gDias; ++d)
    for (const auto& [h, m] : {std::pair{7, 55}, {13, 1}, {13, 58}, {17, 3}})
      for (int e = 1; e <= gEmpleados; ++e) {
        const QDateTime t = at(kLunes.addDays(d), h, m, e % 60);
        gChecadas.push_back({e, t});
        archivo.punch(e, t, 1, 0);
      }
  gDir = new QTemporaryDir;
  gArchivo = gDir->filePath(QStringLiteral("Checadas.dat"));
  if (!archivo.write(gArchivo)) std::abort();
}

void vacia(QSqlDatabase db) {
  QSqlQuery q(db);
  q.exec(QStringLiteral("DELETE FROM Checadas"));
  q.exec(QStringLiteral("DELETE FROM Asistencia"));
}

int registradas(QSqlDatabase db) {
  QSqlQuery q(db);
  q.exec(QStringLiteral("SELECT COUNT(*) FROM Checadas"));
  return q.next() ? q.value(0).toInt() : -1;
}

void Import(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  TfraRegistroManual ventana;
  for (auto _ : state) {
    state.PauseTiming();
    vacia(db);
    ventana.lblArchivo->setText(gArchivo);
    state.ResumeTiming();
    ventana.btnLeerArchivoClick();
  }
  if (registradas(db) != int(gChecadas.size())) state.SkipWithError("the file's punches were not all stored");
  state.counters["lines"] = double(gChecadas.size());
}

void Engine(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  velora::testing::RecordingMessages mensajes;
  velora::testing::RecordingStatus estado;
  TContextoChecada contexto;
  contexto.Conexion = db;
  contexto.Mensajes = &mensajes;
  contexto.Estado = &estado;
  const TRecordTerminal origen = TRecordTerminal::LecturaDeArchivo(1, 0);
  for (auto _ : state) {
    state.PauseTiming();
    vacia(db);
    state.ResumeTiming();
    RegistroEnLotes lotes(contexto);
    for (const Checada& c : gChecadas) lotes.agrega({c.clave, c.fecha, origen, OrigenArchivo});
    lotes.termina();
  }
  if (registradas(db) != int(gChecadas.size())) state.SkipWithError("the engine did not store every punch");
}

}  // namespace

int main(int argc, char** argv) {
  gEmpleados = velora::bench::takeIntOption(argc, argv, "--employees", 500);
  gDias = velora::bench::takeIntOption(argc, argv, "--days", 10);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("PunchFileImport", Import);
  reg("RegistroEnLotesSamePunches", Engine);
  const int rc = velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"PunchFileImport", "RegistroEnLotesSamePunches"}},
      [](velora::testing::TestEnv& env) { prepara(env.database()); });
  delete gDir;
  return rc;
}
