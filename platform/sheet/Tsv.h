#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace velora::sheet {

// Splits pasted text into rows of fields the way spreadsheet programs copy
// cells: fields end at a tab, rows at CR LF or LF; a final line break adds no
// row; every field is kept, also an empty one. A field that begins with a
// double quote runs to its closing quote and may hold tabs, line breaks and
// doubled quotes (one quote each); a quote that is never closed is taken as
// plain text.
std::vector<QStringList> parseTsv(const QString& text);

}  // namespace velora::sheet
