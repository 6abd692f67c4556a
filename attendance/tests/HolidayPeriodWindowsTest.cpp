// The holiday calendar and the pay periods on a real database through the
// local server.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/DayMinutes.h"
#include "attendance/Festivos.h"
#include "attendance/Periodos.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;

class Holidays : public ::testing::Test {
 protected:
  // Reads the stored rows, where Tipo is a number: 0 for official days, 1 for customary ones and 2
  // for special ones. The list below shows the type as text, so the two are compared by size and
  // not row by row.
  QList<QVariantList> festivos() {
    return w.rows("SELECT Fecha, DescripcionFestivo, Tipo FROM Festivos ORDER BY Fecha");
  }
  // The list's rows as (date, description, type name).
  QList<QVariantList> lista(TfraFestivos& win) {
    QList<QVariantList> out;
    const auto& m = win.gcFestivos->model();
    for (int r = 0; r < m.count(); ++r)
      out << QVariantList{m.value(r, "Fecha"), m.value(r, "DescripcionFestivo"), m.value(r, "Tipo")};
    return out;
  }
  // The windows are locals of the test bodies, so they are destroyed before this world and its
  // database.
  EmployeesWorld w;
};

TEST_F(Holidays, OfficialDaysTwiceKeepOneRowPerDateAndTheLastWriterWins) {
  TfraFestivos win;
  // An empty table says so once, and the window stays usable.
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "El Calendario de Vacaciones no ha sido registrado");
  win.seAnioOficial->setValue(2015);
  QTest::mouseClick(win.btnInsertaOficiales, Qt::LeftButton);
  // The second click meets seven dates that are already stored. They must be updated in place, so
  // the count stays at 7 and does not become 14.
  QTest::mouseClick(win.btnInsertaOficiales, Qt::LeftButton);
  EXPECT_EQ(festivos().size(), 7);
  EXPECT_EQ(lista(win).size(), 7);
  // 2 February 2015 is both the first Monday of February and Candlemas.
  win.seAnioNoOficial->setValue(2015);
  QTest::mouseClick(win.btnInsertaNoOficiales, Qt::LeftButton);
  // The customary days bring 13 new dates. 2 February adds no row because it is already among the
  // seven; it only changes its description and its type, from 0 to 1.
  EXPECT_EQ(festivos().size(), 7 + 13);
  EXPECT_EQ(w.rows("SELECT DescripcionFestivo, Tipo FROM Festivos WHERE Fecha = '2015-02-02'"),
            (QList<QVariantList>{{"Día de la Candelaria", 1}}));
  // Inserting the official days again takes 2 February back, so the winner depends on the order of
  // writing and not on a rank between types.
  QTest::mouseClick(win.btnInsertaOficiales, Qt::LeftButton);
  EXPECT_EQ(w.rows("SELECT DescripcionFestivo, Tipo FROM Festivos WHERE Fecha = '2015-02-02'"),
            (QList<QVariantList>{{"Día de la Constitución", 0}}));
  // A special day over an official one.
  win.dtFecha->setDate(QDate(2015, 12, 25));
  // The leading blanks are part of the test: the description is stored exactly as typed.
  win.edDescripcionFestivo->setText("  Cierre anual");
  QTest::mouseClick(win.btnInsertaEspecial, Qt::LeftButton);
  EXPECT_EQ(w.rows("SELECT DescripcionFestivo, Tipo FROM Festivos WHERE Fecha = '2015-12-25'"),
            (QList<QVariantList>{{"  Cierre anual", 2}}));
  EXPECT_EQ(lista(win).size(), festivos().size());
  int especiales = 0;
  for (const auto& r : lista(win)) {
    if (r[0].toDate() == QDate(2015, 12, 25)) {
      EXPECT_EQ(r[2].toString(), "Especial");
    }
    // The comparison adds 1 or 0, so the total is the number of special rows. It must be one,
    // since the special day took over the row of its date.
    especiales += r[2].toString() == "Especial";
  }
  EXPECT_EQ(especiales, 1);
  // Unticked customary days are not stored; a blank description is refused.
  w.exec("DELETE FROM Festivos WHERE Tipo = 1");
  // The customary days were ticked when inserted above; this click unticks them all. The rows of
  // type 1 were deleted first so that a stored day would show in the count.
  win.cbSelTerminales->click();
  QTest::mouseClick(win.btnInsertaNoOficiales, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Festivos WHERE Tipo = 1").toInt(), 0);
  w.script.messages.clear();
  // A description of blanks alone counts as missing, although blanks in front of a text are kept.
  win.edDescripcionFestivo->setText("   ");
  QTest::mouseClick(win.btnInsertaEspecial, Qt::LeftButton);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "Falta la descripción");
}

