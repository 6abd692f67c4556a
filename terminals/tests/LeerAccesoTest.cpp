// The windows that read a terminal's time zones or access groups into the
// database, against a simulated terminal and a real database: what the list
// shows, what a transfer stores (and what it must never store), cancelling,
// and terminals that refuse, fail or raise.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "terminals/LeerAcceso.h"
#include "terminals/Registro.h"
#include "terminals/SeleccionarEstaciones.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using velora::testing::EmployeesWorld;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalsWorld;

namespace {

// Seven days of eight digits each, opening time then closing time, starting on Sunday. The first
// group 08001700 shows as 08:00-17:00 under "Domingo", the fourth, 23572356, as 23:57-23:56 under
// "Miercoles", and the last, 00002359, as 00:00-23:59 under "Sabado". The odd days differ from the
// rest so that a shifted column shows up in the tests.
const QString kSemana = QStringLiteral("08001700080017000800170023572356080017000800170000002359");
const QString kOtra = QStringLiteral("07001500070015000700150007001500070015000700150007001500");

// Slots hold the terminal's fields (two digits each, as bytes); slots nobody
// set answer "no data", as a terminal does.
void ponZona(sim::Terminal& t, int slot, const QString& texto) {
  // Each pair of digits is read as a decimal number and becomes one byte, so "2357" gives 23 and
  // 57 and a full week of 56 digits gives 28 bytes. The trailing ", 0" in the state lambda makes
  // it return a plain int instead of the bytes just assigned.
  sim::Bytes campos;
  for (int i = 0; i + 1 < texto.size(); i += 2) campos.push_back(uint8_t(texto.mid(i, 2).toInt()));
  t.withState([&](sim::TerminalState& s) { return s.records.timeZones[uint32_t(slot)] = campos, 0; });
}
// Replaces the terminal's answer to this request so that it depends on what ponZona has put in the
// time zone map. Without it the tests could not count on unset slots being refused and left out of
// the list.
void soloZonasPuestas(sim::Terminal& t) {
  t.setHandler(27, [](sim::Context& c) {
    const sim::Bytes& d = c.request.data;
    // The slot number is the first four bytes of the request, little-endian. A shorter request
    // counts as slot 0, which no test fills, so it is refused like an unset slot.
    const uint32_t n = d.size() >= 4 ? sim::le32(d.data()) : 0;
    const auto& zonas = c.state.records.timeZones;
    const auto it = zonas.find(n);
    if (it == zonas.end()) return sim::Reply{sim::kFailed};
    sim::Bytes r;
    // A TFT terminal repeats the slot number in two bytes before the fields; other terminals
    // answer with the fields alone.
    if (c.state.records.tft) sim::appendLe16(r, uint16_t(n));
    r.insert(r.end(), it->second.begin(), it->second.end());
    return sim::Reply{sim::kOk, r};
  });
}

// World shared by these tests: station 3 on a simulated terminal, a real database, scripted
// dialogs and a recorder of the SDK calls. A test fills the terminal's slots, drives a window
// through its own buttons, and then compares the grid, the tables, the log and the recorded calls.
class AccessReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    soloZonasPuestas(w.addTerminal({3, QStringLiteral("Puerta norte"), {}, {}, {}, {}}));
  }
  sim::Terminal& t() { return w.terminal(3); }
  // Reads the terminal's own state, not the window's. False after a run would mean that the run
  // left the terminal disabled for its users.
  bool enabled() { return t().withState([](sim::TerminalState& s) { return s.enabled; }); }
  // One column of the terminal list, as texts.
  static QStringList column(const TfrmLeerAcceso& win, const QString& field) {
    // Booleans come out as "true" and "false", which is why the "Sel" expectations are written as
    // texts.
    QStringList l;
    for (int r = 0; r < win.gcTerminal->model().count(); ++r) l << win.gcTerminal->model().value(r, field).toString();
    return l;
  }
  // Counts calls or log lines by how they begin. Callers include the opening parenthesis, so that
  // "GetTZInfo(" cannot also match a longer method name.
  static int countOf(const QStringList& trace, const QString& prefix) {
    int n = 0;
    for (const QString& s : trace) n += s.startsWith(prefix);
    return n;
  }
  // Ordered by key, so the tests can address stored rows by position.
  QList<QVariantList> zones() { return w.rows("SELECT ClaveZH, DescripcionZH, ZH FROM ZonasHorarias ORDER BY ClaveZH"); }
  // Works on station 3 alone; the group test calls the same two steps itself for station 4. The
  // click returns after the read has ended, so results can be checked at once.
  void read(TfrmLeerAcceso& win) {
    win.TraeEstacion(3);
    win.btnLeerTerminal->click();
  }
  // Ticks a row through its "Sel" cell.
  static void toggle(TfrmLeerAcceso& win, int row) {
    // The click handler receives just the column, so the row has to be focused beforehand.
    win.gcTerminal->setFocusedRecord(row);
    win.gcTerminalCellClick(win.gcTerminal->columnIndex("Sel"));
  }
  TerminalsWorld w;
  RecordingFactory sdk;
};

}  // namespace

