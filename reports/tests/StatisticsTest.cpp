// The statistics window on a real database: periods at their edges, what
// each measure counts, the scopes and their lookups, the chart and its menu,
// and a failed run.
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "employees/SeleccionarEmpleados.h"
#include "core/MainVelora.h"
#include "employees/Registro.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "reports/Estadisticas.h"
#include "reports/GraficaEstadisticas.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::DayRowSpec;
using velora::testing::EmployeesWorld;
namespace est = velora::reports::estadisticas;

// SetUp sets the clock to noon of this day, so "before today" ends on 14 June 2024 and the window
// opens on the year 2024.
const QDate kHoy(2024, 6, 15);

// Three employees on plan 1 (shift 1, Normal): 1 in department, position and
// branch 2; 2 in 5, 5, 5; 3 in department 2, position and branch 5.
class Statistics : public ::testing::Test {
 protected:
  // A failed ASSERT in here also keeps gtest from running the test body, so no test goes on
  // without the connection, the plan or the employees.
  void SetUp() override {
    RegistraVentanasEmpleados();
    w.now.set(QDateTime(kHoy, QTime(12, 0)));
    // The window relies on the main connection being open, as after the login.
    ASSERT_TRUE(w.main->ConnectDB());
    f.shift({});
    f.plan(1);
    velora::testing::InsertCatalogues(w.db());
    // The three sets differ so that a total tells which key filtered it: department 2 is employees
    // 1 and 3, position 5 is 2 and 3, and position 2 or branch 2 is employee 1 alone.
    const int lugares[3][3] = {{2, 2, 2}, {5, 5, 5}, {2, 5, 5}};
    for (int clave = 1; clave <= 3; ++clave) {
      velora::testing::EmployeeSpec e;
      e.clave = clave;
      // The surnames carry the key, which lets the lookup test expect "Empleado 2 P2 M2" for
      // employee 2.
      e.apellidoPaterno = QStringLiteral("P%1").arg(clave);
      e.apellidoMaterno = QStringLiteral("M%1").arg(clave);
      f.employee(e);
      const int* l = lugares[clave - 1];
      f.exec("UPDATE Empleados SET ClaveDepartamento = ?, ClavePuesto = ?, ClaveSucursal = ? WHERE ClaveEmpleado = ?",
             {l[0], l[1], l[2], clave});
    }
  }
  // A late arrival: entry punched 20 minutes after its tolerance of 10.
  void tarde(int empleado, const QDate& d) {
    // retardo holds the whole 30 minutes, tolerance included. The row has no exit punch, so the
    // late arrival has to count on a day that is not complete.
    DayRowSpec r(empleado, d);
    r.registroEntrada = QTime(8, 30);
    r.retardo = 30;
    f.dayRow(r);
  }
  // The enum values serve as combo box indexes, so the enums and the items must keep the same
  // order. The page and the loaded key stay as the caller left them: set both before calling,
  // since the click at the end starts the run.
  void corre(TfrmEstadisticas& win, est::Medida m, est::Periodo p, int anio = 2024) {
    win.seAnio->setValue(anio);
    win.cbTipoIncidencia->setCurrentIndex(int(m));
    win.cbPeriodo->setCurrentIndex(int(p));
    win.btnRefresh->click();
  }
  // Reads the number in the model, not the formatted cell. Row 0 is the first period, and the row
  // after the last period is the total, so a monthly table has its total in row 12.
  static double valor(const TfrmEstadisticas& win, int fila) {
    return win.cxIncidencias->model().value(fila, "Valor").toDouble();
  }
  static double porCien(const TfrmEstadisticas& win, int fila) {
    return win.cxIncidencias->model().value(fila, "PorCien").toDouble();
  }
  static int incidencias(const TfrmEstadisticas& win, int fila) {
    return win.cxIncidencias->model().value(fila, "Incidencias").toInt();
  }
  // Gives null for a chart without series and also when the first series is of another type, so
  // check that the run drew something before using the result.
  static QStackedBarSeries* serie(const TfrmEstadisticas& win) {
    const auto s = win.ChartIncidencias->chart()->series();
    return s.isEmpty() ? nullptr : qobject_cast<QStackedBarSeries*>(s.front());
  }
  EmployeesWorld w;
  // Takes its database from w and so must stay declared after it: members are built in order of
  // declaration and destroyed in reverse.
  AttendanceFixture f{w.db()};
};