TEST_F(Holidays, AFailedWriteLeavesTheListAsItWasAndSaysSoOnce) {
  w.exec("INSERT INTO Festivos (Fecha, DescripcionFestivo, Tipo) VALUES ('2024-01-01', 'Inicio de año', 0)");
  TfraFestivos win;
  // With one row stored, the window opens without the message about an empty calendar, so the
  // single message counted below comes from the failed write.
  EXPECT_TRUE(w.script.messages.empty());
  const auto antes = lista(win);
  ASSERT_EQ(antes.size(), 1);
  w.exec("CREATE EXCEPTION E_SIN_FESTIVOS 'Sin festivos'");
  // The trigger rejects inserts but not updates. The stored 1 January can therefore be updated,
  // and the operation fails at the first date that needs a new row. The exception must exist
  // before the trigger that names it.
  w.exec("CREATE TRIGGER TR_SIN_FESTIVOS FOR Festivos BEFORE INSERT AS BEGIN EXCEPTION E_SIN_FESTIVOS; END");
  win.seAnioOficial->setValue(2024);
  QTest::mouseClick(win.btnInsertaOficiales, Qt::LeftButton);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "Error al actualizar el Calendario de Festivos, consulte la bitácora");
  EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_EQ(lista(win), antes);  // the update of 1 January went through, its text unchanged
  EXPECT_EQ(festivos().size(), 1);
  EXPECT_TRUE(w.logLines().join('\n').contains(
      "|Festivos|Error al actualizar el Calendario de Festivos en la DB|Error: |"));
  // Deleting the row; on an empty list only the menu's log line.
  win.gcFestivos->setFocusedRecord(0);
  win.mnuSuprimirClick();
  EXPECT_EQ(festivos().size(), 0);
  EXPECT_EQ(win.gcFestivos->model().count(), 0);
  win.mnuSuprimirClick();
  EXPECT_TRUE(w.logLines().last().contains("|Festivos|Error al intentar eliminar un Festivo|Error: |"));
}

class Periods : public ::testing::Test {
 protected:
  QList<QVariantList> periodos(int tipo) {
    return w.rows(QString("SELECT CAST(FechaINI AS DATE), CAST(FechaFIN AS DATE), NumPeriodo FROM Periodos WHERE "
                          "TipoPeriodo = %1 ORDER BY FechaINI")
                      .arg(tipo));
  }
  // The position in the type list is the same number as TipoPeriodo in the table, which is why the
  // tests pass one value to both tipo() and periodos(): 0 for weeks, 1 for half months, 3 for
  // fourteen days, 4 for the special length.
  static void tipo(TfraPeriodos& win, int t, int anio) {
    win.cbTipoPeriodo->setCurrentIndex(t);
    win.edAnio->setValue(anio);
  }
  EmployeesWorld w;
};

