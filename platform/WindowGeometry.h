#pragma once
#include <QString>

class QWidget;

namespace velora::ui {

// A window's size, position and maximized state, remembered between runs
// in section [Ventanas] of the settings file under the window's object name.
// The settings file is never created here: without it nothing is stored.

// Puts the window where it was left; false when nothing was stored (or what
// was stored cannot be read), the window then unchanged.
bool restoreWindowGeometry(QWidget& window, const QString& iniFile);
// Remembers the window's geometry when the settings file exists.
bool saveWindowGeometry(const QWidget& window, const QString& iniFile);

}  // namespace velora::ui
