// The attendance pivot window on the review week: the cells and totals of
// the statement's rows, its columns and captions, ranges, the double click
// that opens the day's punches, its lookups, exports and failures.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QKeyEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "attendance/Registro.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/Registro.h"
#include "platform/DialogRegistry.h"
#include "platform/HandOff.h"
#include "platform/PunchListDialog.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "reports/Registro.h"
#include "reports/ReporteAsistenciaPorColumna.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

const QDate kLunes(2024, 3, 11);
const QDate kDomingo(2024, 3, 10);  // the day before the review week

QString L(const char* a, const char* b) { return QString(" %1     %2").arg(QString(a).leftJustified(5), b); }
const QString SEP = QStringLiteral("\n\r");

// The punch list as the registry opens it: what the opener filled in.
struct ListaFalsa : QDialog, velora::ui::PunchListDialog {
  void Prepara(int clave, const QString& nombre, const QDate& del, const QDate& al) override {
    texto = QStringLiteral("%1|%2|%3|%4").arg(clave).arg(nombre, del.toString(Qt::ISODate), al.toString(Qt::ISODate));
  }
  QString texto;
};

class Pivot : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    RegistraVentanasEmpleados();
    AttendanceFixture::review(f, kLunes);
    // Wednesday of the week: Thursday on is still to come.
    w.now.set(QDateTime(kLunes.addDays(2), QTime(10, 0)));
  }
  void TearDown() override { velora::ui::unregisterHandOffDialog(QStringLiteral("TfrmChecadasPorEmpleado")); }
  static void rango(TfrmReporteAsistenciaPorColumna& win, const QDate& del, const QDate& al) {
    win.dtFechaINI->setDate(del);
    win.dtFechaFIN->setDate(al);
    win.btnRefresh->click();
  }
  static QString celda(const TfrmReporteAsistenciaPorColumna& win, int fila, const char* campo) {
    return win.gcAsistencia->cellText(fila, win.gcAsistencia->columnIndex(QLatin1String(campo)));
  }
  // Registers a punch list that records what it was given.
  QStringList* registraLista() {
    velora::ui::registerHandOffDialog(QStringLiteral("TfrmChecadasPorEmpleado"),
                                      [this](const velora::ui::HandOffRequest& r) {
                                        ListaFalsa lista;
                                        if (r.prefill) r.prefill(lista);
                                        abiertas << lista.texto;
                                        return int(QDialog::Rejected);
                                      });
    return &abiertas;
  }
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
  QStringList abiertas;
};

