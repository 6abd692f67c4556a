#include "platform/Formato.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace velora {
namespace {

const char16_t* const kShortDays[] = {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"};
const char16_t* const kLongDays[] = {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"};
const char16_t* const kShortMonths[] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                        u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
const char16_t* const kLongMonths[] = {u"enero", u"febrero", u"marzo",     u"abril",   u"mayo",      u"junio",
                                       u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};

QString pad(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar('0')); }

int countRun(const QString& f, int i, QChar upper) {
  int n = 0;
  while (i + n < f.size() && f.at(i + n).toUpper() == upper) ++n;
  return n;
}

bool startsWithCI(const QString& f, int i, QLatin1String what) {
  return f.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether the pattern asks for a 12-hour clock anywhere.
bool hasAmPm(const QString& f) {
  for (int i = 0; i < f.size(); ++i) {
    const QChar c = f.at(i);
    if (c == '\'' || c == '"') {
      const int end = f.indexOf(c, i + 1);
      if (end < 0) break;
      i = end;
      continue;
    }
    if (startsWithCI(f, i, QLatin1String("am/pm")) || startsWithCI(f, i, QLatin1String("a/p")) ||
        startsWithCI(f, i, QLatin1String("ampm")))
      return true;
  }
  return false;
}

void formatInto(QString& out, const QString& f, const QDate& date, const QTime& time, int depth);

void appendToken(QString& out, const QString& f, int& i, QChar& lastToken, bool twelve, const QDate& date,
                 const QTime& time, int depth) {
  const QChar c = f.at(i);
  const QChar u = c.toUpper();
  if (c == '\'' || c == '"') {
    const int end = f.indexOf(c, i + 1);
    out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
    i = end < 0 ? f.size() : end + 1;
    return;
  }
  if (startsWithCI(f, i, QLatin1String("am/pm"))) {
    const QString s = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    out += f.at(i).isUpper() ? s.toUpper() : s;
    i += 5;
    return;
  }
  if (startsWithCI(f, i, QLatin1String("a/p"))) {
    const QString s = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
    out += f.at(i).isUpper() ? s.toUpper() : s;
    i += 3;
    return;
  }
  if (startsWithCI(f, i, QLatin1String("ampm"))) {
    out += time.hour() < 12 ? QStringLiteral("a.m.") : QStringLiteral("p.m.");
    i += 4;
    return;
  }
  QChar token = u;
  if (u.isLetter()) {
    if (u == 'M' && lastToken == 'H') token = 'N';
    lastToken = token;
  }
  const int n = u.isLetter() ? countRun(f, i, u) : 1;
  switch (token.unicode()) {
    case 'Y':
      out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
      break;
    case 'M':
      if (n == 1) out += QString::number(date.month());
      else if (n == 2) out += pad(date.month(), 2);
      else if (n == 3) out += ShortMonthName(date.month());
      else out += LongMonthName(date.month());
      break;
    case 'D':
      if (n == 1) out += QString::number(date.day());
      else if (n == 2) out += pad(date.day(), 2);
      else if (n == 3) out += ShortDayName(date.dayOfWeek());
      else if (n == 4) out += LongDayName(date.dayOfWeek());
      else if (n == 5 && depth < 2) formatInto(out, QStringLiteral("dd/mm/yyyy"), date, time, depth + 1);
      else if (depth < 2) formatInto(out, QStringLiteral("dddd, d' de 'mmmm' de 'yyyy"), date, time, depth + 1);
      break;
    case 'H': {
      int h = time.hour();
      if (twelve) {
        h %= 12;
        if (h == 0) h = 12;
      }
      out += n == 1 ? QString::number(h) : pad(h, 2);
      break;
    }
    case 'N': out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2); break;
    case 'S': out += n == 1 ? QString::number(time.second()) : pad(time.second(), 2); break;
    case 'Z': out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec()); break;
    case 'T':
      if (depth < 2)
        formatInto(out, n == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), date, time, depth + 1);
      break;
    case 'C':
      if (depth < 2) {
        formatInto(out, QStringLiteral("dd/mm/yyyy"), date, time, depth + 1);
        if (time != QTime(0, 0)) {
          out += ' ';
          formatInto(out, QStringLiteral("hh:nn:ss"), date, time, depth + 1);
        }
      }
      break;
    default:
      // Separators and any other character print as they are, fixed to the
      // Mexican "/" and ":" whatever the machine says.
      out += QString(f.mid(i, n));
      break;
  }
  i += n;
}

