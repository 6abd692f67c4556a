// The attendance report's read: 500 employees on one plan (a Normal shift
// with lunch, a rest day a week), 31 days of plan and day rows with four
// punches (one missing on 5 % of the days), incidences in slots A to C on
// 5 % of the days, two holidays, and a year (--history-days) of earlier day
// rows and incidences that the date joins must skip. The window's
// OpenDataRegistros (verdicts worked out, rows into the grid's model)
// against its own statement and values read bare: forward-only, every
// column read, nothing kept. Prints both times, their ratio and the peak
// resident memory after each.
//
//   bench_attendance_report [--employees N] [--days D] [--history-days H] [--literal] [--photos]
//
// --literal also reads the statement with every date join written as a cast
// to a date on both sides; --photos times the photo option (one read per
// employee) against a statement that joins the photo blob to every row.
#include <QCheckBox>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "attendance/ScheduleData.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "reports/ReporteAsistencia.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using velora::testing::at;
QVariant dateTimeValue(const QDateTime& t) { return velora::attendance::ValorFechaHora(t); }

const QDate kInicio(2024, 3, 1);

int gEmpleados = 500;
int gDias = 31;
int gHistoria = 365;
bool gLiteral = false;
bool gFotos = false;

QDate fin() { return kInicio.addDays(gDias - 1); }

