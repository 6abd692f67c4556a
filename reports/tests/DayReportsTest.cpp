// The punctuality, overtime, worked-time and incomplete-day reports on the
// review week: the days each picks, their computed columns, group totals and
// layouts.
#include <QComboBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/Registro.h"
#include "core/MainVelora.h"
#include "platform/Textos.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"
#include "reports/ReportesPorDia.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "testing/reports/ReportFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;
using velora::testing::ReportDaySpec;

// Opens the four per-day reports on the same edited week and checks which days each one picks,
// then its cells, group footers and printed pages. SetUp changes employee 1's punches and gives
// employee 2 three days that each lack a different punch, so a single set of rows exercises every
// filter. The tests compare the picked days through dias, which writes each line as employee and
// days since Monday: "1/4" is employee 1 on Friday. Changing a row or time in SetUp therefore
// shifts expectations in several tests at once.
const QDate kLunes(2024, 5, 20);

class DayReports : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    AttendanceFixture::review(f, kLunes);
    w.now.set(QDateTime(kLunes.addDays(6), QTime(12, 0)));
    // Days after Monday plus a time, used both to find a punch and to write a new one. The updates
    // match the exact entry time stored by review, so they must run after it; a time that matches
    // nothing would change nothing.
    const auto dia = [&](int d, int h, int m) { return QDateTime(kLunes.addDays(d), QTime(h, m)); };
    // Tuesday late within the tolerance; Monday 45 and Friday 90 minutes of
    // authorised overtime; Thursday 30 minutes not authorised; Friday's exit
    // on Saturday at 09:10.
    f.exec("UPDATE Asistencia SET Retardo = 10 WHERE RegistroEntrada = ?", {dia(1, 8, 20)});
    f.exec("UPDATE Asistencia SET TiempoExtra = 45, TiempoExtraAutorizado = 45 WHERE RegistroEntrada = ?",
           {dia(0, 7, 58)});
    f.exec("UPDATE Asistencia SET TiempoExtra = 30, TiempoExtraAutorizado = 0 WHERE RegistroEntrada = ?", {dia(3, 8, 0)});
    // Entry on Friday at 08:00 and exit on Saturday at 09:10 span 25 h 10 min, or 1510 minutes, so
    // the worked-time report has to count past 24 hours.
    f.exec("UPDATE Asistencia SET TiempoExtra = 90, TiempoExtraAutorizado = 90, RegistroSalida = ? WHERE "
           "RegistroEntrada = ?",
           {dia(5, 9, 10), dia(4, 8, 0)});
    // Employee 2: Monday the exit alone, Tuesday lunch started but not
    // ended, Thursday lunch ended but not started.
    ReportDaySpec salida{2, kLunes};
    salida.registroSalida = QTime(17, 0);
    velora::testing::reportDay(f, salida);
    ReportDaySpec comida{2, kLunes.addDays(1)};
    comida.registroEntrada = QTime(8, 0), comida.registroSalida = QTime(17, 0);
    comida.registroEntradaComida = QTime(13, 0);
    velora::testing::reportDay(f, comida);
    ReportDaySpec fin{2, kLunes.addDays(3)};
    fin.registroEntrada = QTime(8, 0), fin.registroSalida = QTime(17, 0);
    fin.registroSalidaComida = QTime(14, 0);
    // 75 minutes, shown later as "01:15".
    fin.minutosDeComida = 75;
    velora::testing::reportDay(f, fin);
  }
  // Employee and weekday of every line.
  static QStringList dias(const velora::reports::TfraReporte& win) {
    QStringList d;
    const auto& m = win.gcAsistencia->model();
    for (int r = 0; r < m.count(); ++r)
      d << QStringLiteral("%1/%2").arg(m.value(r, "ClaveEmpleado").toInt()).arg(kLunes.daysTo(m.value(r, "Fecha").toDate()));
    return d;
  }
  static QString celda(const velora::reports::TfraReporte& win, int r, const char* campo) {
    return win.gcAsistencia->cellText(r, win.gcAsistencia->columnIndex(QString::fromLatin1(campo)));
  }
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(DayReports, PunctualityListsTheDaysWithAnEntryAndHowPunctualItWas) {
  TfraReportePuntualidad win;
  EXPECT_EQ(win.windowTitle(), "Reporte de Puntualidad");
  // Monday of employee 2 has only an exit and is left out, while Tuesday of employee 1 has only an
  // entry and stays. Thursday appears twice because employee 1 has two lines that day.
  EXPECT_EQ(dias(win), (QStringList{"1/0", "1/1", "1/3", "1/3", "1/4", "1/6", "2/1", "2/3"}));
  QStringList status;
  for (int r = 0; r < 4; ++r) status << celda(win, r, "StatusPuntualidad");
  // On time before the planned entry and at it; within the tolerance; the
  // night shift's late entry whose lateness was not computed.
  const QString tercero = celda(win, 2, "RegistroEntrada") == "08:00" ? "A Tiempo" : "Retrasado";
  const QString cuarto = tercero == "A Tiempo" ? "Retrasado" : "A Tiempo";
  EXPECT_EQ(status, (QStringList{"A Tiempo", "Tolerancia", tercero, cuarto}));
  EXPECT_EQ(celda(win, 1, "Retardo"), "00:10");
  EXPECT_EQ(celda(win, 1, "RegistroSalida"), "");  // not punched
  QString error;
  auto paginas = win.frxReport->prepare(&error);
  ASSERT_TRUE(paginas) << error.toStdString();
  const QString texto = velora::testing::report::pageTexts(*paginas).join("\n");
  EXPECT_TRUE(texto.contains("Reporte de Puntualidad"));
  EXPECT_TRUE(texto.contains("21/05/2024|1|Ana López Ruiz|Tolerancia|08:20|00:10|00:10")) << texto.toStdString();
}

