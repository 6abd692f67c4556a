/*
 * Finds the settings file, decides whether one of its sections may be opened, and reads or writes
 * text values there through the INI class. An open key holds only the file path and section name,
 * so each read or write builds its own IniFile, and a later change of the store path does not move
 * keys already open.
 */
#include "platform/MachineStore.h"

#include <QDir>
#include <QFileInfo>

#include "platform/IniFile.h"

#ifndef VELORA_MACHINE_STORE
#define VELORA_MACHINE_STORE "/etc/velora/machine.ini"
#endif

namespace velora {
namespace {
QString& overridePath() {
  static QString path;
  return path;
}

// The store's folder must take a new file: the INI class writes through a
// temporary file beside the store.
bool folderWritable(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}
}  // namespace

QString machineStorePath() {
  return overridePath().isEmpty() ? QStringLiteral(VELORA_MACHINE_STORE) : overridePath();
}

void setMachineStorePath(const QString& path) { overridePath() = path; }

std::optional<MachineKey> MachineKey::open(const QString& key, Access access, bool create) {
  const QString file = machineStorePath();
  const QFileInfo info(file);
  const QString folder = info.absolutePath();
  if (info.exists()) {
    if (!info.isFile() || !info.isReadable()) return std::nullopt;
    if (access == Access::Full && !(info.isWritable() && folderWritable(folder))) return std::nullopt;
    // Only create together with Full access lets a missing section through. Nothing is written at
    // this point, so the section can still be absent when the key is returned.
    if (!(create && access == Access::Full) && !IniFile(file).sectionExists(key)) return std::nullopt;
    return MachineKey(file, key);
  }
  if (!create || access != Access::Full) return std::nullopt;
  if (!QDir().mkpath(folder) || !folderWritable(folder)) return std::nullopt;
  return MachineKey(file, key);
}

std::optional<QString> MachineKey::readString(const QString& name) const {
  const IniFile ini(file_);
  if (!ini.valueExists(key_, name)) return std::nullopt;
  return ini.readString(key_, name);
}

bool MachineKey::writeString(const QString& name, const QString& value) {
  IniFile ini(file_);
  return ini.writeString(key_, name, value);
}

}  // namespace velora
