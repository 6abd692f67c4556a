// The daily review's list: 500 employees x 31 days, each day planned and
// worked (a day row with its punches), an incidence on every fifth day in
// slot A and on every tenth in slot B, two holidays; the window's read of
// the month into its list (status and type worked out per line) against its
// floor: the review's own statement run bare, every value of every line
// taken from the driver and dropped (a select of the day rows alone would
// leave out the dates without a row, the plan, the incidences and the
// catalogues the list must show). Prints the peak resident memory of the
// process after each.
//
//   bench_review_query [--employees N] [--days D]
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <tuple>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attendance/AttendanceData.h"
#include "attendance/ControlAsistencia.h"
#include "attendance/ScheduleData.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "testing/attendance/AttendanceFixture.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using velora::testing::at;
QVariant dateTimeValue(const QDateTime& t) { return velora::attendance::ValorFechaHora(t); }

const QDate kInicio(2024, 3, 1);

int gEmpleados = 500;
int gDias = 31;

QDate fin() { return kInicio.addDays(gDias - 1); }

void prepara(QSqlDatabase db) {
  velora::testing::AttendanceFixture f(db);
  f.shift({});
  f.plan(1);
  f.planDays(1, kInicio, fin(), 1);
  f.incidenceType(10, 0).incidenceType(11, 1);
  f.holiday(kInicio.addDays(4)).holiday(kInicio.addDays(18));
  for (int e = 1; e <= gEmpleados; ++e) {
    velora::testing::EmployeeSpec s;
    s.clave = e;
    f.employee(s);
  }
  db.transaction();
  QSqlQuery fila(db), incidencia(db);
  fila.prepare(QStringLiteral(
      "INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClavePlan, ClaveHorario, Entrada, Salida, "
      "EntradaComida, SalidaComida, Tolerancia, MinutosPorTrabajar, RegistroEntrada, RegistroSalida, "
      "RegistroEntradaComida, RegistroSalidaComida, StatusEntrada, StatusSalida, StatusEntradaComida, "
      "StatusSalidaComida, MinutosTrabajados, TiempoExtra) VALUES (GEN_ID(NumAsistencia, 1), ?, ?, 0, 1, 1, ?, ?, ?, "
      "?, 10, 540, ?, ?, ?, ?, 'S', 'S', 'S', 'S', 485, 5)"));
  incidencia.prepare(QStringLiteral(
      "INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, FechaIncidencia) "
      "VALUES (GEN_ID(NumIncidencia, 1), ?, ?, 0, ?, ?)"));
  for (int e = 1; e <= gEmpleados; ++e)
    for (int d = 0; d < gDias; ++d) {
      const QDate dia = kInicio.addDays(d);
      fila.addBindValue(e);
      for (const auto& [h, m] :
           {std::pair{8, 0}, {8, 0}, {17, 0}, {13, 0}, {14, 0}, {7, 58}, {17, 5}, {13, 2}, {13, 59}})
        fila.addBindValue(dateTimeValue(at(dia, h, m)));
      if (!fila.exec()) std::abort();
      for (const auto& [cada, slot, clave] : {std::tuple{5, "A", 10}, {10, "B", 11}}) {
        if ((d + e) % cada != 0) continue;
        incidencia.addBindValue(QString::fromLatin1(slot));
        incidencia.addBindValue(clave);
        incidencia.addBindValue(e);
        incidencia.addBindValue(dateTimeValue(at(dia, 0, 0)));
        if (!incidencia.exec()) std::abort();
      }
    }
  fila.finish();
  incidencia.finish();
  db.commit();
  f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), ?, ?, "
         "2, 3)",
         {dateTimeValue(at(kInicio, 0, 0)), dateTimeValue(at(fin(), 0, 0))});
}

// The process's peak resident memory in KiB (VmHWM), -1 when unknown.
long picoKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

void Review(benchmark::State& state) {
  TfraControlAsistencia ventana;
  ventana.NumPeriodo = 3;
  int lineas = 0;
  for (auto _ : state) {
    if (!ventana.OpenDataRegistros(kInicio, fin())) state.SkipWithError("the review could not be read");
    lineas = ventana.cxGrid->model().count();
  }
  if (lineas != gEmpleados * gDias) state.SkipWithError("the review does not have one line per employee and day");
  state.counters["lines"] = lineas;
  state.counters["peakKiB"] = double(picoKiB());
}

// Runs the review's statement bare and takes every value of every line as
// the driver gives it, keeping none.
size_t leeRevision(QSqlDatabase db, benchmark::State& state) {
  const velora::employees::EmployeeFilter todos;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.prepare(velora::attendance::SentenciaRevision(todos));
  q.bindValue(QStringLiteral(":Desde"), kInicio);
  q.bindValue(QStringLiteral(":Hasta"), fin());
  todos.Asigna(q);
  if (!q.exec()) state.SkipWithError("the select failed");
  const int columnas = q.record().count();
  size_t filas = 0;
  while (q.next()) {
    for (int c = 0; c < columnas; ++c) {
      const QVariant v = q.value(c);
      benchmark::DoNotOptimize(v);
    }
    ++filas;
  }
  return filas;
}

void BareSelect(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  // Once untimed, so that the server's caches are as warm for the floor as
  // they are for the window measured after it.
  size_t filas = leeRevision(db, state);
  for (auto _ : state) filas = leeRevision(db, state);
  state.counters["rows"] = double(filas);
  state.counters["peakKiB"] = double(picoKiB());
}

}  // namespace

int main(int argc, char** argv) {
  gEmpleados = velora::bench::takeIntOption(argc, argv, "--employees", 500);
  gDias = velora::bench::takeIntOption(argc, argv, "--days", 31);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  // The bare statement first, so that the peak it prints is its own.
  reg("BareReviewStatement", BareSelect);
  reg("ReviewIntoTheList", Review);
  return velora::bench::runOnConnectedMainWindow(argc, argv, {{"ReviewIntoTheList", "BareReviewStatement"}},
                                                 [](velora::testing::TestEnv& env) { prepara(env.database()); });
}
