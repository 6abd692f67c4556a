#pragma once
#include <QPalette>
#include <QString>
#include <QStringList>
#include <vector>

// The program's looks ("skins"): each a palette and a style sheet applied to
// the whole application. Both programs carry the same set.
namespace velora::skins {

struct Skin {
  QString name;
  QPalette palette;
  QString styleSheet;
};

// Every skin, "Blue" first: it is the designed look and the default.
const std::vector<Skin>& all();
QStringList names();

// The name of the skin applied now ("Blue" before any other).
QString current();

// Applies the skin of exactly that name (case and spaces count); another
// name changes nothing and gives false.
bool apply(const QString& name);

// The start-up choice: [Velora] Skin of Velora.ini in the program folder.
// "Blue" without the file or with a blank value; a name that matches no
// skin (one with surrounding spaces included) leaves "Blue". Returns the
// name applied.
QString applyFromSettings();

}  // namespace velora::skins
