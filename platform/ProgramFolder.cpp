/*
 * Gives the folder that program paths are built on: the one set through setProgramFolder,
 * otherwise the executable's own. The mutex guards the override, which is stored already ending in
 * a slash.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace velora {
namespace {
std::mutex folderMutex;
QString overriddenFolder;

QString withSeparator(QString folder) {
  folder = QDir::fromNativeSeparators(folder);
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

QString executableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // With no application object yet, the link to the running executable is resolved and its last
  // part dropped: "/opt/app/velora" gives "/opt/app".
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}
}  // namespace

QString programFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!overriddenFolder.isEmpty()) return overriddenFolder;
  }
  return withSeparator(executableFolder());
}

void setProgramFolder(const QString& folder) {
  std::lock_guard lock(folderMutex);
  overriddenFolder = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString programPath(const QString& relative) { return programFolder() + relative; }

}  // namespace velora
