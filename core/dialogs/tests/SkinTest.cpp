/*
 * Checks the skins by name, at start-up and through the chooser window. The applied skin is state
 * of the whole process, shared by the application palette, skins::current() and the chooser, so
 * the tests set or restore it around their work. In the chooser a double click applies a skin at
 * once, and "Aceptar" then writes its name to Velora.ini, where applyFromSettings() finds it at
 * the next start. The chooser is a single window that deletes itself after closing, which takes
 * effect when settle() runs.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/dialogs/SelectSkins.h"
#include "core/dialogs/Skins.h"
#include "platform/IniFile.h"
#include "testing/DialogScript.h"
#include "testing/QtPrinters.h"
#include "testing/TestEnv.h"

namespace {
namespace skins = velora::skins;

// Reads the bytes without text translation, so the \r\n line ends stay visible to the comparisons.
// A file that cannot be opened gives an empty string.
QString readIni(const velora::testing::TestEnv& env) {
  QFile f(env.programFolder() + "Velora.ini");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Counts hidden windows too, and a closed chooser until its deferred deletion has run.
int choosers() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmSelectSkins*>(w)) ++n;
  return n;
}

// Expects "Blue" on entry, so whatever ran earlier in the same process must have left that skin
// applied.
TEST(Skins, BlueComesFirstAndAppliesByExactName) {
  ASSERT_GE(skins::all().size(), 2u);
  EXPECT_EQ(skins::names().first(), "Blue");
  EXPECT_EQ(skins::current(), "Blue");
  const QString second = skins::names()[1];
  EXPECT_TRUE(skins::apply(second));
  EXPECT_EQ(skins::current(), second);
  // names() and all() share one order, so index 1 is the same skin in both.
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), skins::all()[1].palette.color(QPalette::Highlight));
  // With "Silver" as the second skin, " Silver " and "silver" are both refused and "Silver" stays
  // current.
  EXPECT_FALSE(skins::apply(" " + second + " "));
  EXPECT_FALSE(skins::apply(second.toLower()));
  EXPECT_EQ(skins::current(), second);
}

TEST(Skins, StartUpReadsTheIniFile) {
  const QString second = skins::names()[1];
  const struct {
    const char* ini;  // nullptr: no Velora.ini
    QString expected;
  } cases[] = {
      {nullptr, "Blue"},
      {"[Velora]\nSkin=\n", "Blue"},
      {"[Velora]\nSkin=   \n", "Blue"},
      {"[Firebird]\nServer=x\n", "Blue"},
      {"[Velora]\nSkin=Inexistente\n", "Blue"},
      {"[Velora]\nSkin=\" Silver \"\n", "Blue"},  // kept with its spaces, so no skin matches
      {"[velora]\nskin=Silver\n", "Silver"},
  };
  // The table spells "Silver" out, so the test stops here if the second skin gets another name.
  ASSERT_EQ(second, "Silver");
  for (const auto& c : cases) {
    // A new environment for each case keeps the Velora.ini of one case from reaching the next.
    velora::testing::TestEnv env;
    // Without this a "Blue" result could simply be the skin left by the case before; now
    // applyFromSettings() has to set it.
    skins::apply(skins::names().last());  // a different skin before start-up
    if (c.ini) env.writeIni(QString::fromLatin1(c.ini));
    EXPECT_EQ(skins::applyFromSettings(), c.expected) << (c.ini ? c.ini : "(no ini)");
    EXPECT_EQ(skins::current(), c.expected);
  }
}

class SkinChooser : public ::testing::Test {
 protected:
  void TearDown() override {
    // frmSelectSkins turns null once the window is gone, so a chooser that has already freed
    // itself is not deleted twice.
    if (frmSelectSkins) delete frmSelectSkins.data();
    // Puts the process back on the skin that the tests expect on entry.
    skins::apply("Blue");
  }
  void doubleClick(const QString& name) {
    TfrmSelectSkins* w = frmSelectSkins;
    const auto items = w->lbSkins->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // Emits the list's signal directly, so no mouse position is needed. The chooser must be open,
    // and the name must match exactly one item.
    emit w->lbSkins->itemDoubleClicked(items.first());
  }
  // Lets the chooser's deferred deletion run.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  velora::testing::TestEnv env;
  velora::testing::DialogScript script;
};

TEST_F(SkinChooser, OneInstanceNotModalOnTop) {
  TfrmSelectSkins* first = TfrmSelectSkins::Muestra();
  TfrmSelectSkins* again = TfrmSelectSkins::Muestra();
  // The second call hands back the open window instead of making another.
  EXPECT_EQ(first, again);
  EXPECT_EQ(choosers(), 1);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->isModal());
  EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(first->windowTitle(), "Seleccionar Skins");
  EXPECT_EQ(first->lbSkins->count(), int(skins::all().size()));
  EXPECT_EQ(first->lbSkins->item(0)->text(), "Blue");
  EXPECT_EQ(first->lblSkin->text(), "Blue");
  // Closed, it frees itself; the next command makes a new one.
  first->close();
  // close() only schedules the deletion. No event loop runs in the test, so without this call the
  // pointer would still be set.
  settle();
  EXPECT_TRUE(frmSelectSkins.isNull());
  EXPECT_EQ(choosers(), 0);
  TfrmSelectSkins::Muestra();
  EXPECT_EQ(choosers(), 1);
}

TEST_F(SkinChooser, AceptarWritesTheSkinWhenTheIniExists) {
  env.writeIni("[Firebird]\nServer=localhost\n[Velora]\nSkin=Blue\n");
  TfrmSelectSkins::Muestra();
  doubleClick("Green");
  // The skin is in force before "Aceptar" is pressed; the button only decides whether it is saved.
  EXPECT_EQ(skins::current(), "Green");
  EXPECT_EQ(frmSelectSkins->lblSkin->text(), "Green");
  QTest::mouseClick(frmSelectSkins->btnAceptar, Qt::LeftButton);
  settle();
  EXPECT_TRUE(frmSelectSkins.isNull());
  EXPECT_TRUE(script.messages.empty());
  // Only the Skin value differs: the [Firebird] section and the order of the lines are kept.
  EXPECT_EQ(readIni(env), "[Firebird]\r\nServer=localhost\r\n[Velora]\r\nSkin=Green\r\n");
  // The next start applies it.
  skins::apply("Blue");
  EXPECT_EQ(skins::applyFromSettings(), "Green");
}

TEST_F(SkinChooser, AceptarWithoutIniShowsTheMessageAndKeepsTheSkinForTheRun) {
  TfrmSelectSkins::Muestra();
  doubleClick("Black");
  QTest::mouseClick(frmSelectSkins->btnAceptar, Qt::LeftButton);
  settle();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            "Error al guardar la configuración de la DB. El archivo Velora.ini no se encuentra");
  EXPECT_EQ(script.messages[0].caption, "VeloraDB");
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);
  // Saving does not create a missing file.
  EXPECT_FALSE(QFile::exists(env.programFolder() + "Velora.ini"));
  EXPECT_TRUE(frmSelectSkins.isNull());
  EXPECT_EQ(skins::current(), "Black");
}

TEST_F(SkinChooser, CloseBoxWritesNothing) {
  env.writeIni("[Velora]\nSkin=Blue\n");
  TfrmSelectSkins::Muestra();
  doubleClick("Sand");
  frmSelectSkins->close();
  settle();
  EXPECT_TRUE(frmSelectSkins.isNull());
  EXPECT_EQ(skins::current(), "Sand");
  // The text went in with \n and comes back with \r\n although the chooser saved nothing, so these
  // line ends are not the work of "Aceptar".
  EXPECT_EQ(readIni(env), "[Velora]\r\nSkin=Blue\r\n");
  EXPECT_EQ(skins::applyFromSettings(), "Blue");  // the previous skin returns at the next start
}

}  // namespace
