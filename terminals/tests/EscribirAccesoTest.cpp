// The windows that write the stored time zones and access groups onto
// terminals, against simulated terminals and a real database: what each
// kind of terminal gets and holds afterwards, the statuses that tell a
// refusal from success, the choice of items and terminals, cancelling and
// raising in the middle of a terminal.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "terminals/EscribirAcceso.h"
#include "terminals/RejillaTerminales.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using namespace velora::testing;

namespace {

// Seven days of eight digits each, start and end as hhmm: "07001500" is shown as 07:00-15:00. In
// this zone the fourth day runs from 23:57 to 23:56 and the last from 00:00 to 23:59, so days that
// differ must arrive in their places.
const QString kSemana = QStringLiteral("08001700080017000800170023572356080017000800170000002359");
const QString kOtra = QStringLiteral("07001500070015000700150007001500070015000700150007001500");
// The last three calls expected for a terminal however its run ended: refresh, enable again,
// disconnect. Without the second the terminal would stay disabled.
const QStringList kLibera = {"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"};

// A terminal object that runs something of the test (press "Cancelar", look
// at the status panel) as each item is written.
class Gancho : public RecordingTarkoEM {
 public:
  Gancho(std::shared_ptr<RecordingState> s, QObject* p, std::function<void(int)> g)
      : RecordingTarkoEM(std::move(s), p), gancho_(std::move(g)) {}
  bool SetTZInfo(int m, int slot, const QString& tz) override {
    // The hook runs before the item is passed on, so whatever it presses happens in the middle of
    // that write, and the write itself still goes through.
    gancho_(slot);
    return RecordingTarkoEM::SetTZInfo(m, slot, tz);
  }

 private:
  std::function<void(int)> gancho_;
};

class AccessWriters : public ::testing::Test {
 protected:
  void zona(int clave, const QString& texto) {
    w.exec(QStringLiteral("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (%1, 'Zona %1', '%2')")
               .arg(clave)
               .arg(texto));
  }
  void grupo(int clave, int z1, int z2, int z3) {
    w.exec(QStringLiteral("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) "
                          "VALUES (%1, 'Grupo %1', %2, %3, %4)")
               .arg(clave)
               .arg(z1)
               .arg(z2)
               .arg(z3));
  }
  // Ticks the stations' rows, answers Yes and runs; the rows' statuses.
  QStringList corre(TfrmEscribirAcceso& v, std::initializer_list<int> estaciones) {
    // Ticks left from an earlier run are cleared first. Rows are found by station number because a
    // row's position need not follow it.
    v.rejilla->marcaTodas(false);
    for (int e : estaciones)
      for (int f = 0; f < v.rejilla->filas(); ++f)
        if (v.rejilla->estacion(f) == e) v.rejilla->marca(f, true);
    // The answer is queued before the click, because the confirmation appears during it.
    w.script.answer(QMessageBox::Yes);
    v.btnActualizarTerminales->click();
    QStringList s;
    // Returns every row, ticked or not. A row outside this run keeps the text of its last one,
    // which several tests rely on.
    for (int f = 0; f < v.rejilla->filas(); ++f) s << v.rejilla->status(f);
    return s;
  }
  // The calls made to the terminal at `ip`, from its connect to its disconnect.
  static QStringList llamadas(const QStringList& traza, const QString& ip) {
    QStringList r;
    bool dentro = false;
    for (const QString& l : traza) {
      // Each connect line switches the collecting on or off, so two runs against the same address
      // come back joined; clear the trace first when just the latest matters.
      if (l.startsWith("Connect_Net(")) dentro = l == "Connect_Net(" + ip + ",4370)";
      if (dentro) r << l;
    }
    return r;
  }
  static QStringList columna(const velora::grid::Grid& g, const QString& campo) {
    QStringList l;
    for (int r = 0; r < g.model().count(); ++r) l << g.model().value(r, campo).toString();
    return l;
  }
  bool habilitada(int estacion) {
    // Looks into the simulated terminal itself, not at the recorded calls, so it shows whether the
    // terminal was really left usable.
    return w.terminal(estacion).withState([](sim::TerminalState& s) { return s.enabled; });
  }
  // What a terminal holds in a zone slot; empty when it gives nothing.
  static QString zonaEn(const QString& ip, int slot) {
    CTarkoEM t;
    QString texto;
    EXPECT_TRUE(t.Connect_Net(ip, 4370));
    // A failed read clears the text, so a slot the terminal does not give cannot be mistaken for
    // one that holds something.
    if (!t.GetTZInfo(1, slot, texto)) texto.clear();
    t.Disconnect();
    return texto;
  }
  QStringList bitacora(const QString& contiene) const { return w.logLines().filter(contiene); }

