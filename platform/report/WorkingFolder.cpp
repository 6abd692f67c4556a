/*
 * Keeps one temporary folder in a file-level pointer; workingFile builds its paths on
 * workingFolder, which creates the folder when needed.
 */
#include "platform/report/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace velora::report {

namespace {
QString base;
// Destroyed at exit, which removes the folder and what it holds.
std::unique_ptr<QTemporaryDir> folder;
}  // namespace

QString workingFolder(QString* error) {
  // Also true when the folder was deleted from disk during the run; a new one then gets another
  // random name, so earlier paths are not valid any more.
  if (!folder || !folder->isValid() || !QDir(folder->path()).exists()) {
    const QString parent = base.isEmpty() ? QDir::tempPath() : base;
    folder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/velora-reportes-XXXXXX"));
    if (!folder->isValid()) {
      if (error) *error = folder->errorString();
      folder.reset();
      return {};
    }
    QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return folder->path() + '/';
}

QString workingFile(int key, QString* error) {
  const QString dir = workingFolder(error);
  return dir.isEmpty() ? QString() : dir + QStringLiteral("Temp%1.vrl").arg(key);
}

void setWorkingFolderBase(const QString& b) {
  base = b;
  // Deletes the current folder with its files; the new base takes effect on the next call.
  folder.reset();
}

void resetWorkingFolder() { folder.reset(); }

}  // namespace velora::report
