// Today's attendance at 10:00: the four counts and the three lists over a
// day of every kind of employee, the filter that re-reads the first list
// only, a calendar without today, a failed count and the exports.
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "attendance/Registro.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/Registro.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "reports/Registro.h"
#include "reports/ReporteAsistenciaDelDia.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::DayRowSpec;
using velora::testing::EmployeesWorld;

const QDate kHoy(2024, 3, 20);

class TodayAttendance : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    RegistraVentanasEmpleados();
    w.now.set(QDateTime(kHoy, QTime(10, 0)));
    // Shifts: 1 Normal 08:00 (entries accepted until 09:00), 2 a Normal night
    // shift at 22:00, 3 open, 4 rest day, 5 Normal 11:00.
    velora::testing::ShiftSpec s;
    f.shift(s);
    s.clave = 2, s.entrada = QTime(22, 0), s.salida = QTime(6, 0);
    f.shift(s);
    s = {};
    s.clave = 3, s.tipo = HorarioAbierto;
    f.shift(s);
    s.clave = 4, s.tipo = HorarioDescanso;
    f.shift(s);
    s = {};
    s.clave = 5, s.entrada = QTime(11, 0), s.salida = QTime(19, 0);
    f.shift(s);
    // Plans for today: 1 the 08:00 shift, 2 a rest day, 3 open, 5 the 11:00
    // shift, 6 a plan row without a shift.
    for (const auto& [plan, horario] : {std::pair{1, 1}, {2, 4}, {3, 3}, {5, 5}, {6, 0}})
      f.plan(plan).planDays(plan, kHoy, kHoy, horario);
    const auto empleado = [&](int clave, int plan) {
      velora::testing::EmployeeSpec e;
      e.clave = clave;
      e.plan = plan;
      e.apellidoPaterno = QStringLiteral("P");
      e.apellidoMaterno = QStringLiteral("M");
      f.employee(e);
    };
    // 1 arrived at 07:55.
    empleado(1, 1);
    DayRowSpec llego{1, kHoy};
    llego.registroEntrada = QTime(7, 55);
    f.dayRow(llego);
    // 2 due at 08:00, no entry: past the window at 09:00.
    empleado(2, 1);
    f.dayRow({2, kHoy});
    // 3 due at 11:00 without a day row: still within.
    empleado(3, 5);
    // 4 on leave, with a punch.
    empleado(4, 1);
    f.exec("UPDATE Empleados SET Status = 2 WHERE ClaveEmpleado = 4");
    DayRowSpec baja{4, kHoy};
    baja.registroEntrada = QTime(8, 10);
    f.dayRow(baja);
    // 5 on a rest day; 6 on an open shift who punched.
    empleado(5, 2);
    empleado(6, 3);
    DayRowSpec abierto{6, kHoy, 3, HorarioAbierto};
    abierto.registroEntrada = QTime(9, 0);
    f.dayRow(abierto);
    // 7 with two day rows: the morning one punched, the night one not yet.
    empleado(7, 1);
    DayRowSpec manana{7, kHoy};
    manana.registroEntrada = QTime(8, 0);
    f.dayRow(manana);
    DayRowSpec noche{7, kHoy, 2};
    noche.entrada = QTime(22, 0), noche.salida = QTime(6, 0);
    f.dayRow(noche);
    // 8 with a Normal day row but no planned entry anywhere: never past.
    empleado(8, 6);
    f.exec("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClaveHorario) VALUES "
           "(GEN_ID(NumAsistencia, 1), 8, ?, 0, 0)",
           {QDateTime(kHoy, QTime(0, 0))});
    // 9 without a plan.
    empleado(9, 0);
  }
  static QList<int> claves(const velora::grid::Grid* g) {
    QList<int> c;
    for (int r = 0; r < g->model().count(); ++r) c << g->model().value(r, "ClaveEmpleado").toInt();
    return c;
  }
  static QStringList conteos(const TfraReporteAsistenciaDelDia& win) {
    return {win.lblPorAsistir->text(), win.lblYaLlegaron->text(), win.lblNoHanLlegado->text(),
            win.lblYaNoLlegaron->text()};
  }
  static void esperaListas(const TfraReporteAsistenciaDelDia& win, const QList<int>& llegaron,
                           const QList<int>& noHanLlegado, const QList<int>& yaNoLlegaron) {
    EXPECT_EQ(claves(win.gcAsistenciaYaLlegaron), llegaron);
    EXPECT_EQ(claves(win.gcAsistenciaNoHanLlegado), noHanLlegado);
    EXPECT_EQ(claves(win.gcAsistenciaYaNoLlegaron), yaNoLlegaron);
  }
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(TodayAttendance, CountsAndListsSortEveryoneDueOnANormalShift) {
  TfraReporteAsistenciaDelDia win;
  EXPECT_EQ(win.windowTitle(), QString::fromUtf8("Asistencia del Día"));
  EXPECT_EQ(win.cxPageControl->currentWidget(), win.tsYaLlegaron);
  // Due: 1, 2, 3, 8 and 7 twice (two day rows); arrived: 1 and 7's morning;
  // not yet: 2, 3, 8 and 7's night; past the window: 2.
  EXPECT_EQ(conteos(win), (QStringList{"6", "2", "4", "1"}));
  // The arrived list takes any entry punch today, on leave or open shift.
  esperaListas(win, {1, 4, 6, 7}, {2, 3, 7, 8}, {2});
  const velora::grid::Grid& g = *win.gcAsistenciaYaLlegaron;
  EXPECT_EQ(g.cellText(0, g.columnIndex("RegistroEntrada")), "07:55");
  EXPECT_EQ(g.cellText(0, g.columnIndex("Fecha")).left(11), "20/mar/2024");
  const velora::grid::Grid& n = *win.gcAsistenciaNoHanLlegado;
  EXPECT_EQ(n.cellText(1, n.columnIndex("Entrada")), "11:00");  // 3's planned shift
  EXPECT_EQ(n.cellText(1, n.columnIndex("Tolerancia")), "00:10");
  EXPECT_EQ(n.cellText(1, n.columnIndex("StatusEntrada")), "");  // not selected by this list
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
  // At 12:01 employee 3's window has closed too; each list keeps the row
  // it stood on.
  win.gcAsistenciaYaLlegaron->setFocusedRecord(2);
  win.gcAsistenciaNoHanLlegado->setFocusedRecord(3);
  w.now.set(QDateTime(kHoy, QTime(12, 1)));
  win.Action1->trigger();
  EXPECT_EQ(conteos(win), (QStringList{"6", "2", "4", "2"}));
  EXPECT_EQ(claves(win.gcAsistenciaYaNoLlegaron), (QList<int>{2, 3}));
  EXPECT_EQ(win.gcAsistenciaYaLlegaron->focusedRecord(), 2);
  EXPECT_EQ(win.gcAsistenciaNoHanLlegado->focusedRecord(), 3);
  EXPECT_EQ(win.gcAsistenciaYaNoLlegaron->focusedRecord(), 0);
}

