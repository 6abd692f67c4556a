// The download of terminals' attendance logs into the punch engine, against
// simulated terminals and a real database: which records are kept, the
// bookkeeping of each outcome, and that no dropped link, stop, failed write
// or rerun loses or doubles a punch.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "platform/Bitacora.h"
#include "platform/ProgramFolder.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/TerminalSession.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::AttendanceFixture;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;

namespace {

// A Monday early in its month. The tests go at most six days past it, so their dates stay inside
// March, where one day more is exactly 86400 more in the packed stamp.
const QDate kLunes(2024, 3, 4);

// Packs a date and time into the terminal's number. Every month takes 31 day slots whatever its
// length, so this is no count of real seconds, and it can express a 31 February. For 2024-03-04
// 07:58:12 the month index is 24 * 12 + 2 = 290, the day index 290 * 31 + 3 = 8993 and the stamp
// 8993 * 86400 + 28692 = 777023892. A year before 2000 would go negative and wrap in the cast.
uint32_t stamp(const QDate& d, int h, int mi, int s) {
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 + h * 3600 + mi * 60 + s);
}
// Gives the user twice, as text and as number. atoi skips leading blanks and returns 0 where no
// digits start the text, so " 2 " gets pin 2 and "abc" pin 0, while the id keeps the text
// untouched for the download to judge.
sim::AttRecord rec(const std::string& user, const QDate& d, int h, int mi, int s, int verify = 1, int work = 0) {
  sim::AttRecord r;
  r.id = user;
  r.pin = uint32_t(std::atoi(user.c_str()));
  r.stamp = stamp(d, h, mi, s);
  r.verify = uint8_t(verify);
  r.workCode = uint32_t(work);
  return r;
}

// A recording message sink and status sink.
struct Sinks : MessageSink, StatusSink {
  QStringList lines, status;
  void append(const QString& l) override { lines << l; }
  void setText(const QString& t) override { status << t; }
};

// Holds what one test needs. A test adds stations with terminal(), downloads one with read(), then
// compares rows(), punches() and logLines() with what it expects. The constructor prepares
// employees before any download, among them employee 3, whose plan has no days.
struct World {
  explicit World(velora::testing::DbAccess access = velora::testing::DbAccess::Embedded) : env(access) {
    AttendanceFixture f(db);
    AttendanceFixture::standard(f, kLunes);
    f.employee({.clave = 2, .plan = 1});
    f.plan(2).employee({.clave = 3, .plan = 2});  // a plan without days
    descarga.todos = true;
  }
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  // Pins the clock, so log lines and booked times can be compared literally. 14 March 2024 is a
  // Thursday, hence the Dia 4 expected in ProgramaTerminal.
  velora::testing::FixedNow now{QDateTime(QDate(2024, 3, 14), QTime(9, 30, 0))};
  RecordingFactory sdk;
  Sinks sinks;
  // Held by pointer so that the references terminal() hands out stay valid when the vector grows.
  // The index is the order of adding, not the station number.
  std::vector<std::unique_ptr<sim::Terminal>> terminals;
  // Uses its own named database connection, while the tests look at the outcome through db. It
  // keeps pointers to sinks, so it must stay declared after them: members are destroyed in reverse
  // order and the download goes first.
  DescargaRegistros descarga{env.database("descarga"), standardPunchEngine(), &sinks, &sinks};
  int IDProgramaDia = 1;

  // The endpoints are static in CTarkoEM and outlive the World, so without this the next test
  // would still find addresses leading to terminals that are gone.
  ~World() { CTarkoEM::clearEndpoints(); }

