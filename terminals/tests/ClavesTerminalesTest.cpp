// One terminal's new key against a simulated terminal: the terminal first,
// the row inside the session, the old key put back when the row refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "platform/ProgramFolder.h"
#include "terminals/ClavesTerminales.h"
#include "terminals/TerminalSession.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;

namespace {

struct Mundo {
  QTemporaryDir carpeta;
  std::unique_ptr<sim::Terminal> terminal;
  RecordingFactory sdk;
  QStringList estado, filas;
  int guardados = 0;
  bool guardaBien = true;

  explicit Mundo(uint32_t clave) {
    velora::setProgramFolder(carpeta.path() + '/');
    sim::Options o;
    o.profile = sim::Profile::tft();
    o.profile.key = clave;
    terminal = std::make_unique<sim::Terminal>(o);
    CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", terminal->port());
  }
  ~Mundo() { CTarkoEM::clearEndpoints(); }

  int escribe(int actual, int nueva) {
    EscrituraClave e;
    e.guarda = [this] {
      ++guardados;
      return guardaBien;
    };
    e.estado = [this](const QString& t) { estado << t; };
    e.textoFila = [this](const QString& t) { filas << t; };
    return EscribeClave(e, 7, "127.0.0.1", actual, nueva);
  }
  QStringList bitacora() const {
    QFile f(velora::programFolder() + "Bitacora/Bitacora.txt");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  bool habilitada() { return terminal->withState([](sim::TerminalState& s) { return s.enabled; }); }
};

}  // namespace

TEST(CommKeys, TerminalTakesTheKeyThenTheRowInTheSameSession) {
  Mundo m(55);
  EXPECT_EQ(kClaveOk, m.escribe(55, 123));
  EXPECT_EQ(123u, m.terminal->key());
  EXPECT_EQ(1, m.guardados);
  const QStringList traza = m.sdk.trace();
  const qsizetype escribe = traza.indexOf("SetDeviceCommPwd(1,123)");
  ASSERT_NE(-1, escribe);
  EXPECT_LT(escribe, traza.indexOf("RefreshData(1)"));
  EXPECT_TRUE(m.habilitada());
  EXPECT_TRUE(m.bitacora().isEmpty());
  // A later session connects with the new key; the old one is refused.
  Sesion s({}, nullptr);
  EXPECT_EQ(Resultado::Ok, s.ejecuta(7, "127.0.0.1", 123, {}));
  EXPECT_EQ(Resultado::Protegida, s.ejecuta(7, "127.0.0.1", 55, {}));
}

TEST(CommKeys, RowRefusedPutsTheOldKeyBack) {
  Mundo m(55);
  m.guardaBien = false;
  EXPECT_EQ(kClaveError, m.escribe(55, 123));
  EXPECT_EQ(55u, m.terminal->key());
  EXPECT_TRUE(m.filas.isEmpty());
  EXPECT_EQ(QString("No se guardó la clave en la DB; la terminal conserva su clave anterior"), m.estado.value(0));
  EXPECT_TRUE(m.habilitada());

  // Key 0 (no key) and back to none.
  Mundo sinClave(0);
  sinClave.guardaBien = false;
  EXPECT_EQ(kClaveError, sinClave.escribe(0, 77));
  EXPECT_EQ(0u, sinClave.terminal->key());
}

TEST(CommKeys, WriteBackRefusedTellsTheRowAndTheLogWithoutKeys) {
  for (FailureKind falla : {FailureKind::False, FailureKind::Throw}) {
    Mundo m(55);
    m.guardaBien = false;
    m.sdk.fail("SetDeviceCommPwd", 2, falla);
    EXPECT_EQ(kClaveError, m.escribe(55, 98765));
    EXPECT_EQ(QStringList{"Error: la terminal tiene la clave nueva"}, m.filas);
    const QStringList lineas = m.bitacora();
    ASSERT_EQ(1, lineas.size());
    EXPECT_TRUE(lineas[0].endsWith(QString::fromUtf8("|Claves a Terminales|La terminal quedó con una clave distinta a la DB|7|127.0.0.1")))
        << lineas[0].toStdString();
    EXPECT_FALSE(lineas[0].contains("98765"));
    EXPECT_FALSE(lineas[0].contains("|55"));
    EXPECT_TRUE(m.habilitada());
  }
}

TEST(CommKeys, RefusedOrUnreachableTerminalLeavesTheRowAlone) {
  {
    Mundo m(55);
    m.sdk.fail("SetDeviceCommPwd", 1, FailureKind::False);
    EXPECT_EQ(kClaveError, m.escribe(55, 123));
    EXPECT_EQ(0, m.guardados);
    EXPECT_EQ(55u, m.terminal->key());
    EXPECT_EQ(QString("Error al actualizar el código o clave de acceso"), m.estado.value(0));
    EXPECT_FALSE(m.sdk.trace().contains("RefreshData(1)"));
  }
  {
    Mundo m(55);
    m.sdk.fail("SetDeviceCommPwd", 1, FailureKind::Throw);
    EXPECT_EQ(kClaveError, m.escribe(55, 123));
    EXPECT_EQ(0, m.guardados);
    EXPECT_TRUE(m.habilitada());
  }
  {
    Mundo m(55);
    EXPECT_EQ(kClaveProtegida, m.escribe(9, 123));
    EXPECT_EQ(0, m.guardados);
    m.terminal.reset();
    EXPECT_EQ(kClaveSinConexion, m.escribe(55, 123));
    EXPECT_EQ(0, m.guardados);
  }
}
