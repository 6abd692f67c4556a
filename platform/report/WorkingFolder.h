#pragma once
#include <QString>

namespace velora::report {

// The private folder (mode 0700, one per program run) where stored layouts
// are written while a window prints or designs them. Made on first use and
// removed with its files when the program ends; never the program folder.
// Empty text and *error when it cannot be made.
QString workingFolder(QString* error = nullptr);
// workingFolder() + "Temp" + key + ".vrl" (the key with its sign: Temp-7.vrl).
QString workingFile(int key, QString* error = nullptr);

// Tests: where the folder is made (the system's temporary folder when empty),
// and dropping the current one so the next use makes it anew.
void setWorkingFolderBase(const QString& base);
void resetWorkingFolder();

}  // namespace velora::report
