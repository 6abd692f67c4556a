#pragma once
// Shared by the benchmarks of the punch engine and of the punch download: a
// generated month of employees on one Normal shift with lunch, four punches a
// day at seeded random minutes and seconds inside the windows, in time order;
// the databases made by the creator and reached through the local server;
// the seeding of shift, plan and employees; the check that every punch and
// day was stored; and the floor, which makes only the writes the engine must
// make (per day one Asistencia insert, four Checadas inserts, three slot
// updates, the exit's with its minutes) and no reads: one commit per punch
// as registrations one at a time make, or one per batch of punches as
// registration in batches does.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "attendance/DbStep.h"
#include "core/Cifrado.h"

namespace velora::bench {

using velora::attendance::DbError;
using velora::attendance::DbStep;

inline const QDate kInicio(2024, 3, 4);  // a Monday

struct Options {
  int employees = 500;
  int days = 31;
  int latenessPct = -1;  // -1: no lateness control
  bool asyncWrites = false;
  int runs = 1;
  bool batch = true;
};

struct Punch {
  int clave;
  QDateTime when;
  int slot;
};

[[noreturn]] inline void fail(const QString& what) {
  std::fprintf(stderr, "%s\n", qPrintable(what));
  std::exit(1);
}

inline QString password() {
  const QByteArray env = qgetenv("VELORA_DB_PASSWORD");
  return env.isEmpty() ? PasswordPorOmision() : QString::fromLocal8Bit(env);
}

// The client library keeps some allocations until exit; a sanitizer build
// must not fail the tools for that.
inline QProcessEnvironment toolEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

// Made by the creator as the installation makes it, then opened through the
// local server (which runs as its own user: it must reach folder and file).
inline QSqlDatabase createDatabase(const QString& path, const QString& name, bool asyncWrites) {
  QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                            QFileDevice::WriteOther | QFileDevice::ExeOther);
  QProcess p;
  p.setProcessEnvironment(toolEnvironment());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationDirPath() + "/VeloraDBFB", {path, "--password", password()});
  if (!p.waitForFinished(300000) || p.exitCode() != 0) fail("VeloraDBFB: " + QString::fromLocal8Bit(p.readAll()));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                  QFileDevice::WriteOther);
  if (asyncWrites) {
    QProcess g;
    g.setProcessEnvironment(toolEnvironment());
    g.setProcessChannelMode(QProcess::MergedChannels);
    g.start("gfix", {"-write", "async", "-user", "SYSDBA", "-password", password(), path});
    if (!g.waitForFinished(60000) || g.exitCode() != 0) fail("gfix: " + QString::fromLocal8Bit(g.readAll()));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", name);
  db.setHostName("127.0.0.1");
  db.setPort(3050);
  db.setDatabaseName(path);
  db.setUserName("SYSDBA");
  db.setPassword(password());
  db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
  if (!db.open()) fail("open: " + db.lastError().text());
  return db;
}

inline void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) fail(sql + ": " + q.lastError().text());
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
  if (!q.exec()) fail(sql + ": " + q.lastError().text());
}

// Shift, plan, employees and, with lateness control, the weekly periods.
inline void seed(QSqlDatabase db, const Options& o, bool lateness) {
  const QDate base(2020, 1, 1);
  exec(db,
       "INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, Entrada, Salida, EntradaComida, SalidaComida, "
       "EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues, EntradaComidaAntes, EntradaComidaDespues, "
       "SalidaComidaAntes, SalidaComidaDespues, Tolerancia, MinutosPorTrabajar, MinutosParaComida) VALUES (1, "
       "'Normal', 0, ?, ?, ?, ?, 60, 60, 60, 120, 30, 30, 30, 30, 10, 540, 60)",
       {QDateTime(base, QTime(8, 0)), QDateTime(base, QTime(17, 0)), QDateTime(base, QTime(13, 0)),
        QDateTime(base, QTime(14, 0))});
  exec(db, "INSERT INTO PlanAsistenciaMaestro (ClavePlan, DescripcionPlan) VALUES (1, 'Mensual')");
  for (int d = 0; d < o.days; ++d)
    exec(db, "INSERT INTO PlanAsistenciaDetalle (ClavePlan, ID, Fecha, ClaveHorario) VALUES (1, ?, ?, 1)",
         {d + 1, kInicio.addDays(d)});
  for (int k = 1; k <= o.employees; ++k)
    exec(db,
         "INSERT INTO Empleados (ClaveEmpleado, Nombre, ClavePlan, TiempoExtraDespues, TiempoExtraAutomatico, "
         "ControlDeRetardos, NumeroDeRetardos) VALUES (?, 'Empleado', 1, 1, 1, ?, 3)",
         {k, lateness ? 1 : 0});
  if (lateness)
    for (int w = 0; w * 7 < o.days; ++w)
      exec(db, "INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (?, ?, ?, 0, ?)",
           {w + 1, QDateTime(kInicio.addDays(7 * w), QTime(0, 0)), QDateTime(kInicio.addDays(7 * w + 6), QTime(0, 0)),
            w + 1});
}

