// Shift calendars: the day check of a save, and the editor's table, shift
// placing, saves, loads and failures on a real database.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "attendance/Calendarios.h"
#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

namespace att = velora::attendance;
using velora::testing::EmployeesWorld;
using velora::ui::Icon;

// Shift key 0 counts as no shift, and the first such day is the one named. The gap search runs
// from the day of the first row to that of the last: 1, 2, 4 lacks 3, while 2 to 8 is whole
// although it does not start at 1. When the last row's day is lower than the first's, as in 5, 2,
// nothing is refused. Days 0 and 5000 take no part, so 0, 1, 3 is searched from 1 and lacks 2.
TEST(CalendarCheck, DaysNeedAShiftAndNoGapFromTheFirstToTheLast) {
  const struct {
    const char* name;
    std::vector<att::CalendarDay> rows;
    const char* refusal;  // empty: saved
  } cases[] = {
      {"empty", {}, "¡ No se ha definido el Horario para el día 0 !"},
      {"a day without a shift", {{1, 3}, {2, 0}, {3, 0}}, "¡ No se ha definido el Horario para el día 2 !"},
      {"day 3 missing", {{1, 3}, {2, 3}, {4, 3}}, "¡ Los días deben ser consecutivos !, falta el día 3"},
      {"from day 2 to 8", {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}, ""},
      {"a day of two shifts", {{1, 1}, {1, 2}, {2, 1}}, ""},
      {"last before first", {{5, 1}, {2, 1}}, ""},
      {"a day beyond 1000 left out", {{1, 1}, {2, 1}, {5000, 1}}, ""},
      {"a day 0 left out", {{0, 1}, {1, 1}, {3, 1}}, "¡ Los días deben ser consecutivos !, falta el día 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refusal = att::CheckCalendar(c.rows);
    if (QString::fromUtf8(c.refusal).isEmpty()) {
      EXPECT_FALSE(refusal.has_value()) << refusal->text.toStdString();
    } else {
      // Ends the test when there is no refusal, because the next line dereferences it.
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->text, QString::fromUtf8(c.refusal));
    }
  }
}

// Each test gets a fresh world with its own database, scripted answers to message boxes, status
// text, clock and log. The windows are made without arguments and work on that world. The tests
// name the shifts by key: 1 is a day shift, 2 lasts 24 hours and 3 is the rest day.
class Calendars : public ::testing::Test {
 protected:
  void SetUp() override {
    velora::testing::AttendanceFixture f(w.db());
    velora::testing::ShiftSpec normal;  // 1: 08:00-17:00, tolerance 10
    f.shift(normal);
    velora::testing::ShiftSpec dia;  // 2: 24 hours
    dia.clave = 2;
    // Equal entry and exit times make a shift of 24 hours, which the editor must show as leaving
    // the next day.
    dia.entrada = dia.salida = QTime(7, 0);
    f.shift(dia);
    velora::testing::ShiftSpec descanso;  // 3: rest day
    descanso.clave = 3;
    descanso.tipo = HorarioDescanso;
    f.shift(descanso);
  }

  // Reads the stored value of the record; the tests use the grid's cellText() instead where the
  // displayed form matters, such as "00:00".
  static QVariant cell(TfraCalendarios& win, int record, const char* field) {
    return win.cds().value(record, QString::fromLatin1(field));
  }
  // Places the shift on the row as the shift pick list does.
  static void place(TfraCalendarios& win, int record, int shift) {
    // The shift goes to the focused record, so the focus has to move first or another row would be
    // overwritten.
    win.cxGrid->setFocusedRecord(record);
    win.TraeHorarioSelect(shift);
  }
  static void save(TfraCalendarios& win) { QTest::mouseClick(win.btnGuardar, Qt::LeftButton); }

