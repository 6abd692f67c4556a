// The enrolment window against a real database and a simulated terminal:
// opening (the row made or loaded, never overwritten after a failed read),
// the default terminal of Velora.ini, connecting (identity check, key,
// capabilities, events), capturing a finger on the terminal, the user's data
// and card, the face template and the photos, and the hand-over from the
// employee record.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "TerminalsWorld.h"
#include "UsuariosSimulados.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Expedientes.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/Enroll.h"
#include "terminals/FotosUsuario.h"
#include "terminals/ManosHuellas.h"
#include "terminals/PerfilAcceso.h"
#include "terminals/SeleccionarAcceso.h"
#include "terminals/Terminales.h"
#include "terminals/TextoBiometrico.h"
#include "testing/employees/EmployeeBuilder.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalUserRow;

namespace {

// The terminal as the tests shape it.
struct Forma {
  // Defaults to a terminal that identifies its users by text; blackAndWhite() is the other kind
  // the tests use.
  sim::Profile perfil = sim::Profile::textId();
  // Decides which columns a finger goes to: Template91 is algorithm 9, finger 1, and Template101
  // is algorithm 10, finger 1.
  int algoritmo = 9;   // "~TarkoFPVersion"; 0: absent
  bool tarjetas = true;
  bool rostros = false;
  bool acceso = true;  // "~LockFun"
};

// Prepares employee 7 and a world with database, scripted dialogs and recorded terminal calls. The
// usual path of a test is terminal() for the simulated device, abre() for the window, conecta()
// for the link, then a button handler, and finally a look at fila(), the status text and the
// trace.
class Enrolamiento : public ::testing::Test {
 protected:
  void SetUp() override {
    velora::testing::InsertEmployee(w.db(), 7, "Ana", "López", "Pérez");
    RegistraEnrolamiento();
  }
  // The registry of dialogs is global, so an entry left behind would still open this window in
  // tests that count on it being absent.
  void TearDown() override { velora::ui::unregisterHandOffDialog("TfrmEnroll"); }

  sim::Terminal& terminal(Forma f = {}, int estacion = 3) {
    f.perfil.fpVersion = f.algoritmo > 0 ? std::to_string(f.algoritmo) : std::string();
    if (f.rostros) f.perfil.faceVersion = "7";
    sim::Terminal& t = w.addTerminal({estacion, "Recepción", "", "", "", ""}, f.perfil);
    t.setOption("~RFCardOn", f.tarjetas ? "1" : "0");
    t.setOption("~LockFun", f.acceso ? "1" : "0");
    // Face support shows in two places, the face version in the profile and this status word; both
    // follow f.rostros so that the device does not contradict itself.
    t.withState([&](sim::TerminalState& s) { return s.statusWords[22] = f.rostros ? 1 : 0; });
    return t;
  }

  // Opens the window as the employee record does, first handing over the data and then showing it,
  // but without a modal loop, so the test keeps control. The name stays the same for any id, and
  // the department is always 5.
  std::unique_ptr<TfrmEnroll> abre(int id = 7) {
    auto v = std::make_unique<TfrmEnroll>(w.main.get());
    velora::employees::DatosEnrolamiento d;
    d.Nombre = "Ana López Pérez";
    d.Caption = "Enrolando a " + d.Nombre;
    d.lblID = QString::number(id);
    d.ClaveDepartamento = 5;
    v->PreparaEnrolamiento(d);
    v->FormShow();
    return v;
  }

  // Chooses the station and connects. An ASSERT in a helper leaves only the helper, so the test
  // itself goes on after a failed connection. Tests that expect a refusal call btnConectarClick
  // themselves.
  void conecta(TfrmEnroll& v, int estacion = 3) {
    v.TraeEstacion(estacion);
    v.btnConectarClick();
    ASSERT_TRUE(v.isConnectedTerminal) << v.pnlMensaje->text().toStdString();
    // Set again on each connection because every connection makes a new terminal object. The short
    // interval brings the device's events quickly to tests that wait in espera().
    v.terminal()->setEventInterval(10);
  }