inline std::vector<Punch> generate(const Options& o, int latenessPct) {
  std::mt19937 rng(20240304);
  const auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Punch> out;
  out.reserve(size_t(o.employees) * o.days * 4);
  for (int d = 0; d < o.days; ++d)
    for (int k = 1; k <= o.employees; ++k) {
      const QDate day = kInicio.addDays(d);
      const auto at = [&](int minuteOfDay) {
        return QDateTime(day, QTime(minuteOfDay / 60, minuteOfDay % 60, between(0, 59)));
      };
      const bool late = latenessPct > 0 && between(1, 100) <= latenessPct;
      out.push_back({k, at(late ? between(8 * 60 + 12, 8 * 60 + 55) : between(7 * 60 + 5, 8 * 60 + 9)), 1});
      out.push_back({k, at(between(12 * 60 + 35, 13 * 60 + 25)), 2});
      out.push_back({k, at(between(13 * 60 + 35, 14 * 60 + 25)), 4});
      out.push_back({k, at(between(16 * 60 + 5, 18 * 60 + 55)), 3});
    }
  std::stable_sort(out.begin(), out.end(), [](const Punch& a, const Punch& b) { return a.when < b.when; });
  return out;
}

inline int scalar(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql) || !q.next()) fail(sql + ": " + q.lastError().text());
  return q.value(0).toInt();
}

inline void verify(QSqlDatabase db, const Options& o, size_t punches) {
  const int days = o.employees * o.days;
  if (scalar(db, "SELECT COUNT(*) FROM Checadas") != int(punches) ||
      scalar(db, "SELECT COUNT(*) FROM Checadas WHERE TipoChecada <= 0") != 0)
    fail("not every punch was stored with a slot");
  if (scalar(db, "SELECT COUNT(*) FROM Asistencia") != days ||
      scalar(db, "SELECT COUNT(*) FROM Asistencia WHERE StatusEntrada = 'S' AND StatusSalida = 'S' AND "
                 "StatusEntradaComida = 'S' AND StatusSalidaComida = 'S' AND MinutosTrabajados > 0") != days)
    fail("not every day is complete with its minutes");
}

// The writes alone: the entry inserts the row and its punch, each other punch
// inserts itself and fills its slot, the exit also writes the minutes; one
// transaction per `lote` punches (1: per punch).
class FloorRun {
 public:
  explicit FloorRun(QSqlDatabase db, int lote = 1) : db_(db), lote_(std::max(1, lote)) {}
  double run(const std::vector<Punch>& punches, size_t from, size_t to);

 private:
  QSqlDatabase db_;
  int lote_;
  QHash<qint64, int> rowOf;  // employee and day -> NumAsistencia, known from the generator
  int nextRow = 0;
  velora::attendance::StatementCache statements;
};

inline double FloorRun::run(const std::vector<Punch>& punches, size_t from, size_t to) {
  QSqlDatabase db = db_;
  QElapsedTimer t;
  t.start();
  try {
    for (size_t first = from; first < to; first += size_t(lote_)) {
      DbStep step(db, statements);
      for (size_t i = first; i < std::min(to, first + size_t(lote_)); ++i) {
        const Punch& p = punches[i];
        const qint64 key = qint64(p.clave) * 100000 + kInicio.daysTo(p.when.date());
        if (p.slot == 1) {
          rowOf.insert(key, ++nextRow);
          const QDateTime e(p.when.date(), QTime(8, 0));
          step.change("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClavePlan, ClaveHorario, "
                      "Entrada, Salida, EntradaComida, SalidaComida, Tolerancia, MinutosPorTrabajar, "
                      "MinutosParaComida, EntradaAntes, EntradaDespues, SalidaAntes, SalidaDespues, "
                      "EntradaComidaAntes, EntradaComidaDespues, SalidaComidaAntes, SalidaComidaDespues, Retardo, "
                      "RegistroEntrada, StatusEntrada) VALUES (:N, :K, :F, 0, 1, 1, :E, :X, :EC, :SC, 10, 540, 60, "
                      "60, 60, 60, 120, 30, 30, 30, 30, :R, :P, 'S')",
                      {{":N", nextRow},
                       {":K", p.clave},
                       {":F", p.when},
                       {":E", e},
                       {":X", e.addSecs(9 * 3600)},
                       {":EC", e.addSecs(5 * 3600)},
                       {":SC", e.addSecs(6 * 3600)},
                       {":R", std::max<qint64>(0, e.secsTo(p.when) / 60)},
                       {":P", p.when}});
        }
        step.change("INSERT INTO Checadas (NumChecada, ID, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa, "
                    "ID_ProgramaDia, ID_Proceso, Estacion, Serial, Modelo, IP) VALUES (GEN_ID(NumChecada, 1), :K, :P, "
                    ":T, 0, 0, 0, 0, 0, 1, 'BENCH0001', 'Terminal', '127.0.0.1')",
                    {{":K", p.clave}, {":P", p.when}, {":T", p.slot}});
        const int n = rowOf.value(key);
        if (p.slot == 2)
          step.change("UPDATE Asistencia SET RegistroEntradaComida = :P, StatusEntradaComida = 'S' WHERE "
                      "NumAsistencia = :N",
                      {{":P", p.when}, {":N", n}});
        if (p.slot == 4)
          step.change("UPDATE Asistencia SET RegistroSalidaComida = :P, StatusSalidaComida = 'S' WHERE "
                      "NumAsistencia = :N",
                      {{":P", p.when}, {":N", n}});
        if (p.slot == 3)
          step.change("UPDATE Asistencia SET RegistroSalida = :P, StatusSalida = 'S', MinutosDeComida = 60, "
                      "MinutosTrabajados = 540, TiempoExtra = 0, TiempoExtraAutorizado = 0, Retardo = 0 WHERE "
                      "NumAsistencia = :N",
                      {{":P", p.when}, {":N", n}});
      }
      step.commit();
    }
  } catch (const DbError& e) {
    fail("floor: " + e.text);
  }
  return t.nsecsElapsed() / 1e9;
}

}  // namespace velora::bench