  // A terminal at 127.0.0.<station> holding the records.
  sim::Terminal& terminal(int station, std::vector<sim::AttRecord> records, bool textId = true,
                          const QString& storedKey = {}, uint32_t key = 0) {
    sim::Options o;
    o.profile = textId ? sim::Profile::textId() : sim::Profile::blackAndWhite();
    // key is what the terminal demands and storedKey what its row in Terminales offers. Giving a
    // key without the matching storedKey makes a terminal that refuses the download.
    o.profile.key = key;
    o.profile.serialNumber = "SERIE" + std::to_string(station);
    terminals.push_back(std::make_unique<sim::Terminal>(o));
    terminals.back()->withState([&](sim::TerminalState& s) {
      sim::putAttendance(s, records, textId ? sim::AttForm::TextId : sim::AttForm::Compact);
      return 0;
    });
    // The download dials ip(station) at the usual terminal port; this entry leads that address to
    // the port the simulated terminal really listens on, so several stations can exist side by
    // side on one machine.
    CTarkoEM::setEndpoint(ip(station), kPuertoTerminal, "127.0.0.1", terminals.back()->port());
    QSqlQuery q(db);
    q.prepare("INSERT INTO Terminales (Estacion, IP, Password) VALUES (:e, :ip, :p)");
    q.bindValue(":e", station);
    q.bindValue(":ip", ip(station));
    q.bindValue(":p", storedKey);
    EXPECT_TRUE(q.exec());
    return *terminals.back();
  }
  static QString ip(int station) { return QStringLiteral("127.0.0.%1").arg(station); }

  struct Salida {
    int codigo, leidos, nuevos;
    bool errores;
    DetalleLectura detalle;
    QString texto() const { return TextoLectura(codigo, leidos, nuevos, errores, detalle); }
  };
  // Runs one download and gathers its return code, the three output arguments and detalle(). The
  // detail is fetched right after the call because it belongs to the descarga object, which the
  // next read uses again.
  Salida read(int station) {
    Salida s{};
    s.codigo = descarga.LeeAttLogs(ip(station), station, IDProgramaDia, s.leidos, s.nuevos, s.errores);
    s.detalle = descarga.detalle();
    return s;
  }
  QList<QVariantList> rows(const QString& sql) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql));
    QList<QVariantList> out;
    while (q.next()) {
      QVariantList r;
      for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
      out << r;
    }
    return out;
  }
  // Every stored punch as "employee date-time".
  QStringList punches() {
    QStringList out;
    for (const auto& r : rows("SELECT ID, Fecha FROM Checadas ORDER BY ID, Fecha"))
      out << r[0].toString() + ' ' + r[1].toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    return out;
  }
  // Returns the whole log file, or an empty list while it does not exist. Tests that check fresh
  // lines note the size before a run and take mid(before) afterwards.
  QStringList logLines() const {
    QFile f(velora::programFolder() + "Bitacora/Bitacora.txt");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
};

// The time pinned by World::now, in the form the log writes it.
const QString kStamp = "2024/03/14 09:30:00";

