// Manual punches: one punch or the day's planned punches of one employee,
// one punch for a ticked set, and the punch-file import, as the window hands
// them to the punch engine (a recording engine where only the hand-over
// counts, the real one where the stored rows do).
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/RegistroManual.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/Sesion.h"
#include "core/UsuariosSistemaDatos.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;
using velora::testing::PunchFileBuilder;
using velora::testing::readChecadas;
using velora::testing::RecordingPunchEngine;
using velora::testing::ShiftSpec;

const QDate kLunes(2024, 5, 20);  // the world's today

// Gives each test its own world and standard attendance data, with Monday as the world's today.
// Tests that check stored rows let the window use its default engine; the others pass a
// RecordingPunchEngine and look at its calls.
class ManualPunch : public ::testing::Test {
 protected:
  void SetUp() override { AttendanceFixture::standard(f, kLunes); }

  void momento(TfraRegistroManual& win, const QDate& dia, int h, int m) {
    win.dtFecha->setDate(dia);
    win.dtHora->setTime(QTime(h, m));
  }
  // Returns the dialog texts and clears them, so a later check sees just what was said since the
  // previous call.
  QStringList textos() {
    QStringList t = w.script.texts();
    w.script.messages.clear();
    return t;
  }
  QList<QDateTime> momentos(const RecordingPunchEngine& engine) {
    QList<QDateTime> out;
    for (const auto& c : engine.calls) out << c.checada;
    return out;
  }
  int checadas() { return w.value("SELECT COUNT(*) FROM Checadas").toInt(); }

  // Must stay declared before the fixture below, which is built from this world's database
  // connection; members are initialised in declaration order.
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(ManualPunch, OnePunchIsFiledWithTheManualOriginUnlessItsMinuteIsStored) {
  TContextoChecada ctx;
  ctx.Conexion = w.db();
  // Stored before the window loads the employee, so the 08:05 punch is already in the grid and
  // label and can serve as the duplicate further down.
  ASSERT_TRUE(RegistraChecada(ctx, 1, TRecordTerminal{}, OrigenTerminal, at(kLunes, 8, 5)));
  TfraRegistroManual win;
  EXPECT_EQ(win.windowTitle(), "Registro Manual");
  EXPECT_EQ(win.lblDia->text(), QString::fromUtf8("Día 20 de mayo de 2024"));
  win.edClaveEmpleado->setText("1");
  emit win.edClaveEmpleado->returnPressed();
  EXPECT_EQ(win.lblNombre->text(), "Empleado 1  ");
  EXPECT_EQ(win.lblTipo->text(), "  Horario Normal: 1 Horario 1");
  EXPECT_EQ(win.lblPlan->text(), "  Plan: 1 Plan 1");
  EXPECT_EQ(win.lblEntrada->text(), "08:00");
  EXPECT_EQ(win.lblRegistroEntrada->text(), "08:05");
  EXPECT_EQ(win.cxGridChecadas->model().count(), 1);

  // The same minute as the stored punch: it is refused with a message and the row count stays at
  // 1. The 13:02 punch that follows is new and is classed as the lunch entry from the shift, since
  // the clerk gives no punch type.
  momento(win, kLunes, 8, 5);
  win.btnAplicar->click();
  EXPECT_EQ(textos(), QStringList{"Ya existe un registro igual"});
  EXPECT_EQ(checadas(), 1);

  momento(win, kLunes, 13, 2);
  win.btnAplicar->click();
  EXPECT_TRUE(textos().isEmpty());
  const auto rows = readChecadas(w.db(), 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Fecha, at(kLunes, 13, 2));
  EXPECT_EQ(rows[1].TipoChecada, SlotEntradaComida);
  EXPECT_EQ(rows[1].Serial, "Registro Manual");
  EXPECT_EQ(rows[1].Modelo, "Registro Manual");
  EXPECT_EQ(rows[1].IP, "Registro Manual");
  EXPECT_EQ(rows[1].Estacion, 0);
  EXPECT_EQ(win.cxGridChecadas->model().count(), 2);
  EXPECT_EQ(win.lblRegistroEntradaComida->text(), "13:02");

  // A key nobody has: said, and the employee shown stays.
  win.TraeEmpleado(99);
  EXPECT_EQ(textos(), QStringList{"La clave de Empleado 99 no ha sido registrada"});
  EXPECT_EQ(win.lblClaveEmpleado->text(), "1");
}

// The clerk clicks into "Hora", types the time and presses "Registrar" on
// the bar: the punch is the one typed. One that falls in no slot of the
// day's shift is stored without one, and the "Mensajes" page says so.
TEST_F(ManualPunch, ATimeTypedAfterAClickIsThePunchAndOneOutsideTheShiftIsReported) {
  TfraRegistroManual win;
  win.resize(1000, 700);
  // The click and key events below are meant for a visible, active window, where focus and section
  // selection work as they do for the clerk.
  win.show();
  QApplication::setActiveWindow(&win);
  win.TraeEmpleado(1);
  win.dtFecha->setDate(kLunes);
  // Clicks near the left edge to land in the hour section, then types four digits that run on into
  // the minutes, so "0755" becomes 07:55. Clicking anew for each punch brings the cursor back to
  // the hours.
  const auto registra = [&](const char* hora) {
    QTest::mouseClick(win.dtHora, Qt::LeftButton, {}, QPoint(8, win.dtHora->height() / 2));
    QTest::keyClicks(win.dtHora, hora);
    QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  };
  registra("0755");
  registra("0215");
  // The rows come back by punch time, not by order of registration: 02:15 was entered second but
  // is expected first.
  const auto rows = readChecadas(w.db(), 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Fecha, at(kLunes, 2, 15));
  EXPECT_EQ(rows[0].TipoChecada, 0);
  EXPECT_EQ(rows[1].Fecha, at(kLunes, 7, 55));
  EXPECT_EQ(rows[1].TipoChecada, SlotEntrada);
  // Exactly one line is expected, for 02:15; the 07:55 punch fits the entry slot and adds none.
  // The report goes to the page alone, so no dialog may have opened either.
  const QStringList lineas = win.mmMensajes->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lineas.size(), 1) << win.mmMensajes->toPlainText().toStdString();
  EXPECT_TRUE(lineas[0].startsWith("El registro del empleado: 1 del ")) << lineas[0].toStdString();
  EXPECT_TRUE(lineas[0].contains("02:15")) << lineas[0].toStdString();
  EXPECT_TRUE(lineas[0].contains("no corresponde a ninguna checada del horario del día"));
  EXPECT_TRUE(textos().isEmpty());
}

