// "Propagar" against simulated terminals on 127.0.0.2 and 127.0.0.3 (and a
// USB disk) and a real database: what each kind of terminal is sent and
// holds afterwards, the choice of users and terminals, the failures that
// make a terminal's status, cancelling, and the way every terminal is left.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <memory>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"
#include "TarkoFPEngX.h"
#include "UsuariosSimulados.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "terminals/EscribirUserInfo.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TextoBiometrico.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using namespace velora::testing;
using namespace velora::terminals;

namespace {

// One origin serves every stored template, so fingers and faces carry the same header in the
// database. The terminals are expected to hold only the payload, without this header.
const OrigenTemplate kOrigen = OrigenLectorEscritorio("Lector", "SN-1", "10.0");

// The stored text of a fixture finger (physical finger `f`) for an algorithm.
QString guardado(int f, int algoritmo) { return TextoTemplate(kOrigen, fpengx::PlantillaSimulada(f, algoritmo)); }
// The bytes a terminal holds for it.
sim::Bytes bytes(int f, int algoritmo) {
  // PlantillaSimulada gives base64 text, which the database keeps after a header, while a terminal
  // keeps the decoded bytes. guardado(71, 9) and bytes(71, 9) are therefore two sides of one
  // finger: a test stores the first and looks for the second.
  const QByteArray b = QByteArray::fromBase64(fpengx::PlantillaSimulada(f, algoritmo).toLatin1());
  return sim::Bytes(b.begin(), b.end());
}
// The same decoding for a text that is not a fixture finger; the face check uses it to turn
// kRostro into what a terminal holds.
sim::Bytes bytesDe(const QString& base64) {
  const QByteArray b = QByteArray::fromBase64(base64.toLatin1());
  return sim::Bytes(b.begin(), b.end());
}
// A face as TemplateRostro keeps it: header and template, CR LF ended.
const QString kRostro = QString(700, QLatin1Char('F')) + QStringLiteral("AAAA");
// kRostro has 700 + 4 = 704 characters, a multiple of four, so it decodes as base64 without
// padding. The same 704 turns up as the length in the log line of a refused face.
QByteArray rostroGuardado() { return RostroABytes(EncabezadoTemplate(kOrigen) + kRostro); }

// What a test may vary in a simulated terminal. The defaults give a text-ID terminal with
// algorithm 9, a card reader and faces, so a test sets only the members it is about.
struct Forma {
  sim::Profile perfil = sim::Profile::textId();  // a TFT terminal
  std::string firmware;  // empty: the profile's
  int algoritmo = 9;
  bool tarjetas = true;
  bool rostros = true;
  std::string clave;  // the terminal's key
};

// A terminal object whose chosen call first runs something of the test
// (press "Cancelar", stop the simulator) on the given user.
class Gancho : public RecordingTarkoEM {
 public:
  // The recording state is shared with the test, which can still read the trace after the run has
  // dropped its terminal object.
  Gancho(std::shared_ptr<RecordingState> s, QObject* p, std::function<void(const QString&)> g)
      : RecordingTarkoEM(std::move(s), p), gancho_(std::move(g)) {}
  // The real call goes first, so the user has already been recorded and sent when the hook acts,
  // and the hook cannot change the result returned. Only this call is hooked: a terminal written
  // through SetUserInfo does not set it off.
  bool VKR_SetUserInfo(int m, const QString& n, const QString& nombre, const QString& pw, int priv, bool on) override {
    const bool r = RecordingTarkoEM::VKR_SetUserInfo(m, n, nombre, pw, priv, on);
    gancho_(n);
    return r;
  }

 private:
  std::function<void(const QString&)> gancho_;
};

// Tests fill the database with terminal() and usuario() before abre(), because the window loads
// both lists when it opens. The stored templates are read later, during the run. Each test has its
// own fixture object and so its own world.
class Propagar : public ::testing::Test {
 protected:
  void SetUp() override {
    // Grid rows and the statuses of corre() are checked by position, so the table must hold
    // nothing but the stations a test adds.
    w.exec("DELETE FROM Terminales");
    w.main->show();
  }

  // The station number also gives the name and address: terminal(3) is "Terminal 3" at 127.0.0.3.
  // Forma is taken by value because the profile in it is completed here before the terminal is
  // added.
  sim::Terminal& terminal(int estacion, Forma f = {}) {
    // An algorithm of zero or less leaves the fingerprint version empty instead of naming one.
    f.perfil.fpVersion = f.algoritmo > 0 ? std::to_string(f.algoritmo) : std::string();
    if (!f.firmware.empty()) f.perfil.firmware = f.firmware;
    // Faces are filed in the simulator under this version, which is why the face check later looks
    // for the key {"7", 50}.
    if (f.rostros) f.perfil.faceVersion = "7";
    sim::Terminal& t = w.addTerminal(
        {estacion, QStringLiteral("Terminal %1").arg(estacion), QStringLiteral("127.0.0.%1").arg(estacion), {}, {},
         QString::fromStdString(f.clave)},
        f.perfil);
    // The card and face switches belong to the simulator's state, not to its profile, so they can
    // be set only once the terminal exists.
    t.setOption("~RFCardOn", f.tarjetas ? "1" : "0");
    t.withState([&](sim::TerminalState& s) { return s.statusWords[22] = f.rostros ? 1 : 0; });
    return t;
  }