TEST(Download, RecordsAreKeptFilteredAndRegisteredOnceWithTheirOrigin) {
  World w;
  const QDate mar = kLunes.addDays(1);
  // Of the ten records, counting the impossible date added below, six are new punches. The
  // repeated 07:58:12 and user "0" drop out silently, while "abc" and the impossible date are
  // logged and make up Omitidos 2. The id " 2 " counts as employee 2.
  w.terminal(4, {rec("1", kLunes, 7, 58, 12, 1, 5), rec("1", kLunes, 13, 1, 30), rec("1", kLunes, 7, 58, 12, 1, 5),
                 rec("abc", kLunes, 8, 0, 0), rec("0", kLunes, 8, 0, 0), rec("2", QDate(2024, 2, 1), 8, 0, 0),
                 rec("2", mar, 8, 3, 0, 15, 2), rec("3", mar, 9, 0, 0), rec(" 2 ", mar, 17, 2, 0)});
  // A 31 February the terminal's clock can hold.
  w.terminals[0]->withState([](sim::TerminalState& s) {
    auto records = s.records.attendance;
    sim::AttRecord bad = rec("2", QDate(2024, 2, 1), 8, 0, 0);
    // Built by hand because QDate cannot hold this day: month index 24 * 12 + 1 is February 2024
    // and day index 30 is the 31st, at 08:00.
    bad.stamp = uint32_t((((24 * 12) + 1) * 31 + 30) * 86400 + 8 * 3600);
    records.push_back(bad);
    sim::putAttendance(s, records, sim::AttForm::TextId);
    return 0;
  });
  const int before = w.logLines().size();
  const auto s = w.read(4);
  // The records dropped with a log line are counted on the row.
  EXPECT_EQ(s.texto(), QString::fromUtf8("OK. Leidos: 10 Nuevos: 6 Omitidos: 2 (consulte la bitácora)"));
  EXPECT_EQ(w.punches(), QStringList({"1 2024-03-04 07:58:12", "1 2024-03-04 13:01:30", "2 2024-02-01 08:00:00",
                                      "2 2024-03-05 08:03:00", "2 2024-03-05 17:02:00", "3 2024-03-05 09:00:00"}));
  const QStringList log = w.logLines().mid(before);
  EXPECT_TRUE(log.contains(kStamp + QString::fromUtf8("|Lectura de Registros Manual|4|127.0.0.4|Usuario no numérico: abc")))
      << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(kStamp + QString::fromUtf8(
                                        "|Lectura de Registros Manual|4|127.0.0.4|Error: Fecha no válida: 2024-02-31 08:00:00")))
      << log.join('\n').toStdString();

  // Each punch carries its terminal, run and process; the unplanned
  // employee's punch is stored without a slot.
  EXPECT_EQ(w.rows("SELECT ID, TipoChecada, Verificacion, WorkCode, Serial, IP, Estacion, ID_Programa, "
                   "ID_ProgramaDia, ID_Proceso FROM Checadas WHERE ID IN (2, 3) AND Fecha > '2024-03-05' ORDER BY ID, Fecha")[0],
            (QVariantList{2, 1, 15, 2, "SERIE4", "127.0.0.4", 4, 0, 1, 1}));
  EXPECT_EQ(w.rows("SELECT TipoChecada FROM Checadas WHERE ID = 3"), (QList<QVariantList>{{0}}));
  // One row for each run. Over these tests Status is 1 for a finished download, 0 for a failed
  // read or an empty terminal, 2 for no connection and 4 for a refused key. The model is tested
  // just for not being empty.
  EXPECT_EQ(w.rows("SELECT ID_Proceso, ID_Programa, ID_ProgramaDia, TipoProceso, TipoEjecucion, Intentos, Status, "
                   "Estacion, IP, Serial, IIF(Modelo = '', 0, 1) FROM Procesos"),
            (QList<QVariantList>{{1, 0, 1, 2, 0, 1, 1, 4, "127.0.0.4", "SERIE4", 1}}));
  EXPECT_EQ(w.rows("SELECT ID_Programa, Estacion, TipoProceso, Dia, Hora FROM ProgramaTerminal"),
            (QList<QVariantList>{{0, 4, 2, 4, QDateTime(QDate(2024, 3, 14), QTime(9, 30))}}));
  // The terminal's log is left as it was.
  EXPECT_EQ(w.terminals[0]->withState([](sim::TerminalState& st) { return st.records.attendance.size(); }), 10u);

  // The same terminal again: everything read, nothing new.
  w.IDProgramaDia = 2;
  // The rerun reads the terminal's whole log again, and the stored punches keep it from adding
  // any. The two unusable records are counted as omitted once more, since nothing about them was
  // stored.
  EXPECT_EQ(w.read(4).texto(), QString::fromUtf8("OK. Leidos: 10 Nuevos: 0 Omitidos: 2 (consulte la bitácora)"));
  EXPECT_EQ(w.punches().size(), 6);
  EXPECT_EQ(w.rows("SELECT ID_Proceso, Status FROM Procesos ORDER BY 1"), (QList<QVariantList>{{1, 1}, {2, 1}}));
}