TEST_F(TodayAttendance, TheFilterReReadsOnlyTheFirstListAndNeverTheCounts) {
  TfraReporteAsistenciaDelDia win;
  // Employee 3 arrives meanwhile.
  DayRowSpec tarde{3, kHoy, 5};
  tarde.entrada = QTime(11, 0), tarde.salida = QTime(19, 0);
  tarde.registroEntrada = QTime(9, 50);
  f.dayRow(tarde);
  for (const char* boton : {"finder", "filter"}) {
    SCOPED_TRACE(boton);
    QString opcion;
    QWidget* marco = nullptr;
    w.modal.onShow([&](QDialog& d) {
      // The dialogs reach the window through the frame slot under its name.
      if (auto* h = dynamic_cast<velora::ui::HandOffDialog*>(&d)) {
        opcion = h->Opcion;
        marco = h->ptr_Frame;
      }
      win.filtro.fClaveEmpleadoINI = 2;
      win.filtro.fClaveEmpleadoFIN = 4;
      return int(QDialog::Accepted);
    });
    (QLatin1String(boton) == QLatin1String("finder") ? win.btnFiltrarPorEmpleado : win.btnFiltrarUbicacion)->click();
    EXPECT_EQ(opcion, "ReporteAsistenciaDelDia");
    EXPECT_EQ(marco, &win);
    esperaListas(win, {3, 4}, {2, 3, 7, 8}, {2});
    EXPECT_EQ(conteos(win), (QStringList{"6", "2", "4", "1"}));
  }
  // A refresh reads everything; the filter narrows the lists alone.
  win.btnRefresh->click();
  esperaListas(win, {3, 4}, {2}, {2});
  EXPECT_EQ(conteos(win), (QStringList{"6", "3", "3", "1"}));
}

