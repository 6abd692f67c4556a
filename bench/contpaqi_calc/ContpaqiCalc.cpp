// The movement calculation of the second payroll product for 500 employees
// over 31 days (day query, movements, descriptions, grid), against a bare
// read of the same attendance rows; and the movement file of those
// movements against writing their lines' texts to a plain buffer.
#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "payroll/ContPAQi.h"
#include "payroll/MovimientosContPAQi.h"
#include "platform/widgets/DateEdit.h"

#include <QCheckBox>

namespace {

namespace cp = velora::payroll::contpaqi;

constexpr int kEmpleados = 500;
// Both ends count, so the range is 31 days and, with 500 employees, 15,500 attendance rows. The
// checks in Calcula and LecturaAsistencia write that 31 out, so a change of dates must change it
// there too.
const QDate kDesde(2024, 3, 1);
const QDate kHasta(2024, 3, 31);

QSqlDatabase db() { return frmMainVelora->UniConnection; }

// Shift 1 Normal, plan 1 with it every day, 500 employees on it, and their
// day rows: every fifth day missed, late on every third, overtime on every
// seventh.
bool prepara() {
  // All the rows go in one transaction. The first failed statement turns ok false, which ends
  // every loop below, and the rollback then leaves no half-made data.
  QSqlDatabase d = db();
  if (!d.transaction()) return false;
  QSqlQuery q(d);
  bool ok = q.exec(QStringLiteral("Insert Into Horarios (ClaveHorario, DescripcionHorario, Tipo) Values (1, 'N', 0)")) &&
            q.exec(QStringLiteral("Insert Into PlanAsistenciaMaestro (ClavePlan, DescripcionPlan) Values (1, 'P')"));
  int id = 1;
  // The plan gets one row per date, from ID 1 on 1 March to ID 31 on 31 March.
  q.prepare(QStringLiteral("Insert Into PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario) Values (1, :I, :F, 1)"));
  for (QDate f = kDesde; ok && f <= kHasta; f = f.addDays(1)) {
    q.bindValue(QStringLiteral(":I"), id++);
    q.bindValue(QStringLiteral(":F"), f);
    ok = q.exec();
  }
  q.prepare(QStringLiteral("Insert Into Empleados (ClaveEmpleado, Referencia, Nombre, ApellidoPaterno, "
                           "ApellidoMaterno, ClavePlan) Values (:K, :R, 'Empleado', 'Paterno', 'Materno', 1)"));
  for (int k = 1; ok && k <= kEmpleados; ++k) {
    q.bindValue(QStringLiteral(":K"), k);
    q.bindValue(QStringLiteral(":R"), QString::number(k));
    ok = q.exec();
  }
  // :S stands twice in the statement, so one bound value fills both StatusEntrada and
  // StatusSalida.
  q.prepare(QStringLiteral("Insert Into Asistencia (NumAsistencia, ClaveEmpleado, Fecha, ClaveHorario, Tipo, "
                           "StatusEntrada, StatusSalida, TiempoExtraAutorizado, Retardo, Tolerancia) "
                           "Values (:N, :K, :F, 1, 0, :S, :S, :T, :R, 10)"));
  int n = 1;
  for (int k = 1; ok && k <= kEmpleados; ++k)
    for (QDate f = kDesde; ok && f <= kHasta; f = f.addDays(1)) {
      // The row number runs on from one employee to the next, so the pattern shifts: employee 1
      // misses 5 March (row 5), while employee 2, whose rows start at 32, misses 4 March (row 35).
      // The three rules can also meet: row 105, employee 4 on 12 March, is missed, late and has
      // overtime.
      const int i = n++;
      q.bindValue(QStringLiteral(":N"), i);
      q.bindValue(QStringLiteral(":K"), k);
      q.bindValue(QStringLiteral(":F"), QDateTime(f, QTime(0, 0)));
      q.bindValue(QStringLiteral(":S"), i % 5 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
      q.bindValue(QStringLiteral(":T"), i % 7 == 0 ? 300 : 0);
      q.bindValue(QStringLiteral(":R"), i % 3 == 0 ? 25 : 0);
      ok = q.exec();
    }
  if (!ok) {
    d.rollback();
    return false;
  }
  return d.commit();
}

// The static runs prepara once per process, for whichever benchmark asks first, since a second run
// would insert the same keys again. A failure is kept too: later callers skip instead of trying
// again.
bool datos() {
  static const bool ok = prepara();
  return ok;
}

void Calcula(benchmark::State& state) {
  if (!datos()) return state.SkipWithError("the rows could not be prepared");
  // The window is made and set up outside the loop, so only the click is timed.
  TfrmContPAQiNominas w;
  w.dtFechaINI->setDate(kDesde);
  w.dtFechaFIN->setDate(kHasta);
  w.cbExportarDiasTrabajados->setChecked(true);
  for (auto _ : state) w.btnCalcularIncidenciasClick();
  // A lower bound, at least one movement per employee and day, or 15,500; it looks at what the
  // last click left.
  if (w.cdsIncidencias().size() < size_t(kEmpleados * 31)) state.SkipWithError("too few movements");
}

// The same attendance rows, read and dropped.
void LecturaAsistencia(benchmark::State& state) {
  if (!datos()) return state.SkipWithError("the rows could not be prepared");
  for (auto _ : state) {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("Select A.ClaveEmpleado, A.Fecha, A.Tipo, A.StatusEntrada, A.StatusSalida, A.Retardo, "
                             "A.Tolerancia, A.ClaveIncidencia_1, A.TiempoExtraAutorizado From Asistencia A "
                             "Where A.Fecha Between :I and :F"));
    q.bindValue(QStringLiteral(":I"), QDateTime(kDesde, QTime(0, 0)));
    q.bindValue(QStringLiteral(":F"), QDateTime(kHasta, QTime(23, 59, 59)));
    int filas = 0;
    if (!q.exec()) state.SkipWithError("read failed");
    while (q.next()) {
      benchmark::DoNotOptimize(q.value(0));
      ++filas;
    }
    // The count must be exact here, so Asistencia may hold no other rows dated in that month.
    if (filas != kEmpleados * 31) state.SkipWithError("wrong row count");
  }
}

std::vector<cp::Movimiento> movimientos() {
  std::vector<cp::Movimiento> out;
  for (int k = 1; k <= kEmpleados; ++k)
    for (QDate f = kDesde; f <= kHasta; f = f.addDays(1))
      out.push_back({k, QStringLiteral("Empleado"), f, QStringLiteral("HE1"), QString(), 15000, QString::number(k)});
  return out;
}

void EscribeArchivo(benchmark::State& state) {
  // The list is built before the loop, so its cost stays out of the time; EscribeTexto does the
  // same.
  const auto filas = movimientos();
  cp::OpcionesArchivo o;
  for (auto _ : state) benchmark::DoNotOptimize(cp::TextoArchivoMovimientos(filas, o));
}

// The same values' texts, one line each, to a plain buffer.
void EscribeTexto(benchmark::State& state) {
  const auto filas = movimientos();
  for (auto _ : state) {
    QByteArray b;
    // A Valor of 15000 is divided by 10000 and comes out as 1.50.
    for (const cp::Movimiento& m : filas)
      b += m.Referencia.toLatin1() + ' ' + m.ClaveIncidencia.toLatin1() + ' ' +
           QByteArray::number(double(m.Valor) / 10000, 'f', 2) + ' ' + m.Fecha.toString("dd/MM/yyyy").toLatin1() +
           "\r\n";
    benchmark::DoNotOptimize(b);
  }
}

// Wall time also counts the waits on the database, which this process's CPU time would miss.
BENCHMARK(Calcula)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LecturaAsistencia)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscribeArchivo)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscribeTexto)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(argc, argv,
                                                 {{"Calcula", "LecturaAsistencia"}, {"EscribeArchivo", "EscribeTexto"}});
}
