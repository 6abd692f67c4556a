// The pay-period picker: which period it focuses, when it loads, and what it
// writes into each of its openers.
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "attendance/FiltrarPorPeriodo.h"
#include "attendance/ScheduleRules.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/FakeOpener.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::FakeOpener;
using velora::ui::Via;

// The index counts from 0 and both ends of a period belong to it: 8 and 14 March each give 1, the
// week of 8 to 14 March. A date outside the list gives the last index, 2, whether it lies after
// the weeks (30 December 2024) or before them (1 January 2023). Only an empty list gives -1.
TEST(PeriodFocus, TheFirstPeriodHoldingTheDateElseTheLast) {
  const std::vector<std::pair<QDate, QDate>> semanas{{QDate(2024, 3, 1), QDate(2024, 3, 7)},
                                                     {QDate(2024, 3, 8), QDate(2024, 3, 14)},
                                                     {QDate(2024, 3, 15), QDate(2024, 3, 21)}};
  EXPECT_EQ(velora::attendance::FocusedPeriod(semanas, QDate(2024, 3, 10)), 1);
  EXPECT_EQ(velora::attendance::FocusedPeriod(semanas, QDate(2024, 3, 8)), 1);
  EXPECT_EQ(velora::attendance::FocusedPeriod(semanas, QDate(2024, 3, 14)), 1);
  EXPECT_EQ(velora::attendance::FocusedPeriod(semanas, QDate(2024, 12, 30)), 2);
  EXPECT_EQ(velora::attendance::FocusedPeriod(semanas, QDate(2023, 1, 1)), 2);
  EXPECT_EQ(velora::attendance::FocusedPeriod({}, QDate(2024, 3, 10)), -1);
}

class PeriodPicker : public ::testing::Test {
 protected:
  // The loop stores weekly periods 9, 10 and 11, starting on 1, 8 and 15 March 2024; the 22nd ends
  // it unused. Only number 9 gets Status 1, which the grid shows as "Cerrado".
  void SetUp() override {
    velora::testing::AttendanceFixture f(w.db());
    int numero = 9;
    for (QDate d(2024, 3, 1); d < QDate(2024, 3, 22); d = d.addDays(7)) {
      f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo, Status) VALUES "
             "(GEN_ID(ID_Periodo, 1), ?, ?, 0, ?, ?)",
             {QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(6), QTime(0, 0)), numero, numero == 9 ? 1 : 0});
      ++numero;
    }
    // A period of another type covering the whole of March, so a change of type with the same date
    // still finds a period to focus.
    f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES "
           "(GEN_ID(ID_Periodo, 1), ?, ?, 2, 3)",
           {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(0, 0))});
    // The same type as the weekly ones but in the previous year, so it shows up only when the year
    // is changed to 2023.
    f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES "
           "(GEN_ID(ID_Periodo, 1), ?, ?, 0, 52)",
           {QDateTime(QDate(2023, 12, 25), QTime(0, 0)), QDateTime(QDate(2023, 12, 31), QTime(0, 0))});
  }

  // Gives the period's own number, not its row, so the expected values read as the numbers stored
  // in SetUp; -1 stands for no focused record.
  static int focusedNumber(const TfrmFiltrarPorPeriodo& d) {
    const int r = d.cxGrid->focusedRecord();
    return r < 0 ? -1 : d.cxGrid->model().value(r, "NumPeriodo").toInt();
  }

  EmployeesWorld w;
};