void formatInto(QString& out, const QString& f, const QDate& date, const QTime& time, int depth) {
  const bool twelve = hasAmPm(f);
  QChar lastToken;
  int i = 0;
  while (i < f.size()) appendToken(out, f, i, lastToken, twelve, date, time, depth);
}

// ---- FormatFloat --------------------------------------------------------

}  // namespace

// One section of a number picture. Text standing between digit places stays
// where it stands: intText[k] follows integer place k (from the left) and
// shows only when a digit shows at or before that place; decText[k] follows
// decimal place k and shows only when a further decimal shows. Text before
// the first place and after the last one always shows.
struct Picture {
  QString prefix, suffix;
  int intZeros = 0;   // digits always shown before the point
  int decZeros = 0;   // decimals always shown
  int decHashes = 0;  // further decimals shown when not zero
  bool thousands = false;
  bool scientific = false;
  bool expSignAlways = false;
  int expDigits = 0;
  bool hasDigits = false;
  std::vector<QString> intText, decText;
  QString pointText;  // between the point and the first decimal
};

struct FloatFormat::Sections {
  bool general = true;  // an empty picture
  Picture positive;
  std::optional<Picture> negative, zero;
};

namespace {

QStringList splitSections(const QString& f) {
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : f) {
    if (!quote.isNull()) {
      cur += c;
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      cur += c;
    } else if (c == ';') {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

Picture parsePicture(const QString& s) {
  Picture p;
  bool afterPoint = false;
  // Where text read since the last place goes once the next place is seen.
  enum class Slot { Prefix, Int, Point, Dec, Exponent } slot = Slot::Prefix;
  QString pending;
  auto flush = [&] {
    switch (slot) {
      case Slot::Prefix: p.prefix += pending; break;
      case Slot::Int: p.intText.back() += pending; break;
      case Slot::Point: p.pointText += pending; break;
      case Slot::Dec: p.decText.back() += pending; break;
      case Slot::Exponent: p.suffix += pending; break;
    }
    pending.clear();
  };
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == '\'' || c == '"') {
      const int end = s.indexOf(c, i + 1);
      pending += s.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? s.size() : end;
    } else if ((c == '0' || c == '#') && !p.scientific) {
      flush();
      p.hasDigits = true;
      if (!afterPoint) {
        if (c == '0') ++p.intZeros;
        p.intText.emplace_back();
        slot = Slot::Int;
      } else {
        if (c == '0') {
          p.decZeros += 1 + p.decHashes;  // a 0 after a # still fixes both places
          p.decHashes = 0;
        } else {
          ++p.decHashes;
        }
        p.decText.emplace_back();
        slot = Slot::Dec;
      }
    } else if (c == '.' && !afterPoint && !p.scientific) {
      flush();
      afterPoint = true;
      p.hasDigits = true;
      slot = Slot::Point;
    } else if (c == ',' && !afterPoint) {
      // A comma anywhere before the point asks for thousands separators,
      // also at the start of a section (",0.00", "-,0.00").
      p.thousands = true;
    } else if ((c == 'E' || c == 'e') && p.hasDigits && !p.scientific && i + 1 < s.size() &&
               (s.at(i + 1) == '+' || s.at(i + 1) == '-')) {
      flush();
      p.scientific = true;
      p.expSignAlways = s.at(i + 1) == '+';
      i += 2;
      while (i < s.size() && s.at(i) == '0') {
        ++p.expDigits;
        ++i;
      }
      --i;
      slot = Slot::Exponent;
    } else {
      pending += c;
    }
  }
  // Text after the last place is the section's suffix.
  p.suffix += pending;
  return p;
}

// The integer digits laid into their places from the right, with the text
// between places and the thousands separators; digits beyond the places go
// before the first one.
QString layInteger(const Picture& p, const QString& digits) {
  QString reversed;
  int remaining = int(digits.size());
  int placed = 0;
  auto place = [&] {
    if (p.thousands && placed > 0 && placed % 3 == 0) reversed += ',';
    reversed += digits.at(--remaining);
    ++placed;
  };
  for (int k = int(p.intText.size()) - 1; k >= 0; --k) {
    if (remaining == 0) break;
    for (int j = int(p.intText[size_t(k)].size()) - 1; j >= 0; --j) reversed += p.intText[size_t(k)].at(j);
    place();
  }
  while (remaining > 0) place();
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

QString applyPicture(const Picture& p, double value) {
  if (!p.hasDigits) return p.prefix + p.suffix;
  const int maxDec = p.decZeros + p.decHashes;
  int exponent = 0;
  double v = std::fabs(value);
  if (p.scientific && v != 0) {
    exponent = int(std::floor(std::log10(v)));
    const int shift = std::max(p.intZeros, 1) - 1;
    exponent -= shift;
    v /= std::pow(10.0, exponent);
    // Rounding may carry into one more integer digit.
    if (QString::number(v, 'f', maxDec).indexOf('.') > std::max(p.intZeros, 1)) {
      v /= 10;
      ++exponent;
    }
  }
  QString text = QString::number(v, 'f', maxDec);
  QString intPart = text.section('.', 0, 0);
  QString decPart = maxDec > 0 ? text.section('.', 1, 1) : QString();
  while (decPart.size() > p.decZeros && decPart.endsWith('0')) decPart.chop(1);
  if (intPart == QLatin1String("0") && p.intZeros == 0) intPart.clear();
  while (intPart.size() < p.intZeros) intPart.prepend('0');
  QString out = layInteger(p, intPart);
  if (!decPart.isEmpty()) {
    out += '.' + p.pointText;
    for (int k = 0; k < decPart.size(); ++k) {
      out += decPart.at(k);
      if (k + 1 < decPart.size()) out += p.decText[size_t(k)];
    }
  }
  if (p.scientific) {
    out += 'E';
    if (exponent < 0) out += '-';
    else if (p.expSignAlways) out += '+';
    out += pad(std::abs(exponent), std::max(p.expDigits, 1));
  }
  return p.prefix + out + p.suffix;
}

// ---- Format -------------------------------------------------------------

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool isInteger(const QVariant& v) { return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

QString justify(const QString& s, int width, bool left) {
  if (width <= s.size()) return s;
  return left ? s.leftJustified(width, ' ') : s.rightJustified(width, ' ');
}

QString general(double v, int prec) {
  if (prec <= 0 || prec > 15) prec = 15;
  QString s = QString::number(v, 'g', prec);
  s.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
  return s;
}

}  // namespace

QString ShortDayName(int d) { return d >= 1 && d <= 7 ? QString::fromUtf16(kShortDays[d - 1]) : QString(); }
QString LongDayName(int d) { return d >= 1 && d <= 7 ? QString::fromUtf16(kLongDays[d - 1]) : QString(); }
QString ShortMonthName(int m) { return m >= 1 && m <= 12 ? QString::fromUtf16(kShortMonths[m - 1]) : QString(); }
QString LongMonthName(int m) { return m >= 1 && m <= 12 ? QString::fromUtf16(kLongMonths[m - 1]) : QString(); }

QString FormatDateTime(const QString& format, const QDateTime& value) {
  const QDate date = value.date().isValid() ? value.date() : QDate(1899, 12, 30);
  const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
  QString out;
  if (format.isEmpty()) {
    formatInto(out, QStringLiteral("c"), date, time, 0);
    return out;
  }
  out.reserve(format.size() + 8);
  formatInto(out, format, date, time, 0);
  return out;
}

namespace {
// Whether the value prints as zero in the picture, so that it takes no sign.
bool roundsToZero(const Picture& p, double value) {
  if (p.scientific || !p.hasDigits) return value == 0;
  const QString digits = QString::number(std::fabs(value), 'f', p.decZeros + p.decHashes);
  for (QChar c : digits)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

FloatFormat::FloatFormat(const QString& format) {
  auto s = std::make_shared<Sections>();
  if (!format.isEmpty()) {
    const QStringList sections = splitSections(format);
    s->general = false;
    s->positive = parsePicture(sections.at(0));
    if (sections.size() >= 2 && !sections.at(1).isEmpty()) s->negative = parsePicture(sections.at(1));
    if (sections.size() >= 3 && !sections.at(2).isEmpty()) s->zero = parsePicture(sections.at(2));
  }
  sections_ = std::move(s);
}

QString FloatFormat::format(double value) const {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  const Sections& s = *sections_;
  if (s.general) return general(value, 15);
  // A negative value that rounds to zero prints as zero, without a sign.
  if (value < 0) {
    const Picture& p = s.negative ? *s.negative : s.positive;
    if (roundsToZero(p, value)) value = 0;
    else if (s.negative) return applyPicture(p, value);
    else return QStringLiteral("-") + applyPicture(p, value);
  }
  if (value == 0 && s.zero) return applyPicture(*s.zero, 0);
  return applyPicture(s.positive, value);
}

QString FormatFloat(const QString& format, double value) { return FloatFormat(format).format(value); }

QString Format(const QString& format, const QVariantList& args, QString* error) {
  QString out;
  int next = 0;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QString();
  };
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c != '%') {
      out += c;
      continue;
    }
    const int start = i;
    if (++i >= format.size()) return fail(QStringLiteral("Formato '%1' no válido").arg(format));
    if (format.at(i) == '%') {
      out += '%';
      continue;
    }
    auto readInt = [&](int& value) {
      bool any = false;
      value = 0;
      while (i < format.size() && format.at(i).isDigit()) {
        value = value * 10 + format.at(i).digitValue();
        if (value > 1000) value = 1000;
        any = true;
        ++i;
      }
      return any;
    };
    int number = 0;
    const int save = i;
    if (readInt(number) && i < format.size() && format.at(i) == ':') {
      next = number;
      ++i;
    } else {
      i = save;
    }
    bool left = false;
    if (i < format.size() && format.at(i) == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    readInt(width);
    int prec = -1;
    if (i < format.size() && format.at(i) == '.') {
      ++i;
      readInt(prec);
    }
    if (i >= format.size()) return fail(QStringLiteral("Formato '%1' no válido").arg(format));
    const QChar type = format.at(i).toLower();
    const QString directive = format.mid(start, i - start + 1);
    if (next >= args.size()) return fail(QStringLiteral("Faltan argumentos para '%1'").arg(directive));
    const QVariant arg = args.at(next++);
    const QString incompatible = QStringLiteral("Formato '%1' no válido o incompatible con el argumento").arg(directive);
    QString piece;
    switch (type.unicode()) {
      case 'd':
      case 'u':
      case 'x': {
        if (!isInteger(arg)) return fail(incompatible);
        const qlonglong v = arg.toLongLong();
        if (type == 'x') piece = QString::number(quint64(v), 16).toUpper();
        else if (type == 'u') piece = QString::number(quint64(v) & 0xffffffffULL);
        else piece = QString::number(std::llabs(v));
        if (prec > 0) piece = piece.rightJustified(prec, '0');
        if (type == 'd' && v < 0) piece.prepend('-');
        break;
      }
      case 'f':
      case 'n':
      case 'm':
      case 'e':
      case 'g': {
        if (!isNumber(arg)) return fail(incompatible);
        const double v = arg.toDouble();
        if (type == 'f') piece = QString::number(v, 'f', prec < 0 ? 2 : std::min(prec, 18));
        else if (type == 'n' || type == 'm') {
          const int decimals = prec < 0 ? 2 : std::min(prec, 18);
          QString fmt = QStringLiteral("#,##0");
          if (decimals > 0) fmt += '.' + QString(decimals, '0');
          piece = FormatFloat(fmt, v);
          if (type == 'm') piece = v < 0 ? QStringLiteral("-$") + piece.mid(1) : QStringLiteral("$") + piece;
        } else if (type == 'e') {
          const int digits = prec < 0 ? 15 : std::clamp(prec, 1, 18);
          piece = QString::number(v, 'e', digits - 1).toUpper();
          // Three exponent digits, as the notation has it.
          const int e = piece.indexOf('E');
          if (e > 0) {
            const QString sign = piece.mid(e + 1, 1);
            const QString digitsExp = piece.mid(e + 2).rightJustified(3, '0');
            piece = piece.left(e + 1) + sign + digitsExp;
          }
        } else {
          piece = general(v, prec);
        }
        break;
      }
      case 's':
        if (isNumber(arg) || arg.typeId() == QMetaType::QDateTime) return fail(incompatible);
        piece = arg.toString();
        if (prec >= 0) piece = piece.left(prec);
        break;
      case 'p':
        piece = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(8, '0');
        break;
      default:
        return fail(QStringLiteral("Formato '%1' no válido").arg(directive));
    }
    out += justify(piece, width, left);
  }
  if (error) error->clear();
  return out;
}

}  // namespace velora