TEST_F(DayReports, OvertimeListsOnlyAuthorisedOvertimeGroupedPerEmployee) {
  TfraReporteTiempoExtra win;
  // Thursday's 30 minutes are missing because none of them are authorised; having overtime is not
  // enough.
  EXPECT_EQ(dias(win), (QStringList{"1/0", "1/4"}));
  EXPECT_EQ(celda(win, 0, "TiempoExtra"), "00:45");
  EXPECT_EQ(win.gcAsistencia->model().value(1, "MinutosExtraAutorizados").toInt(), 90);
  EXPECT_EQ(win.gcAsistencia->model().value(0, "Empleado").toString(), QString::fromUtf8("1 Ana López Ruiz"));
  // One group per employee, its totals under the duration columns.
  const velora::grid::Grid& g = *win.gcAsistencia;
  int pie = -1;
  // View rows mix headers, lines and footers, so the footer is searched by its kind. Only employee
  // 1 is listed, which leaves a single group.
  for (int r = 0; r < g.viewRowCount(); ++r)
    if (g.viewRowKind(r) == velora::grid::Grid::RowKind::GroupFooter) pie = r;
  ASSERT_GE(pie, 0);
  EXPECT_EQ(g.viewRowKind(0), velora::grid::Grid::RowKind::Group);
  // Monday's 45 and Friday's 90 minutes make 135, or 02:15.
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoExtra")), "02:15");
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoExtraAutorizado")), "02:15");
}

TEST_F(DayReports, WorkedTimeMeasuresTheSpanBetweenEntryAndExit) {
  TfraReporteTiempoLaborado win;
  // Both punches are needed here: 1/1 lacks the exit and 2/0 the entry, so neither is listed.
  EXPECT_EQ(dias(win), (QStringList{"1/0", "1/3", "1/3", "1/4", "1/6", "2/1", "2/3"}));
  const auto& m = win.gcAsistencia->model();
  int viernes = -1;
  // Friday has one line in this report, so the date alone identifies it.
  for (int r = 0; r < m.count(); ++r)
    if (m.value(r, "Fecha").toDate() == kLunes.addDays(4)) viernes = r;
  ASSERT_GE(viernes, 0);
  EXPECT_EQ(celda(win, viernes, "TiempoEntreChecadas"), "25:10");
  EXPECT_EQ(m.value(viernes, "MinutosEntreChecadas").toInt(), 1510);
  EXPECT_EQ(celda(win, 0, "TiempoTrabajado"), "09:07");
  EXPECT_EQ(celda(win, 0, "TiempoEntreChecadas"), "09:07");
  // The employee's totals: the engine's minutes under "Tiempo Trabajado",
  // the minutes between punches under "Tiempo Entre Checadas".
  const velora::grid::Grid& g = *win.gcAsistencia;
  int pie = -1;
  // Stops at the first footer, which belongs to employee 1; employee 2's group comes after it.
  for (int r = 0; r < g.viewRowCount() && pie < 0; ++r)
    if (g.viewRowKind(r) == velora::grid::Grid::RowKind::GroupFooter) pie = r;
  ASSERT_GE(pie, 0);
  int trabajados = 0, entre = 0;
  // The expected totals are added up from the model's minutes of employee 1 alone, so they follow
  // the fixture if its punches change.
  for (int r = 0; r < m.count(); ++r)
    if (m.value(r, "ClaveEmpleado").toInt() == 1) {
      trabajados += m.value(r, "MinutosTrabajados").toInt();
      entre += m.value(r, "MinutosEntreChecadas").toInt();
    }
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoTrabajado")), MinutosAHoras(trabajados));
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoEntreChecadas")), MinutosAHoras(entre));
  // Were both sums equal, the two checks above would also pass with the columns swapped.
  EXPECT_NE(trabajados, entre);
}

