// The window that empties the ticked terminals' logs, against simulated
// terminals and a real database: an attendance log goes only once every
// punch it holds is stored; the operation log goes when asked.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/Mantenimiento.h"
#include "terminals/RegistroMantenimiento.h"
#include "terminals/RejillaTerminales.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using velora::testing::EmployeesWorld;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalsWorld;

namespace {

const QDate kLunes(2024, 3, 4);

// Counts 31 day slots for every month, from 2000 on. 2024-03-04 08:01:37 is ((24*12 + 2)*31 +
// 3)*86400 + 28897 = 777024097.
uint32_t stamp(const QDate& d, int h, int mi, int s) {
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 + h * 3600 + mi * 60 + s);
}
// Sets both forms of the user, the text and the number, so one record suits terminals of either
// kind. atoi gives 0 for text that is no number, so "abc" has pin 0.
sim::AttRecord rec(const std::string& user, int h, int mi, int s, const QDate& d = kLunes) {
  sim::AttRecord r;
  r.id = user;
  r.pin = uint32_t(std::atoi(user.c_str()));
  r.stamp = stamp(d, h, mi, s);
  r.verify = 1;
  return r;
}

// Rows of the window count from 0 and stations from 1: row 0 is station 1 and row 1 is station 2.
// run() takes rows, while asistencia(), operaciones() and enabled() take stations.
class Maintenance : public ::testing::Test {
 protected:
  // Station 1: a text-ID terminal; station 2: a terminal whose punches carry
  // no seconds. Both with two operation records.
  void SetUp() override {
    carga(w.addTerminal({1, "Entrada", {}, {}, {}, {}}, sim::Profile::textId()), {}, sim::AttForm::TextId);
    carga(w.addTerminal({2, "Bodega", {}, {}, {}, {}}, sim::Profile::blackAndWhite()), {}, sim::AttForm::Compact);
  }
  // Replaces both logs, so a test can load a terminal again after SetUp and still find two
  // operation records, not four. Those two give every test something to lose, or keep, in the
  // operation log.
  static void carga(sim::Terminal& t, std::vector<sim::AttRecord> registros, sim::AttForm forma) {
    t.withState([&](sim::TerminalState& s) {
      sim::putAttendance(s, registros, forma);
      sim::OpRecord op;
      op.admin = 1;
      op.operation = 4;
      op.stamp = stamp(kLunes, 7, 0, 0);
      sim::putOpLog(s, {op, op}, sim::OpForm::Short);
      return 0;
    });
  }
  // Each value is the text "ID, 'date'" placed straight into the SQL. The key keeps rising through
  // the whole test, even after the table is emptied, so no insert repeats one.
  void checadas(std::initializer_list<const char*> valores) {
    for (const char* v : valores)
      w.exec(QStringLiteral("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (%1, %2)").arg(++numChecada_).arg(v));
  }
  size_t asistencia(int e) {
    return w.terminal(e).withState([](sim::TerminalState& s) { return s.records.attendance.size(); });
  }
  size_t operaciones(int e) {
    return w.terminal(e).withState([](sim::TerminalState& s) { return s.records.opLog.size(); });
  }
  bool enabled(int e) {
    return w.terminal(e).withState([](sim::TerminalState& s) { return s.enabled; });
  }
  // Ticks the rows, sets the boxes, answers the question and runs; the rows' status.
  QStringList run(TfrmMantenimiento& win, std::initializer_list<int> filas, bool checadas, bool logs,
                  QMessageBox::StandardButton respuesta = QMessageBox::Yes) {
    // A window may be run several times in a test, so earlier ticks are cleared before the
    // requested rows are marked.
    win.rejilla->marcaTodas(false);
    for (int f : filas) win.rejilla->marca(f, true);
    win.cbSuprimirChecadas->setChecked(checadas);
    win.cbSuprimirLogs->setChecked(logs);
    // The answer must be waiting before the click, because the question is asked and the whole run
    // completed inside it.
    w.script.answer(respuesta);
    win.btnActualizarTerminales->click();
    QStringList status;
    // Returns the status of every row, ticked or not, so a test can also see that a row was left
    // alone.
    for (int f = 0; f < win.rejilla->filas(); ++f) status << win.rejilla->status(f);
    return status;
  }
  TerminalsWorld w;
  RecordingFactory sdk;
  int numChecada_ = 0;
};

}  // namespace