// With the generate box ticked, one click hands over every planned punch of the day in shift
// order, and the typed time counts just where the day has no shift to follow. Times that are not
// later than the entry belong to the next day: for the night shift 22:00 stays on day d, while
// 02:00, 02:30 and 06:00 fall on d + 1.
TEST_F(ManualPunch, GeneratingTheDayOffersThePlannedPunchesInOrder) {
  ShiftSpec noche;  // 22:00-06:00, lunch 02:00-02:30
  noche.clave = 5;
  noche.entrada = QTime(22, 0);
  noche.salida = QTime(6, 0);
  noche.entradaComida = QTime(2, 0);
  noche.salidaComida = QTime(2, 30);
  f.shift(noche);
  ShiftSpec completo;  // 24 hours from 08:00
  // The exit equals the 08:00 entry, so it has to be read as 08:00 of the following day and not as
  // a shift of no length. The lunch at 13:00 and 14:00 comes from the ShiftSpec defaults.
  completo.clave = 6;
  completo.salida = QTime(8, 0);
  f.shift(completo);
  const QDate d(2024, 3, 10);
  f.planDays(1, d, d, 5).planDays(1, d.addDays(1), d.addDays(1), 4).planDays(1, d.addDays(2), d.addDays(2), 6);
  RecordingPunchEngine engine;
  // The engine is declared before the window that uses it, so it is destroyed after it.
  TfraRegistroManual win(nullptr, engine);
  win.TraeEmpleado(1);
  win.chkGenerar->setChecked(true);
  const struct {
    const char* what;
    QDate dia;
    QList<QDateTime> punches;
  } cases[] = {
      {"night shift", d, {at(d, 22, 0), at(d.addDays(1), 2, 0), at(d.addDays(1), 2, 30), at(d.addDays(1), 6, 0)}},
      {"rest day: the one punch typed", d.addDays(1), {at(d.addDays(1), 9, 15)}},
      {"24 hours", d.addDays(2),
       {at(d.addDays(2), 8, 0), at(d.addDays(2), 13, 0), at(d.addDays(2), 14, 0), at(d.addDays(3), 8, 0)}},
      // After a planned day, a day without a plan row: not that day's shift.
      {"no plan row", d.addDays(3), {at(d.addDays(3), 9, 15)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.calls.clear();
    // Loading the 24-hour day first leaves a shift in the window that the next date change must
    // replace. If it lingered, the day without a plan row would yield four punches instead of the
    // one typed at 09:15.
    momento(win, d.addDays(2), 9, 15);  // a planned day first
    momento(win, c.dia, 9, 15);
    win.btnAplicar->click();
    EXPECT_EQ(momentos(engine), c.punches);
    for (const auto& call : engine.calls) {
      EXPECT_EQ(call.clave, 1);
      EXPECT_EQ(call.origenNumero, OrigenOtro);
      EXPECT_EQ(call.origen.Serial, "Registro Manual");
    }
  }
  EXPECT_EQ(win.lblTipo->text(), "Sin Plan de Asistencia");
  // Those stored already are skipped without a word.
  engine.calls.clear();
  // Day d was generated in the first case, so its four punches count as existing although the call
  // list was emptied. Generation passes over them silently, unlike a single typed punch, which
  // answers that an equal record exists.
  momento(win, d, 9, 15);
  win.btnAplicar->click();
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
}

TEST_F(ManualPunch, AnOvernightShiftListsThePunchesOfTheNextDayToo) {
  // Moves Monday alone to the overnight shift, before any punch is registered, so the punches are
  // filed against that plan.
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 2 WHERE Fecha = ?", {kLunes});
  TContextoChecada ctx;
  ctx.Conexion = w.db();
  for (const QDateTime& p : {at(kLunes, 21, 58), at(kLunes.addDays(1), 6, 3), at(kLunes.addDays(2), 6, 3)})
    RegistraChecada(ctx, 1, TRecordTerminal{}, OrigenTerminal, p);
  TfraRegistroManual win;
  win.TraeEmpleado(1);
  momento(win, kLunes, 0, 0);
  // Monday 21:58 and Tuesday 06:03 belong to the shift that starts on Monday. Wednesday 06:03 is
  // the control: listing everything from Monday onwards would give 3.
  EXPECT_EQ(win.cxGridChecadas->model().count(), 2);
  momento(win, kLunes.addDays(3), 0, 0);  // a day shift: that day only
  EXPECT_EQ(win.cxGridChecadas->model().count(), 0);
}

// Adds employees 2 to 5 for the tests on sets of employees. Employees 4 and 5 share the words Pat
// and O'Neil in a different order, which tells a match on the start of the full name from a match
// anywhere in it; the apostrophe is passed as a bound value.
class ManualPunchRange : public ManualPunch {
 protected:
  void SetUp() override {
    ManualPunch::SetUp();
    for (int k = 2; k <= 5; ++k) f.employee({k});
    f.exec("UPDATE Empleados SET Nombre = 'Pat', ApellidoPaterno = ?, ApellidoMaterno = 'Ruiz' WHERE ClaveEmpleado = 4",
           {QStringLiteral("O'Neil")});
    f.exec("UPDATE Empleados SET Nombre = 'Luis', ApellidoPaterno = ?, ApellidoMaterno = 'Pat' WHERE ClaveEmpleado = 5",
           {QStringLiteral("O'Neil")});
  }
};

TEST_F(ManualPunchRange, WithoutTicksNothingIsRegisteredAndEveryPunchOfTheDateIsListed) {
  TContextoChecada ctx;
  ctx.Conexion = w.db();
  RegistraChecada(ctx, 2, TRecordTerminal{}, OrigenTerminal, at(kLunes, 8, 0));
  // The last second of the day and the following midnight mark the edges of the date range: the
  // first must be listed for Monday, the second must not.
  RegistraChecada(ctx, 3, TRecordTerminal{}, OrigenTerminal, at(kLunes, 23, 59, 59));
  RegistraChecada(ctx, 3, TRecordTerminal{}, OrigenTerminal, at(kLunes.addDays(1), 0, 0));
  RecordingPunchEngine engine;
  TfraRegistroManual win(nullptr, engine);
  // The list of employees has not been loaded yet, which is answered with a message. Once it is
  // loaded with nobody ticked, the same button finishes normally without handing over a punch, and
  // the list then covers all employees.
  win.btnGenerar->click();
  EXPECT_EQ(textos(), QStringList{"No hay usuarios en la DB"});
  win.btnRefrescar->click();
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 5);
  win.dtFechaRango->setDate(kLunes);
  win.btnGenerar->click();
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(w.status(), "Fin del proceso");
  const auto& lista = win.cxGridChecadasRango->model();
  ASSERT_EQ(lista.count(), 2);
  EXPECT_EQ(lista.value(0, "Nombre").toString(), "Empleado 2  ");
  EXPECT_EQ(lista.value(1, "ID").toInt(), 3);
}

TEST_F(ManualPunchRange, TheTickedEmployeesAreRegisteredAndTheirPunchesListed) {
  TfraRegistroManual win;
  win.btnRefrescar->click();
  for (int k : {1, 3, 5}) win.Marca(k, true);
  win.dtFechaRango->setDate(kLunes);
  // The 44 seconds must not reach the table: the rows are expected at 08:03:00, and employee 3's
  // punch at 08:03 counts as already there.
  win.dtHoraRango->setTime(QTime(8, 3, 44));
  // Employee 3 has that minute already.
  TContextoChecada ctx;
  ctx.Conexion = w.db();
  RegistraChecada(ctx, 3, TRecordTerminal{}, OrigenTerminal, at(kLunes, 8, 3));
  RegistraChecada(ctx, 2, TRecordTerminal{}, OrigenTerminal, at(kLunes, 9, 0));
  win.btnGenerar->click();
  EXPECT_EQ(w.status(), "Fin del proceso");
  // Two punches were stored directly, for employees 3 and 2, and the run adds those of 1 and 5.
  // Employee 3 is skipped, as a fifth row would show.
  EXPECT_EQ(checadas(), 4);
  for (int k : {1, 5}) {
    const auto rows = readChecadas(w.db(), k);
    ASSERT_EQ(rows.size(), 1u) << k;
    EXPECT_EQ(rows[0].Fecha, at(kLunes, 8, 3));
    EXPECT_EQ(rows[0].Serial, "Registro Manual");
  }
  const auto& lista = win.cxGridChecadasRango->model();
  // The list shows the ticked employees 1, 3 and 5, including 3, whose punch was there before the
  // run. Employee 2 has a punch that day but no tick, so it is left out.
  ASSERT_EQ(lista.count(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_NE(lista.value(r, "ID").toInt(), 2);
  EXPECT_TRUE(win.Marcado(3));
  EXPECT_FALSE(win.Marcado(2));

  // The name filter: the start of the full name, quotes and all.
  win.filtro.fNombre = "Pat O'Neil";
  win.btnRefrescar->click();
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 1);
  EXPECT_EQ(win.cxGridEmpleados->model().value(0, "ClaveEmpleado").toInt(), 4);
  // The box ticks every row shown, none ticked after a reload.
  win.chkSel->click();
  EXPECT_TRUE(win.Marcado(4));
  win.btnRefrescar->click();
  EXPECT_FALSE(win.Marcado(4));
}

// Works with 3,004 ticked keys, more than the 1,500 values that Firebird has long accepted in a
// single IN list, so the list query has to cope with a large selection.
TEST_F(ManualPunchRange, ThreeThousandTickedEmployeesListTheirPunches) {
  // Runs on the server as one statement and inserts employees 10 to 3009. With the five of the
  // fixture that makes 3,005 rows, and just keys 1000, 2000 and 3000 get a punch.
  f.exec(
      "EXECUTE BLOCK AS DECLARE k INTEGER = 10; BEGIN WHILE (k < 3010) DO BEGIN "
      "INSERT INTO Empleados (ClaveEmpleado, Nombre, ClavePlan) VALUES (:k, 'Clave ' || :k, 1); "
      "IF (MOD(k, 1000) = 0) THEN INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), :k, "
      "TIMESTAMP '2024-05-20 07:00:00'); k = k + 1; END END");
  f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), 2, TIMESTAMP '2024-05-20 07:30:00')");
  RecordingPunchEngine engine;
  TfraRegistroManual win(nullptr, engine);
  win.btnRefrescar->click();
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 3005);
  win.chkSel->click();
  // Employee 2 has a punch on the date but loses its tick, so it must be absent from the list:
  // three rows, not four. It also lowers the hand-overs to 3,004.
  win.Marca(2, false);
  ASSERT_EQ(win.dtFechaRango->date(), kLunes);  // the world's today
  win.OpenDataChecadasRango();
  const auto& lista = win.cxGridChecadasRango->model();
  ASSERT_EQ(lista.count(), 3);
  EXPECT_EQ(lista.value(0, "ID").toInt(), 1000);
  EXPECT_EQ(lista.value(2, "ID").toInt(), 3000);
  // Nobody has a punch at 12:00, so no ticked employee is skipped as a duplicate and the number of
  // calls equals the number of ticks.
  win.dtHoraRango->setTime(QTime(12, 0));
  win.btnGenerar->click();
  EXPECT_EQ(engine.calls.size(), 3004u);
}