TEST_F(DayReports, IncompleteDaysPickTheMissingPunchChosenAtTheNextRefresh) {
  TfraReporteDiasIncompletos win;
  EXPECT_EQ(win.windowTitle(), QString::fromUtf8("Días Incompletos"));
  EXPECT_EQ(win.cbTipo->currentText(), "Falta Salida");
  EXPECT_EQ(dias(win), (QStringList{"1/1"}));
  // Indexed by the position in cbTipo: 0 lacks the entry, 1 the exit, 2 the start of lunch and 3
  // its end.
  const QStringList esperados[] = {{"2/0"}, {"1/1"}, {"2/3"}, {"2/1"}};
  // Position 1 goes last on purpose of the check after the loop: the grid then holds "1/1", and
  // choosing position 2 must leave it so until the refresh.
  for (int tipo : {0, 2, 3, 1}) {
    win.cbTipo->setCurrentIndex(tipo);
    win.btnRefresh->click();
    EXPECT_EQ(dias(win), esperados[tipo]) << tipo;
  }
  win.cbTipo->setCurrentIndex(2);
  EXPECT_EQ(dias(win), (QStringList{"1/1"}));  // not before the refresh
  win.btnRefresh->click();
  // The punch cells of slots not punched are empty, lunch as hours.
  EXPECT_EQ(celda(win, 0, "RegistroEntradaComida"), "");
  EXPECT_EQ(celda(win, 0, "RegistroSalidaComida"), "14:00");
  EXPECT_EQ(celda(win, 0, "MinutosDeComida"), "01:15");
  QString error;
  auto paginas = win.frxReport->prepare(&error);
  ASSERT_TRUE(paginas) << error.toStdString();
  const QString texto = velora::testing::report::pageTexts(*paginas).join("\n");
  EXPECT_TRUE(texto.contains(QString::fromUtf8("23/05/2024|2|José Peña Núñez|08:00|17:00|14:00"))) << texto.toStdString();
  // Grouped by the user, each employee's totals show under the overtime
  // columns.
  f.exec("UPDATE Asistencia SET TiempoExtra = 50, TiempoExtraAutorizado = 20 WHERE ClaveEmpleado = 2");
  // Position 3 lists only Tuesday of employee 2, so the footer equals that one line: 50 and 20
  // minutes.
  win.cbTipo->setCurrentIndex(3);
  win.btnRefresh->click();
  velora::grid::Grid& g = *win.gcAsistencia;
  // Unlike the overtime report, this one starts ungrouped, and its footers appear once a column is
  // grouped.
  EXPECT_FALSE(g.isGrouped());
  g.groupBy(g.columnIndex("Nombre"));
  ASSERT_TRUE(g.isGrouped());
  int pie = -1;
  for (int r = 0; r < g.viewRowCount(); ++r)
    if (g.viewRowKind(r) == velora::grid::Grid::RowKind::GroupFooter) pie = r;
  ASSERT_GE(pie, 0);
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoExtra")), "00:50");
  EXPECT_EQ(g.viewText(pie, g.columnIndex("TiempoExtraAutorizado")), "00:20");
}

}  // namespace
