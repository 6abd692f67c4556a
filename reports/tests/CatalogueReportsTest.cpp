// The catalogue reports: each member's select, columns, titles and log
// context; the edges of their coded texts, group keys and colours; the
// department report's PDF; and the launcher's options of this issue's windows.
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "core/Launcher.h"
#include "employees/Departamentos.h"
#include "employees/Registro.h"
#include "platform/grid/Grid.h"
#include "reports/Registro.h"
#include "reports/ReportesCatalogo.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"

namespace {

using velora::reports::MiembroCatalogoDe;
using velora::reports::TfraReporteCatalogo;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// Runs the catalogue reports through one window class, TfraReporteCatalogo, which is built from
// the descriptor that MiembroCatalogoDe finds for a class name. Tests insert their rows through w
// or f before calling abre, because the window reads its table while it is constructed, and then
// compare whole columns through columna. The table kMiembros holds what is expected of each member
// and is walked twice by the first test, once for good reads and once with the member's table
// dropped. The other tests cover coded values, time zones, the PDF of the departments and the
// launcher.
class CatalogueReports : public ::testing::Test {
 protected:
  // The clock is fixed because the expected log lines begin with this very time, "2024/06/15
  // 12:00:00".
  void SetUp() override { w.now.set(QDateTime(QDate(2024, 6, 15), QTime(12, 0))); }
  // clase must name a known member, as the window is built from the descriptor found for it.
  std::unique_ptr<TfraReporteCatalogo> abre(const char* clase) {
    const auto* m = MiembroCatalogoDe(QLatin1String(clase));
    EXPECT_NE(m, nullptr) << clase;
    return std::make_unique<TfraReporteCatalogo>(*m);
  }
  // The texts of a column (by field) in the model's order.
  static QStringList columna(const TfraReporteCatalogo& win, const char* campo) {
    QStringList t;
    // A field without a column gives index -1 and is read raw from the model, so fields that are
    // read but not shown can be compared too.
    const int c = win.gcRegistros->columnIndex(QLatin1String(campo));
    for (int r = 0; r < win.gcRegistros->model().count(); ++r)
      t << (c >= 0 ? win.gcRegistros->cellText(r, c) : win.gcRegistros->model().value(r, QLatin1String(campo)).toString());
    return t;
  }
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

// What one member is expected to show. The texts are UTF-8 literals, so those with accents must be
// converted with fromUtf8 before they are compared.
struct Miembro {
  const char* clase;
  int opcion;
  // Its row count also gives the expected number of lines, so it must be the table that the select
  // lists row by row, such as CalendarioDetalle for the calendars.
  const char* tabla;  // dropped for the failure
  const char* titulo;
  const char* contexto;
  std::vector<const char*> agrupadas;  // hidden and grouped, outer first
  int ocultas;                         // hidden columns, the grouped ones included
  // Groups need 3, since each group is listed once per time zone slot.
  int lineasPorFila = 1;               // lines per row of the table
};

// The order matters to the failure loop: a dropped table stays dropped for the members that
// follow.
const std::vector<Miembro> kMiembros = {
    {"TfraReporteHorarios", 25, "Horarios", "Velora Horarios", "Reporte Horarios", {}, 0},
    {"TfraReporteCalendarios", 26, "CalendarioDetalle", "Velora Calendarios", "Reporte Calendarios", {"Calendario"}, 1},
    {"TfraReporteFestivos", 27, "Festivos", "Velora Días Festivos", "Reporte Días Festivos", {"Year"}, 1},
    {"TfraReportePlanes", 28, "PlanAsistenciaDetalle", "Velora Plan de Asistencia", "Reporte Plan de Asistencia",
     {"Plan", "Year"}, 2},
    {"TfrmReporteReglasVacacionales", 29, "ReglaVacacionalDetalle", "Velora Reglas Vacacionales",
     "Reporte Regla Vacacional", {"Regla"}, 1},
    {"TfraReporteCatalogoIncidencias", 38, "CatalogoIncidencias", "Velora Catálogo de Incidencias",
     "Reporte Catálogo de Incidencias", {}, 6},
    {"TfraReporteDepartamentos", 39, "Departamentos", "Velora Departamentos", "Reporte Departamentos", {}, 6},
    {"TfraReportePuestos", 40, "Puestos", "Velora Puestos", "Reporte Puestos", {}, 0},
    {"TfraReporteSucursales", 41, "Sucursales", "Velora Sucursales", "Reporte Sucursales", {}, 0},
    {"TfraReporteCentrosDeCosto", 42, "CentrosDeCosto", "Velora Centros de Costo", "Reporte Centros de Costo", {}, 0},
    {"TfraReporteZonasHorarias", 48, "ZonasHorarias", "Velora Zonas Horarias", "Reporte Zonas Horarias", {}, 0},
    {"TfraReporteGrupos", 49, "Grupos", "Velora Grupos", "Reporte Grupos", {"Grupo"}, 1, 3},
    {"TfraReporteEstaciones", 50, "Terminales", "Velora Estaciones", "Reporte Estaciones", {}, 0},
};

TEST_F(CatalogueReports, EachMemberReadsItsSelectExportsUnderItsTitleAndLogsUnderItsContext) {
  for (const Miembro& m : kMiembros) {
    SCOPED_TRACE(m.clase);
    auto win = abre(m.clase);
    ASSERT_TRUE(win);
    EXPECT_EQ(win->miembro().opcion, m.opcion);
    // Every row of the catalogue (the empty ones give an empty grid), no log line.
    EXPECT_TRUE(win->OpenDataRegistros());
    // Compared with a count taken from the database, so the check holds for whatever rows the
    // fixture starts with, none included.
    EXPECT_EQ(win->gcRegistros->model().count(), m.lineasPorFila * w.value(QStringLiteral("SELECT COUNT(*) FROM ") + m.tabla).toInt());
    EXPECT_TRUE(w.logLines().isEmpty());
    int ocultas = 0;
    std::vector<std::pair<int, QString>> grupos;
    for (const auto& c : win->gcRegistros->columns()) {
      // Grouped columns are hidden as well and count here: the plans expect 2, which are their two
      // group columns.
      ocultas += c.visible ? 0 : 1;
      if (c.groupIndex >= 0) grupos.emplace_back(c.groupIndex, c.field);
    }
    // Columns come in grid order, so the pairs are sorted by group index to put the outer group
    // first, as in {"Plan", "Year"}.
    std::sort(grupos.begin(), grupos.end());
    QStringList agrupadas, esperadas;
    for (const auto& g : grupos) agrupadas << g.second;
    for (const char* g : m.agrupadas) esperadas << g;
    EXPECT_EQ(agrupadas, esperadas);
    EXPECT_EQ(ocultas, m.ocultas);
    // Option 39, the departments, is the one member with a PDF button; for the others the pointer
    // must be null.
    EXPECT_EQ(win->cxButton1 != nullptr, m.opcion == 39);
    // Emptied for each member, so that the four dialogs counted below are its own.
    w.script.fileDialogs.clear();
    // Excel is clicked first, which makes fileDialogs[0] its dialog, the one whose title is
    // checked.
    for (QToolButton* b : {win->btnExportaExcel, win->btnExportaXLM, win->btnExportaTXT, win->btnExportaHTML}) b->click();
    ASSERT_EQ(w.script.fileDialogs.size(), 4u);
    EXPECT_EQ(w.script.fileDialogs[0].title, QString::fromUtf8(m.titulo));
  }
  // A failure: one line under the member's context, an empty grid, no box.
  w.script.messages.clear();
  for (const Miembro& m : kMiembros) {
    SCOPED_TRACE(m.clase);
    auto win = abre(m.clase);
    // Taken after the window is open, because opening may itself log a failure when the member
    // also reads a table dropped in an earlier round. Only the line added by the refresh is
    // counted.
    const qsizetype antes = w.logLines().size();
    velora::testing::DropTable(w.db(), QLatin1String(m.tabla));
    win->btnRefresh->click();
    EXPECT_EQ(win->gcRegistros->model().count(), 0);
    const QStringList log = w.logLines();
    ASSERT_EQ(log.size(), antes + 1);
    // Only the start is compared; what follows "Error: |" is left open, as it depends on the
    // database's own message.
    EXPECT_TRUE(log.last().startsWith(QString::fromUtf8("2024/06/15 12:00:00|") + QString::fromUtf8(m.contexto) +
                                      "|Error al leer la tabla|Error: |"))
        << log.last().toStdString();
  }
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(CatalogueReports, LongKeysCodedValuesAndMissingEntriesStillList) {
  velora::testing::ShiftSpec turno;
  turno.clave = 1;
  f.shift(turno);
  turno.clave = 2;
  // Types 7 and 100 have no name of their own, so the report is expected to show the number
  // itself.
  turno.tipo = 7;
  f.shift(turno);
  turno.clave = 3;
  turno.tipo = 100;
  f.shift(turno);
  // The pairs are weekday and shift: 1 is Monday and 7 Sunday, so 8 has no name and must give an
  // empty text. The line has to be listed all the same.
  f.calendar(1000, {{1, 1}, {8, 9}});  // a day of no week; shift 9 gone
  f.calendar(12345, {{7, 2}});
  // A plan of a single day, which makes row 0 the only line when the date columns are read below.
  f.plan(1000).planDays(1000, QDate(2024, 3, 3), QDate(2024, 3, 3), 1);
  velora::testing::InsertRule(w.db(), 12345, "Regla larga", {{1, 6}, {2, 8}});
  f.holiday(QDate(2024, 3, 3), 5);
  f.holiday(QDate(2024, 1, 1), 0);
  velora::testing::InsertCatalogue(w.db(), "Departamentos", 1, "Uno");
  velora::testing::InsertCatalogue(w.db(), "Departamentos", 2, "Dos");
  // Department 2 hangs from department 1, so its parent column reads "Uno" while that of
  // department 1 stays empty. Hierarchy 2 has the text "La más alta"; 3 has none and shows "?".
  w.exec("UPDATE Departamentos SET Jerarquia = 3, ClavePadre = 1, Red = 255, Green = 0, Blue = 0 WHERE ClaveDepartamento = 2");
  w.exec("UPDATE Departamentos SET Jerarquia = 2, Red = 256, Green = 0, Blue = 0 WHERE ClaveDepartamento = 1");

  auto horarios = abre("TfraReporteHorarios");
  EXPECT_EQ(columna(*horarios, "Tipo"), (QStringList{"Normal", "7", "100"}));
  auto calendarios = abre("TfraReporteCalendarios");
  // The group key joins number and description without cutting or padding the number, so 1000 and
  // 12345 both appear in full on each of their lines.
  EXPECT_EQ(columna(*calendarios, "Calendario"),
            (QStringList{"1000 Calendario 1000", "1000 Calendario 1000", "12345 Calendario 12345"}));
  EXPECT_EQ(columna(*calendarios, "Dia"), (QStringList{"Lunes", "", "Domingo"}));
  EXPECT_EQ(columna(*calendarios, "DescripcionHorario")[1], "");  // the shift is gone, the line stays
  // The type follows the shift of each line: shift 1 is "Normal", the missing shift 9 gives
  // nothing, and shift 2 shows its type 7.
  EXPECT_EQ(columna(*calendarios, "Tipo"), (QStringList{"Normal", "", "7"}));
  auto planes = abre("TfraReportePlanes");
  EXPECT_EQ(columna(*planes, "Plan"), QStringList{"1000 Plan 1000"});
  // Three columns of the one date: month and weekday by name, the date.
  QStringList fechas;
  // Three columns share the field "Fecha" and columna reads a single one, so they are walked by
  // position.
  for (size_t c = 0; c < planes->gcRegistros->columns().size(); ++c)
    if (planes->gcRegistros->columns()[c].field == "Fecha") fechas << planes->gcRegistros->cellText(0, int(c));
  EXPECT_EQ(fechas, (QStringList{"marzo", "domingo", "03/03/2024"}));
  auto reglas = abre("TfrmReporteReglasVacacionales");
  EXPECT_EQ(columna(*reglas, "Regla"), (QStringList{"12345 Regla larga", "12345 Regla larga"}));
  auto festivos = abre("TfraReporteFestivos");
  EXPECT_EQ(columna(*festivos, "Tipo"), (QStringList{"Oficial", "Especial"}));
  // View row 0 is the header of the year group, which puts the caption before the value.
  EXPECT_EQ(festivos->gcRegistros->viewText(0, 0), QString::fromUtf8("Año: 2024"));
  auto departamentos = abre("TfraReporteDepartamentos");
  EXPECT_EQ(columna(*departamentos, "Jerarquia"), (QStringList{"La más alta", "?"}));
  EXPECT_EQ(columna(*departamentos, "DescripcionDepartamentoPadre"), (QStringList{"", "Uno"}));
  EXPECT_TRUE(w.logLines().isEmpty());
  // The short description painted in the entry's colours, as the
  // department catalogue reads them (256 of red runs over into green).
  departamentos->resize(900, 400);
  // The grid is sized and shown before it is grabbed, so that its cells have a place and are
  // painted.
  departamentos->show();
  const QImage vista = departamentos->gcRegistros->tableView()->viewport()->grab().toImage();
  const int c = departamentos->gcRegistros->columnIndex("DescripcionDepartamentoCorta");
  // The departments are not grouped, so view rows 0 and 1 are departments 1 and 2. visualRect
  // answers in viewport coordinates, the same as those of the grabbed image.
  const QRect celda0 = departamentos->gcRegistros->tableView()->visualRect(
      departamentos->gcRegistros->tableView()->model()->index(0, c));
  const QRect celda1 = departamentos->gcRegistros->tableView()->visualRect(
      departamentos->gcRegistros->tableView()->model()->index(1, c));
  // Two pixels inside the corner the point falls on the cell's background and not on its text.
  EXPECT_EQ(vista.pixelColor(celda1.topLeft() + QPoint(2, 2)), QColor(255, 0, 0));
  EXPECT_EQ(vista.pixelColor(celda0.topLeft() + QPoint(2, 2)), TfraDepartamentos::ColorDeBytes(256, 0, 0));
}

TEST_F(CatalogueReports, ZoneDaysReadFromTheirDigitsAndEachGroupListsItsThreeSlots) {
  // Seven days of eight digits, Sunday first, each with a start and an end: "08001700" is
  // 08:00-17:00 for Sunday, "09001800" is Monday, and the last eight, "12001300", are Saturday.
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES "
         "(1, 'Oficina', '08001700090018000000235900002359000023590000235912001300')");
  // Only half of Sunday is there. The separators are still written around the missing digits,
  // which gives "08:00-:" for Sunday and ":-:" for the other days.
  w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (2, 'Corta', '0800')");
  w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) VALUES (1000, 'Turno', 1, 0, 2)");
  // Slots 2 and 3 are not set at all, unlike the explicit 0 above; both cases must list as slots
  // without a zone.
  w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1) VALUES (12345, 'Largo', 2)");
  auto zonas = abre("TfraReporteZonasHorarias");
  EXPECT_EQ(columna(*zonas, "Domingo"), (QStringList{"08:00-17:00", "08:00-:"}));
  EXPECT_EQ(columna(*zonas, "Lunes"), (QStringList{"09:00-18:00", ":-:"}));
  EXPECT_EQ(columna(*zonas, "Sabado"), (QStringList{"12:00-13:00", ":-:"}));
  auto grupos = abre("TfraReporteGrupos");
  EXPECT_EQ(columna(*grupos, "Grupo"), (QStringList{"1000 Turno", "1000 Turno", "1000 Turno", "12345 Largo",
                                                      "12345 Largo", "12345 Largo"}));
  // "Clave" is the slot number, 1 to 3 within each group, and not the key of the group.
  EXPECT_EQ(columna(*grupos, "Clave"), (QStringList{"1", "2", "3", "1", "2", "3"}));
  // Slot 2 without a zone: listed, its zone columns empty.
  EXPECT_EQ(columna(*grupos, "DescripcionZH"), (QStringList{"Oficina", "", "Corta", "Corta", "", ""}));
  EXPECT_EQ(columna(*grupos, "Domingo"), (QStringList{"08:00-17:00", "", "08:00-:", "08:00-:", "", ""}));
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(CatalogueReports, TheDepartmentsGoToAPdfOfTheGrid) {
  velora::testing::InsertCatalogue(w.db(), "Departamentos", 1, "Dirección General");
  velora::testing::InsertCatalogue(w.db(), "Departamentos", 2, "Ventas");
  w.exec("UPDATE Departamentos SET DescripcionDepartamentoCorta = 'VTA', Red = 0, Green = 0, Blue = 255 "
         "WHERE ClaveDepartamento = 2");
  auto win = abre("TfraReporteDepartamentos");
  ASSERT_NE(win->cxButton1, nullptr);
  EXPECT_EQ(win->cxButton1->toolTip(), "Exporta PDF");
  // Cancelled: nothing written.
  w.script.chooseFile("");
  // An empty choice stands for a cancelled dialog, and the click handler reports it as false.
  EXPECT_FALSE(win->cxButton1Click());
  ASSERT_EQ(w.script.fileDialogs.size(), 1u);
  EXPECT_EQ(w.script.fileDialogs[0].fileName, "Departamentos.pdf");
  EXPECT_TRUE(w.script.fileDialogs[0].folder.endsWith("Exportaciones"));
  EXPECT_TRUE(QDir(w.script.fileDialogs[0].folder).entryList(QDir::Files).isEmpty());
  // Written to the folder the dialog proposed, so the path chosen next is one that exists.
  const QString ruta = w.script.fileDialogs[0].folder + "/Departamentos.pdf";
  w.script.chooseFile(ruta);
  ASSERT_TRUE(win->cxButton1Click());
  EXPECT_TRUE(w.script.opened.isEmpty());  // not opened
  // The file is examined with the pdfinfo program, so it has to be installed where the tests run.
  const QString info = velora::testing::report::run("pdfinfo", {ruta});
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Velora - Departamentos"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Velora"))) << info.toStdString();
  // US Letter in points: 8.5 by 11 inches at 72 points each.
  EXPECT_TRUE(info.contains("612 x 792 pts")) << info.toStdString();
  const QString texto = velora::testing::report::pdfText(ruta);
  for (const char* t : {"Velora - Departamentos", "Clave Departamento", "Descripción Departamento", "Dirección General",
                        "Ventas", "VTA"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
  // A write that fails: the engine's message, no file.
  w.script.messages.clear();
  // The path goes through the PDF just written as if it were a folder, so the file cannot be
  // created whatever the user's permissions are.
  w.script.chooseFile(ruta + "/no/puede.pdf");
  EXPECT_FALSE(win->cxButton1Click());
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(ruta + "/no/puede.pdf"));
}

