// The yearly statistics: 500 employees (four departments, positions and
// branches) on one plan, a year of plan dates and day rows (late arrivals,
// missing exits, overtime), 3,000 incidences, and two more years of history
// that the year's range must skip. Per measure and layout, the window's run
// (grid and chart) against its own grouped statements read bare: the same
// SQL, every row read, nothing kept. Prints the times and their ratios.
//
//   bench_statistics_year [--employees N] [--literal] [--cards N]
//
// --literal also reads each statement with the year as EXTRACT(YEAR ...) =
// :Anio in place of the range; --cards N opens the short employee list over N
// employees with 30 KB photos and paints it as cards, against its select
// without photos, with the peak resident memory after each.
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attendance/ScheduleData.h"
#include "bench/BenchArgs.h"
#include "bench/BenchEmployees.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "platform/Clock.h"
#include "platform/grid/Grid.h"
#include "reports/Estadisticas.h"
#include "reports/EstadisticasDatos.h"
#include "reports/ReporteEmpleados.h"
#include "testing/DialogScript.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace est = velora::reports::estadisticas;
using velora::testing::at;

const int kAnio = 2024;
const QDate kHoy(2024, 12, 20);
int gEmpleados = 500;
int gTarjetas = 0;
bool gLiteral = false;

QVariant fechaHora(const QDateTime& t) { return velora::attendance::ValorFechaHora(t); }

void prepara(QSqlDatabase db) {
  if (!velora::bench::insertEmployees(db, std::max(gEmpleados, gTarjetas))) std::abort();
  velora::testing::AttendanceFixture f(db);
  f.shift({});
  f.exec("UPDATE Empleados SET ClavePlan = 1");
  f.planDays(1, QDate(kAnio - 2, 1, 1), QDate(kAnio, 12, 31), 1);
  f.incidenceType(13, 3);
  db.transaction();
  QSqlQuery fila(db), incidencia(db);
  fila.prepare(QStringLiteral(
      "INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClavePlan, ClaveHorario, Entrada, Salida, "
      "Tolerancia, RegistroEntrada, RegistroSalida, StatusEntrada, StatusSalida, Retardo, MinutosTrabajados, "
      "MinutosDeComida, TiempoExtraAutorizado) VALUES (GEN_ID(NumAsistencia, 1), ?, ?, 0, 1, 1, ?, ?, 10, ?, ?, 'S', "
      "?, ?, 540, 60, ?)"));
  incidencia.prepare(QStringLiteral(
      "INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, FechaIncidencia) "
      "VALUES (GEN_ID(NumIncidencia, 1), 'A', ?, 0, ?, ?)"));
  int incidencias = 0;
  for (int e = 1; e <= gEmpleados; ++e)
    for (QDate dia(kAnio - 2, 1, 1); dia <= QDate(kAnio, 12, 31); dia = dia.addDays(1)) {
      if (dia.dayOfWeek() == 7 || (dia.year() == kAnio && dia >= kHoy)) continue;
      const int n = dia.dayOfYear() + 7 * e;
      const bool sinSalida = n % 23 == 0, tarde = n % 11 == 0;
      fila.addBindValue(e);
      fila.addBindValue(fechaHora(at(dia, 8, 0)));
      fila.addBindValue(fechaHora(at(dia, 8, 0)));
      fila.addBindValue(fechaHora(at(dia, 17, 0)));
      fila.addBindValue(fechaHora(at(dia, 8, tarde ? 25 : 0)));
      fila.addBindValue(sinSalida ? QVariant(QMetaType::fromType<QDateTime>()) : fechaHora(at(dia, 17, 30)));
      fila.addBindValue(sinSalida ? QStringLiteral("N") : QStringLiteral("S"));
      fila.addBindValue(tarde ? 25 : 0);
      fila.addBindValue(n % 5 == 0 ? 30 : 0);
      if (!fila.exec()) std::abort();
      if (dia.year() == kAnio && incidencias < 3000 && n % 40 == 0) {
        incidencia.addBindValue(incidencias % 10 == 0 ? 200 : 13);
        incidencia.addBindValue(e);
        incidencia.addBindValue(fechaHora(at(dia, 0, 0)));
        if (!incidencia.exec()) std::abort();
        ++incidencias;
      }
    }
  fila.finish();
  incidencia.finish();
  db.commit();
  for (int e = 1; e <= gTarjetas; ++e) {
    // About 30 KB: a noisy picture compresses poorly.
    QImage foto(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < foto.height(); ++y)
      for (int x = 0; x < foto.width(); ++x) foto.setPixel(x, y, qRgb((x * e) % 256, (y * 7 + e) % 256, (x ^ y) % 256));
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    foto.save(&b, "JPEG", 80);
    velora::testing::InsertTerminalUser(db, e, 1, jpeg);
  }
}

long picoKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

TfrmEstadisticas* ventana() {
  static TfrmEstadisticas* v = new TfrmEstadisticas;
  return v;
}

void Ventana(benchmark::State& state, est::Medida m, est::Periodo p) {
  TfrmEstadisticas* v = ventana();
  v->seAnio->setValue(kAnio);
  v->cbTipoIncidencia->setCurrentIndex(int(m));
  v->cbPeriodo->setCurrentIndex(int(p));
  for (auto _ : state) v->btnRefresh->click();
  if (v->cxIncidencias->model().count() != est::NumeroDePeriodos(p) + 1) state.SkipWithError("the run failed");
}

void Bare(benchmark::State& state, est::Medida m, est::Periodo p, bool literal) {
  est::Parametros par;
  par.anio = kAnio;
  par.hoy = kHoy;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        est::LeeFilas(ConexionPrincipal(), est::SentenciaMedida(m, p, est::Alcance::General, false, literal), par));
    if (est::EsConteo(m))
      benchmark::DoNotOptimize(
          est::LeeFilas(ConexionPrincipal(), est::SentenciaIncidencias(p, est::Alcance::General, false, literal), par));
  }
}

void Tarjetas(benchmark::State& state) {
  for (auto _ : state) {
    TfrmReporteEmpleadosAbreviado w;
    w.resize(1024, 700);
    w.show();
    w.cbVista->setCurrentIndex(2);  // cards, row after row
    w.grab();
    if (w.gcRegistros->model().count() < gTarjetas) state.SkipWithError("the list is short");
  }
  state.counters["peakKiB"] = double(picoKiB());
}

void SelectSinFotos(benchmark::State& state) {
  for (auto _ : state) {
    QSqlQuery q(ConexionPrincipal());
    q.setForwardOnly(true);
    q.exec(velora::reports::CabezaEmpleados(true) + QStringLiteral("1=1 Order By E.ClaveEmpleado"));
    while (q.next())
      for (int c = 0; c < 40; ++c) benchmark::DoNotOptimize(q.value(c));
  }
  state.counters["peakKiB"] = double(picoKiB());
}

bool bandera(int& argc, char** argv, const char* nombre) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], nombre) != 0) continue;
    for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  gEmpleados = velora::bench::takeIntOption(argc, argv, "--employees", 500);
  gTarjetas = velora::bench::takeIntOption(argc, argv, "--cards", 0);
  gLiteral = bandera(argc, argv, "--literal");
  const auto reg = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  velora::bench::Ratios ratios;
  const char* medidas[] = {"Faltas", "Retardos", "HorasDeLabor", "TiempoEnRetardos", "TiempoExtra"};
  const char* periodos[] = {"Mensual", "Quincenal", "Semanal"};
  for (int m = 0; m < 5; ++m)
    for (int p = 0; p < 3; ++p) {
      const std::string nombre = std::string(medidas[m]) + "/" + periodos[p];
      const auto medida = est::Medida(m);
      const auto periodo = est::Periodo(p);
      reg("Bare/" + nombre, [=](benchmark::State& s) { Bare(s, medida, periodo, false); });
      reg("Window/" + nombre, [=](benchmark::State& s) { Ventana(s, medida, periodo); });
      ratios.push_back({"Window/" + nombre, "Bare/" + nombre});
      if (gLiteral) {
        reg("BareLiteral/" + nombre, [=](benchmark::State& s) { Bare(s, medida, periodo, true); });
        ratios.push_back({"BareLiteral/" + nombre, "Bare/" + nombre});
      }
    }
  if (gTarjetas > 0) {
    reg("SelectWithoutPhotos", SelectSinFotos);
    reg("ShortListAsCards", Tarjetas);
    ratios.push_back({"ShortListAsCards", "SelectWithoutPhotos"});
  }
  return velora::bench::runOnConnectedMainWindow(argc, argv, ratios, [](velora::testing::TestEnv& env) {
    // Today late in the year, for the window's runs as for the bare statements.
    static velora::testing::FixedNow hoy(QDateTime(kHoy, QTime(12, 0)));
    prepara(env.database());
  });
}
