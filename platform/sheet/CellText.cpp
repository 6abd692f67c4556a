#include "platform/sheet/CellText.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace velora::sheet {

QString numberText(double value) {
  if (value == 0) return QStringLiteral("0");  // also -0
  // Whole numbers print every digit while a double holds them exactly.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString serialDateText(double serial, bool system1904) {
  const auto text = [](int day, int month, int year) {
    return QStringLiteral("%1/%2/%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year);
  };
  // 31 December 9999 is the last day either system can show.
  const double last = system1904 ? 2957003 : 2958465;
  if (!std::isfinite(serial) || serial < 0 || serial >= last + 1) return numberText(serial);
  const auto day = static_cast<qint64>(std::floor(serial));
  QDate date;
  if (system1904) {
    date = QDate(1904, 1, 1).addDays(day);
  } else {
    // The 1900 system counts a 29 February 1900 that never was (serial 60)
    // and shows serial 0 as day 0 of January.
    if (day == 0) return text(0, 1, 1900);
    if (day == 60) return text(29, 2, 1900);
    date = day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
  }
  return text(date.day(), date.month(), date.year());
}

bool isDateFormat(int formatId, const QString& formatCode) {
  if (formatId >= 14 && formatId <= 22) return true;
  bool quoted = false;
  int bracket = 0;
  for (qsizetype i = 0; i < formatCode.size(); ++i) {
    const QChar c = formatCode.at(i);
    if (quoted) {
      if (c == QLatin1Char('"')) quoted = false;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char('[')) {
      ++bracket;
    } else if (c == QLatin1Char(']')) {
      if (bracket > 0) --bracket;
    } else if (bracket == 0) {
      if (c == QLatin1Char('\\')) {
        ++i;  // an escaped character is literal text
      } else {
        const QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) return true;
      }
    }
  }
  return false;
}

}  // namespace velora::sheet
