// The vacation rules, their assignment, the vacation window and the vacation
// lists, through the local server.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/AsignarReglasDeVacaciones.h"
#include "attendance/ReglasVacacionales.h"
#include "attendance/ReportesVacaciones.h"
#include "attendance/Vacaciones.h"
#include "attendance/VacacionesDatos.h"
#include "core/MainVelora.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using namespace velora::testing;
using velora::attendance::FilaRegla;
using velora::ui::Icon;

// The windows run against the program's fixed today, a Monday, with three employees who start
// without a rule.
class VacationWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    f.plan(1);
    for (int clave : {1, 2, 3}) {
      EmployeeSpec e;
      e.clave = clave, e.apellidoPaterno = "P", e.apellidoMaterno = "M";
      f.employee(e);
    }
    // Hired two years and a half before the program's today.
    f.exec("UPDATE Empleados SET FechaDeContratacion = ?", {QDateTime(QDate(2021, 11, 20), QTime(8, 0), Qt::UTC)});
  }
  // Stores a rule directly, without the rules window, so a test can begin from rows that the
  // window would not produce, such as a skipped year or none.
  void rule(int clave, std::vector<FilaRegla> filas) {
    ASSERT_TRUE(velora::attendance::InsertRegla(w.db(), {clave, QStringLiteral("Regla %1").arg(clave), filas}));
  }
  // The default of -1 counts the days of all years. Zero cannot mean that, since it would be a
  // year to filter by.
  int vacations(int empleado, int anio = -1) {
    QString sql = QStringLiteral("SELECT COUNT(*) FROM Incidencias WHERE ClaveIncidencia = 200 AND ClaveEmpleado = %1")
                      .arg(empleado);
    if (anio >= 0) sql += QStringLiteral(" AND EjercicioVacaciones = %1").arg(anio);
    return w.value(sql).toInt();
  }
  QString log() const { return w.logLines().join('\n'); }
  // Sets the selection field in the model, found by name, so the position of the column does not
  // matter.
  static void tick(velora::grid::Grid& g, int row) {
    velora::grid::GridModel& m = g.model();
    m.setValue(row, m.fieldIndex("Sel"), true);
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
  const QDate lunes = QDate(2024, 5, 20);  // the program's today
};

// The window edits its rows in memory: the two apply buttons change only the list, and the save
// button writes the whole rule.
TEST_F(VacationWindows, RulesAreEditedByYearsAndSavedWhole) {
  TfrmReglasVacacionales win;
  EXPECT_EQ(win.filas().size(), 40u);
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  EXPECT_EQ(win.edClaveRegla->value(), 1);
  // The number in the box does nothing until it is applied, and then the 40 starting rows shrink
  // to 3.
  win.seYears->setValue(3);
  QTest::mouseClick(win.btnAplicarYears, Qt::LeftButton);
  EXPECT_EQ(win.filas(), (std::vector<FilaRegla>{{1, 7}, {2, 7}, {3, 7}}));
  EXPECT_EQ(w.status(), "Se ajustó a 3 años de servicio");
  // Days for the selected rows.
  win.cxGrid->setFocusedRecord(1);
  // Records count from 0, so record 1 is the row of year 2, and it alone gets the 12 days.
  win.seDias->setValue(12);
  QTest::mouseClick(win.btnAplicarDias, Qt::LeftButton);
  EXPECT_EQ(win.filas()[1], (FilaRegla{2, 12}));

  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  // Reading with value(0) gives an empty text if no message came, where an index would go past the
  // end of the list.
  EXPECT_EQ(w.script.texts().value(0), "Falta la descripción");
  win.edDescripcion->setText("Ley");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Se actualizarón los datos");
  EXPECT_EQ(w.rows("SELECT Antiguedad, Dias FROM ReglaVacacionalDetalle WHERE ClaveRegla = 1 ORDER BY 1"),
            (QList<QVariantList>{{1, 7}, {2, 12}, {3, 7}}));
  // A second save updates the same rule.
  win.seYears->setValue(4);
  QTest::mouseClick(win.btnAplicarYears, Qt::LeftButton);
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  // Four detail rows under a single header show that the second save replaced the rows of rule 1
  // and created no other rule.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM ReglaVacacionalDetalle WHERE ClaveRegla = 1").toInt(), 4);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM ReglaVacacionalMaestro").toInt(), 1);

  // A header alone loads as year 0; a rule skipping a year grows after its last.
  rule(5, {});
  rule(6, {{1, 6}, {3, 10}});
  win.TraeRegla(5);
  EXPECT_EQ(win.filas(), (std::vector<FilaRegla>{{0, 0}}));
  // The box shows the number of rows, so the single row of year 0 reads as 1.
  EXPECT_EQ(win.seYears->value(), 1);
  win.TraeRegla(6);
  // Rule 6 has two rows, so asking for 3 adds one. It takes the year after the last, 4, and leaves
  // the gap at year 2.
  win.seYears->setValue(3);
  QTest::mouseClick(win.btnAplicarYears, Qt::LeftButton);
  EXPECT_EQ(win.filas(), (std::vector<FilaRegla>{{1, 6}, {3, 10}, {4, 7}}));
  // A failed load leaves rule 6 in the window, and that is the rule the deletion below removes.
  win.TraeRegla(9);
  EXPECT_EQ(w.script.texts().back(), "La Regla de Vacaciones no ha sido registrada");

  // Deleting asks first.
  w.script.answer(QMessageBox::Yes);
  // The question comes up during the click, so its answer has to be waiting beforehand.
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM ReglaVacacionalDetalle WHERE ClaveRegla = 6").toInt(), 0);
  EXPECT_EQ(w.status(), "¡Se suprimió el la Regla de Vacaciones de la DB!");
  EXPECT_EQ(win.edClaveRegla->value(), 6);  // after rules 1 and 5

  // A key below 1 is never saved.
  win.edClaveRegla->setValue(-1);
  win.edDescripcion->setText("Negativa");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(w.script.texts().back(), "Para registrar una nueva Regla de Vacaciones oprima el botón Nuevo");
}