TEST(Download, TheRangeHoldsWholeDaysAndCompactTerminalsGiveNoSeconds) {
  World w;
  w.descarga.todos = false;
  // The range runs from 5 March 00:00:00 to 6 March 23:59:59.999. The four records sit right at
  // its edges: the one a second before it and the one at midnight after it must drop out, the two
  // on its first and last second must stay. Leidos still counts all four.
  w.descarga.desde = QDateTime(kLunes.addDays(1), QTime(0, 0), Qt::UTC);
  w.descarga.hasta = QDateTime(kLunes.addDays(2), QTime(23, 59, 59, 999), Qt::UTC);
  w.terminal(5, {rec("1", kLunes, 23, 59, 59), rec("1", kLunes.addDays(1), 0, 0, 0),
                 rec("1", kLunes.addDays(2), 23, 59, 59), rec("1", kLunes.addDays(3), 0, 0, 0)});
  EXPECT_EQ(w.read(5).texto(), QString("OK. Leidos: 4 Nuevos: 2"));
  EXPECT_EQ(w.punches(), QStringList({"1 2024-03-05 00:00:00", "1 2024-03-06 23:59:59"}));

  // Without seconds two punches of one minute are one.
  w.descarga.todos = true;
  w.terminal(6, {rec("2", kLunes, 8, 0, 10), rec("2", kLunes, 8, 0, 50), rec("2", kLunes, 17, 1, 5)}, false);
  // The compact form loses the seconds, so 08:00:10 and 08:00:50 both arrive as 08:00:00 and the
  // second is a duplicate: three read, two new.
  EXPECT_EQ(w.read(6).texto(), QString("OK. Leidos: 3 Nuevos: 2"));
  EXPECT_EQ(w.punches().filter(QRegularExpression("^2 ")),
            QStringList({"2 2024-03-04 08:00:00", "2 2024-03-04 17:01:00"}));
}

TEST(Download, UnreachedRefusedAndEmptyTerminalsAreBookedAndUntouched) {
  World w;
  // The terminal demands key 1234 but its row stores an empty password, so the connection is
  // refused.
  w.terminal(7, {rec("1", kLunes, 8, 0, 0)}, true, "", 1234);
  w.terminal(8, {});
  // Nobody listens at .9.
  CTarkoEM::setEndpoint(World::ip(9), kPuertoTerminal, "127.0.0.1", 1);

  EXPECT_EQ(w.read(7).codigo, kLecturaProtegida);
  EXPECT_EQ(w.sinks.status.last(), QString("Terminal protegida por password de seguridad"));
  // A terminal that refused the connection must not have been locked for its users. The opposite
  // is checked for the empty terminal 8, which was reached and has to be enabled again even though
  // there was nothing to read.
  EXPECT_FALSE(w.sdk.trace().contains("EnableDevice(1,false)"));
  EXPECT_EQ(w.read(9).codigo, kLecturaSinConexion);
  EXPECT_TRUE(w.sinks.status.last().startsWith(QString::fromUtf8("No se pudo establecer la conexión con la terminal Código de Error: ")));
  w.sdk.clearTrace();
  EXPECT_EQ(w.read(8).codigo, kLecturaSinRegistros);
  EXPECT_TRUE(w.sdk.trace().contains("EnableDevice(1,true)"));
  EXPECT_EQ(w.rows("SELECT Estacion, Status, Modelo, Serial FROM Procesos WHERE Estacion <> 8 ORDER BY ID_Proceso"),
            (QList<QVariantList>{{7, 4, "", ""}, {9, 2, "", ""}}));
  // Terminal 8 is booked as process 3 because it was read last, after 7 and 9. It has a serial,
  // since it was reached; the other two rows stay without model and serial.
  EXPECT_EQ(w.rows("SELECT ID_Proceso, Status, Serial FROM Procesos WHERE Estacion = 8"),
            (QList<QVariantList>{{3, 0, "SERIE8"}}));
  // ProgramaTerminal names only the station that was really reached; the failed attempts at 7 and
  // 9 leave no entry there.
  EXPECT_EQ(w.rows("SELECT Estacion FROM ProgramaTerminal"), (QList<QVariantList>{{8}}));
  EXPECT_TRUE(w.punches().isEmpty());
  EXPECT_EQ(TextoLectura(kLecturaProtegida, 0, 0, false), QString("Terminal Protegida por password"));
  EXPECT_EQ(TextoLectura(kLecturaSinConexion, 0, 0, false), QString::fromUtf8("Sin conexión"));
  EXPECT_EQ(TextoLectura(kLecturaSinRegistros, 0, 0, false), QString("No hay registros por leer"));
  // A code outside the known ones falls back to the bare word.
  EXPECT_EQ(TextoLectura(-7, 0, 0, false), QString("Error"));
}