  TerminalsWorld w;
};

}  // namespace

TEST_F(AccessWriters, ZonesReachEachKindOfTerminalAsItsStatusTells) {
  // One station for each outcome: 1 takes zones, 2 has the lock function switched off, 3 has a
  // password, 4 does not answer, and 5 is a USB reader that must not be listed.
  w.addTerminal({1, QStringLiteral("Puerta"), {}, {}, {}, {}});
  w.addTerminal({2, QStringLiteral("Reloj"), {}, {}, {}, {}}).setOption("~LockFun", "0");
  // The lambda's comma expression sets the password and then returns 0, because withState hands
  // back what the lambda returns.
  w.addTerminal({3, QStringLiteral("Protegida"), {}, {}, {}, {}})
      .withState([](sim::TerminalState& s) { return s.key = 77, 0; });
  w.addTerminal({4, QStringLiteral("Apagada"), {}, {}, {}, {}});
  // Stopped after being added, so the station stays in the table with its address while nothing
  // answers there.
  w.stopTerminal(4);
  w.addStation({5, QStringLiteral("Escritorio"), QStringLiteral("USB"), {}, {}, {}});
  zona(1, kSemana);
  zona(2, kOtra);
  zona(3, kOtra);

  // Registration has to come before the launcher can build the window. The window is opened
  // through the menu command's handler name, the way a menu would reach it.
  RegistraEscrituraAcceso();
  std::unique_ptr<QWidget> abierta(velora::launcher::createWindow(
      *velora::launcher::commandByHandler("mnuZonasHorariasPropagarClick"), w.main.get()));
  auto* v = dynamic_cast<TfrmEscribirZonasHorarias*>(abierta.get());
  ASSERT_TRUE(v);
  EXPECT_EQ("Propagar Zonas Horarias", v->windowTitle());
  EXPECT_EQ((QStringList{"1", "2", "3"}), columna(*v->gcItems, "ClaveZH"));
  // Items start ticked and terminals unticked, so by default everything is sent but nowhere until
  // a terminal is chosen.
  EXPECT_EQ((QStringList{"true", "true", "true"}), columna(*v->gcItems, "Sel"));
  EXPECT_EQ("07:00-15:00", v->gcItems->model().value(1, "Lunes").toString());
  EXPECT_EQ((QStringList{"1", "2", "3", "4"}), columna(*v->gcTerminales, "Estacion")) << "USB stations are not offered";
  EXPECT_EQ((QStringList{"false", "false", "false", "false"}), columna(*v->gcTerminales, "Sel"));

  // No: no terminal is contacted.
  RecordingFactory sdk;
  // Every terminal is ticked here, so it is the answer No alone that keeps the count of terminal
  // objects at zero.
  w.script.answer(QMessageBox::No);
  v->rejilla->marcaTodas(true);
  v->btnActualizarTerminales->click();
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("¡ Las Zonas Horarias de las terminales seleccionadas serán sustituidas !\r\n¿Desea continuar?",
            w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ(QMessageBox::No, w.script.messages[0].defaultButton);
  EXPECT_EQ(0, sdk.objects());

  // Zone 2 unticked by a click on its "Sel" cell.
  v->gcItems->setFocusedRecord(1);
  // Clicking the cell of the focused row toggles its tick; zone 2 drops out of the run below.
  v->ItemsCellClick(v->gcItems->columnIndex("Sel"));
  EXPECT_EQ((QStringList{"Actualizada", "Esta terminal no soporta Zonas Horarias", "Terminal protegida por password",
                         "Error, consulte bitácora"}),
            corre(*v, {1, 2, 3, 4}));
  EXPECT_EQ("Proceso concluido", v->pnlStatus->text());

  const QStringList a = llamadas(sdk.trace(), "127.0.0.11");
  // The zone's key is also its slot: with zone 2 left out, zone 3 still goes to slot 3 and does
  // not move up.
  EXPECT_EQ((QStringList{"SetTZInfo(1,1," + kSemana + ")", "SetTZInfo(1,3," + kOtra + ")"}), a.filter("SetTZInfo("));
  // The terminal is disabled before it is asked whether it has the lock function, so even one that
  // turns out not to support zones has to be enabled again afterwards.
  EXPECT_LT(a.indexOf("EnableDevice(1,false)"), a.indexOf(a.filter("GetACFun(").value(0)));
  EXPECT_EQ(kLibera, a.mid(a.size() - 3));
  EXPECT_TRUE(habilitada(1));
  EXPECT_EQ(kSemana, zonaEn("127.0.0.11", 1));
  EXPECT_EQ(kOtra, zonaEn("127.0.0.11", 3));

  const QStringList b = llamadas(sdk.trace(), "127.0.0.12");
  // Station 2 was connected and asked, but nothing was written to it, and it is released just as a
  // written one is.
  EXPECT_TRUE(b.filter("SetTZInfo(").isEmpty());
  EXPECT_EQ(kLibera, b.mid(b.size() - 3));
  EXPECT_TRUE(habilitada(2));

  const QString stamp = EmployeesWorld::stamp();
  EXPECT_EQ(1, bitacora(stamp + "|Propagar Zonas Horarias|Terminal protegida por password de seguridad|3|127.0.0.13")
                   .size());
  const QStringList sinConexion =
      bitacora(stamp + "|Propagar Zonas Horarias|No se pudo establecer la conexión con la terminal "
                       "Código de Error: ");
  ASSERT_EQ(1, sinConexion.size());
  EXPECT_TRUE(sinConexion[0].endsWith("|4|127.0.0.14"));
  // Lack of support is told in the row's status and is not logged as a failed write.
  EXPECT_TRUE(bitacora("Error al aplicar la ZH").isEmpty());

  // A zone the terminal refuses (hour 24) is logged once; the others are
  // still written and the terminal tells it holds less than was sent.
  w.exec("UPDATE ZonasHorarias SET ZH = '2400" + kSemana.mid(4) + "' WHERE ClaveZH = 1");
  // The window works on the items it loaded, so the changed zone has to be read again. Reloading
  // ticks every zone, including the one unticked before.
  v->OpenDataZonasHorarias();
  sdk.clearTrace();
  EXPECT_EQ("Actualizada (hubo errores, consulte la bitácora)", corre(*v, {1}).value(0));
  EXPECT_EQ(1, bitacora(stamp + "|Propagar Zonas Horarias|Error al aplicar la ZH|1|127.0.0.11").size());
  EXPECT_EQ(3, sdk.trace().filter("SetTZInfo(").size()) << "reloaded, every zone is ticked again";
  // Zone 2 was left out of the first run, so finding it here shows that writing went on after zone
  // 1 was refused.
  EXPECT_EQ(kOtra, zonaEn("127.0.0.11", 2));
}

TEST_F(AccessWriters, GroupsAreWrittenOnlyWithinEachTerminalsRange) {
  w.addTerminal({1, QStringLiteral("TFT"), {}, {}, {}, {}});
  w.addTerminal({2, QStringLiteral("BN"), {}, {}, {}, {}}, sim::Profile::blackAndWhite());
  // The keys sit on both sides of each limit: 0 and 100 fit neither terminal, 99 fits the TFT one,
  // and 5 but not 6 fits the black and white one. The first zone is g % 7 + 1, so group 99 gets 99
  // % 7 + 1 = 2.
  for (int g : {0, 2, 5, 6, 99, 100}) grupo(g, g % 7 + 1, 4, 0);

  RecordingFactory sdk;
  TfrmEscribirGrupos v(w.main.get());
  EXPECT_EQ("Propagar Grupos de Acceso", v.windowTitle());
  EXPECT_EQ((QStringList{"0", "2", "5", "6", "99", "100"}), columna(*v.gcItems, "ClaveGrupo"));
  // Groups outside a terminal's range are passed over without counting as errors, so both rows
  // still say Actualizada.
  EXPECT_EQ((QStringList{"Actualizada", "Actualizada"}), corre(v, {1, 2}));

  // The two kinds take different calls: the TFT terminal gets three zones and two further values
  // as numbers, the black and white one a single text such as "3:4:0".
  EXPECT_EQ((QStringList{"VKR_SetGroupTZ(1,2,3,4,0,0,0)", "VKR_SetGroupTZ(1,5,6,4,0,0,0)",
                         "VKR_SetGroupTZ(1,6,7,4,0,0,0)", "VKR_SetGroupTZ(1,99,2,4,0,0,0)"}),
            llamadas(sdk.trace(), "127.0.0.11").filter("SetGroupTZ"));
  EXPECT_EQ((QStringList{"SetGroupTZStr(1,2,3:4:0)", "SetGroupTZStr(1,5,6:4:0)"}),
            llamadas(sdk.trace(), "127.0.0.12").filter("SetGroupTZ"));
  EXPECT_TRUE(bitacora("Error al aplicar el Grupo").isEmpty());

  // What the terminals hold afterwards.
  CTarkoEM tft;
  ASSERT_TRUE(tft.Connect_Net("127.0.0.11", 4370));
  // Starting the last two at -1 shows that the zeros checked below were really filled in by the
  // terminal.
  int z[3] = {}, festivos = -1, verificacion = -1;
  ASSERT_TRUE(tft.VKR_GetGroupTZ(1, 99, z[0], z[1], z[2], festivos, verificacion));
  EXPECT_EQ((std::vector<int>{2, 4, 0, 0, 0}), (std::vector<int>{z[0], z[1], z[2], festivos, verificacion}));
  tft.Disconnect();
  CTarkoEM bn;
  ASSERT_TRUE(bn.Connect_Net("127.0.0.12", 4370));
  QString texto;
  ASSERT_TRUE(bn.GetGroupTZStr(1, 5, texto));
  EXPECT_EQ("6:4:0", texto);
  bn.Disconnect();

  // A refused group write is logged under its own context; the other row
  // keeps what its last run said.
  sdk.fail("SetGroupTZStr", sdk.trace().filter("SetGroupTZStr(").size() + 1, FailureKind::False);
  EXPECT_EQ((QStringList{"Actualizada", "Actualizada (hubo errores, consulte la bitácora)"}), corre(v, {2}));
  EXPECT_EQ(1, bitacora(EmployeesWorld::stamp() + "|Propagar Grupos|Error al aplicar el Grupo|2|127.0.0.12").size());
}

TEST_F(AccessWriters, CancelBetweenItemsLeavesTheTerminalInconclusoAndStartsNoOther) {
  w.addTerminal({1, QStringLiteral("A"), {}, {}, {}, {}});
  w.addTerminal({2, QStringLiteral("B"), {}, {}, {}, {}});
  for (int z = 1; z <= 4; ++z) zona(z, kSemana);
  TfrmEscribirZonasHorarias v(w.main.get());
  // Zone 2 unticked: it keeps its place in the numbering.
  v.gcItems->setFocusedRecord(1);
  v.ItemsCellClick(0);

  // The trace is shared and outlives the terminal objects that write to it.
  auto estado = std::make_shared<RecordingState>();
  QStringList progreso;
  bool cerro = true;
  CTarkoEM::setFactory([&](QObject* p) -> std::unique_ptr<CTarkoEM> {
    return std::make_unique<Gancho>(estado, p, [&](int slot) {
      progreso << v.pnlStatus->text();
      // Neither closing nor a second start while a terminal is being written.
      if (slot == 1) {
        cerro = v.close();
        v.btnActualizarTerminales->click();
      }
      // Pressed during zone 3, so that zone is still written and zone 4 is the first to be left
      // out.
      if (slot == 3) v.btnCancelar->click();
    });
  });
  const QStringList s = corre(v, {1, 2});
  // The factory is global and its lambda refers to locals of this test, so it is cleared as soon
  // as the run is over.
  CTarkoEM::setFactory({});
  EXPECT_FALSE(cerro);
  EXPECT_EQ(1, estado->trace.filter("Connect_Net(").size());
  EXPECT_EQ((QStringList{"Proceso inconluso", ""}), s);
  EXPECT_EQ("¡ Proceso cancelado por el usuario !", v.pnlStatus->text());
  // Positions count from 0 and the total is the last position, so four zones give 0 to 3. The
  // unticked zone 2 keeps position 1, which is why zone 3 is shown as 2 of 3.
  EXPECT_EQ((QStringList{"Escribiendo Zona Horaria 1, estación 1 en 127.0.0.11 registro 0 de 3",
                         "Escribiendo Zona Horaria 3, estación 1 en 127.0.0.11 registro 2 de 3"}),
            progreso);
  const QStringList a = llamadas(estado->trace, "127.0.0.11");
  EXPECT_TRUE(a.filter("SetTZInfo(1,4,").isEmpty());
  // Cancelling stops the items but not the release, so the terminal is enabled again.
  EXPECT_EQ(kLibera, a.mid(a.size() - 3));
  EXPECT_TRUE(habilitada(1));
  EXPECT_TRUE(llamadas(estado->trace, "127.0.0.12").isEmpty());
  EXPECT_TRUE(v.btnActualizarTerminales->isEnabled());

  // Cancelled on the last row: the run still ends as concluded (the first
  // row keeps what its last run said).
  CTarkoEM::setFactory([&](QObject* p) -> std::unique_ptr<CTarkoEM> {
    return std::make_unique<Gancho>(estado, p, [&](int slot) {
      if (slot == 3) v.btnCancelar->click();
    });
  });
  const QStringList t = corre(v, {2});
  CTarkoEM::setFactory({});
  EXPECT_EQ((QStringList{"Proceso inconluso", "Proceso inconluso"}), t);
  // The cancel cut short the items of the only ticked terminal, so its row says inconcluso; no
  // further terminal was left to skip, and the status line ends as a normal run does.
  EXPECT_EQ("Proceso concluido", v.pnlStatus->text());
}

TEST_F(AccessWriters, ARaiseMidItemsReleasesThatTerminalAndTheRunGoesOn) {
  w.addTerminal({1, QStringLiteral("A"), {}, {}, {}, {}});
  w.addTerminal({2, QStringLiteral("B"), {}, {}, {}, {}});
  for (int z = 1; z <= 3; ++z) zona(z, kOtra);
  RecordingFactory sdk;
  // The second write of the trace is zone 2 on station 1. It raises instead of returning false,
  // which ends the items for that terminal, where a plain refusal would let them continue.
  sdk.fail("SetTZInfo", 2, FailureKind::Throw);
  TfrmEscribirZonasHorarias v(w.main.get());
  EXPECT_EQ((QStringList{"Error, consulte bitácora", "Actualizada"}), corre(v, {1, 2}));
  const QStringList a = llamadas(sdk.trace(), "127.0.0.11");
  EXPECT_TRUE(a.filter("SetTZInfo(1,3,").isEmpty()) << "the items after it stay unwritten there";
  EXPECT_EQ(kLibera, a.mid(a.size() - 3));
  EXPECT_TRUE(habilitada(1));
  // Station 2 gets all three zones, so the raise affected nothing beyond the terminal it happened
  // on.
  EXPECT_EQ(3, llamadas(sdk.trace(), "127.0.0.12").filter("SetTZInfo(").size());
  EXPECT_EQ(1, bitacora(EmployeesWorld::stamp() + "|Propagar Zonas Horarias|Error: ").size());
  EXPECT_EQ("Proceso concluido", v.pnlStatus->text());
}

TEST_F(AccessWriters, NothingToWriteOrNowhereToWriteIsSaidAfterTheQuestion) {
  RecordingFactory sdk;
  {
    // No zones stored.
    w.addTerminal({1, QStringLiteral("A"), {}, {}, {}, {}});
    TfrmEscribirZonasHorarias v(w.main.get());
    // The user is asked first and told afterwards that there is nothing to send, so the order of
    // the two texts matters here.
    corre(v, {1});
    EXPECT_EQ((QStringList{"¡ Las Zonas Horarias de las terminales seleccionadas serán sustituidas !\r\n¿Desea "
                           "continuar?",
                           "No hay Zonas Horarias en la DB"}),
              w.script.texts());
    EXPECT_EQ("Velora Server", w.script.messages.back().caption);
  }
  w.script.messages.clear();
  // A stored group gets the next two windows past the check for items, so that they reach the
  // cases without a ticked terminal and without terminals at all.
  grupo(1, 1, 0, 0);
  {
    // Groups stored, nothing ticked: concluded at once, no status touched.
    TfrmEscribirGrupos v(w.main.get());
    EXPECT_EQ((QStringList{""}), corre(v, {}));
    EXPECT_EQ("Proceso concluido", v.pnlStatus->text());
    EXPECT_EQ(0, sdk.objects());
  }
  w.script.messages.clear();
  w.exec("DELETE FROM Terminales");
  {
    TfrmEscribirGrupos v(w.main.get());
    corre(v, {});
    EXPECT_EQ("No hay terminales en la DB", w.script.messages.back().text);
  }
  // Checked over all three windows: none of these runs created a terminal object.
  EXPECT_EQ(0, sdk.objects());
}

TEST_F(AccessWriters, AListThatCannotBeReadIsLoggedTwiceAndLeftEmpty) {
  w.addTerminal({1, QStringLiteral("A"), {}, {}, {}, {}});
  w.exec("DROP TABLE Grupos");
  RecordingFactory sdk;
  TfrmEscribirGrupos v(w.main.get());
  // The window still opens when its list fails: no items, but the terminals are listed as usual.
  EXPECT_EQ(0, v.cuentaItems());
  EXPECT_EQ(1, v.rejilla->filas());
  const QString stamp = EmployeesWorld::stamp();
  const QStringList lineas = bitacora("|Propagar Grupos de Acceso|");
  // One line from the read with the driver's message and one from the opening of the window, in
  // that order.
  ASSERT_EQ(2, lineas.size()) << lineas.join("\n").toStdString();
  const QString lectura = stamp + "|Propagar Grupos de Acceso|Error al leer la tabla de Zonas Horarias|Error: |";
  EXPECT_TRUE(lineas[0].startsWith(lectura));
  EXPECT_GT(lineas[0].size(), lectura.size()) << "the driver's message follows";
  EXPECT_EQ(stamp + "|Propagar Grupos de Acceso|Error al abrir la tabla de VSUsuarios", lineas[1]);
  corre(v, {1});
  // After a failed read the run gives the same answer as for an empty table, and no terminal is
  // contacted.
  EXPECT_EQ("No hay Grupos en la DB", w.script.messages.back().text);
  EXPECT_EQ(0, sdk.objects());
}
