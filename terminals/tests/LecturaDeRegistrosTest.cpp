// "Lectura de Registros" as a user drives it: the range check, a run over
// the ticked terminals with each row's outcome, the run's ProgramaDia row and
// its punch list, a cancel between terminals, a run that cannot be numbered,
// and closing refused while a run lasts.
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/LecturaDeRegistros.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::EmployeesWorld;

namespace {

const QDate kLunes(2024, 3, 4);

sim::AttRecord rec(int user, const QDate& d, int h, int mi, int s) {
  sim::AttRecord r;
  r.id = std::to_string(user);
  r.pin = uint32_t(user);
  r.stamp = uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 + h * 3600 +
                     mi * 60 + s);
  r.verify = 1;
  return r;
}

// The standard engine, with a hook before each punch (a press of
// "Cancelar", an attempt to close).
class HookedEngine : public PunchEngine {
 public:
  std::function<void(int clave)> antes;
  bool registraChecada(TContextoChecada& c, int clave, const TRecordTerminal& o, int n, const QDateTime& f) override {
    if (antes) antes(clave);
    return standardPunchEngine().registraChecada(c, clave, o, n, f);
  }
  bool existeChecada(TContextoChecada& c, int clave, const QDateTime& f) override {
    return standardPunchEngine().existeChecada(c, clave, f);
  }
};

class Lectura : public ::testing::Test {
 protected:
  Lectura() {
    velora::testing::AttendanceFixture f(w.db());
    velora::testing::AttendanceFixture::standard(f, kLunes);
    f.employee({.clave = 2, .plan = 1});
    f.employee({.clave = 3, .plan = 1});
  }
  ~Lectura() override { CTarkoEM::clearEndpoints(); }

  // Terminal `station` at 127.0.0.<station>, holding punches of one
  // employee each day of the week.
  void terminal(int station, int employee) {
    sim::Options o;
    o.profile = sim::Profile::textId();
    terminals.push_back(std::make_unique<sim::Terminal>(o));
    std::vector<sim::AttRecord> records;
    for (int d = 0; d < 3; ++d) records.push_back(rec(employee, kLunes.addDays(d), 7, 58, 10 + d));
    terminals.back()->withState([&](sim::TerminalState& s) {
      sim::putAttendance(s, records, sim::AttForm::TextId);
      return 0;
    });
    const QString ip = QStringLiteral("127.0.0.%1").arg(station);
    CTarkoEM::setEndpoint(ip, kPuertoTerminal, "127.0.0.1", terminals.back()->port());
    w.exec(QStringLiteral("INSERT INTO Terminales (Estacion, Descripcion, IP) VALUES (%1, 'Puerta', '%2')")
               .arg(station)
               .arg(ip));
  }
  int count(const char* table) { return w.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

  EmployeesWorld w;
  HookedEngine engine;
  std::vector<std::unique_ptr<sim::Terminal>> terminals;
};

TEST_F(Lectura, ARunReadsTheTickedTerminalsBooksItAndListsItsPunches) {
  terminal(21, 1);
  terminal(22, 2);
  terminal(23, 3);
  TfrmLecturaDeRegistros win(nullptr, engine);
  EXPECT_EQ(win.windowTitle(), QString("Lectura de Registros"));
  ASSERT_EQ(win.rejilla().filas(), 3);
  win.cbLeerTodos->setChecked(true);
  win.rejilla().marca(0, true);
  win.rejilla().marca(2, true);
  win.btnActualizarDBClick();
  EXPECT_EQ(win.rejilla().status(0), QString("OK. Leidos: 3 Nuevos: 3"));
  EXPECT_EQ(win.rejilla().status(1), QString());
  EXPECT_EQ(win.rejilla().status(2), QString("OK. Leidos: 3 Nuevos: 3"));
  EXPECT_EQ(win.pnlStatus->text(), QString("Proceso concluido. Total de Registros Nuevos: 6"));
  EXPECT_EQ(w.rows("SELECT ID_ProgramaDia, ID_Programa, TipoProceso, Status FROM ProgramaDia"),
            (QList<QVariantList>{{1, 0, 2, 0}}));
  EXPECT_EQ(win.gcChecadas->model().count(), 6);
  EXPECT_EQ(win.gcChecadas->model().value(0, "ID").toInt(), 1);
  EXPECT_EQ(win.gcChecadas->columns()[4].caption, QString::fromUtf8("Tipo Verificación"));
  EXPECT_TRUE(win.btnActualizarDB->isEnabled());

  // Again, with the dates of Tuesday only: nothing new.
  win.cbLeerTodos->setChecked(false);
  win.dtFechaINI->setDate(kLunes.addDays(1));
  win.dtFechaFIN->setDate(kLunes.addDays(1));
  win.btnActualizarDBClick();
  EXPECT_EQ(win.rejilla().status(0), QString("OK. Leidos: 3 Nuevos: 0"));
  EXPECT_EQ(count("ProgramaDia"), 2);
  EXPECT_EQ(win.gcChecadas->model().count(), 0);
}

TEST_F(Lectura, RefusedRangesUnnumberedRunsAndEmptySelections) {
  terminal(24, 1);
  {
    TfrmLecturaDeRegistros win(nullptr, engine);
    win.rejilla().marca(0, true);
    // The end before the start: the message, nothing written.
    win.dtFechaINI->setDate(kLunes.addDays(2));
    win.dtFechaFIN->setDate(kLunes);
    win.btnActualizarDBClick();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0].text, QString("Error en el rango de fechas"));
    EXPECT_EQ(w.script.messages[0].caption, QString("Velora Server"));
    EXPECT_EQ(count("ProgramaDia") + count("Procesos") + count("ProgramaTerminal"), 0);

