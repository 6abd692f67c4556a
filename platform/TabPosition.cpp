/*
 * Keeps the tab position as text in the machine store and turns it into Qt's value on reading.
 * Writing stores the text unchecked, so an unknown word shows its effect only on reading, where it
 * gives the top.
 */
#include "platform/TabPosition.h"

#include "platform/MachineStore.h"

namespace velora {

QTabWidget::TabPosition readTabPosition(const QString& key) {
  const auto opened = MachineKey::open(key, MachineKey::Access::Full);
  const std::optional<QString> value = opened ? opened->readString(QStringLiteral("Tab")) : std::nullopt;
  const QString text = value.value_or(QString());
  // The comparison is exact: "left" in lower case is not a position.
  if (text == QLatin1String("Bottom")) return QTabWidget::South;
  if (text == QLatin1String("Left")) return QTabWidget::West;
  if (text == QLatin1String("Right")) return QTabWidget::East;
  return QTabWidget::North;
}

void writeTabPosition(const QString& text, const QString& key) {
  if (auto opened = MachineKey::open(key, MachineKey::Access::Full, true))
    opened->writeString(QStringLiteral("Tab"), text);
}

}  // namespace velora
