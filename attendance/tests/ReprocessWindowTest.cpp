// The reprocessing window: its refusals, its questions and what a run that
// fails for an employee tells, through the local server.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include "attendance/Reproceso.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using namespace velora::testing;
using velora::attendance::PasoReproceso;

// Works TfrmReproceso as a user would: btnRefrescar fills the grid, rows are ticked in its Sel
// column, and btnReprocesar asks and then runs. The run is over when the click returns, so rows
// and texts are read straight after it, and the answer to the question has to be queued before the
// click. The hook trasPaso stops or cancels a run from inside. What one window leaves unfinished
// stays in the database as a marker, and a window opened later tries to complete it before its own
// employees.
class ReprocessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    AttendanceFixture::standard(f, lunes);
    EmployeeSpec e;
    e.clave = 2;
    f.employee(e);
    RecordingContext rc(w.db());
    for (int clave : {1, 2})
      for (const QDateTime& p : {at(lunes, 7, 58), at(lunes, 17, 3)})
        ASSERT_TRUE(RegistraChecada(rc.contexto, clave, TRecordTerminal::RegistroManual(), OrigenOtro, p));
  }
  void tickAll(TfrmReproceso& win) {
    // setChecked does not emit clicked, so the handler that ticks the rows is called by hand.
    win.chkSel->setChecked(true);
    win.chkSelClick();
  }
  EmployeesWorld w;
  // Needs w built before it, for its database; lunes may come later because it is first used in
  // SetUp, when the members exist.
  AttendanceFixture f{w.db()};
  const QDate lunes{2024, 5, 20};
};

TEST_F(ReprocessWindow, NothingRunsWithoutEmployeesOrWithoutTheUsersYes) {
  TfrmReproceso win;
  QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "No hay usuarios Seleccionados");
  EXPECT_EQ(w.script.messages[0].caption, "Velora");

  QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
  ASSERT_EQ(win.cxGridEmpleados->model().count(), 2);
  tickAll(win);
  w.script.answer(QMessageBox::No);
  QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  EXPECT_EQ(w.script.messages.back().text,
            "¡ Los cambios hechos al horario en \"Control de Asistencia\" o en \"Tarjeta de Asistencia\" se perderán ! "
            "¿Desea continuar?");
  EXPECT_EQ(w.script.messages.back().defaultButton, QMessageBox::No);
  // An empty journal shows that the No ended the run before it moved a punch.
  EXPECT_TRUE(readChecadasRep(w.db(), 1).empty());

  // Rows but none ticked: the question, then only "Fin".
  win.chkSel->setChecked(false);
  win.chkSelClick();
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  EXPECT_EQ(win.lblStatus->text(), "Fin");
  EXPECT_TRUE(readChecadasRep(w.db(), 1).empty());
}

TEST_F(ReprocessWindow, AStoppedEmployeeIsCompletedByTheNextRunAndAFailureIsTold) {
  const auto antes1 = readChecadas(w.db(), 1);
  {
    TfrmReproceso win;
    win.dtFechaINI->setDate(lunes);
    win.dtFechaFIN->setDate(lunes);
    QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
    tickAll(win);
    // Employee 1 stops after his journal, as if the program had ended; the
    // window refuses to close while a run goes on.
    bool cerro = true;
    // cerro starts as true, so a hook that is not reached fails the test just as a window that
    // closes does. The false for employee 1 comes after his punches have left Checadas.
    win.trasPaso = [&](PasoReproceso p, int clave) {
      if (p == PasoReproceso::Archivo) cerro = win.close();
      return !(p == PasoReproceso::Respaldo && clave == 1);
    };
    w.script.answer(QMessageBox::Yes);
    QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
    EXPECT_FALSE(cerro);
    EXPECT_TRUE(win.btnReprocesar->isEnabled());
  }
  EXPECT_TRUE(readChecadas(w.db(), 1).empty());
  ASSERT_EQ(readPendientes(w.db()).size(), 1u);

  TfrmReproceso win;
  EXPECT_EQ(win.lblStatus->text(), "Hay reprocesos incompletos; se completarán al reprocesar");
  win.dtFechaINI->setDate(lunes);
  win.dtFechaFIN->setDate(lunes);
  QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
  // Employee 2 only, whose backup cannot be written.
  win.cxGridEmpleados->model().setValue(1, win.cxGridEmpleados->model().fieldIndex("Sel"), true);
  {
    // The first window's run made this folder. It has to go before a file of the same name can be
    // opened in its place; the QFile object touches nothing until open.
    QFile blocker(w.env.programFolder() + "Reprocesos");
    QDir(w.env.programFolder() + "Reprocesos").removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  // The completion works from the journal and needs no backup file, so employee 1 gets his punches
  // back although the folder is blocked; the one failure counted below is employee 2's.
  EXPECT_EQ(readChecadas(w.db(), 1).size(), antes1.size());  // completed first
  EXPECT_TRUE(readPendientes(w.db()).empty());
  EXPECT_EQ(w.script.messages.back().text, "El reproceso de 1 empleado(s) no se completó, consulte la bitácora");
  EXPECT_EQ(win.lblStatus->text(), "Fin");
}

TEST_F(ReprocessWindow, ACancelledRunStillTellsTheCompletionsThatFailed) {
  {
    // Employee 1 stops after his journal: a marker stays.
    TfrmReproceso win;
    win.dtFechaINI->setDate(lunes);
    win.dtFechaFIN->setDate(lunes);
    QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
    tickAll(win);
    win.trasPaso = [](PasoReproceso p, int clave) { return !(p == PasoReproceso::Respaldo && clave == 1); };
    w.script.answer(QMessageBox::Yes);
    QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  }
  ASSERT_EQ(readPendientes(w.db()).size(), 1u);

  // Its completion fails (the exit is refused) while the user cancels.
  f.refusePunch(1, at(lunes, 17, 3));
  TfrmReproceso win;
  win.dtFechaINI->setDate(lunes);
  win.dtFechaFIN->setDate(lunes);
  QTest::mouseClick(win.btnRefrescar, Qt::LeftButton);
  tickAll(win);
  // Returning true leaves the end to bCancelar, so the run ends as cancelled by the user and not
  // as stopped by the hook.
  win.trasPaso = [&win](PasoReproceso, int) {
    win.bCancelar = true;
    return true;
  };
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnReprocesar, Qt::LeftButton);
  EXPECT_EQ(w.status(), QString::fromUtf8("¡ Proceso cancelado por el usuario !"));
  EXPECT_EQ(w.script.messages.back().text, "El reproceso de 1 empleado(s) no se completó, consulte la bitácora");
  // The refused completion keeps its marker for another try.
  EXPECT_EQ(readPendientes(w.db()).size(), 1u);
  f.acceptPunches();
}

}  // namespace
