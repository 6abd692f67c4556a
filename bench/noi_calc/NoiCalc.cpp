// Both calculations of the payroll exchange for 500 employees over 31 days,
// against a bare read of the same attendance rows; and the absence workbook
// of those rows against writing the same texts to a plain file.
#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "payroll/LibrosNOI.h"
#include "payroll/NOI.h"
#include "platform/widgets/DateEdit.h"

namespace {

// Fills the database with one month of attendance, times the payroll window's two calculations
// over it, and times a bare read of the same rows as their floor. A second pair needs no database
// rows: it builds absence records in memory and writes them once as a workbook and once as
// tab-separated text. The employee count and the date range are shared by the inserts, the window,
// the read and the final checks, so they have to change together.
constexpr int kEmpleados = 500;
const QDate kDesde(2024, 3, 1);
const QDate kHasta(2024, 3, 31);

QSqlDatabase db() { return frmMainVelora->UniConnection; }

// Shift 1 Normal, plan 1 with it every day, 500 employees on it, and their
// day rows: every fifth day missed, overtime on every seventh.
bool prepara() {
  // All inserts share one transaction, and ok stops every later loop after the first failure, so
  // the outcome is either the full data set or a rollback.
  QSqlDatabase d = db();
  if (!d.transaction()) return false;
  QSqlQuery q(d);
  bool ok = q.exec(QStringLiteral("Insert Into Horarios (ClaveHorario, DescripcionHorario, Tipo) Values (1, 'N', 0)")) &&
            q.exec(QStringLiteral("Insert Into PlanAsistenciaMaestro (ClavePlan, DescripcionPlan) Values (1, 'P')"));
  int id = 1;
  q.prepare(QStringLiteral("Insert Into PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario) Values (1, :I, :F, 1)"));
  for (QDate f = kDesde; ok && f <= kHasta; f = f.addDays(1)) {
    q.bindValue(QStringLiteral(":I"), id++);
    q.bindValue(QStringLiteral(":F"), f);
    ok = q.exec();
  }
  q.prepare(QStringLiteral("Insert Into Empleados (ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno, ClavePlan) "
                           "Values (:K, 'Empleado', 'Paterno', 'Materno', 1)"));
  for (int k = 1; ok && k <= kEmpleados; ++k) {
    q.bindValue(QStringLiteral(":K"), k);
    ok = q.exec();
  }
  q.prepare(QStringLiteral("Insert Into Asistencia (NumAsistencia, ClaveEmpleado, Fecha, ClaveHorario, Tipo, "
                           "StatusEntrada, StatusSalida, TiempoExtraAutorizado) Values (:N, :K, :F, 1, 0, :S, :S, :T)"));
  int n = 1;
  for (int k = 1; ok && k <= kEmpleados; ++k)
    for (QDate f = kDesde; ok && f <= kHasta; f = f.addDays(1)) {
      // The number runs on across employees instead of restarting, so the pattern shifts from one
      // to the next: employee 1 has rows 1 to 31, employee 2 has rows 32 to 62.
      const int i = n++;
      q.bindValue(QStringLiteral(":N"), i);
      q.bindValue(QStringLiteral(":K"), k);
      q.bindValue(QStringLiteral(":F"), QDateTime(f, QTime(0, 0)));
      // Any 31 consecutive numbers contain at least six multiples of 5, so each employee has
      // absences. Employee 1 misses rows 5, 10, 15, 20, 25 and 30.
      q.bindValue(QStringLiteral(":S"), i % 5 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
      // Likewise each employee gets at least four rows with overtime, of which at most one (a
      // multiple of 35) is also a missed day. The check for one overtime row per employee relies
      // on this.
      q.bindValue(QStringLiteral(":T"), i % 7 == 0 ? 95 : 0);
      ok = q.exec();
    }
  if (!ok) {
    d.rollback();
    return false;
  }
  return d.commit();
}

// The rows go in once, on the first run (the main connection is open by then).
bool datos() {
  // A static local runs prepara once and keeps its result, failure included, so the other database
  // benchmarks are skipped as well instead of inserting again.
  static const bool ok = prepara();
  return ok;
}

// The window on the range.
std::unique_ptr<TfraNOI> ventana() {
  auto v = std::make_unique<TfraNOI>();
  v->dtFechaINI->setDate(kDesde);
  v->dtFechaFIN->setDate(kHasta);
  return v;
}

void CalculaFaltas(benchmark::State& state) {
  if (!datos()) return state.SkipWithError("the rows could not be prepared");
  const auto w = ventana();
  for (auto _ : state) w->CalculaFaltas();
  // A lower bound of one absence per employee; it catches a calculation that found nothing without
  // fixing the exact count.
  if (w->faltas().size() < size_t(kEmpleados)) state.SkipWithError("too few absences");
}

void CalculaHorasExtra(benchmark::State& state) {
  if (!datos()) return state.SkipWithError("the rows could not be prepared");
  const auto w = ventana();
  for (auto _ : state) w->CalculaHorasExtra();
  if (w->horasExtra().size() != size_t(kEmpleados)) state.SkipWithError("one row per employee expected");
}

// The same attendance rows, read and dropped.
void LecturaAsistencia(benchmark::State& state) {
  if (!datos()) return state.SkipWithError("the rows could not be prepared");
  for (auto _ : state) {
    QSqlQuery q(db());
    // Set before the query runs, so Qt need not keep rows already passed and the floor stays a
    // plain read.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("Select A.ClaveEmpleado, A.Fecha, A.Tipo, A.StatusEntrada, A.StatusSalida, "
                             "A.ClaveIncidencia_1, A.TiempoExtraAutorizado From Asistencia A "
                             "Where A.Fecha Between :I and :F"));
    q.bindValue(QStringLiteral(":I"), QDateTime(kDesde, QTime(0, 0)));
    // The upper bound is the last second of the final day, so the whole of that day falls inside
    // the range.
    q.bindValue(QStringLiteral(":F"), QDateTime(kHasta, QTime(23, 59, 59)));
    int filas = 0;
    if (!q.exec()) state.SkipWithError("read failed");
    while (q.next()) {
      benchmark::DoNotOptimize(q.value(0));
      ++filas;
    }
    // 500 employees × 31 days = 15,500 rows. The 31 is the length of kDesde to kHasta and must
    // follow them.
    if (filas != kEmpleados * 31) state.SkipWithError("wrong row count");
  }
}