void prepara(QSqlDatabase db) {
  velora::testing::AttendanceFixture f(db);
  f.shift({});
  velora::testing::ShiftSpec descanso;
  descanso.clave = 4;
  descanso.tipo = 3;  // rest day
  f.shift(descanso);
  f.plan(1);
  const QDate desde = kInicio.addDays(-gHistoria);
  f.planDays(1, desde, fin(), 1);
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 4 WHERE Extract(WeekDay From Fecha) = 0");
  f.incidenceType(10, 0).incidenceType(11, 1).incidenceType(12, 2);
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
      "StatusSalidaComida, MinutosTrabajados, MinutosDeComida, TiempoExtra) VALUES (GEN_ID(NumAsistencia, 1), ?, ?, "
      "?, 1, ?, ?, ?, ?, ?, 10, 540, ?, ?, ?, ?, 'S', ?, 'S', 'S', 485, 57, 5)"));
  incidencia.prepare(QStringLiteral(
      "INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, FechaIncidencia) "
      "VALUES (GEN_ID(NumIncidencia, 1), ?, ?, 0, ?, ?)"));
  for (int e = 1; e <= gEmpleados; ++e)
    for (int d = -gHistoria; d < gDias; ++d) {
      const QDate dia = kInicio.addDays(d);
      const bool descansa = dia.dayOfWeek() == 7;
      const bool falta = (d + 3 * e) % 20 == 0;  // 5 %: the exit missing
      fila.addBindValue(e);
      fila.addBindValue(dateTimeValue(at(dia, 0, 0)));
      fila.addBindValue(descansa ? 3 : 0);
      fila.addBindValue(descansa ? 4 : 1);
      for (const auto& [h, m] : {std::pair{8, 0}, {17, 0}, {13, 0}, {14, 0}, {7, 58}})
        fila.addBindValue(dateTimeValue(at(dia, h, m)));
      fila.addBindValue(falta ? QVariant(QMetaType::fromType<QDateTime>()) : dateTimeValue(at(dia, 17, 5)));
      fila.addBindValue(dateTimeValue(at(dia, 13, 2)));
      fila.addBindValue(dateTimeValue(at(dia, 13, 59)));
      fila.addBindValue(falta ? QStringLiteral("N") : QStringLiteral("S"));
      if (!fila.exec()) std::abort();
      if ((d + e) % 20 != 0) continue;  // 5 % of the days: all three slots
      for (const auto& [slot, clave] : {std::pair{"A", 10}, {"B", 11}, {"C", 12}}) {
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
  if (gFotos)
    for (int e = 1; e <= gEmpleados; ++e)
      velora::testing::InsertTerminalUser(db, e, 1, velora::testing::JpegBytes(QColor::fromHsv(e % 360, 200, 200)));
}

// The process's peak resident memory in KiB (VmHWM), -1 when unknown.
long picoKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The statement with every date join written as a cast to a date on both
// sides, as the join reads when spelled out literally.
QString literal(QString sql) {
  for (const char* x : {"A.Fecha", "IA.FechaIncidencia", "IB.FechaIncidencia", "IC.FechaIncidencia"})
    sql.replace(QStringLiteral("%1 >= F.Fecha And %1 < F.Fecha + 1").arg(QLatin1String(x)),
                QStringLiteral("Cast(%1 As Date) = Cast(F.Fecha As Date)").arg(QLatin1String(x)));
  return sql;
}

// The statement with the photo of every row joined to it.
QString conFotoPorFila(QString sql) {
  sql.replace(QStringLiteral(" From Fechas F "),
              QStringLiteral(", Case UT.FotoActiva When 1 Then UT.Foto1 When 2 Then UT.Foto2 When 3 Then UT.Foto3 "
                             "Else UT.Foto1 End As Foto From Fechas F "));
  sql.replace(QStringLiteral("Cross Join Empleados E "),
              QStringLiteral("Cross Join Empleados E Left Join UsuariosTerminal UT On (E.ClaveEmpleado = UT.ID) "));
  return sql;
}

TfraReporteAsistencia* ventana() {
  static TfraReporteAsistencia* v = [] {
    auto* w = new TfraReporteAsistencia;
    w->NumPeriodo = 1;
    return w;
  }();
  return v;
}

void Reporte(benchmark::State& state, bool fotos) {
  TfraReporteAsistencia* v = ventana();
  v->cbIncluirFoto->setChecked(fotos);
  int lineas = 0;
  for (auto _ : state) {
    if (!v->OpenDataRegistros(kInicio, fin())) state.SkipWithError("the report could not be read");
    lineas = v->gcAsistencia->model().count();
  }
  if (lineas != gEmpleados * gDias) state.SkipWithError("the report does not have one line per employee and day");
  state.counters["lines"] = lineas;
  state.counters["peakKiB"] = double(picoKiB());
}

void Bare(benchmark::State& state, const QString& sql) {
  TfraReporteAsistencia* v = ventana();
  size_t filas = 0;
  for (auto _ : state) {
    QSqlQuery q(frmMainVelora->UniConnection);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) state.SkipWithError("the statement does not prepare");
    v->AsignaParametros(q, kInicio, fin());
    if (!q.exec()) state.SkipWithError("the statement failed");
    const int columnas = q.record().count();
    filas = 0;
    while (q.next()) {
      for (int c = 0; c < columnas; ++c) benchmark::DoNotOptimize(q.value(c));
      ++filas;
    }
  }
  state.counters["rows"] = double(filas);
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
  gDias = velora::bench::takeIntOption(argc, argv, "--days", 31);
  gHistoria = velora::bench::takeIntOption(argc, argv, "--history-days", 365);
  gLiteral = bandera(argc, argv, "--literal");
  gFotos = bandera(argc, argv, "--photos");
  const auto reg = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  // The bare statement first, so that the peak it prints is its own.
  reg("BareStatement", [](benchmark::State& s) { Bare(s, ventana()->Sentencia()); });
  reg("ReportIntoTheGrid", [](benchmark::State& s) { Reporte(s, false); });
  velora::bench::Ratios ratios{{"ReportIntoTheGrid", "BareStatement"}};
  if (gLiteral) {
    reg("BareStatementCastJoins", [](benchmark::State& s) { Bare(s, literal(ventana()->Sentencia())); });
    ratios.push_back({"BareStatementCastJoins", "BareStatement"});
  }
  if (gFotos) {
    reg("BareStatementPhotoPerRow", [](benchmark::State& s) { Bare(s, conFotoPorFila(ventana()->Sentencia())); });
    reg("ReportWithPhotos", [](benchmark::State& s) { Reporte(s, true); });
    ratios.push_back({"ReportWithPhotos", "BareStatementPhotoPerRow"});
  }
  return velora::bench::runOnConnectedMainWindow(argc, argv, ratios,
                                                 [](velora::testing::TestEnv& env) { prepara(env.database()); });
}
