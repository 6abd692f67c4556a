#pragma once
#include <QString>
#include <optional>

namespace velora {

// The machine-wide settings store both programs share: one INI-style file
// (the build setting VELORA_MACHINE_STORE, /etc/velora/machine.ini unless set
// otherwise) whose sections are keys such as "Software\Velora3" and whose
// entries are the keys' text values. Names compare without regard to case.
QString machineStorePath();
// Points the store elsewhere (tests); an empty path restores the built-in one.
void setMachineStorePath(const QString& path);

// One key of the store, opened like a registry key.
//  - Full access means the store can be written: a store that exists but
//    cannot be written, or is not a plain file, does not open at all.
//  - Without `create` a key (or store) that does not exist does not open;
//    with it both are created when the folder allows.
class MachineKey {
 public:
  enum class Access { Read, Full };
  static std::optional<MachineKey> open(const QString& key, Access access, bool create = false);

  // The value's text; nothing when the key has no such value.
  std::optional<QString> readString(const QString& name) const;
  // False when the store could not be written; nothing is reported.
  bool writeString(const QString& name, const QString& value);

 private:
  MachineKey(QString file, QString key) : file_(std::move(file)), key_(std::move(key)) {}
  QString file_;
  QString key_;
};

}  // namespace velora
