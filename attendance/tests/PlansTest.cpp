// Attendance plans: the walks that lay a shift or a calendar over a range of
// dates, and the editor's saves, loads, calendar group and failures on a real
// database, down to a punch the engine files by a saved plan.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "attendance/Calendarios.h"
#include "attendance/Horarios.h"
#include "attendance/PlanAsistencia.h"
#include "attendance/PunchEngine.h"
#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "attendance/SchedulePickLists.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/Sesion.h"
#include "core/UsuariosSistemaDatos.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/DateEdit.h"
#include "platform/grid/Grid.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

namespace att = velora::attendance;
using att::PlanRow;
using att::PlanShift;
using velora::testing::EmployeesWorld;
using velora::ui::Icon;

// Shifts carry times without a date; the walks supply the date. Lunch is fixed at 13:00 to 14:00,
// and `dia` matters only when the shift is a row of a calendar, where it is the day number.
PlanShift turno(int clave, QTime entrada, QTime salida, int dia = 0, int tipo = 0) {
  PlanShift s;
  s.Tipo = tipo;
  s.ClaveHorario = clave;
  s.DescripcionHorario = QStringLiteral("Horario %1").arg(clave);
  s.Entrada = entrada;
  s.Salida = salida;
  s.EntradaComida = QTime(13, 0);
  s.SalidaComida = QTime(14, 0);
  s.Dia = dia;
  return s;
}

// A calendar of `dias` days, day n holding shift n.
std::vector<PlanShift> calendario(int dias) {
  // Because the shift key equals the day number, the keys in an expected table show directly which
  // calendar day landed on a date. Calendar key 9 differs from the shift keys used with it.
  std::vector<PlanShift> c;
  for (int d = 1; d <= dias; ++d) {
    PlanShift s = turno(d, QTime(8, 0), QTime(17, 0), d);
    s.ClaveCalendario = 9;
    c.push_back(s);
  }
  return c;
}

// Date and shift of every row, in table order.
std::vector<std::pair<QDate, int>> resumen(const std::vector<PlanRow>& rows) {
  // Pairs in a vector and not a map, since one date may hold several shifts and their order is
  // checked too.
  std::vector<std::pair<QDate, int>> out;
  for (const PlanRow& r : rows) out.emplace_back(r.fecha(), r.ClaveHorario);
  return out;
}

const QDate kLunes(2024, 5, 20);
// Offsets read as weekdays: dia(2) is Wednesday 22 May, dia(6) Sunday 26 May and dia(7) the Monday
// after.
QDate dia(int n) { return kLunes.addDays(n); }  // 0 Monday 20 May

// ---------------------------------------------------------------------------
// The walks.

TEST(PlanWalks, AShiftGoesOnEveryDateOrOnOneWeekdayRewritingWhatADateHeld) {
  std::vector<PlanRow> rows;
  // Weekday 0 means every date and both ends of the range count, so 20 to 26 May gives seven rows.
  att::AplicaHorario(rows, {dia(0), dia(6)}, 0, turno(1, QTime(8, 0), QTime(17, 0)));
  ASSERT_EQ(rows.size(), 7u);
  // Monday only: that date is rewritten, the others keep their rows.
  att::AplicaHorario(rows, {dia(0), dia(6)}, 1, turno(2, QTime(9, 0), QTime(18, 0)));
  EXPECT_EQ(resumen(rows), (std::vector<std::pair<QDate, int>>{
                               {dia(0), 2}, {dia(1), 1}, {dia(2), 1}, {dia(3), 1}, {dia(4), 1}, {dia(5), 1}, {dia(6), 1}}));
  // A date of two rows: both rewritten.
  std::vector<PlanRow> dos{att::PlanRowOn(dia(1), turno(1, QTime(6, 0), QTime(10, 0)), "Normal"),
                           att::PlanRowOn(dia(1), turno(2, QTime(14, 0), QTime(18, 0)), "Normal")};
  // A range of one date is that date twice. The two rows stay two: the walk rewrites what it finds
  // on a date and adds a row only where there is none.
  att::AplicaHorario(dos, {dia(1), dia(1)}, 0, turno(3, QTime(22, 0), QTime(6, 0)));
  ASSERT_EQ(dos.size(), 2u);
  for (const PlanRow& r : dos) {
    EXPECT_EQ(r.ClaveHorario, 3);
    EXPECT_EQ(r.Entrada, FechaSinZona(dia(1), QTime(22, 0)));
    EXPECT_EQ(r.Salida, FechaSinZona(dia(2), QTime(6, 0)));  // earlier than the entry: next day
    // A row laid from a single shift carries calendar key 0; the calendar walk puts the calendar's
    // own key there.
    EXPECT_EQ(r.ClaveCalendario, 0);
  }
  // A plan row's 24-hour shift stays on its date (only an earlier exit moves).
  const PlanRow veinticuatro = att::PlanRowOn(dia(0), turno(4, QTime(7, 0), QTime(7, 0)), "Normal");
  // The comparison is strict: 07:00 is not earlier than 07:00, so entry and exit get the same date
  // and time.
  EXPECT_EQ(veinticuatro.Salida, FechaSinZona(dia(0), QTime(7, 0)));
  EXPECT_EQ(veinticuatro.Year, 2024);
  EXPECT_EQ(veinticuatro.Mes, 5);
}