TEST_F(Maintenance, BothBoxesEmptyTheAttendanceLogThenTheOperationLogOnceEveryPunchIsStored) {
  carga(w.terminal(1), {rec("1", 8, 1, 37), rec("2", 17, 3, 5)}, sim::AttForm::TextId);
  // This terminal gives no seconds: its punch was stored at second 0.
  carga(w.terminal(2), {rec("1", 13, 2, 44)}, sim::AttForm::Compact);
  // The third value is 13:02:00 although the terminal holds 13:02:44. The check has to drop the
  // seconds for this kind of terminal; comparing them would report one punch as not downloaded and
  // keep the log.
  checadas({"1, '2024-03-04 08:01:37'", "2, '2024-03-04 17:03:05'", "1, '2024-03-04 13:02:00'"});
  TfrmMantenimiento win(w.main.get());
  EXPECT_EQ("Mantenimiento", win.windowTitle());
  EXPECT_FALSE(win.cbSuprimirChecadas->isChecked());
  EXPECT_FALSE(win.cbSuprimirLogs->isChecked());

  EXPECT_EQ((QStringList{"OK", "OK"}), run(win, {0, 1}, true, true));
  // One question covers the whole run, not one for each terminal.
  ASSERT_EQ(1u, w.script.messages.size());
  const auto& pregunta = w.script.messages[0];
  EXPECT_EQ(QString("Los registros de asistencia y registros de configuración de las terminales seleccionadas serán "
                    "suprimidos\n\r¿Desea continuar?"),
            pregunta.text);
  EXPECT_EQ("Velora Server", pregunta.caption);
  EXPECT_EQ(velora::ui::Icon::Question, pregunta.icon);
  // With No as the default button, pressing Enter by reflex deletes nothing.
  EXPECT_EQ(QMessageBox::No, pregunta.defaultButton);
  EXPECT_EQ("Proceso concluido", win.pnlStatus->text());
  for (int e : {1, 2}) {
    EXPECT_EQ(0u, asistencia(e)) << e;
    EXPECT_EQ(0u, operaciones(e)) << e;
    EXPECT_TRUE(enabled(e)) << e;
  }
  const QStringList trace = sdk.trace();
  const qsizetype glog = trace.indexOf("ClearGLog(1)");
  // Makes sure the call was found; a -1 from indexOf would pass the order check that follows.
  ASSERT_GE(glog, 0);
  EXPECT_LT(glog, trace.indexOf("ClearSLog(1)"));
  // One refresh for each terminal, not one for each log emptied.
  EXPECT_EQ(2, trace.count("RefreshData(1)"));
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

TEST_F(Maintenance, APunchNotYetStoredKeepsTheAttendanceLogButNotTheOperationLog) {
  struct Caso {
    const char* nombre;
    std::vector<sim::AttRecord> registros;
    std::vector<const char*> guardadas;
    QString fila;
  };
  // Each case pairs what the terminal holds with what is stored. In "a second apart" the terminal
  // has 08:00:01 and 09:00:00 against a stored 08:00:00 and 09:00:00: only the second matches, so
  // one is missing.
  const std::vector<Caso> casos = {
      {"one missing",
       {rec("1", 8, 0, 0), rec("2", 8, 5, 9)},
       {"1, '2024-03-04 08:00:00'"},
       "No suprimido: 1 registros sin descargar"},
      // The same employee one second earlier is another punch.
      {"a second apart",
       {rec("1", 8, 0, 1), rec("1", 9, 0, 0)},
       {"1, '2024-03-04 08:00:00'", "1, '2024-03-04 09:00:00'"},
       "No suprimido: 1 registros sin descargar"},
      // Records the download never keeps (user 0, a text ID that is no
      // number) need no punch.
      {"not kept by the download",
       {rec("0", 8, 0, 0), rec("abc", 8, 1, 0), rec("3", 10, 0, 0)},
       {"3, '2024-03-04 10:00:00'"},
       "OK"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Punches stored by the previous case could make a missing one look present, so the table is
    // emptied and the terminal loaded again.
    w.exec("DELETE FROM Checadas");
    carga(w.terminal(1), c.registros, sim::AttForm::TextId);
    for (const char* g : c.guardadas) checadas({g});
    sdk.clearTrace();
    TfrmMantenimiento win(w.main.get());
    EXPECT_EQ(c.fila, run(win, {0}, true, true).at(0));
    // A single missing punch keeps the entire attendance log, stored records included. The
    // operation log goes in every case, as it does not depend on the check.
    EXPECT_EQ(c.fila == "OK" ? 0u : c.registros.size(), asistencia(1));
    EXPECT_EQ(0u, operaciones(1));
    EXPECT_EQ(c.fila == "OK", sdk.trace().contains("ClearGLog(1)"));
    EXPECT_TRUE(enabled(1));
  }
  // The log is not cleared between cases, so the two that find a punch missing leave one line each
  // and the third adds none.
  EXPECT_EQ(2, w.logLines().count(EmployeesWorld::stamp() + "|Mantenimiento|Registros sin descargar: 1|1|127.0.0.11"))
      << w.logLines().join("\n").toStdString();
}

TEST_F(Maintenance, ClearingIsRefusedUntilADownloadOfAllRecordsRan) {
  {
    velora::testing::AttendanceFixture f(w.db());
    velora::testing::AttendanceFixture::standard(f, kLunes);
  }
  carga(w.terminal(1), {rec("1", 7, 58, 12), rec("1", 17, 2, 40)}, sim::AttForm::TextId);
  TfrmMantenimiento win(w.main.get());
  // Nothing has been downloaded yet, so both punches count as missing. The same window is used
  // again after the download, which shows that the check is made anew on each run.
  EXPECT_EQ("No suprimido: 2 registros sin descargar", run(win, {0}, true, false).at(0));
  EXPECT_EQ(2u, asistencia(1));
  EXPECT_EQ(2u, operaciones(1));

  // The download reports through two interfaces; one object that ignores both serves here. It is
  // declared before the download, which receives its address, and so outlives it.
  struct Sinks : MessageSink, StatusSink {
    void append(const QString&) override {}
    void setText(const QString&) override {}
  } sinks;
  velora::terminals::DescargaRegistros descarga(w.env.database("descarga"), standardPunchEngine(), &sinks, &sinks);
  descarga.todos = true;
  int leidos = 0, nuevos = 0;
  bool errores = false;
  ASSERT_EQ(velora::terminals::kLecturaOk,
            descarga.LeeAttLogs("127.0.0.11", 1, descarga.MaxIDProgramaDia(), leidos, nuevos, errores));
  // Both punches must really be new here, or the clearing below would prove nothing about the
  // download.
  ASSERT_EQ(2, nuevos);

  EXPECT_EQ("OK", run(win, {0}, true, false).at(0));
  EXPECT_EQ(0u, asistencia(1));
  // The second box was not ticked, so the operation log survives a successful clearing of the
  // other.
  EXPECT_EQ(2u, operaciones(1));
}

TEST_F(Maintenance, RefusedUnreadableOrRaisingClearsShowErrorAndLeaveTheTerminalServing) {
  carga(w.terminal(1), {rec("1", 8, 0, 0)}, sim::AttForm::TextId);
  checadas({"1, '2024-03-04 08:00:00'"});
  TfrmMantenimiento win(w.main.get());

  // The first of two clears refused: "Error", and the second still runs.
  sdk.fail("ClearGLog", 1, FailureKind::False);
  // The numbers given to fail() count calls over the whole test, and clearing the trace does not
  // restart them. This run makes the first read and the first clear of the attendance log, so the
  // later runs plan their failures for reads 2 and 3.
  EXPECT_EQ("Error", run(win, {0}, true, true).at(0));
  EXPECT_EQ(1u, asistencia(1));
  EXPECT_EQ(0u, operaciones(1));
  EXPECT_TRUE(enabled(1));

  // The log cannot be read: kept, "Error", one line.
  sdk.fail("ReadGeneralLogData", 2, FailureKind::Code, -2);
  // Without the terminal's records there is nothing to compare, so the log is kept just as if a
  // punch were missing.
  EXPECT_EQ("Error", run(win, {0}, true, false).at(0));
  EXPECT_EQ(1u, asistencia(1));
  EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() +
                                    QString::fromUtf8("Mantenimiento|VeloraServer|No se pudo leer el registro de "
                                                      "asistencia, Código de Error: -2 (la terminal no respondió o "
                                                      "se perdió la conexión)")))
      << w.logLines().join("\n").toStdString();

  // An empty log (the terminal says there is nothing) is emptied all the same.
  sdk.fail("ReadGeneralLogData", 3, FailureKind::Code, 0);
  // Cleared so that the ClearGLog call found below can only belong to this run and not to the
  // refused one above.
  sdk.clearTrace();
  EXPECT_EQ("OK", run(win, {0}, true, false).at(0));
  EXPECT_TRUE(sdk.trace().contains("ClearGLog(1)"));

  // A raise: one line, then refreshed, enabled and disconnected.
  sdk.fail("ClearSLog", 2, FailureKind::Throw);
  // This is the second ClearSLog of the test, the first having run next to the refused attendance
  // clear, so the raise planned for call 2 falls here.
  sdk.clearTrace();
  EXPECT_EQ("Error", run(win, {0}, false, true).at(0));
  EXPECT_TRUE(
      w.logLines().contains(EmployeesWorld::stamp() + "Mantenimiento|VeloraServer|falla provocada en ClearSLog"));
  const QStringList trace = sdk.trace();
  EXPECT_LT(trace.indexOf("ClearSLog(1)"), trace.indexOf("RefreshData(1)"));
  EXPECT_TRUE(trace.contains("Disconnect()"));
  EXPECT_TRUE(enabled(1));

  // Unreachable and protected terminals are not touched.
  w.terminal(1).withState([](sim::TerminalState& s) { return s.key = 9; });
  w.stopTerminal(2);
  EXPECT_EQ((QStringList{"Terminal Protegida por password", "Sin conexión"}), run(win, {0, 1}, true, true));
}