  // Compares only the latest message, so earlier ones in the same test do no harm. The assertion
  // on the empty list guards back(), but leaves just this helper: the calling test goes on.
  void expectMessage(const QString& text, Icon icon, const QString& caption = "Velora") {
    ASSERT_FALSE(w.script.messages.empty());
    EXPECT_EQ(w.script.messages.back().text, text);
    EXPECT_EQ(w.script.messages.back().caption, caption);
    EXPECT_EQ(w.script.messages.back().icon, icon);
  }

  EmployeesWorld w;
};

TEST_F(Calendars, ANewWindowHasSevenEmptyDaysWhichCannotBeSaved) {
  TfraCalendarios win;
  EXPECT_EQ(win.windowTitle(), "Calendarios");
  ASSERT_EQ(win.cds().count(), 7);
  for (int r = 0; r < 7; ++r) {
    // ID and Dia start out equal, both the row number plus one.
    EXPECT_EQ(cell(win, r, "ID").toInt(), r + 1);
    EXPECT_EQ(cell(win, r, "Dia").toInt(), r + 1);
    EXPECT_EQ(cell(win, r, "Tipo").toString(), "?");
    EXPECT_EQ(win.cxGrid->cellText(r, win.cxGrid->columnIndex("Entrada")), "00:00");
  }
  EXPECT_EQ(win.edRegistros->value(), 7);
  QStringList captions;
  for (const auto& c : win.cxGrid->columns()) captions << c.caption;
  EXPECT_EQ(captions, QStringList({"Sel. Horario", "Día", "Entrada", "Salida", "Tipo", "Entrada Comida",
                                   "Salida Comida", "Clave H.", "Descripción", "Tolerancia", "Sale", "Ent. Ant.",
                                   "Ent. Des.", "Sal. Ant.", "Sal. Des.", "ID"}));
  EXPECT_EQ(win.cxGrid->recordCounterText(), "1 de 7");
  // Only the shift button, the day and the shift key take input.
  for (size_t c = 0; c < win.cxGrid->columns().size(); ++c) {
    // Asks the table's own flags for each grid column, so a column that becomes editable by
    // accident fails here under its field name.
    const QString field = win.cxGrid->columns()[c].field;
    const bool editable = win.cds().flags(win.cds().index(0, win.cds().fieldIndex(field))) & Qt::ItemIsEditable;
    EXPECT_EQ(editable, field == "Dia" || field == "ClaveHorario") << field.toStdString();
  }
  win.edClave->setValue(1);
  win.edDescripcion->setText("Semana");
  save(win);
  expectMessage("¡ No se ha definido el Horario para el día 1 !", Icon::Information);
  // No rows: the first missing shift is that of day 0.
  win.edRegistros->setValue(0);
  // Typing the number of rows changes nothing by itself; this button makes the table follow it.
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(win.cds().count(), 0);
  EXPECT_EQ(w.status(), "Se ajustó 0 semanas");
  save(win);
  expectMessage("¡ No se ha definido el Horario para el día 0 !", Icon::Information);
  // Covers both refused saves: the day check must stop them before the master row is written.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioMaestro").toInt(), 0);
}