// Two employees on three days, with the day index as the seconds: the record for employee 2 on the
// second day is 07:56:01. The list runs day by day, whereas kSix below is sorted by employee, as
// punches() returns it.
std::vector<sim::AttRecord> six() {
  std::vector<sim::AttRecord> r;
  for (int d = 0; d < 3; ++d) {
    r.push_back(rec("1", kLunes.addDays(d), 7, 55, d));
    r.push_back(rec("2", kLunes.addDays(d), 7, 56, d));
  }
  return r;
}
const QStringList kSix = {"1 2024-03-04 07:55:00", "1 2024-03-05 07:55:01", "1 2024-03-06 07:55:02",
                          "2 2024-03-04 07:56:00", "2 2024-03-05 07:56:01", "2 2024-03-06 07:56:02"};

TEST(Download, ADroppedLinkOrAFailingWalkRegistersNothingAndTheNextRunAllOnce) {
  World w;
  sim::Terminal& t = w.terminal(10, six());
  // The fetch: the terminal stops answering the command that fetches the
  // log (learnt from a first fetch).
  int fetch = -1;
  {
    CTarkoEM probe;
    ASSERT_TRUE(probe.Connect_Net(World::ip(10), kPuertoTerminal));
    // Remembers where the log of the terminal ends after connecting, so that the first request
    // behind this point is the one ReadGeneralLogData sent. The probe ends with its block, before
    // the download connects.
    const std::size_t from = t.log().size();
    ASSERT_TRUE(probe.ReadGeneralLogData(1));
    const auto entries = t.log();
    for (std::size_t i = from; i < entries.size() && fetch < 0; ++i)
      if (entries[i].kind == sim::LogEntry::Request) fetch = entries[i].code;
  }
  ASSERT_GE(fetch, 0);
  t.addFault({sim::FaultKind::DropReply, 0, 0, fetch});
  const int before = w.logLines().size();
  // The row names the failing step and what its code means.
  const auto fallo = w.read(10);
  EXPECT_EQ(fallo.codigo, kLecturaError);
  EXPECT_TRUE(fallo.texto().startsWith("Error: No se pudo leer el registro de asistencia, ")) << fallo.texto().toStdString();
  EXPECT_TRUE(fallo.texto().contains(QString::fromUtf8("Código de Error: -2 (la terminal no respondió o se perdió la conexión)")))
      << fallo.texto().toStdString();
  EXPECT_TRUE(w.punches().isEmpty());
  EXPECT_EQ(w.rows("SELECT Status FROM Procesos"), (QList<QVariantList>{{0}}));
  const QStringList log = w.logLines().mid(before);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().startsWith(kStamp + "|Lectura de Registros Manual|10|127.0.0.10|Error: ")) << log.last().toStdString();
  t.clearFaults();

  // The walk: the third record call fails with a link code.
  w.sdk.fail("VKR_GetGeneralLogData", 3, FailureKind::Code, -2);
  w.sdk.clearTrace();
  EXPECT_EQ(w.read(10).texto(), QString::fromUtf8("Error: Se interrumpió la lectura del registro de asistencia, Código "
                                                  "de Error: -2 (la terminal no respondió o se perdió la conexión)"));
  // Two records had already been walked when the third call failed, and still none is stored: a
  // walk that breaks off hands nothing to the punch engine. The terminal must nevertheless be
  // enabled before the link is closed, which the last two calls of the trace show.
  EXPECT_TRUE(w.punches().isEmpty());
  EXPECT_TRUE(w.sdk.trace().contains("RefreshData(1)"));
  EXPECT_EQ(w.sdk.trace().mid(w.sdk.trace().size() - 2), QStringList({"EnableDevice(1,true)", "Disconnect()"}));

  EXPECT_EQ(w.read(10).texto(), QString("OK. Leidos: 6 Nuevos: 6"));
  EXPECT_EQ(w.punches(), kSix);
}

