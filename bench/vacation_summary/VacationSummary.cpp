// The balance summary over N employees on one rule of Y years, each with D
// vacation days charged to every year, read whole; against the floor of a
// bare grouped count of the vacation rows read to its last row (the one read
// of those rows the summary needs; the rule's years it also reads are left
// out). With --original 1 also the first version's single statement (which
// joins every vacation row of an employee to every year of his rule): slow,
// minutes at the default sizes.
//
//   bench_vacation_summary [--employees N] [--years Y] [--days D] [--original 1]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "attendance/VacacionesDatos.h"
#include "bench/BenchArgs.h"
#include "testing/TestEnv.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Seconds to run the statement and read its rows; -1 on failure.
double lee(QSqlDatabase db, const QString& sql, int* filas) {
  QElapsedTimer t;
  t.start();
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(sql)) {
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    return -1;
  }
  *filas = 0;
  while (q.next()) ++*filas;
  return t.nsecsElapsed() / 1e9;
}

void ejecuta(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int empleados = velora::bench::takeIntOption(argc, argv, "--employees", 2000);
  const int anios = velora::bench::takeIntOption(argc, argv, "--years", 30);
  const int dias = velora::bench::takeIntOption(argc, argv, "--days", 40);
  const bool conOriginal = velora::bench::takeIntOption(argc, argv, "--original", 0) > 0;
  QCoreApplication app(argc, argv);
  {
    velora::testing::TestEnv env;
    QSqlDatabase db = env.database();
    // Generated on the server: the numbers are this program's own.
    ejecuta(db, QStringLiteral("INSERT INTO ReglaVacacionalMaestro (ClaveRegla, DescripcionRegla) VALUES (1, 'Ley')"));
    ejecuta(db, QStringLiteral("EXECUTE BLOCK AS DECLARE a INTEGER = 1; BEGIN WHILE (a <= %1) DO BEGIN "
                               "INSERT INTO ReglaVacacionalDetalle (ClaveRegla, Antiguedad, Dias) VALUES (1, :a, 6 + :a); "
                               "a = a + 1; END END")
                    .arg(anios));
    ejecuta(db, QStringLiteral("EXECUTE BLOCK AS DECLARE e INTEGER = 1; BEGIN WHILE (e <= %1) DO BEGIN "
                               "INSERT INTO Empleados (ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveRegla) "
                               "VALUES (:e, 'Empleado', 'P', 'M', 1); e = e + 1; END END")
                    .arg(empleados));
    ejecuta(db, QStringLiteral("EXECUTE BLOCK AS DECLARE e INTEGER = 1; DECLARE a INTEGER; DECLARE d INTEGER; BEGIN "
                               "WHILE (e <= %1) DO BEGIN a = 1; WHILE (a <= %2) DO BEGIN d = 0; WHILE (d < %3) DO BEGIN "
                               "INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, ClaveEmpleado, "
                               "FechaIncidencia, EjercicioVacaciones) VALUES (GEN_ID(NumIncidencia, 1), 'A', 200, :e, "
                               "DATEADD(:a * 400 + :d - 12000 DAY TO CURRENT_DATE), :a); d = d + 1; END a = a + 1; END "
                               "e = e + 1; END END")
                    .arg(empleados)
                    .arg(anios)
                    .arg(dias));
    int filasPiso = 0, filasOriginal = 0;
    const QString grupos = QStringLiteral(
        "SELECT ClaveEmpleado, EjercicioVacaciones, COUNT(*) FROM Incidencias WHERE ClaveIncidencia = 200 GROUP BY "
        "ClaveEmpleado, EjercicioVacaciones");
    // Once unmeasured, so that the floor does not pay for the cold pages
    // the summary then finds warm.
    lee(db, grupos, &filasPiso);
    const double piso = lee(db, grupos, &filasPiso);
    QElapsedTimer t;
    t.start();
    velora::employees::Filas filas;
    QString error;
    if (!velora::attendance::LeeResumenVacaciones(db, 0, &filas, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      std::exit(1);
    }
    const double resumen = t.nsecsElapsed() / 1e9;
    std::printf("%d employees x %d years x %d days (%d summary rows)\n", empleados, anios, dias,
                int(filas.filas.size()));
    std::printf("grouped count: %.3f s   summary: %.3f s   ratio (floor / measured): %.2f\n", piso, resumen,
                piso / resumen);
    if (conOriginal) {
      const double original = lee(db, velora::attendance::SentenciaResumenVacacionesOriginal(false), &filasOriginal);
      std::printf("summary: %.3f s   first version's statement: %.3f s (%d rows)   ratio: %.2f\n", resumen, original,
                  filasOriginal, resumen / original);
    }
  }
  velora::testing::shutdownDatabaseEngine();
  return 0;
}