std::vector<velora::payroll::FilaFalta> faltas() {
  std::vector<velora::payroll::FilaFalta> out;
  for (int k = 1; k <= kEmpleados; ++k)
    for (QDate f = kDesde; f <= kHasta; f = f.addDays(1)) {
      velora::payroll::FilaFalta r;
      r.Referencia = QString::number(k);
      r.TipoFalta = r.ClaveIncapacidad = 2;
      // The percentage is stored scaled by kUnidad; the plain text version writes the unscaled
      // 100.
      r.PorCientFalta = 100 * velora::payroll::kUnidad;
      r.PagaEmpresa = QStringLiteral("N");
      r.FechaINI = r.FechaFIN = f;
      out.push_back(r);
    }
  return out;
}

void EscribeXls(benchmark::State& state) {
  const auto filas = faltas();
  for (auto _ : state) {
    // A new buffer per iteration, so each write starts empty and includes the growth of the
    // buffer.
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    if (!velora::payroll::EscribeFaltas(b, filas)) state.SkipWithError("write failed");
  }
}

// The texts of the same cells, tab-separated, to a plain buffer.
void EscribeTexto(benchmark::State& state) {
  const auto filas = faltas();
  for (auto _ : state) {
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    QTextStream out(&b);
    for (const auto& f : filas)
      out << f.Referencia << '\t' << f.TipoFalta << '\t' << 100 << '\t' << f.PagaEmpresa << '\t' << 0 << '\t'
          << f.CertificadoIMSS << '\t' << 0 << '\t' << velora::payroll::FechaNOI(f.FechaINI) << '\t'
          << velora::payroll::FechaNOI(f.FechaFIN) << '\t' << f.ClaveIncapacidad << "\r\n";
    // QTextStream holds back its output, so the flush is what moves the remaining text into the
    // buffer.
    out.flush();
  }
}

// Wall-clock time is used because waiting for the database does not show in this process's CPU
// time.
BENCHMARK(CalculaFaltas)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CalculaHorasExtra)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LecturaAsistencia)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscribeXls)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscribeTexto)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Each pair names a benchmark and its floor, spelled as the registered functions; both
  // calculations share one floor.
  return velora::bench::runOnConnectedMainWindow(
      argc, argv,
      {{"CalculaFaltas", "LecturaAsistencia"}, {"CalculaHorasExtra", "LecturaAsistencia"}, {"EscribeXls", "EscribeTexto"}});
}