  // Employee `id` with the given fingers (finger -> physical finger) in both
  // algorithms, a card and a face.
  void usuario(int id, std::map<int, int> dedos, const QString& rfid = {}, bool conRostro = true,
               bool algoritmo10 = true) {
    // Values follow from the ID so that expectations can be worked out: user 7 gets password 77
    // and role 1, user 8 password 88 and role 0. The role is the number before "true" in the
    // recorded SetUserInfo calls.
    InsertEmployee(w.db(), id, QStringLiteral("Empleado%1").arg(id));
    TerminalUserRow fila(id);
    fila.nombre(QStringLiteral("Empleado %1").arg(id)).password(QString::number(id * 11)).rol(id % 2).rfid(rfid);
    for (const auto& [dedo, fisico] : dedos) {
      // The pair {1, 71} puts physical finger 71 in finger position 1. Giving each position its
      // own physical finger makes a mix-up of users or fingers show in the bytes.
      fila.huella(9, dedo, guardado(fisico, 9));
      if (algoritmo10) fila.huella(10, dedo, guardado(fisico, 10));
    }
    // The text form is cut to 100 characters while the binary form holds the whole face. The
    // expected length of 704 at the terminal therefore shows that the run sends the binary one.
    if (conRostro) fila.rostro(EncabezadoTemplate(kOrigen) + kRostro.left(100), rostroGuardado());
    fila.insert(w.db());
  }

  // The returned pointer lives in the test body, so the window is destroyed before the fixture and
  // its main window.
  std::unique_ptr<TfrmEscribirUserInfo> abre() { return std::make_unique<TfrmEscribirUserInfo>(w.main.get()); }

  // Ticks the stations' rows, answers Yes and runs; the rows' statuses.
  QStringList corre(TfrmEscribirUserInfo& v, std::initializer_list<int> estaciones) {
    // Ticks left by an earlier run are cleared first, so only the stations named take part.
    v.rejilla->marcaTodas(false);
    for (int e : estaciones)
      for (int f = 0; f < v.rejilla->filas(); ++f)
        if (v.rejilla->estacion(f) == e) v.rejilla->marca(f, true);
    // The answer has to be queued before the click, since the question comes up inside click() and
    // the run is over when it returns.
    w.script.answer(QMessageBox::Yes);
    v.btnActualizarTerminales->click();
    QStringList s;
    // Every row is read, ticked or not. A row that took no part gives its earlier status, or an
    // empty text if it had none.
    for (int f = 0; f < v.rejilla->filas(); ++f) s << v.rejilla->status(f);
    return s;
  }

  // The calls made to the terminal at `ip`, from its connect to its disconnect.
  static QStringList llamadas(const QStringList& traza, const QString& ip) {
    // The trace holds the terminals one after another, and each Connect_Net line turns copying on
    // or off. Item 0 of the result is the connect itself, so item 1 is the first call made after
    // it. Several connects to one address are joined together.
    QStringList r;
    bool dentro = false;
    for (const QString& l : traza) {
      if (l.startsWith("Connect_Net(")) dentro = l == "Connect_Net(" + ip + ",4370)";
      if (dentro) r << l;
    }
    return r;
  }
  static QStringList finales(const QStringList& l, int n = 3) { return l.mid(l.size() - n); }

  // Keyed by the terminal's own user number and the finger. On a text-ID terminal that number may
  // differ from the employee's ID. The data are copied while the state is held, so a test compares
  // a fixed snapshot.
  static std::map<std::pair<uint16_t, uint8_t>, sim::Bytes> huellas(sim::Terminal& t) {
    return t.withState([](sim::TerminalState& s) {
      std::map<std::pair<uint16_t, uint8_t>, sim::Bytes> r;
      for (const auto& [k, v] : s.records.templates) r[k] = v.data;
      return r;
    });
  }

  // Matches any part of a line and covers everything logged since the test began, so counts add up
  // over several runs in one test.
  QStringList bitacora(const QString& contiene) {
    return w.logLines().filter(contiene);
  }

