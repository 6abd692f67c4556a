// The punch log's read: four punches per employee and day over the last
// --months months up to the generated month's end (about 62,000 for one
// month of 500 employees), on four terminals and by hand, each employee a
// terminal user with a role and three zones, a download run per day. The
// window's OpenDataRegistros (rows into the grid's compact store) against
// its own statement and values read bare: forward-only, every column read,
// nothing kept. Prints both times, their ratio, the peak resident memory
// of each (and its growth over the memory resident when it started), and
// the bytes the grid's rows take beside the raw bytes of
// the same values (integers 4, time stamps 8, texts their UTF-8 bytes + 2).
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "bench/pivot_and_punch_log/Comun.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "reports/ConsultaChecadas.h"
#include "reports/ReporteChecadas.h"

namespace velora::bench::pivote {
namespace {

QDate desde() { return kInicio.addMonths(-(opciones().meses - 1)); }
qint64 checadasEsperadas() { return qint64(opciones().empleados) * desde().daysTo(fin().addDays(1)) * 4; }

void ejecuta(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    std::abort();
  }
}

void preparaChecadas(QSqlDatabase db) {
  for (int t = 1; t <= 4; ++t)
    ejecuta(db, QStringLiteral("INSERT INTO Terminales (Estacion, Descripcion, Serial, Modelo, IP) VALUES (%1, "
                               "'Terminal %1', 'SN-%1', 'TK-200', '127.0.0.%1')")
                    .arg(t));
  for (const auto& [clave, nombre] : {std::pair{0, "Entrada"}, {1, "Salida"}, {2, "Salida a comer"}, {3, "Regreso"}})
    ejecuta(db, QStringLiteral("UPDATE OR INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (%1, '%2') "
                               "MATCHING (TipoChecada)")
                    .arg(clave)
                    .arg(QLatin1String(nombre)));
  for (int z = 1; z <= 3; ++z)
    ejecuta(db, QStringLiteral("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (%1, 'Zona %1')").arg(z));
  ejecuta(db, QStringLiteral("INSERT INTO Programas (ID_Programa, TipoProceso) VALUES (1, 2)"));
  // The rows come from the server in one block each: generated, not sent.
  const QString inicio = desde().toString(QStringLiteral("yyyy-MM-dd"));
  const qint64 dias = desde().daysTo(fin().addDays(1));
  ejecuta(db, QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE e INTEGER = 1; BEGIN "
                  "WHILE (e <= %1) DO BEGIN "
                  "UPDATE OR INSERT INTO UsuariosTerminal (ID, Nombre, ClaveRol, ClaveDepartamento, ClaveZH1, "
                  "ClaveZH2, ClaveZH3) VALUES (:e, 'Empleado ' || :e, MOD(:e, 4), 0, 1, 2, 3) MATCHING (ID); "
                  "e = e + 1; END END")
                  .arg(opciones().empleados));
  ejecuta(db, QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE d INTEGER = 0; DECLARE dia TIMESTAMP; BEGIN "
                  "WHILE (d < %1) DO BEGIN dia = DATEADD(d DAY TO CAST('%2' AS TIMESTAMP)); "
                  "INSERT INTO Procesos (ID_Proceso, ID_Programa, ID_ProgramaDia, TipoProceso, TipoEjecucion, "
                  "FechaINI, FechaFIN) VALUES (:d + 1, 1, 1, 2, 1, DATEADD(1200 MINUTE TO :dia), "
                  "DATEADD(1205 MINUTE TO :dia)); d = d + 1; END END")
                  .arg(dias)
                  .arg(inicio));
  // 07:58 entry, 13:02 and 13:59 lunch, 17:05 exit; one employee in fifty
  // punches by hand.
  ejecuta(db, QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE e INTEGER; DECLARE d INTEGER = 0; DECLARE k INTEGER; "
                  "DECLARE dia TIMESTAMP; DECLARE estacion INTEGER; BEGIN "
                  "WHILE (d < %1) DO BEGIN dia = DATEADD(d DAY TO CAST('%2' AS TIMESTAMP)); e = 1; "
                  "WHILE (e <= %3) DO BEGIN "
                  "estacion = IIF(MOD(e, 50) = 0, 0, MOD(e, 4) + 1); k = 0; "
                  "WHILE (k < 4) DO BEGIN "
                  "INSERT INTO Checadas (NumChecada, ID, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa, "
                  "ID_ProgramaDia, ID_Proceso, Envios, FechaEnvio, TipoEnvio, Estacion, Serial, Modelo, IP) VALUES "
                  "(GEN_ID(NumChecada, 1), :e, DATEADD(DECODE(:k, 0, 478, 1, 782, 2, 839, 1025) MINUTE TO :dia), :k, "
                  "IIF(:estacion = 0, 0, 1), 0, IIF(:estacion = 0, 0, 1), IIF(:estacion = 0, 0, 1), "
                  "IIF(:estacion = 0, 0, :d + 1), 0, NULL, 0, :estacion, "
                  "IIF(:estacion = 0, 'Registro Manual', 'SN-' || :estacion), IIF(:estacion = 0, '', 'TK-200'), "
                  "IIF(:estacion = 0, '', '127.0.0.' || :estacion)); "
                  "k = k + 1; END e = e + 1; END d = d + 1; END END")
                  .arg(dias)
                  .arg(inicio)
                  .arg(opciones().empleados));
}

