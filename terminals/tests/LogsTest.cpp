// Collecting terminals' operation logs into Logs, against simulated
// terminals and a real database: what is stored (and what must never be
// merged or lost), reruns, terminals that refuse, fail or raise, and the
// "Bitácora" window with its run, list and export.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "terminals/Logs.h"
#include "terminals/LogsDatos.h"
#include "terminals/Registro.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using namespace velora::terminals;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::StationRow;
using velora::testing::TerminalsWorld;

namespace {

// Defined ahead of kTres, which is filled through op() and so needs this date when the file's
// constants are initialised, in order, from top to bottom.
const QDate kDia(2024, 3, 4);

// Packs a date and time as the terminals do: each month takes 31 day slots whatever its real
// length, with months and days counted from zero. For 2024-03-04 08:05:10 that is (24*12 + 2)*31 +
// 3 = 8993 days, times 86400, plus 29110 seconds, which gives 777024310. The result is not a count
// of real seconds, so subtracting two stamps across a month's end does not give elapsed time.
uint32_t stamp(const QDate& d, int h, int mi, int s) {
  return uint32_t((((d.year() - 2000) * 12 + (d.month() - 1)) * 31 + (d.day() - 1)) * 86400 + h * 3600 + mi * 60 + s);
}

sim::OpRecord op(uint32_t admin, uint8_t operacion, int h, int mi, int s, std::array<uint32_t, 4> params = {}) {
  sim::OpRecord r;
  r.admin = admin;
  r.operation = operacion;
  r.stamp = stamp(kDia, h, mi, s);
  r.params = params;
  return r;
}

// The terminal's operation log, and its count where the terminal reports it.
void ponBitacora(sim::Terminal& t, const std::vector<sim::OpRecord>& registros) {
  // Replaces the log and its reported count in a single state change, so the two agree when a
  // reader connects.
  t.withState([&](sim::TerminalState& s) {
    sim::putOpLog(s, registros, sim::OpForm::Long);
    // All 26 words get the same number, so whichever one the reader asks for gives the record
    // count.
    s.statusWords.assign(26, uint32_t(registros.size()));
    return 0;
  });
}

// The last two records share administrator, second and first parameter and differ in operation and
// the other parameters. A reader that told records apart by administrator and time alone would
// store two rows here instead of three.
const std::vector<sim::OpRecord> kTres = {
    op(1, 0, 8, 0, 0),
    op(1, 30, 8, 5, 10, {1234567, 2, 3, 4}),
    op(1, 16, 8, 5, 10, {1234567, 0, 0, 9}),
};

StationRow estacion(int numero, const char* descripcion) {
  StationRow r;
  r.estacion = numero;
  r.descripcion = QString::fromUtf8(descripcion);
  return r;
}

QString ip(int estacion) { return QStringLiteral("127.0.0.%1").arg(10 + estacion); }

// Changes only the serial number of a copied profile, so that two terminals can be alike in
// everything else.
sim::Profile conSerie(const std::string& serie) {
  sim::Profile p = sim::Profile::tft();
  p.serialNumber = serie;
  return p;
}

// GoogleTest builds a new fixture for each test, so rows, call traces and failures set up in one
// test do not reach the next. Within a test they do accumulate across calls to lee().
class OpLogs : public ::testing::Test {
 protected:
  struct Salida {
    int codigo = 0, nuevos = 0, leidos = 0, noGuardados = 0;
    // TextoLogs takes the records read before the new ones, while LeeAttLogs hands back the new
    // ones first. All are plain ints, so a swap would compile and show only in the text.
    QString texto() const { return TextoLogs(codigo, leidos, nuevos, noGuardados); }
  };
  // Each call makes a new reader. A second call can therefore recognise earlier records only by
  // what the table holds, which is what the rerun checks rely on.
  Salida lee(int estacion) {
    LecturaLogs lectura(w.db(), [this](const QString& t) { estados << t; });
    Salida s;
    s.codigo = lectura.LeeAttLogs(ip(estacion), estacion, s.nuevos, s.leidos, s.noGuardados);
    return s;
  }
  QList<QVariantList> logs() {
    // The tests address these columns by position, for instance 0 for NumLog and 7 for ID_User,
    // and the rows by key order. Adding or moving a column here means changing the expected rows
    // too.
    return w.rows(
        "SELECT NumLog, ID_Admin, Fecha, Estacion, Serial, Modelo, IP, ID_User, Operacion, Params1, Params2, "
        "Params3, Params4 FROM Logs ORDER BY NumLog");
  }
  bool habilitada(int estacion) {
    return w.terminal(estacion).withState([](sim::TerminalState& s) { return s.enabled; });
  }

