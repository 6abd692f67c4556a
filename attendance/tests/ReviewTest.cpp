// The daily review on a week of the database: the lines and their status,
// the period, the filters, the record kept across a reload, the authorised
// overtime and the line buttons.
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/AjusteDia.h"
#include "attendance/AplicaIncidencia.h"
#include "attendance/ChecadasPorEmpleado.h"
#include "attendance/ControlAsistencia.h"
#include "attendance/Registro.h"
#include "core/MainVelora.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// Opens TfraControlAsistencia on a planned week of two employees and reads the cells as shown. The
// window loads its list when it is built, from the weekly period and the clock, so a test changes
// data and clock before that or refreshes afterwards. Edits go through the grid's model and are
// checked both in the cell and in the Asistencia table. Line buttons are pressed by emitting the
// grid's own signal, and the dialogs they open are met by handlers installed beforehand.
const QDate kLunes(2024, 5, 20);

class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraVentanasAsistencia();
    AttendanceFixture::review(f, kLunes);
    // With today on the last day of the week, no line lies in the future and the past days get
    // their verdict.
    w.now.set(QDateTime(kLunes.addDays(6), QTime(12, 0)));  // Sunday of the week
  }
  // The line of an employee and date (the first, or the n-th of that day).
  int linea(const TfraControlAsistencia& win, int clave, const QDate& dia, int n = 0) {
    // n counts down on matching lines alone, because the && tests it last: with n = 1 the first
    // Thursday line takes it to 0 and the second is returned. -1 means no such line. A row number
    // holds until the list is loaded again.
    const auto& m = win.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "ClaveEmpleado").toInt() == clave && m.value(r, "Fecha").toDate() == dia && n-- == 0) return r;
    return -1;
  }
  // The text as displayed, not the value in the model: 105 minutes come out as 01:45.
  QString valor(const TfraControlAsistencia& win, int r, const char* campo) {
    return win.cxGrid->cellText(r, win.cxGrid->columnIndex(QString::fromLatin1(campo)));
  }
  // The date range is half open, so a time of day in Fecha does not matter: day 0 runs from
  // 2024-05-20 up to but not including 2024-05-21. A missing value reads as 0.
  int teaGuardado(int dia) {
    return w.value(QStringLiteral("SELECT TiempoExtraAutorizado FROM Asistencia WHERE ClaveEmpleado = 1 AND Fecha >= "
                                  "'%1' AND Fecha < '%2'")
                       .arg(kLunes.addDays(dia).toString(Qt::ISODate), kLunes.addDays(dia + 1).toString(Qt::ISODate)))
        .toInt();
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(Review, TheWeeksLinesCarryTheirStatusTypeAndValues) {
  TfraControlAsistencia win;
  EXPECT_EQ(win.windowTitle(), "Control de Asistencia");
  EXPECT_EQ(win.NumPeriodo, 21);
  EXPECT_EQ(win.lblPeriodo->text(), QString::fromUtf8("Período: 21 Semanal"));
  EXPECT_EQ(win.dtFechaINI->date(), kLunes);
  EXPECT_EQ(win.dtFechaFIN->date(), kLunes.addDays(6));
  // Seven days for two employees make 14 lines, and the second Thursday line makes 15.
  ASSERT_EQ(win.cxGrid->model().count(), 15);  // employee 1 has two lines on Thursday
  const struct {
    int clave, dia, n;
    const char* status;
    const char* tipo;
  } lines[] = {
      {1, 0, 0, "Asistencia", "Normal"},         {1, 1, 0, "Falta", "Normal"},
      {1, 2, 0, "Falta", "Normal"},              {1, 3, 0, "Asistencia", "Normal"},
      {1, 3, 1, "Asistencia", "Normal"},         {1, 4, 0, "Festivo Trabajado", "Festivo"},
      {1, 5, 0, "Descanso", "Descanso"},         {1, 6, 0, "Descanso Trabajado", "Descanso"},
      {2, 0, 0, "Falta", "Normal"},              {2, 4, 0, "Festivo", "Festivo"},
      {2, 6, 0, "Descanso", "Descanso"},
  };
  for (const auto& l : lines) {
    const int r = linea(win, l.clave, kLunes.addDays(l.dia), l.n);
    // Stops at a line that is not there, before row -1 is read.
    ASSERT_GE(r, 0) << l.clave << " " << l.dia;
    EXPECT_EQ(valor(win, r, "Status"), QString::fromUtf8(l.status)) << l.clave << " " << l.dia << " " << l.n;
    EXPECT_EQ(valor(win, r, "Tipo"), QString::fromUtf8(l.tipo)) << l.clave << " " << l.dia;
  }
  const int lunes = linea(win, 1, kLunes);
  EXPECT_EQ(valor(win, lunes, "Nombre"), QString::fromUtf8("Ana López Ruiz"));
  EXPECT_EQ(valor(win, lunes, "RegistroEntrada"), "07:58");
  EXPECT_EQ(valor(win, lunes, "RegistroSalida"), "17:05");
  // From 07:58 to 17:05 is 9 hours 7 minutes, with nothing taken off.
  EXPECT_EQ(valor(win, lunes, "HorasTrabajadas"), "09:07");
  EXPECT_EQ(valor(win, lunes, "TiempoExtra"), "00:05");
  EXPECT_EQ(valor(win, lunes, "Entrada"), "08:00");
  EXPECT_EQ(win.cxGrid->model().value(lunes, "NumAsistencia").toInt() > 0, true);
  const int martes = linea(win, 1, kLunes.addDays(1));
  EXPECT_EQ(valor(win, martes, "RegistroSalida"), "");
  EXPECT_EQ(valor(win, martes, "Retardo"), "00:20");
  const int miercoles = linea(win, 1, kLunes.addDays(2));
  EXPECT_EQ(valor(win, miercoles, "DescripcionIncidenciaCortaA"), "JE");
  EXPECT_EQ(valor(win, miercoles, "DescripcionIncidenciaCortaC"), "F");
  EXPECT_EQ(win.cxGrid->model().value(miercoles, "IBTipo").toInt(), 2);
  // No attendance row stands behind this line, hence the number 0; its incidences are shown all
  // the same.
  EXPECT_EQ(win.cxGrid->model().value(miercoles, "NumAsistencia").toInt(), 0);
  EXPECT_EQ(valor(win, linea(win, 2, kLunes), "Nombre"), QString::fromUtf8("José Peña Núñez"));
}

TEST_F(Review, TodayAndTheFutureHaveNoVerdictYet) {
  // Set before the window is built, as the status is worked out against this date. Tuesday's entry
  // without an exit, Falta on Sunday's clock, is still open, and Wednesday turns to a question
  // mark in spite of its incidences.
  w.now.set(QDateTime(kLunes.addDays(1), QTime(12, 0)));  // Tuesday
  TfraControlAsistencia win;
  EXPECT_EQ(valor(win, linea(win, 1, kLunes.addDays(1)), "Status"), "");  // entry only, today
  EXPECT_EQ(valor(win, linea(win, 1, kLunes.addDays(2)), "Status"), "?");
  EXPECT_EQ(valor(win, linea(win, 2, kLunes), "Status"), "Falta");
}

TEST_F(Review, AVacationDayWithoutPunchesIsNoAbsence) {
  f.incidence(2, at(kLunes.addDays(1), 0, 0), "A", 200);
  TfraControlAsistencia win;
  const int martes = linea(win, 2, kLunes.addDays(1));
  EXPECT_EQ(valor(win, martes, "Status"), "Vacaciones");
  EXPECT_EQ(valor(win, martes, "Tipo"), "Vacaciones");
  // The vacation covers its own date: the next day, equally without punches, is an absence.
  EXPECT_EQ(valor(win, linea(win, 2, kLunes.addDays(2)), "Status"), "Falta");
}

TEST_F(Review, WithoutAWeeklyPeriodTheListStaysEmptyUntilOneIsPicked) {
  f.exec("DELETE FROM Periodos");
  TfraControlAsistencia win;
  EXPECT_EQ(win.NumPeriodo, 0);
  EXPECT_EQ(win.lblPeriodo->text(), QString::fromUtf8("Período: 0 Semanal"));
  EXPECT_EQ(win.cxGrid->model().count(), 0);
  win.btnRefrescar->click();
  EXPECT_EQ(win.cxGrid->model().count(), 0);
  // Not a silent empty list: a line says to choose a period and where
  // periods are defined.
  EXPECT_FALSE(win.lblSinPeriodo->isHidden());
  EXPECT_TRUE(win.lblSinPeriodo->text().contains("\"Filtrar por periodo\""));
  EXPECT_TRUE(win.lblSinPeriodo->text().contains("\"Definir Periodos\""));
  // The picker's hand-over: dates, then the period.
  win.PonFechasPeriodo(at(kLunes, 0, 0), at(kLunes.addDays(1), 0, 0));
  // Setting the dates cleared the label, which the period then fills, so the period has to come
  // second.
  EXPECT_EQ(win.lblPeriodo->text(), "");
  win.PonPeriodo(21, QString::fromUtf8("Período: 21 Semanal"));
  win.btnRefrescar->click();
  // Both end dates count: Monday and Tuesday for two employees are 4 lines.
  EXPECT_EQ(win.cxGrid->model().count(), 4) << w.logLines().join("\n").toStdString();
  // isHidden tells whether the label itself was hidden; isVisible would also depend on the window
  // being shown.
  EXPECT_TRUE(win.lblSinPeriodo->isHidden());
}

TEST_F(Review, TheFiltersAndTheFocusedLineAcrossAReload) {
  TfraControlAsistencia win;
  win.cxGrid->setFocusedRecord(5);
  win.btnRefrescar->click();
  EXPECT_EQ(win.cxGrid->focusedRecord(), 5);
  win.filtro.fNombre = QString::fromUtf8("peña");
  win.Refresca();
  // The filter takes a part of the name and ignores case, so peña finds Peña; 7 lines are one
  // employee's week.
  ASSERT_EQ(win.cxGrid->model().count(), 7);
  EXPECT_EQ(win.cxGrid->model().value(0, "ClaveEmpleado").toInt(), 2);
  // What is kept is the position: record 5 of the 7 filtered lines, whichever line stood there
  // before.
  EXPECT_EQ(win.cxGrid->focusedRecord(), 5);
  win.filtro = {};
  win.filtro.fClaveEmpleado = 1;
  win.Refresca();
  EXPECT_EQ(win.cxGrid->model().count(), 8);
  // The period picker opens on this window's name.
  w.modal.onShow([&](QDialog& d) {
    EXPECT_EQ(d.objectName(), "frmFiltrarPorPeriodo");
    return int(QDialog::Rejected);
  });
  win.btnFiltrarPeriodo->click();
  EXPECT_EQ(w.modal.shown.size(), 1u);
}

TEST_F(Review, AuthorisedOvertimeIsCutToTheLinesOvertimeAndStored) {
  f.exec("UPDATE Asistencia SET TiempoExtra = 105 WHERE RegistroEntrada = ?", {QDateTime(kLunes, QTime(7, 58))});
  f.exec("UPDATE Asistencia SET TiempoExtra = -30 WHERE RegistroEntrada = ?",
         {QDateTime(kLunes.addDays(3), QTime(8, 0))});
  TfraControlAsistencia win;
  auto& m = win.cxGrid->model();
  const auto edita = [&](int r, int minutos) {
    return m.setData(m.index(r, m.fieldIndex("TiempoExtraAutorizado")), minutos);
  };
  const int lunes = linea(win, 1, kLunes);
  // 150 minutes are asked for but the line has 105 of overtime, so 105 is stored.
  ASSERT_TRUE(edita(lunes, 150));
  EXPECT_EQ(teaGuardado(0), 105);
  EXPECT_EQ(valor(win, lunes, "TiempoExtraAutorizado"), "01:45");
  // No overtime, or a negative one: back to 00:00, nothing written.
  for (int dia : {1, 3}) {
    const int r = linea(win, 1, kLunes.addDays(dia));
    // The edit counts as accepted though it ends at zero: setData returns true and no message
    // tells of the cut.
    ASSERT_TRUE(edita(r, 30));
    EXPECT_EQ(valor(win, r, "TiempoExtraAutorizado"), "00:00");
    EXPECT_EQ(teaGuardado(dia), 0);
  }
  EXPECT_TRUE(w.script.messages.empty());
  // A failed write: the stored value back in the cell, and said.
  w.env.failNextWrite("Asistencia");
  // 60 is within the 105 allowed, so the refused write is what sends the cell back to 01:45.
  ASSERT_TRUE(edita(lunes, 60));
  EXPECT_EQ(valor(win, lunes, "TiempoExtraAutorizado"), "01:45");
  EXPECT_EQ(teaGuardado(0), 105);
  EXPECT_EQ(w.script.texts(),
            QStringList{QString::fromUtf8("Error al actualizar el Tiempo Extra Autorizado, consulte la bitácora")});
  const QStringList log = w.logLines();
  // One line in the log, from the failed write: the cuts above wrote none.
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  // Stamped with the world's clock, set to Sunday noon.
  EXPECT_TRUE(log[0].startsWith(
      "2024/05/26 12:00:00|Control de Asistencia|Error actualizar el Tiempo Extra Autorizado|Error: |"))
      << log[0].toStdString();
}

TEST_F(Review, TheLineButtonsOpenThePunchListTheAdjustmentAndTheIncidenceDialog) {
  TfraControlAsistencia win;
  const auto boton = [&](int r, const char* campo) {
    emit win.cxGrid->editorButtonClicked(r, win.cxGrid->columnIndex(QString::fromLatin1(campo)));
  };
  // The punch list: the night shift's complete day runs into the next date.
  QList<std::pair<QDate, QDate>> rangos;
  w.modal.onShow([&](QDialog& d) {
    // A cast to a reference throws when some other dialog opens, which fails the test.
    auto& lista = dynamic_cast<TfrmChecadasPorEmpleado&>(d);
    EXPECT_EQ(lista.windowTitle(), "Registros");
    EXPECT_EQ(lista.lblClaveEmpleado->text(), "1");
    EXPECT_EQ(lista.lblNombre->text(), QString::fromUtf8("  Ana López Ruiz"));
    rangos << std::make_pair(lista.dtDel->date(), lista.dtAl->date());
    return int(QDialog::Rejected);
  });
  const QDate jueves = kLunes.addDays(3);
  boton(linea(win, 1, jueves, 0), "Reg");
  boton(linea(win, 1, jueves, 1), "Reg");
  // The order of the two Thursday lines is not taken for granted: the one with shift 2 is looked
  // up and the expected ranges are swapped to match. The night line asks for 23 to 24 May, the
  // other for 23 May alone.
  const bool nocheSegunda = win.cxGrid->model().value(linea(win, 1, jueves, 1), "ClaveHorario").toInt() == 2;
  const std::pair<QDate, QDate> dia{jueves, jueves}, noche{jueves, jueves.addDays(1)};
  EXPECT_EQ(rangos, (QList<std::pair<QDate, QDate>>{nocheSegunda ? dia : noche, nocheSegunda ? noche : dia}));

  // The adjustment of the line's day and shift, then the list again.
  QString titulo;
  int horario = 0;
  w.modal.onShow([&](QDialog& d) {
    auto& ajuste = dynamic_cast<TfrmAjusteDia&>(d);
    titulo = ajuste.windowTitle();
    horario = ajuste.ClaveHorarioMostrada();
    return int(QDialog::Accepted);
  });
  const int fila = linea(win, 2, kLunes);
  boton(fila, "Ajuste");
  EXPECT_EQ(titulo, QString::fromUtf8("Ajuste Horario  Empleado: 2 | José Peña Núñez | Fecha: 20/05/2024"));
  EXPECT_EQ(horario, 1);

  // The incidence dialog on the slot's incidence.
  QString mostrada;
  w.modal.onShow([&](QDialog& d) {
    auto& dialogo = dynamic_cast<TfrmAplicaIncidencia&>(d);
    EXPECT_EQ(dialogo.Opcion, "ControlAsistencia");
    EXPECT_EQ(dialogo.Incidencia, "B");
    EXPECT_EQ(dialogo.ClaveEmpleado, 1);
    EXPECT_EQ(dialogo.Fecha, at(kLunes.addDays(2), 0, 0));
    mostrada = QString::number(dialogo.ClaveIncidencia);
    return int(QDialog::Rejected);
  });
  // The last letter of the column picks the slot: the button under CortaB opens the dialog with
  // Incidencia B.
  boton(linea(win, 1, kLunes.addDays(2)), "DescripcionIncidenciaCortaB");
  // An empty text here would mean that the dialog did not open and the checks in its handler did
  // not run.
  EXPECT_EQ(mostrada, "12");
}

}  // namespace
