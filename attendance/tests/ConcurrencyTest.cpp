// The engine beside a second user: a row another connection holds, and two
// connections registering the same punches at once, registration by
// registration and in batches. Each connection lives on the thread that made
// it, as the database client requires.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "attendance/PunchEngine.h"
#include "core/Esquema.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using namespace velora::testing;
using Clock = std::chrono::steady_clock;

const QDate kLunes(2024, 3, 4);

// A connection of its own, opened and closed on the calling thread.
template <class Body>
void withConnection(TestEnv& env, const QString& name, Body body) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setHostName(env.server());
    if (env.port() > 0) db.setPort(env.port());
    db.setDatabaseName(env.databasePath());
    db.setUserName(TestEnv::user());
    db.setPassword(TestEnv::password());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
      ADD_FAILURE() << db.lastError().text().toStdString();
    } else {
      body(db);
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
}

// The parameter: registrations in batches (RegistroEnLotes) rather than one
// at a time.
class ConcurrencyTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AttendanceFixture::standard(f, kLunes); }

  // Registers the punches unless stored, as the callers do; how many were
  // handed on and not stored.
  static int registra(TContextoChecada& ctx, const std::vector<std::pair<int, QDateTime>>& punches) {
    int fallidas = 0;
    const TRecordTerminal origen = TRecordTerminal::RegistroManual();
    if (!GetParam()) {
      for (const auto& [clave, when] : punches)
        if (!ExisteChecada(ctx, clave, when) && !RegistraChecada(ctx, clave, origen, OrigenTerminal, when))
          ++fallidas;
      return fallidas;
    }
    RegistroEnLotes::Opciones o;
    o.tamano = 20;
    RegistroEnLotes lotes(ctx, standardPunchEngine(), o);
    lotes.destino = [&](const ChecadaPorRegistrar&, DestinoChecada d) { fallidas += d == DestinoChecada::NoRegistrada; };
    for (const auto& [clave, when] : punches) lotes.agrega({clave, when, origen, OrigenTerminal});
    lotes.termina();
    return fallidas;
  }
  bool registra(const QDateTime& when) { return registra(rc.contexto, {{1, when}}) == 0; }

  // Two downloads of the same punches at once, each asking first whether a
  // punch is stored, as the download does: every punch is stored once, none
  // is lost, and every day is whole.
  void carrera() {
    constexpr int kEmployees = 50;
    for (int k = 2; k <= kEmployees; ++k) f.employee({k, 1});
    std::vector<std::pair<int, QDateTime>> punches;
    for (int k = 1; k <= kEmployees; ++k)
      for (const QTime& t : {QTime(8, 1, 7), QTime(13, 2, 9), QTime(14, 3, 11), QTime(17, 4, 13)})
        punches.push_back({k, QDateTime(kLunes, t)});
    std::stable_sort(punches.begin(), punches.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_EQ(punches.size(), 200u);

    std::atomic<int> failed{0};
    const auto download = [&](const QString& name) {
      withConnection(env, name, [&](QSqlDatabase c) {
        RecordingContext own(c);
        failed += registra(own.contexto, punches);
        own.contexto.Sentencias.reset();
      });
    };
    std::thread a(download, QStringLiteral("descarga-a"));
    std::thread b(download, QStringLiteral("descarga-b"));
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0) << log().toStdString();

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT ID, Fecha FROM Checadas"));
    std::set<std::pair<int, QDateTime>> seen;
    int rows = 0;
    while (q.next()) {
      ++rows;
      seen.insert({q.value(0).toInt(), FechaSinZona(q.value(1).toDateTime())});
    }
    EXPECT_EQ(rows, 200) << "each punch once";
    for (const auto& [clave, when] : punches) EXPECT_TRUE(seen.count({clave, FechaSinZona(when)})) << clave;
    for (int k = 1; k <= kEmployees; ++k) {
      const auto days = readAsistencia(db, k);
      ASSERT_EQ(days.size(), 1u) << k;
      const AsistenciaRow& d = days[0];
      EXPECT_TRUE(d.completo() && d.StatusEntradaComida == "S" && d.StatusSalidaComida == "S") << k;
      EXPECT_GT(d.MinutosTrabajados, 0) << k;
    }
  }

  QString log() const {
    QFile file(env.programFolder() + "Bitacora/Bitacora.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Another user changes the day row and keeps the change uncommitted for
  // `ms`, then commits it.
  std::thread holdRow(int numAsistencia, int ms, std::atomic<bool>& holding) {
    return std::thread([this, numAsistencia, ms, &holding] {
      withConnection(env, QStringLiteral("otro-usuario"), [&](QSqlDatabase db) {
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE Asistencia SET Modificado = 1 WHERE NumAsistencia = %1")
                               .arg(numAsistencia)))
            << q.lastError().text().toStdString();
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        db.commit();
      });
      holding = true;
    });
  }

  TestEnv env;
  QSqlDatabase db = env.database();
  AttendanceFixture f{db};
  RecordingContext rc{db};
};