TEST(PlanWalks, ALunchTimeBeforeTheEntrysTimeIsTheNextDays) {
  const QDate d = dia(0);
  // The night shift: lunch after midnight.
  att::DayTimes t = att::TimesOnDay(d, QTime(22, 0), QTime(6, 0), QTime(2, 0), QTime(2, 30));
  EXPECT_EQ(t.Salida, FechaSinZona(d.addDays(1), QTime(6, 0)));
  EXPECT_EQ(t.EntradaComida, FechaSinZona(d.addDays(1), QTime(2, 0)));
  EXPECT_EQ(t.SalidaComida, FechaSinZona(d.addDays(1), QTime(2, 30)));
  // Within the entry's hour, by the minutes: 13:10 lies before 13:30, 13:45
  // after it.
  t = att::TimesOnDay(d, QTime(13, 30), QTime(22, 0), QTime(13, 10), QTime(13, 45));
  EXPECT_EQ(t.EntradaComida, FechaSinZona(d.addDays(1), QTime(13, 10)));
  EXPECT_EQ(t.SalidaComida, FechaSinZona(d, QTime(13, 45)));
}

TEST(PlanWalks, ACalendarRunsFromItsStartDayAndRepeatsOverTheRange) {
  std::vector<PlanRow> rows;
  // From Wednesday 22 May as day 3 of a seven-day calendar.
  att::AplicaCalendario(rows, {dia(2), dia(9)}, calendario(7), att::CalendarStartRow(calendario(7), 3));
  EXPECT_EQ(resumen(rows), (std::vector<std::pair<QDate, int>>{{dia(2), 3}, {dia(3), 4}, {dia(4), 5}, {dia(5), 6},
                                                                {dia(6), 7}, {dia(7), 1}, {dia(8), 2}, {dia(9), 3}}));
  EXPECT_EQ(rows.front().ClaveCalendario, 9);
  // A day number the calendar does not have gives -1, which a caller must check before using it as
  // a row.
  EXPECT_EQ(att::CalendarStartRow(calendario(7), 8), -1);

  // A day of two shifts lands both on one date, ordered by entry.
  std::vector<PlanShift> partido{turno(1, QTime(16, 0), QTime(20, 0), 1), turno(2, QTime(8, 0), QTime(12, 0), 1),
                                 turno(3, QTime(8, 0), QTime(17, 0), 2)};
  rows.clear();
  att::AplicaCalendario(rows, {dia(0), dia(3)}, partido, 0);
  EXPECT_EQ(resumen(rows), (std::vector<std::pair<QDate, int>>{
                               {dia(0), 2}, {dia(0), 1}, {dia(1), 3}, {dia(2), 2}, {dia(2), 1}, {dia(3), 3}}));
  // Rows whose first and last day numbers agree but not all of them: the
  // cycle wraps onto the same date, as any repeated day number does.
  std::vector<PlanShift> vuelta{turno(1, QTime(8, 0), QTime(12, 0), 1), turno(2, QTime(8, 0), QTime(17, 0), 2),
                                turno(3, QTime(16, 0), QTime(20, 0), 1)};
  rows.clear();
  // Traced: shift 1 on the 20th, shift 2 on the 21st, shift 3 on the 22nd. The next cycle begins
  // with shift 1, whose day number is also 1, so it joins shift 3 on the 22nd and goes first by
  // its entry; shift 2 follows on the 23rd.
  att::AplicaCalendario(rows, {dia(0), dia(3)}, vuelta, 0);
  EXPECT_EQ(resumen(rows), (std::vector<std::pair<QDate, int>>{
                               {dia(0), 1}, {dia(1), 2}, {dia(2), 1}, {dia(2), 3}, {dia(3), 2}}));

  // Calendars whose rows all carry one day number still move on a date a
  // cycle: one shift a date, or the day's shifts on each date.
  const struct {
    std::vector<PlanShift> cal;
    size_t perDate;
  } uno[] = {{{turno(1, QTime(8, 0), QTime(17, 0), 1)}, 1},
             {{turno(1, QTime(6, 0), QTime(10, 0), 4), turno(2, QTime(14, 0), QTime(18, 0), 4)}, 2}};
  // With a single day number no change would ever move the date, so here the end of a cycle has
  // to. In the second calendar rows 2 and 3 both belong to dia(1), as 2 / 2 and 3 / 2 are 1.
  for (const auto& c : uno) {
    rows.clear();
    att::AplicaCalendario(rows, {dia(0), dia(9)}, c.cal, 0);
    ASSERT_EQ(rows.size(), 10 * c.perDate);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].fecha(), dia(int(i / c.perDate)));
  }
}

