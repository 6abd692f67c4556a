/*
 * Checks the per-machine settings store, kept here in a temporary INI-style file, and the tab
 * position read from it. TempMachineStore supplies the file's path and raw content, while
 * readTabPosition, writeTabPosition and MachineKey work on it as the program would. The cases
 * cover unknown values, a store that does not exist yet, one that cannot be opened, and keys
 * opened only for reading. Reads fall back to North whenever no usable value is found.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "platform/MachineStore.h"
#include "platform/TabPosition.h"
#include "testing/MachineStore.h"

namespace {
using velora::testing::TempMachineStore;

// Only Top, Bottom, Left and Right in that exact case count. "left" gives North and not West, as
// do a blank value, another value name or another key.
TEST(MachineStore, TabPositionReadsOnlyExactNames) {
  const struct {
    const char* content;  // nullptr: no store at all
    QTabWidget::TabPosition expected;
  } cases[] = {
      {"[Software\\Velora3]\nTab=Top\n", QTabWidget::North},
      {"[Software\\Velora3]\nTab=Bottom\n", QTabWidget::South},
      {"[Software\\Velora3]\nTab=Left\n", QTabWidget::West},
      {"[Software\\Velora3]\nTab=Right\n", QTabWidget::East},
      {"[software\\velora3]\ntab=Right\n", QTabWidget::East},  // key names ignore case, values do not
      {"[Software\\Velora3]\nTab=left\n", QTabWidget::North},
      {"[Software\\Velora3]\nTab=\n", QTabWidget::North},
      {"[Software\\Velora3]\nTab=   \n", QTabWidget::North},
      {"[Software\\Velora3]\nTab=xyz\n", QTabWidget::North},
      {"[Software\\Velora3]\nOtro=Left\n", QTabWidget::North},
      {"[Software\\VeloraPlurex]\nTab=Left\n", QTabWidget::North},
      {nullptr, QTabWidget::North},
  };
  for (const auto& c : cases) {
    // A fresh store for each case, so the nullptr case really finds none and no case sees the
    // content of the one before.
    TempMachineStore store;
    if (c.content) store.write(QString::fromLatin1(c.content));
    EXPECT_EQ(velora::readTabPosition(), c.expected) << (c.content ? c.content : "(no store)");
  }
}

TEST(MachineStore, WritesCreateTheStoreAndKeepOtherKeys) {
  TempMachineStore store;
  // No file has been written yet, so this call has to create both the store and the key.
  velora::writeTabPosition("Bottom");
  EXPECT_EQ(velora::readTabPosition(), QTabWidget::South);
  // Both keys hold a value named Tab; writing one must leave the other alone, and the default key
  // is Software\Velora3.
  store.write("[Software\\VeloraPlurex]\nTab=Left\n[Software\\Velora3]\nTab=Bottom\n");
  velora::writeTabPosition("Right");
  EXPECT_EQ(velora::readTabPosition(), QTabWidget::East);
  EXPECT_EQ(velora::readTabPosition("Software\\VeloraPlurex"), QTabWidget::West);
  EXPECT_EQ(store.read(), "[Software\\VeloraPlurex]\r\nTab=Left\r\n[Software\\Velora3]\r\nTab=Right\r\n");
}

TEST(MachineStore, StoreThatCannotBeOpenedReadsAsMissingAndWritesNothing) {
  TempMachineStore store;
  // A folder where the file should be.
  ASSERT_TRUE(QDir().mkpath(store.path()));
  EXPECT_EQ(velora::readTabPosition(), QTabWidget::North);
  // Even with full access and creation requested, open gives an empty result here instead of
  // throwing.
  EXPECT_FALSE(velora::MachineKey::open("Software\\Velora3", velora::MachineKey::Access::Full, true));
  velora::writeTabPosition("Left");  // silent
  EXPECT_TRUE(QFileInfo(store.path()).isDir());

  // A store whose folder cannot be made: its parent is a file.
  const QString blocker = QFileInfo(store.path()).absolutePath() + "/archivo";
  // The temporary QFile closes at the end of the statement and leaves an empty file, which then
  // blocks creating a folder of that name.
  QFile(blocker).open(QIODevice::WriteOnly);
  velora::setMachineStorePath(blocker + "/machine.ini");
  velora::writeTabPosition("Left");
  EXPECT_EQ(velora::readTabPosition(), QTabWidget::North);
  EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST(MachineStore, ReadAccessNeedsAnExistingKey) {
  TempMachineStore store;
  store.write("[Software\\Velora3]\nTab=Left\n");
  auto key = velora::MachineKey::open("Software\\Velora3", velora::MachineKey::Access::Read);
  ASSERT_TRUE(key);
  // Value names ignore case as key names do, so "tab" finds Tab.
  EXPECT_EQ(key->readString("tab").value_or("?"), "Left");
  EXPECT_FALSE(key->readString("Otro"));
  // Asking for creation has no effect with read access: a missing key still gives nothing.
  EXPECT_FALSE(velora::MachineKey::open("Software\\Nada", velora::MachineKey::Access::Read, true));
}

}  // namespace