TEST_F(CatalogueReports, TheLauncherOpensThisIssuesWindowsUnderTheirOptions) {
  // Must come first: without the registration the launcher would hand out placeholders, which
  // carry the full class name as their object name.
  RegistraVentanasReportes();
  QList<int> opciones;
  for (const velora::launcher::Command& c : velora::launcher::commands()) {
    const QString clase = QLatin1String(c.className);
    // The launcher also lists other windows; besides the catalogue members, only these three
    // classes are taken.
    const bool nuestra = MiembroCatalogoDe(clase) || clase == "TfrmEstadisticas" || clase == "TfrmReporteEmpleados" ||
                         clase == "TfrmReporteEmpleadosAbreviado";
    if (!nuestra) continue;
    opciones << c.option;
    std::unique_ptr<QWidget> win(velora::launcher::createWindow(c, nullptr));
    ASSERT_TRUE(win) << c.className;
    EXPECT_NE(win->objectName(), clase) << "placeholder for " << c.className;
    // The object name is the class name without its leading T, such as "fraReporteHorarios".
    EXPECT_EQ(win->objectName(), clase.mid(1));
  }
  std::sort(opciones.begin(), opciones.end());
  // The 13 options of kMiembros plus 3, 4 and 56. The list is sorted because the launcher's own
  // order does not matter here, and a repeated option would show as a duplicate.
  EXPECT_EQ(opciones, (QList<int>{3, 4, 25, 26, 27, 28, 29, 38, 39, 40, 41, 42, 48, 49, 50, 56}));
}

}  // namespace