// The year is the calendar year of the date while the week is its ISO week, and the two can
// disagree. 1 January 2021 lands in row 52 (week 53) of 2021, and 31 December 2019 in row 0 (week
// 1) of 2019. The 15th of March closes fortnight 5, row 4, and the 16th opens fortnight 6, row 5.
TEST_F(Statistics, EveryDateFallsInItsPeriodAtTheEdges) {
  tarde(1, QDate(2024, 3, 15));
  tarde(1, QDate(2024, 3, 16));
  tarde(2, QDate(2021, 1, 1));    // ISO week 53 of 2020
  tarde(2, QDate(2019, 12, 31));  // ISO week 1 of 2020
  const struct {
    int anio;
    est::Periodo periodo;
    std::vector<std::pair<int, double>> filas;  // row (from 0) -> count; every other row 0
  } casos[] = {
      {2024, est::Periodo::Mensual, {{2, 2}}},
      {2024, est::Periodo::Quincenal, {{4, 1}, {5, 1}}},
      {2021, est::Periodo::Semanal, {{52, 1}}},
      {2019, est::Periodo::Semanal, {{0, 1}}},
  };
  // One window serves every case, so a run must also replace the rows that the run before it left,
  // whatever their number.
  TfrmEstadisticas win;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.anio * 10 + int(c.periodo));
    corre(win, est::Medida::Retardos, c.periodo, c.anio);
    const int n = est::NumeroDePeriodos(c.periodo);
    // Fatal on purpose: the reads below index rows up to n, the total.
    ASSERT_EQ(win.cxIncidencias->model().count(), n + 1);
    double total = 0;
    for (int i = 0; i < n; ++i) {
      double esperado = 0;
      for (const auto& [fila, cuenta] : c.filas)
        if (fila == i) esperado = cuenta;
      EXPECT_DOUBLE_EQ(valor(win, i), esperado) << i;
      total += esperado;
    }
    EXPECT_DOUBLE_EQ(valor(win, n), total);
    EXPECT_DOUBLE_EQ(porCien(win, n), 100);
  }
  // The last case ran by weeks, and the caption has to follow the layout of that run.
  EXPECT_EQ(win.cxIncidencias->columns()[0].caption, "Semana");
}