TEST(PlanWalks, RangesRemovalsAndNumbersWorkOnTheRowsOfTheirDatesOnly) {
  // "Generar" with one day is its start date alone; De..a as given.
  const att::DateRange uno = att::PlanRange(true, dia(3), 1, dia(0), dia(6));
  EXPECT_EQ(uno.first, dia(3));
  EXPECT_EQ(uno.last, dia(3));
  EXPECT_EQ(att::PlanRange(false, dia(3), 1, dia(0), dia(6)).last, dia(6));
  // A range beginning on 31 December 1899 counts as unset, while a range of one real day is a
  // valid one.
  EXPECT_TRUE(att::RangeUnset({QDate(1899, 12, 31), dia(0)}));
  EXPECT_FALSE(att::RangeUnset({dia(0), dia(0)}));

  std::vector<PlanRow> rows;
  att::AplicaHorario(rows, {dia(0), dia(13)}, 0, turno(1, QTime(8, 0), QTime(17, 0)));
  // Removing Wednesdays of the first week, then everything of the second.
  att::Remueve(rows, {dia(0), dia(6)}, 3);
  EXPECT_EQ(rows.size(), 13u);
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const PlanRow& r) { return r.fecha() == dia(2); }));
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const PlanRow& r) { return r.fecha() == dia(9); }));
  // This removal takes no weekday: the seven rows of the second week go and 13 become 6.
  att::SuprimeRango(rows, {dia(7), dia(13)});
  EXPECT_EQ(rows.size(), 6u);
  // A night shift added before the morning one of the same date sorts after
  // it; numbers follow the table.
  att::AplicaCalendario(rows, {dia(7), dia(7)}, {turno(5, QTime(22, 0), QTime(6, 0), 1)}, 0);
  att::AplicaCalendario(rows, {dia(8), dia(8)}, {turno(6, QTime(7, 0), QTime(15, 0), 1)}, 0);
  // Eight rows by now: six of the first week, 27 May at 22:00 and 28 May at 07:00. Numera numbers
  // them from 1 in table order, so the numbers follow the entries only because the walks leave the
  // table sorted.
  att::Numera(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ID, int(i) + 1);
    if (i > 0) {
      EXPECT_LE(rows[i - 1].Entrada, rows[i].Entrada);
    }
  }
}

// ---------------------------------------------------------------------------
// The editor on a database.

