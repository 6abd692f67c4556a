// The day adjustment: the opener's routine, typed and generated punches,
// a shift replaced, punches switched off and on, and the failures that must
// leave the day as it was.
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "attendance/AjusteDia.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::ChecadaRow;
using velora::testing::EmployeesWorld;
using velora::testing::readAsistencia;
using velora::testing::readChecadas;
using velora::testing::RecordingPunchEngine;
using velora::testing::ShiftSpec;

// 20 May 2024 is a Monday. Tests that need a second day use kLunes.addDays(1), as the night shift
// does for its exit.
const QDate kLunes(2024, 5, 20);

class DayAdjust : public ::testing::Test {
 protected:
  void SetUp() override { AttendanceFixture::standard(f, kLunes); }

  // Files punches as a terminal would.
  void checadas(std::initializer_list<QDateTime> momentos) {
    // The ASSERT in the loop returns from this helper only, so after a failed punch the test body
    // still goes on.
    TContextoChecada ctx;
    ctx.Conexion = w.db();
    for (const QDateTime& m : momentos) ASSERT_TRUE(RegistraChecada(ctx, 1, TRecordTerminal{}, OrigenTerminal, m));
  }
  // Opens the adjustment of employee 1 on `dia` through the opener's
  // routine and acts on it while it is shown.
  void abre(const QDate& dia, int horario, const std::function<void(TfrmAjusteDia&)>& act,
            PunchEngine& engine = standardPunchEngine()) {
    // The hook has to be in place before AbreAjusteDia is called, because the dialog is shown
    // inside that call and `act` must run while it is up. The cast to a reference throws if a
    // different dialog appears.
    w.modal.onShow([&](QDialog& d) {
      act(dynamic_cast<TfrmAjusteDia&>(d));
      QCoreApplication::processEvents();  // the list filled again after a status change
      return int(QDialog::Accepted);
    });
    // The two blanks after the name are deliberate: the title test expects them to be kept,
    // followed by the blank before its separator.
    AbreAjusteDia(1, "Empleado 1  ", at(dia, 0, 0), horario, nullptr, engine);
  }
  // The time and the tick are set first because the click applies what the fields hold at that
  // moment. With `generar` on and a shift loaded, the callers pass 0:00 and expect the shift's own
  // times instead.
  void teclea(TfrmAjusteDia& d, int h, int m, bool generar = false) {
    d.dtHora->setTime(QTime(h, m));
    d.chkGenerar->setChecked(generar);
    d.btnAplicar->click();
  }
  // The pointer refers into rows_, which the next call replaces, so use the result before calling
  // again. It is null when employee 1 has no punch at that exact moment.
  const ChecadaRow* checada(const QDateTime& m) {
    rows_ = readChecadas(w.db(), 1);
    for (const ChecadaRow& r : rows_)
      if (r.Fecha == m) return &r;
    return nullptr;
  }
  // Finds the row by its moment rather than by position, then writes the text into the model as an
  // edit of the cell would. It returns straight after the write, since a status change fills the
  // list again and the row numbers could no longer be relied on.
  void status(TfrmAjusteDia& d, const QDateTime& punch, const QString& texto) {
    velora::grid::GridModel& m = d.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "Fecha").toDateTime() == punch) {
        m.setData(m.index(r, m.fieldIndex("Status")), texto);
        return;
      }
    // ADD_FAILURE marks the test as failed without stopping it, so the dialog is still closed in
    // the normal way.
    ADD_FAILURE() << "no such punch in the list";
  }

  // Members are built in the order they are declared, so the world must come before the fixture
  // that takes its database.
  EmployeesWorld w;
  AttendanceFixture f{w.db()};
  std::vector<ChecadaRow> rows_;
};