// Each ticked employee is updated on his own: a failure is counted and logged, and the run goes on
// with the next one.
TEST_F(VacationWindows, ARuleIsAssignedToTheTickedEmployeesAndAFailureIsReported) {
  rule(4, {{1, 6}});
  TfrmAsignarReglasDeVacaciones win;
  QTest::mouseClick(win.btnAplicaRegla, Qt::LeftButton);
  EXPECT_EQ(w.script.texts().value(0), "Seleccione una Regla de Vacaciones");
  win.TraeRegla(4);
  EXPECT_EQ(win.lblClaveRegla->text(), "4");
  QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 3);
  // With a rule but nobody ticked, the run ends normally and changes no employee.
  QTest::mouseClick(win.btnAplicaRegla, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Fin del Proceso");
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Empleados WHERE ClaveRegla = 4").toInt(), 0);

  // A key typed without Enter is not the rule used.
  win.edClaveRegla->setText("9");
  // Rows 0 and 2 are employees 1 and 3. Employee 2, left unticked, shows that the run keeps to the
  // selection.
  tick(*win.cxGridEmpleados, 0);
  tick(*win.cxGridEmpleados, 2);
  w.env.failNextWrite("Empleados");
  QTest::mouseClick(win.btnAplicaRegla, Qt::LeftButton);
  // The single failure met employee 1, who keeps 0, while employee 3 got rule 4 and not the typed
  // 9.
  EXPECT_EQ(w.rows("SELECT ClaveEmpleado, ClaveRegla FROM Empleados ORDER BY 1"),
            (QList<QVariantList>{{1, 0}, {2, 0}, {3, 4}}));
  EXPECT_EQ(w.script.texts().back(), "Error al actualizar 1 registro(s), consulte la bitácora");
  EXPECT_TRUE(log().contains(EmployeesWorld::stamp() + "|Asignar Reglas|Error: |")) << log().toStdString();
}