  TerminalsWorld w;
};

// The release order matters: the terminal must be enabled while the connection is still there.
const QStringList kLibera = {"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"};

// ---------------------------------------------------------------- the run

TEST_F(Propagar, EachKindOfTerminalGetsItsCallsItsAlgorithmCardsAndFaces) {
  // This firmware is below 6.6, which selects VKR_SetUserTmpStr and VKR_DelUserTmpExt; the
  // fixture's default text-ID terminal is sent its fingers with SetUserTmpExStr instead.
  Forma tft65;
  tft65.firmware = "Ver 6.50 Mar 1 2009";
  sim::Terminal& t2 = terminal(2, tft65);
  Forma bw10;
  bw10.perfil = sim::Profile::blackAndWhite();
  bw10.algoritmo = 10;
  sim::Terminal& t3 = terminal(3, bw10);
  // Station 3 held user 7 with a card and a finger he no longer has.
  // Text-ID terminals number new users themselves: these hold both already.
  UsuarioSimulado u7, u8;
  u7.numero = 7;
  u8.numero = 8;
  PonUsuarios(t2, {u7, u8});
  UsuarioSimulado antes;
  antes.numero = 7;
  antes.nombre = "Viejo";
  antes.tarjeta = 555;
  // Finger 9 is not among the user's stored fingers, so the run has to delete it. With fingers 1
  // and 5 written, two must remain for him.
  antes.huellas[9] = bytes(99, 10);
  PonUsuarios(t3, {antes});

  usuario(7, {{1, 71}, {5, 75}}, "12345");
  // User 8 has only an algorithm 9 finger, no card and no face. Station 3 works with algorithm 10,
  // so there is nothing to write for him there and the log must say why.
  usuario(8, {{0, 80}}, {}, false, false);
  // Two blanks and 30 letters must arrive as 23 letters. Cutting before trimming would leave only
  // 21, so this fixes the order of the two steps.
  w.exec("UPDATE UsuariosTerminal SET Nombre = '  " + QString(30, 'N') + "' WHERE ID = 8");
  // A face text of four lines is no face.
  w.exec("UPDATE UsuariosTerminal SET TemplateRostro = x'4C330D0A5553420D0A53300D0A3130' WHERE ID = 8");

  // The factory must stand before the run, because the terminal objects are created during it and
  // only those made from now on are recorded.
  RecordingFactory sdk;
  auto v = abre();
  EXPECT_EQ((QStringList{"Actualizada", "Actualizada"}), corre(*v, {2, 3}));

  const QStringList a = llamadas(sdk.trace(), "127.0.0.2");
  const QStringList b = llamadas(sdk.trace(), "127.0.0.3");
  // The terminal is disabled straight after connecting, before any user is written.
  EXPECT_EQ("EnableDevice(1,false)", a.value(1));
  EXPECT_EQ(kLibera, finales(a));
  EXPECT_EQ(kLibera, finales(b));

  // TFT below 6.6, algorithm 9: text numbers, the card first, the face after
  // the terminal is disabled again.
  const auto pos = [&](const QString& l) { return a.indexOf(l); };
  // indexOf gives -1 for a missing call, which would pass as "earlier"; the next check, that the
  // card call is at 0 or later, closes that gap.
  EXPECT_LT(pos("SetStrCardNumber(12345)"), pos("VKR_SetUserInfo(1,7,Empleado 7,*,1,true)"));
  EXPECT_GE(pos("SetStrCardNumber(12345)"), 0);
  for (int d : {1, 5})
    EXPECT_TRUE(a.filter(QStringLiteral("VKR_SetUserTmpStr(1,7,%1,").arg(d)).size() == 1) << d;
  // Ten fingers less the two stored ones leaves eight to delete.
  EXPECT_EQ(8, a.filter("VKR_DelUserTmpExt(1,7,").size());
  // The trace shows a template as # and its length, so the pattern finds the call first and the
  // exact length is compared afterwards.
  const int cara = a.indexOf(QRegularExpression("^SetUserFaceStr\\(1,7,50,#\\d+\\)$"));
  ASSERT_GE(cara, 0);
  EXPECT_EQ("EnableDevice(1,false)", a.value(cara - 1));
  EXPECT_EQ(QStringLiteral("SetUserFaceStr(1,7,50,#%1)").arg(kRostro.size()), a.value(cara));
  // User 8: the name cut to 23 characters, card function read per user, no face.
  EXPECT_TRUE(a.contains("VKR_SetUserInfo(1,8," + QString(23, 'N') + ",*,0,true)"));
  // Once for each of the two users, not once per terminal.
  EXPECT_EQ(2, a.filter("GetCardFun(1)").size());
  EXPECT_TRUE(a.filter("SetUserFaceStr(1,8,").isEmpty());
  EXPECT_TRUE(a.contains("SetStrCardNumber()")) << "user 8's empty card is sent as the empty text";

  // Black-and-white, algorithm 10: whole numbers, no card, the Ex call.
  EXPECT_TRUE(b.filter("SetStrCardNumber").isEmpty());
  EXPECT_TRUE(b.contains("SetUserInfo(1,7,Empleado 7,*,1,true)"));
  for (int d : {1, 5}) EXPECT_EQ(1, b.filter(QStringLiteral("SetUserTmpExStr(1,7,%1,1,").arg(d)).size()) << d;
  EXPECT_EQ(8, b.filter("DelUserTmp(1,7,").size());
  EXPECT_EQ(10, b.filter("DelUserTmp(1,8,").size()) << "only algorithm-9 fingers: all ten go";
  EXPECT_TRUE(b.filter("SetUserTmpStr").isEmpty());
  EXPECT_EQ(1, b.filter("SetUserFaceStr(1,7,50,").size());

  // What the terminals hold now.
  const auto h2 = huellas(t2);
  // Two fingers of user 7 and one of user 8. Station 3 has only the first two, because user 8
  // brings no algorithm 10 finger and the old finger 9 is gone.
  ASSERT_EQ(3u, h2.size());
  EXPECT_EQ(bytes(71, 9), h2.at({7, 1}));
  EXPECT_EQ(bytes(75, 9), h2.at({7, 5}));
  EXPECT_EQ(bytes(80, 9), h2.at({8, 0}));
  const auto h3 = huellas(t3);
  ASSERT_EQ(2u, h3.size());
  EXPECT_EQ(bytes(71, 10), h3.at({7, 1}));
  EXPECT_EQ(bytes(75, 10), h3.at({7, 5}));
  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(t2, 7, r));
  EXPECT_EQ("Empleado 7", r.nombre);
  // The trace shows * for the password, so only reading the user back proves that 7 * 11 = 77 was
  // sent.
  EXPECT_EQ("77", r.password);
  EXPECT_EQ(12345u, r.tarjeta);
  ASSERT_TRUE(LeeUsuario(t3, 7, r));
  EXPECT_EQ(555u, r.tarjeta) << "a terminal that gets no card keeps the one it holds";
  EXPECT_EQ(bytesDe(kRostro), t2.withState([](sim::TerminalState& s) { return s.records.faces.at({"7", 50}); }));
  EXPECT_EQ(1u, t3.withState([](sim::TerminalState& s) { return s.records.faces.size(); }));

