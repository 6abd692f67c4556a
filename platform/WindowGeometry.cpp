/*
 * Keeps a window's geometry in an INI settings file, turning Qt's binary state into Base64 so that
 * it fits an ordinary text value.
 */
#include "platform/WindowGeometry.h"

#include <QByteArray>
#include <QFileInfo>
#include <QWidget>

#include "platform/IniFile.h"

namespace velora::ui {
namespace {
const QString kSeccion = QStringLiteral("Ventanas");
}

bool restoreWindowGeometry(QWidget& window, const QString& iniFile) {
  const QString stored = IniFile(iniFile).readString(kSeccion, window.objectName());
  if (stored.isEmpty()) return false;
  return window.restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
}

bool saveWindowGeometry(const QWidget& window, const QString& iniFile) {
  // Tested before the IniFile is made, so a missing file ends the save early.
  if (!QFileInfo(iniFile).isFile()) return false;
  IniFile ini(iniFile);
  return ini.writeString(kSeccion, window.objectName(), QString::fromLatin1(window.saveGeometry().toBase64()));
}

}  // namespace velora::ui
