// The shift catalogue: the times and minutes a save stores, its checks, and
// the window's keys, loads and failed writes on a real database.
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include "platform/widgets/DateEdit.h"
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/DayMinutes.h"
#include "attendance/Horarios.h"
#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "core/MainVelora.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

namespace att = velora::attendance;
using velora::testing::EmployeesWorld;
using velora::ui::Icon;

// A wall-clock moment in May 2024. Day 20 is the day the tests' clock stands on, so day 21 means
// the following day.
QDateTime at(int day, int h, int m) { return FechaSinZona(QDate(2024, 5, day), QTime(h, m)); }

// ---------------------------------------------------------------------------
// What a save stores.

TEST(ShiftTimes, TheExitAndTheLunchEndFallOnTheNextDayByTheirOwnRules) {
  // Passed in as today, the date that the stored times are built on.
  const QDate hoy(2024, 5, 20);
  const struct {
    const char* name;
    int tipo;
    QTime entrada;
    // The exit time is derived from this, so a case cannot contradict itself: 22:00 plus 480
    // minutes wraps to 06:00.
    int turno;  // minutes
    QTime comida;
    int lunch;
    QDateTime Entrada, Salida, EntradaComida, SalidaComida;
    int porTrabajar, paraComida;
  } cases[] = {
      {"night", 0, {22, 0}, 480, {2, 0}, 60, at(20, 22, 0), at(21, 6, 0), at(20, 2, 0), at(20, 3, 0), 480, 60},
      {"24 hours", 0, {8, 0}, 1440, {13, 0}, 60, at(20, 8, 0), at(21, 8, 0), at(20, 13, 0), at(20, 14, 0), 1440, 60},
      {"lunch past midnight", 0, {18, 0}, 480, {23, 30}, 60, at(20, 18, 0), at(21, 2, 0), at(20, 23, 30),
       at(21, 0, 30), 480, 60},
      {"no lunch", 0, {8, 0}, 540, {13, 0}, 0, at(20, 8, 0), at(20, 17, 0), at(20, 13, 0), at(20, 13, 0), 540, 0},
      {"rest day", 3, {8, 0}, 540, {13, 0}, 60, at(20, 0, 0), at(21, 0, 0), at(20, 0, 0), at(20, 0, 0), 0, 0},
      {"open shift", 1, {8, 0}, 0, {13, 0}, 0, at(20, 0, 0), at(21, 0, 0), at(20, 0, 0), at(20, 0, 0), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only clock times go in, so the next day has to be inferred. An exit equal to the entry means
    // 24 hours and falls on the 21st, whereas a lunch end equal to its start means no lunch and
    // stays on the 20th. The lunch start keeps the entry's date even at 02:00 in a night shift;
    // its end moves on when it is earlier than the start, as with 23:30 to 00:30. Types 1 and 3
    // ignore the times and store midnights and zeros.
    const auto s = att::ShiftTimesToStore(c.tipo, c.entrada, att::AddMinutes(c.entrada, c.turno), c.comida,
                                          att::AddMinutes(c.comida, c.lunch), hoy);
    EXPECT_EQ(s.Entrada, c.Entrada);
    EXPECT_EQ(s.Salida, c.Salida);
    EXPECT_EQ(s.EntradaComida, c.EntradaComida);
    EXPECT_EQ(s.SalidaComida, c.SalidaComida);
    EXPECT_EQ(s.MinutosPorTrabajar, c.porTrabajar);
    EXPECT_EQ(s.MinutosParaComida, c.paraComida);
  }
}

// A lunch counts as outside only when it shares no time with the shift. For 08:00 to 17:00, 16:30
// to 17:30 overlaps and passes, while a start at 17:00 does not, since the exit itself no longer
// belongs to the shift. Times are taken round the clock, so 02:00 lies within 22:00 to 06:00, and
// a lunch of zero minutes is not reported.
TEST(ShiftTimes, ALunchOutsideTheShiftIsToldApart) {
  struct Case {
    const char* what;
    QTime entrada;
    int turno;
    QTime comida;
    int minutosComida;
    bool fuera;
  } cases[] = {
      {"day shift, lunch inside", {8, 0}, 9 * 60, {14, 0}, 60, false},
      {"lunch ending with the shift", {8, 0}, 9 * 60, {16, 0}, 60, false},
      {"lunch running past the exit: in part", {8, 0}, 9 * 60, {16, 30}, 60, false},
      {"lunch running into the entry: in part", {8, 0}, 9 * 60, {7, 30}, 60, false},
      {"lunch starting at the exit", {8, 0}, 9 * 60, {17, 0}, 30, true},
      {"lunch before the entry", {8, 0}, 9 * 60, {7, 0}, 30, true},
      {"night shift, lunch at 02:00", {22, 0}, 8 * 60, {2, 0}, 60, false},
      {"night shift, lunch at 14:00", {22, 0}, 8 * 60, {14, 0}, 60, true},
      {"lunch across midnight", {20, 0}, 10 * 60, {23, 30}, 60, false},
      {"no lunch", {22, 0}, 8 * 60, {14, 0}, 0, false},
      {"a whole day holds any lunch", {8, 0}, 24 * 60, {7, 0}, 60, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(att::LunchOutsideShift(c.entrada, c.turno, c.comida, c.minutosComida), c.fuera) << c.what;
}

// Each case spoils one limit of a shift that passes, so the refusal can be traced to that limit.
// Entry and exit windows are refused once they equal the length, 480 minutes here or 60 for the
// lunch; the tolerances are refused only beyond it, at 481.
TEST(ShiftTimes, SavesRefuseByTheFirstCheckAShiftFails) {
  // Shift of 8 hours, lunch of 1 hour, everything else within them.
  const att::ShiftLimits ok{8, 0, 10, 5, 10, 0, 1, 0, 10, 5};
  const struct {
    const char* name;
    int tipo;
    std::function<void(att::ShiftLimits&)> change;
    const char* text;  // empty: saved
    // Tells a plain error from a suggestion. The window shows the first with the error icon and
    // the second with the information icon.
    bool error;
  } cases[] = {
      {"passes", 0, [](att::ShiftLimits&) {}, "", true},
      {"no length", 0, [](att::ShiftLimits& l) { l.horasTurno = 0; },
       "Error: El número de horas y minutos no puede ser cero", true},
      {"open shift without length", 1, [](att::ShiftLimits& l) { l.horasTurno = 0; }, "", true},
      {"entry window as long as the shift", 0, [](att::ShiftLimits& l) { l.entradaDespues = 480; },
       "Error: Ajuste el límite al Entrar", true},
      {"entry window a minute shorter", 0, [](att::ShiftLimits& l) { l.entradaDespues = 479; }, "", true},
      {"exit window as long as the shift", 0, [](att::ShiftLimits& l) { l.salidaAntes = 480; },
       "Ajuste el límite antes de Salir", true},
      {"tolerance of the whole shift", 0, [](att::ShiftLimits& l) { l.tolerancia = 480; }, "", true},
      {"tolerance a minute longer", 0, [](att::ShiftLimits& l) { l.tolerancia = 481; },
       "La tolerancia antes de Entrar es excesiva, le sugerimos ajustarla", false},
      {"exit tolerance a minute longer", 0, [](att::ShiftLimits& l) { l.toleranciaSalida = 481; },
       "La tolerancia después de Salir es excesiva, le sugerimos ajustarla", false},
      {"lunch entry window", 0, [](att::ShiftLimits& l) { l.entradaComidaDespues = 60; },
       "Error: Ajuste el límite al Entrar de la Comida", true},
      {"lunch exit window", 0, [](att::ShiftLimits& l) { l.salidaComidaAntes = 60; },
       "Ajuste el límite antes de Salir de la Comida", true},
      {"no lunch skips its checks", 0,
       [](att::ShiftLimits& l) {
         l.horasComida = 0;
         // Both values would be refused with a lunch of an hour, so passing shows that the lunch
         // checks are skipped when it has no length.
         l.entradaComidaDespues = 60;
         l.salidaComidaAntes = 60;
       },
       "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one case's change does not reach the next.
    att::ShiftLimits l = ok;
    c.change(l);
    const auto refusal = att::CheckShift(c.tipo, l);
    if (QString::fromUtf8(c.text).isEmpty()) {
      // The message is evaluated only when the expectation fails, that is, when there is a refusal
      // to read the text from.
      EXPECT_FALSE(refusal.has_value()) << refusal->text.toStdString();
    } else {
      // Asserted, because the next lines dereference the refusal.
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->text, QString::fromUtf8(c.text));
      EXPECT_EQ(refusal->error, c.error);
    }
  }
}

// ---------------------------------------------------------------------------
// The window on a database.

class ShiftCatalogue : public ::testing::Test {
 protected:
  // Starts from an empty table, so the first shift saved gets key 1 and fila(1) finds it.
  void SetUp() override { w.exec("DELETE FROM Horarios"); }

  // A new shift: "Nuevo", the description, then the fields.
  static void nuevo(TfraHorarios& win, const QString& descripcion) {
    QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
    win.edDescripcion->setText(descripcion);
  }
  // Fills in a type 0 shift through the window's own fields. The exit is not set here, because the
  // window works it out from the entry and the length.
  static void normal(TfraHorarios& win, QTime entrada, int horas, int minutos = 0) {
    win.cbTipo->setCurrentIndex(0);
    win.dtEntrada->setTime(entrada);
    win.edHorasTurno->setValue(horas);
    win.edMinutosTurno->setValue(minutos);
  }
  static void guarda(TfraHorarios& win) { QTest::mouseClick(win.btnGuardar, Qt::LeftButton); }

  // Reads one stored shift as a list whose positions follow the SELECT: 0 type, 1 to 4 the times,
  // 5 and 6 the minutes, 7 to 10 entry window, tolerance, minimum stay and punches, 11 the saving
  // date, 12 the description. A key without a row gives an empty list, so tests check that before
  // indexing.
  QVariantList fila(int clave) {
    const auto rows = w.rows(QStringLiteral("SELECT Tipo, Entrada, Salida, EntradaComida, SalidaComida, "
                                            "MinutosPorTrabajar, MinutosParaComida, EntradaAntes, Tolerancia, "
                                            "EstanciaMinima, Registros, Fecha, DescripcionHorario "
                                            "FROM Horarios WHERE ClaveHorario = %1")
                                 .arg(clave));
    return rows.value(0);
  }
  static QDateTime naive(const QVariant& v) { return att::FechaHoraDe(v); }

  // Looks at the latest message only, so earlier ones may remain. The assertion leaves just this
  // helper when there is none, and the calling test goes on.
  void expectMessage(const QString& text, Icon icon) {
    ASSERT_FALSE(w.script.messages.empty());
    EXPECT_EQ(w.script.messages.back().text, text);
    EXPECT_EQ(w.script.messages.back().caption, "Velora");
    EXPECT_EQ(w.script.messages.back().icon, icon);
  }

  // Declared in the fixture so that the database, the clock and the scripted answers are ready
  // before a test opens its window.
  EmployeesWorld w;
};

// Follows one shift from "Nuevo" to the stored row, including the question about a lunch that lies
// outside it. The first save must leave the table empty and the second, answered with Yes, must
// write.
TEST_F(ShiftCatalogue, ANewNightShiftIsStoredWithItsExitOnTheNextDay) {
  TfraHorarios win;
  EXPECT_EQ(win.windowTitle(), "Horarios");
  EXPECT_EQ(win.cxGrid->model().count(), 0);
  nuevo(win, "Nocturno ");
  EXPECT_EQ(win.edClave->value(), 1);  // an empty table proposes 1
  EXPECT_TRUE(win.lblClave->text().isEmpty());
  EXPECT_EQ(w.status(), "Editando nuevo registro");
  // "Nuevo" leaves lunch from 14:00 to 15:00 and the new windows.
  EXPECT_EQ(win.dtEntradaComida->time(), QTime(14, 0));
  EXPECT_EQ(win.dtSalidaComida->time(), QTime(15, 0));
  EXPECT_EQ(win.edEntradaAntes->value(), 90);
  EXPECT_EQ(win.edSalidaDespues->value(), 240);
  EXPECT_EQ(win.edTolerancia->value(), 10);
  normal(win, QTime(22, 0), 8);
  // 22:00 plus 8 hours, shown as a plain clock time. The day change appears only in the stored
  // value.
  EXPECT_EQ(win.dtSalida->time(), QTime(6, 0));
  // The lunch end follows the lunch start and its length from now on.
  win.edHorasComida->setValue(1);
  win.edMinutosComida->setValue(0);
  EXPECT_EQ(win.dtSalidaComida->time(), QTime(15, 0));
  // The lunch lies outside the night: the save asks first; No writes nothing.
  guarda(win);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text,
            "La comida (14:00 a 15:00) queda fuera del horario (22:00 a 06:00). ¿Desea guardar el horario así?");
  EXPECT_EQ(w.script.messages[0].icon, Icon::Warning);
  EXPECT_TRUE(fila(1).isEmpty());
  w.script.answer(QMessageBox::Yes);
  guarda(win);
  // One message more than before: the question is asked again and the save itself adds no box.
  EXPECT_EQ(w.script.messages.size(), 2u) << w.script.texts().join("; ").toStdString();
  EXPECT_EQ(w.status(), "Se actualizarón los datos");
  const QVariantList f = fila(1);
  ASSERT_FALSE(f.isEmpty());
  EXPECT_EQ(f[0].toInt(), 0);
  EXPECT_EQ(naive(f[1]), at(20, 22, 0));
  EXPECT_EQ(naive(f[2]), at(21, 6, 0));
  // The lunch keeps its 14:00 on the day of the entry, although that is before the shift begins at
  // 22:00.
  EXPECT_EQ(naive(f[3]), at(20, 14, 0));
  EXPECT_EQ(naive(f[4]), at(20, 15, 0));
  EXPECT_EQ(f[5].toInt(), 480);
  EXPECT_EQ(f[6].toInt(), 60);
  // The moment of saving by the tests' clock, 20 May at 10:00.
  EXPECT_EQ(naive(f[11]), at(20, 10, 0));
  EXPECT_EQ(f[12].toString(), "Nocturno ");  // as typed
  // The grid lists it, focused, and the editor shows it as loaded.
  ASSERT_EQ(win.cxGrid->model().count(), 1);
  EXPECT_EQ(win.lblClave->text(), "1");
}

TEST_F(ShiftCatalogue, AShiftAcrossTheDaylightSavingChangeKeepsItsLength) {
  // The test runs in a zone whose clocks skip from 02:00 to 03:00 on this
  // day (TZ of the test binary): wall-clock times and lengths stay whole.
  w.now.set(QDateTime(QDate(2024, 3, 31), QTime(12, 0)));
  TfraHorarios win;
  nuevo(win, "Madrugada del cambio");
  // 00:30 plus 8 hours must give 08:30 on the wall. Counted in elapsed time across the skipped
  // hour it would give 09:30.
  normal(win, QTime(0, 30), 8);
  win.dtEntradaComida->setTime(QTime(2, 30));  // in the hour the clocks skip
  guarda(win);
  const QVariantList f = fila(1);
  ASSERT_FALSE(f.isEmpty());
  EXPECT_EQ(naive(f[1]), FechaSinZona(QDate(2024, 3, 31), QTime(0, 30)));
  EXPECT_EQ(naive(f[2]), FechaSinZona(QDate(2024, 3, 31), QTime(8, 30)));
  // A date tied to the zone could not hold 02:30 on this day and would be moved, which is why the
  // comparison uses values without a zone.
  EXPECT_EQ(naive(f[3]), FechaSinZona(QDate(2024, 3, 31), QTime(2, 30)));
  EXPECT_EQ(f[5].toInt(), 480);
}

// Saves a rest day and then an attendance-control shift. Both drop the times of a normal shift but
// keep the minimum stay, each from its own pair of boxes.
TEST_F(ShiftCatalogue, OtherTypesStoreMidnightsAndZerosButKeepTheirOwnFields) {
  TfraHorarios win;
  nuevo(win, "Descanso");
  win.cbTipo->setCurrentIndex(3);
  EXPECT_EQ(win.pcTipos->currentIndex(), 3);  // no group
  EXPECT_FALSE(win.cbSalidaAutomatica->isVisibleTo(&win));
  // Two hours and 15 minutes are stored as one number, 2 * 60 + 15 = 135, even though the chosen
  // type shows no group.
  win.edEstanciaMinimaHoras->setValue(2);
  win.edEstanciaMinimaMinutos->setValue(15);
  win.cbHorarioDeComidaAbierto->setChecked(true);
  guarda(win);
  const QVariantList f = fila(1);
  ASSERT_FALSE(f.isEmpty());
  EXPECT_EQ(naive(f[1]), at(20, 0, 0));
  EXPECT_EQ(naive(f[2]), at(21, 0, 0));
  EXPECT_EQ(naive(f[3]), at(20, 0, 0));
  EXPECT_EQ(naive(f[4]), at(20, 0, 0));
  EXPECT_EQ(f[5].toInt(), 0);
  EXPECT_EQ(f[7].toInt(), 0);
  EXPECT_EQ(f[8].toInt(), 0);
  EXPECT_EQ(f[9].toInt(), 135);  // the "Abierto" group's minimum stay
  EXPECT_EQ(w.value("SELECT HorarioDeComidaAbierto FROM Horarios").toInt(), 1);

  // "Control de Asistencia" takes its own group's stay; an open shift of no
  // length is saved.
  nuevo(win, "Control");
  win.cbTipo->setCurrentIndex(2);
  win.edEstanciaMinimaHorasCA->setValue(0);
  win.edEstanciaMinimaMinutosCA->setValue(45);
  // The second entry of the box stands for two punches, so index 1 is stored as 2.
  win.cbNumRegistros->setCurrentIndex(1);
  win.edHorasTurno->setValue(0);
  guarda(win);
  const QVariantList g = fila(2);
  ASSERT_FALSE(g.isEmpty());
  EXPECT_EQ(g[9].toInt(), 45);
  EXPECT_EQ(g[10].toInt(), 2);
  EXPECT_TRUE(w.script.messages.empty());
}

// Each refusal is caused by one fault and the fields are put right before the next, so the message
// can be matched to its cause. The count at the end covers the three attempts together.
TEST_F(ShiftCatalogue, ARefusedNormalShiftWritesNothing) {
  TfraHorarios win;
  nuevo(win, "Sin horas");
  normal(win, QTime(8, 0), 0);
  guarda(win);
  expectMessage("Error: El número de horas y minutos no puede ser cero", Icon::Error);
  normal(win, QTime(8, 0), 8);
  // One minute more than the 8 hours, 480 minutes, that the shift lasts.
  win.edTolerancia->setValue(481);
  guarda(win);
  expectMessage("La tolerancia antes de Entrar es excesiva, le sugerimos ajustarla", Icon::Information);
  win.edTolerancia->setValue(10);
  // A description made of spaces counts as missing, though the spaces round a real one are kept,
  // as the night shift shows.
  win.edDescripcion->setText("   ");
  guarda(win);
  expectMessage("Falta la descripción", Icon::Information);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Horarios").toInt(), 0);
  // A day has 24 hours: no minutes beside them.
  win.edHorasTurno->setValue(24);
  win.edMinutosTurno->setValue(30);
  EXPECT_EQ(win.edMinutosTurno->value(), 0);
}

// The key in the box decides between insert and update, not the button pressed before: typing a
// stored key over the proposed one changes that row.
TEST_F(ShiftCatalogue, KeysAreProposedTypedOverAndRefusedBelowOne) {
  TfraHorarios win;
  nuevo(win, "Matutino");
  normal(win, QTime(8, 0), 8);
  guarda(win);
  // "Nuevo", then the key of the stored shift typed over: it is updated.
  nuevo(win, "Matutino corregido");
  // One above the key 1 that is already stored.
  EXPECT_EQ(win.edClave->value(), 2);
  win.edClave->setValue(1);
  normal(win, QTime(7, 0), 9);
  guarda(win);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Horarios").toInt(), 1);
  EXPECT_EQ(fila(1)[12].toString(), "Matutino corregido");
  EXPECT_EQ(fila(1)[5].toInt(), 540);
  EXPECT_EQ(win.cxGrid->model().value(0, 1).toString(), "Matutino corregido");

  // A failed proposal shows -1, under which nothing new is stored.
  w.exec("ALTER TABLE Horarios DROP CONSTRAINT PK_Horarios");
  // With the column renamed, the statement that reads the highest key fails, which is how the test
  // brings about a failed proposal.
  w.exec("ALTER TABLE Horarios ALTER COLUMN ClaveHorario TO ClaveRenombrada");
  nuevo(win, "Otro");
  EXPECT_EQ(win.edClave->value(), -1);
  guarda(win);
  expectMessage("Para registrar un nuevo Horario oprima el botón Nuevo", Icon::Information);
  const QStringList lines = w.logLines();
  ASSERT_GE(lines.size(), 1);
  // Compares the start of the line only, as the error text of the database driver follows it.
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Horarios|Error al leer la tabla Horarios|Error: |"))
      << lines[0].toStdString();
}

// Declines, deletes, and then deletes once more. After the last row is gone the editor keeps its
// contents, so the third click still has a key to try and must report that the shift no longer
// exists.
TEST_F(ShiftCatalogue, DeletingAsksAndKeepsTheEditorOfTheLastRow) {
  w.exec("INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, MinutosPorTrabajar) VALUES (5, 'Único', 0, 480)");
  TfraHorarios win;
  // The window loads the first row by itself on opening, so the delete button already has a shift
  // to act on.
  ASSERT_EQ(win.lblClave->text(), "5");
  w.script.answer(QMessageBox::No);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Horarios").toInt(), 1);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "¿Desea suprimir este registro de la DB?");
  EXPECT_EQ(w.script.messages[0].defaultButton, QMessageBox::No);
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Horarios").toInt(), 0);
  EXPECT_EQ(w.status(), "¡Se suprimió el Horario de la DB!");
  EXPECT_EQ(win.cxGrid->model().count(), 0);
  EXPECT_EQ(win.edDescripcion->text(), "Único");
  // The same key again: gone.
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  expectMessage("El Horario ya ha sido suprimido o no existe", Icon::Information);
}

// Punch counts that the box does not offer load as two and are saved as 2, whereas a type that the
// list does not know is kept: 7 goes back as 7.
TEST_F(ShiftCatalogue, StoredValuesOutsideTheListsLoadAndSaveBack) {
  w.exec("INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, Registros) VALUES (1, 'Cero', 2, 0)");
  w.exec("INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, Registros) VALUES (2, 'Tres', 2, 3)");
  w.exec("INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, Registros) VALUES (3, 'Extraño', 7, 1)");
  TfraHorarios win;
  // Records count from zero and the keys inserted above from one, hence fila(record + 1).
  for (int record : {0, 1}) {
    win.cxGrid->setFocusedRecord(record);
    EXPECT_EQ(win.cbNumRegistros->currentText(), "Con dos registros");
    guarda(win);
    EXPECT_EQ(fila(record + 1)[10].toInt(), 2);
  }
  win.cxGrid->setFocusedRecord(2);
  // No entry is selected for type 7, and the pages fall back to the empty one that a rest day
  // uses.
  EXPECT_EQ(win.cbTipo->currentIndex(), -1);
  EXPECT_EQ(win.pcTipos->currentIndex(), 3);
  guarda(win);
  EXPECT_EQ(fila(3)[0].toInt(), 7);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
}

// Makes the next write to the table fail for an insert, an update and a delete. Each must show its
// own error box, add a single log line and leave the row as it was, which also gives the next case
// the same starting point.
TEST_F(ShiftCatalogue, FailedWritesRollBackLogAndSaySo) {
  w.exec("INSERT INTO Horarios (ClaveHorario, DescripcionHorario, Tipo, MinutosPorTrabajar) VALUES (1, 'Uno', 3, 0)");
  TfraHorarios win;
  const struct {
    const char* name;
    std::function<void()> act;
    const char* box;
    const char* line;
  } cases[] = {
      {"insert",
       [&] {
         nuevo(win, "Nuevo");
         // A rest day passes without a length or a question about the lunch, so the write is
         // reached and the box that appears is the one for the failure.
         win.cbTipo->setCurrentIndex(3);
         guarda(win);
       },
       "Error al añadir el Horario, consulte la bitácora", "|Horarios|Error al actualizar el Horario en la DB|Error: |"},
      {"update",
       [&] {
         win.cxGrid->setFocusedRecord(0);
         // Loads the stored row again, since the insert case left an unsaved new shift in the
         // editor.
         win.RefreshData();
         win.edDescripcion->setText("Cambiado");
         guarda(win);
       },
       "Error al modificar el Horario, consulte la bitácora", "|Horarios|Error al modificar el Horario en la DB|Error: |"},
      {"delete",
       [&] {
         win.cxGrid->setFocusedRecord(0);
         win.RefreshData();
         w.script.answer(QMessageBox::Yes);
         QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
       },
       "Error al suprimir el Horario, consulte la bitácora", "|Horarios|Error al suprimir el Horario|Error: |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.script.messages.clear();
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
    // Armed after the clean-up and just before the action, so that the failure strikes the write
    // under test.
    w.env.failNextWrite("Horarios");
    c.act();
    expectMessage(QString::fromUtf8(c.box), Icon::Error);
    const QStringList lines = w.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + QString::fromUtf8(c.line))) << lines[0].toStdString();
    // Checked after every case: the new shift is not there, the text is still "Uno" and the row
    // was not deleted.
    EXPECT_EQ(w.rows("SELECT ClaveHorario, DescripcionHorario FROM Horarios"), (QList<QVariantList>{{1, "Uno"}}));
  }
}

}  // namespace