TEST(Download, ABadPunchFailsAloneAndAStopMidRegistrationIsHealedByTheNextRun) {
  World w;
  w.terminal(11, six());
  // The database refuses one punch: it fails alone with its lines, the row
  // says so, the rest of its batch is stored.
  AttendanceFixture(w.db).refusePunch(2, QDateTime(kLunes.addDays(1), QTime(7, 56, 1)));
  const int before = w.logLines().size();
  EXPECT_EQ(w.read(11).texto(), QString::fromUtf8("OK. Leidos: 6 Nuevos: 5 (hubo errores, consulte la bitácora)"));
  EXPECT_EQ(w.punches().size(), 5);
  EXPECT_EQ(w.logLines().mid(before).filter("|Registro Asistencia|Error actualizar la asistencia|Error: |").size(), 1);
  EXPECT_EQ(w.sinks.lines.filter("Error actualizar la asistencia: ").size(), 1);
  // The next run stores only that punch.
  AttendanceFixture(w.db).acceptPunches();
  EXPECT_EQ(w.read(11).texto(), QString("OK. Leidos: 6 Nuevos: 1"));
  EXPECT_EQ(w.punches(), kSix);

  // The program stops after three punches of a terminal, in the middle of
  // its second batch of two: the first batch stays, the next run brings the
  // other four, and none twice.
  std::vector<sim::AttRecord> later;
  for (const auto& r : six()) {
    later.push_back(r);
    // Moves the same six punches three days on, to 7, 8 and 9 March, so that none of them
    // coincides with those stored from terminal 11.
    later.back().stamp += 3 * 86400;
  }
  w.terminal(12, later);
  w.descarga.lotes.tamano = 2;
  w.descarga.detenerTras = 3;
  EXPECT_EQ(w.read(12).codigo, kLecturaError);
  // Six punches from terminal 11 plus the first batch of two. The third punch was handled, but its
  // batch was never committed, so it is gone and the rerun finds four new ones.
  EXPECT_EQ(w.punches().size(), 8);
  w.descarga.detenerTras = -1;
  EXPECT_EQ(w.read(12).texto(), QString("OK. Leidos: 6 Nuevos: 4"));
  EXPECT_EQ(w.punches().size(), 12);
}

// The process row comes before the reading. If it cannot be written, the download ends with an
// error and must not even ask the terminal for its log, because the punches would have no run to
// belong to.
TEST(Download, AProcessThatCannotBeBookedReadsNoLog) {
  World w;
  w.terminal(12, six());
  w.env.failNextWrite("Procesos");
  EXPECT_EQ(w.read(12).codigo, kLecturaError);
  EXPECT_FALSE(w.sdk.trace().contains("ReadGeneralLogData(1)"));
  EXPECT_TRUE(w.punches().isEmpty());
  EXPECT_EQ(w.logLines().filter("Error al actualizar el Programa|Error: |").size(), 1);
}

// ---------------------------------------------------------------------------
// A download killed by a signal.

// Two employees, three days, four punches a day, in time order; employee 1
// is late every day and sanctioned every second time.
std::vector<sim::AttRecord> mes() {
  // Gives 3 * 4 * 2 = 24 records. The two employees alternate at each time, so a batch of five
  // mixes both of them and cuts through their days.
  std::vector<sim::AttRecord> r;
  for (int d = 0; d < 3; ++d)
    for (const auto& [h, mi] : {std::pair{8, 12}, {13, 1}, {14, 2}, {17, 5}})
      for (const char* k : {"1", "2"}) r.push_back(rec(k, kLunes.addDays(d), h, mi, d + 1));
  return r;
}
constexpr int kLote = 5;
// Names the environment variable that turns the test program into the child; its value is the
// number of the punch after which the child dies.
const char* const kHijo = "VELORA_DESCARGA_MUERE_TRAS";