  EXPECT_EQ(1, bitacora("|Propagar datos e información biométrica|El usuario 8 solo tiene templates de algoritmo 9")
                   .size());
  // kRostro ends in AAAA, so a log line holding it would mean that face data had been written to
  // the log.
  for (const QString& l : w.logLines()) EXPECT_FALSE(l.contains("AAAA")) << l.toStdString();
}

TEST_F(Propagar, ATextIdTerminalThatDidNotHoldTheUserGetsHimWithHisCard) {
  sim::Terminal& t = terminal(2);
  UsuarioSimulado otro;
  otro.numero = 5;
  otro.tarjeta = 999;
  // User 5 is a bystander: the card is set by a call of its own before the user is written, and
  // his 999 must not be replaced by it.
  PonUsuarios(t, {otro});
  usuario(7, {{1, 71}}, "12345");
  auto v = abre();
  EXPECT_EQ(QStringList{"Actualizada"}, corre(*v, {2}));
  // The terminal numbers a new user itself: he is found by his ID text.
  const uint16_t numero = NumeroDeId(t, "7");
  ASSERT_NE(0, numero);
  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(t, numero, r));
  EXPECT_EQ(12345u, r.tarjeta);
  ASSERT_TRUE(LeeUsuario(t, 5, r));
  EXPECT_EQ(999u, r.tarjeta);
  EXPECT_EQ(bytes(71, 9), huellas(t).at({numero, 1}));
}

TEST_F(Propagar, OnlyTheTickedUsersGoToTheTickedTerminals) {
  terminal(2);
  sim::Terminal& t3 = terminal(3);
  UsuarioSimulado u8;
  u8.numero = 8;
  // User 8 is put there beforehand so that he has number 8; as a new user he would get a number of
  // the terminal's choosing and the key {8, 1} below could not be relied on.
  PonUsuarios(t3, {u8});
  usuario(7, {{1, 71}});
  usuario(8, {{1, 81}});
  auto v = abre();
  ASSERT_EQ(2, v->gcUsuarios->model().count());
  EXPECT_TRUE(v->cbSelUsuarios->isChecked());
  EXPECT_FALSE(v->cbSelTerminales->isChecked());
  for (int f = 0; f < 2; ++f) {
    EXPECT_TRUE(v->gcUsuarios->model().value(f, "Sel").toBool());
    EXPECT_FALSE(v->rejilla->marcada(f));
  }

  // Nothing ticked among the users: every ticked terminal is still reached.
  v->cbSelUsuarios->click();
  RecordingFactory sdk;
  EXPECT_EQ((QStringList{"Actualizada", "Actualizada"}), corre(*v, {2, 3}));
  // The filter matches part of a line, so it covers VKR_SetUserInfo as well as SetUserInfo.
  EXPECT_TRUE(sdk.trace().filter("SetUserInfo").isEmpty());
  EXPECT_EQ(2, sdk.trace().filter("Connect_Net").size());

  sdk.clearTrace();
  // Row 1 is user 8. The trace was cleared just before, so the checks below see this run alone.
  v->gcUsuarios->model().setValue(1, v->gcUsuarios->model().fieldIndex("Sel"), true);
  // Station 2's row keeps what the last run wrote there.
  EXPECT_EQ((QStringList{"Actualizada", "Actualizada"}), corre(*v, {3}));
  EXPECT_EQ(QStringList{"Connect_Net(127.0.0.3,4370)"}, sdk.trace().filter("Connect_Net"));
  EXPECT_EQ(QStringList{"VKR_SetUserInfo(1,8,Empleado 8,*,0,true)"}, sdk.trace().filter("SetUserInfo"));
  EXPECT_EQ((std::map<std::pair<uint16_t, uint8_t>, sim::Bytes>{{{8, 1}, bytes(81, 9)}}), huellas(t3));
}