// ---------------------------------------------------------------------------
// The punch file.

class ManualPunchFile : public ManualPunch {
 protected:
  // Writes the file into the test's program folder and returns its path. Lines end in CRLF unless
  // the caller asks for something else; a failed write is reported but does not stop the test.
  QString archivo(const PunchFileBuilder& b, const QByteArray& eol = "\r\n") {
    const QString path = w.env.programFolder() + "Checadas.dat";
    EXPECT_TRUE(b.write(path, eol));
    return path;
  }
  // Puts the path straight into the label the import reads it from, which bypasses the file
  // dialog.
  void importa(TfraRegistroManual& win, const QString& path) {
    win.lblArchivo->setText(path);
    win.btnLeerArchivo->click();
  }
};

TEST_F(ManualPunchFile, ItsGoodLinesAreRegisteredOnceAndTheOthersCountedAsRead) {
  // The first line is good in spite of the blanks around its fields. The others each break one
  // rule: employee 0, station -1, month 13, and a date with slashes and no seconds. They are
  // passed over without a dialog but still count among the 5 records.
  PunchFileBuilder b;
  b.line(" 1 \t 2024-05-20 08:01:35 \t 3 \t 0 ")
      .punch(0, at(kLunes, 9, 0))
      .punch(1, at(kLunes, 9, 0), -1)
      .line("1\t2024-13-20 10:00:00\t1\t0")
      .line("1\t2024/5/20 8:01\t1\t0");
  const QString path = archivo(b);
  TfraRegistroManual win;
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    importa(win, path);
    // The second pass shows the same text although its punch is already stored: a duplicate counts
    // as processed, and the row count below proves that it was not inserted again.
    EXPECT_EQ(win.lblProgreso->text(), "Se procesaron 1 checadas de 5 registros");
    EXPECT_TRUE(textos().isEmpty());
    const auto rows = readChecadas(w.db(), 1);
    ASSERT_EQ(rows.size(), 1u);
    // Seconds are kept from the file, unlike those of a manual punch. The stored type is the entry
    // slot found from the shift, not the 0 read from the line.
    EXPECT_EQ(rows[0].Fecha, at(kLunes, 8, 1, 35));
    EXPECT_EQ(rows[0].Estacion, 3);
    EXPECT_EQ(rows[0].TipoChecada, SlotEntrada);
    EXPECT_EQ(rows[0].Serial, "Lectura de Archivo");
    EXPECT_EQ(rows[0].IP, "Lectura de Archivo");
  }
  EXPECT_EQ(checadas(), 1);
}