// The child: downloads terminal 13 into the parent's database in batches of
// five and is killed by SIGKILL right after it handled punch N.
[[noreturn]] void descargaHijaQueMuere(int n) {
  velora::setProgramFolder(qEnvironmentVariable("VELORA_DESCARGA_CARPETA"));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("hija"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setDatabaseName(qEnvironmentVariable("VELORA_DESCARGA_DB"));
    db.setUserName(velora::testing::TestEnv::user());
    db.setPassword(velora::testing::TestEnv::password());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // Exit codes 2 and 3 are ordinary exits, which the parent tells from death by a signal and
    // reports with the code.
    if (!db.open()) std::_Exit(2);
    sim::Options o;
    o.profile = sim::Profile::textId();
    o.profile.serialNumber = "SERIE13";  // as the parent's terminal 13
    sim::Terminal t(o);
    t.withState([](sim::TerminalState& s) {
      sim::putAttendance(s, mes(), sim::AttForm::TextId);
      return 0;
    });
    CTarkoEM::setEndpoint(World::ip(13), kPuertoTerminal, "127.0.0.1", t.port());
    DescargaRegistros d(db, standardPunchEngine(), nullptr, nullptr);
    d.todos = true;
    d.lotes.tamano = kLote;
    // Ten minutes, so that in this short run batches close by their size of five and the parent
    // can calculate what was committed.
    d.lotes.milisegundos = 600000;
    // Called with the number of punches handled so far. SIGKILL cannot be caught, so no
    // destructor, rollback or commit runs in the child afterwards; what survives is what the
    // database had already committed.
    d.trasChecada = [n](int hechas) {
      if (hechas == n) std::raise(SIGKILL);
      return true;
    };
    int leidos = 0, nuevos = 0;
    bool errores = false;
    d.LeeAttLogs(World::ip(13), 13, 1, leidos, nuevos, errores);
  }
  std::_Exit(3);  // never killed: the parent sees it
}

// The tables a download leaves, without the keys and the run's numbers.
QStringList tablas(World& w) {
  QStringList out;
  for (const auto& r : w.rows("SELECT ID, Fecha, TipoChecada, Verificacion, WorkCode, Estacion, Serial, Modelo, IP, "
                              "Status FROM Checadas ORDER BY ID, Fecha"))
    out << "C " + QVariant(r).toStringList().join('|');
  for (const auto& r : w.rows("SELECT * FROM Asistencia ORDER BY ClaveEmpleado, Fecha"))
    out << "A " + QVariant(r.mid(1)).toStringList().join('|');
  for (const auto& r : w.rows("SELECT Incidencia, ClaveIncidencia, Tipo, ClaveEmpleado, FechaIncidencia FROM "
                              "Incidencias ORDER BY ClaveEmpleado, FechaIncidencia"))
    out << "I " + QVariant(r).toStringList().join('|');
  return out;
}

TEST(Download, AKilledDownloadIsCompletedByItsRerunAsOneCleanRun) {
  // The child is this same program running this same test, so the branch has to come before
  // anything is set up. It does not return.
  if (const QByteArray n = qgetenv(kHijo); !n.isEmpty()) descargaHijaQueMuere(n.toInt());
  World w(velora::testing::DbAccess::Server);
  AttendanceFixture f(w.db);
  // With a sanction after two late arrivals, the three late days of employee 1 give exactly one
  // incident, which is checked on the clean run. This makes the comparison cover the late count,
  // which a lost or doubled punch would upset.
  f.exec("UPDATE Empleados SET ControlDeRetardos = 1, NumeroDeRetardos = 2 WHERE ClaveEmpleado = 1");
  f.period(QDateTime(kLunes, QTime(0, 0)), QDateTime(kLunes.addDays(6), QTime(0, 0)), 0);
  w.terminal(13, mes());
  const int total = int(mes().size());
  const auto vacia = [&] {
    for (const char* t : {"Checadas", "Asistencia", "Incidencias", "Procesos", "ProgramaTerminal"})
      f.exec(QStringLiteral("DELETE FROM %1").arg(t));
  };
  EXPECT_EQ(w.read(13).texto(), QString("OK. Leidos: %1 Nuevos: %1").arg(total));
  const QStringList limpia = tablas(w);
  ASSERT_EQ(limpia.filter(QRegularExpression("^I ")).size(), 1);

  // Killed inside the first batch, at its last punch before the commit,
  // just after it, inside a later batch, and at the run's last punch.
  for (int n : {1, 4, 5, 6, 12, 20, 21, total}) {
    SCOPED_TRACE(n);
    vacia();
    QProcess hija;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(kHijo, QString::number(n));
    entorno.insert("VELORA_DESCARGA_DB", w.env.databasePath());
    entorno.insert("VELORA_DESCARGA_CARPETA", velora::programFolder());
    hija.setProcessEnvironment(entorno);
    hija.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hija.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=Download.AKilledDownloadIsCompletedByItsRerunAsOneCleanRun"});
    ASSERT_TRUE(hija.waitForFinished(120000));
    ASSERT_EQ(hija.exitStatus(), QProcess::CrashExit) << "exit code " << hija.exitCode();
    // Only whole batches stayed.
    const int guardadas = kLote * ((n - 1) / kLote);
    // The hook runs before the commit of a full batch, hence n - 1. Killed at punch 5, nothing
    // stays, as (5 - 1) / 5 = 0; at 6, five stay; at 21, twenty. The rerun must add the rest of
    // the 24.
    EXPECT_EQ(w.punches().size(), guardadas);
    EXPECT_EQ(w.read(13).texto(), QString("OK. Leidos: %1 Nuevos: %2").arg(total).arg(total - guardadas));
    EXPECT_EQ(tablas(w), limpia);
  }
}