TEST_F(DayAdjust, TheOpenerShowsTheShiftAndTheDayAndTypedPunchesAreFiled) {
  checadas({at(kLunes, 7, 58)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    EXPECT_EQ(d.windowTitle(), "Ajuste Horario  Empleado: 1 | Empleado 1   | Fecha: 20/05/2024");
    EXPECT_EQ(d.lblTipo->text(), "Normal");
    EXPECT_EQ(d.lblClaveHorario->text(), "1");
    EXPECT_EQ(d.lblDescripcionHorario->text(), " Horario 1");
    EXPECT_EQ(d.pnlTipos->currentWidget(), static_cast<QWidget*>(d.gbHorario));
    // The shift runs from 08:00 to 17:00, which gives 09:00 with the lunch hour from 13:00 to
    // 14:00 counted in.
    EXPECT_EQ(d.lblTiempoLabor->text(), " 09:00");
    EXPECT_EQ(d.lblTiempoComida->text(), " 01:00");
    EXPECT_EQ(d.lblTolerancia->text(), " 00:10");
    EXPECT_FALSE(d.lblSalidaAutomatica->isVisibleTo(&d));
    ASSERT_EQ(d.cxGrid->model().count(), 1);
    EXPECT_EQ(d.cxGrid->model().value(0, "Status").toString(), "Activo");

    // The same minute as the punch already filed is refused with a message. The count of 2 after
    // the 17:04 punch confirms that this attempt added no row.
    teclea(d, 7, 58);
    EXPECT_EQ(w.script.texts(), QStringList{"Ya existe un registro igual"});
    teclea(d, 17, 4);
    EXPECT_EQ(d.cxGrid->model().count(), 2);
    // A change of "Fecha" lists that day.
    d.dtFecha->setDate(kLunes.addDays(1));
    EXPECT_EQ(d.cxGrid->model().count(), 0);
  });
  const ChecadaRow* salida = checada(at(kLunes, 17, 4));
  ASSERT_NE(salida, nullptr);
  EXPECT_EQ(salida->Serial, "Ajuste Dia");
  // The typed 17:04 is four minutes past the planned exit and still lands in the exit slot, just
  // as a terminal punch would.
  EXPECT_EQ(salida->TipoChecada, SlotSalida);
  EXPECT_EQ(readChecadas(w.db(), 1).size(), 2u);
}

TEST_F(DayAdjust, GeneratingANightShiftsDayPutsTheExitOnTheNextDay) {
  // The plan for the day is moved to shift 2 as well, so that it agrees with the shift handed to
  // the opener.
  f.exec("UPDATE PlanAsistenciaDetalle SET ClaveHorario = 2 WHERE Fecha = ?", {kLunes});
  abre(kLunes, 2, [&](TfrmAjusteDia& d) { teclea(d, 0, 0, true); });
  // Only the 22:00 entry falls on Monday. Lunch from 02:00 to 03:00 and the 06:00 exit come after
  // midnight, so they must carry Tuesday's date. The count of four also shows that the typed 0:00
  // was not filed.
  for (const QDateTime& m : {at(kLunes, 22, 0), at(kLunes.addDays(1), 2, 0), at(kLunes.addDays(1), 3, 0),
                             at(kLunes.addDays(1), 6, 0)})
    EXPECT_NE(checada(m), nullptr) << m.toString().toStdString();
  EXPECT_EQ(readChecadas(w.db(), 1).size(), 4u);
  const auto dias = readAsistencia(w.db(), 1);
  // Three of the four punches are dated Tuesday, yet they all belong to the single row of the day
  // the shift began.
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].ClaveHorario, 2);
  EXPECT_EQ(dias[0].RegistroSalida, at(kLunes.addDays(1), 6, 0));
  EXPECT_EQ(dias[0].StatusSalida, "S");
  EXPECT_EQ(dias[0].Modificado, 1);
}

TEST_F(DayAdjust, AStoredMomentIsReportedAndTheOtherThreeRegistered) {
  RecordingPunchEngine engine;
  // Makes the engine treat employee 1's 13:00 as already stored, so one of the four generated
  // moments collides.
  engine.stored.emplace_back(1, at(kLunes, 13, 0));
  abre(
      kLunes, 1,
      [&](TfrmAjusteDia& d) {
        teclea(d, 0, 0, true);
        EXPECT_EQ(d.mmMensajes->toPlainText(), "Registro o checada ya existe: 20/05/2024 13:00");
      },
      engine);
  // The shift yields 08:00, 13:00, 14:00 and 17:00. The stored 13:00 is reported and skipped, and
  // the loop carries on; stopping at the collision would leave one call instead of three.
  ASSERT_EQ(engine.calls.size(), 3u);
  EXPECT_EQ(engine.calls[0].checada, at(kLunes, 8, 0));
  EXPECT_EQ(engine.calls[1].checada, at(kLunes, 14, 0));
  EXPECT_EQ(engine.calls[2].checada, at(kLunes, 17, 0));
  EXPECT_EQ(engine.calls[0].origen.Serial, "Ajuste Dia");
}