class Plans : public ::testing::Test {
 protected:
  // The calendar pairs are day number and shift. Calendar 1 has the day shift on days 1 to 5 and
  // the night shift on 6 and 7; calendar 2 is a single day of the night shift. The keys are taken
  // here, so the next free ones are shift 3 and calendar 4.
  void SetUp() override {
    velora::testing::AttendanceFixture f(w.db());
    velora::testing::ShiftSpec normal;  // 1: 08:00-17:00
    f.shift(normal);
    velora::testing::ShiftSpec noche;  // 2: 22:00-06:00
    noche.clave = 2;
    noche.entrada = QTime(22, 0);
    noche.salida = QTime(6, 0);
    f.shift(noche);
    f.calendar(1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}});
    f.calendar(2, {{1, 2}});
    f.calendar(3, {{2, 1}, {3, 1}});  // no day 1
  }

  // The range of the next add: De..a.
  static void rango(TfraPlanAsistencia& win, QDate de, QDate a) {
    win.chkGenerar->setChecked(false);
    win.dtDe->setDate(de);
    win.dtA->setDate(a);
  }
  static void nuevo(TfraPlanAsistencia& win, const QString& descripcion) {
    QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
    win.edDescripcion->setText(descripcion);
  }
  static void agrega(TfraPlanAsistencia& win) { QTest::mouseClick(win.btnAgregar, Qt::LeftButton); }
  static void guarda(TfraPlanAsistencia& win) { QTest::mouseClick(win.btnGuardar, Qt::LeftButton); }

  // Looks at the latest message only, so it must follow directly on the action it checks. Earlier
  // ones stay in the list until a test clears them.
  void expectMessage(const QString& text, Icon icon) {
    ASSERT_FALSE(w.script.messages.empty());
    EXPECT_EQ(w.script.messages.back().text, text);
    EXPECT_EQ(w.script.messages.back().caption, "Velora");
    EXPECT_EQ(w.script.messages.back().icon, icon);
  }

  EmployeesWorld w;
};

TEST_F(Plans, ACalendarLaidOverAMonthIsStoredByEntryAndReadBack) {
  TfraPlanAsistencia win;
  EXPECT_EQ(win.windowTitle(), "Plan de Asistencia");
  nuevo(win, "Mayo");
  EXPECT_EQ(win.edClave->value(), 1);
  win.TraeCalendario(1);
  EXPECT_EQ(win.lblFuente->text(), "Calendario: 1 Calendario 1");
  // Twelve days of May and eighteen of June, both ends included, make the 30 rows. Day 1 of the
  // calendar falls on a Monday, so days 6 and 7, the night shift, are the weekends.
  rango(win, QDate(2024, 5, 20), QDate(2024, 6, 18));
  agrega(win);
  EXPECT_EQ(w.status(), "Fin del Proceso");
  ASSERT_EQ(win.cds.size(), 30u);
  EXPECT_EQ(win.cxGrid->model().count(), 30);
  guarda(win);
  // A save that works speaks through the status text alone; an unexpected message is printed with
  // the failure.
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  EXPECT_EQ(w.status(), "Se actualizarón los datos");
  // Every row under its rank by entry, on the date of its entry; the night
  // shifts of Saturday and Sunday keep their own date.
  const auto stored = w.rows("SELECT ID, Fecha, ClaveHorario, ClaveCalendario FROM PlanAsistenciaDetalle "
                             "WHERE ClavePlan = 1 ORDER BY ID");
  ASSERT_EQ(stored.size(), 30);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(stored[i][0].toInt(), i + 1);
    EXPECT_EQ(stored[i][1].toDate(), QDate(2024, 5, 20).addDays(i));
    EXPECT_EQ(stored[i][2].toInt(), stored[i][1].toDate().dayOfWeek() >= 6 ? 2 : 1);
    EXPECT_EQ(stored[i][3].toInt(), 1);
  }
  EXPECT_EQ(w.value("SELECT DeteccionAutomatica FROM PlanAsistenciaMaestro").toInt(), 0);

  // A second editor has no rows of its own, so what it shows must come from the database. Its
  // times are compared with those still held by the first.
  TfraPlanAsistencia other;
  EXPECT_TRUE(other.TraePlan(1));
  EXPECT_EQ(w.status(), "Plan 1 encontrado");
  EXPECT_EQ(other.lblClave->text(), "1");
  EXPECT_EQ(other.edDescripcion->text(), "Mayo");
  ASSERT_EQ(other.cds.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(other.cds[i].Entrada, win.cds[i].Entrada);
    EXPECT_EQ(other.cds[i].Salida, win.cds[i].Salida);
    EXPECT_EQ(other.cds[i].DescripcionCalendario, "Calendario 1");
  }
  // Grouped by year and month: two months.
  EXPECT_EQ(other.cxGrid->viewRowKind(0), velora::grid::Grid::RowKind::Group);
  // An unknown key is reported three ways: the false result, a message and the status text.
  EXPECT_FALSE(other.TraePlan(7));
  expectMessage("El Plan de Asistencia no ha sido registrado", Icon::Information);
  EXPECT_EQ(w.status(), "Plan 7 no registrado");
}

