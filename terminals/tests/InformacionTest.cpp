// The window that reads the ticked terminals' versions and counters into the
// grid, against simulated terminals and a real database.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <map>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "terminals/Informacion.h"
#include "terminals/RegistroMantenimiento.h"
#include "terminals/RejillaTerminales.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using velora::testing::EmployeesWorld;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalsWorld;

namespace {

// Where the terminal protocol puts each status item in its reply of
// counters (a word per item).
const std::map<int, int> kPalabra = {{1, 12}, {2, 4},  {3, 6},   {4, 13},  {5, 10},  {6, 8},   {7, 14},
                                     {8, 15}, {9, 16}, {10, 17}, {11, 18}, {12, 19}, {21, 20}, {22, 22}};

// Every counter word holds 100 + its position; faces as given.
void ponContadores(sim::Terminal& t, uint32_t rostros, uint32_t capRostros) {
  t.withState([&](sim::TerminalState& s) {
    for (size_t i = 0; i < s.statusWords.size(); ++i) s.statusWords[i] = uint32_t(100 + i);
    s.statusWords[size_t(kPalabra.at(21))] = rostros;
    s.statusWords[size_t(kPalabra.at(22))] = capRostros;
    return 0;
  });
}

class TerminalInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    ponContadores(w.addTerminal({1, "Entrada", {}, "Viejo", "S-VIEJA", {}}), 35, 100);
    sim::Profile sinAlgoritmo = sim::Profile::blackAndWhite();
    sinAlgoritmo.serialNumber = "BN-2";
    ponContadores(w.addTerminal({2, "Bodega", {}, {}, {}, {}}, sinAlgoritmo), 20000, 65535);
    w.addTerminal({3, "Apagada", {}, {}, {}, {}});
    w.stopTerminal(3);
    w.addTerminal({4, "Con clave", {}, {}, {}, "77"});
    w.exec("UPDATE Terminales SET Password = '78' WHERE Estacion = 4");
  }
  static QVariant cell(const TfrmInformacion& win, int fila, const QString& field) {
    return win.cxTerminales->model().value(fila, field);
  }
  static QStringList status(const TfrmInformacion& win) {
    QStringList l;
    for (int f = 0; f < win.rejilla->filas(); ++f) l << win.rejilla->status(f);
    return l;
  }
  void run(TfrmInformacion& win, std::initializer_list<int> filas) {
    win.rejilla->marcaTodas(false);
    for (int f : filas) win.rejilla->marca(f, true);
    win.btnRefresh->click();
  }
  bool enabled(int e) {
    return w.terminal(e).withState([](sim::TerminalState& s) { return s.enabled; });
  }
  TerminalsWorld w;
  RecordingFactory sdk;
};

}  // namespace

TEST_F(TerminalInfo, CellsHoldWhatEachTickedTerminalReports) {
  TfrmInformacion win(w.main.get());
  EXPECT_EQ(QString("Leer información básica de las terminales"), win.windowTitle());
  ASSERT_EQ(4, win.rejilla->filas());
  run(win, {0, 1, 2, 3});
  EXPECT_EQ((QStringList{"OK", "OK", "Sin conexión", "Terminal Protegida por password"}), status(win));
  EXPECT_EQ("Proceso concluido", win.pnlStatus->text());

  // Every counter column against the item the terminal keeps for it.
  const std::vector<std::pair<QString, int>> items = {{"Administradores", 1},
                                                      {"Usuarios", 2},
                                                      {"Huellas", 3},
                                                      {"Passwords", 4},
                                                      {"Logs", 5},
                                                      {"Checadas", 6},
                                                      {"CapHuellas", 7},
                                                      {"CapUsuarios", 8},
                                                      {"CapChecadas", 9},
                                                      {"HuellasQueQuedan", 10},
                                                      {"UsuariosQueQuedan", 11},
                                                      {"ChecadasQueQuedan", 12}};
  for (const auto& [campo, item] : items) {
    SCOPED_TRACE(campo.toStdString());
    EXPECT_EQ(100 + kPalabra.at(item), cell(win, 0, campo).toInt());
    EXPECT_EQ(100 + kPalabra.at(item), cell(win, 1, campo).toInt());
  }
  // Faces: as read, or 0 where the terminal has none (above 10000).
  EXPECT_EQ(35, cell(win, 0, "Rostros").toInt());
  EXPECT_EQ(100, cell(win, 0, "CapRostros").toInt());
  EXPECT_EQ(QVariant(0), cell(win, 1, "Rostros"));
  EXPECT_EQ(QVariant(0), cell(win, 1, "CapRostros"));
  // Algorithm 10 only when the terminal says 10; missing means 9.
  EXPECT_EQ(10, cell(win, 0, "VerAlgoritmo").toInt());
  EXPECT_EQ(9, cell(win, 1, "VerAlgoritmo").toInt());
  EXPECT_EQ("Ver 6.60 Apr 12 2010", cell(win, 0, "Firmware").toString());
  EXPECT_EQ("Ver 6.21 Nov 19 2008", cell(win, 1, "Firmware").toString());
  EXPECT_FALSE(cell(win, 0, "SDK").toString().isEmpty());
  // Model and serial read from the terminal show in the row only.
  EXPECT_EQ("TK-500", cell(win, 0, "Modelo").toString());
  EXPECT_EQ("SIM0000001", cell(win, 0, "Serial").toString());
  EXPECT_EQ("BN-2", cell(win, 1, "Serial").toString());
  EXPECT_EQ((QVariantList{"Viejo", "S-VIEJA"}),
            w.rows("SELECT Modelo, Serial FROM Terminales WHERE Estacion = 1").at(0));
  // Unreached terminals keep empty cells.
  EXPECT_TRUE(cell(win, 2, "Usuarios").isNull());
  EXPECT_TRUE(cell(win, 3, "Firmware").isNull());
  // Each read terminal was refreshed and is serving again.
  EXPECT_EQ(2, sdk.trace().count("RefreshData(1)"));
  EXPECT_TRUE(enabled(1));
  EXPECT_TRUE(enabled(2));
  // Numbers show as whole numbers, centred.
  const int col = win.TraeNumColumn("Usuarios");
  EXPECT_EQ(QString::number(100 + kPalabra.at(2)), win.cxTerminales->cellText(0, col));
  EXPECT_EQ(Qt::AlignCenter, win.cxTerminales->columnAlignment(col) & Qt::AlignCenter);

  // A second run over the first terminal alone overwrites its row; the
  // other rows keep what the first run wrote.
  ponContadores(w.terminal(1), 36, 100);
  run(win, {0});
  EXPECT_EQ(36, cell(win, 0, "Rostros").toInt());
  EXPECT_EQ(QVariant(0), cell(win, 1, "Rostros"));
  EXPECT_EQ("OK", win.rejilla->status(1));
}

