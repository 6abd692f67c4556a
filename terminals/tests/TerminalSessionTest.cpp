// The guarded session against a simulated terminal, seen through the
// recording terminal object: exact call order for each key, refused and
// unreachable terminals, a throwing work step and each window's variant.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "platform/ProgramFolder.h"
#include "terminals/TerminalSession.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;

namespace {

// Runs Sesion against a simulated terminal and compares the recorded calls with exact lists. World
// points the terminals' address at the simulator, collects status texts and reads the log; its run
// method builds a new Sesion each time. A normal session connects, reads the identity, disables
// the terminal, does the work, refreshes if the style asks, then enables and disconnects. The
// tests vary the key, the style, the work step or a provoked failure and check what remains of
// that order.
struct World {
  // Declared first, so the folder with the log is removed only after the recorder and the
  // simulator are gone.
  QTemporaryDir folder;
  std::unique_ptr<sim::Terminal> terminal;
  RecordingFactory sdk;
  QStringList status;

  explicit World(sim::Profile profile = sim::Profile::tft()) {
    // The slash is needed because logLines appends "Bitacora/Bitacora.txt" straight to the folder
    // name.
    velora::setProgramFolder(folder.path() + '/');
    sim::Options o;
    o.profile = std::move(profile);
    terminal = std::make_unique<sim::Terminal>(o);
    // Windows always pass the terminals' port; it reaches the simulator.
    CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", terminal->port());
  }
  // The endpoints are static and outlive this object. Left in place, they would send the next
  // connection to the port of a destroyed simulator.
  ~World() { CTarkoEM::clearEndpoints(); }

  // Station 7 and the loopback IP are fixed, and the log check relies on both. An empty obra means
  // a session without a work step.
  Resultado run(const EstiloSesion& estilo, int clave, const Sesion::Obra& obra = {}) {
    Sesion s(estilo, nullptr, [this](const QString& t) { status << t; });
    return s.ejecuta(7, "127.0.0.1", clave, obra);
  }

