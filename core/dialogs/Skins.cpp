/*
 * Holds a fixed table of colour schemes and turns each into a palette plus a style sheet for the
 * whole application. The table is converted once, on first use, and later lookups by name search
 * the finished list. apply switches the application and records the name that current reports;
 * applyFromSettings goes through it too, first with a default and then with the stored choice.
 * Applying needs an existing QApplication.
 */
#include "core/dialogs/Skins.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace velora::skins {
namespace {

// The rows in build are filled by position, so a new row must keep this order: swapping two
// colours still compiles and just paints the wrong parts.
struct Colors {
  const char* name;
  QColor window, base, alternate, text, button, highlight, highlightedText, header, line;
};

Skin make(const Colors& c) {
  QPalette p;
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::WindowText, c.text);
  p.setColor(QPalette::Base, c.base);
  p.setColor(QPalette::AlternateBase, c.alternate);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::ButtonText, c.text);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, c.highlightedText);
  p.setColor(QPalette::ToolTipBase, c.base);
  p.setColor(QPalette::ToolTipText, c.text);
  p.setColor(QPalette::PlaceholderText, c.line);
  p.setColor(QPalette::Mid, c.line);
  // These follow the calls without a group, which set a role for all groups at once; placed
  // earlier, they would be overwritten and disabled text would look enabled.
  p.setColor(QPalette::Disabled, QPalette::Text, c.line);
  p.setColor(QPalette::Disabled, QPalette::WindowText, c.line);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, c.line);
  // The placeholders are filled in one pass: for "Blue", %1 becomes #c5d7ee (header) and %4
  // becomes #3d7cc9 (highlight).
  const QString sheet =
      QStringLiteral(
          "QHeaderView::section { background: %1; color: %2; padding: 3px; border: none;"
          " border-right: 1px solid %3; border-bottom: 1px solid %3; }\n"
          "QTabBar::tab:selected { background: %4; color: %5; }\n"
          "QStatusBar { background: %1; color: %2; }\n"
          "QToolButton:hover { background: %4; color: %5; }\n")
          .arg(c.header.name(), c.text.name(), c.line.name(), c.highlight.name(), c.highlightedText.name());
  return Skin{QString::fromLatin1(c.name), p, sheet};
}

std::vector<Skin> build() {
  const Colors colors[] = {
      {"Blue", QColor(0xDF, 0xE9, 0xF5), Qt::white, QColor(0xF0, 0xF5, 0xFB), QColor(0x1E, 0x2A, 0x3A),
       QColor(0xD2, 0xE0, 0xF2), QColor(0x3D, 0x7C, 0xC9), Qt::white, QColor(0xC5, 0xD7, 0xEE), QColor(0x9D, 0xB5, 0xD6)},
      {"Silver", QColor(0xEC, 0xEC, 0xEC), Qt::white, QColor(0xF5, 0xF5, 0xF5), QColor(0x20, 0x20, 0x20),
       QColor(0xE0, 0xE0, 0xE0), QColor(0x7A, 0x8A, 0x99), Qt::white, QColor(0xD9, 0xD9, 0xD9), QColor(0xA8, 0xA8, 0xA8)},
      {"Black", QColor(0x2D, 0x2D, 0x30), QColor(0x1E, 0x1E, 0x1E), QColor(0x26, 0x26, 0x28), QColor(0xF0, 0xF0, 0xF0),
       QColor(0x3C, 0x3C, 0x40), QColor(0x4F, 0x86, 0xC6), Qt::white, QColor(0x3A, 0x3A, 0x3E), QColor(0x60, 0x60, 0x66)},
      {"Green", QColor(0xE3, 0xEF, 0xE3), Qt::white, QColor(0xF1, 0xF7, 0xF1), QColor(0x1D, 0x30, 0x1F),
       QColor(0xD3, 0xE6, 0xD4), QColor(0x3F, 0x8F, 0x4F), Qt::white, QColor(0xC6, 0xDF, 0xC8), QColor(0x96, 0xBE, 0x9B)},
      {"Sand", QColor(0xF1, 0xE9, 0xD8), Qt::white, QColor(0xF8, 0xF3, 0xEA), QColor(0x3A, 0x2C, 0x1A),
       QColor(0xE8, 0xDC, 0xC4), QColor(0xB0, 0x7D, 0x3A), Qt::white, QColor(0xE2, 0xD3, 0xB5), QColor(0xC2, 0xA9, 0x7E)},
  };
  std::vector<Skin> out;
  for (const Colors& c : colors) out.push_back(make(c));
  return out;
}

// Returns a reference so that apply can assign to it. Until the first successful apply it holds
// "Blue", whatever the application looks like.
QString& currentName() {
  static QString name = QStringLiteral("Blue");
  return name;
}

}  // namespace

const std::vector<Skin>& all() {
  static const std::vector<Skin> skins = build();
  return skins;
}

QStringList names() {
  QStringList out;
  for (const Skin& s : all()) out << s.name;
  return out;
}

QString current() { return currentName(); }

bool apply(const QString& name) {
  for (const Skin& s : all()) {
    // The match is exact, including case: "silver" finds nothing, and the function returns false
    // with the look and the recorded name unchanged.
    if (s.name != name) continue;
    // The palette is honoured the same way on every desktop with this style.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(s.palette);
    qApp->setStyleSheet(s.styleSheet);
    // Recorded after the palette and the sheet are set, so current names a skin that has been
    // applied.
    currentName() = s.name;
    return true;
  }
  return false;
}

QString applyFromSettings() {
  // Gives a complete look before the settings are read. It remains when the file is missing, the
  // entry is blank or the stored name is unknown.
  apply(QStringLiteral("Blue"));
  const QString file = programPath(QStringLiteral("Velora.ini"));
  if (QFile::exists(file)) {
    // Only the exact name of a skin applies: "  Silver  " names none.
    const QString stored = IniFile(file).readAsWritten(QStringLiteral("Velora"), QStringLiteral("Skin"));
    if (!stored.trimmed().isEmpty()) apply(stored);
  }
  // Reports the skin in effect, not the stored text: an entry "silver" leaves "Blue" here.
  return current();
}

}  // namespace velora::skins