TEST_F(ManualPunchFile, TheFileOriginCarriesStationAndStateWithOrigin2) {
  RecordingPunchEngine engine;
  TfraRegistroManual win(nullptr, engine);
  // Station 3 and state 4 differ from each other and from the employee number, so swapped fields
  // would show. The bare LF covers the other line ending.
  importa(win, archivo(PunchFileBuilder{}.punch(12, at(kLunes, 8, 1, 35), 3, 4), "\n"));
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].clave, 12);
  EXPECT_EQ(engine.calls[0].checada, at(kLunes, 8, 1, 35));
  EXPECT_EQ(engine.calls[0].origenNumero, OrigenArchivo);
  EXPECT_EQ(engine.calls[0].origen.Estacion, 3);
  EXPECT_EQ(engine.calls[0].origen.TipoChecada, 4);
  EXPECT_EQ(engine.calls[0].origen.Modelo, "Lectura de Archivo");
}

TEST_F(ManualPunchFile, ALineUnderFourFieldsStopsTheImport) {
  RecordingPunchEngine engine;
  TfraRegistroManual win(nullptr, engine);
  importa(win, archivo(PunchFileBuilder{}
                           .punch(1, at(kLunes, 8, 0))
                           .line("2\t2024-05-20 08:00:00\t1")
                           .punch(3, at(kLunes, 8, 0))));
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, QString::fromUtf8("Línea 2 del archivo con menos de 4 campos"));
  EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(win.lblProgreso->text(), "Se procesaron 1 checadas de 2 registros");
  // The early stop must also release the window; otherwise it would stay busy and the import
  // button could not be used again.
  EXPECT_FALSE(win.Ocupado());
  EXPECT_TRUE(win.btnLeerArchivo->isEnabled());
}