TEST_F(DayAdjust, WithoutAShiftOnlyTheTypedPunchIsRegistered) {
  RecordingPunchEngine engine;
  abre(kLunes, 99, [&](TfrmAjusteDia& d) {
    EXPECT_EQ(d.lTipo, -1);
    // Generating is ticked, but shift 99 gives no times to generate (lTipo is -1), so the typed
    // 9:30 is what gets registered.
    teclea(d, 9, 30, true);
  }, engine);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].checada, at(kLunes, 9, 30));
}

TEST_F(DayAdjust, ARestShiftReplacesTheDayWithARowAtMidnight) {
  checadas({at(kLunes, 7, 58)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    d.TraeHorario(4);
    EXPECT_EQ(d.lblTipo->text(), "Descanso");
    EXPECT_EQ(d.pnlTipos->currentIndex(), 3);
    d.btnCambiarHorario->click();
  });
  const auto dias = readAsistencia(w.db(), 1);
  // The old row is replaced, not joined by a second one for the same date.
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].ClaveHorario, 4);
  EXPECT_EQ(dias[0].Tipo, HorarioDescanso);
  // The planned times at midnight; the day's punch filed again as the entry
  // of the day without windows (which moves its entry to the punch).
  EXPECT_EQ(dias[0].Salida, at(kLunes, 0, 0));
  EXPECT_EQ(dias[0].EntradaComida, at(kLunes, 0, 0));
  EXPECT_EQ(dias[0].SalidaComida, at(kLunes, 0, 0));
  EXPECT_EQ(dias[0].RegistroEntrada, at(kLunes, 7, 58));
  EXPECT_EQ(dias[0].StatusEntrada, "S");
  EXPECT_EQ(dias[0].Modificado, 1);
}

TEST_F(DayAdjust, AnotherNormalShiftTakesTheDaysPunches) {
  ShiftSpec temprano;
  temprano.clave = 7;
  temprano.entrada = QTime(7, 0);
  temprano.salida = QTime(16, 0);
  f.shift(temprano);
  // Against the 07:00 to 16:00 shift these punches are 58 minutes late and 62 minutes past the
  // exit. Both are still expected to fill their slots.
  checadas({at(kLunes, 7, 58), at(kLunes, 17, 2)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    d.TraeHorario(7);
    d.btnCambiarHorario->click();
  });
  const auto dias = readAsistencia(w.db(), 1);
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].ClaveHorario, 7);
  EXPECT_EQ(dias[0].Entrada, at(kLunes, 7, 0));
  EXPECT_EQ(dias[0].RegistroEntrada, at(kLunes, 7, 58));
  EXPECT_EQ(dias[0].RegistroSalida, at(kLunes, 17, 2));
  EXPECT_TRUE(dias[0].completo());
  EXPECT_EQ(dias[0].Modificado, 1);
  // Replacing the shift must file the day's punches again, so none may be left without a slot.
  for (const ChecadaRow& c : readChecadas(w.db(), 1)) EXPECT_NE(c.TipoChecada, SlotNinguno);
}

TEST_F(DayAdjust, AnInactivePunchLeavesItsSlotAndTheOthersAreFiledAgain) {
  // 10:30 fits no window: it stays unfiled throughout.
  checadas({at(kLunes, 7, 58), at(kLunes, 10, 30), at(kLunes, 13, 1), at(kLunes, 14, 2), at(kLunes, 17, 2)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    status(d, at(kLunes, 13, 1), "Inactivo");
    EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
  });
  const ChecadaRow* inactiva = checada(at(kLunes, 13, 1));
  ASSERT_NE(inactiva, nullptr);
  // Switching a punch off keeps its row: Status becomes 1 and its slot is given up.
  EXPECT_EQ(inactiva->Status, 1);
  EXPECT_EQ(inactiva->TipoChecada, SlotNinguno);
  EXPECT_EQ(checada(at(kLunes, 10, 30))->TipoChecada, SlotNinguno);
  // The 14:02 punch must stay the return from lunch and not slide into the slot that 13:01 left
  // free.
  EXPECT_EQ(checada(at(kLunes, 14, 2))->TipoChecada, SlotSalidaComida);
  EXPECT_EQ(checada(at(kLunes, 17, 2))->TipoChecada, SlotSalida);
  auto dias = readAsistencia(w.db(), 1);
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].StatusEntradaComida, "N");
  EXPECT_EQ(dias[0].StatusSalidaComida, "S");
  // The day still counts as complete although the start of lunch is now missing.
  EXPECT_TRUE(dias[0].completo());

  // Switched on again, it fills its slot once more.
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    status(d, at(kLunes, 13, 1), "Activo");
    // The list is filled again from the event loop, so the events must run before the count is
    // read. The helper's own call comes only after this function returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(d.cxGrid->model().count(), 5);
  });
  EXPECT_EQ(checada(at(kLunes, 13, 1))->Status, 0);
  EXPECT_EQ(checada(at(kLunes, 13, 1))->TipoChecada, SlotEntradaComida);
  dias = readAsistencia(w.db(), 1);
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].StatusEntradaComida, "S");
}