TfraReporteChecadas* ventana() {
  static TfraReporteChecadas* v = new TfraReporteChecadas;
  return v;
}

void PunchLogBare(benchmark::State& state) {
  reiniciaPico();
  const long base = residenteKiB();
  size_t filas = 0;
  for (auto _ : state) {
    QSqlQuery q(frmMainVelora->UniConnection);
    q.setForwardOnly(true);
    if (!q.prepare(velora::reports::SentenciaChecadas())) state.SkipWithError("the statement does not prepare");
    q.bindValue(QStringLiteral(":FechaINI"), velora::attendance::ValorFechaHora(FechaSinZona(desde())));
    q.bindValue(QStringLiteral(":FechaSiguiente"), velora::attendance::ValorFechaHora(FechaSinZona(fin().addDays(1))));
    if (!q.exec()) state.SkipWithError("the statement failed");
    const int columnas = q.record().count();
    filas = 0;
    while (q.next()) {
      for (int c = 0; c < columnas; ++c) benchmark::DoNotOptimize(q.value(c));
      ++filas;
    }
  }
  if (qint64(filas) != checadasEsperadas()) state.SkipWithError("the statement does not read every punch");
  state.counters["rows"] = double(filas);
  state.counters["peakKiB"] = double(picoKiB());
  state.counters["growthKiB"] = double(picoKiB() - base);
}

// The bytes the values take as the database hands them, row after row.
qint64 bytesCrudos(const velora::grid::GridModel& m) {
  qint64 n = 0;
  for (int r = 0; r < m.count(); ++r)
    for (int f = 0; f < m.columnCount(); ++f) {
      const QVariant v = m.value(r, f);
      if (v.isNull()) continue;
      switch (v.typeId()) {
        case QMetaType::QString: n += v.toString().toUtf8().size() + 2; break;
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QDateTime: n += 8; break;
        default: n += 4;
      }
    }
  return n;
}

void PunchLogIntoTheGrid(benchmark::State& state) {
  TfraReporteChecadas* v = ventana();
  reiniciaPico();
  const long base = residenteKiB();
  for (auto _ : state)
    if (!v->OpenDataRegistros(desde(), fin())) state.SkipWithError("the punch log could not be read");
  const velora::grid::GridModel& m = v->gcRegistros->model();
  if (m.count() != checadasEsperadas()) state.SkipWithError("the punch log does not list every punch");
  state.counters["rows"] = m.count();
  state.counters["peakKiB"] = double(picoKiB());
  state.counters["growthKiB"] = double(picoKiB() - base);
  const qint64 modelo = m.compactRows() ? m.compactRows()->bytes() : -1;
  const qint64 crudos = bytesCrudos(m);
  state.counters["modelBytes"] = double(modelo);
  state.counters["rawBytes"] = double(crudos);
  std::printf("punch log: %d rows, model %lld bytes (%.1f a row), raw values %lld bytes (%.1f a row), "
              "model / raw: %.2f\n",
              m.count(), qlonglong(modelo), double(modelo) / std::max(1, m.count()), qlonglong(crudos),
              double(crudos) / std::max(1, m.count()), double(modelo) / double(std::max<qint64>(1, crudos)));
}

const RegistraParte kChecadas{{
    preparaChecadas,
    [](Ratios& ratios) {
      // A year's read is long enough measured once.
      const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(opciones().meses > 1 ? 1 : 3)->Unit(benchmark::kMillisecond)->UseRealTime();
      };
      // The bare statement first, so that the peak it prints is its own.
      reg("PunchLogBareStatement", PunchLogBare);
      reg("PunchLogIntoTheGrid", PunchLogIntoTheGrid);
      ratios.push_back({"PunchLogIntoTheGrid", "PunchLogBareStatement"});
    },
}};

}  // namespace
}  // namespace velora::bench::pivote
