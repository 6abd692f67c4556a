// The frame every attendance report shares, tried on the attendance report
// (and, for the keys and titles, on all six): period, typed dates, filter,
// focused row, failures, launcher, print keys and export titles.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "attendance/FiltrarPorPeriodo.h"
#include "attendance/Registro.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Registro.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "reports/Registro.h"
#include "reports/ReporteAsistencia.h"
#include "reports/ReporteIncidencias.h"
#include "reports/ReportesPorDia.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "platform/report/LayoutIO.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// A Monday. Six days later is Sunday 26 May 2024, which the clock shows in these tests and from
// which the log prefixes come.
const QDate kLunes(2024, 5, 20);

// Every test works on one reviewed week of attendance for two employees, with the clock on its
// last day. Windows read their period and rows on creation, so tables are changed before that or
// followed by a refresh.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    RegistraVentanasEmpleados();
    AttendanceFixture::review(f, kLunes);
    w.now.set(QDateTime(kLunes.addDays(6), QTime(12, 0)));
  }
  // An employee has a row for each day, so the keys are gathered in a set: repeats and row order
  // don't matter to the comparisons.
  static QSet<int> claves(const velora::reports::TfraReporte& win) {
    QSet<int> c;
    for (int r = 0; r < win.gcAsistencia->model().count(); ++r)
      c << win.gcAsistencia->model().value(r, "ClaveEmpleado").toInt();
    return c;
  }
  EmployeesWorld w;
  // Must stay below w. Members are initialised in declaration order, and this one takes its
  // database from w.
  AttendanceFixture f{w.db()};
};

TEST_F(Frame, TodaysWeeklyPeriodGivesTheDatesAndTypedDatesTakeEffectAtTheNextRefresh) {
  TfraReporteAsistencia win;
  EXPECT_EQ(win.windowTitle(), "Reporte de Asistencia");
  EXPECT_EQ(win.NumPeriodo, 21);
  EXPECT_EQ(win.lblPeriodo->text(), QString::fromUtf8("Período: 21 Semanal"));
  EXPECT_EQ(win.dtFechaINI->date(), kLunes);
  EXPECT_EQ(win.dtFechaFIN->date(), kLunes.addDays(6));
  EXPECT_EQ(win.gcAsistencia->model().count(), 15);  // two employees, a week; Thursday has two day rows
  win.dtFechaINI->setDate(kLunes.addDays(6));
  // Typing a date empties the label at once, but the period number and the 15 rows stay as they
  // were until the refresh.
  EXPECT_EQ(win.lblPeriodo->text(), "");
  EXPECT_EQ(win.NumPeriodo, 21);
  EXPECT_EQ(win.gcAsistencia->model().count(), 15);
  win.Action1->trigger();
  // The range is now Sunday to Sunday, one row for each of the two employees.
  EXPECT_EQ(win.gcAsistencia->model().count(), 2);
  EXPECT_EQ(win.Action1->shortcut(), QKeySequence(Qt::Key_F5));
  // No override cursor may be left on the application's stack once the refresh is over.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Frame, WithoutAWeeklyPeriodNothingIsReadUntilOneIsPicked) {
  f.exec("DELETE FROM Periodos");
  // The only period left has TipoPeriodo 1 and lasts fourteen days. It covers today, yet it isn't
  // weekly and so must not be taken.
  f.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES (GEN_ID(ID_Periodo, 1), ?, ?, "
         "1, 7)",
         {QDateTime(kLunes, QTime(0, 0)), QDateTime(kLunes.addDays(13), QTime(0, 0))});
  TfraReporteAsistencia win;
  EXPECT_EQ(win.NumPeriodo, 0);
  EXPECT_EQ(win.lblPeriodo->text(), QString::fromUtf8("Período: 0 Semanal"));
  // With no period to give the dates, today is used.
  EXPECT_EQ(win.dtFechaINI->date(), kLunes.addDays(6));
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  win.Action1->trigger();
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  // A line says what is missing and where to get it.
  EXPECT_FALSE(win.lblSinPeriodo->isHidden());
  EXPECT_TRUE(win.lblSinPeriodo->text().contains("\"Filtrar por periodo\""));
  EXPECT_TRUE(win.lblSinPeriodo->text().contains("\"Definir Periodos\""));
  // The picker opens on the window's name, the first period type and the
  // year of the dates on screen; its hand-over then gives the rows.
  win.dtFechaINI->setDate(QDate(2023, 12, 25));
  QString opcion;
  int anio = 0;
  // Has to be in place before the click, which opens the dialog. The handler plays the picker's
  // part and hands dates and period over to the window itself.
  w.modal.onShow([&](QDialog& d) {
    EXPECT_EQ(d.objectName(), "frmFiltrarPorPeriodo");
    if (auto* h = dynamic_cast<velora::ui::HandOffDialog*>(&d)) opcion = h->Opcion;
    if (auto* p = dynamic_cast<TfrmFiltrarPorPeriodo*>(&d)) anio = p->edAnio->value();
    // Monday and Tuesday for two employees make the 4 rows expected below.
    win.PonFechasPeriodo(at(kLunes, 0, 0), at(kLunes.addDays(1), 0, 0));
    win.PonPeriodo(21, QString::fromUtf8("Período: 21 Semanal"));
    return int(QDialog::Accepted);
  });
  win.btnFiltarPeriodos->click();
  EXPECT_EQ(opcion, "ReporteAsistencia");
  EXPECT_EQ(anio, 2023);
  EXPECT_EQ(win.lblPeriodo->text(), QString::fromUtf8("Período: 21 Semanal"));
  EXPECT_EQ(win.gcAsistencia->model().count(), 4);
  EXPECT_TRUE(win.lblSinPeriodo->isHidden());
}

