/*
 * Points the program's machine store at a separate machine.ini while the object lives, and lets
 * tests write and read that file directly.
 */
#include "testing/MachineStore.h"

#include <QFile>
#include <gtest/gtest.h>

#include "platform/MachineStore.h"

namespace velora::testing {

TempMachineStore::TempMachineStore() : previous_(machineStorePath()) { setMachineStorePath(path()); }

TempMachineStore::~TempMachineStore() { setMachineStorePath(previous_ == path() ? QString() : previous_); }

QString TempMachineStore::path() const { return dir_.path() + QStringLiteral("/machine.ini"); }

void TempMachineStore::write(const QString& content) const {
  QFile f(path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QString text = content;
  // Going through "\n" first makes every line end in one "\r\n"; replacing directly would turn an
  // existing "\r\n" into "\r\r\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n"));
  f.write(text.toUtf8());
}

QString TempMachineStore::read() const {
  QFile f(path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace velora::testing