TEST_F(Plans, ACalendarWithoutTheStartDayLeavesTheRangeAsItWas) {
  TfraPlanAsistencia win;
  nuevo(win, "Uno");
  // The record is filled for the caller, while the same call makes the shift the editor's source
  // for the next add.
  THorario h;
  win.TraeHorario(1, h);
  EXPECT_EQ(h.ID, 1);
  EXPECT_EQ(win.lblFuente->text(), "Horario: 1 Horario 1");
  rango(win, QDate(2024, 5, 20), QDate(2024, 5, 26));
  agrega(win);
  ASSERT_EQ(win.cds.size(), 7u);
  // Calendar 3 has days 2 and 3 only, so starting at day 1 has no row to begin from. The add has
  // to give up before it touches the range, and the seven rows of shift 1 remain.
  win.TraeCalendario(3);
  win.edDia->setValue(1);
  agrega(win);
  EXPECT_EQ(win.cds.size(), 7u);
  EXPECT_EQ(win.cds.front().ClaveHorario, 1);
  expectMessage("El Calendario no tiene el día 1", Icon::Information);
  const QStringList lines = w.logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], EmployeesWorld::stamp() + "|Plan de Asistencia|Error al ajustar el rango en los Calendarios");
  // A shift nobody has: the record says so and the source stays.
  THorario ninguno;
  // A failed lookup shows in ID -1. The label still names calendar 3, so a later add would go on
  // using that.
  win.TraeHorario(99, ninguno);
  EXPECT_EQ(ninguno.ID, -1);
  EXPECT_EQ(win.lblFuente->text(), "Calendario: 3 Calendario 3");
}

// The refusals come one after another, and each step supplies just what the previous message asked
// for: the key, the description, a source, the days. Only then does the number of calendars
// matter.
TEST_F(Plans, SavesAreRefusedWithoutKeyDescriptionDaysOrTwoCalendars) {
  TfraPlanAsistencia win;
  guarda(win);
  expectMessage("Para registrar un nuevo Plan oprima el botón Nuevo", Icon::Information);
  // A description of blanks counts as none.
  nuevo(win, " ");
  guarda(win);
  expectMessage("Falta la descripción", Icon::Information);
  win.edDescripcion->setText("Vacío");
  guarda(win);
  expectMessage("Agrege al menos un día al Plan de Asistencia", Icon::Information);
  agrega(win);
  expectMessage("Seleccione un Calendario o un Horario", Icon::Information);
  win.TraeCalendario(1);
  rango(win, QDate(2024, 5, 20), QDate(2024, 5, 26));
  agrega(win);
  win.chkDeteccion->setChecked(true);
  EXPECT_FALSE(win.btnCalendario->isEnabled());
  // PostCurrentRow writes into the focused row, so the slot has to be focused first. One filled
  // slot is still below the two that detection needs.
  win.cxGridCalendarios->setFocusedRecord(0);
  win.cdsCalendarios().PostCurrentRow({{"ClaveCalendario", 1}, {"DescripcionCalendario", "Calendario 1"}});
  guarda(win);
  expectMessage("Para activar la Detección Automática de Calendarios se requieren al menos 2 calendarios",
                Icon::Information);
  // None of the refused saves may have left a master row behind.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM PlanAsistenciaMaestro").toInt(), 0);
}