TEST_F(AccessReaders, ZonesReadFromATerminalReplaceTheStoredOnes) {
  // The slots are filled out of order, while the list is expected in ascending order: 1, 3, 50.
  ponZona(t(), 50, kSemana);
  ponZona(t(), 1, kSemana);
  ponZona(t(), 3, kOtra);
  // Zone 3 is also on the terminal and must be replaced, description included. Zone 7 exists just
  // in the database and must survive the transfer.
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (3, 'Oficina', '" + kSemana + "')");
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (7, 'Almacén', '" + kSemana + "')");

  // Opened as the menu opens it.
  RegistraVentanasTerminales();
  std::unique_ptr<QWidget> abierta(velora::launcher::createWindow(
      *velora::launcher::commandByHandler("mnuZonasHorariasLeerClick"), w.main.get()));
  // The launcher hands back a plain QWidget. The cast proves that the menu command is registered
  // to this window, and abierta keeps the ownership.
  auto* win = dynamic_cast<TfrmLeerZonasHorarias*>(abierta.get());
  ASSERT_TRUE(win);
  EXPECT_EQ("Leer Zonas Horarias de una Terminal", win->windowTitle());
  EXPECT_EQ("", win->pnlStatus->text());

  // The picker hands the station over.
  w.modal.onShow([](QDialog& d) {
    // Runs while the picker is being shown: it focuses the first station and double-clicks it, as
    // a user would, and passes the dialog's own result back to the caller.
    auto& lista = dynamic_cast<TfrmSeleccionarEstaciones&>(d);
    lista.cxGrid->setFocusedRecord(0);
    lista.cxGridDblClick();
    return lista.result();
  });
  win->btnSeleccionaEstaciones->click();
  EXPECT_EQ("3", win->lblEstacion->text());
  EXPECT_EQ("Puerta norte", win->lblDescripcion->text());
  EXPECT_EQ("127.0.0.13", win->lblIP->text());

  win->btnLeerTerminal->click();
  EXPECT_EQ("Lectura de Zonas Horarias concluida", win->pnlStatus->text());
  EXPECT_EQ("SIM0000001", win->lblSerial->text());
  EXPECT_FALSE(win->lblFirmWare->text().isEmpty());
  EXPECT_EQ((QStringList{"1", "3", "50"}), column(*win, "ClaveZH"));
  EXPECT_EQ((QStringList{"true", "true", "true"}), column(*win, "Sel"));
  EXPECT_EQ((QStringList{"Zona Horaria 1", "Zona Horaria 3", "Zona Horaria 50"}), column(*win, "DescripcionZH"));
  // The same slots seen by day: Sunday comes from the first eight digits and Wednesday from the
  // fourth group, so each column is checked against its own part of the text.
  EXPECT_EQ((QStringList{"08:00-17:00", "07:00-15:00", "08:00-17:00"}), column(*win, "Domingo"));
  EXPECT_EQ((QStringList{"23:57-23:56", "07:00-15:00", "23:57-23:56"}), column(*win, "Miercoles"));
  EXPECT_EQ((QStringList{"00:00-23:59", "07:00-15:00", "00:00-23:59"}), column(*win, "Sabado"));
  EXPECT_EQ((QStringList{kSemana, kOtra, kSemana}), column(*win, "ZH"));
  EXPECT_EQ(0, win->gcBase->model().count()) << "the stored table shows only after a transfer";
  const QStringList trace = sdk.trace();
  // Slots 1 to 50 are each asked for once, although three of them hold data. A refused slot
  // neither stops the loop nor adds a row.
  EXPECT_EQ(50, countOf(trace, "GetTZInfo("));
  EXPECT_TRUE(trace.contains("GetTZInfo(1,50)"));
  // A completed read ends without RefreshData; the refusing and raising cases further down do
  // expect that call.
  EXPECT_FALSE(trace.contains("RefreshData(1)")) << trace.join("\n").toStdString();
  // The terminal is disabled before the first slot is asked for.
  EXPECT_LT(trace.indexOf("EnableDevice(1,false)"), trace.indexOf("GetTZInfo(1,1)"));
  // The order matters: the terminal must be enabled again while the connection is still open, or
  // it would stay disabled.
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
  EXPECT_EQ(1, sdk.objects());
  EXPECT_TRUE(enabled());

  // No: nothing is written.
  w.script.answer(QMessageBox::No);
  win->btnActualizarTerminales->click();
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ(
      "Las Zonas Horarias registradas en la DB serán sustituidas por las registradas en la Terminal\n\r¿Desea "
      "continuar?",
      w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ(QMessageBox::No, w.script.messages[0].defaultButton);
  // Zone 3 is still the first stored row, so zone 1 was not inserted either.
  EXPECT_EQ("Oficina", zones().at(0).at(1).toString());

  // Yes: inserted or replaced, description and text from the terminal.
  w.script.answer(QMessageBox::Yes);
  win->btnActualizarTerminales->click();
  EXPECT_EQ("Datos actualizados. 3 registros Procesados", win->pnlStatus->text());
  EXPECT_EQ((QStringList{"Actualizado", "Actualizado", "Actualizado"}), column(*win, "Status Proceso"));
  // Three zones processed but four stored: 1 and 50 are inserted, 3 is replaced and 7 stays as it
  // was.
  const QList<QVariantList> stored = zones();
  ASSERT_EQ(4, stored.size());
  EXPECT_EQ((QVariantList{1, "Zona Horaria 1", kSemana}), stored[0]);
  EXPECT_EQ((QVariantList{3, "Zona Horaria 3", kOtra}), stored[1]);
  EXPECT_EQ((QVariantList{7, "Almacén", kSemana}), stored[2]);
  EXPECT_EQ((QVariantList{50, "Zona Horaria 50", kSemana}), stored[3]);
  ASSERT_EQ(4, win->gcBase->model().count());
  // Row 1 of the lower grid is zone 3, now showing the terminal's hours, so the grid was loaded
  // after the writes.
  EXPECT_EQ("Zona Horaria 3", win->gcBase->model().value(1, "DescripcionZH").toString());
  EXPECT_EQ("07:00-15:00", win->gcBase->model().value(1, "Lunes").toString());
}

TEST_F(AccessReaders, OnlyTickedValidZonesAreStoredAndACancelKeepsWhatWasDone) {
  ponZona(t(), 1, kSemana);
  // Replaces the first four digits, so Sunday would open at 25:00 while the text keeps its 56
  // digits. It is the hour that makes the zone invalid, not the length.
  ponZona(t(), 2, "2500" + kSemana.mid(4));  // an hour no zone can hold
  ponZona(t(), 4, kOtra);
  ponZona(t(), 5, kOtra);
  TfrmLeerZonasHorarias win(w.main.get());
  read(win);
  EXPECT_EQ((QStringList{"1", "2", "4", "5"}), column(win, "ClaveZH"));
  // An invalid zone is still listed, but it arrives unticked, with its reason in the status and
  // its day column blank.
  EXPECT_EQ((QStringList{"true", "false", "true", "true"}), column(win, "Sel"));
  EXPECT_EQ((QStringList{"", "Zona no válida", "", ""}), column(win, "Status Proceso"));
  EXPECT_EQ((QStringList{"08:00-17:00", "", "07:00-15:00", "07:00-15:00"}), column(win, "Domingo"));
  EXPECT_EQ("2500" + kSemana.mid(4), column(win, "ZH").at(1)) << "kept as it came";

  // Ticked by hand it is still never stored; an unticked row is skipped.
  toggle(win, 1);
  // Row 2 is zone 4, a valid one. With zone 2 ticked and zone 4 unticked, the transfer can store
  // just zones 1 and 5.
  toggle(win, 2);
  EXPECT_EQ((QStringList{"true", "true", "false", "true"}), column(win, "Sel"));
  w.script.answer(QMessageBox::Yes);
  win.btnActualizarTerminales->click();
  EXPECT_EQ("Datos actualizados. 2 registros Procesados", win.pnlStatus->text());
  // The invalid row keeps its reason although it was ticked, and the skipped row keeps an empty
  // status. Neither enters the count of 2.
  EXPECT_EQ((QStringList{"Actualizado", "Zona no válida", "", "Actualizado"}), column(win, "Status Proceso"));
  QList<QVariantList> stored = zones();
  ASSERT_EQ(2, stored.size());
  EXPECT_EQ(1, stored[0].at(0).toInt());
  EXPECT_EQ(5, stored[1].at(0).toInt());

  // Everything ticked by the box; "Cancelar" pressed once the first row is
  // stored: the rest is untouched and the stored table is not reloaded.
  w.exec("DELETE FROM ZonasHorarias");
  // Emptied by hand so that a count of 0 after the cancel proves that the stored table was not
  // loaded again.
  win.gcBase->model().clear();
  // The box starts ticked: the first click clears all the rows, the hand-made choice included, and
  // the second ticks them all again.
  win.cbSelTerminales->click();
  win.cbSelTerminales->click();
  EXPECT_EQ((QStringList{"true", "true", "true", "true"}), column(win, "Sel"));
  // Presses "Cancelar" from inside the transfer, at the moment a row's status turns to
  // "Actualizado". It is connected after the clicks on the box because rows 1 and 5 may still
  // carry that status from the first transfer, and a change of "Sel" would then match too.
  QObject::connect(&win.gcTerminal->model(), &QAbstractItemModel::dataChanged, &win, [&win](const QModelIndex& i) {
    if (win.gcTerminal->model().value(i.row(), "Status Proceso") == "Actualizado") win.btnCancelar->click();
  });
  w.script.answer(QMessageBox::Yes);
  win.btnActualizarTerminales->click();
  // The row already stored counts and stays in the table. Cancelling stops the run; it does not
  // undo it.
  EXPECT_EQ("1 registros procesados, ¡ proceso cancelado por el usuario !", win.pnlStatus->text());
  stored = zones();
  ASSERT_EQ(1, stored.size());
  EXPECT_EQ(1, stored[0].at(0).toInt());
  EXPECT_EQ(0, win.gcBase->model().count());
  EXPECT_TRUE(win.btnActualizarTerminales->isEnabled());

  // The box unticked before reading gives unticked rows.
  win.cbSelTerminales->setChecked(false);
  win.btnLeerTerminal->click();
  EXPECT_EQ((QStringList{"false", "false", "false", "false"}), column(win, "Sel"));
}

TEST_F(AccessReaders, ARowThatCannotBeStoredIsReportedAndTheTransferGoesOn) {
  ponZona(t(), 1, kSemana);
  ponZona(t(), 2, kOtra);
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (1, 'Oficina', '" + kOtra + "')");
  TfrmLeerZonasHorarias win(w.main.get());
  read(win);
  // Set after the seed row and the read, so the write that fails is the transfer's first one, for
  // zone 1. The write for zone 2 goes through.
  w.env.failNextWrite("ZonasHorarias");
  w.script.answer(QMessageBox::Yes);
  win.btnActualizarTerminales->click();
  EXPECT_EQ((QStringList{"Error al procesar", "Actualizado"}), column(win, "Status Proceso"));
  EXPECT_EQ("Datos actualizados. 1 registros Procesados", win.pnlStatus->text());
  const QList<QVariantList> stored = zones();
  ASSERT_EQ(2, stored.size());
  // The failed row keeps both its place and its old description; a failed replacement must not
  // lose what was stored.
  EXPECT_EQ("Oficina", stored[0].at(1).toString());
  // Matched as a prefix because the text that follows comes from the database error.
  const QString prefix =
      EmployeesWorld::stamp() + "|Leer Zonas Horarias de una Terminal|Error al modificar la Zonas Horaria en la DB|Error: |";
  int lines = 0;
  for (const QString& l : w.logLines()) lines += l.startsWith(prefix);
  EXPECT_EQ(1, lines) << w.logLines().join("\n").toStdString();
}

TEST_F(AccessReaders, TerminalsThatRefuseOrFailLeaveTheListEmpty) {
  ponZona(t(), 1, kSemana);
  const QString stamp = EmployeesWorld::stamp();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString status;
    QString logLine;  // empty: none expected
    bool connected;   // the terminal was reached (and must be released)
  };
  // The first case is reached but offers no time zones; the second refuses the connection over its
  // key, so there is nothing to release; the third raises on the second slot, after zone 1 has
  // been read, and must still show an empty list.
  const std::vector<Case> cases = {
      {"no door functions", [this] { t().setOption("~LockFun", "0"); },
       "La Terminal no soporta Zonas Horarias (apertura de puertas)", "", true},
      {"key refused", [this] { t().withState([](sim::TerminalState& s) { return s.key = 77, 0; }); },
       "Terminal protegida por password de seguridad",
       stamp + "|Leer Zonas Horarias de una Terminal|Terminal protegida por password de seguridad|3|127.0.0.13", false},
      {"raises while reading", [this] { sdk.fail("GetTZInfo", 2, FailureKind::Throw); }, "",
       stamp + "|Leer Zonas Horarias de una Terminal|3|127.0.0.13|Error: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is judged by its own calls, so the previous case's trace is dropped first.
    sdk.clearTrace();
    c.arrange();
    TfrmLeerZonasHorarias win(w.main.get());
    read(win);
    // An empty status means that the case does not check the text, not that the label must be
    // blank.
    if (!c.status.isEmpty()) {
      EXPECT_EQ(c.status, win.pnlStatus->text());
    }
    EXPECT_EQ(0, win.gcTerminal->model().count());
    EXPECT_FALSE(win.isConnected);
    EXPECT_TRUE(win.btnLeerTerminal->isEnabled());
    // Checked on the terminal itself: whatever went wrong, it must not stay disabled.
    EXPECT_TRUE(enabled());
    const QStringList trace = sdk.trace();
    if (c.connected) {
      EXPECT_TRUE(trace.contains("RefreshData(1)")) << trace.join("\n").toStdString();
      EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
      EXPECT_EQ("SIM0000001", win.lblSerial->text());
    } else {
      // A connection that was refused never disabled the terminal, so there must be no call to
      // enable it.
      EXPECT_FALSE(trace.contains("EnableDevice(1,true)"));
    }
    if (!c.logLine.isEmpty()) {
      int lines = 0;
      for (const QString& l : w.logLines()) lines += l.startsWith(c.logLine);
      EXPECT_EQ(1, lines) << w.logLines().join("\n").toStdString();
    }
    // Undoes what the case arranged, so that the next one starts from a terminal that answers
    // normally.
    t().setOption("~LockFun", "1");
    t().withState([](sim::TerminalState& s) { return s.key = 0, 0; });
  }

  // A terminal nobody answers for.
  w.stopTerminal(3);
  TfrmLeerZonasHorarias win(w.main.get());
  read(win);
  EXPECT_TRUE(win.pnlStatus->text().startsWith("No se pudo establecer la conexión con la terminal Código de Error: "))
      << win.pnlStatus->text().toStdString();
  EXPECT_TRUE(w.logLines().last().startsWith(
      stamp + "|Leer Zonas Horarias de una Terminal|No se pudo establecer la conexión con la terminal Código de Error: "));
  EXPECT_TRUE(w.logLines().last().endsWith("|3|127.0.0.13"));

  // Nothing chosen, nothing read: the messages, no terminal contacted.
  const int objects = sdk.objects();
  TfrmLeerZonasHorarias vacia(w.main.get());
  vacia.btnLeerTerminal->click();
  vacia.btnActualizarTerminales->click();
  // These are all the messages of the whole test, so the earlier failures were reported in the
  // status label or the log and opened no dialog.
  EXPECT_EQ((QStringList{"Seleccione una Estación con una IP válida", "No hay registros por procesar"}),
            w.script.texts());
  EXPECT_EQ(objects, sdk.objects());
}

TEST_F(AccessReaders, GroupsComeFromTextIdTerminalsOneByOneAndFromOthersAsText) {
  // A text-ID terminal is asked for groups 1-99; each it refuses is logged once.
  {
    // A separate SDK object writes the groups to the terminal beforehand. In VKR_SetGroupTZ the
    // group comes second and its three zones follow, so group 7 gets 4, 5 and 0. The object
    // disconnects before the window reads.
    CTarkoEM setup;
    ASSERT_TRUE(setup.Connect_Net("127.0.0.13", 4370));
    ASSERT_TRUE(setup.VKR_SetGroupTZ(1, 7, 4, 5, 0, 1, 0));
    ASSERT_TRUE(setup.VKR_SetGroupTZ(1, 2, 1, 0, 0, 0, 0));
    setup.Disconnect();
  }
  // Its description and zones all differ from the terminal's, so a partial replacement would show.
  w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) VALUES (7, 'Turno', 9, 9, 9)");
  TfrmLeerGrupos win(w.main.get());
  EXPECT_EQ("Leer Grupos de Acceso de una terminal", win.windowTitle());
  read(win);
  EXPECT_EQ("Lectura de Grupos Horarios concluida", win.pnlStatus->text());
  EXPECT_EQ(99, countOf(sdk.trace(), "VKR_GetGroupTZ("));
  EXPECT_EQ(0, countOf(sdk.trace(), "GetGroupTZStr("));
  EXPECT_EQ((QStringList{"2", "7"}), column(win, "ClaveGrupo"));
  EXPECT_EQ((QStringList{"Grupo Horario 2", "Grupo Horario 7"}), column(win, "DescripcionGrupo"));
  EXPECT_EQ((QStringList{"1", "4"}), column(win, "ClaveZH1"));
  EXPECT_EQ((QStringList{"0", "5"}), column(win, "ClaveZH2"));
  const QStringList log = w.logLines();
  for (int g : {1, 3, 99}) {
    const QString line = EmployeesWorld::stamp() + "|Leer Grupos de Acceso de una terminal|Error al leer el Grupo " +
                         QString::number(g) + " de la terminal|Estación:3|IP:127.0.0.13|Código de Error: ";
    int n = 0;
    for (const QString& l : log) n += l.startsWith(line);
    EXPECT_EQ(1, n) << g;
  }
  // Of 99 groups asked for, 2 and 7 answer, which leaves 97 refusals and 97 log lines.
  EXPECT_EQ(97, countOf(log, EmployeesWorld::stamp() + "|Leer Grupos de Acceso de una terminal|Error al leer el Grupo "));

  w.script.answer(QMessageBox::Yes);
  win.btnActualizarTerminales->click();
  ASSERT_FALSE(w.script.messages.empty());
  EXPECT_TRUE(w.script.messages.back().text.startsWith(
      "Los Grupos Horarios registrados en la DB serán sustituidos por los registrados en la Terminal\n\r"));
  EXPECT_EQ((QList<QVariantList>{{2, "Grupo Horario 2", 1, 0, 0}, {7, "Grupo Horario 7", 4, 5, 0}}),
            w.rows("SELECT ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3 FROM Grupos ORDER BY 1"));
  EXPECT_EQ(2, win.gcBase->model().count());

  // Other terminals: groups 1-5, each as a three-zone text.
  w.stopTerminal(3);
  w.addTerminal({4, QStringLiteral("Bodega"), {}, {}, {}, {}}, sim::Profile::blackAndWhite());
  {
    CTarkoEM setup;
    ASSERT_TRUE(setup.Connect_Net("127.0.0.14", 4370));
    ASSERT_TRUE(setup.SetGroupTZStr(1, 3, "4:7:0"));
    setup.Disconnect();
  }
  // Drops the calls of the first window; otherwise its 99 VKR_GetGroupTZ calls would break the
  // count of 0 below.
  sdk.clearTrace();
  TfrmLeerGrupos otra(w.main.get());
  otra.TraeEstacion(4);
  otra.btnLeerTerminal->click();
  EXPECT_EQ(5, countOf(sdk.trace(), "GetGroupTZStr("));
  EXPECT_EQ(0, countOf(sdk.trace(), "VKR_GetGroupTZ("));
  // Other groups may be listed as well, so the row is found by its key. The text "4:7:0" set for
  // group 3 must then be split into its three zone columns.
  const int fila = column(otra, "ClaveGrupo").indexOf("3");
  ASSERT_GE(fila, 0);
  EXPECT_EQ("4", column(otra, "ClaveZH1").at(fila));
  EXPECT_EQ("7", column(otra, "ClaveZH2").at(fila));
  EXPECT_EQ("0", column(otra, "ClaveZH3").at(fila));
}