// The import registers in batches; the same file registered line by line
// (ExisteChecada, then RegistraChecada) leaves the same rows and messages.
TEST_F(ManualPunchFile, TheSameFileGivesTheSameTablesAsRegisteringItLineByLine) {
  for (int e = 2; e <= 21; ++e) f.employee({.clave = e, .plan = 1});
  f.plan(2).employee({.clave = 22, .plan = 2});  // no plan day: said, kept unfiled
  PunchFileBuilder b;
  std::vector<std::pair<int, QDateTime>> lineas;
  for (int d = 0; d < 3; ++d)
    for (const auto& [h, m] : {std::pair{7, 55}, {13, 1}, {13, 58}, {17, 3}})
      for (int e = 1; e <= 22; ++e) {
        // The employee number serves as the seconds, which gives each employee distinct times
        // within the same minute.
        const QDateTime t = at(kLunes.addDays(d), h, m, e % 60);
        b.punch(e, t, 2, 1);
        lineas.push_back({e, t});
      }
  // Repeats the very first line at the very end. The file then has 3 x 4 x 22 + 1 = 265 lines, so
  // the pair lies more than 250 lines apart and the repeat has to be recognised across batches.
  b.punch(1, at(kLunes, 7, 55, 1));  // twice in the file
  lineas.push_back({1, at(kLunes, 7, 55, 1)});
  ASSERT_GT(lineas.size(), 250u);  // more than one batch
  const QString path = archivo(b);

  // Takes a snapshot of both tables as text. The row numbers are left out, by the column list for
  // Checadas and by mid(1) for Asistencia, because they differ between the two runs; sorting by
  // them still compares the order of insertion.
  const auto tablas = [&] {
    QStringList out;
    for (const auto& r : w.rows("SELECT ID, Fecha, TipoChecada, Estacion, Serial, Modelo, IP FROM Checadas ORDER BY "
                                "NumChecada"))
      out << QVariant(r).toStringList().join('|');
    for (const auto& r : w.rows("SELECT * FROM Asistencia ORDER BY NumAsistencia"))
      out << QVariant(r.mid(1)).toStringList().join('|');
    return out;
  };
  const auto vacia = [&] {
    w.exec("DELETE FROM Checadas");
    w.exec("DELETE FROM Asistencia");
  };

  QStringList uno, mensajes;
  {
    // The reference run: each line is checked and then registered on its own. The context lives in
    // this block, so it is gone before the tables are emptied and the window imports the same
    // lines.
    velora::testing::RecordingContext rc(w.db());
    for (const auto& [e, t] : lineas)
      if (!ExisteChecada(rc.contexto, e, t))
        RegistraChecada(rc.contexto, e, TRecordTerminal::LecturaDeArchivo(2, 1), OrigenArchivo, t);
    uno = tablas();
    mensajes = rc.mensajes.lines;
    rc.contexto.Sentencias.reset();
  }
  // Employee 22 has no plan day, so each of its 3 x 4 punches gives one message. Checking the
  // number here keeps the final comparison from passing on two empty lists.
  ASSERT_EQ(mensajes.filter("Sin Plan de Asistencia").size(), 12);
  vacia();
  TfraRegistroManual win;
  importa(win, path);
  // Both placeholders are %1, so one argument fills them: 265 of 265, with the repeated line
  // counted as processed too.
  EXPECT_EQ(win.lblProgreso->text(),
            QStringLiteral("Se procesaron %1 checadas de %1 registros").arg(lineas.size()));
  EXPECT_EQ(tablas(), uno);
  EXPECT_EQ(win.mmMensajes->toPlainText().split('\n', Qt::SkipEmptyParts), mensajes);
}

