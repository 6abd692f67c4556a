/*
 * Walks pasted text from left to right, building fields and then rows; a double quote opens a
 * quoted field only where a field starts, and elsewhere it is an ordinary character.
 */
#include "platform/sheet/Tsv.h"

namespace velora::sheet {

std::vector<QStringList> parseTsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  const qsizetype n = text.size();
  qsizetype i = 0;
  bool atFieldStart = true;
  const auto endRow = [&] {
    row << field;
    field.clear();
    rows.push_back(row);
    row.clear();
    atFieldStart = true;
  };
  while (i < n) {
    const QChar c = text.at(i);
    if (atFieldStart && c == QLatin1Char('"')) {
      atFieldStart = false;
      // Find the closing quote first: without one the quote is plain text.
      QString quoted;
      qsizetype j = i + 1;
      bool closed = false;
      while (j < n) {
        if (text.at(j) == QLatin1Char('"')) {
          if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
            quoted += QLatin1Char('"');
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        quoted += text.at(j++);
      }
      if (closed) {
        // Scanning resumes as plain text after the closing quote, so "a"b gives ab.
        field += quoted;
        i = j + 1;
      } else {
        // Only the quote itself is taken here; what follows is read again as plain text, so its
        // tabs and line breaks split as usual.
        field += c;
        ++i;
      }
      continue;
    }
    atFieldStart = false;
    if (c == QLatin1Char('\t')) {
      row << field;
      field.clear();
      atFieldStart = true;
      ++i;
    } else if (c == QLatin1Char('\n')) {
      endRow();
      ++i;
    } else if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
      endRow();
      i += 2;
    } else {
      // A CR with no LF after it also lands here and stays in the field.
      field += c;
      ++i;
    }
  }
  // Text after the last line break is a row; a final line break adds none.
  if (!row.isEmpty() || !field.isEmpty() || (n > 0 && !atFieldStart)) endRow();
  return rows;
}

}  // namespace velora::sheet