TEST_F(Propagar, ATftTerminalWithoutACardReaderGetsNoCardAndKeepsItsOwn) {
  Forma sinLector;
  sinLector.tarjetas = false;
  sim::Terminal& t = terminal(2, sinLector);
  UsuarioSimulado antes;
  antes.numero = 7;
  antes.tarjeta = 555;
  PonUsuarios(t, {antes});
  // The database does hold a card for him, so a missing SetStrCardNumber call can only come from
  // the terminal's switched-off reader.
  usuario(7, {{1, 71}}, "12345", false);
  auto v = abre();
  RecordingFactory sdk;
  EXPECT_EQ(QStringList{"Actualizada"}, corre(*v, {2}));
  EXPECT_TRUE(sdk.trace().filter("SetStrCardNumber").isEmpty());
  EXPECT_TRUE(sdk.trace().contains("VKR_SetUserInfo(1,7,Empleado 7,*,1,true)"));
  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(t, 7, r));
  EXPECT_EQ("Empleado 7", r.nombre);
  EXPECT_EQ(555u, r.tarjeta);
}

// Each case makes one call fail at station 2, then checks that its status and log line are right,
// that station 3 is still written and that station 4, which does not answer, is reported too.
TEST_F(Propagar, FailuresGiveTheTerminalItsStatusAndTheRunGoesOn) {
  struct Caso {
    const char* nombre;
    std::function<void(sim::Terminal&, RecordingFactory&)> prepara;
    QString status;
    QString bitacora;  // a line holding this is written
  };
  const QString ctx = "|Propagar datos e información biométrica|";
  // fail(name, n, ...) strikes the nth call of that name. Each case has a factory of its own, so
  // counting starts again at one.
  const std::vector<Caso> casos = {
      {"key refused", [](sim::Terminal&, RecordingFactory& f) { f.fail("Connect_Net", 1, FailureKind::Code, -6); },
       "Terminal protegida por password", ctx + "Terminal protegida por password de seguridad|2|127.0.0.2"},
      {"card function", [](sim::Terminal&, RecordingFactory& f) { f.fail("GetCardFun", 1, FailureKind::Code, -2); },
       "Error, consulte bitácora", ctx + "Error al leer la función de tarjeta. Código de Error: -2"},
      {"user refused", [](sim::Terminal&, RecordingFactory& f) { f.fail("VKR_SetUserInfo", 1, FailureKind::Code, -2); },
       "Error, consulte bitácora", ctx + "Error al actualizar el status en la terminal. Código de Error: -2"},
      {"template refused",
       [](sim::Terminal&, RecordingFactory& f) { f.fail("VKR_SetUserTmpStr", 1, FailureKind::Code, -3); },
       "Error, consulte bitácora", ctx + "Error al actualizar el template, TFT: Si, Firmware: 6.5, Algoritmo: 9"},
      {"delete refused",
       [](sim::Terminal&, RecordingFactory& f) { f.fail("VKR_DelUserTmpExt", 1, FailureKind::Code, -2); },
       "Error, consulte bitácora", ctx + "Error al suprimir el template de Huella, ID: 7"},
      {"face refused", [](sim::Terminal&, RecordingFactory& f) { f.fail("SetUserFaceStr", 1, FailureKind::Code, -2); },
       "Error, consulte bitácora", ctx + "Error al escribir el template de Rostro, ID: 7 largo: 704"},
      {"throws", [](sim::Terminal&, RecordingFactory& f) { f.fail("VKR_SetUserTmpStr", 2, FailureKind::Throw); },
       "Error, consulte bitácora", ctx + "Error: "},
  };
  Forma tft65;
  tft65.firmware = "Ver 6.50 Mar 1 2009";
  sim::Terminal& t2 = terminal(2, tft65);
  Forma bw;
  bw.perfil = sim::Profile::blackAndWhite();
  // Station 3 comes after station 2, so a fault on the first or second call of a name has already
  // struck by then. This is why its status must be "Actualizada" in every case.
  terminal(3, bw);
  terminal(4);
  // The row stays in the database while the simulator is down, so connecting fails in each run and
  // adds exactly one connection line to the log.
  w.stopTerminal(4);  // nobody answers there
  usuario(7, {{1, 71}, {5, 75}}, "12345");
  auto v = abre();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Station 2 holds the user with an old finger 1.
    UsuarioSimulado viejo;
    viejo.numero = 7;
    viejo.huellas[1] = bytes(11, 9);
    viejo.huellas[3] = bytes(13, 9);
    // Restored for every case, because the case before may have written fingers 1 and 5 and
    // deleted finger 3.
    PonUsuarios(t2, {viejo});
    RecordingFactory sdk;
    c.prepara(t2, sdk);
    const QStringList antes = w.logLines();
    const QStringList s = corre(*v, {2, 3, 4});
    EXPECT_EQ(c.status, s.value(0));
    EXPECT_EQ("Actualizada", s.value(1)) << "the next terminal is still written";
    EXPECT_EQ("Error, consulte bitácora", s.value(2));
    // The log grows from case to case; only the lines added by this run are counted.
    const QStringList nuevas = w.logLines().mid(antes.size());
    EXPECT_EQ(1, nuevas.filter(c.bitacora).size()) << nuevas.join("\n").toStdString();
    EXPECT_EQ(1, nuevas.filter(ctx + "No se pudo establecer la conexión con la terminal Código de Error: ").size());
    const QStringList a = llamadas(sdk.trace(), "127.0.0.2");
    // When the key is refused no connection was made, so there is nothing to release.
    if (c.status != "Terminal protegida por password") {
      EXPECT_EQ(kLibera, finales(a));
    }
    if (QString(c.nombre) == "template refused") {
      // The refused finger keeps the terminal's template; the missing one goes.
      const auto h = huellas(t2);
      // Finger 1 was refused and keeps the old physical finger 11, yet finger 5 is still written
      // and finger 3 still deleted: one refused template does not stop the rest of the user's
      // work.
      EXPECT_EQ(bytes(11, 9), h.at({7, 1}));
      EXPECT_EQ(bytes(75, 9), h.at({7, 5}));
      EXPECT_EQ(0u, h.count({7, 3}));
    }
  }
}