TEST_F(Calendars, PlacingAShiftFillsTheFocusedRowAndATypedKeyNobodyHasChangesNothing) {
  TfraCalendarios win;
  place(win, 0, 2);
  EXPECT_EQ(cell(win, 0, "SelectHorario").toString(), "Ok");
  EXPECT_EQ(cell(win, 0, "Tipo").toString(), "Normal");
  EXPECT_EQ(cell(win, 0, "ClaveHorario").toInt(), 2);
  EXPECT_EQ(cell(win, 0, "Descripcion").toString(), "Horario 2");
  EXPECT_EQ(cell(win, 0, "SalidaDia").toString(), "Al Día Siguiente");  // exit = entry
  place(win, 1, 1);
  EXPECT_EQ(cell(win, 1, "SalidaDia").toString(), "El Mismo Día");
  EXPECT_EQ(cell(win, 1, "Tolerancia").toInt(), 10);
  EXPECT_EQ(win.cxGrid->cellText(1, win.cxGrid->columnIndex("Salida")), "17:00");
  place(win, 2, 3);
  EXPECT_EQ(cell(win, 2, "Tipo").toString(), "Descanso");
  EXPECT_EQ(cell(win, 2, "SalidaDia").toString(), "");
  // Shift 1 has a tolerance of 10, but a rest day shows 0 and no exit day.
  EXPECT_EQ(cell(win, 2, "Tolerancia").toInt(), 0);
  EXPECT_EQ(win.cds().count(), 7);  // replaced, never added

  // The "Clave H." cell: a typed key places its shift, an unknown one
  // leaves the whole row as it was.
  QTableView* view = win.cxGrid->tableView();
  const int column = win.cxGrid->columnIndex("ClaveHorario");
  // Plays the cell's editing without opening it on screen: the delegate makes the editor, the key
  // is set and setModelData() hands it back, which is the step that looks up the shift. The record
  // is mapped to its view row first, as the model index needs the latter. The editor belongs to
  // the unique_ptr, since no view takes it over.
  const auto type = [&](int record, int key) {
    const QModelIndex index = view->model()->index(win.cxGrid->viewRowOf(record), column);
    QAbstractItemDelegate* delegate = view->itemDelegateForColumn(column);
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), {}, index));
    auto* edit = qobject_cast<velora::ui::IntegerEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    edit->setValue(key);
    delegate->setModelData(editor.get(), view->model(), index);
  };
  type(3, 1);
  EXPECT_EQ(cell(win, 3, "ClaveHorario").toInt(), 1);
  EXPECT_EQ(cell(win, 3, "SelectHorario").toString(), "Ok");
  // A copy of the whole row, taken while it holds shift 1. Comparing all of it after typing 77
  // shows that neither the key cell nor the fields filled from the shift were touched.
  const auto before = win.cds().row(1).values;
  type(1, 77);
  EXPECT_EQ(win.cds().row(1).values, before);
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(Calendars, SavingWritesEveryDayUnderWeekOneAndLoadingBringsThemBack) {
  TfraCalendarios win;
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  // With no calendar stored, the proposed key is 1.
  EXPECT_EQ(win.edClave->value(), 1);
  EXPECT_EQ(w.status(), "Editando nuevo registro");
  // Rows 0 to 4 are days 1 to 5 with the work shift; rows 5 and 6 are days 6 and 7 with the rest
  // day.
  for (int r = 0; r < 7; ++r) place(win, r, r < 5 ? 1 : 3);
  win.edDescripcion->setText("Semana inglesa");
  save(win);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  EXPECT_EQ(w.status(), "Se actualizarón los datos");
  EXPECT_EQ(w.rows("SELECT Dia, ClaveHorario, Semana FROM CalendarioDetalle WHERE ClaveCalendario = 1 ORDER BY Dia"),
            (QList<QVariantList>{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 3, 1}, {7, 3, 1}}));
  // The master's date is the world's clock at the time of the save; the clock is moved further
  // down to show that a second save renews it.
  EXPECT_EQ(att::FechaHoraDe(w.value("SELECT Fecha FROM CalendarioMaestro WHERE ClaveCalendario = 1")),
            FechaSinZona(QDate(2024, 5, 20), QTime(10, 0)));

  // Another window loads it; a second shift on day 2 and a save replace
  // the stored days.
  TfraCalendarios other;
  other.edClave->setValue(1);
  // Setting the key does not load anything; Enter in the field does, so the signal is emitted by
  // hand.
  emit other.edClave->returnPressed();
  EXPECT_EQ(other.lblClave->text(), "1");
  EXPECT_EQ(other.edDescripcion->text(), "Semana inglesa");
  EXPECT_EQ(other.edRegistros->value(), 7);
  ASSERT_EQ(other.cds().count(), 7);
  EXPECT_EQ(cell(other, 5, "Tipo").toString(), "Descanso");
  EXPECT_EQ(cell(other, 0, "SalidaDia").toString(), "El Mismo Día");
  // Asks for one row more than the seven loaded. The new row comes last, at index 7, and gets its
  // shift and day below.
  other.edRegistros->setValue(8);
  QTest::mouseClick(other.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Se ajustó 8 semanas");
  w.now.set(QDateTime(QDate(2024, 5, 21), QTime(9, 30)));
  place(other, 7, 2);
  // The added row becomes a second row of day 2. The days are then 1 to 7 with 2 twice, which the
  // day check accepts, since repeated days leave no gap.
  other.cds().setValue(7, other.cds().fieldIndex("Dia"), 2);
  save(other);
  // Eight rows, not 7 + 8 = 15: a save replaces the stored days of the key.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 1").toInt(), 8);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 1 AND Dia = 2").toInt(), 2);
  EXPECT_EQ(att::FechaHoraDe(w.value("SELECT Fecha FROM CalendarioMaestro WHERE ClaveCalendario = 1")),
            FechaSinZona(QDate(2024, 5, 21), QTime(9, 30)));

  // A key nobody has.
  other.TraeCalendario(42);
  expectMessage("El Calendario no ha sido registrado", Icon::Information);
  // A key that is not found leaves the loaded calendar in place, and the label goes on showing its
  // key.
  EXPECT_EQ(other.lblClave->text(), "1");
}