TEST_F(Periods, GenerationReplacesTheYearsPeriodsOfItsTypeOnly) {
  // Two rows that generation must leave alone: a week that starts in the year before, and a period
  // of another type within 2024.
  w.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), "
         "'2023-12-25', '2023-12-31', 0, 52)");
  w.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), "
         "'2024-01-01', '2024-01-31', 2, 1)");
  TfraPeriodos win;
  tipo(win, 0, 2024);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  // The lowest ID after the first run is kept so that the second run can be told apart. A higher
  // one afterwards proves that the rows were deleted and inserted anew, not updated.
  const QVariant primerId = w.value("SELECT MIN(ID) FROM Periodos WHERE FechaINI >= '2024-01-01' AND TipoPeriodo = 0");
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  const auto semanas = periodos(0);
  // 1 January 2024 is a Monday. After 52 weeks, or 364 days, the 53rd starts on 30 December and
  // ends on 5 January 2025; it belongs to 2024 by its start. The extra row is the week of 2023.
  ASSERT_EQ(semanas.size(), 1 + 53);
  EXPECT_EQ(semanas.last(), (QVariantList{QDate(2024, 12, 30), QDate(2025, 1, 5), 53}));
  EXPECT_GT(w.value("SELECT MIN(ID) FROM Periodos WHERE FechaINI >= '2024-01-01' AND TipoPeriodo = 0").toInt(),
            primerId.toInt());
  EXPECT_EQ(periodos(2).size(), 1);  // other types untouched
  EXPECT_EQ(win.cxPeriodos->model().count(), 53);
  EXPECT_EQ(win.cxPeriodos->model().value(0, "Status").toString(), "Abierto");

  // Half-monthly: both halves of March carry 3.
  tipo(win, 1, 2024);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  const auto quincenas = periodos(1);
  ASSERT_EQ(quincenas.size(), 24);
  // Index 3 is the second half of February, which ends on the 29th in a leap year. The number is
  // that of the month, so both halves share it.
  EXPECT_EQ(quincenas[3], (QVariantList{QDate(2024, 2, 16), QDate(2024, 2, 29), 2}));
  EXPECT_EQ(quincenas[4][2].toInt(), 3);
  EXPECT_EQ(quincenas[5][2].toInt(), 3);

  // The status column's editor closes and reopens a period.
  win.StatusChange(0);
  // Column 0 of the list holds the period's ID, so the stored Status is read for the very row that
  // was changed: 1 is closed.
  EXPECT_EQ(w.value(QString("SELECT Status FROM Periodos WHERE ID = %1").arg(win.cxPeriodos->model().value(0, 0).toInt()))
                .toInt(),
            1);
  EXPECT_EQ(win.cxPeriodos->model().value(0, "Status").toString(), "Cerrado");
  win.StatusChange(0);
  EXPECT_EQ(win.cxPeriodos->model().value(0, "Status").toString(), "Abierto");

  // Removal answered No changes nothing; Yes removes the year's type.
  QTest::mouseClick(win.btnRemover, Qt::LeftButton);
  EXPECT_EQ(periodos(1).size(), 24);
  // The answer must be queued before the click, because the question is asked while the click is
  // handled. The click before it had none queued and was taken as No.
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnRemover, Qt::LeftButton);
  EXPECT_EQ(periodos(1).size(), 0);
  // The 53 weeks of 2024 and the one of 2023 are still there, so removal is limited to the chosen
  // type.
  EXPECT_EQ(periodos(0).size(), 54);
}

TEST_F(Periods, AStartOutsideTheYearIsRefusedAndAFailedGenerationKeepsTheOldPeriods) {
  TfraPeriodos win;
  tipo(win, 3, 2025);
  // One or more days outside the chosen year is enough for a refusal: 30 December 2024 is not in
  // 2025, and nothing is written.
  win.dtFechaCatorcenal->setDate(QDate(2024, 12, 30));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "La fecha inicial debe estar dentro del año 2025");
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Periodos").toInt(), 0);

  win.dtFechaCatorcenal->setDate(QDate(2025, 1, 1));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  auto catorcenas = periodos(3);
  // From 1 January 2025, 26 periods of 14 days make 364 days, so the 27th starts on 31 December
  // and runs into 2026. Only the start has to fall within the year.
  ASSERT_EQ(catorcenas.size(), 27);
  EXPECT_EQ(catorcenas.last(), (QVariantList{QDate(2025, 12, 31), QDate(2026, 1, 13), 27}));

  w.exec("CREATE EXCEPTION E_SIN_PERIODOS 'Sin periodos'");
  // Deletes still work under this trigger, which is what makes the last step meaningful: the old
  // periods are gone from the table before the first insert fails.
  w.exec("CREATE TRIGGER TR_SIN_PERIODOS FOR Periodos BEFORE INSERT AS BEGIN EXCEPTION E_SIN_PERIODOS; END");
  tipo(win, 4, 2025);
  win.dtFechaEspecial->setDate(QDate(2025, 1, 1));
  win.edDiasEspecial->setValue(5);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.script.messages.back().text, "Error al actualizar los periodos, consulte la bitácora");
  EXPECT_TRUE(w.logLines().last().contains("|Registro Manual|Error actualizar la asistencia|Error: |"));
  tipo(win, 3, 2025);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);  // the delete runs, the inserts fail: all rolled back
  EXPECT_EQ(periodos(3).size(), 27);
}

}  // namespace