TEST_F(TerminalInfo, ColumnsAreFoundByNameAndNothingIsEditableButTheTick) {
  TfrmInformacion win(w.main.get());
  EXPECT_EQ(0, win.TraeNumColumn("sel"));
  EXPECT_EQ(1, win.TraeNumColumn("STATUS"));
  EXPECT_EQ(win.TraeNumColumn("CapRostros"), win.TraeNumColumn("caprostros"));
  EXPECT_EQ(-1, win.TraeNumColumn("NoExiste"));
  // The read columns follow the list in their order.
  const auto& columnas = win.cxTerminales->columns();
  ASSERT_EQ(size_t(7 + 17), columnas.size());
  EXPECT_EQ("Firmware", columnas[7].caption);
  EXPECT_EQ("Ver. Algoritmo", columnas[9].caption);
  EXPECT_EQ("Checadas que quedan", columnas.back().caption);
  const auto& model = win.cxTerminales->model();
  for (int c = 0; c < model.columnCount(); ++c)
    EXPECT_EQ(c == 0, bool(model.flags(model.index(0, c)) & Qt::ItemIsEditable)) << c;
}

TEST_F(TerminalInfo, NothingTickedContactsNoTerminal) {
  TfrmInformacion win(w.main.get());
  run(win, {});
  EXPECT_EQ("Proceso concluido. No se seleccionaron terminales", win.pnlStatus->text());
  EXPECT_EQ(0, sdk.objects());
}

TEST_F(TerminalInfo, AFailedReadLeavesItsCellEmptyAndARaiseLeavesTheTerminalServing) {
  TfrmInformacion win(w.main.get());
  // A read that answers false: that cell alone stays empty, also over an
  // earlier value.
  run(win, {0});
  ASSERT_FALSE(cell(win, 0, "Firmware").isNull());
  sdk.fail("GetFirmwareVersion", 2, FailureKind::False);
  sdk.fail("GetDeviceStatus", 14 + 2, FailureKind::False);  // "Usuarios" of the second run
  run(win, {0});
  EXPECT_EQ("OK", win.rejilla->status(0));
  EXPECT_TRUE(cell(win, 0, "Firmware").isNull());
  EXPECT_TRUE(cell(win, 0, "Usuarios").isNull());
  EXPECT_EQ(100 + kPalabra.at(3), cell(win, 0, "Huellas").toInt());

  // A raise while reading: one log line, refreshed, enabled, disconnected;
  // the run goes on with the next terminal.
  sdk.fail("GetDeviceStatus", 2 * 14 + 3, FailureKind::Throw);
  sdk.clearTrace();
  run(win, {0, 1});
  EXPECT_EQ((QStringList{"Error", "OK"}), status(win).mid(0, 2));
  const QStringList lines = w.logLines();
  EXPECT_TRUE(lines.contains(EmployeesWorld::stamp() +
                             QString::fromUtf8("Información|VeloraServer|falla provocada en GetDeviceStatus")))
      << lines.join("\n").toStdString();
  const QStringList trace = sdk.trace();
  EXPECT_TRUE(enabled(1));
  EXPECT_EQ(2, trace.count("RefreshData(1)"));
  EXPECT_EQ(2, trace.count("Disconnect()"));
}

TEST_F(TerminalInfo, TheLauncherOpensTheWindow) {
  RegistraVentanasMantenimiento();
  const auto* c = velora::launcher::commandByHandler("mnuInformacionBasicaClick");
  ASSERT_TRUE(c);
  std::unique_ptr<QWidget> win(velora::launcher::createWindow(*c, w.main.get()));
  auto* info = qobject_cast<TfrmInformacion*>(win.get());
  ASSERT_TRUE(info);
  EXPECT_EQ(4, info->rejilla->filas());
}

TEST_F(TerminalInfo, TheGridIsExportedUnderItsTitle) {
  TfrmInformacion win(w.main.get());
  run(win, {0});
  QTemporaryDir dir;
  const QString path = dir.filePath("info.html");
  w.script.chooseFile(path);
  win.btnExportaHTML->click();
  ASSERT_EQ(1u, w.script.fileDialogs.size());
  EXPECT_EQ(QString("Velora Server, Información de Terminales"), w.script.fileDialogs[0].title);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(html.contains("<title>Velora Server, Información de Terminales</title>"));
  EXPECT_TRUE(html.contains("Checadas que quedan"));
  EXPECT_TRUE(html.contains("Ver 6.60 Apr 12 2010"));
}