TEST_F(Statistics, AbsencesCountPlanDaysBeforeTodayAndIncidencesTheWholeYearButVacations) {
  // All three employees share plan 1, so these days are planned for each. Employee 1 is absent on
  // the 10th, twice on the 13th and on the 14th, which makes 4; employees 2 and 3 miss the 10th,
  // 11th, 13th and 14th, 4 each: 12 in all. The range runs past today so that the 15th and 16th
  // would show up if the date limit slipped.
  f.planDays(1, QDate(2024, 6, 10), QDate(2024, 6, 16), 1);
  f.holiday(QDate(2024, 6, 12));
  DayRowSpec trabajado(1, QDate(2024, 6, 11));
  trabajado.registroEntrada = QTime(8, 0);
  trabajado.registroSalida = QTime(17, 0);
  f.dayRow(trabajado);
  f.dayRow(DayRowSpec(1, QDate(2024, 6, 13)));  // two day rows unpunched: two absences
  f.dayRow(DayRowSpec(1, QDate(2024, 6, 13)));
  f.incidenceType(13, 3);  // 200, the vacation incidence, comes with the database
  f.incidence(1, velora::testing::at(QDate(2024, 6, 3), 0, 0), "A", 13);
  f.incidence(1, velora::testing::at(QDate(2024, 11, 20), 0, 0), "A", 13);  // later in the year: counted
  f.incidence(1, velora::testing::at(QDate(2024, 6, 4), 0, 0), "A", 200);   // vacation: never
  f.incidence(2, velora::testing::at(QDate(2023, 6, 4), 0, 0), "A", 13);    // another year
  TfrmEstadisticas win;
  corre(win, est::Medida::Faltas, est::Periodo::Mensual);
  // Days 10, 11, 13 and 14 for three employees; 1 worked the 11th and has
  // two rows on the 13th. The holiday, today and tomorrow do not count.
  EXPECT_DOUBLE_EQ(valor(win, 5), 12);
  // Of the two incidences of employee 1 in June only the one on the 3rd counts. Row 10 is
  // November, after today: unlike absences, incidences are not cut off at the current date.
  EXPECT_EQ(incidencias(win, 5), 1);
  EXPECT_EQ(incidencias(win, 10), 1);
  EXPECT_DOUBLE_EQ(valor(win, 12), 12);
  EXPECT_DOUBLE_EQ(porCien(win, 12), 100);
  EXPECT_DOUBLE_EQ(porCien(win, 5), 100);
  EXPECT_EQ(incidencias(win, 12), 2);
  // The same for employee 1, and for department 2 (employees 1 and 3).
  win.TraeEmpleado(1);
  // The expectations read the table of a run, so each change of key is followed by a new one.
  win.btnRefresh->click();
  EXPECT_DOUBLE_EQ(valor(win, 12), 4);
  EXPECT_EQ(incidencias(win, 12), 2);
  // Employee 1 is still loaded from the general page but must not narrow this one: department 2
  // gives 4 + 4 = 8. Department 5 holds employee 2 alone, with 4 absences and no incidence,
  // because his is from 2023.
  win.cxPageControl->setCurrentWidget(win.tsPorDepartamento);
  win.TraeDepartamento(2);
  win.btnRefresh->click();
  EXPECT_DOUBLE_EQ(valor(win, 12), 8);
  EXPECT_EQ(incidencias(win, 12), 2);
  win.TraeDepartamento(5);
  win.btnRefresh->click();
  EXPECT_DOUBLE_EQ(valor(win, 12), 4);
  EXPECT_EQ(incidencias(win, 12), 0);
}

TEST_F(Statistics, AnAbsenceIsADayWhoseVerdictIsFaltaNotAVacationNorAJustifiedDay) {
  // Employee 1's working week before today, no day of it punched whole.
  f.planDays(1, QDate(2024, 6, 3), QDate(2024, 6, 7), 1);
  // The types have to exist before the incidences that refer to them; type 200 is already in the
  // database.
  f.incidenceType(10, 0).incidenceType(11, 1).incidenceType(13, 3);
  f.incidence(1, velora::testing::at(QDate(2024, 6, 3), 0, 0), "A", 200);  // vacation
  f.incidence(1, velora::testing::at(QDate(2024, 6, 4), 0, 0), "B", 10);   // paid permission
  f.incidence(1, velora::testing::at(QDate(2024, 6, 5), 0, 0), "A", 13);   // absence
  // Neither half is enough by itself: the row lacks the entry, and the incidence of type 11
  // entered below justifies it. Together they keep the 6th out of the absences.
  DayRowSpec salida(1, QDate(2024, 6, 6));                                  // entry justified, exit punched
  salida.registroSalida = QTime(17, 0);
  f.dayRow(salida);
  f.incidence(1, velora::testing::at(QDate(2024, 6, 6), 0, 0), "C", 11);
  TfrmEstadisticas win;
  win.TraeEmpleado(1);
  corre(win, est::Medida::Faltas, est::Periodo::Mensual);
  // The 5th and the unjustified 7th.
  EXPECT_DOUBLE_EQ(valor(win, 5), 2);
  EXPECT_DOUBLE_EQ(valor(win, 12), 2);
  // The incidence column follows its own rule and takes justified days too: the 4th, 5th and 6th
  // count, and just the vacation on the 3rd is left out.
  EXPECT_EQ(incidencias(win, 12), 3);
}

