// The four summaries over a fortnight: totals and averages as hours and
// minutes past 100 hours, the check boxes read at each run, which day rows
// and incidences count, their layouts, lookups, print menus and exports.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "attendance/Registro.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/UsuariosSistema.h"
#include "employees/Registro.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "reports/Registro.h"
#include "reports/ReporteAsistenciaDelDia.h"
#include "reports/Resumenes.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "testing/reports/ReportFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;
using velora::testing::ReportDaySpec;

// Fills a database with attendance rows and checks the summary windows against it through their
// own controls, grids, printouts and log. SetUp plants rows whose sums can be traced by hand,
// quincena sets the two dates and presses refresh, and lineas turns the grid into text to compare.
// The clock stands at 20 March, after the planted rows, so the read a window makes on creation
// finds none of them; a test has to set the dates and run again first. The later tests take their
// expectations from ventanas and also go through the launcher, the dialogs and two database
// logins.
const QDate kInicio(2024, 3, 1);
// The last day belongs to the range: 1 to 15 March gives fifteen days, and a row at midnight on
// the 16th must stay out.
const QDate kFin(2024, 3, 15);

class Summaries : public ::testing::Test {
 protected:
  // The expected texts in the tests are sums over the rows planted here, so a changed minute
  // changes them too. Keys 1 to 3 get an employee and day rows; key 9 gets a day row only.
  void SetUp() override {
    w.now.set(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    f.shift({});
    f.plan(1);
    const auto empleado = [&](int clave, const char* nombre, const char* paterno, const char* materno) {
      velora::testing::EmployeeSpec e;
      e.clave = clave;
      e.nombre = QString::fromUtf8(nombre);
      e.apellidoPaterno = QString::fromUtf8(paterno);
      e.apellidoMaterno = QString::fromUtf8(materno);
      f.employee(e);
    };
    empleado(1, "Ana", "López", "Ruiz");
    empleado(2, "José", "Peña", "Núñez");
    empleado(3, "Luis", "Mora", "Gil");
    // Ana: fifteen full days of eight hours with an hour of lunch; on the
    // first late by her tolerance, on the second by 25 minutes; authorised
    // overtime 90 and 45 minutes on the third and fourth.
    for (int d = 0; d < 15; ++d) {
      ReportDaySpec dia{1, kInicio.addDays(d)};
      dia.registroEntrada = QTime(8, 0);
      // Fifteen days of 480 minutes are 7200, shown as 120:00, so the hours must run past 99 and
      // not wrap at a day. Less 15 x 60 minutes of lunch they are 6300, shown as 105:00.
      dia.minutosTrabajados = 480;
      dia.minutosDeComida = 60;
      // With 10 minutes of tolerance the first day is not late and the second counts 25 - 10 = 15
      // minutes. Without tolerance both days count, 10 + 25 = 35 minutes.
      dia.retardo = d == 0 ? 10 : d == 1 ? 25 : 0;
      // The sum is 135 minutes, shown as 02:15; over her fifteen days it averages 9 minutes,
      // 00:09.
      dia.tiempoExtraAutorizado = d == 2 ? 90 : d == 3 ? 45 : 0;
      velora::testing::reportDay(f, dia);
    }
    // José: 8 h 5 min late within his tolerance with -30 minutes of
    // overtime; a day without entry punch that adds nothing.
    ReportDaySpec jose{2, QDate(2024, 3, 4)};
    jose.registroEntrada = QTime(8, 5);
    jose.minutosTrabajados = 485;
    jose.retardo = 5;
    // A negative amount checks that the sign stands before the hours, -00:30, in the total and in
    // the average alike.
    jose.tiempoExtraAutorizado = -30;
    velora::testing::reportDay(f, jose);
    ReportDaySpec sinEntrada{2, QDate(2024, 3, 5)};
    sinEntrada.registroSalida = QTime(17, 0);
    // The figures are large so that a wrongly counted row shows: with these 600 minutes José's
    // total would read 18:05 instead of 08:05, and his average would be taken over two days.
    sinEntrada.minutosTrabajados = 600, sinEntrada.retardo = 50, sinEntrada.tiempoExtraAutorizado = 100;
    velora::testing::reportDay(f, sinEntrada);
    // Luis: entries planned at midnight on the first day and on the day
    // after the last.
    for (const auto& [fecha, minutos] : {std::pair{kInicio, 30}, std::pair{kFin.addDays(1), 999}}) {
      ReportDaySpec noche{3, fecha};
      noche.entrada = QTime(0, 0), noche.salida = QTime(6, 0);
      noche.registroEntrada = QTime(0, 0);
      noche.minutosTrabajados = minutos;
      velora::testing::reportDay(f, noche);
    }
    // A deleted employee's rows.
    ReportDaySpec borrado{9, kInicio};
    // No employee is created under key 9, so this row has nobody to belong to and must give no
    // line, although its date and punch would qualify.
    borrado.registroEntrada = QTime(8, 0);
    borrado.minutosTrabajados = 480;
    velora::testing::reportDay(f, borrado);
  }
  // Every line as its cells show, joined by "|".
  static QStringList lineas(const velora::reports::TfraReporte& win) {
    QStringList l;
    const velora::grid::Grid& g = *win.gcAsistencia;
    for (int r = 0; r < g.model().count(); ++r) {
      QStringList celdas;
      for (int c = 0; c < int(g.columns().size()); ++c) celdas << g.cellText(r, c);
      l << celdas.join('|');
    }
    return l;
  }
  // Works through the window's own controls. Setting the dates reads nothing by itself; the click
  // does, which is why the failed-read test finds a single log line for the whole call.
  static void quincena(velora::reports::TfraReporte& win) {
    win.dtFechaINI->setDate(kInicio);
    win.dtFechaFIN->setDate(kFin);
    win.btnRefresh->click();
  }
  EmployeesWorld w;
  // Built from w's database, so w has to stay declared above it: members are initialised in the
  // order of their declaration and destroyed in reverse.
  AttendanceFixture f{w.db()};
};

// Runs three windows through the same steps: read at creation, read the fortnight, tick the box,
// run again. The averages divide by the days with an entry punch, fifteen for Ana and one each for
// José and Luis.
TEST_F(Summaries, TotalsAndAveragesReadAsHoursAndMinutesPastAHundredHours) {
  struct Caso {
    const char* nombre;
    std::function<velora::reports::TfraReporte*()> crea;
    // Finds the check box that changes the sums. It is null for overtime, which has none; marcado
    // then stays empty and is not looked at.
    std::function<QCheckBox*(velora::reports::TfraReporte&)> caja;
    QStringList sinMarcar, marcado;
  };
  const QString ana = QString::fromUtf8("Ana López Ruiz"), jose = QString::fromUtf8("José Peña Núñez");
  const auto l = [](const QString& nombre, int clave, const char* resto) {
    return QStringLiteral("%1|%2|%3").arg(clave).arg(nombre, QLatin1String(resto));
  };
  const QString luis = QStringLiteral("Luis Mora Gil");
  // Lateness is averaged over the days worked, not over the late days: Ana's 15 minutes over 15
  // days give 00:01, not 00:15. Her 35 minutes give 2.33, shown as 00:02 without the fraction.
  const Caso casos[] = {
      {"tiempo laborado", [] { return new TfrmResumenTiempoLaborado; },
       [](velora::reports::TfraReporte& v) { return static_cast<TfrmResumenTiempoLaborado&>(v).cbDescontarRetardos; },
       {l(ana, 1, "120:00|08:00"), l(jose, 2, "08:05|08:05"), l(luis, 3, "00:30|00:30")},
       // Less lunch.
       {l(ana, 1, "105:00|07:00"), l(jose, 2, "08:05|08:05"), l(luis, 3, "00:30|00:30")}},
      {"puntualidad", [] { return new TfrmResumenPuntualidad; },
       [](velora::reports::TfraReporte& v) { return static_cast<TfrmResumenPuntualidad&>(v).cbSinTolerancia; },
       // Beyond the tolerance only: lateness equal to it is no late day.
       {l(ana, 1, "1|00:15|00:01"), l(jose, 2, "0|00:00|00:00"), l(luis, 3, "0|00:00|00:00")},
       {l(ana, 1, "2|00:35|00:02"), l(jose, 2, "1|00:05|00:05"), l(luis, 3, "0|00:00|00:00")}},
      {"tiempo extra", [] { return new TfrmResumenTiempoExtra; }, nullptr,
       {l(ana, 1, "02:15|00:09"), l(jose, 2, "-00:30|-00:30"), l(luis, 3, "00:00|00:00")},
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::unique_ptr<velora::reports::TfraReporte> win(c.crea());
    // No weekly period covers today: the first read ran for today.
    EXPECT_EQ(win->NumPeriodo, 0);
    EXPECT_TRUE(lineas(*win).isEmpty());
    quincena(*win);
    EXPECT_EQ(lineas(*win), c.sinMarcar);
    if (!c.caja) continue;
    QCheckBox* caja = c.caja(*win);
    EXPECT_FALSE(caja->isChecked());
    caja->click();
    EXPECT_EQ(lineas(*win), c.sinMarcar);  // read at the next run only
    // Nothing but the box has changed since the last run, so a difference in the lines now can
    // come only from reading it.
    win->Action1->trigger();
    EXPECT_EQ(lineas(*win), c.marcado);
  }
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

// Typing leaves the date uncommitted in the box. The shortcut does not move the focus as a click
// elsewhere might, so the run itself has to take over the typed text before it reads.
TEST_F(Summaries, F5ReadsTheDatesAsTheBoxesShowThemWhileTheyAreTyped) {
  TfrmResumenTiempoLaborado win;
  win.dtFechaINI->setDate(kInicio);
  win.dtFechaFIN->setDate(kInicio);
  win.Action1->trigger();
  // José's first row is on 4 March and key 9 has no employee, which leaves two lines for this
  // single day.
  ASSERT_EQ(lineas(win).size(), 2);  // Ana and Luis on the first day
  // Typed, not yet left with Tab or Enter.
  win.dtFechaFIN->setText("15/03/2024");
  win.Action1->trigger();
  // The total of the whole fortnight proves that the typed end date was used; with the old one Ana
  // would still show the single day, 08:00.
  EXPECT_EQ(lineas(win).value(0), QString::fromUtf8("1|Ana López Ruiz|120:00|08:00"));
  // An impossible date is refused and nothing is read.
  w.script.messages.clear();
  win.dtFechaINI->setText("31/02/2024");
  win.Action1->trigger();
  EXPECT_EQ(w.script.messages.size(), 1u);
  // The refused text gives way to the last valid date, and the lines of the previous run stay in
  // the grid.
  EXPECT_EQ(win.dtFechaINI->date(), kInicio);
  EXPECT_EQ(lineas(win).value(0), QString::fromUtf8("1|Ana López Ruiz|120:00|08:00"));
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

// Counts incidences by employee and type. Two slots on the same day count as two, and the time of
// day matters only at the ends of the range.
TEST_F(Summaries, IncidencesCountPerEmployeeAndTypeEverySlotAlike) {
  velora::testing::incidenceType(f, 10, 0, "JD");
  velora::testing::incidenceType(f, 13, 3, "F");
  const auto at = [](const QDate& d, int h, int m) { return QDateTime(d, QTime(h, m)); };
  // Ana's type 13 comes to 3: slots A and B on the 2nd and C on the 3rd. Of her two of type 10 the
  // one at 23:00 on the last day counts and the one at midnight after it does not. Key 9 has no
  // employee and gives no line.
  f.incidence(1, at(QDate(2024, 3, 2), 0, 0), "A", 13)
      .incidence(1, at(QDate(2024, 3, 2), 0, 0), "B", 13)
      .incidence(1, at(QDate(2024, 3, 3), 0, 0), "C", 13)
      .incidence(1, at(kFin, 23, 0), "A", 10)
      .incidence(1, at(kFin.addDays(1), 0, 0), "A", 10)
      .incidence(2, at(kInicio, 0, 0), "A", 13)
      .incidence(9, at(kInicio, 0, 0), "A", 13);
  TfrmResumenIncidencias win;
  // Both names point to the same grid, so lineas, which reads gcAsistencia, works for this window
  // too.
  EXPECT_EQ(win.gcIncidencias, win.gcAsistencia);
  quincena(win);
  EXPECT_EQ(lineas(win), (QStringList{QString::fromUtf8("1|Ana López Ruiz|10|JD|Incidencia 10|1"),
                                      QString::fromUtf8("1|Ana López Ruiz|13|F|Incidencia 13|3"),
                                      QString::fromUtf8("2|José Peña Núñez|13|F|Incidencia 13|1")}));
  // The finder's choice alone.
  win.filtro.fClaveEmpleado = 2;
  win.btnRefresh->click();
  // Of the three lines before, only José's remains.
  EXPECT_EQ(lineas(win).size(), 1);
}

// Prepares each printout in memory and looks for the caption, the column heads and Ana's line in
// the text of its pages, so a layout bound to a wrong column fails here even when the grid is
// right.
TEST_F(Summaries, EachLayoutPrintsItsTotalsUnderItsCaption) {
  velora::testing::incidenceType(f, 13, 3, "F");
  f.incidence(1, QDateTime(kInicio, QTime(0, 0)), "A", 13);
  const struct {
    std::function<velora::reports::TfrmResumen*()> crea;
    const char* titulo;
    const char* columnas;
    const char* linea;
  } casos[] = {
      {[] { return new TfrmResumenTiempoLaborado; }, "Resumen de Tiempo Laborado",
       "Clave Empleado|Nombre|Total de Horas Laboradas|% de Horas Laboradas", "1|Ana López Ruiz|120:00|08:00"},
      {[] { return new TfrmResumenPuntualidad; }, "Resumen de Puntualidad",
       "Clave Empleado|Nombre|Número de Retardos|Total de Horas de Retardo|% de Horas de Retardo",
       "1|Ana López Ruiz|1|00:15|00:01"},
      {[] { return new TfrmResumenTiempoExtra; }, "Resumen de Tiempo Extra",
       "Clave Empleado|Nombre|Total de Horas Extra|% de Horas Extra", "1|Ana López Ruiz|02:15|00:09"},
      {[] { return new TfrmResumenIncidencias; }, "Resumen de Incidencias",
       "Clave Empleado|Nombre|Clave|Desc. Corta|Descripción Incidencia|Número de Incidencias",
       "1|Ana López Ruiz|13|F|Incidencia 13|1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.titulo);
    std::unique_ptr<velora::reports::TfrmResumen> win(c.crea());
    quincena(*win);
    QString error;
    auto paginas = win->frxReport->prepare(&error);
    ASSERT_TRUE(paginas) << error.toStdString();
    const QString texto = velora::testing::report::pageTexts(*paginas).join("\n");
    // The separator after the caption ends the match, so a longer title that merely begins with
    // these words does not pass.
    EXPECT_TRUE(texto.contains(QString::fromUtf8(c.titulo) + "|")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8(c.columnas))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8(c.linea))) << texto.toStdString();
  }
}

TEST_F(Summaries, AFailedReadIsLoggedUnderTheWindowsContextWithoutABox) {
  // Dropped before the window exists, so the read at creation fails as well as the refresh, and
  // the log must hold two lines.
  velora::testing::DropTable(w.db(), "CatalogoIncidencias");
  TfrmResumenIncidencias win;
  quincena(win);
  EXPECT_TRUE(lineas(win).isEmpty());
  EXPECT_TRUE(w.script.messages.empty());
  // The wait cursor has to be taken back on the failing path too, or it would stay over the
  // application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 2) << log.join("\n").toStdString();  // at creation and at the refresh
  EXPECT_TRUE(log[1].startsWith(QString("2024/03/20 10:00:00") + "|Reporte de Incidencias|Error al leer la tabla|Error: |"))
      << log[1].toStdString();
}

// What sets one summary window apart from the next. The texts are alike but not equal: caption is
// the window's title, titulo that of its export dialogs, and one may say Resumen where the other
// says Reporte.
struct Ventana {
  const char* clase;
  int opcion;
  const char* caption;
  const char* opcionDialogo;
  // Key of the window's row in Reportes. The keys do not follow the option numbers: options 57,
  // 58, 59 and 60 go with -10, -11, -15 and -12.
  int clave;
  const char* titulo;
  std::function<velora::reports::TfrmResumen*()> crea;
};

std::vector<Ventana> ventanas() {
  return {
      {"TfrmResumenTiempoLaborado", 59, "Resumen de Tiempo Laborado", "ResumenTiempoLaborado", -15,
       "Velora Reporte de Tiempo Laborado", [] { return new TfrmResumenTiempoLaborado; }},
      {"TfrmResumenPuntualidad", 57, "Resumen de Puntualidad", "ResumenPuntualidad", -10,
       "Velora Resumen de Puntualidad", [] { return new TfrmResumenPuntualidad; }},
      {"TfrmResumenTiempoExtra", 58, "Resumen de Tiempo Extra", "ResumenTiempoExtra", -11,
       "Velora Reporte de Tiempo Extra", [] { return new TfrmResumenTiempoExtra; }},
      {"TfrmResumenIncidencias", 60, "Resumen de Incidencias", "ResumenIncidencias", -12,
       "Velora Reporte de Incidencias", [] { return new TfrmResumenIncidencias; }},
  };
}

// Takes each row of ventanas through the launcher, the print menu, the exports and the three
// lookup dialogs. The windows must be registered first, or the launcher has no command to find.
TEST_F(Summaries, EachWindowOpensUnderItsOptionWithItsKeyTitleAndLookups) {
  RegistraVentanasReportes();
  RegistraVentanasAsistencia();
  RegistraVentanasEmpleados();
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.clase);
    const velora::launcher::Command* comando = nullptr;
    for (const velora::launcher::Command& c : velora::launcher::commands())
      if (QLatin1String(c.className) == QLatin1String(v.clase)) comando = &c;
    ASSERT_NE(comando, nullptr);
    EXPECT_EQ(comando->option, v.opcion);
    std::unique_ptr<QWidget> creada(velora::launcher::createWindow(*comando, nullptr));
    ASSERT_NE(dynamic_cast<velora::reports::TfrmResumen*>(creada.get()), nullptr);
    creada.reset();

    // The table is refilled on each pass because the one before removed a row. With all four keys
    // present, the check below also shows that the other windows' layouts are left alone.
    w.exec("DELETE FROM Reportes");
    for (int k : {-10, -11, -12, -15})
      w.exec(QStringLiteral("INSERT INTO Reportes (ClaveReporte, Reporte) VALUES (%1, 'x')").arg(k));
    std::unique_ptr<velora::reports::TfrmResumen> win(v.crea());
    EXPECT_EQ(win->windowTitle(), QString::fromUtf8(v.caption));
    // The name column has no caption of its own: its header, like the
    // exports', reads the field's name.
    EXPECT_EQ(win->gcAsistencia->tableView()->model()->headerData(1, Qt::Horizontal).toString(), "Nombre");
    // The menu drops from the print button's arrow alone; a click on the
    // button itself does nothing.
    EXPECT_EQ(win->cxButton1->toolTip(), "Exporta HTML");
    EXPECT_EQ(win->cxButton1->menu(), win->PopupMenuImprimir);
    EXPECT_EQ(win->cxButton1->popupMode(), QToolButton::MenuButtonPopup);
    win->cxButton1->click();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QStringList items;
    for (QAction* a : win->PopupMenuImprimir->actions()) items << a->text();
    // The order matters beyond looks: the layout is removed below through the item at index 2.
    EXPECT_EQ(items, (QStringList{"Imprimir", QString::fromUtf8("Diseñar"), "Original", "Archivo"}));
    // "Original" removes the window's own layout.
    win->PopupMenuImprimir->actions()[2]->trigger();
    QList<int> quedan;
    // Descending order gives -10, -11, -12, -15, the order of esperadas; the two lists are
    // compared item by item.
    for (const QVariantList& r : w.rows("SELECT ClaveReporte FROM Reportes ORDER BY ClaveReporte DESC"))
      quedan << r[0].toInt();
    QList<int> esperadas{-10, -11, -12, -15};
    esperadas.removeOne(v.clave);
    EXPECT_EQ(quedan, esperadas);
    w.script.fileDialogs.clear();
    for (QToolButton* b : {win->btnExportaExcel, win->btnExportaXLM, win->btnExportaTXT, win->btnExportaHTML}) b->click();
    ASSERT_EQ(w.script.fileDialogs.size(), 4u);
    for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, QString::fromUtf8(v.titulo));
    // The finder, the filter and the period picker reach the window through
    // the form slot under its name.
    for (QToolButton* b : {win->btnFiltrarPorEmpleado, win->btnFiltrarUbicacion, win->btnFiltarPeriodos}) {
      // Declared inside the loop so that a button that opens no dialog leaves opcion empty and
      // fails, instead of passing on what the previous button left.
      QString opcion;
      QWidget* forma = nullptr;
      QWidget* marco = nullptr;
      w.modal.onShow([&](QDialog& d) {
        if (auto* h = dynamic_cast<velora::ui::HandOffDialog*>(&d)) {
          opcion = h->Opcion;
          forma = h->ptr_Form;
          marco = h->ptr_Frame;
        }
        // Rejecting closes the dialog without a choice, so the next button starts from an
        // unchanged window.
        return int(QDialog::Rejected);
      });
      b->click();
      EXPECT_EQ(opcion, v.opcionDialogo) << b->objectName().toStdString();
      EXPECT_EQ(forma, win.get());
      EXPECT_EQ(marco, nullptr);
    }
  }
}

