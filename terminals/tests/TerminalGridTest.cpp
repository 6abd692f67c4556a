// The terminal grid of the list windows and the run over it: both list
// queries, the ticks, cancelling between terminals and between items, the
// texts, and the window kept usable and open-while-busy refused.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <stdexcept>

#include "platform/grid/Grid.h"
#include "terminals/RejillaTerminales.h"
#include "testing/TestEnv.h"

using namespace velora::terminals;

namespace {

// Drives a five-station list through a small window and checks ticks, row statuses, label, cursor
// and buttons after each run. GridWorld fills the table first; its tests then build a Ventana,
// open its grid with abre, set ticks where they need them, and pass ejecuta a style and a routine.
// The run calls the routine with IP and station for a ticked row, and the code it returns is
// looked up in the style's textos to give the row's status. Rows count from 0 and stations from 1,
// so row 2 is station 3, except where station 0 is added.
void addStation(QSqlDatabase db, int estacion, const QString& ip) {
  QSqlQuery q(db);
  // A fatal assertion leaves only this helper, so a failed insert is reported while the calling
  // test carries on.
  ASSERT_TRUE(q.prepare("INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial) VALUES (?, ?, ?, 'M', 'S')"));
  q.addBindValue(estacion);
  q.addBindValue(QString("Terminal %1").arg(estacion));
  q.addBindValue(ip);
  ASSERT_TRUE(q.exec());
}

// A list window as small as it gets: the grid, its "Sel" box, the status
// label, a run button and "Cancelar".
struct Ventana : QWidget {
  // The window is the parent of these widgets and deletes them in its base destructor. That runs
  // after rejilla and corrida are destroyed, so the pointers those two were given stay valid for
  // their whole life.
  velora::grid::Grid* grid = new velora::grid::Grid(this);
  QCheckBox* cbSel = new QCheckBox(this);
  QLabel* pnlStatus = new QLabel(this);
  QPushButton* btnRun = new QPushButton(this);
  // Must stay declared after the widgets and before corrida: members are built in declaration
  // order, and corrida takes the address of rejilla.
  RejillaTerminales rejilla;
  CorridaTerminales corrida;
  bool cerrada = false;