TEST_F(TodayAttendance, WithoutTodayInTheCalendarTheListsAreEmptyAndTheCountsRight) {
  f.exec("DELETE FROM Fechas WHERE Fecha = ?", {kHoy});
  TfraReporteAsistenciaDelDia win;
  EXPECT_EQ(conteos(win), (QStringList{"6", "2", "4", "1"}));
  esperaListas(win, {}, {}, {});
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(TodayAttendance, AFailedCountIsLoggedAndTheCountsLeftKeepTheirText) {
  TfraReporteAsistenciaDelDia win;
  ASSERT_EQ(conteos(win), (QStringList{"6", "2", "4", "1"}));
  // Employee 2 arrives; the last count and the last list can no longer be read.
  f.exec("UPDATE Asistencia SET RegistroEntrada = ?, StatusEntrada = 'S' WHERE ClaveEmpleado = 2",
         {QDateTime(kHoy, QTime(9, 30))});
  w.exec("ALTER TABLE Horarios DROP EntradaDespues");
  win.btnRefresh->click();
  EXPECT_EQ(conteos(win), (QStringList{"6", "3", "3", "1"}));
  esperaListas(win, {1, 2, 4, 6, 7}, {3, 7, 8}, {});
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 2) << log.join("\n").toStdString();
  for (const QString& l : log)
    EXPECT_TRUE(l.startsWith(QString("2024/03/20 10:00:00") +
                             QString::fromUtf8("|Reporte Asistencia del Día|Error al leer la tabla|Error: |")))
        << l.toStdString();
}

TEST_F(TodayAttendance, TheLauncherOpensItUnderOptionSixteenAndExportsTakeTheTabShownUnderItsTitle) {
  RegistraVentanasReportes();
  const velora::launcher::Command* comando = velora::launcher::commandByHandler("mnuReporteAsistenciaDelDiaClick");
  ASSERT_NE(comando, nullptr);
  EXPECT_EQ(comando->option, 16);
  std::unique_ptr<QWidget> creada(velora::launcher::createWindow(*comando, nullptr));
  EXPECT_NE(dynamic_cast<TfraReporteAsistenciaDelDia*>(creada.get()), nullptr);
  creada.reset();

  TfraReporteAsistenciaDelDia win;
  const char* const titulos[] = {"Velora Reporte Asistencia del día (Empleados que ya llegaron)",
                                 "Velora Reporte Asistencia del día (Empleados que no han llegado)",
                                 "Velora Reporte Asistencia del día (Empleados que ya no llegaron)"};
  const velora::grid::Grid* grids[] = {win.gcAsistenciaYaLlegaron, win.gcAsistenciaNoHanLlegado,
                                       win.gcAsistenciaYaNoLlegaron};
  for (int tab = 0; tab < 3; ++tab) {
    win.cxPageControl->setCurrentIndex(tab);
    EXPECT_EQ(win.GridMostrada(), grids[tab]);
    w.script.fileDialogs.clear();
    for (QToolButton* b : {win.btnExportaExcel, win.btnExportaXLM, win.btnExportaTXT, win.btnExportaHTML}) b->click();
    ASSERT_EQ(w.script.fileDialogs.size(), 4u);
    for (const auto& d : w.script.fileDialogs) EXPECT_EQ(d.title, QString::fromUtf8(titulos[tab]));
  }
}

}  // namespace