TEST_F(DayAdjust, AFailedStatusWriteShowsTheStoredStatusAndFilesNothing) {
  checadas({at(kLunes, 7, 58), at(kLunes, 17, 2)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    // Armed after the punches are filed, so the write that fails is the status change and not the
    // preparation.
    w.env.failNextWrite("Checadas");
    status(d, at(kLunes, 7, 58), "Inactivo");
    EXPECT_EQ(d.cxGrid->model().value(0, "Status").toString(), "Activo");
  });
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_TRUE(w.script.messages[0].text.startsWith("Error actualizar el Status: ")) << w.script.texts()[0].toStdString();
  EXPECT_EQ(checada(at(kLunes, 7, 58))->Status, 0);
  EXPECT_EQ(checada(at(kLunes, 7, 58))->TipoChecada, SlotEntrada);
  // Modificado still at 0 shows that the day was not processed again after the failed status
  // write.
  EXPECT_EQ(readAsistencia(w.db(), 1)[0].Modificado, 0);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + QString::fromUtf8("|Ajuste Día|Error actualizar el Status de "
                                                                            "Checadas|Error: |")));
}

TEST_F(DayAdjust, APunchThatCannotLeaveItsSlotIsNotFiledIntoAnother) {
  checadas({at(kLunes, 7, 58), at(kLunes, 17, 2)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    // The status write succeeds; un-filing the entry then fails.
    w.env.failNextWrite("Asistencia");
    status(d, at(kLunes, 17, 2), "Inactivo");
    EXPECT_TRUE(d.mmMensajes->toPlainText().startsWith("Error actualizar la asistencia: "));
  });
  EXPECT_EQ(checada(at(kLunes, 7, 58))->TipoChecada, SlotEntrada);
  // The punch switched off has lost its slot although the reprocessing failed, while the 07:58
  // entry keeps the slot it had and is not filed elsewhere.
  EXPECT_EQ(checada(at(kLunes, 17, 2))->TipoChecada, SlotNinguno);
  const auto dias = readAsistencia(w.db(), 1);
  ASSERT_EQ(dias.size(), 1u);
  EXPECT_EQ(dias[0].RegistroEntrada, at(kLunes, 7, 58));
  EXPECT_EQ(dias[0].StatusEntrada, "S");
  const QStringList log = w.logLines();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() +
                                QString::fromUtf8("|Ajuste Día Reprocesos|Error al consultar la tabla Asistencia|Error: ")));
}

TEST_F(DayAdjust, AFailedDeleteOfTheDayStopsTheShiftChange) {
  checadas({at(kLunes, 7, 58)});
  abre(kLunes, 1, [&](TfrmAjusteDia& d) {
    d.TraeHorario(4);
    // Armed after the new shift is loaded, so that the first write to Asistencia, the delete made
    // by the button, is the one that fails.
    w.env.failNextWrite("Asistencia");
    d.btnCambiarHorario->click();
  });
  EXPECT_EQ(w.script.texts(), QStringList{QString::fromUtf8("Error al actualizar el Horario, consulte la bitácora")});
  const auto dias = readAsistencia(w.db(), 1);
  ASSERT_EQ(dias.size(), 1u);
  // With the delete refused, the row must still carry shift 1; going on to insert would have left
  // two rows for the day.
  EXPECT_EQ(dias[0].ClaveHorario, 1);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Asistencia|Error al actualizar el Horario en la DB|Error: |"));
}

}  // namespace