TEST_F(Propagar, AUserWithoutTemplatesLosesAllTenFingersAndAFailedReadDeletesNone) {
  Forma bw;
  bw.perfil = sim::Profile::blackAndWhite();
  sim::Terminal& t = terminal(2, bw);
  usuario(7, {}, {}, false);
  UsuarioSimulado viejo;
  viejo.numero = 7;
  viejo.huellas[3] = bytes(13, 9);
  PonUsuarios(t, {viejo});
  auto v = abre();
  {
    RecordingFactory sdk;
    EXPECT_EQ(QStringList{"Actualizada"}, corre(*v, {2}));
    EXPECT_EQ(10, sdk.trace().filter("DelUserTmp(1,7,").size());
    EXPECT_TRUE(sdk.trace().filter("SetUserTmp").isEmpty());
    EXPECT_TRUE(huellas(t).empty());
  }
  // The stored templates cannot be read: the terminal keeps its fingers.
  PonUsuarios(t, {viejo});
  // Renamed after the window opened, so the user list is already loaded and only the reading of
  // templates during the run fails.
  w.exec("ALTER TABLE UsuariosTerminal ALTER COLUMN Template95 TO Template95x");
  RecordingFactory sdk;
  EXPECT_EQ(QStringList{"Error, consulte bitácora"}, corre(*v, {2}));
  // A failed read must not be taken for "no templates", since that would delete all ten fingers,
  // as in the first half of this test.
  EXPECT_TRUE(sdk.trace().filter("DelUserTmp").isEmpty());
  EXPECT_EQ(1u, huellas(t).size());
  EXPECT_EQ(1, bitacora("|Propagar datos e información biométrica|Error al leer los templates de la DB|Error: |").size());
}

TEST_F(Propagar, CancelFinishesTheUserReleasesTheTerminalAndStartsNoOther) {
  terminal(2);
  terminal(3);
  for (int id = 1; id <= 10; ++id) usuario(id, {{1, 100 + id}}, {}, false);
  auto v = abre();
  auto estado = std::make_shared<RecordingState>();
  // The factory and the hook hold references to locals of this test, so the factory is taken back
  // right after the run, before any check.
  CTarkoEM::setFactory([&](QObject* p) -> std::unique_ptr<CTarkoEM> {
    return std::make_unique<Gancho>(estado, p, [&](const QString& n) {
      // The click arrives in the middle of user 3's write. His finger must still be sent and user
      // 4 not begun, so cancelling takes effect between users.
      if (n == "3") v->btnCancelar->click();
    });
  });
  const QStringList s = corre(*v, {2, 3});
  CTarkoEM::setFactory({});
  // Station 2 was begun and is marked unfinished; station 3 was not reached, so its status stays
  // empty and it has no calls.
  EXPECT_EQ((QStringList{"Proceso inconluso", ""}), s);
  EXPECT_EQ("¡ Proceso cancelado por el usuario !", v->pnlStatus->text());
  const QStringList a = llamadas(estado->trace, "127.0.0.2");
  EXPECT_EQ(kLibera, finales(a));
  EXPECT_EQ(1, a.filter("SetUserTmpExStr(1,3,1,1,").size()) << "the third user is finished";
  EXPECT_TRUE(a.filter("VKR_SetUserInfo(1,4,").isEmpty());
  EXPECT_TRUE(llamadas(estado->trace, "127.0.0.3").isEmpty());
  EXPECT_TRUE(v->btnActualizarTerminales->isEnabled());
}

