// "Seleccionar Estaciones": the terminals without their key, and the
// hand-over of the chosen station to each window that opens the picker.

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/Registro.h"
#include "terminals/SeleccionarEstaciones.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

// Keeps a list and not just the last station, so a station handed over twice would show.
struct Opener : QWidget, velora::terminals::OpenerEstacion {
  QList<int> received;
  void TraeEstacion(int Estacion) override { received << Estacion; }
};

// The rows are added by each test and not in a SetUp, because one test needs the table empty.
struct PickerWorld : ::testing::Test {
  velora::testing::EmployeesWorld world;
  // Station 3 goes in before station 1, so the list has to order them itself. Both rows have a
  // password, which gives the list something to leave out.
  void addStations() {
    world.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) "
               "VALUES (3, 'Almacén', '10.0.0.3', 'M3', 'S3', '4321')");
    world.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) "
               "VALUES (1, 'Recepción', '10.0.0.1', 'M1', 'S1', '1234')");
  }
};

TEST_F(PickerWorld, TheListShowsEveryTerminalButNotItsKey) {
  addStations();
  TfrmSeleccionarEstaciones picker;
  EXPECT_EQ("Seleccionar Estaciones", picker.windowTitle());
  // The exact field list shows that Password does not even reach the grid's model, rather than
  // being a hidden column.
  EXPECT_EQ((QStringList{"Estacion", "Descripcion", "IP", "Modelo", "Serial"}), picker.cxGrid->model().fields());
  ASSERT_EQ(2, picker.cxGrid->model().count());
  EXPECT_EQ(1, picker.cxGrid->model().value(0, "Estacion").toInt());
  EXPECT_EQ(3, picker.cxGrid->model().value(1, "Estacion").toInt());
  EXPECT_EQ("1 de 2", picker.cxGrid->recordCounterText());
}

TEST_F(PickerWorld, EachOpcionHandsTheFocusedStationToItsOpenerAndAlwaysCloses) {
  addStations();
  // The names come from the code under test, so one added there is tried here too. "Desconocida"
  // is appended as the name that no window uses.
  for (const QString& opcion : velora::terminals::OpcionesEstaciones() + QStringList{"Desconocida"}) {
    SCOPED_TRACE(opcion.toStdString());
    Opener opener;
    // A new picker for each name, so the result checked below cannot be left over from the
    // previous round.
    TfrmSeleccionarEstaciones picker;
    picker.Opcion = opcion;
    picker.ptr_Form = &opener;
    // Row 1 is station 3. The second row is chosen so that a picker which always handed over the
    // first one would fail.
    picker.cxGrid->setFocusedRecord(1);
    picker.cxGridDblClick();
    EXPECT_EQ(QDialog::Accepted, picker.result());
    // The unknown name closes the picker like the others but hands nothing over.
    EXPECT_EQ(opcion == "Desconocida" ? QList<int>{} : QList<int>{3}, opener.received);
  }
}

// Name and opener are valid here, so the lack of a focused row is what keeps the station from
// being handed over and the picker from being accepted.
TEST_F(PickerWorld, AnEmptyTableOffersNothingToPick) {
  Opener opener;
  TfrmSeleccionarEstaciones picker;
  picker.Opcion = "Enroll";
  picker.ptr_Form = &opener;
  EXPECT_EQ(0, picker.cxGrid->model().count());
  picker.cxGridDblClick();
  EXPECT_TRUE(opener.received.isEmpty());
  EXPECT_NE(QDialog::Accepted, picker.result());
}

TEST_F(PickerWorld, OpenedByNameWithEnterOnTheFocusedRow) {
  addStations();
  // The picker is opened by its class name below, so the windows have to be registered first.
  RegistraVentanasTerminales();
  Opener opener;
  // The modal loop is the script's: it presses Enter on the second row.
  world.modal.onShow([](QDialog& d) {
    // A cast to a reference throws if another dialog was opened, so a wrong window cannot pass
    // unnoticed.
    auto& picker = dynamic_cast<TfrmSeleccionarEstaciones&>(d);
    picker.cxGrid->setFocusedRecord(1);
    // The key goes to the table view inside the grid, so the test covers the way from Enter to the
    // hand-over and not only the handler.
    QTest::keyClick(picker.cxGrid->tableView(), Qt::Key_Return);
    return d.result();
  });
  // The call returns once the script above has finished, so the opener can be checked straight
  // after it.
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"),
                                {"LeerGrupos", velora::ui::Via::Form, &opener});
  EXPECT_EQ(QList<int>{3}, opener.received);
}

}  // namespace