  // A missing file gives an empty list, the same as no entries. Skipping empty parts drops the
  // piece after the last line end.
  QStringList logLines() const {
    QFile f(velora::programFolder() + "Bitacora/Bitacora.txt");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  bool enabled() { return terminal->withState([](sim::TerminalState& s) { return s.enabled; }); }
};

// The trace holds the port the session asked for, not the simulator port behind the endpoint, so
// this text is the same in every run.
const QString kConnect = "Connect_Net(127.0.0.1,4370)";
const QStringList kIdentity = {"GetProductCode(1)", "GetSerialNumber(1)"};
const QStringList kClose = {"EnableDevice(1,true)", "Disconnect()"};

// With nothing else set, a session disables the terminal after reading the identity and does not
// refresh before closing.
EstiloSesion lector() {
  EstiloSesion e;
  e.contexto = "Prueba";
  return e;
}

TEST(KeyText, TrimmedWholeNumbersOnly) {
  const struct {
    const char* text;
    // The result is 0 for anything that is not a whole number within int range: 2147483647 still
    // fits, 99999999999 does not, and "-1" is refused as well. Callers cannot tell such a text
    // from a real "0".
    int key;
  } cases[] = {{"", 0},   {"  ", 0},         {"abc", 0},         {"0", 0},          {"123", 123},
               {" 42 ", 42}, {"-1", 0},     {"99999999999", 0}, {"2147483647", 2147483647}, {"12a", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.key, ClaveComoNumero(c.text)) << c.text;
}

TEST(Session, KeysGiveTheExactCallOrder) {
  const struct {
    const char* stored;
    uint32_t terminalKey;
    bool setsKey;
  } cases[] = {{"", 0, false}, {"  ", 0, false}, {"abc", 0, false}, {"0", 0, false}, {"123", 123, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    sim::Profile p = sim::Profile::tft();
    p.key = c.terminalKey;
    World w(p);
    EXPECT_EQ(Resultado::Ok, w.run(lector(), ClaveComoNumero(c.stored)));
    QStringList expected;
    // Key 0 leaves the call out altogether. A real key has to be set before the connect, which is
    // where the terminal checks it.
    if (c.setsKey) expected << "SetCommPassword(123)";
    expected << kConnect << kIdentity << "EnableDevice(1,false)" << kClose;
    EXPECT_EQ(expected, w.sdk.trace());
    EXPECT_TRUE(w.enabled());
  }
}

TEST(Session, RefusedKeyTouchesNothingAfterTheConnect) {
  sim::Profile p = sim::Profile::tft();
  p.key = 999;
  World w(p);
  EXPECT_EQ(Resultado::Protegida, w.run(lector(), 0));
  // The terminal expects 999 and is given none. The error code read after the failed connect tells
  // a refused key from a dead line, and with no connection there is nothing to enable or
  // disconnect.
  EXPECT_EQ((QStringList{kConnect, "GetLastError()"}), w.sdk.trace());
  EXPECT_EQ(QStringList{"Terminal protegida por password de seguridad"}, w.status);
}

TEST(Session, UnreachableTerminalNamesItsCode) {
  for (const QString& sep : {QStringLiteral(": "), QStringLiteral(" = ")}) {
    World w;
    uint16_t closed = 0;
    {
      // A simulator that lives only for this block yields a port number that nobody listens on
      // afterwards.
      sim::Terminal gone;
      closed = gone.port();
    }
    // Replaces the endpoint World set for the same address, so the connect reaches the closed port
    // instead of the running simulator.
    CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", closed);
    EstiloSesion e = lector();
    e.separadorCodigo = sep;
    Sesion s(e, nullptr, [&](const QString& t) { w.status << t; });
    EXPECT_EQ(Resultado::SinConexion, s.ejecuta(7, "127.0.0.1", 0, {}));
    EXPECT_EQ((QStringList{kConnect, "GetLastError()"}), w.sdk.trace());
    // The exact code is left open; it only has to be a real error, and the status text must carry
    // the same number.
    EXPECT_NE(0, s.codigoConexion());
    EXPECT_NE(1, s.codigoConexion());
    ASSERT_EQ(1, w.status.size());
    EXPECT_EQ("No se pudo establecer la conexión con la terminal Código de Error" + sep +
                  QString::number(s.codigoConexion()),
              w.status[0]);
  }
}

TEST(Session, AThrowingWorkStillRefreshesEnablesAndDisconnects) {
  World w;
  EstiloSesion e = lector();
  e.contexto = "Lectura de Registros Manual";
  const Resultado r = w.run(e, 0, [&](CTarkoEM& t, const Identidad&) -> Trabajo {
    // The work disables the terminal itself and then throws, so it would stay disabled if the
    // session skipped its closing steps.
    t.EnableDevice(1, false);
    throw std::runtime_error("se cayó la red");
  });
  EXPECT_EQ(Resultado::Error, r);
  const QStringList trace = w.sdk.trace();
  ASSERT_GE(trace.size(), 3);
  // The style asks for no refresh, yet a throw brings one: after an error the session refreshes
  // before it enables and disconnects.
  EXPECT_EQ((QStringList{"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 3));
  EXPECT_TRUE(w.enabled());
  const QStringList log = w.logLines();
  ASSERT_EQ(1, log.size());
  EXPECT_TRUE(log[0].endsWith("|Lectura de Registros Manual|7|127.0.0.1|Error: se cayó la red")) << log[0].toStdString();
}

TEST(Session, AThrowingCloseStepDoesNotStopTheOthers) {
  World w;
  // The serial number is read before the terminal is disabled, so the expected trace has no
  // EnableDevice(1,false). The refresh during the close then throws too, and the two steps after
  // it must still run.
  w.sdk.fail("GetSerialNumber", 1, FailureKind::Throw);
  w.sdk.fail("RefreshData", 1, FailureKind::Throw);
  EXPECT_EQ(Resultado::Error, w.run(lector(), 0));
  EXPECT_EQ((QStringList{kConnect, "GetProductCode(1)", "GetSerialNumber(1)", "RefreshData(1)",
                         "EnableDevice(1,true)", "Disconnect()"}),
            w.sdk.trace());
  // Two calls threw, but only one line is logged.
  EXPECT_EQ(1, w.logLines().size());
}

TEST(Session, EachWindowsVariant) {
  const struct {
    const char* name;
    // These fields choose where the disable goes (right after the connect or after the identity)
    // and whether a refresh comes before the enable. With SiEscribio it depends on the flag the
    // work returns: false gives no RefreshData, true gives one.
    Deshabilita deshabilita;
    Refresca refresca;
    bool escribio;
    QStringList expected;
  } cases[] = {
      {"reader", Deshabilita::TrasIdentidad, Refresca::Nunca, false,
       QStringList{kConnect} + kIdentity + QStringList{"EnableDevice(1,false)"} + kClose},
      {"writer of zones", Deshabilita::AlConectar, Refresca::Siempre, false,
       QStringList{kConnect, "EnableDevice(1,false)"} + kIdentity + QStringList{"RefreshData(1)"} + kClose},
      {"key write that failed", Deshabilita::TrasIdentidad, Refresca::SiEscribio, false,
       QStringList{kConnect} + kIdentity + QStringList{"EnableDevice(1,false)"} + kClose},
      {"key write that held", Deshabilita::TrasIdentidad, Refresca::SiEscribio, true,
       QStringList{kConnect} + kIdentity + QStringList{"EnableDevice(1,false)", "RefreshData(1)"} + kClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    EstiloSesion e = lector();
    e.deshabilita = c.deshabilita;
    e.refresca = c.refresca;
    EXPECT_EQ(Resultado::Ok, w.run(e, 0, [&](CTarkoEM&, const Identidad&) { return Trabajo{Resultado::Ok, c.escribio}; }));
    EXPECT_EQ(c.expected, w.sdk.trace());
  }
}

TEST(Session, EmptyModelBecomesSinModeloWhereTheWindowAsks) {
  sim::Profile p = sim::Profile::tft();
  p.productCode = "";
  for (const bool sinModelo : {true, false}) {
    World w(p);
    EstiloSesion e = lector();
    e.sinModelo = sinModelo;
    Sesion s(e, nullptr);
    // Neither expected value is "?", so a work step that never ran cannot pass.
    QString seen = "?";
    EXPECT_EQ(Resultado::Ok, s.ejecuta(7, "127.0.0.1", 0, [&](CTarkoEM&, const Identidad& id) {
      seen = id.modelo;
      return Trabajo{};
    }));
    EXPECT_EQ(sinModelo ? "SinModelo" : "", seen);
    // The identity stays readable after the session has ended.
    EXPECT_EQ(QString::fromStdString(p.serialNumber), s.identidad().serie);
  }
}

TEST(Session, WorkOutcomeIsTheSessionsAndBusyOnlyWhileRunning) {
  World w;
  Sesion s(lector(), nullptr);
  bool busyInside = false;
  // What the work returns becomes the result of ejecuta, even when it is not Ok, as long as
  // nothing throws.
  EXPECT_EQ(Resultado::SinRegistros, s.ejecuta(7, "127.0.0.1", 0, [&](CTarkoEM&, const Identidad&) {
    busyInside = s.ocupada();
    return Trabajo{Resultado::SinRegistros, false};
  }));
  EXPECT_TRUE(busyInside);
  EXPECT_FALSE(s.ocupada());
}

}  // namespace
