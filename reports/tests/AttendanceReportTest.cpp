// The attendance report on the review week: verdicts and kinds, the values
// of its columns, the photo option and the three layouts.
#include <QCheckBox>
#include <QToolButton>
#include <QImage>
#include <gtest/gtest.h>

#include "attendance/Registro.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "reports/ReporteAsistencia.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "testing/reports/ReportFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// Drives TfraReporteAsistencia over one week of fixture punches starting on a Monday, with the
// clock set through w.now. A test first edits plan, punch or employee rows and then constructs the
// window, which fills its grid without a click; edits made after that show only once btnRefresh is
// clicked. Lines are located with linea, then read either as shown text through celda or as raw
// values through the model. The printed layouts go through paginas, which turns a prepared report
// into one text per page.
const QDate kLunes(2024, 5, 20);

class AttendanceReport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    AttendanceFixture::review(f, kLunes);
    // Sunday noon, the last day of the week: Monday to Saturday are past, so their missing punches
    // can be judged. Tests that need another today move the clock before they create the window.
    w.now.set(QDateTime(kLunes.addDays(6), QTime(12, 0)));
  }
  // Finds the model row of an employee and date, or -1. The count n drops only on lines where both
  // match, because && stops earlier: with n = 1 the first match lowers it to 0 and the second is
  // returned.
  static int linea(const TfraReporteAsistencia& win, int clave, const QDate& dia, int n = 0) {
    const auto& m = win.gcAsistencia->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "ClaveEmpleado").toInt() == clave && m.value(r, "Fecha").toDate() == dia && n-- == 0) return r;
    return -1;
  }
  // Gives the text as the grid formats it, so a duration reads "09:07"; null or date checks must
  // go to the model instead.
  static QString celda(const TfraReporteAsistencia& win, int r, const char* campo) {
    return win.gcAsistencia->cellText(r, win.gcAsistencia->columnIndex(QString::fromLatin1(campo)));
  }
  // A failed preparation is recorded with the engine's message and yields an empty list, so
  // callers check the size or use value(0) before they read a page.
  static QStringList paginas(velora::report::Report& r) {
    QString error;
    auto prepared = r.prepare(&error);
    EXPECT_TRUE(prepared) << error.toStdString();
    return prepared ? velora::testing::report::pageTexts(*prepared) : QStringList();
  }
  // The world must stay declared before the fixture: members are built in this order, and f takes
  // its database from w.
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(AttendanceReport, EachEmployeeDayCarriesItsVerdictKindAndValues) {
  // Employee 2: Tuesday a vacation day in slot A, Wednesday the vacation key
  // in slot B only (neither an absence), Thursday no plan row although
  // punched.
  f.incidence(2, at(kLunes.addDays(1), 0, 0), "A", 200).incidence(2, at(kLunes.addDays(2), 0, 0), "B", 200);
  f.exec("DELETE FROM PlanAsistenciaDetalle WHERE ClavePlan = 1 AND Fecha = ?", {kLunes.addDays(3)});
  // Two durations outside a clock's range: -30 must keep its sign as "-00:30", and 1510 minutes,
  // 25 * 60 + 10, must read "25:10" instead of wrapping at 24 hours.
  f.exec("UPDATE Asistencia SET TiempoExtra = -30, TiempoExtraAutorizado = 1510 WHERE ClaveEmpleado = 1 AND "
         "RegistroEntrada = ?",
         {QDateTime(kLunes, QTime(7, 58))});
  TfraReporteAsistencia win;
  ASSERT_EQ(win.gcAsistencia->model().count(), 15);
  const struct {
    // dia counts days from Monday and n tells apart several lines of one day, as on Thursday,
    // where employee 1 has two. The vacation key in slot B changes the verdict of {2, 2} but
    // leaves its kind "Normal", while slot A changes both.
    int clave, dia, n;
    const char* status;
    const char* tipo;
  } lineas[] = {
      {1, 0, 0, "Asistencia", "Normal"}, {1, 1, 0, "Falta", "Normal"},
      {1, 2, 0, "Falta", "Normal"},      {1, 3, 0, "Sin Plan", "Normal"},
      {1, 3, 1, "Sin Plan", "Normal"},   {1, 4, 0, "Festivo Trabajado", "Festivo"},
      {1, 5, 0, "Descanso", "Descanso"}, {1, 6, 0, "Descanso Trabajado", "Descanso"},
      {2, 0, 0, "Falta", "Normal"},      {2, 1, 0, "Vacaciones", "Vacaciones"},
      {2, 2, 0, "Vacaciones", "Normal"}, {2, 4, 0, "Festivo", "Festivo"},
      {2, 6, 0, "Descanso", "Descanso"},
  };
  for (const auto& l : lineas) {
    const int r = linea(win, l.clave, kLunes.addDays(l.dia), l.n);
    // Stops here on a missing line, since -1 must not reach the cell reads below.
    ASSERT_GE(r, 0) << l.clave << " " << l.dia << " " << l.n;
    EXPECT_EQ(celda(win, r, "Status"), QString::fromUtf8(l.status)) << l.clave << " " << l.dia << " " << l.n;
    EXPECT_EQ(celda(win, r, "Tipo"), QString::fromUtf8(l.tipo)) << l.clave << " " << l.dia;
  }
  const int lunes = linea(win, 1, kLunes);
  EXPECT_EQ(celda(win, lunes, "RegistroEntrada"), "07:58");
  EXPECT_EQ(celda(win, lunes, "HorasTrabajadas"), "09:07");
  EXPECT_EQ(celda(win, lunes, "TiempoExtra"), "-00:30");
  EXPECT_EQ(celda(win, lunes, "TiempoExtraAutorizado"), "25:10");
  EXPECT_EQ(celda(win, lunes, "Entrada"), "08:00");
  // A day without a day row: no worked time, the plan's times.
  const int sinFila = linea(win, 2, kLunes);
  EXPECT_EQ(celda(win, sinFila, "HorasTrabajadas"), "");
  // The model is checked too, so that the empty text is known to come from a null and not from a
  // zero, which would print as "00:00" like the lateness below.
  EXPECT_TRUE(win.gcAsistencia->model().value(sinFila, "HorasTrabajadas").isNull());
  EXPECT_EQ(win.gcAsistencia->model().value(sinFila, "Entrada").toDateTime(), at(kLunes, 8, 0));
  EXPECT_EQ(celda(win, sinFila, "Retardo"), "00:00");
  // The Tuesday's entry alone: the exit is empty and 'N'.
  const int martes = linea(win, 1, kLunes.addDays(1));
  EXPECT_EQ(celda(win, martes, "RegistroSalida"), "");
  // trimmed() drops any padding around the stored letter.
  EXPECT_EQ(win.gcAsistencia->model().value(martes, "StatusSalida").toString().trimmed(), "N");
  EXPECT_EQ(celda(win, martes, "Retardo"), "00:20");
  // 56 columns, 8 of them hidden at start.
  const auto& columnas = win.gcAsistencia->columns();
  ASSERT_EQ(columnas.size(), 56u);
  QStringList ocultas;
  for (const auto& c : columnas)
    if (!c.visible) ocultas << c.caption;
  // The captions are gathered in column order, so this list fixes the order of the hidden columns
  // as well as their number.
  EXPECT_EQ(ocultas, (QStringList{QString::fromUtf8("Día"), "SE", "SA", "SEC", "SSC", "I. Tipo A", "I. Tipo B",
                                  "I. Tipo C"}));
}