  TerminalsWorld w;
  RecordingFactory sdk;
  QStringList estados;
};

}  // namespace

TEST_F(OpLogs, EveryRecordIsStoredOnceWithItsTerminalAndParameters) {
  ponBitacora(w.addTerminal(estacion(3, "Recepción")), kTres);

  Salida s = lee(3);
  EXPECT_EQ(kLogsOk, s.codigo) << w.logLines().join("\n").toStdString();
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 3", s.texto());
  // The progress text goes through the callback given in lee(). The last one must have reached the
  // total, 3 of 3, and name the address.
  EXPECT_EQ("Leyendo de 127.0.0.13 registro 3 de 3", estados.last());
  const QList<QVariantList> filas = logs();
  ASSERT_EQ(3, filas.size());
  // Flattens a row to one string so that a mismatch shows the whole record. Dates get a fixed
  // format, as their default text would not match the expected lines.
  const auto fila = [](const QVariantList& f) {
    QStringList l;
    for (const QVariant& v : f)
      l << (v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm:ss") : v.toString());
    return l.join('|');
  };
  // The fourth parameter arrives before the first; the user is the first.
  EXPECT_EQ("1|1|2024-03-04 08:00:00|3|SIM0000001|TK-500|127.0.0.13|0|0|0|0|0|0", fila(filas[0]));
  EXPECT_EQ("2|1|2024-03-04 08:05:10|3|SIM0000001|TK-500|127.0.0.13|1234567|30|1234567|2|3|4", fila(filas[1]));
  EXPECT_EQ("3|1|2024-03-04 08:05:10|3|SIM0000001|TK-500|127.0.0.13|1234567|16|1234567|0|0|9", fila(filas[2]));

  // The count is read before the terminal stops serving; a reader does not
  // reload the terminal, nor clear its log.
  const QStringList trace = sdk.trace();
  EXPECT_LT(trace.indexOf("GetDeviceStatus(1,5)"), trace.indexOf("EnableDevice(1,false)"));
  EXPECT_FALSE(trace.contains("RefreshData(1)"));
  EXPECT_FALSE(trace.contains("ClearSLog(1)"));
  // The last two calls of the run: the terminal must be put back in service before the connection
  // closes, since nothing can be sent to it afterwards.
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
  EXPECT_TRUE(habilitada(3));

  // Again: nothing new.
  s = lee(3);
  // Records read still counts all three, since the whole log is fetched again; only the count of
  // new ones drops to zero.
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 0", s.texto());
  EXPECT_EQ(3, logs().size());

  // Another user's record of the same administrator, second and operation
  // is another action: it is kept.
  std::vector<sim::OpRecord> cuatro = kTres;
  // Differs from the second record of kTres in the first parameter only, 555 against 1234567. That
  // parameter must therefore be part of what makes a record the same as a stored one.
  cuatro.push_back(op(1, 30, 8, 5, 10, {555, 2, 3, 4}));
  ponBitacora(w.terminal(3), cuatro);
  s = lee(3);
  EXPECT_EQ("OK. Leidos: 4 Nuevos: 1", s.texto());
  ASSERT_EQ(4, logs().size());
  // The new row takes the key after the largest one stored, 3 + 1 = 4.
  EXPECT_EQ(4, logs()[3][0].toInt());
  EXPECT_EQ(555, logs()[3][7].toInt());
}

TEST_F(OpLogs, TwoTerminalsWithTheSameRecordsAreKeptApartByTheirSerials) {
  // Both terminals hold identical records, so a comparison that looked only at administrator,
  // time, operation and parameters would find station 4's three already stored and report none
  // new.
  ponBitacora(w.addTerminal(estacion(3, "Norte"), conSerie("SERIE-N")), kTres);
  ponBitacora(w.addTerminal(estacion(4, "Sur"), conSerie("SERIE-S")), kTres);
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 3", lee(3).texto());
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 3", lee(4).texto());
  EXPECT_EQ((QList<QVariantList>{{"SERIE-N", 3}, {"SERIE-S", 3}}),
            w.rows("SELECT Serial, Count(*) FROM Logs GROUP BY Serial ORDER BY Serial"));
}

TEST_F(OpLogs, ARecordTheTableRefusesIsCountedAndTheNextRunStoresIt) {
  ponBitacora(w.addTerminal(estacion(3, "Recepción")), kTres);
  w.exec("CREATE EXCEPTION E_LOGS 'bitacora cerrada'");
  // The trigger refuses just the middle record. That shows the reader going on to the third after
  // a failed insert, instead of stopping or undoing the first.
  w.exec("CREATE TRIGGER T_LOGS FOR Logs BEFORE INSERT AS BEGIN IF (NEW.Operacion = 30) THEN EXCEPTION E_LOGS; END");

  const Salida s = lee(3);
  EXPECT_EQ(kLogsNoGuardados, s.codigo);
  EXPECT_EQ("Error. Leidos: 3 Nuevos: 2 No guardados: 1", s.texto());
  // The refused record uses up no key: operation 16 takes 2, not 3. The counts add up as well, 2
  // new + 1 not stored = 3 read.
  EXPECT_EQ((QList<QVariantList>{{1, 0}, {2, 16}}), w.rows("SELECT NumLog, Operacion FROM Logs ORDER BY NumLog"));
  const QStringList lineas = w.logLines();
  ASSERT_FALSE(lineas.isEmpty());
  EXPECT_TRUE(lineas.last().startsWith(w.stamp() + "|Logs|Error al actualizar el Programa|Error: |"))
      << lineas.last().toStdString();
  EXPECT_TRUE(habilitada(3));

  w.exec("DROP TRIGGER T_LOGS");
  // With the trigger gone, the rerun skips the two stored records and adds the missing one. A
  // refused record stays on the terminal, so it can still be collected later.
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 1", lee(3).texto());
  EXPECT_EQ(3, logs().size());
}

TEST_F(OpLogs, ARecordWithAGarbledDateIsStoredOnceUnderTheMarkedDate) {
  // Day 31 of April: the terminal's calendar has it, the real one does not.
  sim::OpRecord garbled = op(2, 9, 0, 0, 0, {77, 0, 0, 0});
  // Month index 3 and day index 30 give (24*12 + 3)*31 + 30 = 9051, the slot just before the one
  // for 1 May, 9052. The stamp is therefore well formed for the terminal although no calendar date
  // matches it. It replaces the midnight stamp that op() set.
  garbled.stamp = uint32_t((((2024 - 2000) * 12 + 3) * 31 + 30) * 86400 + 10 * 3600);
  ponBitacora(w.addTerminal(estacion(3, "Recepción")), {kTres[0], garbled});

  EXPECT_EQ("OK. Leidos: 2 Nuevos: 2", lee(3).texto());
  EXPECT_EQ((QList<QVariantList>{{2, kFechaInvalida, 9, 77}}),
            w.rows("SELECT ID_Admin, Fecha, Operacion, ID_User FROM Logs WHERE Operacion = 9"));
  // The log line keeps the date parts as the terminal gave them, without padding, because the
  // stored row has only the marker date and the original would otherwise be lost.
  const QString marca = w.stamp() + "|Logs|Registro con fecha inválida guardado con fecha 1900/01/01 00:00:00|3|" +
                        ip(3) + "|Fecha: 2024-4-31 10:0:0|Operacion: 9";
  EXPECT_EQ(QStringList{marca}, w.logLines());

  // The next run finds it stored: not counted, not logged again.
  EXPECT_EQ("OK. Leidos: 2 Nuevos: 0", lee(3).texto());
  EXPECT_EQ(2, logs().size());
  EXPECT_EQ(QStringList{marca}, w.logLines());
}

// Every case starts from a terminal with three readable records, and prepara then spoils one
// thing. The table staying empty is thus due to that one thing and not to a lack of data.
TEST(OpLogsUnread, TerminalsThatCannotBeReadStoreNothing) {
  const struct {
    const char* caso;
    std::function<void(TerminalsWorld&, RecordingFactory&)> prepara;
    int codigo;
    const char* texto;
    bool contactada;
  } casos[] = {
      {"empty log", [](TerminalsWorld& w, RecordingFactory&) { ponBitacora(w.terminal(3), {}); }, kLogsSinRegistros,
       "No hay registros por leer", true},
      {"fetch refused",
       [](TerminalsWorld&, RecordingFactory& f) { f.fail("ReadSuperLogData", 1, FailureKind::Code, -3); }, kLogsError,
       "Error", true},
      {"other key",
       [](TerminalsWorld& w, RecordingFactory&) {
         // The comma makes the lambda return 0 after setting the key.
         w.terminal(3).withState([](sim::TerminalState& s) { return s.key = 77, 0; });
       },
       kLogsProtegida, "Terminal Protegida por password", false},
      {"switched off", [](TerminalsWorld& w, RecordingFactory&) { w.stopTerminal(3); }, kLogsSinConexion,
       "Sin conexión", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // A new world and factory per case, so a stopped terminal, a changed key or a planned failure
    // does not carry over.
    TerminalsWorld mundo;
    RecordingFactory f;
    ponBitacora(mundo.addTerminal(estacion(3, "Recepción")), kTres);
    c.prepara(mundo, f);
    LecturaLogs lectura(mundo.db(), {});
    // Starting at -1 shows that the reader sets the counts even when it gives up early; left
    // untouched, they would add up to -3 below instead of 0.
    int nuevos = -1, leidos = -1, noGuardados = -1;
    const int codigo = lectura.LeeAttLogs(ip(3), 3, nuevos, leidos, noGuardados);
    EXPECT_EQ(c.codigo, codigo);
    EXPECT_EQ(c.texto, TextoLogs(codigo, leidos, nuevos, noGuardados));
    EXPECT_EQ(0, nuevos + leidos + noGuardados);
    EXPECT_EQ(0, mundo.value("SELECT Count(*) FROM Logs").toInt());
    const QStringList trace = f.trace();
    if (c.contactada) {
      // Once contacted, the terminal must be released even though nothing was stored. Terminals
      // that refuse the key or do not answer must not have been taken out of service at all.
      EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
    } else {
      EXPECT_FALSE(trace.contains("EnableDevice(1,false)"));
    }
  }
}

TEST_F(OpLogs, ARaiseMidLogKeepsWhatWasStoredAndReleasesTheTerminal) {
  ponBitacora(w.addTerminal(estacion(3, "Recepción")), kTres);
  // The raise comes on the second fetch, when the first record is already stored, so exactly one
  // row is expected.
  sdk.fail("GetSuperLogData2", 2, FailureKind::Throw);
  const Salida s = lee(3);
  EXPECT_EQ(kLogsError, s.codigo);
  EXPECT_EQ("Error", s.texto());
  EXPECT_EQ(1, logs().size());
  const QStringList lineas = w.logLines();
  ASSERT_FALSE(lineas.isEmpty());
  EXPECT_TRUE(lineas.last().startsWith(w.stamp() + "|Logs|3|127.0.0.13|Error: ")) << lineas.last().toStdString();
  const QStringList trace = sdk.trace();
  // Unlike a normal read, which must not reload the terminal, the path after a raise refreshes it
  // before enabling and disconnecting.
  EXPECT_EQ((QStringList{"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 3));
  EXPECT_TRUE(habilitada(3));

  // The next run brings the rest.
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 2", lee(3).texto());
}

TEST_F(OpLogs, AUserWithRightsOnTheTablesOnlyCollectsAndListsTheLog) {
  ponBitacora(w.addTerminal(estacion(3, "Recepción")), kTres);
  velora::testing::ServerUser usuario(w.env, {"Logs", "Terminales"});
  // A second connection under its own name leaves the world's default rights out of play: the
  // reader sees only what this user was granted.
  QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "logs-" + usuario.name());
  db.setHostName(w.env.server());
  db.setPort(w.env.port());
  db.setDatabaseName(w.env.databasePath());
  db.setUserName(usuario.name());
  db.setPassword(usuario.password());
  ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  {
    // The inner block ends the reader, which was given the connection, before that connection is
    // closed and removed.
    LecturaLogs lectura(db, {});
    int nuevos = 0, leidos = 0, noGuardados = 0;
    const int codigo = lectura.LeeAttLogs(ip(3), 3, nuevos, leidos, noGuardados);
    EXPECT_EQ("OK. Leidos: 3 Nuevos: 3", TextoLogs(codigo, leidos, nuevos, noGuardados))
        << w.logLines().join("\n").toStdString();
    QStringList campos;
    QList<QVariantList> filas;
    QString error;
    EXPECT_TRUE(LeeLogs(db, &campos, &filas, &error)) << error.toStdString();
    EXPECT_EQ(3, filas.size());
  }
  db.close();
  // Qt wants no QSqlDatabase handle left on a connection when it is removed, so this one is
  // emptied first.
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase("logs-" + usuario.name());
}

// Codes with no name, whether in a gap (2), past the named ones (35, 99) or negative (-1), give an
// empty text, not an error. Codes 15 and 16 share a name, so the text cannot be turned back into a
// code.
TEST(OpLogNames, EveryCodeHasItsNameAndUnknownCodesNone) {
  const struct {
    int codigo;
    const char* nombre;
  } casos[] = {
      {0, "Power on"},
      {2, ""},
      {15, "Register an MF card"},
      {16, "Register an MF card"},
      {19, "Move registration data from the device to the MF card"},
      {29, "Open door operation"},
      {34, "Anti-pass back"},
      {35, ""},
      {99, ""},
      {-1, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(c.nombre, TraeDescripionOperacion(c.codigo)) << c.codigo;
}

// ---------------------------------------------------------------- window

namespace {

// Goes through the launcher as the menu does, so the windows must be registered before the command
// is looked up. The caller owns the result; a window of another type is deleted here and null
// returned, which is why the tests assert on it first.
std::unique_ptr<TfrmLogs> abre(TerminalsWorld& w) {
  RegistraVentanasTerminales();
  QWidget* ventana =
      velora::launcher::createWindow(*velora::launcher::commandByHandler("mnuBitacoraClick"), w.main.get());
  auto* logs = dynamic_cast<TfrmLogs*>(ventana);
  if (!logs) delete ventana;
  return std::unique_ptr<TfrmLogs>(logs);
}

QStringList columna(const velora::grid::Grid& g, int col) {
  QStringList l;
  for (int r = 0; r < g.model().count(); ++r) l << g.cellText(r, col);
  return l;
}

}  // namespace

TEST_F(OpLogs, TheWindowReadsTheTickedTerminalsAndListsTheLogWithDescriptions) {
  // Stations are added as 5, 3, 4 so that the ascending order checked below cannot come from
  // insertion order.
  ponBitacora(w.addTerminal(estacion(5, "Sur"), conSerie("SERIE-S")), {op(2, 4, 7, 0, 0)});
  ponBitacora(w.addTerminal(estacion(3, "Norte"), conSerie("SERIE-N")), kTres);
  ponBitacora(w.addTerminal(estacion(4, "Bodega")), kTres);
  w.terminal(4).withState([](sim::TerminalState& s) { return s.key = 77, 0; });

  auto win = abre(w);
  ASSERT_TRUE(win);
  EXPECT_EQ("Lectura de registros de configuración (Bitácora de las Terminales)", win->windowTitle());
  EXPECT_TRUE(win->isModal());
  velora::grid::Grid& terminales = *win->gcTerminalesDBTableView;
  ASSERT_EQ(3, terminales.model().count());
  EXPECT_EQ((QStringList{"3", "4", "5"}), columna(terminales, terminales.columnIndex("Estacion")));
  EXPECT_EQ((QStringList{"", "", ""}), columna(terminales, terminales.columnIndex("Status")));
  EXPECT_EQ(0, win->gcLogsDBTableView->model().count()) << "empty until the first refresh or run";

  win->cbSelTerminales->click();
  win->btnActualizarDB->click();
  // The protected terminal in the middle does not stop the run: station 5 is still read after it.
  EXPECT_EQ((QStringList{"OK. Leidos: 3 Nuevos: 3", "Terminal Protegida por password", "OK. Leidos: 1 Nuevos: 1"}),
            columna(terminales, terminales.columnIndex("Status")));
  EXPECT_EQ("Proceso concluido", win->pnlStatus->text());
  EXPECT_TRUE(win->btnActualizarDB->isEnabled());

  // By station and time, the description right after the operation.
  velora::grid::Grid& lista = *win->gcLogsDBTableView;
  ASSERT_EQ(4, lista.model().count());
  // Stops the test before the next lines index the columns with this position.
  ASSERT_LT(TfrmLogs::kPosicionDescripcion, int(lista.columns().size()));
  EXPECT_EQ("Descripción", lista.columns()[size_t(TfrmLogs::kPosicionDescripcion)].caption);
  EXPECT_EQ(0, lista.columns()[size_t(TfrmLogs::kPosicionDescripcion - 1)].caption.compare("Operacion",
                                                                                             Qt::CaseInsensitive));
  EXPECT_EQ((QStringList{"Power on", "Enroll a new user", "Register an MF card", "Enter menu"}),
            columna(lista, TfrmLogs::kPosicionDescripcion));
  // Station 5's record is from 07:00, earlier than the others, yet comes last, so the station
  // sorts before the time. Station 4 has no rows because its key kept it from being read.
  EXPECT_EQ((QStringList{"3", "3", "3", "5"}), columna(lista, lista.columnIndex("Estacion")));
  EXPECT_EQ(QAbstractItemView::NoEditTriggers, lista.tableView()->editTriggers());
  EXPECT_FALSE(lista.tableView()->model()->flags(lista.tableView()->model()->index(0, 0)) & Qt::ItemIsEditable);

  // A second run stores nothing more.
  win->btnActualizarDB->click();
  EXPECT_EQ("OK. Leidos: 3 Nuevos: 0", terminales.model().value(0, "Status").toString());
  EXPECT_EQ(4, lista.model().count());

  // The export is of the stored log, descriptions included.
  QTemporaryDir dir;
  const QString archivo = dir.filePath("logs.txt");
  // The answer to the file dialog has to be in place before the click, which opens the dialog and
  // writes the file before returning.
  w.script.chooseFile(archivo);
  win->btnTXT->click();
  ASSERT_EQ(1u, w.script.fileDialogs.size());
  QFile f(archivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lineas = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  // One heading and four records. Skipping empty parts drops the piece after the final line break,
  // so lineas[4] is the last record, station 5's.
  ASSERT_EQ(5, lineas.size());
  EXPECT_TRUE(lineas[0].contains("\tDescripción\t"));
  EXPECT_TRUE(lineas[4].contains("\tEnter menu\t"));
  for (QToolButton* b : {win->btnExcel, win->btnXML, win->btnTXT, win->btnHTML}) EXPECT_FALSE(b->toolTip().isEmpty());
  EXPECT_EQ("Exporta a XLM", win->btnXML->toolTip());
  EXPECT_EQ("Velora Server Logs", w.script.fileDialogs[0].title);
}

TEST_F(OpLogs, AListThatCannotBeReadIsLeftAsItWas) {
  ponBitacora(w.addTerminal(estacion(3, "Norte")), kTres);
  auto win = abre(w);
  ASSERT_TRUE(win);
  // Read outside the window, so the rows reach its list only through the refresh that follows.
  EXPECT_EQ(kTres.size(), size_t(lee(3).nuevos));
  win->btnRefresh->click();
  ASSERT_EQ(3, win->gcLogsDBTableView->model().count());

  // The computed column divides by zero only where Operacion is 30; operation 0 gives 1 / -30 and
  // operation 16 gives 1 / -14. The table itself still exists and keeps its rows, but reading them
  // all fails.
  w.exec("ALTER TABLE Logs ADD Roto COMPUTED BY (1 / (Operacion - 30))");
  win->btnRefresh->click();
  // The earlier three rows and their descriptions stay on screen: a failed read must not leave the
  // list empty or half filled.
  EXPECT_EQ(3, win->gcLogsDBTableView->model().count());
  EXPECT_EQ("Power on", win->gcLogsDBTableView->cellText(0, TfrmLogs::kPosicionDescripcion));
  const QStringList lineas = w.logLines();
  ASSERT_FALSE(lineas.isEmpty());
  EXPECT_TRUE(lineas.last().startsWith(w.stamp() + "|Logs|Error al leer la tabla|Error: |")) << lineas.last().toStdString();
}