TEST_F(Plans, DetectionStoresTwentySlotsAndSurvivesADeleteAndARecreation) {
  TfraPlanAsistencia win;
  // The second round repeats the first on the tables its delete emptied. Getting key 1 again shows
  // that the key is free once the plan is gone.
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    SCOPED_TRACE(vuelta);
    // Drops the messages of the round before, so that the check for none after the save speaks of
    // this round alone.
    w.script.messages.clear();
    nuevo(win, "Rotativo");
    EXPECT_EQ(win.edClave->value(), 1);
    win.TraeCalendario(1);
    rango(win, QDate(2024, 5, 20), QDate(2024, 5, 26));
    agrega(win);
    win.chkDeteccion->setChecked(true);
    // Slots 1 and 5 through the calendar pick list.
    const auto pick = [&](int slot, int key) {
      // Slots count from 1 and grid records from 0. The list hands its choice to the slot focused
      // in the editor, so this focus must be set before the double click.
      win.cxGridCalendarios->setFocusedRecord(slot - 1);
      TfrmSeleccionarCalendarios list;
      list.Opcion = "PlanAsistenciaCalendario";
      list.ptr_Frame = &win;
      for (int r = 0; r < list.cxGrid->model().count(); ++r)
        if (list.cxGrid->model().value(r, "Clave Calendario").toInt() == key) list.cxGrid->setFocusedRecord(r);
      list.cxGridDblClick();
    };
    pick(1, 2);
    EXPECT_EQ(win.lblFuente->text(), "Calendario: 2 Calendario 2");  // slot 1 is the base
    // Only slot 1 changes the source. Slot 5 takes calendar 1 while the label stays on calendar 2.
    pick(5, 1);
    EXPECT_EQ(win.lblFuente->text(), "Calendario: 2 Calendario 2");
    EXPECT_EQ(win.NumCalendarios(), 2);
    guarda(win);
    EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
    QList<QVariantList> expected;
    // The save writes a row for each of the 20 slots, empty ones with key 0: 2 in slot 1, 1 in
    // slot 5 and 0 in the other 18.
    for (int id = 1; id <= 20; ++id) expected.append(QVariantList{id, id == 1 ? 2 : id == 5 ? 1 : 0});
    EXPECT_EQ(w.rows("SELECT ID, ClaveCalendario FROM GrupoCalendario WHERE ClavePlan = 1 ORDER BY ID"), expected);
    EXPECT_EQ(w.value("SELECT DeteccionAutomatica FROM PlanAsistenciaMaestro").toInt(), 1);

    // Loaded: the slots and the base calendar as the source.
    TfraPlanAsistencia other;
    other.TraePlan(1);
    EXPECT_TRUE(other.chkDeteccion->isChecked());
    EXPECT_FALSE(other.btnHorario->isEnabled());
    EXPECT_EQ(other.lblFuente->text(), "Calendario: 2 Calendario 2");
    EXPECT_EQ(other.cxGridCalendarios->model().value(4, "ClaveCalendario").toInt(), 1);
    EXPECT_EQ(other.cxGridCalendarios->model().value(4, "DescripcionCalendario").toString(), "Calendario 1");

    // The answer has to be ready before the click, because the question is asked while the click
    // is being handled.
    w.script.answer(QMessageBox::Yes);
    QTest::mouseClick(other.btnSuprimir, Qt::LeftButton);
    EXPECT_EQ(w.status(), "¡Se suprimió el Perfil de la DB!");
    // The delete must clear the details and the calendar slots along with the master row;
    // leftovers would turn up under key 1 in the next round.
    for (const char* table : {"PlanAsistenciaMaestro", "PlanAsistenciaDetalle", "GrupoCalendario"})
      EXPECT_EQ(w.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
  }
}

TEST_F(Plans, AFailingRowKeepsTheStoredPlanAndTheEditorsRows) {
  // Three stored days of shift 1. Laying shift 2 over ten dates rewrites those three in the editor
  // and adds seven, while the database still holds the old ones.
  velora::testing::AttendanceFixture(w.db()).plan(1).planDays(1, QDate(2024, 5, 20), QDate(2024, 5, 22), 1);
  TfraPlanAsistencia win;
  win.TraePlan(1);
  ASSERT_EQ(win.cds.size(), 3u);
  THorario h;
  win.TraeHorario(2, h);
  rango(win, QDate(2024, 5, 20), QDate(2024, 5, 29));
  agrega(win);
  ASSERT_EQ(win.cds.size(), 10u);
  // Set after the load and the add, right before the save, so that the failure hits the save's own
  // write to the detail table.
  w.env.failNextWrite("PlanAsistenciaDetalle");
  guarda(win);
  expectMessage("Error al modificar el Plan, consulte la bitácora", Icon::Error);
  // Still the text the add left; the failed save must not announce an update.
  EXPECT_EQ(w.status(), "Fin del Proceso");
  const QStringList lines = w.logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|PlanAsistencia|Error al modificar el Plan en la DB|Error: |"))
      << lines[0].toStdString();
  // The three old rows are back as they were, so a save that fails halfway takes back whatever it
  // had already changed.
  EXPECT_EQ(w.rows("SELECT ClaveHorario FROM PlanAsistenciaDetalle ORDER BY ID"), (QList<QVariantList>{{1}, {1}, {1}}));
  EXPECT_EQ(win.cds.size(), 10u);
  // Once the table takes writes again the same rows are stored.
  guarda(win);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM PlanAsistenciaDetalle WHERE ClaveHorario = 2").toInt(), 10);
}