// The five windows of these totals and of today's attendance, tried from
// the main window as clerks of the server (not the administrator): one
// without their options opens none of them, one with only them opens each
// and reads it under his own database rights.
TEST_F(Summaries, AClerkOpensTheseWindowsOnlyWithTheirOptions) {
  RegistraVentanasReportes();
  RegistraVentanasAsistencia();
  RegistraVentanasEmpleados();
  ASSERT_TRUE(w.main->ConnectDB());
  velora::testing::incidenceType(f, 13, 3, "F");
  f.incidence(1, QDateTime(kInicio, QTime(0, 0)), "A", 13);
  const std::vector<int> opciones{16, 57, 58, 59, 60};
  const auto creaCapturista = [&](const velora::testing::ServerLogin& login, bool conEllas) {
    TfrmUsuariosSistema win;
    win.btnNuevoClick();
    win.edLogin->setText(login.name());
    win.edNombre->setText("Carla");
    win.edPassword->setText("secreta");
    win.edConfirmar->setText("secreta");
    // Sets the options to the opposite of what the five shall have, and the loop then sets those
    // five. In the other order this call would overwrite them.
    win.InitOpciones(!conEllas);
    for (int o : opciones) win.chkOpcion(o)->setChecked(conEllas);
    win.btnGuardarClick();
    ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos")) << w.script.texts().join("\n").toStdString();
  };
  velora::testing::ServerLogin sinEllas{w.env, "sinresumen"}, conEllas{w.env, "resumenes"};
  creaCapturista(sinEllas, false);
  creaCapturista(conEllas, true);
  // Taken before the windows are tried, so that the last check sees only lines that opening and
  // reading them added.
  const qsizetype lineasDeAlta = w.logLines().size();  // the user window's own notes
  // Logging in changes these globals, which outlive the test; left alone, later tests would
  // connect as a clerk. Declared after the two logins, the guard runs before they are destroyed.
  const auto restaura = qScopeGuard([] {
    LoginUsuario = velora::testing::TestEnv::user();
    PasswordUsuario = velora::testing::TestEnv::password();
  });
  const struct {
    const char* manejador;
    const char* clase;
  } comandos[] = {{"mnuReporteAsistenciaDelDiaClick", "TfraReporteAsistenciaDelDia"},
                  {"mnuResumenPuntualidadClick", "TfrmResumenPuntualidad"},
                  {"mnuResumenTiempoExtraClick", "TfrmResumenTiempoExtra"},
                  {"mnuResumenTiempoLaboradoClick", "TfrmResumenTiempoLaborado"},
                  {"mnuResumenIncidenciasClick", "TfrmResumenIncidencias"}};

  // The login alone does not change the open connection, so the database is connected again under
  // the clerk's own name.
  ASSERT_TRUE(w.logIn(sinEllas.name(), "secreta") && w.main->ConnectDB());
  EXPECT_TRUE(w.main->TraeAcceso(1));
  w.script.messages.clear();
  for (const auto& c : comandos) w.main->accion(QLatin1String(c.manejador))->trigger();
  EXPECT_EQ(w.main->ventanasAbiertas(), 0);
  // Five texts for five commands: each refusal is told once, and nothing else is said.
  EXPECT_EQ(w.script.texts(), QStringList(5, QString::fromUtf8("Usted no tiene acceso a esta opción")));

  ASSERT_TRUE(w.logIn(conEllas.name(), "secreta") && w.main->ConnectDB());
  ASSERT_EQ(LoginUsuario.toUpper(), conEllas.serverName());
  EXPECT_FALSE(w.main->TraeAcceso(1));
  w.script.messages.clear();
  for (const auto& c : comandos) {
    SCOPED_TRACE(c.clase);
    w.main->accion(QLatin1String(c.manejador))->trigger();
    QWidget* ventana = w.main->ventana(QLatin1String(c.clase));
    ASSERT_NE(ventana, nullptr);
    if (auto* hoy = qobject_cast<TfraReporteAsistenciaDelDia*>(ventana)) {
      // No planted row falls on 20 March, so nobody is due. The 0 still has to come from a query
      // that the clerk's rights allow.
      EXPECT_EQ(hoy->lblPorAsistir->text(), "0");  // the counts ran
      continue;
    }
    auto* resumen = qobject_cast<velora::reports::TfrmResumen*>(ventana);
    ASSERT_NE(resumen, nullptr);
    quincena(*resumen);
    // The window opening is not enough: lines in the grid show that the clerk may also read the
    // tables behind it.
    EXPECT_FALSE(lineas(*resumen).isEmpty());
  }
  EXPECT_EQ(w.main->ventanasAbiertas(), 5);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("\n").toStdString();
  EXPECT_EQ(w.logLines().size(), lineasDeAlta) << w.logLines().join("\n").toStdString();
}

}  // namespace