TEST_F(PeriodPicker, ItLoadsWhenShownFocusedOnTheOpenersDateAndReloadsOnEveryLaterChange) {
  TfrmFiltrarPorPeriodo d;
  EXPECT_EQ(d.windowTitle(), "Seleccionar Periodo");
  EXPECT_EQ(d.edAnio->value(), 2024);
  // Prepara only hands over type, year and date. The query waits for show(), which is why the
  // count is still 0 on the next line.
  d.Prepara(0, 2024, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
  EXPECT_EQ(d.cxGrid->model().count(), 0);  // nothing before it is shown
  d.show();
  ASSERT_EQ(d.cxGrid->model().count(), 3);
  // 10 March lies in 8 to 14 March, the period numbered 10, although the list opens on number 9.
  EXPECT_EQ(focusedNumber(d), 10);
  QStringList captions;
  for (const auto& c : d.cxGrid->columns()) captions << c.caption;
  EXPECT_EQ(captions, QStringList({"Núm Periiodo", "Fecha Inicial", "Fecha Final", "Status    "}));
  EXPECT_EQ(d.cxGrid->cellText(0, 1), "01/03/2024");
  EXPECT_EQ(d.cxGrid->cellText(0, 3), "Cerrado");
  EXPECT_EQ(d.cxGrid->cellText(1, 3), "Abierto");

  // Once the window is shown, changing the type or the year reloads by itself. The date from
  // Prepara is kept: 10 March falls in the monthly period 3.
  d.cbTipoPeriodo->setCurrentIndex(2);
  ASSERT_EQ(d.cxGrid->model().count(), 1);
  EXPECT_EQ(focusedNumber(d), 3);
  d.cbTipoPeriodo->setCurrentIndex(0);
  d.edAnio->setValue(2023);
  ASSERT_EQ(d.cxGrid->model().count(), 1);
  EXPECT_EQ(focusedNumber(d), 52);  // no period holds the date: the last
  d.edAnio->setValue(2030);
  EXPECT_EQ(d.cxGrid->model().count(), 0);
  // A year without periods is an ordinary empty list, not a failed read, so nothing may reach the
  // log.
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(PeriodPicker, ADoubleClickHandsThePeriodOrTheLastSixDaysOver) {
  {
    FakeOpener opener;
    TfrmFiltrarPorPeriodo d;
    // The date lies after the last stored period, so the focus starts on 11. The mouse then goes
    // to row 1, number 10, which shows that the clicked row is handed over and not the one focused
    // at the start.
    d.Prepara(0, 2024, QDateTime(QDate(2024, 12, 30), QTime(0, 0)));
    d.Opcion = "ControlAsistencia";
    d.ptr_Frame = &opener;
    d.show();
    EXPECT_EQ(focusedNumber(d), 11);
    QTableView* view = d.cxGrid->tableView();
    const QPoint second = view->visualRect(view->model()->index(1, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
    // The order is part of the check: dates first, then the repaint, then number and caption. The
    // end date arrives as stored, at 00:00 of the 14th.
    EXPECT_EQ(opener.calls, QStringList({"PonFechasPeriodo(08/03/2024 00:00,14/03/2024 00:00)", "RepintaTipoPeriodo()",
                                         "PonPeriodo(10,Período: 10 Semanal)"}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  {
    // No period: six days ago at this time to now, number 0.
    FakeOpener opener;
    TfrmFiltrarPorPeriodo d;
    // SetUp stores no period of type 3, so the list stays empty and has no row to click; the
    // handler is therefore called directly. The type still decides the caption, "Catorcenal".
    d.Prepara(3, 2024, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    d.Opcion = "ResumenIncidencias";
    d.ptr_Form = &opener;
    d.show();
    EXPECT_EQ(d.cxGrid->model().count(), 0);
    d.cxGridDblClick();
    EXPECT_EQ(opener.calls, QStringList({"PonFechasPeriodo(14/05/2024 10:00,20/05/2024 10:00)", "RepintaTipoPeriodo()",
                                         "PonPeriodo(0,Período: 0 Catorcenal)"}));
  }
}

TEST_F(PeriodPicker, EachOfTheFourteenOpenersGetsItsEffectThroughItsSlot) {
  // `via` is the slot an opener is expected in, `full` whether it also gets the repaint and the
  // number or just the dates.
  const struct {
    const char* opcion;
    Via via;
    bool full;
  } cases[] = {
      {"ControlAsistencia", Via::Frame, true},       {"ReporteAsistencia", Via::Frame, true},
      {"ReporteAsistenciaPorColumna", Via::Frame, true}, {"ReportePuntualidad", Via::Frame, true},
      {"ReporteTiempoExtra", Via::Frame, true},      {"ReporteTiempoLaborado", Via::Frame, true},
      {"ReporteDiasIncompletos", Via::Frame, true},  {"ReporteIncidencias", Via::Frame, true},
      {"ResumenPuntualidad", Via::Form, true},       {"ResumenTiempoExtra", Via::Form, true},
      {"ResumenTiempoLaborado", Via::Form, true},    {"ResumenIncidencias", Via::Form, true},
      {"NOI", Via::Frame, false},                    {"iNominas", Via::Frame, false},
  };
  const QString fechas = "PonFechasPeriodo(08/03/2024 00:00,14/03/2024 00:00)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcion);
    for (const bool suSlot : {true, false}) {
      FakeOpener opener;
      TfrmFiltrarPorPeriodo d;
      d.Prepara(0, 2024, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
      d.Opcion = c.opcion;
      // With suSlot true the opener goes into its own slot, with false into the other one: for a
      // Form opener, false == false picks Frame.
      d.setOpener(suSlot == (c.via == Via::Frame) ? Via::Frame : Via::Form, &opener);
      d.show();
      d.cxGridDblClick();
      EXPECT_EQ(d.result(), QDialog::Accepted);
      if (!suSlot) {
        EXPECT_TRUE(opener.calls.isEmpty());
        EXPECT_EQ(w.logLines().filter("Opcion sin referencia").value(0),
                  EmployeesWorld::stamp() + "|Seleccionar Periodo|Opcion sin referencia: " + c.opcion);
        // Removed so that value(0) finds the line of the next case and not this one.
        QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
      } else if (c.full) {
        EXPECT_EQ(opener.calls, QStringList({fechas, "RepintaTipoPeriodo()", "PonPeriodo(10,Período: 10 Semanal)"}));
      } else {
        EXPECT_EQ(opener.calls, QStringList({fechas}));  // their captions and numbers untouched
      }
    }
  }
  // A name it does not serve: nothing, closed.
  FakeOpener opener;
  TfrmFiltrarPorPeriodo d;
  d.Opcion = "Expedientes";
  // Both slots are filled, so the silence comes from the unknown name and not from an absent
  // opener.
  d.ptr_Frame = d.ptr_Form = &opener;
  d.show();
  d.cxGridDblClick();
  EXPECT_TRUE(opener.calls.isEmpty());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(PeriodPicker, AFailedReadIsLoggedAndLeavesTheListEmpty) {
  velora::testing::DropTable(w.db(), "Periodos");
  FakeOpener opener;
  TfrmFiltrarPorPeriodo d;
  d.Prepara(0, 2024, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
  d.Opcion = "NOI";
  d.ptr_Frame = &opener;
  d.show();
  EXPECT_EQ(d.cxGrid->model().count(), 0);
  const QStringList lines = w.logLines();
  // One line in the log and no message on screen. Only its fixed head is compared; what follows
  // "Error: |" is left open.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Periodos|Error al leer la tabla|Error: |"))
      << lines[0].toStdString();
  EXPECT_TRUE(w.script.messages.empty());
  // The default range still goes to the opener.
  d.cxGridDblClick();
  EXPECT_EQ(opener.calls, QStringList({"PonFechasPeriodo(14/05/2024 10:00,20/05/2024 10:00)"}));
}

}  // namespace