TEST_F(AttendanceReport, TheFutureHasNoVerdictAndTodayNoAbsenceYet) {
  // Tuesday becomes today. Its entry without an exit, a "Falta" when seen from Sunday, has no
  // verdict yet; Wednesday is the future and shows "?"; Monday is over, so employee 2 is already
  // absent.
  w.now.set(QDateTime(kLunes.addDays(1), QTime(12, 0)));
  TfraReporteAsistencia win;
  EXPECT_EQ(celda(win, linea(win, 1, kLunes.addDays(1)), "Status"), "");
  EXPECT_EQ(celda(win, linea(win, 1, kLunes.addDays(2)), "Status"), "?");
  EXPECT_EQ(celda(win, linea(win, 2, kLunes), "Status"), "Falta");
}

TEST_F(AttendanceReport, ThePhotoOptionWarnsOnceCheckedAndReadsEachEmployeesActivePhoto) {
  using velora::testing::JpegBytes;
  velora::testing::EmployeeSpec e;
  for (int clave : {3, 4}) {
    e.clave = clave;
    f.employee(e);
  }
  // The number after the employee picks the active photo: 2 gives employee 1 the second image,
  // blue. For employees 2 and 3 the values 0 and 4 both end at the first image, red and green.
  // Employee 4 has bytes that are no image.
  velora::testing::InsertTerminalUser(w.db(), 1, 2, JpegBytes(Qt::red), JpegBytes(Qt::blue));
  velora::testing::InsertTerminalUser(w.db(), 2, 0, JpegBytes(Qt::red), JpegBytes(Qt::blue));
  velora::testing::InsertTerminalUser(w.db(), 3, 4, JpegBytes(Qt::green), JpegBytes(Qt::blue));
  velora::testing::InsertTerminalUser(w.db(), 4, 1, velora::testing::GarbageBytes());
  TfraReporteAsistencia win;
  win.cbIncluirFoto->click();
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].caption, "Velora");
  // The text is compared whole, including its "\n\r" line ends in that order.
  EXPECT_EQ(w.script.messages[0].text,
            QString::fromUtf8("Incluir la foto del empleado en este reporte\n\rpodrá afectar el rendimiento del "
                              "sistema y agotar la memoria.\n\r\n\rSi requiere emitir el reporte con foto, eliga "
                              "periodos cortos,\n\rfiltre por departamento o por rango de empleados"));
  win.cbIncluirFoto->click();
  EXPECT_EQ(w.script.messages.size(), 1u);  // clearing says nothing
  win.cbIncluirFoto->click();
  win.btnRefresh->click();
  // The centre pixel is compared with a margin, because JPEG does not keep colours exactly.
  const auto color = [&](int clave) {
    return velora::testing::CentreColour(QImage::fromData(win.Foto(clave).toByteArray()));
  };
  EXPECT_TRUE(velora::testing::NearColour(color(1), Qt::blue));
  EXPECT_TRUE(velora::testing::NearColour(color(2), Qt::red));
  EXPECT_TRUE(velora::testing::NearColour(color(3), Qt::green));
  EXPECT_TRUE(win.Foto(4).isNull());
  EXPECT_EQ(w.logLines().filter("Formato de foto no soportado").size(), 1);
}

