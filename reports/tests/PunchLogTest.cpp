// The punch log: which punches a range lists and what each column says of
// them (unknown stations, types, runs, zones and roles left blank, never
// dropped), the calendar texts, its layout, menu and exports, and its
// opening from both menu items under option 47, as a clerk too.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "attendance/Registro.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/UsuariosSistema.h"
#include "employees/Registro.h"
#include "platform/grid/Grid.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "reports/Registro.h"
#include "reports/ReporteChecadas.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"
#include "testing/reports/ReportFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;
using velora::testing::at;

// Drives the punch log window against a test database and reads the results back from its grid
// model. rango sets the dates and refreshes as a user would, and filas turns the chosen fields of
// each row into one string, so whole lists can be compared in order. The tests share the world w,
// which holds the database, clock, log and scripted dialogs, and the attendance fixture f, which
// inserts through the same database. Most tests build the window directly; the last goes through
// the main window's menu under two other logins.
class PunchLog : public ::testing::Test {
 protected:
  // The clock is set before a test builds its window: a new window starts on today, and the log
  // lines carry this time.
  void SetUp() override { w.now.set(QDateTime(QDate(2024, 3, 20), QTime(10, 0))); }
  static void rango(TfraReporteChecadas& win, const QDate& desde, const QDate& hasta) {
    win.dtFechaINI->setDate(desde);
    win.dtFechaFIN->setDate(hasta);
    // Both dates are in place before the click, so the rows read belong to the new range and not
    // to a mix of old and new.
    win.btnRefresh->click();
  }
  // The fields' values of every row as text, joined by "|" (time stamps
  // "dd/MM/yyyy hh:mm:ss", nulls "<null>").
  static QStringList filas(const TfraReporteChecadas& win, const QStringList& campos) {
    QStringList out;
    const velora::grid::GridModel& m = win.gcRegistros->model();
    for (int r = 0; r < m.count(); ++r) {
      QStringList celdas;
      for (const QString& c : campos) {
        const QVariant v = m.value(r, c);
        // Null is tested first, which keeps a field without a value apart from one that holds an
        // empty text: "<null>" against nothing between the bars.
        celdas << (v.isNull()                                 ? QStringLiteral("<null>")
                   : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("dd/MM/yyyy hh:mm:ss")
                                                              : v.toString());
      }
      out << celdas.join('|');
    }
    return out;
  }
  // Declared before f, whose initializer asks it for the database; members are built in this order
  // and destroyed in reverse.
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(PunchLog, EveryPunchOfTheRangesDaysIsListedWithWhatIsKnownOfIt) {
  // The punches are stored before the window is built, so its empty start shows that only today is
  // read and not that the table is empty.
  velora::testing::punchLogWorld(f);
  TfraReporteChecadas win;
  EXPECT_EQ(win.windowTitle(), "Reporte Checadas");
  EXPECT_EQ(win.gcRegistros->model().count(), 0);  // today has none
  rango(win, QDate(2024, 3, 10), QDate(2024, 3, 12));
  EXPECT_TRUE(win.gcRegistros->model().isCompact());

  // The midnight punch of the first day is in, the last second before it and
  // the midnight after the last day are out.
  EXPECT_EQ(filas(win, {"ID", "Fecha", "NombreTerminal", "Nombre", "TipoChecada", "TipoVerificacion"}),
            (QStringList{QString::fromUtf8("1|10/03/2024 00:00:00|Registro Manual|Ana López Ruiz|Entrada|"),
                         QString::fromUtf8("1|10/03/2024 08:01:00|Entrada principal|Ana López Ruiz|Entrada|Huella"),
                         // Unknown station, unnamed type.
                         QString::fromUtf8("2|11/03/2024 13:30:00|<null>|José Peña Núñez|9|Rostro"),
                         // Deleted employee, no type.
                         QString::fromUtf8("9|12/03/2024 17:00:00|Almacén|<null>| |Huella")}));
  // Calendar texts; the terminal user's role, department and each zone its
  // own; unknown role and zone blank.
  EXPECT_EQ(filas(win, {"Ano", "Mes", "DiaMes", "DiaSemana", "DiaAno", "ClaveRol", "DescripcionRol",
                        "ClaveDepartamento", "DescripcionDepartamento", "ClaveZH1", "DescripcionZH1", "ClaveZH2",
                        "DescripcionZH2", "ClaveZH3", "DescripcionZH3"}),
            (QStringList{"2024|03 Marzo|10|7 Domingo|69|1|Enrolador|5|Ventas|1|Matutina|2|Vespertina|3|Nocturna",
                         "2024|03 Marzo|10|7 Domingo|69|1|Enrolador|5|Ventas|1|Matutina|2|Vespertina|3|Nocturna",
                         "2024|03 Marzo|11|1 Lunes|70|9|<null>|0|<null>|4|<null>|0|<null>|0|<null>",
                         "2024|03 Marzo|12|2 Martes|71|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
                         "<null>|<null>"}));
  // The origin stored with the punch and the download run behind it.
  EXPECT_EQ(filas(win, {"WorkCode", "Serial", "Modelo", "IP", "Envios", "FechaEnvio", "TipoEnvio", "ID_Programa",
                        "ID_ProgramaDia", "ID_Proceso", "InicioProceso", "FinProceso", "TipoProceso",
                        "DescripcionTipoProceso", "TipoEjecucion"})[1],
            "4|SN-0001|TK-200|127.0.0.9|2|10/03/2024 09:00:00|Por Archivo|7|3|70|10/03/2024 07:00:00|"
            "10/03/2024 07:05:00|2|Descarga de registros de asistencia|Programada");
  // Row 0 is the manual punch at midnight, with no download run behind it: the run's number reads
  // 0, its start and type are null and its execution is "?".
  EXPECT_EQ(filas(win, {"TipoEnvio", "ID_Proceso", "InicioProceso", "TipoProceso", "TipoEjecucion"})[0],
            "|0|<null>|<null>|?");

  // The grid: 25 columns in order, captions as given, none editable; the
  // counter shows the focused record of all.
  QStringList captions;
  // Captions are gathered in column order, so the comparison checks their number and sequence as
  // well as their texts.
  for (const velora::grid::GridColumn& c : win.gcRegistros->columns()) captions << c.caption;
  EXPECT_EQ(captions, (QStringList{"ID", "Nombre", "Fecha", "Tipo Checada", QString::fromUtf8("Descripción Terminal"),
                                   QString::fromUtf8("Año"), "Mes", QString::fromUtf8("Día Mes"),
                                   QString::fromUtf8("Día Semana"), QString::fromUtf8("Día Año"),
                                   QString::fromUtf8("Tipo Verificación"), "WorkCode", "Clave Rol",
                                   QString::fromUtf8("Descripción Rol"), "Clave Departamento",
                                   QString::fromUtf8("Descripción Departamento"), "Serial", "Modelo", "IP",
                                   "Clave ZH1", QString::fromUtf8("Descripción ZH1"), "Clave ZH2",
                                   QString::fromUtf8("Descripción ZH2"), "Clave ZH3",
                                   QString::fromUtf8("Descripción ZH3")}));
  // A reference to the live model, so the counts after the next two ranges are read through it
  // without asking the grid again.
  const velora::grid::GridModel& m = win.gcRegistros->model();
  for (int c = 0; c < m.columnCount(); ++c) EXPECT_FALSE(m.flags(m.index(0, c)) & Qt::ItemIsEditable) << c;
  EXPECT_EQ(win.gcRegistros->recordCounterText(), "1 de 4");

  // A range without punches, and one that ends before it starts: empty.
  rango(win, QDate(2024, 3, 14), QDate(2024, 3, 19));
  EXPECT_EQ(m.count(), 0);
  // A reversed range is not an error: it lists nothing, and the check below finds no log line for
  // it either.
  rango(win, QDate(2024, 3, 12), QDate(2024, 3, 10));
  EXPECT_EQ(m.count(), 0);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

TEST_F(PunchLog, MonthsWeekdaysYearDaysAndTheRunsCodesReadAsTheirTexts) {
  // 2023: the first of each month, from a Sunday (1 January, year day 0)
  // through every weekday; sending kinds 0 to 5 in turn; runs executed
  // manually, scheduled, of an unknown kind, or none.
  for (int e = 0; e < 3; ++e)
    f.exec("INSERT INTO Procesos (ID_Proceso, TipoEjecucion) VALUES (?, ?)", {e + 1, e});
  // The remainders walk through all the codes. Sending kind 0 falls in January and July and reads
  // blank, while kind 5 falls in June and December and reads "?". April, August and December get
  // run 0, which has no row in Procesos.
  for (int mes = 1; mes <= 12; ++mes) {
    velora::testing::PunchSpec p;
    // Noon on the first of each month, well away from both ends of the day, so the date texts
    // depend on the date alone.
    p.fecha = at(QDate(2023, mes, 1), 12, 0);
    p.tipoEnvio = (mes - 1) % 6;
    p.proceso = mes % 4;  // 1, 2, 3, then none
    velora::testing::punch(f, p);
  }
  TfraReporteChecadas win;
  rango(win, QDate(2023, 1, 1), QDate(2023, 12, 31));
  // DiaAno counts the days before the date: 31 for 1 February, 59 for 1 March and 334 for 1
  // December. DiaSemana numbers Monday 1 to Sunday 7, so the first row reads 7. An execution of
  // "?" stands both for the unknown code of run 3 and for no run at all.
  EXPECT_EQ(filas(win, {"Mes", "DiaSemana", "DiaAno", "TipoEnvio", "TipoEjecucion"}),
            (QStringList{"01 Enero|7 Domingo|0||Manual",
                         "02 Febrero|3 Miercoles|31|Por Enlace con otro sistema|Programada",
                         "03 Marzo|3 Miercoles|59|Por Archivo|?",
                         "04 Abril|6 Sabado|90|Por FTP|?",
                         "05 Mayo|1 Lunes|120|Por email|Manual",
                         "06 Junio|4 Jueves|151|?|Programada",
                         "07 Julio|6 Sabado|181||?",
                         "08 Agosto|2 Martes|212|Por Enlace con otro sistema|?",
                         "09 Septiembre|5 Viernes|243|Por Archivo|Manual",
                         "10 Octubre|7 Domingo|273|Por FTP|Programada",
                         "11 Noviembre|3 Miercoles|304|Por email|?",
                         "12 Diciembre|5 Viernes|334|?|?"}));
}

TEST_F(PunchLog, AFailedReadIsLoggedAndLeavesTheGridEmptyWithoutABox) {
  velora::testing::punchLogWorld(f);
  TfraReporteChecadas win;
  rango(win, QDate(2024, 3, 10), QDate(2024, 3, 12));
  // The grid must hold rows before the failure; otherwise finding it empty afterwards would prove
  // nothing.
  ASSERT_EQ(win.gcRegistros->model().count(), 4);
  // Drops a table the read depends on while the punches themselves stay, so the grid can be empty
  // only because the read failed.
  velora::testing::DropTable(w.db(), "TipoVerificacion");
  // Called directly instead of through the refresh button, because a click would not give back the
  // result.
  EXPECT_FALSE(win.OpenDataRegistros(QDate(2024, 3, 10), QDate(2024, 3, 12)));
  EXPECT_EQ(win.gcRegistros->model().count(), 0);
  EXPECT_TRUE(w.script.messages.empty());
  // No override cursor may be left behind, or the application would go on showing it after the
  // failed read.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  // Compares the beginning alone: the text after the last bar comes from the database and is not
  // part of the check.
  EXPECT_TRUE(log[0].startsWith("2024/03/20 10:00:00|Reporte Checadas|Error al leer la tabla|Error: |"))
      << log[0].toStdString();
}

TEST_F(PunchLog, TheLayoutPrintsAFramedLinePerPunchWithDateAndTime) {
  velora::testing::punchLogWorld(f);
  TfraReporteChecadas win;
  // A single day, which leaves two punches and lets the whole report fit on the one page expected
  // below.
  rango(win, QDate(2024, 3, 10), QDate(2024, 3, 10));
  QString error;
  auto paginas = win.frxReport->prepare(&error);
  // Stops with the report's own error, since the pages are dereferenced on the next line.
  ASSERT_TRUE(paginas) << error.toStdString();
  // Joins the text of all pages, so each expected line is looked for anywhere in the report; the
  // punch times lose their seconds in print.
  const QString texto = velora::testing::report::pageTexts(*paginas).join("\n");
  for (const QString& t : {QStringLiteral("Reporte de Checadas|"), QString::fromUtf8("ID|Nombre|Fecha y Hora|Descripción Terminal|Tipo Checada"),
                           QString::fromUtf8("1|Ana López Ruiz|10/03/2024 00:00|Registro Manual|Entrada"),
                           QString::fromUtf8("1|Ana López Ruiz|10/03/2024 08:01|Entrada principal|Entrada"),
                           QString::fromUtf8("Pág.: 1 de 1")})
    EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

TEST_F(PunchLog, BothMenuItemsOpenItUnderOptionFortySevenWithItsMenuAndExports) {
  RegistraVentanasReportes();
  for (const char* ruta : {"Terminales > Reportes > Checadas", "Asistencia > Reportes > Checadas"}) {
    const velora::launcher::Command* comando = velora::launcher::commandByPath(QString::fromUtf8(ruta));
    ASSERT_NE(comando, nullptr) << ruta;
    EXPECT_EQ(comando->option, 47);
    // Each turn owns the window it creates and destroys it at the end, so the two menu items are
    // tested independently.
    std::unique_ptr<QWidget> creada(velora::launcher::createWindow(*comando, nullptr));
    EXPECT_NE(dynamic_cast<TfraReporteChecadas*>(creada.get()), nullptr) << ruta;
  }

  // Stores three layouts with neighbouring keys, so that removing the window's own, -9, also shows
  // that those on either side are left alone.
  for (int k : {-8, -9, -10}) w.exec(QStringLiteral("INSERT INTO Reportes (ClaveReporte, Reporte) VALUES (%1, 'x')").arg(k));
  TfraReporteChecadas win;
  // Building the window sets the global pointer to it; the windows created in the loop above are
  // already gone.
  EXPECT_EQ(fraReporteChecadas, &win);
  // A click on the print button and its arrow both show the menu.
  EXPECT_EQ(win.btnImprimir->toolTip(), "Exporta HTML");
  EXPECT_EQ(win.btnImprimir->menu(), win.PopupMenuImprimir);
  EXPECT_EQ(win.btnImprimir->popupMode(), QToolButton::MenuButtonPopup);
  // The window has to be visible for its button to open a menu that becomes the active popup.
  win.show();
  win.btnImprimir->click();
  EXPECT_EQ(QApplication::activePopupWidget(), win.PopupMenuImprimir);
  // An open popup takes the mouse and keyboard, so it is closed before the test goes on.
  win.PopupMenuImprimir->close();
  QStringList items;
  for (QAction* a : win.PopupMenuImprimir->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Imprimir", QString::fromUtf8("Diseñar"), "Original", "Archivo"}));
  // "Original" removes the window's own stored layout alone.
  win.PopupMenuImprimir->actions()[2]->trigger();
  QList<int> quedan;
  // In descending order of negative keys -8 comes before -10, which is the order expected below.
  for (const QVariantList& r : w.rows("SELECT ClaveReporte FROM Reportes ORDER BY ClaveReporte DESC")) quedan << r[0].toInt();
  EXPECT_EQ(quedan, (QList<int>{-8, -10}));
  // Each export must ask for its file exactly once, so four clicks leave four recorded dialogs.
  for (QToolButton* b : {win.btnExportaExcel, win.btnExportaXLM, win.btnExportaTXT, win.btnExportaHTML}) b->click();
  ASSERT_EQ(w.script.fileDialogs.size(), 4u);
  for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, "Velora Registros");
}

// A clerk of the server (not the administrator) with option 47 alone reads
// the log under his own database rights; without it nothing opens.
TEST_F(PunchLog, AClerkWithTheOptionReadsItUnderHisOwnRights) {
  RegistraVentanasReportes();
  RegistraVentanasAsistencia();
  RegistraVentanasEmpleados();
  velora::testing::punchLogWorld(f);
  // Connects under the starting login first, because the two clerks are created through the users
  // window with its rights.
  ASSERT_TRUE(w.main->ConnectDB());
  // Creates a clerk through the users window, as an operator would. InitOpciones receives the
  // opposite of conElla first and option 47 is set after it, so the state of that box is the one
  // that gets saved.
  const auto creaCapturista = [&](const velora::testing::ServerLogin& login, bool conElla) {
    TfrmUsuariosSistema win;
    win.btnNuevoClick();
    win.edLogin->setText(login.name());
    win.edNombre->setText("Carla");
    win.edPassword->setText("secreta");
    win.edConfirmar->setText("secreta");
    win.InitOpciones(!conElla);
    win.chkOpcion(47)->setChecked(conElla);
    win.btnGuardarClick();
    // A fatal assertion inside a lambda leaves the lambda alone; the test itself would go on to
    // the next step.
    ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos")) << w.script.texts().join("\n").toStdString();
  };
  velora::testing::ServerLogin sinElla{w.env, "sinchecadas"}, conElla{w.env, "checadas"};
  creaCapturista(sinElla, false);
  creaCapturista(conElla, true);
  // Creating the clerks may write to the log, so the last check compares with this count instead
  // of with an empty log.
  const qsizetype lineasDeAlta = w.logLines().size();
  // Puts the two global credentials back however the test ends, also when an assertion returns
  // early. Declared after the server logins, it runs before they are destroyed.
  const auto restaura = qScopeGuard([] {
    LoginUsuario = velora::testing::TestEnv::user();
    PasswordUsuario = velora::testing::TestEnv::password();
  });

  // The login comes first and the connection after it, and && skips the connection when the login
  // fails.
  ASSERT_TRUE(w.logIn(sinElla.name(), "secreta") && w.main->ConnectDB());
  // Clears what creating the clerks left behind, so the comparison below sees the refusal and
  // nothing else.
  w.script.messages.clear();
  // Goes through the menu action, the path on which the option is checked, instead of building the
  // window directly.
  w.main->accion("mnuReporteChecadasClick")->trigger();
  EXPECT_EQ(w.main->ventanasAbiertas(), 0);
  EXPECT_EQ(w.script.texts(), QStringList(QString::fromUtf8("Usted no tiene acceso a esta opción")));

  ASSERT_TRUE(w.logIn(conElla.name(), "secreta") && w.main->ConnectDB());
  // Confirms that the session has really changed hands; otherwise the rows read below could come
  // from the wrong login's rights. The name is compared in upper case.
  ASSERT_EQ(LoginUsuario.toUpper(), conElla.serverName());
  w.script.messages.clear();
  w.main->accion("mnuReporteChecadasClick")->trigger();
  // Gives null when no window is open under that name or it is of another class, which the next
  // line catches.
  auto* win = qobject_cast<TfraReporteChecadas*>(w.main->ventana("TfraReporteChecadas"));
  ASSERT_NE(win, nullptr);
  rango(*win, QDate(2024, 3, 10), QDate(2024, 3, 12));
  // The same four punches as under the starting login: the clerk's rights must reach the lookup
  // tables too, since a failed read would leave the grid empty.
  EXPECT_EQ(win->gcRegistros->model().count(), 4);
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("\n").toStdString();
  EXPECT_EQ(w.logLines().size(), lineasDeAlta) << w.logLines().join("\n").toStdString();
}

}  // namespace