  // Lets the window's events run until the condition holds (5 s at most).
  static bool espera(const std::function<bool()>& hecho) {
    QDeadlineTimer limite(5000);
    while (!hecho()) {
      if (limite.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return true;
  }

  // A scripted capture: the next enrolment the terminal starts.
  static void guion(sim::Terminal& t, std::vector<uint16_t> muestras = {100, 100, 100}, uint16_t resultado = 0,
                    sim::Bytes plantilla = sim::makeTemplate(7, 1, 400)) {
    // Queues one capture: the sample scores, the final result, where 0 is success, and the
    // template the device then holds. It must be queued before btnIniciaEnrollClick, since the
    // device takes it when the enrolment starts.
    t.withState([&](sim::TerminalState& s) {
      sim::EnrolScript g;
      g.scores = std::move(muestras);
      g.result = resultado;
      g.templ = std::move(plantilla);
      s.records.enrolScripts.push_back(std::move(g));
      return 0;
    });
  }

  // What the window and the terminal object did, for a failure's message.
  std::string rastro(const TfrmEnroll& v) {
    return (v.pnlMensaje->text() + "\n" + sdk.trace().join("\n") + "\n" + w.logLines().join("\n")).toStdString();
  }

  // Employee 7 as the terminal holds him, with the given fingers.
  static velora::testing::UsuarioSimulado ana(const char* nombre = "Ana", std::initializer_list<uint8_t> huellas = {}) {
    velora::testing::UsuarioSimulado u;
    u.numero = 7;
    u.nombre = nombre;
    for (uint8_t d : huellas) u.huellas[d] = sim::makeTemplate(7, d, 300);
    return u;
  }
  // Employee 7 as a user of the terminal (text-ID terminals enrol known users only).
  static void conocido(sim::Terminal& t) { velora::testing::PonUsuarios(t, {ana()}); }

  // The fingers the terminal holds: (user number, finger) -> template bytes.
  static std::map<std::pair<uint16_t, uint8_t>, sim::Bytes> dedos(sim::Terminal& t) {
    // Returns a copy, so a test can take it before an action and compare it with the state
    // afterwards.
    return t.withState([](sim::TerminalState& s) {
      std::map<std::pair<uint16_t, uint8_t>, sim::Bytes> r;
      for (const auto& [k, v] : s.records.templates) r[k] = v.data;
      return r;
    });
  }
  // The ordinal the next call of `metodo` will have (for sdk.fail).
  int siguiente(const QString& metodo) const {
    // Counts the calls in the trace and adds one. The pattern is anchored at the start and ends
    // with the bracket, so SetUserInfo does not count VKR_SetUserInfo. Calls wiped by clearTrace
    // are not counted, so a test that needs the total must not clear the trace first.
    return int(sdk.trace().filter(QRegularExpression("^" + metodo + "\\(")).size()) + 1;
  }

  // Reads the row afresh at each call, so it shows the database and not what the window holds. It
  // is empty when there is no row.
  QVariantMap fila(int id = 7) { return velora::testing::ReadTerminalUser(w.db(), id); }
  // Hands over the dialog texts shown so far and forgets them, so the next check sees only later
  // ones.
  QStringList mensajes() {
    QStringList t = w.script.texts();
    w.script.messages.clear();
    return t;
  }

  velora::testing::TerminalsWorld w;
  RecordingFactory sdk;
};

// ------------------------------------------------------------------ opening

TEST_F(Enrolamiento, OpeningWithoutARowCreatesItWithTheFullName) {
  // Opening alone writes the row; no button is pressed. The full name and department come from the
  // data handed over, and photo 1 is the active one of a new row.
  auto v = abre();
  EXPECT_EQ("Enrolando a Ana López Pérez", v->windowTitle());
  const QVariantMap r = fila();
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ("Ana López Pérez", r["NOMBRE"].toString());
  EXPECT_EQ(5, r["CLAVEDEPARTAMENTO"].toInt());
  EXPECT_EQ(1, r["FOTOACTIVA"].toInt());
  EXPECT_EQ("Se actualizaron los datos en la DB", v->pnlMensaje->text());
  EXPECT_EQ("Datos Terminal", v->pcEnroll->tabText(v->pcEnroll->currentIndex()));
  QStringList paginas;
  for (int i = 0; i < v->pcEnroll->count(); ++i) paginas << v->pcEnroll->tabText(i);
  EXPECT_EQ(QStringList({"Datos Terminal", "Huellas", "Rostro (Template)", "Perfil de Acceso Personal",
                         "Perfil de Acceso por Grupo", "Foto"}),
            paginas);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

// The stored row wins over the data handed over, except for the department: the name stays "Ana
// L.", while department 1 becomes the 5 that abre() passes.
TEST_F(Enrolamiento, OpeningLoadsTheRowAndSavesItAgain) {
  TerminalUserRow(7)
      .nombre("Ana L.")
      .password("4321")
      .rol(2)
      .rfid("0000009001")
      .departamento(1)
      .huella(9, 1, TextoTemplate(OrigenTerminal("M", "F", "S", "V"), "AAAA"))
      .insert(w.db());
  auto v = abre();
  EXPECT_EQ("Ana L.", v->edNombre->text());
  EXPECT_EQ("4321", v->edPassword->text());
  EXPECT_EQ(QLineEdit::Password, v->edPassword->echoMode());
  EXPECT_EQ(2, v->cbRol->currentIndex());
  EXPECT_EQ("0000009001", v->edRFID->text());
  EXPECT_EQ(5, fila()["CLAVEDEPARTAMENTO"].toInt()) << "the department handed over is saved";
  EXPECT_EQ(ColorConHuella(), v->imgManos->color(1));
  EXPECT_EQ(ColorNeutro(), v->imgManos->color(0));
  // The stored finger text is split in two: the four lines about its origin go to one box and the
  // template itself to the other, both under the number of the algorithm.
  EXPECT_EQ("Algoritmo 9:\nM\nF\nS\nV\n\n", v->mmDatosDispositivo->toPlainText());
  EXPECT_EQ("Algoritmo 9:\nAAAA\n", v->mmTemplate->toPlainText());
  v->cbMostrarPassword->click();
  EXPECT_EQ(QLineEdit::Normal, v->edPassword->echoMode());
}

TEST_F(Enrolamiento, AFailedReadWritesNothing) {
  // The missing table is the one for the roles, not the user's own. Even so the window must not
  // save, because a window filled only in part would overwrite good data with blanks.
  velora::testing::DropTable(w.db(), "Roles");
  auto v = abre();
  EXPECT_TRUE(fila().isEmpty()) << "no empty row written over a row that could not be read";
  ASSERT_EQ(1, w.logLines().size());
  EXPECT_TRUE(w.logLines()[0].startsWith(w.stamp() + "|Enroll|Error al leer la tabla|Error: |"));
}

// --------------------------------------------------------- default terminal

TEST_F(Enrolamiento, TheIniTerminalIsLoadedAndAChoiceWrittenBack) {
  // The INI file holds the right station but an old address, model and serial. The row in
  // Terminales decides, the labels show its values, and the file is corrected to match them.
  terminal({}, 3);
  w.env.writeIni("[Enrol]\r\nEstacion=3\r\nIP=10.1.1.1\r\nModelo=Viejo\r\nSerial=X\r\n");
  auto v = abre();
  EXPECT_EQ("3", v->lblEstacion->text());
  EXPECT_EQ("127.0.0.13", v->lblIP->text());
  EXPECT_EQ("TK-700", v->lblModelo->text());
  QFile ini(w.env.programFolder() + "Velora.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(texto.contains("IP=127.0.0.13")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Serial=SIM0000001"));
}

// When the station of the INI file has no row, the labels stay empty but the address and serial of
// the file still serve for connecting. They are those of the device at station 4, so the identity
// check passes.
TEST_F(Enrolamiento, AMissingStationKeepsTheIniValuesAndNoIniIsMade) {
  sim::Terminal& t = terminal({}, 4);  // answers at 127.0.0.14; station 3 has no row
  (void)t;
  w.env.writeIni("[Enrol]\r\nEstacion=3\r\nIP=127.0.0.14\r\nModelo=M\r\nSerial=SIM0000001\r\n");
  auto v = abre();
  EXPECT_EQ("", v->lblEstacion->text());
  EXPECT_EQ("", v->lblIP->text());
  EXPECT_TRUE(w.logLines().contains(w.stamp() + "|Enroll|La estación 3 no existe"));
  v->btnConectarClick();
  EXPECT_TRUE(v->isConnectedTerminal) << "the INI address and serial are used";

  // Without Velora.ini nothing is read, and choosing a terminal makes none.
  QFile::remove(w.env.programFolder() + "Velora.ini");
  auto otra = abre();
  // With no file the window starts with station 0. Choosing a station still works, but must not
  // create the file.
  EXPECT_EQ(0, otra->Estacion);
  otra->TraeEstacion(4);
  EXPECT_EQ("4", otra->lblEstacion->text());
  EXPECT_FALSE(QFile::exists(w.env.programFolder() + "Velora.ini"));
}

// --------------------------------------------------------------- connection

TEST_F(Enrolamiento, ConnectingReadsTheTerminalAndWiresItsEvents) {
  Forma f;
  f.perfil.firmware = "Ver 6.60 Apr 12 2010";
  f.rostros = true;
  terminal(f);
  auto v = abre();
  // The first attempt comes before any station is chosen and must end in a message instead of a
  // connection.
  v->btnConectarClick();
  EXPECT_EQ(1, mensajes().size()) << "no terminal chosen yet";
  conecta(*v);
  EXPECT_EQ("Conectado a 127.0.0.13", v->pnlMensaje->text());
  // The firmware text "Ver 6.60 Apr 12 2010" is reduced to a number, so 6.60 appears as 6.6.
  EXPECT_EQ("IP: 127.0.0.13\tFirmware Version: 6.6\tSDK Version " + v->EngineVersion + "\t Algoritmo 9",
            v->lblIP->text());
  EXPECT_TRUE(v->isTFTMachine);
  EXPECT_EQ(2, v->CardFun);
  EXPECT_FALSE(v->cbLecturaRF->isHidden());
  EXPECT_FALSE(v->btnConectar->isEnabled());
  for (QPushButton* b : {v->btnIniciaEnroll, v->btnCancelar, v->btnEscribeDatosTerminal, v->btnLeeDatosTerminal,
                         v->btnBorraDatosTerminal, v->btnSuprimirHuellaTerminal, v->btnEscribeRostroTrerminal,
                         v->btnLeeRostroTerminal})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(sdk.trace().contains("RegEvent(1,65535)"));
  // Reading the capabilities and registering the events goes without locking the device. Writing
  // the user's data, by contrast, is bracketed by disabling and enabling it.
  EXPECT_FALSE(sdk.trace().contains("EnableDevice(1,false)")) << "connecting does not disable the terminal";

  v->btnDesconectarClick();
  EXPECT_EQ("Desconectado de 127.0.0.13", v->pnlMensaje->text());
  EXPECT_FALSE(v->isConnectedTerminal);
  EXPECT_TRUE(v->btnConectar->isEnabled());
  EXPECT_FALSE(v->btnIniciaEnroll->isEnabled());
  EXPECT_FALSE(v->btnEscribeRostroTrerminal->isEnabled());
}

TEST_F(Enrolamiento, FaceButtonsFollowTheFaceStatusAndCardsTheCardFunction) {
  Forma f;
  f.tarjetas = false;
  terminal(f);
  auto v = abre();
  conecta(*v);
  EXPECT_FALSE(v->isIFace);
  EXPECT_FALSE(v->btnEscribeRostroTrerminal->isEnabled());
  EXPECT_FALSE(v->btnLeeRostroTerminal->isEnabled());
  EXPECT_TRUE(v->cbLecturaRF->isHidden());
  EXPECT_EQ(0, v->CardFun);

  // A terminal that does not answer the card query leaves the box as it was.
  v->btnDesconectarClick();
  // The second call is the one of the second connection, as the first connection already used one.
  // The box is shown by hand beforehand: had it stayed hidden, one could not tell a box left alone
  // from one hidden again.
  sdk.fail("GetCardFun", 2, FailureKind::False);
  v->cbLecturaRF->setVisible(true);
  v->btnConectarClick();
  EXPECT_TRUE(v->isConnectedTerminal);
  EXPECT_FALSE(v->cbLecturaRF->isHidden());
  EXPECT_EQ(0, v->CardFun);
}

TEST_F(Enrolamiento, RefusedAndForeignTerminalsStayDisconnected) {
  terminal({}, 3);
  w.addStation({5, "Nadie", "127.0.0.99", "M", "S", ""});
  // Changes the serial in the database only, so the device answers but is not the one expected.
  // The connection is made and then given up, and the closing calls enable the terminal before the
  // link is cut.
  w.exec("UPDATE Terminales SET Serial = 'OTRA' WHERE Estacion = 3");
  auto v = abre();
  v->TraeEstacion(3);
  v->btnConectarClick();
  EXPECT_FALSE(v->isConnectedTerminal);
  EXPECT_EQ("Los datos de la Terminal difieren de los de la DB", v->pnlMensaje->text());
  const QStringList t = sdk.trace();
  ASSERT_GE(t.size(), 3);
  EXPECT_EQ(QStringList({"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), t.mid(t.size() - 3));

  // Code -6 on the second attempt stands for a refused key and gets its own text instead of the
  // general one with a code.
  sdk.fail("Connect_Net", 2, FailureKind::Code, -6);
  v->btnConectarClick();
  EXPECT_EQ("Terminal protegida por password de seguridad", v->pnlMensaje->text());

  v->TraeEstacion(5);
  v->btnConectarClick();
  EXPECT_FALSE(v->isConnectedTerminal);
  EXPECT_TRUE(v->pnlMensaje->text().startsWith("No se pudo establecer la conexión con la terminal Código de Error: "));
  // A failed connection must report the real error; a code of 0 would mean that it was read too
  // late or not at all.
  EXPECT_NE("No se pudo establecer la conexión con la terminal Código de Error: 0", v->pnlMensaje->text());
}

TEST_F(Enrolamiento, ChoosingAnotherTerminalDisconnectsFirstAndOldObjectsAreFreed) {
  terminal();
  auto v = abre();
  conecta(*v);
  // A QPointer becomes null when its object is deleted, which is how the test notices that
  // reconnecting frees the former terminal object straight away, without waiting for the event
  // loop.
  QPointer<CTarkoEM> primero = v->terminal();
  v->btnDesconectarClick();
  v->btnConectarClick();
  EXPECT_TRUE(primero.isNull()) << "a replaced terminal object is freed at once";
  sdk.clearTrace();
  // Opening the picker has to release the current terminal first, even when no choice follows;
  // otherwise the device would stay tied to a window that is about to point elsewhere.
  v->btnSeleccionaEstacionesClick();  // the picker is not registered here: "En desarrollo"
  EXPECT_FALSE(v->isConnectedTerminal);
  EXPECT_EQ(QStringList({"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), sdk.trace());
}

// The window may be destroyed while connected. It then has to do the same three closing calls as
// the button, in this order, so that the terminal is not left locked.
TEST_F(Enrolamiento, ClosingEnablesAndDisconnects) {
  terminal();
  auto v = abre();
  conecta(*v);
  sdk.clearTrace();
  v.reset();
  EXPECT_EQ(QStringList({"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), sdk.trace());
}

// ----------------------------------------------------------------- capture

TEST_F(Enrolamiento, ACaptureOnAB_WTerminalStoresHeaderAndTemplate) {
  // The older kind of terminal goes through its own calls: the former finger is deleted,
  // StartEnroll takes the user as a number, and the template is fetched with GetUserTmpStr. The
  // user need not be on the device beforehand, so conocido() is not called.
  Forma f;
  f.perfil = sim::Profile::blackAndWhite();
  f.perfil.productCode = "";  // a terminal that names no model
  sim::Terminal& t = terminal(f);
  auto v = abre();
  conecta(*v);
  guion(t);
  v->btnIniciaEnrollClick();
  EXPECT_EQ("Coloque su dedeo en el sensor de la terminal", v->pnlMensaje->text());
  EXPECT_EQ(ColorEnrolando(), v->imgManos->color(1));
  ASSERT_TRUE(espera([&] { return !fila()["TEMPLATE91"].toString().isEmpty(); })) << rastro(*v);
  const QString guardado = fila()["TEMPLATE91"].toString();
  // The stored text starts with four lines, model, product version, serial and engine version, and
  // the template follows. An empty model is stored as "SinModelo", so the template does not move
  // up a line.
  EXPECT_TRUE(guardado.startsWith("SinModelo\r\n" + v->ProductVersion + "\r\n" + v->Serial + "\r\n" +
                                  v->EngineVersion + "\r\n"))
      << guardado.toStdString();
  EXPECT_EQ(TemplateDeTexto(guardado), v->Template9[1]);
  EXPECT_FALSE(v->Template9[1].isEmpty());
  // The capture fills the column of algorithm 9 only.
  EXPECT_TRUE(fila()["TEMPLATE101"].toString().isEmpty());
  // Three good samples; the B&W page keeps the captured finger's colour.
  EXPECT_EQ(3, v->NumMuestra);
  EXPECT_TRUE(v->GoodMuestra1 && v->GoodMuestra2 && v->GoodMuestra3);
  EXPECT_EQ(ColorEnrolando(), v->imgManos->color(1));
  const QStringList tr = sdk.trace();
  EXPECT_TRUE(tr.contains("DelUserTmp(1,7,1)"));
  EXPECT_TRUE(tr.contains("StartEnroll(7,1)"));
  EXPECT_TRUE(tr.contains("GetUserTmpStr(1,7,1)"));
}

TEST_F(Enrolamiento, ACaptureOnATftTerminalOfAlgorithm10RepaintsFromTheRow) {
  Forma f;
  f.algoritmo = 10;
  sim::Terminal& t = terminal(f);
  // The row has finger 1 for algorithm 9 but not for 10. The window must neither ask about
  // replacing it nor touch it, since the new capture goes to Template101.
  TerminalUserRow(7).huella(9, 1, TextoTemplate(OrigenTerminal("M", "F", "S", "V"), "VIEJO9")).insert(w.db());
  conocido(t);
  auto v = abre();
  conecta(*v);
  guion(t);
  v->btnIniciaEnrollClick();
  EXPECT_TRUE(mensajes().isEmpty()) << "algorithm 10 does not look at the algorithm-9 template";
  ASSERT_TRUE(espera([&] { return !fila()["TEMPLATE101"].toString().isEmpty(); })) << rastro(*v);
  // Waits a second time because the row is written before the hand is repainted from it.
  ASSERT_TRUE(espera([&] { return v->imgManos->color(1) == ColorConHuella(); }));
  EXPECT_TRUE(v->mmDatosDispositivo->toPlainText().contains("Algoritmo 10:"));
  EXPECT_TRUE(fila()["TEMPLATE91"].toString().endsWith("VIEJO9"));
  const QStringList tr = sdk.trace();
  EXPECT_TRUE(tr.contains("StartEnrollEx(7,1,0)"));
  EXPECT_TRUE(tr.contains("GetUserTmpExStr(1,7,1)"));
  // Fetching with both calls would handle one capture twice, so the absence of the other kind's
  // call matters as much as the presence of this one.
  EXPECT_FALSE(tr.contains("GetUserTmpStr(1,7,1)")) << "only the text-number handler is wired";
}

// Plays three captures in one window: a good one with a poor sample, one the terminal ends with an
// error, and one whose template cannot be fetched. After each, the window has to be ready for the
// next.
TEST_F(Enrolamiento, SamplesAndFailedEnrolments) {
  sim::Terminal& t = terminal();
  conocido(t);
  auto v = abre();
  conecta(*v);
  // A score of 0 is no sample; the second sample was bad.
  guion(t, {0, 100, 40, 100}, 0);
  v->btnIniciaEnrollClick();
  ASSERT_TRUE(espera([&] { return !fila()["TEMPLATE91"].toString().isEmpty(); })) << rastro(*v);
  // Of the scores 0, 100, 40 and 100 the first is ignored, so the samples are 100, 40 and 100:
  // three in all, with the second marked as bad.
  EXPECT_EQ(3, v->NumMuestra);
  EXPECT_TRUE(v->GoodMuestra1);
  EXPECT_FALSE(v->GoodMuestra2);
  EXPECT_TRUE(v->GoodMuestra3);

  // The terminal's result 5.
  w.exec("UPDATE UsuariosTerminal SET Template91 = ''");
  // The column was emptied just before, so the template of the first capture cannot pass for one
  // stored by the failed captures that follow.
  guion(t, {100, 100, 100}, 5);
  w.script.answer(QMessageBox::Yes);  // the finger has a template: recapture
  v->btnIniciaEnrollClick();
  ASSERT_TRUE(espera([&] { return v->pnlMensaje->text() == "Error al enrolar el Indice Derecho"; }));
  EXPECT_EQ(-1, v->dedoEnCaptura());

  // The template cannot be fetched afterwards: nothing is stored.
  sdk.fail("VKR_GetUserTmpStr", 2, FailureKind::Code, -2);
  // The failure is set for the second fetch: the first capture made one, and the capture that
  // ended with result 5 made none.
  guion(t);
  w.script.answer(QMessageBox::Yes);
  v->btnIniciaEnrollClick();
  ASSERT_TRUE(espera([&] { return v->pnlMensaje->text() == "Error al recuperar la huella de la terminal"; }));
  EXPECT_TRUE(fila()["TEMPLATE91"].toString().isEmpty());
}

TEST_F(Enrolamiento, TheResultGoesToTheFingerTheCaptureWasStartedFor) {
  sim::Terminal& t = terminal();
  conocido(t);
  auto v = abre();
  conecta(*v);
  guion(t);
  v->btnIniciaEnrollClick();
  // Moves the selection while the terminal is still capturing. The template has to go to finger 1,
  // for which the capture was started, and not to the finger selected when the result arrives.
  v->cbDedo->setCurrentIndex(3);  // before the terminal reports anything
  ASSERT_TRUE(espera([&] { return !fila()["TEMPLATE91"].toString().isEmpty(); })) << rastro(*v);
  EXPECT_TRUE(fila()["TEMPLATE93"].toString().isEmpty());
}

TEST_F(Enrolamiento, CancelAbandonsTheCaptureThenSaves) {
  sim::Terminal& t = terminal();
  conocido(t);
  auto v = abre();
  conecta(*v);
  // Without samples the scripted capture does not finish, which leaves it open for Cancel to end.
  guion(t, {}, 0, {});  // the terminal waits for a finger
  v->btnIniciaEnrollClick();
  ASSERT_EQ(1, v->dedoEnCaptura());
  v->edNombre->setText("Ana María");
  sdk.clearTrace();
  v->btnCancelar->click();
  // The pending operation is cancelled before the terminal is enabled and put back to identifying
  // users. Only then is the window's data saved, including the name typed during the capture.
  EXPECT_EQ(QStringList({"CancelOperation()", "EnableDevice(1,true)", "StartIdentify()"}), sdk.trace());
  EXPECT_EQ(-1, v->dedoEnCaptura());
  EXPECT_EQ(ColorNeutro(), v->imgManos->color(1));
  EXPECT_EQ("Ana María", fila()["NOMBRE"].toString());
  EXPECT_EQ("Se actualizaron los datos en la DB", v->pnlMensaje->text());
}

// If the start is refused, no capture may stay pending: the window would otherwise wait for a
// result that does not come, so dedoEnCaptura() must be back at -1.
TEST_F(Enrolamiento, AStartTheTerminalRefusesSaysSo) {
  terminal();
  auto v = abre();
  conecta(*v);
  sdk.fail("StartEnrollEx", 1, FailureKind::Code, -3);
  v->btnIniciaEnrollClick();
  EXPECT_EQ("Función no soportada por la terminal (Código = -3)", v->pnlMensaje->text());
  EXPECT_EQ(-1, v->dedoEnCaptura());
}

// ---------------------------------------------------------------- data, card

TEST_F(Enrolamiento, NameStoredWholeAndSentCut) {
  terminal();
  auto v = abre();
  conecta(*v);
  // The database keeps the text exactly, leading blanks included. The terminal gets 23 characters,
  // "Ana López Pérez de la S", without the blanks. So the two sides differ on purpose for long
  // names.
  const QString nombre = "  Ana López Pérez de la Santísima";  // 33 characters
  v->edNombre->setText(nombre);
  v->btnGuardarClick();
  EXPECT_EQ(nombre, fila()["NOMBRE"].toString());
  sdk.clearTrace();
  v->btnEscribeDatosTerminalClick();
  EXPECT_EQ("Se actualizarón los datos en la terminal del usuario selecconado", v->pnlMensaje->text());
  EXPECT_TRUE(sdk.trace().contains("VKR_SetUserInfo(1,7,Ana López Pérez de la S,*,0,true)"))
      << sdk.trace().join("\n").toStdString();
  EXPECT_TRUE(sdk.trace().contains("SetStrCardNumber()"));
  EXPECT_EQ("EnableDevice(1,false)", sdk.trace().first());
  EXPECT_EQ(QStringList({"RefreshData(1)", "EnableDevice(1,true)"}), sdk.trace().mid(sdk.trace().size() - 2));
  // The steps of the write share one lock. If each step locked and unlocked for itself, the
  // terminal would be in use between them with the user half written.
  EXPECT_EQ(1, sdk.trace().filter("EnableDevice(1,false)").size()) << "one bracket around the whole write";
}

TEST_F(Enrolamiento, WriteEverythingNamesTheFailingStep) {
  terminal();
  TerminalUserRow(7).grupo(0).insert(w.db());
  auto v = abre();
  conecta(*v);
  // The user itself is written and then the access profile fails. The window shows a general text,
  // while the log names the step. Group 0 and the three empty zones are sent as 1.
  sdk.fail("SetUserTZStr", 1, FailureKind::False);
  v->btnEscribeDatosTerminalClick();
  EXPECT_EQ("Error al actualizar la terminal, consulte la bitácora", v->pnlMensaje->text());
  EXPECT_TRUE(sdk.trace().contains("SetUserGroup(1,7,1)")) << "group 0 goes as 1";
  EXPECT_TRUE(sdk.trace().contains("SetUserTZStr(1,7,1:1:1)"));
  EXPECT_TRUE(w.logLines().last().startsWith(
      w.stamp() + "|VeloraEnroll|Error al actualizar el perfil de acceso en la terminal. Código de Error: "));

  // Refers to the second write, as the first one already called VKR_SetUserInfo once. When the
  // user itself is refused, the window gives the code directly.
  sdk.fail("VKR_SetUserInfo", 2, FailureKind::Code, 5);
  v->btnEscribeDatosTerminalClick();
  EXPECT_EQ("Error al actualizar la terminal. Código de Error: 5", v->pnlMensaje->text());
  EXPECT_EQ(w.stamp() + "|VeloraEnroll|Error al actualizar la terminal. Código de Error: 5", w.logLines().last());
}

TEST_F(Enrolamiento, WriteEverythingSendsNothingWhenTheStoredFingersCannotBeRead) {
  Forma f;
  f.perfil = sim::Profile::blackAndWhite();
  sim::Terminal& t = terminal(f);
  velora::testing::PonUsuarios(t, {ana("Ana", {1, 6})});
  TerminalUserRow(7).huella(9, 1, TextoTemplate(OrigenTerminal("M", "F", "S", "V"), "AAAA")).insert(w.db());
  auto v = abre();
  conecta(*v);
  const auto antes = dedos(t);
  ASSERT_EQ(2u, antes.size());
  // Renaming one finger column after the window was opened makes just the later reading of the
  // fingers fail. The fingers are read before anything is sent, so the trace stays empty and the
  // device keeps fingers 1 and 6, which an incomplete list could have wiped out.
  w.exec("ALTER TABLE UsuariosTerminal ALTER COLUMN Template95 TO Template95x");
  sdk.clearTrace();
  v->btnEscribeDatosTerminalClick();
  EXPECT_EQ("Error al leer los templates de la DB", v->pnlMensaje->text());
  EXPECT_TRUE(sdk.trace().isEmpty()) << "not even the user is written: " << sdk.trace().join("\n").toStdString();
  EXPECT_EQ(antes, dedos(t)) << "the terminal keeps its fingers";
  EXPECT_EQ(1, w.logLines().filter("|Enrol|Error al leer los templates de la DB|Error: |").size());
}

TEST_F(Enrolamiento, ATerminalWithoutAccessControlGetsNoProfile) {
  Forma f;
  // The device reports no lock function, so the group and the time zones are left out of the write
  // while the rest is sent.
  f.acceso = false;
  terminal(f);
  auto v = abre();
  conecta(*v);
  v->btnEscribeDatosTerminalClick();
  EXPECT_TRUE(sdk.trace().filter("SetUserGroup").isEmpty());
  EXPECT_TRUE(sdk.trace().filter("SetUserTZStr").isEmpty());
}

// A card event arrives through the event loop, so the answer to the question has to be scripted
// before the card is pushed. What follows depends on cbLecturaRF: without it the number is only
// displayed, with it the card is offered to the user, stored and sent to the terminal.
TEST_F(Enrolamiento, ACardShownAtTheTerminalBecomesTheUsersCard) {
  sim::Terminal& t = terminal();
  conocido(t);
  auto v = abre();
  conecta(*v);
  // Mode off: the number is only shown.
  t.withState([](sim::TerminalState& s) { return sim::pushCard(s, 12345), 0; });
  ASSERT_TRUE(espera([&] { return v->pnlMensaje->text() == "El dispositivo leyó el RFID 0000012345"; }));
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ("", fila()["RFID"].toString());

  // The number is filled with zeros to ten digits. The second card, 3000000000, is above
  // 2147483647 and would turn negative if any step kept it in a signed 32-bit number.
  const struct {
    uint32_t tarjeta;
    const char* texto;
  } casos[] = {{12345, "0000012345"}, {3000000000u, "3000000000"}};
  v->cbLecturaRF->setChecked(true);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    w.script.answer(QMessageBox::Yes);
    sdk.clearTrace();
    t.withState([&](sim::TerminalState& s) { return sim::pushCard(s, c.tarjeta), 0; });
    ASSERT_TRUE(espera([&] { return fila()["RFID"].toString() == c.texto; })) << rastro(*v);
    ASSERT_TRUE(espera([&] { return sdk.trace().contains(QString("SetStrCardNumber(%1)").arg(c.texto)); }));
    ASSERT_FALSE(w.script.messages.empty());
    EXPECT_EQ(QString("¿Desea asignar el RFID %1 al usuario 7?").arg(c.texto), w.script.messages.back().text);
    EXPECT_EQ(velora::ui::Icon::Question, w.script.messages.back().icon);
    EXPECT_EQ(c.texto, v->edRFID->text());
    velora::testing::RegistroSimulado r;
    // Checks the user record on the device as well as the call, and waits for it, because the row
    // in the database is written earlier than the terminal.
    ASSERT_TRUE(espera([&] { return velora::testing::LeeUsuario(t, 7, r) && r.tarjeta == c.tarjeta; }))
        << rastro(*v) << r.tarjeta;
  }
  // Removing the card changes the database only.
  w.script.answer(QMessageBox::Yes);
  v->btnDeleteRFIDClick();
  EXPECT_EQ("¿Desea suprimir el RDID del usuario 7 de la DB?", w.script.messages.back().text);
  EXPECT_EQ("", fila()["RFID"].toString());
  EXPECT_EQ("", v->edRFID->text());
  velora::testing::RegistroSimulado r;
  ASSERT_TRUE(velora::testing::LeeUsuario(t, 7, r));
  // The device still has the last card, which shows that the button did not write to it.
  EXPECT_EQ(3000000000u, r.tarjeta);
}

TEST_F(Enrolamiento, ReadingTheUserBackAndAnUnknownOne) {
  Forma f;
  f.perfil = sim::Profile::blackAndWhite();
  sim::Terminal& t = terminal(f);
  // On the terminal the user has finger 4, while the row has finger 1. After the reading the row
  // has to match the terminal, so a finger that only the database knew is emptied too.
  velora::testing::UsuarioSimulado u = ana("Ana T", {4});
  u.password = "99";
  u.privilegio = 3;
  velora::testing::PonUsuarios(t, {u});
  TerminalUserRow(7).huella(9, 1, TextoTemplate(OrigenTerminal("M", "F", "S", "V"), "VIEJO")).insert(w.db());
  auto v = abre();
  conecta(*v);
  w.script.answer(QMessageBox::Yes);
  v->btnLeeDatosTerminalClick();
  EXPECT_EQ("Los datos de la Base de Datos serán sustituidos por los de la Terminal\r\n¿Desea continuar?",
            w.script.messages.back().text);
  EXPECT_EQ("Ana T", fila()["NOMBRE"].toString()) << rastro(*v);
  EXPECT_EQ("99", fila()["PASSWORD"].toString());
  EXPECT_EQ(3, fila()["CLAVEROL"].toInt());
  EXPECT_EQ("Ana T", v->edNombre->text());
  EXPECT_EQ(3, v->cbRol->currentIndex());
  // All ten fingers of the terminal's algorithm: the one it has, the others emptied.
  EXPECT_FALSE(TemplateDeTexto(fila()["TEMPLATE94"].toString()).isEmpty());
  EXPECT_EQ("", fila()["TEMPLATE91"].toString());
  EXPECT_EQ(ColorConHuella(), v->imgManos->color(4));
  // The reading ends by enabling the terminal and letting it identify users again.
  EXPECT_EQ(QStringList({"RefreshData(1)", "EnableDevice(1,true)", "StartIdentify()"}),
            sdk.trace().mid(sdk.trace().size() - 3));

  // A user the terminal does not know: nothing changes.
  velora::testing::InsertEmployee(w.db(), 8, "Beto");
  auto otra = abre(8);
  otra->TraeEstacion(3);
  otra->btnConectarClick();
  w.script.answer(QMessageBox::Yes);
  otra->btnLeeDatosTerminalClick();
  EXPECT_EQ("Error al recuperar los datos de la terminal", otra->pnlMensaje->text());
  // Opening created the row of user 8 with the name abre() always hands over; the failed reading
  // must leave that name in place.
  EXPECT_EQ("Ana López Pérez", fila(8)["NOMBRE"].toString());
}

// One part that fails must not stop the others: the status text lists what was read and what was
// not, and the parts that were read are stored.
TEST_F(Enrolamiento, ReadingTheUserBackSaysWhatWasReadAndWhatWasNot) {
  Forma f;
  f.rostros = true;
  sim::Terminal& t = terminal(f);
  velora::testing::UsuarioSimulado u = ana("Ana T", {4});
  u.rostro = sim::makeTemplate(7, 50, 600);
  velora::testing::PonUsuarios(t, {u});
  auto v = abre();
  conecta(*v);
  const struct {
    const char* falla;  // the read the terminal refuses, or none
    const char* estado;
  } casos[] = {
      {nullptr, "Leído de la terminal: datos, huellas y rostro"},
      {"GetUserFaceStr", "Leído de la terminal: datos y huellas; no se pudo leer: rostro, consulte la bitácora"},
      {"VKR_GetUserTmpStr", "Leído de la terminal: datos y rostro; no se pudo leer: huellas, consulte la bitácora"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estado);
    // Empties the face and finger 4 before each case, so that what the row holds afterwards comes
    // from this reading and not from the case before.
    w.exec("UPDATE UsuariosTerminal SET TemplateRostro = NULL, TemplateFace = '', Template94 = ''");
    // The ordinal is worked out anew for each case, because the earlier rounds have already made
    // calls of the same name.
    if (c.falla) sdk.fail(c.falla, siguiente(c.falla), FailureKind::Code, -2);
    w.script.answer(QMessageBox::Yes);
    v->btnLeeDatosTerminalClick();
    EXPECT_EQ(c.estado, v->pnlMensaje->text()) << rastro(*v);
    // Each part is missing in the row exactly when its own call was the one refused. In the first
    // case falla is null, which compares unequal to both names, so both parts must be there.
    EXPECT_EQ(QString(c.falla) == "GetUserFaceStr", fila()["TEMPLATEROSTRO"].isNull());
    EXPECT_EQ(QString(c.falla) == "VKR_GetUserTmpStr", TemplateDeTexto(fila()["TEMPLATE94"].toString()).isEmpty());
  }
  EXPECT_EQ(1, w.logLines().filter("|VeloraEnroll|Error al leer el template de Rostro del usuario 7. Código de Error: -2")
                   .size());

  // The face button: a refused read says so and stores nothing; a user
  // without a face on the terminal is no error.
  w.exec("UPDATE UsuariosTerminal SET TemplateRostro = NULL, TemplateFace = ''");
  sdk.fail("GetUserFaceStr", siguiente("GetUserFaceStr"), FailureKind::Code, -2);
  v->btnLeeRostroTerminal->click();
  EXPECT_EQ("Error al recuperar el template de Rostro de la terminal", v->pnlMensaje->text());
  EXPECT_TRUE(fila()["TEMPLATEROSTRO"].isNull());
  t.withState([](sim::TerminalState& s) { return s.records.faces.clear(), 0; });
  v->pnlMensaje->clear();
  // An absent face is a successful reading with nothing in it. That is why the summary below still
  // names the face among the things read.
  EXPECT_TRUE(v->LeeRostroTerminal(7));
  EXPECT_EQ("", v->pnlMensaje->text());
  w.script.answer(QMessageBox::Yes);
  v->btnLeeDatosTerminalClick();
  EXPECT_EQ("Leído de la terminal: datos, huellas y rostro", v->pnlMensaje->text());
}

// Text-ID terminals and black-and-white ones delete a user through different calls with different
// arguments. Each case gets its own station, so the second window does not connect to the device
// of the first.
TEST_F(Enrolamiento, DeletingTheUserUsesTheCallOfItsKindOfTerminal) {
  const struct {
    sim::Profile perfil;
    const char* llamada;
  } casos[] = {{sim::Profile::textId(), "VKR_DeleteEnrollData(1,7,12)"},
               {sim::Profile::blackAndWhite(), "DeleteEnrollData(1,7,1,12)"}};
  int estacion = 3;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.llamada);
    Forma f;
    f.perfil = c.perfil;
    terminal(f, estacion);
    auto v = abre();
    conecta(*v, estacion);
    w.script.answer(QMessageBox::Yes);
    v->btnBorraDatosTerminalClick();
    EXPECT_TRUE(sdk.trace().contains(c.llamada)) << sdk.trace().join("\n").toStdString();
    ++estacion;
  }
}

// --------------------------------------------------------------------- face

TEST_F(Enrolamiento, AFaceIsStoredWholeAndCutAndWrittenBackWhole) {
  Forma f;
  f.rostros = true;
  sim::Terminal& t = terminal(f);
  velora::testing::UsuarioSimulado u = ana();
  u.rostro = sim::makeTemplate(7, 50, 900);  // 1,200 Base64 characters
  velora::testing::PonUsuarios(t, {u});
  auto v = abre();
  conecta(*v);
  ASSERT_TRUE(v->LeeRostroTerminal(7));
  const QVariantMap r = fila();
  const QString completo = RostroDeBytes(r["TEMPLATEROSTRO"].toByteArray());
  const QString plantilla = TemplateDeTexto(completo);
  // 900 bytes become 900 / 3 * 4 = 1200 Base64 characters, more than the text column takes.
  // TemplateFace therefore holds the first 1000 characters of the whole text, and TemplateRostro
  // holds all of it.
  ASSERT_EQ(1200, plantilla.size()) << rastro(*v);
  EXPECT_EQ(1000, r["TEMPLATEFACE"].toString().size());
  EXPECT_TRUE(completo.startsWith(r["TEMPLATEFACE"].toString()));
  EXPECT_EQ(plantilla, v->mmTemplateRostro->toPlainText());

  // Opening again shows the first 500 characters; writing sends the whole.
  v.reset();
  auto otra = abre();
  const qsizetype cabecera = completo.indexOf(plantilla);
  // The 500 characters are counted over the whole stored text, including the lines about its
  // origin, so the template shows 500 less the length of that heading.
  EXPECT_EQ(plantilla.left(500 - cabecera), otra->mmTemplateRostro->toPlainText());
  conecta(*otra);
  // Removes the face from the device, so the call below has to bring the full 1200 characters from
  // the database and not the shortened text in the box.
  t.withState([](sim::TerminalState& s) { return s.records.faces.clear(), 0; });
  sdk.clearTrace();
  otra->btnEscribeRostroTrerminalClick();
  EXPECT_EQ("Terminal actualizada con Template de Rostro", otra->pnlMensaje->text());
  EXPECT_TRUE(sdk.trace().contains("SetUserFaceStr(1,7,50,#1200)")) << sdk.trace().join("\n").toStdString();
  EXPECT_EQ(plantilla, otra->mmTemplateRostro->toPlainText());

  // A refused write logs the length, never the template.
  sdk.fail("SetUserFaceStr", 2, FailureKind::False);
  otra->btnEscribeRostroTrerminalClick();
  EXPECT_EQ("Error al escribir el template de Rostro", otra->pnlMensaje->text());
  EXPECT_EQ(w.stamp() + "|VeloraEnroll|Error al escribir el template de Rostro, ID: 7 largo: 1200", w.logLines().last());

  // Deleted in the database: null and ''.
  w.script.answer(QMessageBox::Yes);
  otra->btnSuprimeRostroDBClick();
  EXPECT_FALSE(fila()["TEMPLATEROSTRO"].isValid());
  EXPECT_EQ("", fila()["TEMPLATEFACE"].toString());
  EXPECT_EQ("", otra->mmTemplateRostro->toPlainText());
  EXPECT_EQ("Se actualizaron los datos en la DB", otra->pnlMensaje->text());
}

// -------------------------------------------------------------------- photos

TEST_F(Enrolamiento, PhotosAreStoredAsLoadedAndTheActiveOneShown) {
  TerminalUserRow(7)
      .fotoActiva(0)
      .foto(1, velora::testing::JpegBytes(Qt::red))
      .foto(2, velora::testing::GarbageBytes())
      .foto(3, velora::testing::JpegBytes(Qt::green))
      .insert(w.db());
  auto v = abre();
  FotosUsuario& p = *v->fotos;
  EXPECT_EQ("Foto Activa: 1", p.pnlTopFoto->text());
  // The caption and the picture treat 0 differently: the caption falls back to 1, while the
  // picture stays the placeholder although slot 1 does hold a photo.
  EXPECT_EQ(FotoVacia(), p.imgFotoActiva->image()) << "FotoActiva 0 shows the placeholder";
  EXPECT_EQ(FotoVacia(), v->imgFoto->image());
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(p.foto(3)), Qt::green));
  // Bytes that are no picture leave the slot empty and write one log line; slot 3 behind it is
  // still loaded.
  EXPECT_TRUE(p.foto(2).isNull());
  ASSERT_EQ(1, w.logLines().size());
  EXPECT_TRUE(w.logLines()[0].startsWith(w.stamp() + "|Enroll|Formato de foto no soportado. Use JPG|ID: 7|Error"));

  // A file into slot 2: its bytes unchanged, slot 2 active.
  const QString archivo = w.env.programFolder() + "azul.jpg";
  const QByteArray azul = velora::testing::JpegBytes(Qt::blue);
  {
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(azul);
  }
  w.script.chooseFile(archivo);
  // The arrays of widgets count from 0 and the slots from 1, so btnLeeFoto[1] loads slot 2 and
  // imgFoto[2] further down is slot 3. foto() and ActivaFoto() take the slot number.
  p.btnLeeFoto[1]->click();
  // The bytes are compared and not the picture: compressing a JPEG again would change them and
  // lower its quality with every save.
  EXPECT_EQ(azul, fila()["FOTO2"].toByteArray());
  EXPECT_EQ(2, fila()["FOTOACTIVA"].toInt());
  EXPECT_EQ("Foto Activa: 2", p.pnlTopFoto->text());
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(v->imgFoto->image()), Qt::blue));

  // A click on thumbnail 3 makes it active; "Borrar Foto" clears the active one only.
  p.imgFoto[2]->click();
  EXPECT_EQ(3, fila()["FOTOACTIVA"].toInt());
  p.ActivaFoto(2);
  p.mnuBorrarFoto->trigger();
  EXPECT_FALSE(fila()["FOTO2"].isValid());
  // Deleting the photo empties its column but does not move the selection, so slot 2 stays active
  // without a picture.
  EXPECT_EQ(2, fila()["FOTOACTIVA"].toInt());
  EXPECT_FALSE(fila()["FOTO1"].toByteArray().isEmpty());
  EXPECT_FALSE(fila()["FOTO3"].toByteArray().isEmpty());

  // A missing file stores nothing.
  p.LeeFoto(1, w.env.programFolder() + "no-existe.jpg");
  EXPECT_FALSE(fila()["FOTO1"].toByteArray().isEmpty());

  // No working file anywhere.
  for (const QString& carpeta : {w.env.programFolder(), QDir::currentPath() + "/"})
    for (const char* nombre : {"tmp.jpg", "tmp.tmp", "Template7.tmp"})
      EXPECT_FALSE(QFile::exists(carpeta + nombre)) << (carpeta + nombre).toStdString();
}

TEST_F(Enrolamiento, WithoutAUserAPhotoIsShownButNotStored) {
  // Id 0 means that there is no user to store for. The picture must still appear, and no row may
  // be written for it.
  auto v = abre(0);
  const QString archivo = w.env.programFolder() + "rojo.jpg";
  {
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(velora::testing::JpegBytes(Qt::red));
  }
  v->fotos->LeeFoto(1, archivo);
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(v->fotos->foto(1)), Qt::red));
  EXPECT_TRUE(fila(0)["FOTO1"].toByteArray().isEmpty());
}

// ------------------------------------------------------------ access profile

class PerfilDeAcceso : public Enrolamiento {
 protected:
  // Runs the base preparation first, since it brings the employee and the enrolment window. Then
  // it adds the two pickers, three zones and group 2, whose zones are 5, 6 and none.
  void SetUp() override {
    Enrolamiento::SetUp();
    RegistraSeleccionAcceso();
    // Zone 4: 08:00-17:30 Monday to Friday, closed at the weekend.
    zona(4, "Oficina", "23572356" + QString("08001730").repeated(5) + "23572356");
    // A zone is seven blocks of eight digits, Sunday first, each with the start and end as HHMM.
    // Here 22000600 is 22:00 to 06:00 every day. In zone 4 the 23572356 of the weekend starts
    // after it ends, which marks a closed day.
    zona(5, "Noche", QString("22000600").repeated(7));
    zona(6, "Turno", QString("06001400").repeated(7));
    w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) VALUES (2, 'Planta', 5, 6, 0)");
  }
  void TearDown() override {
    velora::ui::unregisterHandOffDialog("TfrmSeleccionarZonasHorarias");
    velora::ui::unregisterHandOffDialog("TfrmSeleccionarGrupos");
    Enrolamiento::TearDown();
  }
  void zona(int clave, const QString& descripcion, const QString& zh) {
    // The description and the hours are filled in by one arg call with two values, so a percent
    // sign in the first could not be taken for the place of the second.
    w.exec(QString("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (%1, '%2', '%3')")
               .arg(clave)
               .arg(descripcion, zh));
  }
  // setText alone does not store anything; the change is taken on Return, so the key has to be
  // pressed as a user would.
  static void teclea(QLineEdit* e, const QString& texto) {
    e->setText(texto);
    QTest::keyClick(e, Qt::Key_Return);
  }
};

TEST_F(PerfilDeAcceso, TheRowsProfileIsShownAndEveryChangeStored) {
  TerminalUserRow(7).zonas(4, 0, 0).grupo(2).insert(w.db());
  auto v = abre();
  PerfilAcceso& p = *v->perfil;
  EXPECT_EQ("4", p.lblClaveZH[0]->text());
  EXPECT_EQ("Oficina", p.lblDescripcionZH[0]->text());
  EXPECT_EQ("", p.lblClaveZH[1]->text());
  EXPECT_EQ("2", p.lblClaveGrupo->text());
  EXPECT_EQ("Planta", p.lblDescripcionGrupo->text());
  EXPECT_EQ("5", p.lblClaveZHG[0]->text());
  EXPECT_EQ("Turno", p.lblDescripcionZHG[1]->text());
  EXPECT_EQ("", p.lblClaveZHG[2]->text());

  // The weekly hours of the page's zones.
  p.btnVerPerfilDeAccesoPersonal->click();
  const velora::grid::GridModel& m = p.cxGridPersonal->model();
  // Zones with key 0 get no line, so the personal page lists zone 4 alone and the page of group 2
  // lists zones 5 and 6.
  ASSERT_EQ(1, m.count());
  EXPECT_EQ("08:00-17:30", m.value(0, "Lunes").toString());
  EXPECT_EQ("23:57-23:56", m.value(0, "Domingo").toString());
  p.btnVerPerfilDeAccesoPorGrupo->click();
  EXPECT_EQ(2, p.cxGridGrupo->model().count());
  EXPECT_EQ("1 de 2", p.cxGridGrupo->recordCounterText());

  // Enter in a key field: a zone is shown and stored; one without a row keeps
  // the former key; a group without a row is stored as typed.
  teclea(p.edClaveZH[1], "6");
  EXPECT_EQ(6, fila()["CLAVEZH2"].toInt());
  EXPECT_EQ("Turno", p.lblDescripcionZH[1]->text());
  teclea(p.edClaveZH[1], "77");
  // Zone 77 does not exist, so both the row and the label go on with 6. A group is treated
  // differently: 99 is stored although it has no row, and only its description turns blank.
  EXPECT_EQ(6, fila()["CLAVEZH2"].toInt());
  EXPECT_EQ("6", p.lblClaveZH[1]->text());
  teclea(p.edClaveGrupo, "99");
  EXPECT_EQ(99, fila()["CLAVEGRUPO"].toInt());
  EXPECT_EQ("99", p.lblClaveGrupo->text());
  EXPECT_EQ("", p.lblDescripcionGrupo->text());
  EXPECT_EQ("5", p.lblClaveZHG[0]->text()) << "zone 0 has no row: the labels keep their text";
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

TEST_F(PerfilDeAcceso, PickersHandTheirChoiceAndClosingStoresTheLabel) {
  TerminalUserRow(7).zonas(4, 0, 0).insert(w.db());
  auto v = abre();
  PerfilAcceso& p = *v->perfil;
  // Changes the row behind the window's back. If the row holds 4 again after the picker is closed,
  // the value can only have come from the label.
  w.exec("UPDATE UsuariosTerminal SET ClaveZH1 = 0");
  // Closed without a choice: the key the label shows is stored again.
  p.btnBuscaZH[0]->click();
  ASSERT_EQ(1u, w.modal.shown.size());
  EXPECT_EQ("Seleccionar Zonas Horarias", w.modal.shown[0].title);
  EXPECT_EQ(4, fila()["CLAVEZH1"].toInt());

  // A choice in slot 3.
  w.modal.onShow([](QDialog& d) {
    // The hook receives whatever dialog is shown. If it is no pick list it is rejected, so the
    // test fails on its expectations instead of on a null pointer.
    auto* lista = dynamic_cast<velora::employees::PickList*>(&d);
    if (!lista) return int(QDialog::Rejected);
    // Records count from 0 and the zones are 4, 5 and 6, so record 2 is zone 6.
    lista->cxGrid->setFocusedRecord(2);  // zone 6
    lista->cxGridDblClick();
    return d.result();
  });
  p.btnBuscaZH[2]->click();
  EXPECT_EQ("6", p.lblClaveZH[2]->text());
  EXPECT_EQ(6, fila()["CLAVEZH3"].toInt());
  w.modal.onShow([](QDialog& d) {
    auto* lista = dynamic_cast<velora::employees::PickList*>(&d);
    if (!lista) return int(QDialog::Rejected);
    lista->cxGrid->setFocusedRecord(0);  // group 2
    lista->cxGridDblClick();
    return d.result();
  });
  p.btnBuscaGrupos->click();
  EXPECT_EQ(2, fila()["CLAVEGRUPO"].toInt());
  EXPECT_EQ("Planta", p.lblDescripcionGrupo->text());
}

TEST_F(PerfilDeAcceso, TheTerminalGetsTheLabelsKeys) {
  terminal();
  TerminalUserRow(7).zonas(4, 0, 6).grupo(2).insert(w.db());
  auto v = abre();
  conecta(*v);
  v->btnEscribeDatosTerminalClick();
  EXPECT_TRUE(sdk.trace().contains("SetUserGroup(1,7,2)")) << rastro(*v);
  // The keys go out in the order of the slots, with an empty one replaced by 1: 4, 0 and 6 become
  // 4:1:6.
  EXPECT_TRUE(sdk.trace().contains("SetUserTZStr(1,7,4:1:6)"));
  EXPECT_EQ("Se actualizarón los datos en la terminal del usuario selecconado", v->pnlMensaje->text());
}

// ----------------------------------------------------------------- hand-over

TEST_F(Enrolamiento, TheEmployeeRecordOpensTheWindowOnlyWithTheTerminalOption) {
  TfrmExpedientes expediente;
  expediente.TraeEmpleado(7);
  // The permissions are one text with a character for each option, and the one at index 42 lets
  // the enrolment window open. The check has to come before the window is made, because opening it
  // already writes a row.
  PermisosUsuario[42] = '0';
  expediente.btnEnrol->click();
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, mensajes());
  EXPECT_TRUE(fila().isEmpty()) << "no window, no row";
  EXPECT_TRUE(w.modal.shown.empty());

  PermisosUsuario[42] = '1';
  QString titulo;
  // Closes the window as soon as it is shown and keeps its title. The row is there all the same,
  // as it is written on opening.
  w.modal.onShow([&](QDialog& d) {
    titulo = d.windowTitle();
    return int(QDialog::Rejected);
  });
  expediente.btnEnrol->click();
  EXPECT_EQ("Enrolando a Ana López Pérez", titulo);
  EXPECT_EQ("Ana López Pérez", fila()["NOMBRE"].toString());
}

// Calls the registered opener directly, without the button of the employee record. It has to
// refuse by itself and return -1, so that no other caller gets round the permission.
TEST_F(Enrolamiento, TheRegisteredOpenerChecksTheTerminalOptionItself) {
  velora::ui::HandOffRequest pedido;
  pedido.opener = w.main.get();
  PermisosUsuario[42] = '0';
  EXPECT_EQ(-1, velora::ui::openHandOffDialog("TfrmEnroll", pedido));
  EXPECT_EQ(QStringList{"Usted no tiene acceso a esta opción"}, mensajes());
  EXPECT_TRUE(w.modal.shown.empty());
  EXPECT_TRUE(fila().isEmpty()) << "no window, no row";
}

// -------------------------------------------------- a card of a new user

TEST_F(Enrolamiento, ATextIdTerminalThatDidNotHoldTheUserGetsHimWithHisCard) {
  sim::Terminal& t = terminal();
  velora::testing::UsuarioSimulado otro;
  otro.numero = 5;
  // User 5 already has a card on the device. The card of the new user must not end up with him,
  // nor may his own be lost.
  otro.tarjeta = 999;
  velora::testing::PonUsuarios(t, {otro});
  TerminalUserRow(7).rfid("12345").insert(w.db());
  auto v = abre();
  conecta(*v);
  v->btnEscribeDatosTerminalClick();
  EXPECT_EQ("Se actualizarón los datos en la terminal del usuario selecconado", v->pnlMensaje->text());
  // Text-ID terminals number a new user themselves: he is found by his ID text.
  velora::testing::RegistroSimulado r;
  // The number of the new user is looked up from the text "7", because the device may have given
  // him another number than 7.
  ASSERT_TRUE(velora::testing::LeeUsuario(t, velora::testing::NumeroDeId(t, "7"), r)) << rastro(*v);
  EXPECT_EQ(12345u, r.tarjeta);
  ASSERT_TRUE(velora::testing::LeeUsuario(t, 5, r));
  EXPECT_EQ(999u, r.tarjeta);
}

}  // namespace