    // Nothing ticked: the run is booked with nothing new.
    win.rejilla().marca(0, false);
    win.cbLeerTodos->setChecked(true);
    win.btnActualizarDBClick();
    EXPECT_EQ(win.pnlStatus->text(), QString("Proceso concluido. Total de Registros Nuevos: 0"));
    EXPECT_EQ(count("ProgramaDia"), 1);
  }

  // A run that cannot be numbered contacts no terminal. (The table goes
  // once the first window has let go of its statements.)
  velora::testing::DropTable(w.db(), "ProgramaDia");
  w.script.messages.clear();
  TfrmLecturaDeRegistros win(nullptr, engine);
  win.cbLeerTodos->setChecked(true);
  win.rejilla().marca(0, true);
  win.btnActualizarDBClick();
  EXPECT_EQ(w.script.texts(), QStringList(QString::fromUtf8("Error al leer la tabla ProgramaDia, consulte la bitácora")));
  EXPECT_EQ(count("Procesos"), 0);
  EXPECT_EQ(terminals[0]->count(sim::LogEntry::Accept), 0);
  EXPECT_TRUE(win.btnActualizarDB->isEnabled());
}

TEST_F(Lectura, ACancelStopsTheTerminalInHandKeepingWhatItStoredAndClosingIsRefusedMeanwhile) {
  terminal(25, 1);
  terminal(26, 2);
  terminal(27, 3);
  TfrmLecturaDeRegistros win(nullptr, engine);
  win.cbLeerTodos->setChecked(true);
  win.rejilla().marcaTodas(true);
  bool cerro = true;
  QString fila;
  int punchesOf2 = 0;
  engine.antes = [&](int clave) {
    if (clave != 2 || ++punchesOf2 != 2) return;
    fila = win.rejilla().status(1);
    win.btnCancelar->click();
    QCloseEvent e;
    QCoreApplication::sendEvent(&win, &e);
    cerro = e.isAccepted();
  };
  win.btnActualizarDBClick();
  EXPECT_FALSE(cerro);
  // The row followed the phase; the cancel stopped the terminal in hand
  // after its second punch, with what it stored said.
  EXPECT_EQ(fila, QString("Procesando..."));
  EXPECT_EQ(win.rejilla().status(0), QString("OK. Leidos: 3 Nuevos: 3"));
  EXPECT_EQ(win.rejilla().status(1), QString("Cancelado por el usuario. Leidos: 3 Nuevos: 2"));
  EXPECT_EQ(win.rejilla().status(2), QString());
  EXPECT_EQ(win.pnlStatus->text(), QString("Proceso cancelado por el usuario"));
  EXPECT_EQ(count("ProgramaDia"), 0);
  EXPECT_EQ(w.rows("SELECT ID, COUNT(*) FROM Checadas GROUP BY ID ORDER BY ID"),
            (QList<QVariantList>{{1, 3}, {2, 2}}));
  EXPECT_EQ(terminals[2]->count(sim::LogEntry::Accept), 0);

  // A rerun stores the rest, under a run number of its own.
  engine.antes = nullptr;
  win.btnActualizarDBClick();
  EXPECT_EQ(win.rejilla().status(1), QString("OK. Leidos: 3 Nuevos: 1"));
  EXPECT_EQ(win.rejilla().status(2), QString("OK. Leidos: 3 Nuevos: 3"));
  EXPECT_EQ(count("Checadas"), 9);
  EXPECT_EQ(w.rows("SELECT ID_ProgramaDia FROM ProgramaDia"), (QList<QVariantList>{{2}}));
  EXPECT_EQ(win.gcChecadas->model().count(), 4) << "the punches of this run only";
}