  explicit Ventana(ListaTerminales lista) : rejilla(grid, cbSel, lista), corrida(&rejilla, pnlStatus) {
    // Hands over the controls that are disabled while a run is going and enabled again at its end,
    // whether it finished, was cancelled or threw.
    corrida.apagaDurante({btnRun, cbSel});
    resize(800, 400);
    grid->resize(780, 300);
  }
  void closeEvent(QCloseEvent* e) override {
    // A refused close returns before cerrada is set, so the flag tells a real close from an
    // attempt during a run.
    if (RehusaCierre(e, {corrida.corriendo()})) return;
    cerrada = true;
    QWidget::closeEvent(e);
  }
};

struct GridWorld : ::testing::Test {
  velora::testing::TestEnv env;
  void SetUp() override {
    for (int e = 1; e <= 5; ++e) addStation(env.database(), e, QString("127.0.0.%1").arg(e));
  }
  // Takes the whole Status column, so one comparison covers the rows that ran and also those that
  // had to stay untouched.
  QStringList statuses(const RejillaTerminales& r) {
    QStringList s;
    for (int f = 0; f < r.filas(); ++f) s << r.status(f);
    return s;
  }
};

// Base style that the tests copy and alter. An outcome without an entry in textos shows as
// "Error", as the 17 in the cancel test does.
EstiloCorrida lector() {
  EstiloCorrida e;
  e.trabajando = "Leyendo...";
  e.filaTrabajando = "Leyendo";
  e.nombraTerminal = [](int estacion, const QString& ip) { return QString("Terminal %1 %2").arg(estacion).arg(ip); };
  e.cierreSinSeleccion = "Proceso concluido. No se seleccionaron terminales";
  e.textos = {{0, "OK"}, {3, "Sin conexión"}, {4, "Terminal Protegida por password"}};
  return e;
}

TEST_F(GridWorld, BothListsInStationOrderUnderTheirCaptionsWithSelAndStatusInFront) {
  // Added before abre reads the table. Todas has to show this station first, and SinUSB has to
  // leave it out, which gives six rows against five.
  addStation(env.database(), 0, "USB1");
  // The two lists differ in their captions too, and the comparison is exact: "Estación" in one is
  // "Estacion" in the other.
  struct {
    ListaTerminales lista;
    QStringList captions;
    QList<int> estaciones;
  } cases[] = {
      {ListaTerminales::Todas,
       {"Sel", "Status", "Estación", "Descripción", "IP", "Modelo", "Serial"},
       {0, 1, 2, 3, 4, 5}},
      {ListaTerminales::SinUSB,
       {"Sel", "Status", "Estacion", "Descripción Estación", "IP", "Modelo", "Serial"},
       {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    Ventana w(c.lista);
    ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
    QStringList captions;
    for (const auto& col : w.grid->columns()) captions << col.caption;
    EXPECT_EQ(c.captions, captions);
    QList<int> estaciones;
    for (int f = 0; f < w.rejilla.filas(); ++f) {
      estaciones << w.rejilla.estacion(f);
      EXPECT_FALSE(w.rejilla.marcada(f));
      EXPECT_EQ("", w.rejilla.status(f));
    }
    EXPECT_EQ(c.estaciones, estaciones);
  }
}

TEST_F(GridWorld, TheSelBoxTicksEveryRowAndAClickOnASelCellInvertsItsRow) {
  Ventana w(ListaTerminales::Todas);
  ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
  w.show();
  QTest::mouseClick(w.cbSel, Qt::LeftButton);
  for (int f = 0; f < 5; ++f) EXPECT_TRUE(w.rejilla.marcada(f));
  QTableView* view = w.grid->tableView();
  // The view may order rows its own way, so viewRowOf turns grid row 2 into a view row. Column 0
  // is "Sel" and column 4 is "IP". visualRect gives viewport coordinates, which is why the clicks
  // go to the viewport and not to the view.
  const QRect cell = view->visualRect(view->model()->index(w.grid->viewRowOf(2), 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_FALSE(w.rejilla.marcada(2));
  EXPECT_TRUE(w.rejilla.marcada(1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(w.rejilla.marcada(2));
  // A click on another column changes no tick.
  const QRect ip = view->visualRect(view->model()->index(w.grid->viewRowOf(3), 4));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ip.center());
  EXPECT_TRUE(w.rejilla.marcada(3));
  // All five rows are ticked again at this point, so the second click on the box has to clear
  // every one.
  QTest::mouseClick(w.cbSel, Qt::LeftButton);
  for (int f = 0; f < 5; ++f) EXPECT_FALSE(w.rejilla.marcada(f));
}

TEST_F(GridWorld, CancelDuringTheThirdOfFiveFinishesItAndLeavesTheRestAsTheyWere) {
  Ventana w(ListaTerminales::Todas);
  ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
  w.rejilla.marcaTodas(true);
  // A text of its own in each row shows which statuses the run wrote: rows 3 and 4 must still say
  // "antes", not blank.
  for (int f = 0; f < 5; ++f) w.rejilla.ponStatus(f, "antes");
  QStringList visitados, etiquetas;
  const bool terminada = w.corrida.ejecuta(lector(), [&](const QString& ip, int estacion) {
    visitados << QString::number(estacion);
    etiquetas << w.pnlStatus->text();
    // overrideCursor() is null when no override is set, so the shape is read only after a check;
    // without an override the comparison fails instead of crashing.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    EXPECT_FALSE(w.btnRun->isEnabled());
    EXPECT_EQ("Leyendo", w.rejilla.status(estacion - 1));
    EXPECT_EQ(QString("127.0.0.%1").arg(estacion), ip);
    // Cancelling only asks for a stop. Station 3 still returns 0 and gets its "OK", and the run
    // ends before station 4.
    if (estacion == 3) w.corrida.cancela();
    // A text given for the row wins over the one from textos: station 1 returns 0 but shows "OK.
    // Leidos: 5" and not "OK".
    if (estacion == 1) w.corrida.textoDeFila("OK. Leidos: 5");
    return estacion == 2 ? 3 : 0;
  });
  EXPECT_FALSE(terminada);
  EXPECT_EQ(QStringList({"1", "2", "3"}), visitados);
  EXPECT_EQ(QStringList({"Terminal 1 127.0.0.1", "Terminal 2 127.0.0.2", "Terminal 3 127.0.0.3"}), etiquetas);
  EXPECT_EQ(QStringList({"OK. Leidos: 5", "Sin conexión", "OK", "antes", "antes"}), statuses(w.rejilla));
  EXPECT_EQ("Proceso cancelado por el usuario", w.pnlStatus->text());
  EXPECT_EQ(nullptr, QApplication::overrideCursor());
  EXPECT_TRUE(w.btnRun->isEnabled());
  EXPECT_TRUE(w.cbSel->isEnabled());
  EXPECT_FALSE(w.corrida.corriendo());

  // A new run starts afresh: the cancel of the last one is forgotten.
  w.rejilla.marcaTodas(false);
  w.rejilla.marca(4, true);
  // Row 4 is station 5. An unknown outcome marks the row but is no cancel, so ejecuta still
  // returns true.
  EXPECT_TRUE(w.corrida.ejecuta(lector(), [](const QString&, int) { return 17; }));
  EXPECT_EQ("Error", w.rejilla.status(4));  // an outcome the window does not list
  EXPECT_EQ("Proceso concluido", w.pnlStatus->text());
}

TEST_F(GridWorld, WritersStopBetweenItemsAndBeforeTheNextRowTickedOrNot) {
  Ventana w(ListaTerminales::SinUSB);
  ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
  // Rows 1 and 4 are stations 2 and 5. Station 2 writes items 1 and 2, the cancel comes after item
  // 2, and the check before item 3 returns -2. Station 5 is never called and its status stays
  // empty.
  w.rejilla.marca(1, true);
  w.rejilla.marca(4, true);
  EstiloCorrida e = lector();
  e.cancelaCadaRenglon = true;
  e.cancelado = "¡ Proceso cancelado por el usuario !";
  e.textos = {{0, "OK"}, {-2, "Cancelado"}};
  QStringList escritos;
  EXPECT_FALSE(w.corrida.ejecuta(e, [&](const QString&, int estacion) {
    for (int item = 1; item <= 4; ++item) {
      // cancelar() asks whether a stop was requested, while cancela() requests it. A routine with
      // many items has to ask between them, or it would write them all.
      if (w.corrida.cancelar()) return -2;
      escritos << QString("%1/%2").arg(estacion).arg(item);
      if (item == 2) w.corrida.cancela();
    }
    return 0;
  }));
  EXPECT_EQ(QStringList({"2/1", "2/2"}), escritos);
  EXPECT_EQ(QStringList({"", "Cancelado", "", "", ""}), statuses(w.rejilla));
  EXPECT_EQ("¡ Proceso cancelado por el usuario !", w.pnlStatus->text());
}

TEST_F(GridWorld, NothingTickedRunsNoRoutineAndSaysSo) {
  Ventana w(ListaTerminales::Todas);
  ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
  for (bool escritor : {false, true}) {
    EstiloCorrida e = lector();
    e.cancelaCadaRenglon = escritor;
    int llamadas = 0;
    // The comma expression counts the call and still returns outcome 0.
    EXPECT_TRUE(w.corrida.ejecuta(e, [&](const QString&, int) { return ++llamadas, 0; }));
    EXPECT_EQ(0, llamadas);
    EXPECT_EQ("Proceso concluido. No se seleccionaron terminales", w.pnlStatus->text());
  }
  EstiloCorrida sinTexto = lector();
  // Without a closing text of its own for an empty selection, the run falls back to the general
  // "Proceso concluido".
  sinTexto.cierreSinSeleccion.clear();
  w.corrida.ejecuta(sinTexto, [](const QString&, int) { return 0; });
  EXPECT_EQ("Proceso concluido", w.pnlStatus->text());
}

TEST_F(GridWorld, CloseIsRefusedWhileRunningAndAThrowLeavesTheWindowUsable) {
  Ventana w(ListaTerminales::Todas);
  ASSERT_TRUE(w.rejilla.abre(env.database(), "Prueba"));
  w.show();
  w.rejilla.marca(0, true);
  w.rejilla.marca(1, true);
  // Starts as true so that the check below fails if the routine is never called.
  bool cerroDurante = true;
  EXPECT_THROW(w.corrida.ejecuta(lector(),
                                 [&](const QString&, int estacion) -> int {
                                   cerroDurante = w.close();
                                   if (estacion == 2) throw std::runtime_error("falla");
                                   return 0;
                                 }),
               std::runtime_error);
  EXPECT_FALSE(cerroDurante);
  EXPECT_FALSE(w.cerrada);
  EXPECT_EQ("OK", w.rejilla.status(0));
  // The exception passes through ejecuta to the caller, so cursor, buttons and busy flag have to
  // be restored on the way out. Otherwise the close below would still be refused.
  EXPECT_EQ(nullptr, QApplication::overrideCursor());
  EXPECT_TRUE(w.btnRun->isEnabled());
  EXPECT_FALSE(w.corrida.corriendo());
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.cerrada);
}

TEST(TerminalGrid, AFailedReadLeavesTheGridEmptyAndLogsOneLine) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  addStation(db, 1, "127.0.0.1");
  // Copies of a QSqlDatabase share one connection, so this closes it for the grid as well and the
  // query in abre fails.
  db.close();
  velora::grid::Grid grid;
  // The grid is built without a "Sel" box here, so a null box has to be accepted.
  RejillaTerminales r(&grid, nullptr, ListaTerminales::Todas);
  EXPECT_FALSE(r.abre(db, "Mantenimiento"));
  EXPECT_EQ(0, r.filas());
  QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(f.readAll());
  // Counts line ends, so a second log entry for the same failure would be noticed.
  EXPECT_EQ(1, log.count("\r\n"));
  EXPECT_TRUE(log.contains("|Mantenimiento|Error al leer la tabla|Error: |")) << log.toStdString();
}

}  // namespace