TEST_F(Statistics, MinuteMeasuresAreHoursAndLatenessCountsTheSameInEveryLayoutAndScope) {
  // Yesterday counts; today and tomorrow do not.
  for (const QDate& d : {kHoy.addDays(-1), kHoy, kHoy.addDays(1)}) {
    // All three rows are punched whole, so the date alone decides. With today let in, June would
    // read 3 hours instead of 1.5, and with tomorrow as well, 4.5.
    DayRowSpec r(1, d);
    r.registroEntrada = QTime(8, 0);
    r.registroSalida = QTime(17, 0);
    r.minutosTrabajados = 90;
    r.tiempoExtraAutorizado = 45;
    f.dayRow(r);
  }
  // The exit unpunched: lateness counts, worked time and overtime do not.
  DayRowSpec r(1, QDate(2024, 3, 4));
  r.registroEntrada = QTime(8, 30);
  r.retardo = 30;
  // Large enough to stand out: if this day without an exit were counted, the total would be 11.5
  // hours rather than 1.5.
  r.minutosTrabajados = 600;
  f.dayRow(r);
  TfrmEstadisticas win;
  corre(win, est::Medida::HorasDeLabor, est::Periodo::Mensual);
  EXPECT_EQ(win.cxIncidencias->model().value(5, "Valor").toDouble(), 1.5);
  // The grid shows the hours as a decimal number with two places, not as hours and minutes: 90
  // minutes are "1.50".
  EXPECT_EQ(win.cxIncidencias->cellText(5, 1), "1.50");
  EXPECT_DOUBLE_EQ(porCien(win, 5), 100);
  EXPECT_DOUBLE_EQ(valor(win, 12), 1.5);
  EXPECT_EQ(incidencias(win, 12), 0);
  corre(win, est::Medida::TiempoExtra, est::Periodo::Mensual);
  // 45 authorised minutes out of 60; the day in March has none and adds nothing.
  EXPECT_DOUBLE_EQ(valor(win, 5), 0.75);
  for (est::Periodo p : {est::Periodo::Mensual, est::Periodo::Quincenal, est::Periodo::Semanal}) {
    for (QWidget* pagina : {win.tsGeneral, win.tsPorPuesto, win.tsPorSucursal}) {
      // Packs the layout and the page index into one number, so that a failure names its
      // combination.
      SCOPED_TRACE(int(p) * 10 + win.cxPageControl->indexOf(pagina));
      win.cxPageControl->setCurrentWidget(pagina);
      // Position 2 and branch 2 both hold employee 1 alone, so the 30 minutes of 4 March must give
      // 0.5 hours on each page and in each layout.
      if (pagina == win.tsPorPuesto) win.TraePuesto(2);
      if (pagina == win.tsPorSucursal) win.TraeSucursal(2);
      corre(win, est::Medida::TiempoEnRetardos, p);
      EXPECT_DOUBLE_EQ(valor(win, est::NumeroDePeriodos(p)), 0.5);
    }
  }
  // An empty year: minute totals at 100 %, counts at 0.
  win.cxPageControl->setCurrentWidget(win.tsGeneral);
  corre(win, est::Medida::TiempoExtra, est::Periodo::Mensual, 2020);
  EXPECT_DOUBLE_EQ(valor(win, 12), 0);
  EXPECT_DOUBLE_EQ(porCien(win, 12), 100);
  corre(win, est::Medida::Retardos, est::Periodo::Mensual, 2020);
  EXPECT_DOUBLE_EQ(porCien(win, 12), 0);
  // A year without data still draws its series, with bars of 0. A missing series is what a refused
  // or failed run leaves.
  ASSERT_NE(serie(win), nullptr);
  for (QBarSet* s : serie(win)->barSets()) EXPECT_EQ(s->sum(), 0);
}