TEST_F(Maintenance, WithoutAnOptionOrAYesNoTerminalIsContacted) {
  TfrmMantenimiento win(w.main.get());
  // A marker text: if it is still there after the run, the row was not written to.
  win.rejilla->ponStatus(0, "antes");
  EXPECT_EQ("antes", run(win, {0, 1}, false, false).at(0));
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ(QString("Seleccione una opción: Suprimir Registros o Suprimir Logs"), w.script.messages[0].text);
  EXPECT_EQ(velora::ui::Icon::Information, w.script.messages[0].icon);

  struct Caso {
    bool checadas, logs;
    QString texto;
  };
  for (const Caso& c :
       {Caso{true, false, "Los registros de asistencia de las terminales seleccionadas serán suprimidos"},
        Caso{false, true, "Los registros de configuración de las terminales seleccionadas serán suprimidos"}}) {
    // Drops the previous message so that the count of one and index 0 refer to this case's
    // question.
    w.script.messages.clear();
    EXPECT_EQ("antes", run(win, {0, 1}, c.checadas, c.logs, QMessageBox::No).at(0));
    ASSERT_EQ(1u, w.script.messages.size());
    EXPECT_EQ(c.texto + QString::fromUtf8("\n\r¿Desea continuar?"), w.script.messages[0].text);
  }
  // No SDK object was even created, so declining the question comes before any contact with a
  // terminal.
  EXPECT_EQ(0, sdk.objects());

  run(win, {}, true, true);
  EXPECT_EQ("Proceso concluido. No se seleccionaron terminales", win.pnlStatus->text());
  EXPECT_EQ(0, sdk.objects());
}