TEST_F(Plans, APunchOfAnEmployeeOnASavedPlanIsFiled) {
  TfraPlanAsistencia win;
  nuevo(win, "Oficina");
  THorario h;
  win.TraeHorario(1, h);
  rango(win, QDate(2024, 5, 20), QDate(2024, 6, 18));
  agrega(win);
  guarda(win);
  // Stops here if the plan was not saved, since the punch would then have no plan to be filed by.
  ASSERT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  velora::testing::AttendanceFixture(w.db()).employee({7, 1});
  velora::testing::RecordingContext rc(w.db());
  // Wednesday 22 May at 08:05, five minutes after the entry of shift 1. It must end up as that
  // day's entry, in one attendance row and one punch row.
  const QDateTime punch = velora::testing::at(QDate(2024, 5, 22), 8, 5);
  EXPECT_TRUE(RegistraChecada(rc.contexto, 7, TRecordTerminal::RegistroManual(), OrigenOtro, punch));
  const auto dias = velora::testing::readAsistencia(w.db(), 7);
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].ClaveHorario, 1);
  EXPECT_EQ(dias[0].StatusEntrada, "S");
  EXPECT_EQ(dias[0].RegistroEntrada, punch);
  const auto checadas = velora::testing::readChecadas(w.db(), 7);
  ASSERT_EQ(checadas.size(), 1u);
  EXPECT_EQ(checadas[0].TipoChecada, SlotEntrada);
}

TEST_F(Plans, AClerkWhoIsNotTheAdministratorKeepsShiftsCalendarsAndPlans) {
  // A server user holding exactly the rights the system's user
  // administration grants.
  velora::testing::ServerUser clerk(w.env);
  ASSERT_TRUE(velora::usuarios::OtorgaDerechos(ParametrosDelLogin(), clerk.name()));
  QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");  // the tables not built yet
  // The login values are shared globals that ConnectDB reads, so they are set before it. The
  // windows are created afterwards and work with the clerk's rights.
  LoginUsuario = clerk.name();
  PasswordUsuario = clerk.password();
  ASSERT_TRUE(w.main->ConnectDB());
  {
    TfraHorarios horarios;
    QTest::mouseClick(horarios.btnNuevo, Qt::LeftButton);
    horarios.edDescripcion->setText("Del empleado");
    horarios.edHorasTurno->setValue(8);
    QTest::mouseClick(horarios.btnGuardar, Qt::LeftButton);
  }
  {
    TfraCalendarios calendarios;
    QTest::mouseClick(calendarios.btnNuevo, Qt::LeftButton);
    // Seven rows, one a day, get shift 3, the key the shift just saved received. TraeHorarioSelect
    // fills the focused row, so the focus moves first.
    for (int r = 0; r < 7; ++r) {
      calendarios.cxGrid->setFocusedRecord(r);
      calendarios.TraeHorarioSelect(3);
    }
    calendarios.edDescripcion->setText("Del empleado");
    QTest::mouseClick(calendarios.btnGuardar, Qt::LeftButton);
  }
  TfraPlanAsistencia win;
  nuevo(win, "Del empleado");
  win.TraeCalendario(4);
  // Fourteen days, two full rounds of the seven-day calendar 4, which gives the 14 detail rows
  // counted at the end.
  rango(win, QDate(2024, 5, 20), QDate(2024, 6, 2));
  agrega(win);
  win.chkDeteccion->setChecked(true);
  win.cxGridCalendarios->setFocusedRecord(0);
  win.cdsCalendarios().PostCurrentRow({{"ClaveCalendario", 4}, {"DescripcionCalendario", "Del empleado"}});
  win.cxGridCalendarios->setFocusedRecord(1);
  win.cdsCalendarios().PostCurrentRow({{"ClaveCalendario", 1}, {"DescripcionCalendario", "Calendario 1"}});
  guarda(win);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  // A right the clerk lacks would show up as a message or a log line, so both must be empty before
  // the counts confirm what was stored.
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Horarios WHERE ClaveHorario = 3").toInt(), 1);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CalendarioDetalle WHERE ClaveCalendario = 4").toInt(), 7);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM PlanAsistenciaDetalle WHERE ClavePlan = 1").toInt(), 14);
  // The 20 slots are stored for the clerk too, although only two of them are filled.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM GrupoCalendario WHERE ClavePlan = 1").toInt(), 20);
}

}  // namespace
