// The access-group catalogue window: zone slots filled only from zones that
// exist, the zone picker's hand-back into the chosen slot, the profile of
// the group's zones, and the failures of its routines.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "terminals/Grupos.h"
#include "terminals/SeleccionarAcceso.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

using velora::testing::EmployeesWorld;
using velora::ui::Icon;

namespace {

// Holds a database with time zones 2, 4 and 7 and lets each test add groups before it opens the
// window. The tests then work the window's own controls and check three places against each other:
// the labels through zonas, the saved row through stored, and the log or the status line through
// w. The missing keys 0, 3 and 5 serve as zones that do not exist.
class GroupCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (2, 'Oficina')");
    // The text holds eight digits a day, from Sunday to Saturday, as start and end time: 23572356
    // becomes 23:57-23:56 for Sunday and 00002359 becomes 00:00-23:59 for Monday. The profile test
    // relies on these values.
    w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (4, 'Noche', "
           "'23572356000023590000235900002359000023590000235923572356')");
    w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (7, 'Fin de semana')");
  }
  void group(int clave, const QString& descripcion, int z1, int z2, int z3) {
    w.exec(QStringLiteral("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) "
                          "VALUES (%1, '%2', %3, %4, %5)")
               .arg(clave)
               .arg(descripcion)
               .arg(z1)
               .arg(z2)
               .arg(z3));
  }
  // Gives one inner list per row found, so comparing with a single {a, b, c} also proves that the
  // group exists just once.
  QList<QVariantList> stored(int clave) {
    return w.rows(QStringLiteral("SELECT ClaveZH1, ClaveZH2, ClaveZH3 FROM Grupos WHERE ClaveGrupo = %1").arg(clave));
  }
  // Looks the group up by its key in column 0, so tests need not know the order of the grid; -1
  // means the grid does not show it.
  static int record(const TfraGrupos& win, int clave) {
    const auto& m = win.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, 0).toInt() == clave) return r;
    return -1;
  }
  // Key label and description label of each slot.
  static QStringList zonas(const TfraGrupos& win) {
    // A filled slot reads like "2/Oficina" and an empty one like "/", so an assertion catches a
    // key left without its description or the reverse.
    QStringList t;
    for (size_t i = 0; i < 3; ++i) t << win.lblClaveZH[i]->text() + "/" + win.lblDescripcionZH[i]->text();
    return t;
  }
  // Called once the window is open, so that lines logged while it loaded do not count in the
  // assertions that follow.
  void clearLog() { QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt"); }
  EmployeesWorld w;
};

}  // namespace

TEST_F(GroupCatalogue, SlotsShowTheZonesFoundAndEmptySlotsStayZero) {
  group(1, "Planta", 2, 4, 7);
  group(2, "Oficina", 2, 0, 0);
  TfraGrupos win;
  EXPECT_EQ("Grupos", win.windowTitle());
  EXPECT_EQ((QStringList{"ClaveGrupo", "DescripcionGrupo", "ClaveZH1", "ClaveZH2", "ClaveZH3"}),
            win.cxGrid->model().fields());
  win.cxGrid->setFocusedRecord(record(win, 1));
  EXPECT_EQ((QStringList{"2/Oficina", "4/Noche", "7/Fin de semana"}), zonas(win));
  clearLog();

  win.cxGrid->setFocusedRecord(record(win, 2));
  EXPECT_EQ((QStringList{"2/Oficina", "/", "/"}), zonas(win));
  EXPECT_EQ(0, win.edClaveZH[1]->value());
  // An empty slot is looked up like any other key, so each of the two zeros leaves its own line in
  // the log.
  EXPECT_EQ((QStringList(2, EmployeesWorld::stamp() + "|Grupos|La Zona Horaria 0 no existe")), w.logLines());
  EXPECT_EQ(1, win.NumZH);

  win.edDescripcion->setText("Oficina central");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(w.script.messages.empty());
  // Saving a changed description must leave the empty slots at 0 in the table.
  EXPECT_EQ((QList<QVariantList>{{2, 0, 0}}), stored(2));
  EXPECT_EQ("Oficina central", win.cxGrid->model().value(record(win, 2), 1).toString());
  EXPECT_EQ("Se actualizarón los datos", w.status());
}

TEST_F(GroupCatalogue, ASlotTakesAKeyOnlyOnEnterAndOnlyWhenTheZoneExists) {
  group(1, "Planta", 2, 0, 0);
  TfraGrupos win;
  clearLog();
  // Unknown key and Enter: the slot keeps what it had.
  win.edClaveZH[0]->setValue(5);
  QTest::keyClick(win.edClaveZH[0], Qt::Key_Return);
  EXPECT_EQ("2/Oficina", zonas(win).at(0));
  EXPECT_EQ((QStringList{EmployeesWorld::stamp() + "|Grupos|La Zona Horaria 5 no existe"}), w.logLines());
  // A key typed without Enter is not saved; one with Enter is.
  win.edClaveZH[1]->setValue(7);
  QTest::keyClick(win.edClaveZH[1], Qt::Key_Return);
  // The value 4 is in the editor but never confirmed with Enter, and clicking the save button does
  // not confirm it: the row is saved as 2, 7, 0.
  win.edClaveZH[2]->setValue(4);
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ((QList<QVariantList>{{2, 7, 0}}), stored(1));
  // Column 3 is ClaveZH2, after the group's key, its description and ClaveZH1.
  EXPECT_EQ(7, win.cxGrid->model().value(record(win, 1), 3).toInt());
}