// A clerk whose rights let him store punches but not read them: the stored
// punches cannot be told, so no punch is handed on and the row says so; with
// the right back the rerun stores every one.
TEST(Download, AFailedExistenceTestHandsNoPunchOnAndTheRerunStoresIt) {
  World w(velora::testing::DbAccess::Server);
  w.terminal(14, six());
  // The tables the clerk may use. Checadas is missing on purpose and gets its own grants below,
  // without SELECT at first.
  QStringList tablas;
  for (const char* t : {"Empleados", "PlanAsistenciaMaestro", "PlanAsistenciaDetalle", "Horarios", "Festivos",
                        "Asistencia", "Incidencias", "Periodos", "CatalogoIncidencias", "GrupoCalendario",
                        "CalendarioDetalle", "Terminales", "Procesos", "ProgramaTerminal", "ProgramaDia"})
    tablas << t;
  velora::testing::ServerUser clerk(w.env, tablas);
  AttendanceFixture f(w.db);
  for (const char* g : {"NumChecada", "NumAsistencia", "NumIncidencia"})
    f.exec(QStringLiteral("GRANT USAGE ON GENERATOR %1 TO %2").arg(g, clerk.name()));
  f.exec(QStringLiteral("GRANT INSERT, UPDATE ON Checadas TO %1").arg(clerk.name()));
  const auto descargaComo = [&](const QString& conexion) {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conexion);
    c.setHostName(w.env.server());
    c.setPort(w.env.port());
    c.setDatabaseName(w.env.databasePath());
    c.setUserName(clerk.name());
    c.setPassword(clerk.password());
    c.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
    World::Salida s{};
    {
      // The inner block ends the download before its connection closes. Afterwards c is emptied,
      // because Qt wants no handle left on a connection when removeDatabase is called.
      DescargaRegistros d(c, standardPunchEngine(), &w.sinks, &w.sinks);
      d.todos = true;
      s.codigo = d.LeeAttLogs(World::ip(14), 14, w.IDProgramaDia, s.leidos, s.nuevos, s.errores);
    }
    c.close();
    c = QSqlDatabase();
    QSqlDatabase::removeDatabase(conexion);
    return s;
  };
  const int before = w.logLines().size();
  EXPECT_EQ(descargaComo("sin-lectura").texto(),
            QString::fromUtf8("OK. Leidos: 6 Nuevos: 0 (hubo errores, consulte la bitácora)"));
  EXPECT_TRUE(w.punches().isEmpty());
  // One line for each of the six punches: the existence test fails each time and the download
  // still goes through the rest.
  EXPECT_EQ(w.logLines().mid(before).filter("|Lectura de Registros Manual|Error al consultar la tabla Checadas|Error: ").size(), 6);

  f.exec(QStringLiteral("GRANT SELECT ON Checadas TO %1").arg(clerk.name()));
  w.IDProgramaDia = 2;
  EXPECT_EQ(descargaComo("con-lectura").texto(), QString("OK. Leidos: 6 Nuevos: 6"));
  EXPECT_EQ(w.punches(), kSix);
}

}  // namespace
