// Saves of windows of different modules while another user holds the row
// they write: each returns within the lock wait, says that another user is
// changing the record, writes nothing and keeps what was typed; once the
// other user is done the same save goes through.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "attendance/Calendarios.h"
#include "core/Empresa.h"
#include "core/MainVelora.h"
#include "employees/Departamentos.h"
#include "platform/LockWait.h"
#include "platform/grid/Grid.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;

class HeldRow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w.main->ConnectDB()); }
  void TearDown() override { release(); }

  // Another user changes the row and keeps the change uncommitted.
  void hold(const QString& update) {
    ASSERT_TRUE(other.transaction());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(update)) << q.lastError().text().toStdString();
    ASSERT_EQ(q.numRowsAffected(), 1);
  }
  void release() {
    if (other.isOpen()) other.rollback();
  }
  // Runs a save and checks that it gave up within the wait with one error
  // message: the window's own text, then the shared one.
  void savesAgainstTheHeldRow(const std::function<void()>& save, const QString& windowText) {
    w.script.messages.clear();
    QElapsedTimer timer;
    timer.start();
    save();
    EXPECT_LT(timer.elapsed(), (velora::kEsperaBloqueoSegundos + 4) * 1000);
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.texts().join(" / ").toStdString();
    EXPECT_EQ(w.script.messages[0].text, windowText + "\n\n" + velora::heldRowMessage());
    EXPECT_EQ(w.script.messages[0].icon, velora::ui::Icon::Error);
    w.script.messages.clear();
  }

  EmployeesWorld w;
  QSqlDatabase other = w.env.database("otro-usuario");
};

TEST_F(HeldRow, CompanyRecord) {
  w.exec("UPDATE Empresa SET RFC = 'AAA010101AAA', Calle = 'Reforma' WHERE ID = 1");
  TfrmEmpresa win;
  win.edRFC->setText("BBB020202BBB");
  win.campo("Calle")->setText("Juárez");
  hold("UPDATE Empresa SET Calle = 'Otra' WHERE ID = 1");
  savesAgainstTheHeldRow([&] { win.btnGuardarClick(); }, "Error al actualizar la empresa, consulte la bitácora");
  EXPECT_EQ(win.edRFC->text(), "BBB020202BBB");
  EXPECT_EQ(win.campo("Calle")->text(), "Juárez");
  EXPECT_EQ(w.value("SELECT RFC FROM Empresa WHERE ID = 1").toString(), "AAA010101AAA");

  release();
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), "Se actualizarón los datos");
  EXPECT_EQ(w.value("SELECT RFC || '|' || Calle FROM Empresa WHERE ID = 1").toString(), "BBB020202BBB|Juárez");
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(HeldRow, DepartmentCatalogue) {
  w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (5, 'Almacén')");
  TfraDepartamentos win;
  ASSERT_EQ(win.lblClave->text(), "5");
  win.edDescripcion->setText("Almacén central");
  hold("UPDATE Departamentos SET CuentaContable = '401' WHERE ClaveDepartamento = 5");
  savesAgainstTheHeldRow([&] { win.btnGuardarClick(); },
                         "Error al modificar el departamento, consulte la bitácora");
  EXPECT_EQ(win.edDescripcion->text(), "Almacén central");
  EXPECT_EQ(w.value("SELECT DescripcionDepartamento FROM Departamentos").toString(), "Almacén");

  release();
  win.btnGuardarClick();
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join(" / ").toStdString();
  EXPECT_EQ(w.value("SELECT DescripcionDepartamento FROM Departamentos").toString(), "Almacén central");
}

TEST_F(HeldRow, ShiftCalendar) {
  velora::testing::AttendanceFixture f(w.db());
  f.shift({});  // 1
  velora::testing::ShiftSpec descanso;
  descanso.clave = 3;
  descanso.tipo = HorarioDescanso;
  f.shift(descanso);
  f.calendar(1, {{1, 1}, {2, 1}});
  w.exec("UPDATE CalendarioMaestro SET DescripcionCalendario = 'Guardado'");
  TfraCalendarios win;
  win.TraeCalendario(1);
  win.cxGrid->setFocusedRecord(1);
  win.TraeHorarioSelect(3);
  win.edDescripcion->setText("Cambiado");
  // The save changes the master and replaces the days in one transaction;
  // the other user holds day 2.
  hold("UPDATE CalendarioDetalle SET ClaveHorario = 1 WHERE ClaveCalendario = 1 AND Dia = 2");
  savesAgainstTheHeldRow([&] { win.btnGuardarClick(); }, "Error al modificar el Calendario, consulte la bitácora");
  EXPECT_EQ(win.edDescripcion->text(), "Cambiado");
  EXPECT_EQ(win.cds().value(1, "ClaveHorario").toInt(), 3);
  EXPECT_EQ(w.value("SELECT DescripcionCalendario FROM CalendarioMaestro").toString(), "Guardado");
  EXPECT_EQ(w.rows("SELECT Dia, ClaveHorario FROM CalendarioDetalle ORDER BY Dia"),
            (QList<QVariantList>{{1, 1}, {2, 1}}));

  release();
  win.btnGuardarClick();
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join(" / ").toStdString();
  EXPECT_EQ(w.value("SELECT DescripcionCalendario FROM CalendarioMaestro").toString(), "Cambiado");
  EXPECT_EQ(w.rows("SELECT Dia, ClaveHorario FROM CalendarioDetalle ORDER BY Dia"),
            (QList<QVariantList>{{1, 1}, {2, 3}}));
}

}  // namespace