TEST_F(Statistics, EachScopeAsksForItsKeyAndLooksItsKeysUp) {
  TfrmEstadisticas win;
  EXPECT_EQ(win.windowTitle(), QString::fromUtf8("Estadísticas"));
  EXPECT_EQ(win.seAnio->value(), 2024);
  EXPECT_EQ(win.cxPageControl->currentWidget(), win.tsGeneral);
  const struct {
    QWidget* pagina;
    const char* mensaje;
  } paginas[] = {{win.tsPorDepartamento, "Seleccione un departamento"},
                 {win.tsPorPuesto, "Seleccione un puesto"},
                 {win.tsPorSucursal, "Seleccione una Sucursal"}};
  for (const auto& p : paginas) {
    // Emptied on each pass, because the comparison below is with the full list: exactly one
    // message, for this page.
    w.script.messages.clear();
    win.cxPageControl->setCurrentWidget(p.pagina);
    win.btnRefresh->click();
    EXPECT_EQ(w.script.texts(), QStringList{QString::fromUtf8(p.mensaje)});
    // Without a key the run stops at the message, so nothing may be drawn.
    EXPECT_TRUE(win.ChartIncidencias->chart()->series().isEmpty());
  }
  // Key 0 by Enter: refused, nothing changed.
  w.script.messages.clear();
  win.cxPageControl->setCurrentWidget(win.tsPorPuesto);
  win.puesto.edClave->setText("0");
  // setText does not emit returnPressed, so the Enter key has to be simulated by hand.
  emit win.puesto.edClave->returnPressed();
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "La clave no puede ser cero");
  EXPECT_EQ(w.script.messages[0].caption, "Velora");
  // Found, then unknown: the key label empties too and the next run asks again.
  win.puesto.edClave->setText("5");
  emit win.puesto.edClave->returnPressed();
  EXPECT_EQ(win.puesto.lblClave->text(), "5");
  // The description is written with a blank in front, to stand apart from the key label before it.
  EXPECT_TRUE(win.puesto.lblDescripcion->text().startsWith(' '));
  w.script.messages.clear();
  // An unknown position drops the 5 that was loaded, which is why the next run asks for a position
  // instead of using the old key. The employee lookup further down behaves the other way round.
  win.TraePuesto(9);
  EXPECT_EQ(w.script.texts(), QStringList{"La clave de puesto 9 no ha sido registrada"});
  EXPECT_EQ(win.puesto.lblClave->text(), "");
  EXPECT_EQ(win.puesto.lblDescripcion->text(), "");
  win.btnRefresh->click();
  EXPECT_EQ(w.script.texts().last(), "Seleccione un puesto");
  // The employee: unknown keeps the labels; the pick list loads and sets the key.
  win.TraeEmpleado(2);
  EXPECT_EQ(win.empleado.lblDescripcion->text(), "Empleado 2 P2 M2");
  w.script.messages.clear();
  win.TraeEmpleado(77);
  EXPECT_EQ(w.script.texts(), QStringList{"La clave de Empleado 77 no ha sido registrada"});
  // Still the employee found before: key 77 leaves the earlier choice in place.
  EXPECT_EQ(win.empleado.lblClave->text(), "2");
  QString opcion;
  // Plays the user inside the modal dialog that the click below opens. It must be installed before
  // that click, and it rejects a dialog of another class so that the test fails on its
  // expectations.
  w.modal.onShow([&](QDialog& d) {
    auto* lista = dynamic_cast<TfrmSeleccionarEmpleados*>(&d);
    if (!lista) return int(QDialog::Rejected);
    opcion = lista->Opcion;
    // The order matters: the data must be loaded before the rows can be searched, and the row
    // focused before the double click, which takes the focused record and sets the dialog's
    // result.
    lista->OpenData();
    for (int r = 0; r < lista->cxGrid->model().count(); ++r)
      if (lista->cxGrid->model().value(r, "ClaveEmpleado").toInt() == 3) lista->cxGrid->setFocusedRecord(r);
    lista->cxGridDblClick();
    return lista->result();
  });
  win.empleado.btnSeleccionar->click();
  EXPECT_EQ(opcion, "Estadisticas");
  // The picked key must reach both the member that filters the run and the label the user sees.
  EXPECT_EQ(win.fClaveEmpleado, 3);
  EXPECT_EQ(win.empleado.lblClave->text(), "3");
}