TEST_F(AttendanceReport, TheTimeCardsPrintAPagePerEmployeeWithThePunchRules) {
  // Monday: in at 07:50 for 08:00 without overtime before the shift.
  f.exec("UPDATE Asistencia SET RegistroEntrada = ? WHERE RegistroEntrada = ?",
         {QDateTime(kLunes, QTime(7, 50)), QDateTime(kLunes, QTime(7, 58))});
  // Cleared for both employees here; further down only employee 1 gets it back, so the same punch
  // is printed under both rules.
  f.exec("UPDATE Empleados SET TiempoExtraAntes = 0");
  f.exec("DELETE FROM PlanAsistenciaDetalle WHERE ClavePlan = 1 AND Fecha = ?", {kLunes.addDays(2)});
  velora::testing::InsertTerminalUser(w.db(), 1, 1, velora::testing::JpegBytes(Qt::red));
  TfraReporteAsistencia win;
  const QStringList sinFoto = paginas(*win.frxTarjetaDeAsistenciaSinFoto);
  ASSERT_EQ(sinFoto.size(), 2) << sinFoto.join("\n").toStdString();
  EXPECT_TRUE(sinFoto[0].contains(QString::fromUtf8("Ana López Ruiz")));
  EXPECT_TRUE(sinFoto[1].contains(QString::fromUtf8("José Peña Núñez")));
  EXPECT_FALSE(sinFoto[0].contains(QString::fromUtf8("José")));
  EXPECT_TRUE(sinFoto[0].contains("Firma del empleado"));
  // The planned entry and exit in place of the early entry and the late
  // exit (no overtime before or after the shift); the exit of Tuesday
  // (not punched) empty; Wednesday without plan row keeps its date.
  EXPECT_TRUE(sinFoto[0].contains("lun 20 may|08:00|17:00|09:07")) << sinFoto[0].toStdString();
  // The update above rewrote only the entry, so the worked time stays 09:07 while the card prints
  // the planned 08:00.
  EXPECT_FALSE(sinFoto[0].contains("07:50"));
  EXPECT_TRUE(sinFoto[0].contains("mar 21 may|08:20|00:00|00:00|00:00|Falta")) << sinFoto[0].toStdString();
  EXPECT_TRUE(sinFoto[0].contains("mié 22 may")) << sinFoto[0].toStdString();
  EXPECT_TRUE(sinFoto[0].contains("Sin Plan"));
  // Overtime before the shift allowed: the early punch itself.
  f.exec("UPDATE Empleados SET TiempoExtraAntes = 1 WHERE ClaveEmpleado = 1");
  // The changed flag reaches the card through a new read, so the refresh must come before the next
  // preparation.
  win.btnRefresh->click();
  EXPECT_TRUE(paginas(*win.frxTarjetaDeAsistenciaSinFoto).value(0).contains("lun 20 may|07:50|17:00"));
  // With photos, after a read without the option: the photo is read then.
  QString error;
  auto conFoto = win.frxTarjetaDeAsistenciaConFoto->prepare(&error);
  ASSERT_TRUE(conFoto) << error.toStdString();
  // Only employee 1 has a photo; employee 2 still gets a page.
  EXPECT_EQ(conFoto->pageCount(), 2);
  EXPECT_FALSE(win.Foto(1).isNull());
  // The general report: a block per line, dated by the calendar.
  const QStringList general = paginas(*win.frxReport);
  ASSERT_FALSE(general.isEmpty());
  EXPECT_TRUE(general[0].contains("Reporte general de asistencia"));
  EXPECT_TRUE(general[0].contains("lunes 20 mayo 2024"));
}

}  // namespace