TEST_F(Propagar, ATerminalThatGoesAwayIsAnErrorAndStillReleased) {
  terminal(2);
  terminal(3);
  for (int id = 1; id <= 3; ++id) usuario(id, {{1, 100 + id}}, {}, false);
  auto v = abre();
  auto estado = std::make_shared<RecordingState>();
  CTarkoEM::setFactory([&](QObject* p) -> std::unique_ptr<CTarkoEM> {
    return std::make_unique<Gancho>(estado, p, [&](const QString& n) {
      // The simulator stops just after accepting user 2's data, so the calls that follow for him
      // meet a terminal that is gone.
      if (n == "2" && estado->trace.filter("Connect_Net(127.0.0.2").size() == 1) w.stopTerminal(2);
    });
  });
  const QStringList s = corre(*v, {2, 3});
  CTarkoEM::setFactory({});
  EXPECT_EQ((QStringList{"Error, consulte bitácora", "Actualizada"}), s);
  const QStringList a = llamadas(estado->trace, "127.0.0.2");
  // Only the last two calls are compared, which leaves open whether a refresh is tried on the lost
  // connection.
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), finales(a, 2));
  EXPECT_FALSE(bitacora("|Propagar datos e información biométrica|").isEmpty());
}

TEST_F(Propagar, UsbTerminalTakesTheBoxKeyAndShowsItsDataOnTheStatusLine) {
  QTemporaryDir raices;
  ASSERT_TRUE(raices.isValid());
  const std::string disco = raices.filePath("usb").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(disco)));
  ::setenv("CABLANE_ROOTS", disco.c_str(), 1);
  {
    TerminalDeUsuarios forma;
    forma.perfil.key = 77;
    auto t = TerminalConUsuarios(forma, {});
    // The simulated disk refers to the terminal, so it is declared after it and destroyed before
    // it.
    sim::UsbDisk usb(*t, disco);
    usuario(7, {{1, 71}}, {}, false);
    usuario(8, {{2, 82}}, {}, false);
    // User 9 has neither finger nor face and must still reach the terminal as a user.
    usuario(9, {}, {}, false);
    auto v = abre();
    // A USB terminal needs no row in Terminales, and its progress text names station 0.
    ASSERT_EQ(0, v->rejilla->filas());
    // isHidden tells a widget's own state; isVisible would be false for all of them, as this
    // window is not shown.
    EXPECT_TRUE(v->pnlUSB->isHidden());
    v->cbTerminalUSB->click();
    EXPECT_FALSE(v->pnlUSB->isHidden());
    EXPECT_TRUE(v->gcTerminales->isHidden());
    EXPECT_EQ(QLineEdit::Password, v->edPassword->echoMode());
    v->cbMostrar->click();
    EXPECT_EQ(QLineEdit::Normal, v->edPassword->echoMode());

    RecordingFactory sdk;
    v->edPassword->setText("abc");
    w.script.answer(QMessageBox::Yes);
    v->btnActualizarTerminales->click();
    EXPECT_EQ("Terminal protegida por password de seguridad", v->pnlStatus->text());
    EXPECT_TRUE(sdk.trace().filter("SetCommPassword").isEmpty()) << "a key that is no number is no key";

    // The blanks around the number must be dropped for it to match the terminal's key 77.
    v->edPassword->setText(" 77 ");
    w.script.answer(QMessageBox::Yes);
    v->btnActualizarTerminales->click();
    EXPECT_EQ("Actualizando estación 0 en  registro 2 de 2", v->pnlStatus->text());
    EXPECT_TRUE(sdk.trace().contains("Connect_USB(1)"));
    EXPECT_EQ("9", v->lblAlgoritmo->text());
    EXPECT_FALSE(v->lblFirmware->text().isEmpty());
    EXPECT_FALSE(v->lblSerial->text().isEmpty());
    // Two fingers stored means two SetUserTmpStr calls so far, as the run with the wrong key sent
    // none. The fault below is therefore set on the third call, the first one of the next run.
    const auto h = huellas(*t);
    EXPECT_EQ(2u, h.size());
    EXPECT_EQ(bytes(82, 9), h.at({8, 2}));
    RegistroSimulado r;
    EXPECT_TRUE(LeeUsuario(*t, 9, r));

    // A refused template: the line says so.
    sdk.fail("SetUserTmpStr", 3, FailureKind::Code, -3);  // the next run's first
    w.script.answer(QMessageBox::Yes);
    v->btnActualizarTerminales->click();
    // With no grid row to hold a status, the error text is added after the progress text.
    EXPECT_EQ("Actualizando estación 0 en  registro 2 de 2 Error, consulte bitácora", v->pnlStatus->text());
    EXPECT_EQ(1, bitacora("|Propagar datos e información biométrica|Error al actualizar el template, B&W: Alg.:9, "
                          "Firmware: 6.2, Algoritmo: 9")
                     .size());
  }
  ::unsetenv("CABLANE_ROOTS");
}

