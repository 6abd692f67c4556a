// The network scan and the manual probe over simulated terminals on the
// test's own address block, with the fake pinger and resolver; the real
// echo only towards 127.0.0.1 and only where this machine allows ICMP.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DevmgrKit.h"
#include "devmgr/Sondeo.h"
#include "testing/DialogScript.h"

namespace sim = velora::simterminal;
using velora::devmgr::Eco;
using velora::devmgr::Existe;
using velora::testing::DevmgrWorld;
using velora::testing::DialogScript;
using velora::testing::FakeNet;
using velora::testing::logLines;
using velora::testing::ownBlock;
using velora::testing::terminalAt;
using velora::testing::waitUntil;
using Kind = FakeNet::Kind;

namespace {

// ownBlock() has to give three dotted numbers, since range() splits it into the first three boxes.
QString at(int n) { return ownBlock() + "." + QString::number(n); }

// The key is written even when it is empty, so a key from an earlier scan in the same window does
// not carry over.
void range(TfrmMainDispositivosTarko& w, int start, int end, const QString& key = {}) {
  const QStringList parts = ownBlock().split('.');
  w.seIPUno->setValue(parts[0].toInt());
  w.seIPDos->setValue(parts[1].toInt());
  w.seIPTres->setValue(parts[2].toInt());
  w.seIPCuatro->setValue(start);
  w.seIPFin->setValue(end);
  w.edPasswordGeneral->setText(key);
}

// Skipping empty parts makes an empty memo an empty list; a plain split would give one empty
// string and upset the line counts.
QStringList memo(QPlainTextEdit* m) { return m->toPlainText().split('\n', Qt::SkipEmptyParts); }

// One socket type is enough: the datagram socket is tried first, then the raw one, which normally
// needs privileges.
bool icmpAllowed() {
  for (int type : {SOCK_DGRAM, SOCK_RAW}) {
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

}  // namespace

// Each address stands for one outcome: .5 is already registered by its serial, .7 looks like a PC,
// .9 is new, .11 answers late, .13 has no serial and .15 wants a key.
TEST(Scan, RegistersUpdatesAndLeavesOutWhatIsNoTerminal) {
  DevmgrWorld w;
  FakeNet net;
  // Same serial as the terminal at .5 but another address, model and key, so the scan must update
  // this row instead of adding one.
  w.addStation(3, "Caja", "viejo", "S5", "1", "VIEJO");
  auto t5 = terminalAt(at(5), "S5", "M5");
  auto t7 = terminalAt(at(7), "S7");
  auto t9 = terminalAt(at(9), "S9", "M9");
  auto t11 = terminalAt(at(11), "S11");
  auto t13 = terminalAt(at(13), "");
  auto t15 = terminalAt(at(15), "S15", "M15", 77);
  velora::testing::RpcListener rpc(at(7));
  for (int n : {5, 7, 9, 13, 15}) net.plan(at(n), Kind::ReplyAt, 1);
  net.plan(at(11), Kind::ReplyAt, 3);

  // No key is given, so the terminal at .15, which wants 77, stays out of this first scan.
  range(*w.window, 1, 20);
  w.window->btnBuscar->click();
  EXPECT_FALSE(w.window->btnBuscar->isEnabled());
  EXPECT_FALSE(w.window->btnBuscarManual->isEnabled());
  EXPECT_EQ(2, w.window->pcPrincipal->currentIndex());
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_TRUE(w.window->btnBuscar->isEnabled());

  // The row was matched by serial S5: station and description are kept, while address, model and
  // key are replaced. An empty scan key is stored as '0'.
  EXPECT_EQ(1, w.count("Estacion = 3 AND Descripcion = 'Caja' AND IP = '" + at(5) +
                       "' AND Modelo = 'M5' AND Password = '0'"));
  // Each address is probed on its own thread, so the two new terminals take
  // stations 4 and 5 in the order their answers come.
  EXPECT_EQ(1, w.count("Estacion IN (4, 5) AND Descripcion = 'Estación ' || CAST(Estacion AS VARCHAR(10)) AND "
                       "Serial = 'S9' AND Modelo = 'M9' AND IP = '" + at(9) + "'"));
  EXPECT_EQ(1, w.count("Estacion IN (4, 5) AND Serial = 'S11'"));
  // Station 3 plus the two new ones; .7, .13 and .15 added no row.
  EXPECT_EQ(3, w.count());
  EXPECT_EQ((QList<int>{3, 4, 5}), w.gridStations());
  // An address gets up to three echoes: .11 answers on the third and is registered, while .1 stays
  // silent through all three and is given up.
  EXPECT_EQ(3, net.calls(at(11)));
  EXPECT_EQ(3, net.calls(at(1)));
  EXPECT_EQ(0, t7->log().size()) << "a PC's port 135 answers: no terminal connection";
  // The echo line is written before it is known whether a usable terminal is there, so .13 shows
  // up here although it gets no row.
  EXPECT_TRUE(memo(w.window->mmMensajes).contains("Respondiendo desde " + at(13) + " en 1 msecs"));
  EXPECT_FALSE(memo(w.window->mmMensajes).join('\n').contains(at(15)));

  // With the key .15 answers; every terminal found gets the scan's key, and
  // a rescan adds no row.
  range(*w.window, 1, 20, "77");
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  // S5, S9 and S11 are found by serial and updated in place; S15 is the one new row and takes
  // station 6, after 3, 4 and 5.
  EXPECT_EQ(4, w.count());
  EXPECT_EQ(1, w.count("Estacion = 6 AND Serial = 'S15' AND Password = '77'"));
  EXPECT_EQ(1, w.count("Estacion = 3 AND Password = '77'"));
}

TEST(Scan, SingleAddressAndAReversedRange) {
  DevmgrWorld w;
  DialogScript dialogs;
  FakeNet net;
  // The start lies above the end, so the scan must stop at the message, before any echo, and leave
  // the button enabled.
  range(*w.window, 10, 5);
  w.window->btnBuscar->click();
  EXPECT_EQ(QStringList{"Error en el rango de direcciones"}, dialogs.texts());
  EXPECT_EQ("Velora Server", dialogs.messages[0].caption);
  EXPECT_EQ(0, net.totalCalls());
  EXPECT_TRUE(w.window->btnBuscar->isEnabled());

  auto t = terminalAt(at(8), "S8");
  net.plan(at(8), Kind::ReplyAt);
  // Equal ends are a valid range of one address and need a single worker. The table is empty, so
  // the terminal becomes station 1.
  range(*w.window, 8, 8);
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_EQ(1, w.count("Serial = 'S8' AND Estacion = 1 AND Descripcion = 'Estación 1'"));
  EXPECT_EQ(1, w.window->maxHilosActivos());
}

// Stands in for a database that fails at the serial lookup: Fallo says that the answer is unknown,
// which is not the same as an absent serial.
class FailingSerialTest : public TfrmMainDispositivosTarko {
 public:
  Existe ExisteSerial(const QString&) override { return Existe::Fallo; }
};

// The stored row and the terminal share serial S4. Taking the failure for "absent" would add a
// second row, and taking it for "present" would change the address 'x'; the two counts rule out
// both.
TEST(Scan, AFailedSerialTestWritesNothing) {
  DevmgrWorld w(velora::testing::DbAccess::Embedded, [] { return std::make_unique<FailingSerialTest>(); });
  FakeNet net;
  w.addStation(1, "Uno", "x", "S4");
  auto t = terminalAt(at(4), "S4");
  net.plan(at(4), Kind::ReplyAt);
  range(*w.window, 4, 4);
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_EQ(1, w.count());
  EXPECT_EQ(1, w.count("IP = 'x'"));
}

TEST(Scan, CancelStopsBeforeTheTerminalAndCloseWaitsForTheWorkers) {
  DevmgrWorld w;
  FakeNet net;
  auto t = terminalAt(at(3), "S3");
  // Blocked echoes hold every worker inside its ping, so the state of the running scan can be
  // checked without racing against its end.
  net.planAll(Kind::Blocked);
  range(*w.window, 1, 6);
  w.window->show();
  w.window->btnBuscar->click();
  // Waiting for all six echoes makes sure that each worker has started before the counters are
  // read and the scan is cancelled.
  ASSERT_TRUE(waitUntil([&] { return net.totalCalls() == 6; }));
  // A second search cannot start while this scan runs: not by "Buscar", nor
  // by Enter in the host box of "Manual", nor by a handler called directly.
  EXPECT_FALSE(w.window->btnBuscar->isEnabled());
  w.window->edIPDN->setText(at(3));
  QTest::keyClick(w.window->edIPDN, Qt::Key_Return);
  w.window->btnBuscarClick();
  w.window->btnBuscarManualClick();
  EXPECT_EQ(6, w.window->hilosActivos()) << "no worker more";
  // Procesos is what is still pending and falls to 0 at the end; TotalProcesos is the size of the
  // scan. A second search that got through would change these figures.
  EXPECT_EQ(6, w.window->Procesos);
  EXPECT_EQ(6, w.window->TotalProcesos);
  EXPECT_NE("Fin", w.window->pnlStatus->text());
  w.window->btnCancelar->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_EQ(0, w.window->Procesos);
  // Cancelling releases the blocked echoes without a retry, so the count stays at 6 instead of
  // going on to a second and third try.
  EXPECT_EQ(6, net.totalCalls());
  EXPECT_TRUE(w.window->btnBuscar->isEnabled());
  EXPECT_EQ(0, t->log().size());
  EXPECT_TRUE(memo(w.window->mmMensajes).isEmpty());

  // Closing while every echo hangs: the window stays until the workers are gone.
  range(*w.window, 1, 6);
  w.window->btnBuscar->click();
  // The pinger's count runs on from the cancelled scan: 6 + 6 = 12 means that all the new workers
  // are blocked.
  ASSERT_TRUE(waitUntil([&] { return net.totalCalls() == 12; }));
  w.window->close();
  // Hiding is the sign that the close went through, so the worker count is read right after it and
  // must already be 0.
  ASSERT_TRUE(waitUntil([&] { return !w.window->isVisible(); }));
  EXPECT_EQ(0, w.window->hilosActivos());
  EXPECT_EQ(0, t->log().size());
}

// A worker must report its end even when its ping fails badly; otherwise waitForEnd() would never
// see the scan finish.
TEST(Scan, APingerThatThrowsOrNoIcmpStillCountsDown) {
  DevmgrWorld w;
  FakeNet net;
  auto t = terminalAt(at(6), "S6");
  net.plan(at(2), Kind::Throws);
  range(*w.window, 1, 3);
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  QStringList log = logLines();
  ASSERT_EQ(1, log.size());
  // The first 19 characters of the line are left out of the comparison; the check starts at the
  // first bar.
  EXPECT_TRUE(log[0].mid(19).startsWith("|Busqueda de Terminales|Error en Ping: |falla del pinger"));

  // No ICMP at all: one line for the scan, and the terminals are still found.
  net.planAll(Kind::Unavailable);
  range(*w.window, 4, 8);
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  log = logLines();
  // The earlier line plus one for this scan, although five addresses met the same error.
  ASSERT_EQ(2, log.size());
  EXPECT_TRUE(log[1].contains("|Busqueda de Terminales|Error en Ping: |Operation not permitted"));
  EXPECT_EQ(1, w.count("Serial = 'S6'"));
  // The first scan made 3 + 1 + 3 = 7 echoes: .1 and .3 are silent and get three each, while the
  // throw at .2 is not retried. The second made one for each address from .4 to .8.
  EXPECT_EQ(7 + 5, net.totalCalls()) << "one echo per address without ICMP";
}

// With empty boxes each of the four buttons shows its own message and starts no worker; the texts
// are compared in the order of the clicks.
TEST(Manual, EmptyTextsAndTheOneHostProbe) {
  DevmgrWorld w;
  DialogScript dialogs;
  FakeNet net;
  w.window->btnBuscarManual->click();
  w.window->btnPing->click();
  w.window->btnIPaND->click();
  w.window->btnNDaIP->click();
  EXPECT_EQ((QStringList{"Seleccine una IP válida", "No hay una IP válida", "No hay una IP válida",
                         "No hay un URL válido"}),
            dialogs.texts());
  EXPECT_EQ(0, w.window->hilosActivos());

  auto t = terminalAt(at(9), "S9", "M9", 5);
  net.plan(at(9), Kind::ReplyAt);
  // The blanks around the address must be trimmed, as the row is looked up by the bare address.
  w.window->edIPDN->setText("  " + at(9) + " ");
  // The manual probe takes its key from this box, not from edPasswordGeneral, which range() fills
  // for a scan.
  w.window->edPassword->setText("5");
  w.window->btnBuscarManual->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_EQ(1, w.count("Serial = 'S9' AND Password = '5' AND IP = '" + at(9) + "'"));
}

// The four hosts fail at successive stages: name lookup, echo, the PC port test and the terminal
// connection. Each must give one line with the reason for its own stage.
TEST(Manual, AHostWithoutATerminalIsAnsweredWithTheReason) {
  DevmgrWorld w;
  FakeNet net;
  velora::testing::RpcListener rpc(at(4));
  net.plan(at(3), Kind::ReplyAt);  // answers the echo; nothing listens on the terminal port
  net.plan(at(4), Kind::ReplyAt);
  // An empty address list makes the name one that cannot be resolved.
  net.forward("nadie.planta", {});
  const struct {
    QString host, motivo;
  } casos[] = {
      {at(2), "no responde al ping"},
      {at(3), "No se pudo establecer la conexión con la terminal Código de Error = -3 (no se pudo abrir la conexión: "
              "no hay una terminal en esa dirección o no acepta conexiones en el puerto 4370)"},
      {at(4), "acepta conexiones en el puerto " + QString::number(rpc.port()) +
                  ": es una computadora, no una terminal"},
      {"nadie.planta", "no se encontró la dirección del host"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.host.toStdString());
    // The memo is emptied before each host, so the single line expected below belongs to this
    // case.
    w.window->mmMensajes->clear();
    w.window->edIPDN->setText(c.host);
    QTest::keyClick(w.window->edIPDN, Qt::Key_Return);
    ASSERT_TRUE(w.waitForEnd());
    const QStringList lineas = memo(w.window->mmMensajes);
    ASSERT_EQ(1, lineas.size());
    EXPECT_TRUE(lineas[0].startsWith("No se encontró una terminal en " + c.host + ": " + c.motivo))
        << lineas[0].toStdString();
  }
  // A range says nothing of the addresses without a terminal.
  range(*w.window, 2, 3);
  w.window->mmMensajes->clear();
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_TRUE(memo(w.window->mmMensajes).isEmpty());
}

TEST(Manual, PingLinesAndLookups) {
  DevmgrWorld w;
  FakeNet net;
  net.plan(at(2), Kind::ReplyAt);
  net.plan(at(3), Kind::Silent);
  net.plan(at(4), Kind::Unreachable);
  net.forward("reloj.planta", {at(2), at(3)});
  // The blank second name has to be dropped: the address lookup at the end expects one line.
  net.reverse(at(2), {"reloj.planta", " "});
  net.forward("nadie.planta", {});

  // `lines` is a minimum. The wait also asks for no active workers, so surplus lines are in the
  // result too and fail the whole-list comparisons.
  auto run = [&](QPushButton* button, const QString& text, int lines) {
    w.window->mmManual->clear();
    w.window->edIPDN->setText(text);
    button->click();
    EXPECT_TRUE(waitUntil([&] { return memo(w.window->mmManual).size() >= lines && w.window->hilosActivos() == 0; }))
        << text.toStdString();
    return memo(w.window->mmManual);
  };
  EXPECT_EQ((QStringList{"Resolviendo host " + at(2), "Haciendo ping a " + at(2) + " con 56 bytes de datos",
                         "Respuesta desde " + at(2) + " bytes=56 tiempo=1ms"}),
            run(w.window->btnPing, at(2), 3));
  // value(2) picks the third line, after the "Resolviendo" and "Haciendo ping" lines, and gives an
  // empty string if it is absent, so a short memo fails the check without a crash.
  EXPECT_EQ("No se puede hacer ping con (" + at(3) + ") : Tiempo de espera agotado. Status = 110",
            run(w.window->btnPing, at(3), 3).value(2));
  EXPECT_EQ("Respuesta desde " + at(4) + ": Host de destino inaccesible.", run(w.window->btnPing, at(4), 3).value(2));
  // An unknown host ends after two lines; no ping is announced.
  EXPECT_EQ((QStringList{"Resolviendo host nadie.planta", "Desconocido Host nadie.planta"}),
            run(w.window->btnPing, "nadie.planta", 2));
  EXPECT_EQ((QStringList{at(2), at(3)}), run(w.window->btnNDaIP, "reloj.planta", 2));
  EXPECT_EQ(QStringList{"reloj.planta"}, run(w.window->btnIPaND, at(2), 1));
}

// The guard reports a test failure naming the address, and EXPECT_NONFATAL_FAILURE turns that
// expected failure into a pass. The calls must still return "no reply" and "closed".
TEST(Probe, TheGuardRefusesAddressesOutsideThisMachine) {
  in_addr fuera{};
  inet_pton(AF_INET, "192.168.1.1", &fuera);
  Eco eco;
  EXPECT_NONFATAL_FAILURE(eco = velora::devmgr::PingerIcmp().ping(fuera, 32, 128, 100, nullptr), "192.168.1.1");
  EXPECT_EQ(Eco::Estado::SinRespuesta, eco.estado);
  // Starts as true so that the false below can come from the call alone.
  bool open = true;
  EXPECT_NONFATAL_FAILURE(open = velora::devmgr::puertoAbierto(fuera, 135, 100), "192.168.1.1");
  EXPECT_FALSE(open);
}

TEST(Probe, PortTestAndTheSystemResolver) {
  velora::testing::RpcListener rpc(at(20));
  in_addr a{};
  inet_pton(AF_INET, at(20).toLatin1().constData(), &a);
  EXPECT_TRUE(velora::devmgr::puertoAbierto(a, rpc.port(), 2000));
  // Same port on the neighbouring address, where nothing listens: the test must depend on the
  // address as well as the port.
  inet_pton(AF_INET, at(21).toLatin1().constData(), &a);
  EXPECT_FALSE(velora::devmgr::puertoAbierto(a, rpc.port(), 2000));

  velora::devmgr::ResolutorSistema r;
  QString error;
  // contains() because localhost may resolve to further addresses; the numeric address below must
  // give exactly itself.
  EXPECT_TRUE(r.directo("localhost", &error).contains("127.0.0.1")) << error.toStdString();
  EXPECT_EQ(QStringList{"127.0.0.1"}, r.directo("127.0.0.1", &error));
  EXPECT_FALSE(r.inverso("127.0.0.1", &error).isEmpty()) << error.toStdString();
}

TEST(Probe, RealEchoTowardsThisMachine) {
  if (!icmpAllowed()) GTEST_SKIP() << "this machine allows no ICMP socket";
  in_addr a{};
  inet_pton(AF_INET, "127.0.0.1", &a);
  const Eco eco = velora::devmgr::PingerIcmp().ping(a, 56, 64, 4000, nullptr);
  EXPECT_EQ(Eco::Estado::Respuesta, eco.estado) << eco.error.toStdString();
  EXPECT_EQ(56, eco.bytes);
  // A local echo can take less than a millisecond, so 0 is a valid time.
  EXPECT_GE(eco.ms, 0);

  // The manual "Ping" and a real scan of this machine's terminal.
  DevmgrWorld w;
  // There is no FakeNet in this test, so the window's ping and scan use the real echo.
  w.window->edIPDN->setText("127.0.0.1");
  w.window->btnPing->click();
  ASSERT_TRUE(waitUntil([&] { return memo(w.window->mmManual).size() >= 3 && w.window->hilosActivos() == 0; }));
  EXPECT_TRUE(memo(w.window->mmManual).value(2).startsWith("Respuesta desde 127.0.0.1 bytes=56 tiempo="));

  auto t = terminalAt(at(30), "REAL");
  range(*w.window, 30, 30);
  w.window->btnBuscar->click();
  ASSERT_TRUE(w.waitForEnd());
  EXPECT_EQ(1, w.count("Serial = 'REAL'"));
}