TEST_F(Frame, AFailedReadOfThePeriodsIsLoggedAndLeavesNoPeriod) {
  velora::testing::DropTable(w.db(), "Periodos");
  TfraReporteAsistencia win;
  EXPECT_EQ(win.NumPeriodo, 0);
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  // This line carries "Control de Asistencia", not the window's own title, and names the table,
  // which tells it from a failed read of the report's rows.
  EXPECT_TRUE(log[0].startsWith(QString("2024/05/26 12:00:00") +
                                "|Control de Asistencia|Error al leer la tabla Periodos|Error: |"))
      << log[0].toStdString();
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(Frame, TheEmployeeFilterNarrowsTheStatement) {
  // These go in before the window is created, so its first read already has all five keys.
  for (int clave : {3, 4, 5}) {
    velora::testing::EmployeeSpec e;
    e.clave = clave;
    f.employee(e);
  }
  TfraReporteAsistencia win;
  EXPECT_EQ(claves(win), (QSet<int>{1, 2, 3, 4, 5}));
  // The key alone counts once it is given.
  win.filtro = {5, 1, 2, QStringLiteral("nadie"), 9, 9, 9, 9, 9};
  win.btnRefresh->click();
  EXPECT_EQ(claves(win), QSet<int>{5});
  // The name without regard to case or the blanks around it.
  win.filtro = {};
  // The Ñ checks that case is ignored outside plain ASCII as well.
  win.filtro.fNombre = QString::fromUtf8("  PeÑa ");
  win.btnRefresh->click();
  EXPECT_EQ(claves(win), QSet<int>{2});
  // The location filter opens with the key emptied; cancelled, the rest stays.
  win.filtro.fClaveEmpleado = 1;
  w.modal.onShow([](QDialog&) { return int(QDialog::Rejected); });
  win.btnFiltrarUbicacion->click();
  EXPECT_EQ(win.filtro.fClaveEmpleado, 0);
  EXPECT_EQ(claves(win), QSet<int>{2});
}

TEST_F(Frame, TheFocusedRowStaysAfterARefresh) {
  TfraReporteAsistencia win;
  win.gcAsistencia->setFocusedRecord(6);
  win.Action1->trigger();
  EXPECT_EQ(win.gcAsistencia->focusedRecord(), 6);
  // focusedRecord counts from 0 and xRecNo from 1, so record 6 is number 7.
  EXPECT_EQ(win.xRecNo, 7);
}

TEST_F(Frame, AFailedReadLogsOneLineAndLeavesTheGridEmptyWithoutABox) {
  TfraReporteAsistencia win;
  // Without rows to begin with, the empty grid below would prove nothing about the failure.
  ASSERT_GT(win.gcAsistencia->model().count(), 0);
  // The report's statement reads the holidays, so the refresh fails while the period found at
  // creation is still there.
  velora::testing::DropTable(w.db(), "Festivos");
  win.btnRefresh->click();
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  EXPECT_TRUE(w.script.messages.empty());
  // The cursor has to be restored on the failing path too.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  EXPECT_TRUE(log[0].startsWith(QString("2024/05/26 12:00:00") + "|Reporte de Asistencia|Error al leer la tabla|Error: |"))
      << log[0].toStdString();
  // Something must follow the last bar: the prefix alone would mean that the reason for the
  // failure was lost.
  EXPECT_GT(log[0].size(), (QString("2024/05/26 12:00:00") + "|Reporte de Asistencia|Error al leer la tabla|Error: |").size());
}

TEST_F(Frame, AFailedConnectionAtCreationLeavesTheWindowEmptyAndRefreshesRetry) {
  // BaseDeDatos is a global that decides which file is opened, so its value is kept to bring the
  // connection back later.
  const QString database = BaseDeDatos;
  BaseDeDatos = w.env.programFolder() + "DB/NoExiste.fdb";
  TfraReporteAsistencia win;
  EXPECT_EQ(win.NumPeriodo, 0);
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_TRUE(w.script.messages[0].text.startsWith("Error al conectarse a la DB: "));
  BaseDeDatos = database;
  // A window whose period number is 0 reads nothing on refresh. The number is set by hand here so
  // that the retry gets as far as the rows.
  win.PonPeriodo(21, QString());
  win.Action1->trigger();
  EXPECT_EQ(win.gcAsistencia->model().count(), 2);  // today's dates
}

// What is expected of one report window. crea returns a new object without a parent, and the
// caller must take ownership of it.
struct Ventana {
  const char* clase;
  int opcion;
  // In the order in which the "Original" items turn up in the print menu, since the two are
  // matched by position.
  std::vector<int> claves;
  const char* titulo;
  std::function<velora::reports::TfraReporte*()> crea;
};

std::vector<Ventana> ventanas() {
  return {
      {"TfraReporteAsistencia", 10, {-4, -5, -6}, "Velora Reporte de Asistencia", [] { return new TfraReporteAsistencia; }},
      {"TfraReportePuntualidad", 12, {-7}, "Velora Reporte de Puntualidad", [] { return new TfraReportePuntualidad; }},
      {"TfraReporteTiempoExtra", 13, {-8}, "Velora Reporte de Tiempo Extra", [] { return new TfraReporteTiempoExtra; }},
      {"TfraReporteTiempoLaborado", 14, {-14}, "Velora Reporte de Tiempo Laborado",
       [] { return new TfraReporteTiempoLaborado; }},
      {"TfraReporteIncidencias", 15, {-13}, "Velora Reporte de Incidencias", [] { return new TfraReporteIncidencias; }},
      {"TfraReporteDiasIncompletos", 17, {-29}, "Velora Reporte de Dás Incompletos",
       [] { return new TfraReporteDiasIncompletos; }},
  };
}

TEST_F(Frame, TheLauncherOpensEachWindowUnderItsOption) {
  // Fills the launcher's commands, so it must run before they are searched.
  RegistraVentanasReportes();
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.clase);
    const velora::launcher::Command* comando = nullptr;
    for (const velora::launcher::Command& c : velora::launcher::commands())
      if (QLatin1String(c.className) == QLatin1String(v.clase)) comando = &c;
    ASSERT_NE(comando, nullptr);
    EXPECT_EQ(comando->option, v.opcion);
    // Created without a parent, so the pointer here owns the window and destroys it before the
    // next one is opened.
    std::unique_ptr<QWidget> win(velora::launcher::createWindow(*comando, nullptr));
    ASSERT_NE(dynamic_cast<velora::reports::TfraReporte*>(win.get()), nullptr);
  }
}