// -------------------------------------------------------------- the window

TEST_F(Propagar, OpensWithBothListsAndRunsOnlyWithThemAndAYes) {
  terminal(2);
  auto v = abre();
  EXPECT_EQ("Propagar datos e información biométrica", v->windowTitle());
  EXPECT_EQ(0, v->gcUsuarios->model().count());
  ASSERT_EQ(1, v->rejilla->filas());
  EXPECT_EQ(1, v->gcTerminales->columnIndex(RejillaTerminales::kStatus));

  RecordingFactory sdk;
  w.script.answer(QMessageBox::Yes);
  v->btnActualizarTerminales->click();
  // The question comes first and the empty list is reported only after a Yes.
  ASSERT_EQ(2u, w.script.messages.size());
  EXPECT_EQ("¡ Los datos de las terminales seleccionadas serán sustituidos !\r\n¿Desea continuar?",
            w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ("No hay usuarios en la DB", w.script.messages[1].text);

  usuario(7, {{1, 71}});
  w.exec("DELETE FROM Terminales");
  // The lists are read on opening, so the window is opened again to see the new user and the
  // emptied terminals.
  v = abre();
  auto* oculto = qobject_cast<QStyledItemDelegate*>(
      v->gcUsuarios->tableView()->itemDelegateForColumn(v->gcUsuarios->columnIndex("Password")));
  ASSERT_NE(nullptr, oculto);
  EXPECT_EQ("**", oculto->displayText(QString("77"), QLocale()));
  // Only the display is masked: the model still holds the real password.
  EXPECT_EQ("77", v->gcUsuarios->model().value(0, "Password").toString());
  w.script.messages.clear();
  w.script.answer(QMessageBox::Yes);
  v->btnActualizarTerminales->click();
  EXPECT_EQ((QStringList{w.script.messages[0].text, "No hay terminales en la DB"}), w.script.texts());

  // "No" touches nothing.
  terminal(2);
  v = abre();
  v->rejilla->marca(0, true);
  w.script.messages.clear();
  w.script.answer(QMessageBox::No);
  v->btnActualizarTerminales->click();
  // The factory has stood since before the first run, so none of the three clicks, two with an
  // empty list and one answered No, created a terminal object.
  EXPECT_EQ(0, sdk.objects());
  EXPECT_EQ("", v->rejilla->status(0));
}

TEST_F(Propagar, UnreadableListsAreLoggedAndLeaveTheGridsEmpty) {
  // Both columns are renamed before the window opens, so this time loading the lists fails. Each
  // list must leave two log lines, one for the read and one for the opening.
  w.exec("ALTER TABLE UsuariosTerminal ALTER COLUMN RFID TO RFIDx");
  w.exec("ALTER TABLE Terminales ALTER COLUMN Serial TO Serialx");
  auto v = abre();
  EXPECT_EQ(0, v->gcUsuarios->model().count());
  EXPECT_EQ(0, v->rejilla->filas());
  const QString ctx = "|Propagar datos e información biométrica|";
  EXPECT_EQ(1, bitacora(ctx + "Error al leer la tabla VSUsuarios|Error: |").size());
  EXPECT_EQ(1, bitacora(ctx + "Error al abrir la tabla de VSUsuarios").size());
  EXPECT_EQ(1, bitacora(ctx + "Error al leer la tabla VSTerminales|Error: |").size());
  EXPECT_EQ(1, bitacora(ctx + "Error al abrir la tabla de VSTerminales").size());
}

TEST_F(Propagar, TheMenuOpensItOnlyWithTheTerminalOption) {
  // The menu finds the window by this name, so it has to be registered before the option is
  // triggered. It is removed at the end so that the entry does not outlast the test.
  velora::launcher::registerWindow<TfrmEscribirUserInfo>("TfrmEscribirUserInfo");
  // Position 42 of the global permissions decides on this option: with '0' the user gets the
  // message and no window, with '1' the window opens.
  PermisosUsuario[42] = '0';
  w.main->accion("mnuUsuariosPropagarClick")->trigger();
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, w.script.texts());
  EXPECT_TRUE(w.modal.shown.empty());
  PermisosUsuario[42] = '1';
  w.main->accion("mnuUsuariosPropagarClick")->trigger();
  ASSERT_EQ(1u, w.modal.shown.size());
  EXPECT_EQ("Propagar datos e información biométrica", w.modal.shown[0].title);
  velora::launcher::unregisterWindow("TfrmEscribirUserInfo");
}

}  // namespace