// Each employee is late once, so the total is simply the number of employees the run covers: 1,
// then 2, then 3.
TEST_F(Statistics, AnEmployeeLoadedOnTheGeneralPageCountsThereAlone) {
  tarde(1, QDate(2024, 2, 1));
  tarde(2, QDate(2024, 2, 2));
  tarde(3, QDate(2024, 2, 3));
  TfrmEstadisticas win;
  win.TraeEmpleado(2);
  corre(win, est::Medida::Retardos, est::Periodo::Mensual);
  EXPECT_EQ(win.fClaveEmpleado, 2);
  EXPECT_DOUBLE_EQ(valor(win, 12), 1);
  // The employee filter belongs to the general page. If it also applied here, position 5 would
  // give 1 instead of 2.
  win.cxPageControl->setCurrentWidget(win.tsPorPuesto);
  win.TraePuesto(5);
  win.btnRefresh->click();
  EXPECT_DOUBLE_EQ(valor(win, 12), 2);  // employees 2 and 3
  // A new pick starts without an employee: the whole company.
  win.cxPageControl->setCurrentWidget(win.tsGeneral);
  win.btnFiltrarPorEmpleado->click();  // cancelled by the script
  win.btnRefresh->click();
  // Pressing the button drops the loaded employee even though the dialog is cancelled; key 0
  // stands for no employee filter.
  EXPECT_EQ(win.fClaveEmpleado, 0);
  EXPECT_DOUBLE_EQ(valor(win, 12), 3);
}

TEST_F(Statistics, TheChartHasABarPerPeriodAndItsMenuCopiesSavesAndToggles) {
  tarde(1, QDate(2024, 2, 1));
  TfrmEstadisticas win;
  // Gives the window a definite size, since the saved and the copied image are compared with the
  // size of the chart.
  win.resize(1000, 700);
  EXPECT_TRUE(win.ChartIncidencias->chart()->series().isEmpty());
  // Weekly comes last on purpose: the checks on week 5 and on the title after the loop read the
  // chart of that run.
  for (est::Periodo p : {est::Periodo::Mensual, est::Periodo::Quincenal, est::Periodo::Semanal}) {
    corre(win, est::Medida::Retardos, p);
    ASSERT_EQ(win.ChartIncidencias->chart()->series().size(), 1);
    const auto sets = serie(win)->barSets();
    ASSERT_EQ(int(sets.size()), est::NumeroDePeriodos(p));
    for (qsizetype i = 0; i < sets.size(); ++i) {
      // Bars are labelled by their number from 1, not by the period's name, and the colour is
      // asked for by that same number.
      EXPECT_EQ(sets[i]->label(), QString::number(i + 1));
      EXPECT_EQ(sets[i]->color(), velora::reports::GraficaEstadisticas::ColorDeBarra(int(i) + 1));
    }
  }
  // Each period is a bar set of its own with its value at its own position, so set 4 holds the
  // count at index 4. 1 February 2024 falls in ISO week 5.
  EXPECT_EQ(serie(win)->barSets()[4]->at(4), 1);  // week 5
  EXPECT_EQ(win.ChartIncidencias->Titulo(), (QStringList{QString::fromUtf8("Número de retardos "), " (Semanal) "}));
  EXPECT_NE(velora::reports::GraficaEstadisticas::ColorDeBarra(1), velora::reports::GraficaEstadisticas::ColorDeBarra(2));

  // "Guardar como...": a bitmap of the chart's size; cancelled, no file.
  QTemporaryDir dir;
  const QString ruta = dir.filePath("grafica.bmp");
  // The answer must be queued before the trigger, because the file dialog runs inside it.
  w.script.chooseFile(ruta);
  win.ChartIncidencias->mnuGuardarComo->trigger();
  ASSERT_EQ(w.script.fileDialogs.size(), 1u);
  EXPECT_EQ(w.script.fileDialogs[0].filter, "Bitmaps (*.bmp)");
  QFile bmp(ruta);
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  // A bitmap file starts with these two letters, so the content is checked and not just the
  // extension.
  EXPECT_EQ(bmp.read(2), "BM");
  EXPECT_EQ(QImage(ruta).size(), win.ChartIncidencias->size());
  w.script.chooseFile("");
  win.ChartIncidencias->mnuGuardarComo->trigger();
  // An empty path means the dialog was cancelled; the folder must still hold the first file alone.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"grafica.bmp"});
  // A folder that is not there: the writer's message, no file.
  w.script.messages.clear();
  w.script.chooseFile(dir.filePath("no/existe.bmp"));
  // Called directly rather than through the menu, because the action cannot hand back the result.
  EXPECT_FALSE(win.ChartIncidencias->GuardarComo());
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_FALSE(w.script.messages[0].text.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("no/existe.bmp")));

  // Cleared first, so that an image found afterwards can only come from this copy.
  QApplication::clipboard()->clear();
  win.ChartIncidencias->mnuCopiar->trigger();
  EXPECT_EQ(QApplication::clipboard()->image().size(), win.ChartIncidencias->size());

  // Both checked at the start, as the chart shows; a click toggles mark and view.
  EXPECT_TRUE(win.ChartIncidencias->mnu3D->isChecked());
  EXPECT_TRUE(win.ChartIncidencias->Es3D());
  EXPECT_TRUE(win.ChartIncidencias->mnuEjes->isChecked());
  win.ChartIncidencias->mnu3D->trigger();
  win.ChartIncidencias->mnuEjes->trigger();
  EXPECT_FALSE(win.ChartIncidencias->Es3D());
  EXPECT_FALSE(win.ChartIncidencias->mnuEjes->isChecked());
  for (QAbstractAxis* eje : win.ChartIncidencias->chart()->axes()) EXPECT_FALSE(eje->isVisible());
  // A run draws the chart anew, and the axes hidden through the menu must stay hidden in it.
  corre(win, est::Medida::Retardos, est::Periodo::Mensual);
  for (QAbstractAxis* eje : win.ChartIncidencias->chart()->axes()) EXPECT_FALSE(eje->isVisible());
  win.ChartIncidencias->mnuEjes->trigger();
  for (QAbstractAxis* eje : win.ChartIncidencias->chart()->axes()) EXPECT_TRUE(eje->isVisible());
}