TEST_F(ManualPunchFile, NoFileOrAMissingOneReadsNothing) {
  RecordingPunchEngine engine;
  TfraRegistroManual win(nullptr, engine);
  // A label holding just blanks counts as no file chosen, and gets a different message from a path
  // that does not exist.
  importa(win, "  ");
  const QString missing = w.env.programFolder() + "no-esta.dat";
  importa(win, missing);
  EXPECT_EQ(textos(), (QStringList{QString::fromUtf8("Seleccione un archivo válido"),
                                   QString::fromUtf8("¡El archivo %1 no existe!").arg(missing)}));
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_TRUE(win.lblProgreso->text().isEmpty());
  // The file dialog puts the chosen path in the label.
  w.script.chooseFile(missing);
  win.btnSeleccionarArchivo->click();
  EXPECT_EQ(win.lblArchivo->text(), missing);
  ASSERT_EQ(w.script.fileDialogs.size(), 1u);
  EXPECT_EQ(w.script.fileDialogs[0].fileName, "Checadas.dat");
  EXPECT_EQ(w.script.fileDialogs[0].defaultSuffix, "dat");
}

// ---------------------------------------------------------------------------
// Failures and rights.

TEST_F(ManualPunch, AListThatCannotBeReadLogsSaysSoInTheMessagesAndStaysEmpty) {
  TfraRegistroManual win;
  win.TraeEmpleado(1);
  // The employee is loaded first, so the failure strikes a reload of a working window and the grid
  // has to end up empty. Firebird carries out the drop at commit, which is why the commit follows
  // before either list is opened.
  velora::testing::DropTable(w.db(), "TipoChecada");
  w.db().commit();
  EXPECT_FALSE(win.OpenDataChecadas());
  EXPECT_FALSE(win.OpenDataChecadasRango());
  EXPECT_EQ(win.cxGridChecadas->model().count(), 0);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Consultar Registros|Error al leer la tabla|Error: |"))
      << log[0].toStdString();
  EXPECT_TRUE(log[1].startsWith(EmployeesWorld::stamp() + "|Consultar Registros por Rango|Error al leer la tabla|Error: |"))
      << log[1].toStdString();
  // The page shows the same text as the log line but without the leading time stamp.
  EXPECT_TRUE(win.mmMensajes->toPlainText().startsWith("Consultar Registros|Error al leer la tabla|Error: |"));
}

TEST_F(ManualPunch, AClerkWhoIsNotTheAdministratorRegistersAPunch) {
  velora::testing::ServerUser clerk(w.env);
  // Rights are granted while the session still runs under the original login. The login globals
  // are changed afterwards, and ConnectDB then opens the session as the clerk.
  ASSERT_TRUE(velora::usuarios::OtorgaDerechos(ParametrosDelLogin(), clerk.name()));
  // Removes what the setup and the grant may have logged, so the empty log expected below speaks
  // for the clerk's own session.
  QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  LoginUsuario = clerk.name();
  PasswordUsuario = clerk.password();
  ASSERT_TRUE(w.main->ConnectDB());
  TfraRegistroManual win;
  win.TraeEmpleado(1);
  momento(win, kLunes, 7, 56);
  win.btnAplicar->click();
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
  const auto rows = readChecadas(w.db(), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].TipoChecada, SlotEntrada);
  // Registering a punch also writes the attendance row, so the clerk's rights have to cover that
  // table as well as the punches.
  EXPECT_EQ(velora::testing::readAsistencia(w.db(), 1).size(), 1u);
}

}  // namespace
