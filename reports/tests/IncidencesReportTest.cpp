// The incidences report: the incidences of the range in order, the short
// description in the type's colours, and its layout.
#include <QImage>
#include <algorithm>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/Registro.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "reports/ReporteIncidencias.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "testing/reports/ReportFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// Monday of the reviewed week; the clock is set to the Sunday that ends it.
const QDate kLunes(2024, 5, 20);

// The reviewed week already holds employee 1's three incidences. The fixture adds two types with
// colours of their own and incidences at the edges of the range, so the windows the tests open
// find six rows.
class IncidencesReport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    AttendanceFixture::review(f, kLunes);
    w.now.set(QDateTime(kLunes.addDays(6), QTime(12, 0)));
    // The first three numbers are the background, red, and the last three the text, yellow. Type
    // 21 sets its red to 256, one past the limit.
    velora::testing::incidenceType(f, 20, 0, "R", 255, 0, 0, 255, 255, 0);
    velora::testing::incidenceType(f, 21, 0, "X", 256, 0, 0);
    // Employee 2 on Monday (slots A then B) and on Sunday at the last
    // second; employee 1's three on Wednesday; an employee who is gone.
    f.incidence(2, at(kLunes, 0, 0), "A", 21).incidence(2, at(kLunes, 0, 0), "B", 20);
    // The last second of the range's last day: an upper limit at that day's midnight would lose
    // it.
    f.incidence(2, at(kLunes.addDays(6), 23, 59, 59), "A", 20);
    // Its date lies within the range, so only the absence of employee 9 can keep it out.
    f.incidence(9, at(kLunes.addDays(1), 0, 0), "A", 20);
    // Makes this one incidence read "Automática"; the others stay "Manual".
    f.exec("UPDATE Incidencias SET Tipo = 1 WHERE ClaveEmpleado = 2 AND Incidencia = 'B'");
  }
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(IncidencesReport, TheIncidencesOfTheRangeInOrderWithoutEmployeesWhoAreGone) {
  TfraReporteIncidencias win;
  EXPECT_EQ(win.windowTitle(), "Reporte de Incidencias");
  // A reference to the live model, so after the refresh further down m.count() gives the new rows.
  const auto& m = win.gcIncidencias->model();
  QStringList filas;
  for (int r = 0; r < m.count(); ++r)
    filas << QStringLiteral("%1 %2 %3 %4")
                 .arg(m.value(r, "ClaveEmpleado").toInt())
                 .arg(m.value(r, "FechaIncidencia").toDateTime().toString("dd hh:mm:ss"),
                      m.value(r, "Incidencia").toString().trimmed(),
                      m.value(r, "Tipo").toString());
  // Ordered by employee and date; the slots of one day as the database
  // gives them.
  QStringList orden;
  // Thirteen characters hold key, day and time, as in "1 22 00:00:00", and leave out the slot,
  // whose order within a day isn't fixed.
  for (const QString& fila : filas) orden << fila.left(13);
  EXPECT_EQ(orden, (QStringList{"1 22 00:00:00", "1 22 00:00:00", "1 22 00:00:00", "2 20 00:00:00", "2 20 00:00:00",
                                "2 26 23:59:59"}));
  QStringList todas = filas;
  // Sorted, so that slot and type can be compared in full whatever order the slots came in.
  todas.sort();
  EXPECT_EQ(todas, (QStringList{"1 22 00:00:00 A Manual", "1 22 00:00:00 B Manual", "1 22 00:00:00 C Manual",
                                "2 20 00:00:00 A Manual", QString::fromUtf8("2 20 00:00:00 B Automática"),
                                "2 26 23:59:59 A Manual"}));
  // One day: the incidence at its last second is there.
  win.dtFechaINI->setDate(kLunes.addDays(6));
  win.btnRefresh->click();
  ASSERT_EQ(m.count(), 1);
  // The value keeps its time of 23:59:59, but the cell shows the date alone.
  EXPECT_EQ(win.gcIncidencias->cellText(0, win.gcIncidencias->columnIndex("FechaIncidencia")), "26/05/2024");
  QStringList ocultas;
  for (const auto& c : win.gcIncidencias->columns())
    if (!c.visible) ocultas << c.caption;
  // The colour parts are read with each row but kept out of sight.
  EXPECT_EQ(ocultas, (QStringList{"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"}));
}

TEST_F(IncidencesReport, TheShortDescriptionIsPaintedInItsTypesColours) {
  TfraReporteIncidencias win;
  win.resize(1024, 768);
  // The cells need a real size and position before their rectangles can be sampled.
  win.show();
  const auto& m = win.gcIncidencias->model();
  int rojo = -1, fuera = -1;
  for (int r = 0; r < m.count(); ++r) {
    if (m.value(r, "ClaveIncidencia").toInt() == 20 && rojo < 0) rojo = r;
    if (m.value(r, "ClaveIncidencia").toInt() == 21) fuera = r;
  }
  ASSERT_GE(rojo, 0);
  ASSERT_GE(fuera, 0);
  EXPECT_EQ(win.ColoresDeFila(rojo), std::make_pair(QColor(255, 0, 0), QColor(255, 255, 0)));
  // 256 overflows into green, as the department colours read.
  EXPECT_EQ(win.ColoresDeFila(fuera).first, QColor(0, 1, 0));
  // What the grid paints: the short description's cell red, its neighbour not.
  QTableView* vista = win.gcIncidencias->tableView();
  // The focus moves off the row that is sampled, and before the picture is taken, so a highlight
  // can't be mistaken for the cell's own colour.
  win.gcIncidencias->setFocusedRecord(fuera);
  const QImage imagen = vista->viewport()->grab().toImage();
  // Takes a pixel just inside the cell's lower left corner, away from the text. viewRowOf is
  // needed because a record's number is not necessarily its row in the view.
  const auto muestra = [&](int record, const char* campo) {
    const QRect r = vista->visualRect(
        vista->model()->index(win.gcIncidencias->viewRowOf(record), win.gcIncidencias->columnIndex(campo)));
    return imagen.pixelColor(r.left() + 2, r.bottom() - 2);
  };
  EXPECT_EQ(muestra(rojo, "DescripcionIncidenciaCorta"), QColor(255, 0, 0));
  EXPECT_NE(muestra(rojo, "Nombre"), QColor(255, 0, 0));
  EXPECT_NE(muestra(rojo, "DescripcionIncidencia"), QColor(255, 0, 0));
}

TEST_F(IncidencesReport, TheLayoutPrintsTheDateDayFirst) {
  // On 5 April day and month differ and are both below 13, so swapping them would give a plausible
  // but wrong 04/05. The date lies outside the reviewed week, which leaves this incidence as the
  // only row.
  f.incidence(1, at(QDate(2024, 4, 5), 10, 0), "A", 20);
  TfraReporteIncidencias win;
  win.dtFechaINI->setDate(QDate(2024, 4, 5));
  win.dtFechaFIN->setDate(QDate(2024, 4, 5));
  win.btnRefresh->click();
  ASSERT_EQ(win.gcIncidencias->model().count(), 1);
  QString error;
  auto paginas = win.frxReport->prepare(&error);
  ASSERT_TRUE(paginas) << error.toStdString();
  const QString texto = velora::testing::report::pageTexts(*paginas).join("\n");
  EXPECT_TRUE(texto.contains(QString::fromUtf8("05/04/2024|1|Ana López Ruiz|20|R|Incidencia 20"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Pág.: 1 de 1")));
}

}  // namespace