TEST_F(Calendars, ARemovedMiddleDayIsReportedByTheNextSave) {
  TfraCalendarios win;
  for (int r = 0; r < 7; ++r) place(win, r, 1);
  // Record 2 is day 3. Removing it does not renumber the rest, so the days left are 1, 2, 4, 5, 6,
  // 7 and the save must name 3.
  win.cxGrid->setFocusedRecord(2);
  win.mnuSuprimir->trigger();
  ASSERT_EQ(win.cds().count(), 6);
  EXPECT_EQ(cell(win, 2, "Dia").toInt(), 4);  // the others keep their numbers
  win.edClave->setValue(3);
  win.edDescripcion->setText("Hueco");
  save(win);
  expectMessage("¡ Los días deben ser consecutivos !, falta el día 3", Icon::Information);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioMaestro").toInt(), 0);
}

TEST_F(Calendars, ADayNumberOutOfRangeLoadsAndSavesAsItIs) {
  // Written straight to the database, so the day 5000 reaches the window by loading, without
  // passing the editor's own input.
  velora::testing::AttendanceFixture(w.db()).calendar(5, {{1, 1}, {2, 1}, {5000, 3}});
  TfraCalendarios win;
  win.TraeCalendario(5);
  ASSERT_EQ(win.cds().count(), 3);
  EXPECT_EQ(cell(win, 2, "Dia").toInt(), 5000);
  // Its "Día" cell opened and left shows and keeps the stored number.
  QTableView* v = win.cxGrid->tableView();
  const QModelIndex dia = v->model()->index(2, win.cxGrid->columnIndex("Dia"));
  QAbstractItemDelegate* delegado = v->itemDelegateForIndex(dia);
  // Opens the "Día" editor, fills it and hands its value back without a change. A spin box limits
  // its value to its range, so one whose range stopped short of 5000 would show a lower number and
  // setModelData() would then overwrite the stored day.
  std::unique_ptr<QWidget> editor(delegado->createEditor(v->viewport(), QStyleOptionViewItem(), dia));
  delegado->setEditorData(editor.get(), dia);
  ASSERT_NE(qobject_cast<QSpinBox*>(editor.get()), nullptr);
  EXPECT_EQ(qobject_cast<QSpinBox*>(editor.get())->value(), 5000);
  delegado->setModelData(editor.get(), v->model(), dia);
  EXPECT_EQ(cell(win, 2, "Dia").toInt(), 5000);
  // The day check leaves 5000 out and finds 1 and 2 consecutive, so the save passes, yet all three
  // rows must be written.
  save(win);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  EXPECT_EQ(w.rows("SELECT Dia FROM CalendarioDetalle WHERE ClaveCalendario = 5 ORDER BY Dia"),
            (QList<QVariantList>{{1}, {2}, {5000}}));
}

