// "Propagar" of N stored users (500), each with two fingers and a face, to
// one simulated TFT terminal on 127.0.0.1 over TCP, beside a floor measured
// in the same run: the bare SDK calls the run makes on that terminal
// (connect, identity, and per user the card function, the user read and
// write, two template writes, eight finger deletes, the disable and the face
// write; then refresh, enable, close), with the templates decoded once.
//
// Its second ratio line is the share of the run that the per-user card
// function reads take, measured as N bare Q_GetCardFun calls.
//
//   bench_propagate_users [--users N]
#include <QSqlQuery>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CTarkoEM.h"
#include "SimTerminal.h"
#include "TarkoFPEngX.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "tarkoemsdk.h"
#include "terminals/EscribirUserInfo.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TextoBiometrico.h"
#include "testing/DialogScript.h"
#include "testing/employees/EmployeeBuilder.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace sim = velora::simterminal;
using namespace velora::terminals;

int gUsuarios = 500;
constexpr int kDedos[] = {1, 6};  // the fingers every user has
// A face as the terminal takes it (Base64 of its bytes).
const QString kRostro = QString(700, QLatin1Char('F')) + QStringLiteral("AAAA");

const OrigenTemplate& Origen() {
  static const OrigenTemplate o = OrigenLectorEscritorio("Lector", "SN-1", "10.0");
  return o;
}

// The one terminal: TFT with text user numbers, firmware 6.60, algorithm 10,
// cards and faces.
std::unique_ptr<sim::Terminal> Terminal() {
  sim::Options o;
  o.udp = false;
  o.profile = sim::Profile::textId();
  o.profile.fpVersion = "10";
  o.profile.faceVersion = "7";
  auto t = std::make_unique<sim::Terminal>(o);
  t->setOption("~RFCardOn", "1");
  t->withState([](sim::TerminalState& s) { return s.statusWords[22] = 1; });
  return t;
}

void Alcanza(const sim::Terminal& t) {
  CTarkoEM::clearEndpoints();
  CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", t.port());
}

// What a finished run leaves on the terminal: every user's two fingers and face.
bool Completo(sim::Terminal& t) {
  return t.withState([](sim::TerminalState& s) {
    return s.records.templates.size() == size_t(2 * gUsuarios) && s.records.faces.size() == size_t(gUsuarios);
  });
}

void Propagacion(benchmark::State& state) {
  auto terminal = Terminal();
  Alcanza(*terminal);
  auto w = std::make_unique<TfrmEscribirUserInfo>();
  if (w->gcUsuarios->model().count() != gUsuarios || w->rejilla->filas() != 1) {
    state.SkipWithError("the window did not list the users and the terminal");
    return;
  }
  w->rejilla->marca(0, true);
  velora::testing::DialogScript dialogos;
  for (auto _ : state) {
    dialogos.answer(QMessageBox::Yes);
    w->btnActualizarTerminales->click();
  }
  if (w->rejilla->status(0) != QStringLiteral("Actualizada") || !Completo(*terminal))
    state.SkipWithError("the terminal was not written whole");
}

std::vector<unsigned char> Decodifica(const QString& base64) {
  const QByteArray b = QByteArray::fromBase64(base64.toLatin1());
  return {b.begin(), b.end()};
}

void* Conecta(const sim::Terminal& t) { return Q_Connect_NETEX("127.0.0.1", t.port(), 0, 0, 0); }