TEST_F(Frame, EachPrintItemWorksOnItsWindowsKeyAndEachExportOnItsTitle) {
  const auto guardados = [&] {
    QList<int> k;
    for (const QVariantList& r : w.rows("SELECT ClaveReporte FROM Reportes ORDER BY ClaveReporte DESC")) k << r[0].toInt();
    return k;
  };
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.clase);
    // Each window starts again from all eight keys used by the six reports, so deleting another
    // report's layout would show.
    w.exec("DELETE FROM Reportes");
    for (int k : {-4, -5, -6, -7, -8, -13, -14, -29})
      w.exec(QStringLiteral("INSERT INTO Reportes (ClaveReporte, Reporte) VALUES (%1, 'x')").arg(k));
    std::unique_ptr<velora::reports::TfraReporte> win(v.crea());
    // Column filters in the attendance report alone; no header sorting.
    EXPECT_EQ(win->gcAsistencia->userFilter(), v.opcion == 10);
    EXPECT_FALSE(win->gcAsistencia->userSort());
    // "Original" of each layout removes that layout's key alone.
    QList<int> quedan = guardados();
    // findChildren searches recursively and so reaches items inside submenus, which actions()
    // would not list.
    const QList<QAction*> originales = win->PopupMenuImprimir->findChildren<QAction*>();
    std::vector<QAction*> items;
    for (QAction* a : originales)
      if (a->text() == "Original") items.push_back(a);
    // Guards the indexing of v.claves below: one "Original" for each key, three in the attendance
    // report.
    ASSERT_EQ(items.size(), v.claves.size());
    for (size_t i = 0; i < items.size(); ++i) {
      items[i]->trigger();
      // Taking out one key keeps the others in order, so the list still compares directly with the
      // descending query.
      quedan.removeOne(v.claves[i]);
      EXPECT_EQ(guardados(), quedan);
    }
    w.script.fileDialogs.clear();
    for (QToolButton* b : {win->btnExportaExcel, win->btnExportaXLM, win->btnExportaTXT, win->btnExportaHTML}) b->click();
    ASSERT_EQ(w.script.fileDialogs.size(), 4u);
    for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, QString::fromUtf8(v.titulo));
  }
}

// Printed column captions are whole: "Clave Empleado", "Status Puntualidad"
// and every other fixed text of every built-in layout fit their boxes.
TEST(PrintedCaptions, EveryFixedCaptionOfTheBuiltInLayoutsFitsItsBox) {
  const QStringList nombres = QDir(QStringLiteral(":/reports")).entryList({QStringLiteral("*.vrl")}, QDir::Files);
  // If the resources weren't linked in, the list would be empty and the loop would pass without
  // checking a single layout.
  EXPECT_TRUE(nombres.contains(QStringLiteral("ResumenPuntualidad.vrl"))) << nombres.join(' ').toStdString();
  for (const QString& nombre : nombres) {
    QString error;
    const auto layout = velora::report::readLayoutFile(QStringLiteral(":/reports/") + nombre, &error);
    ASSERT_TRUE(layout.has_value()) << nombre.toStdString() << ": " << error.toStdString();
    // Comparing with an empty list, and not just counting, makes a failure print the captions that
    // are cut.
    EXPECT_EQ(velora::testing::report::cutCaptions(*layout), QStringList()) << nombre.toStdString();
  }
}

}  // namespace
