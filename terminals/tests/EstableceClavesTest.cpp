// The window that gives the ticked terminals a new communication key,
// against simulated terminals and a real database.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/MainVelora.h"
#include "terminals/EstableceClaves.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalsWorld;
using velora::ui::Icon;

namespace {

// Drives the key window against three simulated stations whose key is 55 both in the terminal and
// in the table. A test queues the answer to the confirmation in w.script, calls run, and then
// compares key, which asks the simulated terminal, with stored, which reads the Password column.
// Where the two differ after a run, the row's status has to say why. sdk is declared after w, so
// it is built later and destroyed first.
class CommKeysWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int e = 1; e <= 3; ++e) w.addTerminal({e, QStringLiteral("Terminal %1").arg(e), {}, {}, {}, "55"});
  }
  QString stored(int estacion) {
    return w.value(QStringLiteral("SELECT Password FROM Terminales WHERE Estacion = %1").arg(estacion)).toString();
  }
  uint32_t key(int estacion) { return w.terminal(estacion).key(); }
  // Types the key, ticks the stations and runs; the rows' status.
  QStringList run(TfrmClavesTerminales& win, const QString& clave, std::initializer_list<int> estaciones) {
    win.edPassword->setText(clave);
    // Tests call run several times on one window, so ticks left by the previous run have to go
    // first.
    win.rejilla->marcaTodas(false);
    // Rows count from 0 and stations from 1, in the order SetUp added them: station 3 is row 2.
    for (int e : estaciones) win.rejilla->marca(e - 1, true);
    // The whole job, question included, is done when the click returns, so the answer must be
    // queued before run is called.
    win.btnActualizarTerminales->click();
    QStringList status;
    // Unticked rows are returned too, so at(0) is station 1 whatever was ticked.
    for (int f = 0; f < win.rejilla->filas(); ++f) status << win.rejilla->status(f);
    return status;
  }
  TerminalsWorld w;
  RecordingFactory sdk;
};

}  // namespace