// The first run has to succeed: only then does an empty chart at the end show that the failed run
// removed the old series.
TEST_F(Statistics, AFailedRunShowsABoxLogsALineAndLeavesTheChartEmpty) {
  tarde(1, QDate(2024, 2, 1));
  TfrmEstadisticas win;
  corre(win, est::Medida::Retardos, est::Periodo::Mensual);
  ASSERT_FALSE(win.ChartIncidencias->chart()->series().isEmpty());
  // The incidence count fails after the late arrivals were written.
  velora::testing::DropTable(w.db(), "Incidencias");
  w.script.messages.clear();
  // Another layout than the first run, so that the 25 rows (24 fortnights and the total) prove the
  // table belongs to the failed run.
  corre(win, est::Medida::Retardos, est::Periodo::Quincenal);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, QString::fromUtf8("Error al generar estadísticas datos"));
  EXPECT_EQ(w.script.messages[0].caption, "Velora");
  EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_TRUE(win.ChartIncidencias->chart()->series().isEmpty());
  EXPECT_EQ(win.cxIncidencias->model().count(), 25);
  // 1 February is in fortnight 3, row 2: what was written before the failure stays in the table,
  // although the chart is emptied.
  EXPECT_DOUBLE_EQ(valor(win, 2), 1);
  // Null means that no busy cursor is left over after the error.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  // The time is that of the fixed clock. The error text follows the last bar, so the line must be
  // longer than this prefix.
  const QString inicio = QString::fromUtf8("2024/06/15 12:00:00|Estadísticas|Error: |");
  EXPECT_TRUE(log[0].startsWith(inicio)) << log[0].toStdString();
  EXPECT_GT(log[0].size(), inicio.size());
}

}  // namespace
