// The terminal manager beside another user who holds the terminal's row:
// the save gives up within the lock wait, says so and keeps what was typed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include "DevmgrKit.h"
#include "devmgr/Estaciones.h"
#include "platform/IntegerEdit.h"
#include "platform/LockWait.h"
#include "testing/DialogScript.h"

using velora::testing::DevmgrWorld;
using velora::testing::DialogScript;

// The save must fail in bounded time while the row is held and succeed, with the same typed text,
// once it is free.
TEST(HeldRow, TheStationEditorsSaveWaitsBoundedAndKeepsTheInput) {
  DevmgrWorld w;
  DialogScript dialogs;
  w.addStation(3, "Caja", "127.0.0.3", "S3", "12", "M3");
  TfrmEstaciones editor(w.window.get());
  editor.edEstacion->setValue(3);
  emit editor.edEstacion->returnPressed();
  ASSERT_EQ(editor.lblEstacion->text(), "3");
  editor.edDescripcion->setText("Caja principal");

  QSqlDatabase other = w.env.database("otro-usuario");
  // This transaction stays open, so its update below keeps the row locked for the other
  // connection.
  ASSERT_TRUE(other.transaction());
  QSqlQuery hold(other);
  ASSERT_TRUE(hold.exec("UPDATE Terminales SET Modelo = 'M4' WHERE Estacion = 3")) << hold.lastError().text().toStdString();
  QElapsedTimer timer;
  timer.start();
  editor.btnGuardarClick();
  // elapsed() is in milliseconds, hence the factor of 1000. The 4 extra seconds leave room for the
  // work around the lock wait.
  EXPECT_LT(timer.elapsed(), (velora::kEsperaBloqueoSegundos + 4) * 1000);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Error al modificar la estación, consulte la bitácora\n\n" + velora::heldRowMessage());
  EXPECT_EQ(editor.edDescripcion->text(), "Caja principal");
  // The row still has its old description, so the failed save left nothing half written.
  EXPECT_EQ(1, w.count("Estacion = 3 AND Descripcion = 'Caja'"));

  // Releasing the row is the only change: the second save uses what was left in the box, without
  // typing it again.
  ASSERT_TRUE(other.rollback());
  dialogs.messages.clear();
  editor.btnGuardarClick();
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" / ").toStdString();
  EXPECT_EQ(1, w.count("Estacion = 3 AND Descripcion = 'Caja principal'"));
}