// A run takes the days of the range in order and checks the entitlement for each, so it can grant
// some and refuse the rest.
TEST_F(VacationWindows, DaysAreRegisteredWhileTheYearHasEntitlementLeft) {
  rule(1, {{1, 6}, {2, 8}});
  w.exec("UPDATE Empleados SET ClaveRegla = 1 WHERE ClaveEmpleado IN (1, 2)");
  f.incidenceType({10, 0, "Falta", "F"});
  // A different incidence in slot B, on a day that the runs below also use, to show that vacations
  // neither replace it nor remove it.
  f.incidence(1, at(lunes.addDays(3), 0, 0), "B", 10);
  TfrmVacaciones win;
  win.TraeEmpleado(1);
  // Hired on 20 November 2021, the employee has two and a half years by 20 May 2024, and only the
  // whole ones count.
  EXPECT_EQ(win.seAntiguedad->value(), 2);  // completed years of service
  EXPECT_EQ(win.lblAntiguedad->text(), "2");
  // The year offered can be changed before the run, and the days are charged to the one in the
  // box.
  win.seAntiguedad->setValue(1);
  win.dtFechaINI->setDate(lunes);
  win.dtFechaFIN->setDate(lunes.addDays(9));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  // The range covers ten days and year 1 grants 6, so six are stored and the last four refused.
  // The result lines below add up to the same ten.
  EXPECT_EQ(vacations(1, 1), 6);
  const QStringList lines = win.mmResultados->toPlainText().split('\n');
  // The first run's head keeps its leading empty line.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.mid(0, 2), (QStringList{"", "Restultados del proceso:"}));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines.filter("Se añadió el día de Vacaciones: Empleado: 1 con Fecha: ").size(), 6);
  EXPECT_EQ(lines.filter("No se puede añadir el día de Vacaciones, regla no válida. Empleado: 1").size(), 4);
  // A run moves to the results page. The open page decides which kind of run the button starts, so
  // the test goes back to the employee page before the next one.
  EXPECT_EQ(win.pcPaginas->currentWidget(), win.tsResultados);
  EXPECT_TRUE(win.btnAplicar->isEnabled());
  // The balance shows both years of the rule.
  ASSERT_EQ(win.cxGridSaldos->model().count(), 2);
  EXPECT_EQ(win.cxGridSaldos->model().value(0, "Asignados").toInt(), 6);

  // The same day again at a full balance: replaced, not refused.
  win.pcPaginas->setCurrentWidget(win.tsPorEmpleado);
  win.dtFechaINI->setDate(lunes);
  win.dtFechaFIN->setDate(lunes);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  // Only the last line is looked at, since the text still holds the lines of the first run.
  EXPECT_TRUE(win.mmResultados->toPlainText().split('\n').last().startsWith(
      "Se añadió el día de Vacaciones: Empleado: 1 con Fecha: "))
      << win.mmResultados->toPlainText().right(200).toStdString();
  // The balance was full at 6 of 6 and stays there: the day was replaced, not added a second time.
  EXPECT_EQ(vacations(1, 1), 6);

  // Removal takes every year's days in the range and nothing else.
  f.exec("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, ClaveEmpleado, FechaIncidencia, "
         "EjercicioVacaciones) VALUES (GEN_ID(NumIncidencia, 1), 'A', 200, 1, ?, 2)",
         {QDateTime(lunes.addDays(12), QTime(0, 0), Qt::UTC)});
  win.pcPaginas->setCurrentWidget(win.tsPorEmpleado);
  // The range leaves out the Monday and reaches the day charged to year 2, so both the lower limit
  // and the mix of years are tested.
  win.dtFechaINI->setDate(lunes.addDays(1));
  win.dtFechaFIN->setDate(lunes.addDays(12));
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  // Five days of year 1 and the one of year 2 are gone.
  EXPECT_EQ(vacations(1), 1);  // the Monday
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias WHERE ClaveIncidencia = 10").toInt(), 1);

  // Without a rule every day is refused.
  win.TraeEmpleado(3);
  win.pcPaginas->setCurrentWidget(win.tsPorEmpleado);
  win.seAntiguedad->setValue(1);
  // The dates are still those of the removal, so the range is not empty and the days are refused
  // for lack of a rule.
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(vacations(3), 0);
  ASSERT_EQ(win.cxGridSaldos->model().count(), 1);
  EXPECT_TRUE(win.cxGridSaldos->model().value(0, "Dias").isNull());
  EXPECT_TRUE(win.cxGridSaldos->model().value(0, "PorDisfrutar").isNull());
  // Nothing is charged to no year: the counts are 0, not empty.
  for (const char* cuenta : {"Asignados", "Disfrutados"}) {
    EXPECT_FALSE(win.cxGridSaldos->model().value(0, cuenta).isNull()) << cuenta;
    EXPECT_EQ(win.cxGridSaldos->model().value(0, cuenta).toInt(), 0) << cuenta;
  }
}