TEST_F(Maintenance, StoredPunchesThatCannotBeReadKeepTheLog) {
  carga(w.terminal(1), {rec("1", 8, 0, 0)}, sim::AttForm::TextId);
  checadas({"1, '2024-03-04 08:00:00'"});
  velora::terminals::Mantenimiento m;
  m.suprimirChecadas = true;
  m.suprimirLogs = true;
  m.db = QSqlDatabase();  // no connection: the check cannot be made
  // Starts at -1 to show that the function sets it. It must end at 0: the check failed, so no
  // number of missing punches can be claimed.
  int faltan = -1;
  EXPECT_EQ(velora::terminals::kMantenimientoError,
            velora::terminals::MantenimientoTerminal(m, 1, "127.0.0.11", 0, &faltan));
  EXPECT_EQ(0, faltan);
  // When the stored punches cannot be read, the attendance log stays. The operation log is still
  // emptied, and the result remains an error because one of the two requests was not met.
  EXPECT_EQ(1u, asistencia(1));
  EXPECT_EQ(0u, operaciones(1));
  EXPECT_TRUE(enabled(1));
  const QStringList lines = w.logLines();
  ASSERT_EQ(1, lines.size());
  EXPECT_TRUE(
      lines[0].startsWith(EmployeesWorld::stamp() + "|Mantenimiento|Error al consultar la tabla Checadas|Error: "))
      << lines[0].toStdString();
}