TEST_P(ConcurrencyTest, ARowHeldByAnotherUserDelaysThePunchButNeverLosesIt) {
  ASSERT_TRUE(registra(at(kLunes, 8, 0)));
  const int row = readAsistencia(db, 1).at(0).NumAsistencia;

  // Released while the registration waits: stored once the row is free.
  std::atomic<bool> holding{false};
  std::thread other = holdRow(row, 3000, holding);
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto t0 = Clock::now();
  EXPECT_TRUE(registra(at(kLunes, 13, 0))) << rc.mensajes.lines.join('\n').toStdString();
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(2500)) << "it waited for the other user";
  other.join();
  EXPECT_EQ(readAsistencia(db, 1)[0].StatusEntradaComida, "S");
  EXPECT_EQ(readChecadas(db, 1).size(), 2u);
  EXPECT_TRUE(rc.mensajes.lines.isEmpty());

  // Held past every retry: not stored, reported as the failed write it is,
  // and stored by the next run once the row is free.
  holding = false;
  other = holdRow(row, 12000, holding);
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(registra(at(kLunes, 14, 0)));
  EXPECT_EQ(readChecadas(db, 1).size(), 2u) << "nothing of the failed registration stays";
  EXPECT_TRUE(log().contains("|Registro Asistencia|Error actualizar la asistencia|Error: |")) << log().toStdString();
  ASSERT_EQ(rc.mensajes.lines.size(), 1);
  EXPECT_TRUE(rc.mensajes.lines[0].startsWith("Error actualizar la asistencia: "));
  other.join();
  EXPECT_TRUE(registra(at(kLunes, 14, 0)));
  EXPECT_EQ(readAsistencia(db, 1)[0].StatusSalidaComida, "S");
}

TEST_P(ConcurrencyTest, TwoConnectionsRacingTheSamePunchesStoreEachOnce) { carrera(); }

// A database made before the unique punch key, with duplicates: the upgrade
// keeps the punch its day row files, removes the others (logged) and adds
// the key; then racing connections store each punch once there too.
TEST_P(ConcurrencyTest, AnOlderDatabaseWithDuplicatesIsUpgradedAndThenKeepsRacingPunchesOnce) {
  f.exec("DROP INDEX IX_Checadas_Fecha");
  ASSERT_TRUE(RegistraChecada(rc.contexto, 1, TRecordTerminal::RegistroManual(), OrigenTerminal, at(kLunes, 7, 58)));
  const QDateTime entrada = at(kLunes, 7, 58);
  const QDateTime suelta = at(kLunes.addDays(1), 11, 0);
  // A second registration of the entry, stored without a slot before it;
  // and a punch no day row files, stored twice.
  for (const auto& [when, tipo] : {std::pair{entrada, 0}, {suelta, 0}, {suelta, 3}})
    f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha, TipoChecada) VALUES (GEN_ID(NumChecada, 1), 1, ?, ?)",
           {when, tipo});
  // The unfiled copy of the entry is the first stored.
  f.exec("UPDATE Checadas SET NumChecada = -NumChecada WHERE Fecha = ? AND TipoChecada = 0", {entrada});
  const auto filas = [&](const QDateTime& when) {
    std::set<std::pair<int, int>> out;  // number, slot code
    for (const ChecadaRow& c : readChecadas(db, 1))
      if (c.Fecha == when) out.insert({c.NumChecada, c.TipoChecada});
    return out;
  };
  const auto antesEntrada = filas(entrada), antesSuelta = filas(suelta);
  ASSERT_EQ(antesEntrada.size(), 2u);
  ASSERT_EQ(antesSuelta.size(), 2u);
  rc.contexto.Sentencias.reset();

  QString error;
  ASSERT_TRUE(esquema::AseguraLlaveChecadas(db, &error)) << error.toStdString();
  EXPECT_EQ(filas(entrada), (std::set<std::pair<int, int>>{*antesEntrada.rbegin()}));  // the filed one, slot 1
  EXPECT_EQ(filas(entrada).begin()->second, SlotEntrada);
  EXPECT_EQ(filas(suelta), (std::set<std::pair<int, int>>{*antesSuelta.begin()}));  // the first stored
  EXPECT_EQ(QString(log()).count("|Actualiza DB|Checada duplicada eliminada|Empleado: 1 Fecha: "), 2) << log().toStdString();
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CHECADAS_FECHA'") && q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
  // Nothing more to do the next time.
  ASSERT_TRUE(esquema::AseguraLlaveChecadas(db, &error));
  EXPECT_EQ(QString(log()).count("Llave única"), 1);

  f.exec("DELETE FROM Checadas");
  f.exec("DELETE FROM Asistencia");
  carrera();
}

INSTANTIATE_TEST_SUITE_P(Registro, ConcurrencyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "EnLotes" : "UnaPorUna"; });

}  // namespace
