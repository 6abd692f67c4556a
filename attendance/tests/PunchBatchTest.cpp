// Registration in batches against the same punches registered one at a
// time (ExisteChecada, then RegistraChecada, as the callers did): the same
// rows of Checadas, Asistencia and Incidencias, the same messages, status
// texts and log lines, whatever the batch size, with and without a punch
// the database refuses.
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <algorithm>

#include "attendance/PunchEngine.h"
#include "platform/Clock.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::testing;

const QDate kLunes(2024, 3, 4);

// Everything a run leaves behind.
struct Resultado {
  QStringList checadas, asistencia, incidencias, mensajes, estados, bitacora;
  std::vector<DestinoChecada> destinos;
};

class PunchBatchTest : public ::testing::Test {
 protected:
  // The log's time stamps stay the same from run to run.
  PunchBatchTest() {
    velora::setNowHook([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 30)); });
  }
  ~PunchBatchTest() override { velora::setNowHook({}); }

  void SetUp() override {
    AttendanceFixture::standard(f, kLunes);
    // 1: lateness control, a sanction for every second late arrival of the week.
    f.exec("UPDATE Empleados SET ControlDeRetardos = 1, NumeroDeRetardos = 2, PeriodoRetardos = 0 WHERE "
           "ClaveEmpleado = 1");
    f.period(QDateTime(kLunes, QTime(0, 0)), QDateTime(kLunes.addDays(6), QTime(0, 0)), 0);
    // 2: a shift with an automatic exit at 17:00.
    ShiftSpec automatica;
    automatica.clave = 6;
    automatica.salidaAutomatica = 1;
    f.shift(automatica);
    on(2, 6);
    // 3: an open shift (minimum stay), 4: no plan day at all, 5: the night shift.
    on(3, 3);
    f.plan(4).employee({.clave = 4, .plan = 4});
    on(5, 2);
    // 6: a plan that detects its shift among two calendars.
    const auto [manana, tarde] = AttendanceFixture::detectionShifts(7, 8);
    std::vector<std::pair<int, int>> mananas, tardes;
    for (int d = 1; d <= 7; ++d) mananas.push_back({d, 7}), tardes.push_back({d, 8});
    f.shift(manana).shift(tarde).calendar(10, mananas).calendar(11, tardes);
    f.plan(6, true).calendarGroup(6, {10, 11}).planDays(6, kLunes, kLunes.addDays(6), 7, 10);
    f.employee({.clave = 6, .plan = 6});

    for (const char* g : {"NumChecada", "NumAsistencia", "NumIncidencia"})
      generadores[g] = scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g)).toLongLong();

    // The punches as a terminal would deliver them, in time order.
    for (int d = 0; d < 5; ++d) {
      const QDate dia = kLunes.addDays(d);
      const int tarde[] = {15, 20, -5, 30, 40};  // minutes after 08:00 of employee 1's entries
      add(1, QDateTime(dia, QTime(8, 0)).addSecs(tarde[d] * 60 + 7));
      add(1, at(dia, 13, 2, 11));
      add(1, at(dia, 14, 1, 12));
      add(1, at(dia, 17, 6, 13));
      add(2, at(dia, 7, 58, 21));
      add(3, at(dia, 9, 0, 31));
      add(3, at(dia, 9, 2, 32));  // shorter than the minimum stay
      add(3, at(dia, 18, 0, 33));
      add(4, at(dia, 8, 0, 41));  // no plan: kept unfiled, said
      add(5, at(dia, 21, 55, 51));
      add(5, at(dia.addDays(1), 6, 5, 52));
      add(6, at(dia, 13, 50, 16));
      add(6, at(dia, 22, 5, 17));
    }
    add(1, at(kLunes, 13, 2, 11));     // the terminal holds it twice
    add(2, at(kLunes, 17, 0, 0));      // the automatic exit stored it
    add(1, at(kLunes.addDays(2), 13, 0, 0));  // stored before the run
    add(0, at(kLunes, 9, 0));          // no employee
    std::stable_sort(entrada.begin(), entrada.end(),
                     [](const ChecadaPorRegistrar& a, const ChecadaPorRegistrar& b) { return a.fecha < b.fecha; });
  }

  void on(int clave, int shift) {
    f.plan(clave).planDays(clave, kLunes, kLunes.addDays(7), shift);
    f.employee({.clave = clave, .plan = clave});
  }
  void add(int clave, const QDateTime& fecha) {
    ChecadaPorRegistrar c;
    c.clave = clave;
    c.fecha = fecha;
    c.origen.Serial = "SERIE";
    c.origen.IP = "127.0.0.1";
    c.origen.Estacion = 3;
    c.origen.Verificacion = clave % 3;
    c.origen.ID_Proceso = 9;
    c.origenNumero = OrigenTerminal;
    entrada.push_back(c);
  }
  QVariant scalar(const QString& sql) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
    return q.value(0);
  }
  QStringList dump(const QString& sql, const QStringList& sin = {}) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    QStringList out;
    while (q.next()) {
      QStringList row;
      for (int i = 0; i < q.record().count(); ++i)
        if (!sin.contains(q.record().fieldName(i), Qt::CaseInsensitive)) row << q.value(i).toString();
      out << row.join('|');
    }
    return out;
  }
  QStringList logLines() const {
    QFile file(env.programFolder() + "Bitacora/Bitacora.txt");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }

  // Empty tables and the generators where they stood, then the punch stored
  // before every run.
  void vacia() {
    for (const char* t : {"Checadas", "Asistencia", "Incidencias"}) f.exec(QStringLiteral("DELETE FROM %1").arg(t));
    for (const auto& [g, v] : generadores) f.exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(g).arg(v));
    RecordingContext antes(db);
    ASSERT_TRUE(RegistraChecada(antes.contexto, 1, TRecordTerminal::RegistroManual(), OrigenOtro,
                                at(kLunes.addDays(2), 13, 0, 0)));
  }

  // tamano 0: one at a time, as the callers registered before. `antes`
  // runs once the tables are ready.
  Resultado corre(int tamano, const std::function<void()>& antes = {}) {
    vacia();
    if (antes) antes();
    const int desde = logLines().size();
    RecordingContext rc(db);
    Resultado r;
    if (tamano == 0) {
      for (const ChecadaPorRegistrar& c : entrada) {
        if (ExisteChecada(rc.contexto, c.clave, c.fecha)) {
          r.destinos.push_back(DestinoChecada::Existente);
          continue;
        }
        r.destinos.push_back(RegistraChecada(rc.contexto, c.clave, c.origen, c.origenNumero, c.fecha)
                                 ? DestinoChecada::Registrada
                                 : DestinoChecada::NoRegistrada);
      }
    } else {
      RegistroEnLotes::Opciones o;
      o.tamano = tamano;
      o.milisegundos = 600000;
      RegistroEnLotes lotes(rc.contexto, standardPunchEngine(), o);
      lotes.destino = [&](const ChecadaPorRegistrar&, DestinoChecada d) { r.destinos.push_back(d); };
      for (const ChecadaPorRegistrar& c : entrada) EXPECT_TRUE(lotes.agrega(c));
      EXPECT_TRUE(lotes.termina());
    }
    r.checadas = dump("SELECT * FROM Checadas ORDER BY NumChecada", {"FechaEnvio"});
    r.asistencia = dump("SELECT * FROM Asistencia ORDER BY NumAsistencia");
    r.incidencias = dump("SELECT * FROM Incidencias ORDER BY NumIncidencia", {"FechaAplico"});
    r.mensajes = rc.mensajes.lines;
    r.estados = rc.estado.texts;
    r.bitacora = logLines().mid(desde);
    rc.contexto.Sentencias.reset();
    return r;
  }

  // The rows as they are, or without their keys (a batch rolled back
  // spends generator values, which no rollback returns).
  static QStringList filas(QStringList rows, bool claves) {
    if (!claves)
      for (QString& r : rows) r = r.section('|', 1);
    return rows;
  }
  void iguales(const Resultado& a, const Resultado& b, bool claves = true) {
    EXPECT_EQ(filas(a.checadas, claves), filas(b.checadas, claves));
    EXPECT_EQ(filas(a.asistencia, claves), filas(b.asistencia, claves));
    EXPECT_EQ(filas(a.incidencias, claves), filas(b.incidencias, claves));
    EXPECT_EQ(a.mensajes, b.mensajes);
    EXPECT_EQ(a.estados, b.estados);
    EXPECT_EQ(a.bitacora, b.bitacora);
    EXPECT_TRUE(a.destinos == b.destinos);
  }

  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f{db};
  std::vector<ChecadaPorRegistrar> entrada;
  std::map<QString, qint64> generadores;
};

