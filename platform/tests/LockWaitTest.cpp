// Writes beside another user who holds the row: the driver's transactions
// wait a bounded time, the failure is recognised, and the next error message
// says what happened.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/LockWait.h"
#include "platform/Transaccion.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::TestEnv;

// Gives each test two connections to one database: db is the program's, other plays the second
// user. One committed row, key 1 with 'Centro', is what they compete for.
class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("Insert Into Sucursales (ClaveSucursal, DescripcionSucursal) Values (1, 'Centro')"))
        << q.lastError().text().toStdString();
  }
  // The other user changes the row and keeps the change uncommitted.
  void hold() {
    ASSERT_TRUE(other.transaction());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec("Update Sucursales Set DescripcionSucursal = 'Otro' Where ClaveSucursal = 1"));
  }
  // Reads the row through the program's connection. A failed query or a missing row gives "?",
  // which matches no expected text.
  QString stored() {
    QSqlQuery q(db);
    return q.exec("Select DescripcionSucursal From Sucursales Where ClaveSucursal = 1") && q.next()
               ? q.value(0).toString()
               : QString("?");
  }

  // Declared first so that it is destroyed last, after both connection handles and the script.
  TestEnv env;
  QSqlDatabase db = env.database();
  QSqlDatabase other = env.database("otro-usuario");
  velora::testing::DialogScript script;
};

TEST_F(LockWaitTest, AHeldRowFailsTheWriteWithinTheBoundAndAFreeRowWrites) {
  hold();
  // The count may already be above zero from earlier work, so the test compares against its value
  // here.
  const long before = velora::boundedTransactionsStarted();
  struct Case {
    const char* name;
    // Both ways of writing must be bounded: inside a ScopedTransaction, and as a lone statement
    // for which the driver starts the transaction itself.
    bool explicitTransaction;
  } cases[] = {{"in a transaction", true}, {"a statement on its own", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db);
    bool ok = false;
    if (c.explicitTransaction) {
      ScopedTransaction t(db);
      ASSERT_TRUE(t.started());
      // The commit is tried only if the update succeeded; on a held row the scope ends with
      // nothing committed.
      ok = q.exec("Update Sucursales Set DescripcionSucursal = 'Mío' Where ClaveSucursal = 1") && t.commit();
    } else {
      ok = q.exec("Update Sucursales Set DescripcionSucursal = 'Mío' Where ClaveSucursal = 1");
    }
    EXPECT_FALSE(ok);
    // Three seconds above the configured wait leave room for a slow machine, while an endless wait
    // still shows up as a failure.
    EXPECT_LT(timer.elapsed(), (velora::kEsperaBloqueoSegundos + 3) * 1000);
    EXPECT_TRUE(velora::isHeldRowError(q.lastError().text())) << q.lastError().text().toStdString();
  }
  EXPECT_GT(velora::boundedTransactionsStarted(), before);
  ASSERT_TRUE(other.rollback());
  // 'Centro' proves two things: neither attempt left 'Mío' behind, and the other user's 'Otro'
  // went away with the rollback.
  EXPECT_EQ(stored(), "Centro");

  // Once the other user is done, the same write goes through.
  ScopedTransaction t(db);
  QSqlQuery q(db);
  EXPECT_TRUE(q.exec("Update Sucursales Set DescripcionSucursal = 'Mío' Where ClaveSucursal = 1"));
  EXPECT_TRUE(t.commit());
  EXPECT_EQ(stored(), "Mío");
}

TEST_F(LockWaitTest, OtherErrorsAreNotHeldRows) {
  QSqlQuery q(db);
  // Key 1 already exists from SetUp, so this fails as a duplicate. Such an error must not be taken
  // for a held row, or the user would be told to blame someone else.
  EXPECT_FALSE(q.exec("Insert Into Sucursales (ClaveSucursal, DescripcionSucursal) Values (1, 'Repetida')"));
  EXPECT_FALSE(velora::isHeldRowError(q.lastError().text())) << q.lastError().text().toStdString();
  EXPECT_FALSE(q.exec("Update NoExiste Set X = 1"));
  EXPECT_FALSE(velora::isHeldRowError(q.lastError().text()));
}

TEST_F(LockWaitTest, TheNextErrorMessageSaysAnotherUserHoldsTheRow) {
  hold();
  QSqlQuery q(db);
  ASSERT_FALSE(q.exec("Update Sucursales Set DescripcionSucursal = 'Mío' Where ClaveSucursal = 1"));
  // Recording the error text is what leaves the note for the next error box; the failed query
  // alone has not been reported to anything.
  RegistraError("Sucursales", "Error al actualizar la sucursal", q.lastError().text());

  // A question does not take the note; the failure's box does, once.
  velora::ui::askYesNo("¿Continuar?", "Velora");
  velora::ui::messageBox("Error al actualizar la sucursal, consulte la bitácora", "Velora", velora::ui::Icon::Error);
  velora::ui::messageBox("Otro error", "Velora", velora::ui::Icon::Error);
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[0].text, "¿Continuar?");
  // The note is added after a blank line, and the box that follows shows its own text only,
  // because the note is used up.
  EXPECT_EQ(script.messages[1].text,
            "Error al actualizar la sucursal, consulte la bitácora\n\n" + velora::heldRowMessage());
  EXPECT_EQ(script.messages[2].text, "Otro error");

  // Not said after the program went back to waiting for the user.
  RegistraError("Sucursales", "Error al actualizar la sucursal", q.lastError().text());
  // One pass through the event loop stands for the program going idle; it drops the note just
  // recorded, so the later message is shown unchanged.
  QCoreApplication::processEvents();
  velora::ui::showMessage("Seleccione un registro");
  EXPECT_EQ(script.messages.back().text, "Seleccione un registro");
  ASSERT_TRUE(other.rollback());
}

}  // namespace
