// The shared main of bench_pivot_and_punch_log: options, the generated month,
// then every part's data, benchmarks and ratios.
#include <QFile>
#include <QSqlQuery>
#include <cstdlib>

#include "attendance/ScheduleData.h"
#include "bench/BenchArgs.h"
#include "bench/pivot_and_punch_log/Comun.h"
#include "testing/attendance/AttendanceFixture.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace velora::bench::pivote {
namespace {

// Written by main alone, before any part is registered or any data generated; everything else
// reads it through opciones() and fin(). Reading it during static initialization would give the
// defaults, not the command line.
Opciones gOpciones;

// The list is a static local because RegistraParte objects in other source files add to it during
// static initialization, whose order across files is unspecified. The first call creates it,
// whichever file comes first.
std::vector<Parte>& partes() {
  static std::vector<Parte> p;
  return p;
}

QVariant valor(const QDateTime& t) { return velora::attendance::ValorFechaHora(t); }

// The attendance report benchmark's month: a Normal shift with lunch and a
// rest day a week; a day row per employee and day with four punches (the
// exit missing on 5 % of the days); all three incidence slots on 5 % of the
// days; two holidays; the same for `historia` earlier days.
void preparaMes(QSqlDatabase db) {
  using velora::testing::at;
  velora::testing::AttendanceFixture f(db);
  f.shift({});
  velora::testing::ShiftSpec descanso;
  descanso.clave = 4;
  descanso.tipo = 3;
  f.shift(descanso);
  f.plan(1);
  // The plan covers the history as well as the month, since day rows are generated for both.
  f.planDays(1, kInicio.addDays(-gOpciones.historia), fin(), 1);
  // Firebird counts Sunday as weekday 0 while Qt's dayOfWeek() gives 7. This update and descansa
  // below must select the same day, or the plan and the day rows would disagree.
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 4 WHERE Extract(WeekDay From Fecha) = 0");
  f.incidenceType(10, 0).incidenceType(11, 1).incidenceType(12, 2);
  // Offsets 4 and 18 are 5 and 19 March.
  f.holiday(kInicio.addDays(4)).holiday(kInicio.addDays(18));
  for (int e = 1; e <= gOpciones.empleados; ++e) {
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
  for (int e = 1; e <= gOpciones.empleados; ++e)
    for (int d = -gOpciones.historia; d < gOpciones.dias; ++d) {
      const QDate dia = kInicio.addDays(d);
      const bool descansa = dia.dayOfWeek() == 7;
      // Adding 3 * e spreads the missing exits over different dates. Employee 1 lacks the exit at
      // d = 17, as 17 + 3 = 20, which is 18 March. The test for zero also holds for negative
      // offsets.
      const bool falta = (d + 3 * e) % 20 == 0;
      // Values bind by position, so the order of these calls must match the question marks in the
      // statement.
      fila.addBindValue(e);
      fila.addBindValue(valor(at(dia, 0, 0)));
      fila.addBindValue(descansa ? 3 : 0);
      fila.addBindValue(descansa ? 4 : 1);
      // The first four times are the schedule; the fifth, 07:58, is already the entry punch,
      // because the literals 10 and 540 between them take no parameter.
      for (const auto& [h, m] : {std::pair{8, 0}, {17, 0}, {13, 0}, {14, 0}, {7, 58}})
        fila.addBindValue(valor(at(dia, h, m)));
      // A typed null, so the parameter remains a time stamp even without a value.
      fila.addBindValue(falta ? QVariant(QMetaType::fromType<QDateTime>()) : valor(at(dia, 17, 5)));
      fila.addBindValue(valor(at(dia, 13, 2)));
      fila.addBindValue(valor(at(dia, 13, 59)));
      fila.addBindValue(falta ? QStringLiteral("N") : QStringLiteral("S"));
      if (!fila.exec()) std::abort();
      // Employee 1 gets incidences at d = 19 and, in the history, at d = -1, -21 and so on; each
      // such day receives all three slots.
      if ((d + e) % 20 != 0) continue;
      for (const auto& [slot, clave] : {std::pair{"A", 10}, {"B", 11}, {"C", 12}}) {
        incidencia.addBindValue(QString::fromLatin1(slot));
        incidencia.addBindValue(clave);
        incidencia.addBindValue(e);
        incidencia.addBindValue(valor(at(dia, 0, 0)));
        if (!incidencia.exec()) std::abort();
      }
    }
  // Both statements are released before the commit that ends their transaction.
  fila.finish();
  incidencia.finish();
  db.commit();
}

}  // namespace

const Opciones& opciones() { return gOpciones; }
// The range includes both ends: 31 days from 1 March end on 31 March.
QDate fin() { return kInicio.addDays(gOpciones.dias - 1); }

RegistraParte::RegistraParte(Parte parte) { partes().push_back(std::move(parte)); }

namespace {
long estado(const char* campo) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray clave(campo);
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(clave)) return l.mid(clave.size()).trimmed().split(' ').value(0).toLong();
  return -1;
}
}  // namespace

long picoKiB() { return estado("VmHWM:"); }
long residenteKiB() { return estado("VmRSS:"); }

void reiniciaPico() {
  // "5" resets the peak resident size to the current one (Linux 4.0 on).
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

}  // namespace velora::bench::pivote

int main(int argc, char** argv) {
  using namespace velora::bench::pivote;
  // Options come before registration, because a part may choose its iterations from them, as the
  // punch log does with the months.
  gOpciones.empleados = velora::bench::takeIntOption(argc, argv, "--employees", 500);
  gOpciones.dias = velora::bench::takeIntOption(argc, argv, "--days", 31);
  gOpciones.historia = velora::bench::takeIntOption(argc, argv, "--history-days", 365);
  gOpciones.meses = velora::bench::takeIntOption(argc, argv, "--months", 1);
  velora::bench::Ratios ratios;
  for (const Parte& p : partes())
    if (p.registra) p.registra(ratios);
  return velora::bench::runOnConnectedMainWindow(argc, argv, ratios, [](velora::testing::TestEnv& env) {
    // The shared month goes in before the parts' own data. The parts then follow in registration
    // order, which varies with static initialization, so none may depend on another's rows.
    preparaMes(env.database());
    for (const Parte& p : partes())
      if (p.prepara) p.prepara(env.database());
  });
}