// A terminal that stops answering while its log is walked: its row says why
// in words beside "Error"; the next terminal is read as usual.
TEST_F(Lectura, AFailingTerminalSaysWhyOnItsRow) {
  terminal(30, 1);
  terminal(31, 2);
  velora::testing::RecordingFactory sdk;
  sdk.fail("VKR_GetGeneralLogData", 2, velora::testing::FailureKind::Code, -2);
  TfrmLecturaDeRegistros win(nullptr, engine);
  win.cbLeerTodos->setChecked(true);
  win.rejilla().marcaTodas(true);
  win.btnActualizarDBClick();
  EXPECT_EQ(win.rejilla().status(0),
            QString::fromUtf8("Error: Se interrumpió la lectura del registro de asistencia, Código de Error: -2 (la "
                              "terminal no respondió o se perdió la conexión)"));
  EXPECT_EQ(win.rejilla().status(1), QString("OK. Leidos: 3 Nuevos: 3"));
}

// With the standard engine, batches of 250: "Cancelar" is heard within the
// batch in hand, whose punches are kept; a rerun stores the rest.
TEST_F(Lectura, ACancelDuringALongRegistrationKeepsTheCommittedBatches) {
  sim::Options o;
  o.profile = sim::Profile::textId();
  terminals.push_back(std::make_unique<sim::Terminal>(o));
  std::vector<sim::AttRecord> records;
  for (int d = 0; d < 7; ++d)
    for (int k = 1; k <= 3; ++k)
      for (int m = 0; m < 60; ++m) records.push_back(rec(k, kLunes.addDays(d), 9 + m / 30, m % 30 * 2, k));
  terminals.back()->withState([&](sim::TerminalState& s) {
    sim::putAttendance(s, records, sim::AttForm::TextId);
    return 0;
  });
  CTarkoEM::setEndpoint("127.0.0.28", kPuertoTerminal, "127.0.0.1", terminals.back()->port());
  w.exec("INSERT INTO Terminales (Estacion, Descripcion, IP) VALUES (28, 'Puerta', '127.0.0.28')");
  TfrmLecturaDeRegistros win;
  win.cbLeerTodos->setChecked(true);
  win.rejilla().marcaTodas(true);
  win.descarga().trasChecada = [&](int hechas) {
    if (hechas == 300) win.btnCancelar->click();
    return true;
  };
  win.btnActualizarDBClick();
  const int guardadas = count("Checadas");
  EXPECT_EQ(guardadas, 300);
  EXPECT_EQ(win.rejilla().status(0),
            QString("Cancelado por el usuario. Leidos: %1 Nuevos: %2").arg(records.size()).arg(guardadas));

  win.descarga().trasChecada = nullptr;
  win.btnActualizarDBClick();
  EXPECT_EQ(win.rejilla().status(0),
            QString("OK. Leidos: %1 Nuevos: %2").arg(records.size()).arg(int(records.size()) - guardadas));
  EXPECT_EQ(count("Checadas"), int(records.size()));
}

}  // namespace