TEST_F(GroupCatalogue, ThePickerFillsTheSlotWhoseButtonOpenedIt) {
  group(1, "Planta", 2, 4, 0);
  TfraGrupos win;
  QString titulo;
  // The handler runs inside the click below, while the picker is open, and so has to be set
  // beforehand. What it returns is the dialog's result.
  w.modal.onShow([&](QDialog& d) {
    titulo = d.windowTitle();
    // Casting to a reference throws if some other dialog was opened, so the test cannot pass with
    // the wrong window.
    auto& lista = dynamic_cast<TfrmSeleccionarZonasHorarias&>(d);
    const auto& m = lista.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "ClaveZH").toInt() == 7) lista.cxGrid->setFocusedRecord(r);
    lista.cxGridDblClick();
    return lista.result();
  });
  win.btnBuscaZH[2]->click();
  EXPECT_EQ("Seleccionar Zonas Horarias", titulo);
  EXPECT_EQ((QStringList{"2/Oficina", "4/Noche", "7/Fin de semana"}), zonas(win));
  // NumZH counts slots from 1 while the button array counts from 0, so button 2 gives 3.
  EXPECT_EQ(3, win.NumZH);
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ((QList<QVariantList>{{2, 4, 7}}), stored(1));
}

TEST_F(GroupCatalogue, TheProfileListsEachExistingZoneOnce) {
  // Zone 4 fills two slots yet must give one row in the profile; the empty third slot gives none.
  group(1, "Planta", 4, 4, 0);
  group(2, "Turnos", 7, 3, 2);
  TfraGrupos win;
  win.cxGrid->setFocusedRecord(record(win, 1));
  win.btnVerPerfilDeAccesoPersonal->click();
  const auto& perfil = win.cxPerfil->model();
  EXPECT_EQ((QStringList{"ClaveZH", "Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"}),
            perfil.fields());
  ASSERT_EQ(1, perfil.count());
  EXPECT_EQ(4, perfil.value(0, 0).toInt());
  EXPECT_EQ("23:57-23:56", perfil.value(0, "Domingo").toString());
  EXPECT_EQ("00:00-23:59", perfil.value(0, "Lunes").toString());

  // Zone 3 does not exist: two rows, by key. Another group empties it.
  win.cxGrid->setFocusedRecord(record(win, 2));
  // perfil still refers to the same model. Moving to another group clears it, and it stays empty
  // until the button is pressed again.
  EXPECT_EQ(0, perfil.count());
  win.btnVerPerfilDeAccesoPersonal->click();
  ASSERT_EQ(2, perfil.count());
  // The slots hold 7, 3, 2, but the rows come sorted by key, with the missing 3 skipped: 2, then
  // 7.
  EXPECT_EQ(2, perfil.value(0, 0).toInt());
  EXPECT_EQ(7, perfil.value(1, 0).toInt());
}

TEST_F(GroupCatalogue, NewGroupsTakeAnyKeyAndFailuresAreLoggedAndBoxed) {
  TfraGrupos win;
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  // With no groups in the table the proposed key is 1. After 120 is saved the next proposal is
  // 121, one above the highest.
  EXPECT_EQ(1, win.edClave->value());
  EXPECT_EQ("Editando nuevo registro", w.status());
  win.edClave->setValue(120);
  win.edDescripcion->setText("Visitas");
  win.edClaveZH[0]->setValue(2);
  QTest::keyClick(win.edClaveZH[0], Qt::Key_Return);
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ((QList<QVariantList>{{2, 0, 0}}), stored(120));
  EXPECT_EQ(120, win.cxGrid->model().value(win.cxGrid->focusedRecord(), 0).toInt());

  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  EXPECT_EQ(121, win.edClave->value());
  EXPECT_EQ((QStringList{"/", "/", "/"}), zonas(win));
  win.edDescripcion->setText("Otra");
  clearLog();
  // Only the next write to Grupos fails, so the delete further down works normally.
  w.env.failNextWrite("Grupos");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("Error al añadir el Grupo, consulte la bitácora", w.script.messages[0].text);
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ(Icon::Error, w.script.messages[0].icon);
  w.script.messages.clear();
  // The group that could not be saved must not show up in the grid, which still holds just 120.
  EXPECT_EQ(1, win.cxGrid->model().count());
  ASSERT_EQ(1, w.logLines().size());
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Grupos|Error al actualizar el Grupo en la DB|Error: |"));

  // Deleting a group asks first; "Yes" removes it.
  w.script.answer(QMessageBox::Yes);
  win.RefreshData();  // back to the loaded group
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ(0, w.value("SELECT COUNT(*) FROM Grupos").toInt());
  EXPECT_EQ("¡Se suprimió el Grupo de la DB!", w.status());

  // Without the zone table the slot lookups log their read failure.
  clearLog();
  // Dropping the table makes the lookup itself fail, which has to be logged differently from a
  // zone that is merely not found.
  velora::testing::DropTable(w.db(), "ZonasHorarias");
  win.edClaveZH[0]->setValue(2);
  QTest::keyClick(win.edClaveZH[0], Qt::Key_Return);
  ASSERT_EQ(1, w.logLines().size());
  // Only the start is compared, because the database's own error text follows.
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Grupos|Error al leer la tabla de Zonas Horarias|Error: |"));
}