TEST_F(Pivot, EachEmployeeGetsOneLineWithADayPerColumnAndItsTotals) {
  TfrmReporteAsistenciaPorColumna win;
  EXPECT_EQ(win.windowTitle(), "Reporte de Asistencia Por Columna");
  EXPECT_EQ(win.NumPeriodo, 21);
  rango(win, kDomingo, kLunes.addDays(6));
  const velora::grid::Grid& g = *win.gcAsistencia;
  ASSERT_EQ(g.model().count(), 2);
  ASSERT_EQ(g.columns().size(), 2u + 8 + 5);
  QStringList ana;
  for (int d = 1; d <= 8; ++d) ana << celda(win, 0, qPrintable(QStringLiteral("Dia%1").arg(d)));
  EXPECT_EQ(ana, (QStringList{
                     "Sin Plan",                                         // Sunday before the week: no plan row
                     L("07:58", "17:05") + SEP + L("00:00", "00:00"),   // Monday worked
                     "Falta" + SEP + L("08:20", "00:00"),                // Tuesday the entry alone
                     "JE",                                               // today: the incidences, slot A shown
                     L("08:00", "17:00") + SEP + L("00:00", "00:00"),   // two shifts: the first alone
                     "Festivo" + SEP + L("08:00", "17:00"),              // holiday worked
                     "Descanso",                                         // rest day
                     "Desc. Trab." + SEP + L("09:00", "13:00"),          // rest day worked
                 }));
  EXPECT_EQ(celda(win, 0, "ClaveEmpleado"), "1");
  EXPECT_EQ(celda(win, 0, "Nombre"), QString::fromUtf8("Ana López Ruiz"));
  EXPECT_EQ(celda(win, 0, "Retardos"), "1");
  EXPECT_EQ(celda(win, 0, "Laborados"), "4");
  EXPECT_EQ(celda(win, 0, "Faltas"), "1");
  EXPECT_EQ(celda(win, 0, "TiempoLaborado"), "18:07");  // 547 + 540; Thursday's night shift not summed
  EXPECT_EQ(celda(win, 0, "TiempoExtra"), "00:00");
  // José has no day rows: Monday and Tuesday are absences; today and
  // Thursday, still open, are not.
  EXPECT_EQ(celda(win, 1, "Dia2"), "Falta");
  EXPECT_EQ(celda(win, 1, "Dia4"), "");
  EXPECT_EQ(celda(win, 1, "Dia5"), "?");
  EXPECT_EQ(celda(win, 1, "Faltas"), "2");
  EXPECT_EQ(celda(win, 1, "Laborados"), "0");

  // The grid: captions, widths, label cells, rows of 32 pixels.
  const auto caption = [&](const char* campo) { return g.columns()[size_t(g.columnIndex(campo))].caption; };
  EXPECT_EQ(caption("Dia1"), "10/marzo/2024 domingo");
  EXPECT_EQ(caption("Dia8"), "17/marzo/2024 domingo");
  EXPECT_EQ(caption("ClaveEmpleado"), "Clave Empleado");
  EXPECT_EQ(caption("Nombre"), " Nombre ");
  EXPECT_EQ(caption("Retardos"), QString::fromUtf8("Número de Retardos"));
  EXPECT_EQ(caption("Laborados"), QString::fromUtf8("Días Laborados"));
  // Key and name keep their widths; a day column shows a day's two times
  // unclipped and its date over the weekday in two header lines; no column
  // comes out narrower than laid out.
  const QList<int> minimos{64, 158, 82, 82, 82, 82, 82, 82, 82, 82, 80, 60, 60, 60, 60};
  ASSERT_EQ(g.columns().size(), size_t(minimos.size()));
  EXPECT_EQ(g.columns()[0].width, 64);
  EXPECT_EQ(g.columns()[1].width, 158);
  const QFontMetrics celdas(g.tableView()->font());
  const QFontMetrics cabecera(g.tableView()->horizontalHeader()->font());
  for (size_t i = 0; i < g.columns().size(); ++i) {
    const auto& c = g.columns()[i];
    EXPECT_GE(c.width, minimos[qsizetype(i)]) << c.field.toStdString();
    if (!c.field.startsWith(QLatin1String("Dia"))) continue;
    EXPECT_GT(c.width, celdas.horizontalAdvance(QStringLiteral(" 00:00     00:00"))) << c.field.toStdString();
    EXPECT_LE(cabecera.boundingRect(QRect(0, 0, c.width - 6, 10000), Qt::TextWordWrap, c.caption).height(),
              2 * cabecera.lineSpacing())
        << c.field.toStdString();
  }
  EXPECT_EQ(g.columns()[2].editor, "cxEditRepositoryLabel");
  EXPECT_TRUE(g.columns()[1].editor.isEmpty());
  EXPECT_EQ(g.rowHeight(), 32);
  EXPECT_EQ(g.tableView()->horizontalHeader()->height(), 38);
  EXPECT_FALSE(g.userSort() || g.userFilter() || g.userGrouping());
  EXPECT_FALSE(g.model().flags(g.model().index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_EQ(g.recordCounterText(), "1 de 2");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Pivot, TheRangeGivesTheDayColumnsAndAReversedRangeNothing) {
  TfrmReporteAsistenciaPorColumna win;
  rango(win, kLunes, kLunes);
  EXPECT_EQ(win.gcAsistencia->columns().size(), 2u + 1 + 5);
  EXPECT_EQ(win.gcAsistencia->model().count(), 2);
  EXPECT_EQ(win.lFecha, QDateTime(kLunes, QTime(0, 0, 0, 1)));
  rango(win, kLunes.addDays(2), kLunes);
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  EXPECT_TRUE(win.gcAsistencia->columns().empty());  // no captions of the range before
  // Typed dates clear the period caption: the days are no longer its days.
  EXPECT_EQ(win.lblPeriodo->text(), QString());
  // Without a period nothing is read.
  win.NumPeriodo = 0;
  rango(win, kLunes, kLunes.addDays(1));
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
}

TEST_F(Pivot, ADoubleClickOrEnterOnADayListsThatDaysPunchesAndNowhereElse) {
  registraLista();
  TfrmReporteAsistenciaPorColumna win;
  rango(win, kDomingo, kLunes.addDays(6));
  const int columnas = int(win.gcAsistencia->columns().size());
  for (int c : {0, 1, columnas - 5, columnas - 1}) win.gcAsistenciaDBTableViewCellDblClick(1, c);
  EXPECT_TRUE(abiertas.isEmpty()) << abiertas.join(',').toStdString();
  // Through the view as the user does it: the third column is the second day.
  QTableView* vista = win.gcAsistencia->tableView();
  emit vista->doubleClicked(vista->model()->index(1, 3));
  // By keyboard: Enter on the last day.
  vista->setCurrentIndex(vista->model()->index(0, 9));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(vista, &enter);
  EXPECT_EQ(abiertas, (QStringList{QString::fromUtf8("2|  José Peña Núñez|2024-03-11|2024-03-11"),
                                   QString::fromUtf8("1|  Ana López Ruiz|2024-03-17|2024-03-17")}));
}

TEST_F(Pivot, ItOpensUnderOption11WithItsLookupsAndExportsButNoPrintOrF5) {
  RegistraVentanasReportes();
  const velora::launcher::Command* comando = nullptr;
  for (const velora::launcher::Command& c : velora::launcher::commands())
    if (QLatin1String(c.className) == QLatin1String("TfrmReporteAsistenciaPorColumna")) comando = &c;
  ASSERT_NE(comando, nullptr);
  EXPECT_EQ(comando->option, 11);
  std::unique_ptr<QWidget> creada(velora::launcher::createWindow(*comando, nullptr));
  auto* win = dynamic_cast<TfrmReporteAsistenciaPorColumna*>(creada.get());
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(win->btnImprimir->isVisibleTo(win));
  EXPECT_FALSE(win->actions().contains(win->Action1));
  w.script.fileDialogs.clear();
  for (QToolButton* b : {win->btnExportaExcel, win->btnExportaXLM, win->btnExportaTXT, win->btnExportaHTML}) b->click();
  ASSERT_EQ(w.script.fileDialogs.size(), 4u);
  for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, "Velora Reporte de Asistencia");
  // The finder and the filter reach the window through the form slot, the
  // period picker through the frame slot.
  const struct {
    QToolButton* boton;
    bool forma;
  } lookups[] = {{win->btnFiltrarPorEmpleado, true}, {win->btnFiltrarUbicacion, true}, {win->btnFiltarPeriodos, false}};
  for (const auto& l : lookups) {
    QString opcion;
    QWidget* forma = nullptr;
    QWidget* marco = nullptr;
    w.modal.onShow([&](QDialog& d) {
      if (auto* h = dynamic_cast<velora::ui::HandOffDialog*>(&d)) {
        opcion = h->Opcion;
        forma = h->ptr_Form;
        marco = h->ptr_Frame;
      }
      return int(QDialog::Rejected);
    });
    l.boton->click();
    SCOPED_TRACE(l.boton->objectName().toStdString());
    EXPECT_EQ(opcion, "ReporteAsistenciaPorColumna");
    EXPECT_EQ(forma, l.forma ? win : nullptr);
    EXPECT_EQ(marco, l.forma ? nullptr : win);
  }
}

// A read that fails after the rows of employee 1 and the first of employee 2.
class PivoteQueFalla : public TfrmReporteAsistenciaPorColumna {
 public:
  bool falla = false;

 protected:
  bool LeeFilas(QSqlQuery& q, std::vector<velora::reports::FilaPivote>* filas, QString* error) override {
    const bool ok = TfrmReporteAsistenciaPorColumna::LeeFilas(q, filas, error);
    if (!falla) return ok;
    size_t n = 0;
    while (n < filas->size() && (*filas)[n].ClaveEmpleado == 1) ++n;
    filas->resize(n + 1);
    *error = QStringLiteral("conexión perdida");
    return false;
  }
};

TEST_F(Pivot, AFailedFillIsLoggedAndKeepsTheEmployeesReadWhole) {
  PivoteQueFalla win;
  win.falla = true;
  rango(win, kLunes, kLunes.addDays(6));
  ASSERT_EQ(win.gcAsistencia->model().count(), 1);
  EXPECT_EQ(celda(win, 0, "ClaveEmpleado"), "1");
  EXPECT_EQ(celda(win, 0, "Laborados"), "4");
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  EXPECT_EQ(log[0], QString::fromUtf8("2024/03/13 10:00:00|Consultar Registros|Error al llenar DataSet|Error: "
                                      "|conexión perdida"));
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Pivot, AFailedReadLogsOneLineUnderItsContextAndLeavesTheGridEmpty) {
  TfrmReporteAsistenciaPorColumna win;
  ASSERT_GT(win.gcAsistencia->model().count(), 0);
  velora::testing::DropTable(w.db(), "Festivos");
  win.btnRefresh->click();
  EXPECT_EQ(win.gcAsistencia->model().count(), 0);
  EXPECT_TRUE(w.script.messages.empty());
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  EXPECT_TRUE(log[0].startsWith(
      "2024/03/13 10:00:00|Reporte de Asistencia Por Columna|Error al leer la tabla|Error: |"))
      << log[0].toStdString();
}

}  // namespace