TEST_F(CommKeysWindow, TheTickedTerminalsThatAnswerTakeTheKeyInTerminalAndTable) {
  TfrmClavesTerminales win(w.main.get());
  EXPECT_EQ("Establece claves para las terminales", win.windowTitle());
  EXPECT_EQ(QLineEdit::Password, win.edPassword->echoMode());
  win.cbMostrarPassword->click();
  EXPECT_EQ(QLineEdit::Normal, win.edPassword->echoMode());
  ASSERT_EQ(3, win.rejilla->filas());
  // Station 2 stays in the grid and gets ticked, but cannot be reached; its stored key must then
  // remain 55.
  w.stopTerminal(2);

  w.script.answer(QMessageBox::Yes);
  // The blanks around the key are dropped: " 123 " ends as the number 123 in the terminal and as
  // "123" in the table.
  EXPECT_EQ((QStringList{"OK", "Sin conexión", "OK"}), run(win, " 123 ", {1, 2, 3}));
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("Las terminales quedarán protegidas por password", w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ("Proceso concluido", win.pnlStatus->text());
  EXPECT_EQ(123u, key(1));
  EXPECT_EQ(123u, key(3));
  EXPECT_EQ("123", stored(1));
  EXPECT_EQ("55", stored(2));
  EXPECT_EQ("123", stored(3));
  // The new key must not leak into the log, not even as part of a longer line.
  for (const QString& l : w.logLines()) EXPECT_FALSE(l.contains("123")) << l.toStdString();

  // Later sessions connect with the new key only.
  velora::terminals::Sesion s({}, nullptr);
  EXPECT_EQ(velora::terminals::Resultado::Ok, s.ejecuta(1, "127.0.0.11", 123, {}));
  // Station 3 now holds 123, so a session that still offers 55 is turned away as protected.
  EXPECT_EQ(velora::terminals::Resultado::Protegida, s.ejecuta(3, "127.0.0.13", 55, {}));

  // The stored key of a terminal no longer matches: refused, nothing changed.
  w.script.messages.clear();
  w.script.answer(QMessageBox::Yes);
  // The window connects with the key in the table. With 999 stored and 123 in the terminal the
  // connection is refused, and 77 reaches neither side.
  w.exec("UPDATE Terminales SET Password = '999' WHERE Estacion = 1");
  EXPECT_EQ("Terminal Protegida por password", run(win, "77", {1}).at(0));
  EXPECT_EQ(123u, key(1));
  EXPECT_EQ("999", stored(1));

  // Nothing ticked.
  w.script.answer(QMessageBox::Yes);
  run(win, "77", {});
  EXPECT_EQ("Proceso concluido. No se seleccionaron terminales", win.pnlStatus->text());
}

TEST_F(CommKeysWindow, KeysThatAreNoWholeNumberAreRefusedBeforeAnyTerminalIsContacted) {
  TfrmClavesTerminales win(w.main.get());
  // One case for each way to fail: letters, a letter after digits, a sign, a value above
  // 2147483647, and a decimal point.
  for (const char* clave : {"abc", "12a", "-5", "99999999999", "1.5"}) {
    SCOPED_TRACE(clave);
    w.script.messages.clear();
    run(win, clave, {1, 2, 3});
    ASSERT_EQ(1u, w.script.messages.size());
    EXPECT_EQ("La clave debe ser un número entero de 0 a 2147483647", w.script.messages[0].text);
    EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  }
  w.script.messages.clear();
  // A key of blanks alone counts as missing, so it gets its own message instead of the one about
  // whole numbers.
  run(win, "   ", {1});
  EXPECT_EQ(QStringList{"No hay un password"}, w.script.texts());
  // "No" to the question touches nothing either.
  w.script.messages.clear();
  w.script.answer(QMessageBox::No);
  run(win, "42", {1});
  EXPECT_EQ(1u, w.script.messages.size());
  // The recorder is not cleared in this test, so an empty trace and zero objects hold for all the
  // runs above, not just the last.
  EXPECT_TRUE(sdk.trace().isEmpty());
  EXPECT_EQ(0, sdk.objects());
  EXPECT_EQ(55u, key(1));
  EXPECT_EQ("55", stored(1));
}

TEST_F(CommKeysWindow, KeyZeroIsAskedAsRemovingTheKeys) {
  TfrmClavesTerminales win(w.main.get());
  w.script.answer(QMessageBox::Yes);
  // Rows that were not ticked keep an empty status.
  EXPECT_EQ((QStringList{"OK", "", ""}), run(win, "0", {1}));
  EXPECT_EQ(QStringList{"Las terminales quedarán sin clave de acceso"}, w.script.texts());
  EXPECT_EQ(0u, key(1));
  EXPECT_EQ("0", stored(1));
  velora::terminals::Sesion s({}, nullptr);
  EXPECT_EQ(velora::terminals::Resultado::Ok, s.ejecuta(1, "127.0.0.11", 0, {}));
}

TEST_F(CommKeysWindow, ARowTheTableRefusesPutsTheOldKeyBackOrSaysTheyDiffer) {
  TfrmClavesTerminales win(w.main.get());
  // The terminal takes the key before the table does. When the table then refuses 77, the window
  // has to send 55 to the terminal again to keep both equal.
  w.env.failNextWrite("Terminales");
  w.script.answer(QMessageBox::Yes);
  EXPECT_EQ("Error", run(win, "77", {1}).at(0));
  EXPECT_EQ(55u, key(1));
  EXPECT_EQ("55", stored(1));
  EXPECT_TRUE(w.terminal(1).withState([](velora::simterminal::TerminalState& t) { return t.enabled; }));
  bool logged = false;
  for (const QString& l : w.logLines()) logged |= l.contains("|Terminales|Error al actualizar el password|Error: |");
  EXPECT_TRUE(logged);

  // The old key cannot be put back: the row says the terminal has the new one.
  w.env.failNextWrite("Terminales");
  // Counts calls since the start of the test: the first run set 77 and put 55 back (1 and 2), this
  // run sets 77 (3), and the fourth call is the attempt to restore 55.
  sdk.fail("SetDeviceCommPwd", 4, FailureKind::False);
  w.script.answer(QMessageBox::Yes);
  EXPECT_EQ("Error: la terminal tiene la clave nueva", run(win, "77", {1}).at(0));
  EXPECT_EQ(77u, key(1));
  EXPECT_EQ("55", stored(1));
  const QStringList lines = w.logLines();
  EXPECT_TRUE(lines.contains(velora::testing::EmployeesWorld::stamp() +
                             "|Claves a Terminales|La terminal quedó con una clave distinta a la DB|1|127.0.0.11"))
      << lines.join("\n").toStdString();
  for (const QString& l : lines) EXPECT_FALSE(l.contains("77")) << l.toStdString();
}