// Employee 1 has a rule and employee 3 has none, so one run meets both an accepted and a refused
// employee.
TEST_F(VacationWindows, ABlockRunListsTheDaysItWroteFromTheirFirstDay) {
  rule(1, {{1, 6}});
  w.exec("UPDATE Empleados SET ClaveRegla = 1 WHERE ClaveEmpleado IN (1, 2)");
  TfrmVacaciones win;
  win.pcPaginas->setCurrentWidget(win.tsPorBloque);
  // The employee grid is filled only by its refresh button, so this first run finds nobody
  // selected.
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Proceso concluido. No hay empleados seleccionados");
  QTest::mouseClick(win.btnRefrescarEmpleados, Qt::LeftButton);
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 3);
  tick(*win.cxGridEmpleados, 0);
  tick(*win.cxGridEmpleados, 2);
  win.seAntiguedad->setValue(1);
  win.dtFechaINI->setDate(lunes);
  win.dtFechaFIN->setDate(lunes.addDays(1));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Proceso concluido");
  EXPECT_EQ(win.cxGridEmpleados->model().value(0, "Status").toString(), "Ok");
  // Both days went to employee 1. Employee 3 was ticked too but got none, and his refusal did not
  // stop the run.
  EXPECT_EQ(vacations(1), 2);
  EXPECT_EQ(vacations(3), 0);
  // The list starts at midnight of the first day, where the days are stored.
  ASSERT_EQ(win.cxGridVacaciones->model().count(), 2);
  // A list that began later in the day than midnight would lose the first day, which is stored at
  // 00:00.
  EXPECT_EQ(win.cxGridVacaciones->model().value(0, "FechaIncidencia").toDate(), lunes);
}

TEST_F(VacationWindows, TheSummaryOpensTheDaysBehindItsTakenAndPendingCells) {
  // The summary splits the days around the database server's date, not the fixed Monday, so the
  // days are placed around the server's.
  const QDate hoyServidor = serverToday(w.db());
  rule(1, {{1, 6}, {2, 8}});
  w.exec("UPDATE Empleados SET ClaveRegla = 1 WHERE ClaveEmpleado = 1");
  for (int d : {-3, 0, 4})
    f.exec("INSERT INTO Incidencias (NumIncidencia, Incidencia, ClaveIncidencia, ClaveEmpleado, FechaIncidencia, "
           "EjercicioVacaciones) VALUES (GEN_ID(NumIncidencia, 1), 'A', 200, 1, ?, 1)",
           {QDateTime(hoyServidor.addDays(d), QTime(0, 0), Qt::UTC)});
  TfrmResumenVacaciones win;
  velora::grid::GridModel& m = win.cxGrid->model();
  ASSERT_EQ(m.count(), 2);
  EXPECT_EQ(m.value(0, "Disfrutados").toInt(), 2);  // today counts as taken
  // Columns are found by their exact caption, including the blanks that some carry at the start or
  // end. An unknown caption gives -1.
  const auto columna = [&](const char* caption) {
    for (size_t c = 0; c < win.cxGrid->columns().size(); ++c)
      if (win.cxGrid->columns()[c].caption == QString::fromUtf8(caption)) return int(c);
    return -1;
  };
  std::vector<std::pair<QString, int>> vistas;
  // Runs in place of the dialog. The cast to a reference throws if another kind of window is
  // opened, so a wrong one cannot go unnoticed.
  w.modal.onShow([&](QDialog& d) {
    auto& detalle = dynamic_cast<TfrmVacacionesPorEmpleado&>(d);
    vistas.push_back({d.windowTitle(), detalle.cxGrid->model().count()});
    EXPECT_EQ(detalle.lblClaveEmpleado->text(), "1");
    return 0;
  });
  // Cells that do not stand for a list of days open nothing.
  for (const char* caption : {"Días", " Acumulado", "Saldo "}) win.AbreDetalle(0, columna(caption));
  EXPECT_TRUE(vistas.empty());
  win.AbreDetalle(0, columna("Disfrutados "));
  win.AbreDetalle(0, columna("Por Disfrutar"));
  // The number of rows behind each cell follows the dates: three days ago and today make 2 taken,
  // and the day four days ahead makes 1 pending.
  EXPECT_EQ(vistas, (std::vector<std::pair<QString, int>>{{"Vacaciones Disfrutadas", 2}, {"Vacaciones Por Disfrutar", 1}}));

  TfrmReporteVacaciones lista;
  EXPECT_EQ(lista.cxGrid->model().count(), 3);
  lista.cbPorDisfrutar->setChecked(true);  // takes effect at the next load
  EXPECT_EQ(lista.cxGrid->model().count(), 3);
  QTest::mouseClick(lista.btnRefrescar, Qt::LeftButton);
  // Only the day four days ahead remains once the filter is applied.
  EXPECT_EQ(lista.cxGrid->model().count(), 1);
}

}  // namespace