TEST_F(PunchBatchTest, BatchesOfAnySizeLeaveWhatOneAtATimeLeaves) {
  const Resultado uno = corre(0);
  // The input reaches every way the engine has to file, say and sanction.
  ASSERT_EQ(uno.mensajes.filter("Sin Plan de Asistencia").size(), 5);
  ASSERT_EQ(uno.mensajes.filter(QString::fromUtf8("no cumple con la estancia mínima")).size(), 5);
  ASSERT_EQ(std::count(uno.destinos.begin(), uno.destinos.end(), DestinoChecada::Existente), 3);
  ASSERT_EQ(std::count(uno.destinos.begin(), uno.destinos.end(), DestinoChecada::NoRegistrada), 1);
  ASSERT_EQ(uno.incidencias.size(), 2u);
  ASSERT_EQ(uno.checadas.size(), entrada.size() - 4 + 5 + 1);  // the automatic exits, the earlier punch
  for (int tamano : {1, 2, 7, 1000}) {
    SCOPED_TRACE(tamano);
    iguales(corre(tamano), uno);
  }
}

TEST_F(PunchBatchTest, APunchTheDatabaseRefusesFailsAloneWithItsOwnLines) {
  f.refusePunch(3, at(kLunes.addDays(1), 9, 0, 31));
  const Resultado uno = corre(0);
  ASSERT_EQ(uno.mensajes.filter("Error actualizar la asistencia: ").size(), 1);
  ASSERT_EQ(uno.bitacora.filter("|Registro Asistencia|Error actualizar la asistencia").size(), 1)
      << uno.bitacora.join('\n').toStdString();
  iguales(corre(7), uno, false);
  iguales(corre(1000), uno, false);
  f.acceptPunches();
}

TEST_F(PunchBatchTest, AFailureThatPassesIsHealedWhenTheBatchRunsAgain) {
  const Resultado uno = corre(0);
  const Resultado otra = corre(1000, [this] { env.failNextWrite("Asistencia"); });
  EXPECT_EQ(otra.checadas.size(), uno.checadas.size());
  EXPECT_TRUE(otra.bitacora.filter("Error").isEmpty()) << otra.bitacora.join('\n').toStdString();
  EXPECT_EQ(otra.asistencia.size(), uno.asistencia.size());
}

}  // namespace