void LlamadasDesnudas(benchmark::State& state) {
  auto terminal = Terminal();
  std::vector<std::vector<unsigned char>> plantillas;
  for (int d : kDedos) plantillas.push_back(Decodifica(fpengx::PlantillaSimulada(d, 10)));
  const std::vector<unsigned char> rostro = Decodifica(kRostro);
  for (auto _ : state) {
    void* h = Conecta(*terminal);
    if (!h) {
      state.SkipWithError("no connection");
      return;
    }
    int ancho = 0, tft = 0, valor = 0;
    Q_GetPINWidth(h, &ancho);
    Q_IsTFTMachine(h, &tft);
    Q_DisableDevice(h, 0);
    char texto[Q_SYS_OPTION_SIZE] = {};
    Q_GetProductName(h, texto);
    Q_GetSerialNumber(h, texto);
    Q_GetFirmwareVersion(h, texto);
    Q_GetSDKVersion(texto);
    Q_GetSysOption(h, "~TarkoFPVersion", texto);
    Q_GetDeviceStatus(h, 22, &valor);
    Q_IsTFTMachine(h, &tft);
    bool ok = true;
    for (int u = 1; u <= gUsuarios; ++u) {
      const QByteArray id = QByteArray::number(u), nombre = "Empleado " + id, clave = QByteArray::number(u * 11);
      int funcion = 0, tarjeta = 0, grupo = 1;
      int zonas[4] = {};
      ok = ok && Q_GetCardFun(h, &funcion) == 1;
      const int hallado = VKR_Q_QueryUserInfo(h, id.constData(), nullptr, nullptr, nullptr, nullptr, &tarjeta, &grupo,
                                              zonas, nullptr);
      tarjeta = 9000 + u;
      ok = ok && VKR_Q_SetUserInfo(h, id.constData(), nombre.constData(), 0, 1, clave.constData(), &tarjeta,
                                   hallado == 1 ? grupo : 1, hallado == 1 ? zonas : nullptr) == 1;
      for (size_t i = 0; i < plantillas.size(); ++i)
        ok = ok && Q_SetUserTmpEx(h, id.constData(), kDedos[i], 1, plantillas[i].data()) == 1;
      for (int d = 0; d < 10; ++d)
        if (d != kDedos[0] && d != kDedos[1]) VKR_Q_DelUserTmpExt(h, id.constData(), d);
      Q_DisableDevice(h, 0);
      ok = ok && Q_SetUserFace(h, id.constData(), kRanuraRostro, rostro.data(), int(rostro.size())) == 1;
    }
    Q_RefreshData(h);
    Q_EnableDevice(h);
    Q_Close(h);
    if (!ok) state.SkipWithError("a bare call failed");
  }
  if (!Completo(*terminal)) state.SkipWithError("the terminal was not written whole");
}

void FuncionTarjeta(benchmark::State& state) {
  auto terminal = Terminal();
  void* h = Conecta(*terminal);
  if (!h) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state)
    for (int u = 1; u <= gUsuarios; ++u) {
      int funcion = 0;
      if (Q_GetCardFun(h, &funcion) != 1) state.SkipWithError("the card function was not read");
    }
  Q_Close(h);
}

void Prepara(velora::testing::TestEnv& env) {
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  if (!q.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (1, 'Banco', '127.0.0.1', '')"))
    std::abort();
  db.transaction();
  for (int u = 1; u <= gUsuarios; ++u) {
    velora::testing::InsertEmployee(db, u, QString("Empleado%1").arg(u));
    velora::testing::TerminalUserRow fila(u);
    fila.nombre(QString("Empleado %1").arg(u)).password(QString::number(u * 11)).rfid(QString::number(9000 + u));
    for (int d : kDedos)
      for (int algoritmo : {9, 10})
        fila.huella(algoritmo, d, TextoTemplate(Origen(), fpengx::PlantillaSimulada(d, algoritmo)));
    fila.rostro(EncabezadoTemplate(Origen()) + kRostro.left(100), RostroABytes(EncabezadoTemplate(Origen()) + kRostro));
    fila.insert(db);
  }
  db.commit();
}

}  // namespace

int main(int argc, char** argv) {
  gUsuarios = velora::bench::takeIntOption(argc, argv, "--users", 500);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("BareSdkCalls", LlamadasDesnudas);
  reg("PropagationRun", Propagacion);
  reg("BareCardFunctionCalls", FuncionTarjeta);
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"PropagationRun", "BareSdkCalls"}, {"PropagationRun", "BareCardFunctionCalls"}}, Prepara);
}