TEST_F(Maintenance, CancelStopsBeforeTheNextTickedTerminal) {
  TfrmMantenimiento win(w.main.get());
  win.rejilla->ponStatus(1, "antes");
  // The first terminal presses "Cancelar" while its operation log is emptied.
  w.terminal(1).setHandler(33, [&win](sim::Context& c) {
    // This handler answers in place of the terminal's own, so it has to empty the log itself for
    // the count checked at the end.
    c.state.records.opLog.clear();
    // The click is queued, not made on the spot: it runs when the window next handles its events.
    // The terminal at work therefore finishes with "OK", and the cancel takes effect before the
    // next one.
    QMetaObject::invokeMethod(win.btnCancelar, "click", Qt::QueuedConnection);
    return sim::Reply{};
  });
  EXPECT_EQ((QStringList{"OK", "antes"}), run(win, {0, 1}, false, true));
  EXPECT_EQ("Proceso cancelado por el usuario", win.pnlStatus->text());
  EXPECT_TRUE(win.btnActualizarTerminales->isEnabled());
  EXPECT_EQ(0u, operaciones(1));
  EXPECT_EQ(2u, operaciones(2));
  // Just one SDK object in the whole run: the second terminal was never contacted, which its two
  // remaining records confirm.
  EXPECT_EQ(1, sdk.objects());
}

TEST_F(Maintenance, TheLauncherOpensTheWindow) {
  RegistraVentanasMantenimiento();
  const auto* c = velora::launcher::commandByHandler("mnuMantenimientoClick");
  ASSERT_TRUE(c);
  // The pointer takes ownership as a plain QWidget before the type is checked, so the window is
  // freed even if the cast gives null and the test stops.
  std::unique_ptr<QWidget> win(velora::launcher::createWindow(*c, w.main.get()));
  auto* m = qobject_cast<TfrmMantenimiento*>(win.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(2, m->rejilla->filas());
}
