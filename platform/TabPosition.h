#pragma once
#include <QString>
#include <QTabWidget>

namespace velora {

// The machine store's key of Velora3's settings.
inline constexpr const char* kVelora3Key = "Software\\Velora3";

// Where the window tabs sit, from the value "Tab" of the key: exactly "Top",
// "Bottom", "Left" or "Right"; anything else, or a key, value or store that
// cannot be opened for writing, gives the top.
QTabWidget::TabPosition readTabPosition(const QString& key = QString::fromLatin1(kVelora3Key));

// Stores the text as the value "Tab", creating key and store when missing.
// A store that cannot be written is left alone and nothing is reported.
void writeTabPosition(const QString& text, const QString& key = QString::fromLatin1(kVelora3Key));

}  // namespace velora
