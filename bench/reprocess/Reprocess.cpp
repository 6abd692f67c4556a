// Reprocessing N employees over D days of four punches each, against the
// punch engine registering the same punches in batches on a fresh database.
// Reprocessing replays every employee's punches through the same batches, so
// the difference is what it adds per employee: the backup file, the journal
// copy, the deletes, the marker and the final check that every punch is back.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

#include "attendance/ReprocesoDatos.h"
#include "bench/BenchArgs.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

// In a sanitizer build the client library's allocations kept until exit
// must not turn a finished run into a failure.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

const QDate kInicio(2024, 3, 4);  // a Monday

}  // namespace

int main(int argc, char** argv) {
  const int empleados = velora::bench::takeIntOption(argc, argv, "--employees", 100);
  const int dias = velora::bench::takeIntOption(argc, argv, "--days", 30);
  QCoreApplication app(argc, argv);
  int status = 0;
  {
    velora::testing::TestEnv env;
    QSqlDatabase db = env.database();
    velora::testing::AttendanceFixture f(db);
    f.shift({}).plan(1).planDays(1, kInicio, kInicio.addDays(dias - 1), 1);
    for (int e = 1; e <= empleados; ++e) {
      velora::testing::EmployeeSpec s;
      s.clave = e;
      f.employee(s);
    }
    velora::testing::RecordingContext rc(db);

    QElapsedTimer t;
    t.start();
    for (int e = 1; e <= empleados; ++e) {
      // One employee's punches at a time, as the replay hands them.
      RegistroEnLotes lotes(rc.contexto);
      for (int d = 0; d < dias; ++d) {
        const QDate dia = kInicio.addDays(d);
        for (const QTime& h : {QTime(7, 50 + e % 10), QTime(13, e % 10), QTime(13, 50 + e % 10), QTime(17, e % 10)})
          lotes.agrega({e, QDateTime(dia, h, Qt::UTC), TRecordTerminal::RegistroManual(), OrigenOtro});
      }
      lotes.termina();
    }
    const double registro = t.nsecsElapsed() / 1e9;

    velora::attendance::Reproceso reproceso(rc.contexto);
    const auto rango = velora::attendance::RangoDeFechas(kInicio, kInicio.addDays(dias - 1));
    int fallas = 0;
    t.restart();
    for (int e = 1; e <= empleados; ++e)
      fallas += reproceso.Empleado(e, rango) != velora::attendance::Reproceso::Resultado::Reprocesado;
    const double total = t.nsecsElapsed() / 1e9;

    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM Checadas"));
    const int checadas = q.next() ? q.value(0).toInt() : -1;
    std::printf("%d employees x %d days x 4 punches (%d punches stored after the run, %d employees failed)\n",
                empleados, dias, checadas, fallas);
    std::printf("RegistroEnLotes: %.3f s   Reproceso: %.3f s   ratio (floor / measured): %.2f\n", registro, total,
                registro / total);
    std::printf("per employee beyond the replay: %.1f ms\n", (total - registro) * 1000.0 / empleados);
    status = (fallas == 0 && checadas == empleados * dias * 4) ? 0 : 1;
  }
  velora::testing::shutdownDatabaseEngine();
  return status;
}