TEST_F(Calendars, AFailingDayKeepsTheStoredCalendarAndTheEditorsRows) {
  velora::testing::AttendanceFixture(w.db()).calendar(1, {{1, 1}, {2, 1}});
  TfraCalendarios win;
  win.TraeCalendario(1);
  place(win, 1, 3);
  // Arms a failure of the next write to the detail table only; the update of the master table just
  // below does not use it up.
  w.env.failNextWrite("CalendarioDetalle");
  // Changes the stored description behind the window's back. If the save's own change of the
  // master survived the failure, "Cambiado" would be found in place of this text.
  w.exec("UPDATE CalendarioMaestro SET DescripcionCalendario = 'Guardado'");
  win.edDescripcion->setText("Cambiado");
  // The first statement on the table is the delete of the old days.
  save(win);
  expectMessage("Error al modificar el Calendario, consulte la bitácora", Icon::Error);
  const QStringList lines = w.logLines();
  ASSERT_EQ(lines.size(), 1);
  // Only the start of the log line is compared, up to the error's text, which comes from the
  // failure itself.
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Calendarios|Error al modificar el Calendario en la DB|Error: |"))
      << lines[0].toStdString();
  EXPECT_EQ(w.rows("SELECT Dia, ClaveHorario FROM CalendarioDetalle ORDER BY Dia"),
            (QList<QVariantList>{{1, 1}, {2, 1}}));
  EXPECT_EQ(w.value("SELECT DescripcionCalendario FROM CalendarioMaestro").toString(), "Guardado");
  // The row still holds the shift placed before the failure, so the user can save again without
  // repeating the work.
  EXPECT_EQ(cell(win, 1, "ClaveHorario").toInt(), 3);

  // A new calendar whose master is refused: nothing of it stays.
  w.env.failNextWrite("CalendarioMaestro");
  // Turns the window from changing calendar 1 to adding one, which is why the message below speaks
  // of adding.
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  for (int r = 0; r < 7; ++r) place(win, r, 1);
  win.edDescripcion->setText("Nuevo");
  save(win);
  expectMessage("Error al añadir el Calendario, consulte la bitácora", Icon::Error);
  // The two rows are those of calendar 1; no day of the refused calendar was left without its
  // master.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle").toInt(), 2);
}

TEST_F(Calendars, DeletingAsksRemovesBothTablesAndProposesANewKey) {
  velora::testing::AttendanceFixture(w.db()).calendar(4, {{1, 1}, {2, 1}}).calendar(9, {{1, 3}});
  TfraCalendarios win;
  win.TraeCalendario(4);
  // The answer is queued before the click, because the question comes up and is answered while the
  // click is being handled.
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioMaestro WHERE ClaveCalendario = 4").toInt(), 0);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 4").toInt(), 0);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 9").toInt(), 1);
  EXPECT_EQ(w.status(), "¡Se suprimió el calendario de la DB!");
  // The proposal is the highest key left plus one, 9 + 1 = 10; the freed key 4 is not offered
  // again.
  EXPECT_EQ(win.edClave->value(), 10);
  EXPECT_TRUE(win.lblClave->text().isEmpty());
  EXPECT_EQ(win.cds().count(), 2);  // the table keeps its rows

  win.TraeCalendario(9);
  w.env.failNextWrite("CalendarioMaestro");
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  expectMessage("Error al suprimir el calendario, consulte la bitácora", Icon::Error, "Velora Server");
  // The failure hits the master table, and the day row must still be there: both deletes take
  // effect together or not at all.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 9").toInt(), 1);
  // With the label empty the window no longer points at calendar 9, and key 4 was deleted above,
  // so this click finds nothing to delete and says so.
  win.lblClave->clear();
  win.edClave->setValue(4);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  expectMessage("El calendario ya ha sido suprimido o no existe", Icon::Information);
}

}  // namespace
