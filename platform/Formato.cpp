/*
 * Turns dates, numbers and argument lists into text as pattern strings direct. A date pattern is
 * compiled into a list of tokens and a number picture into up to three sections; the format
 * objects keep the compiled form in shared storage and only read it afterwards, so one object can
 * serve many values. The one-shot functions build such an object at each call. The routine for
 * argument lists scans its pattern directly and uses a number picture for its grouped types. Names
 * and separators are fixed here, so the machine's locale does not change them.
 */
#include "platform/Formato.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace velora {
namespace {

// Monday comes first, matching QDate::dayOfWeek, which counts from 1; the lookup functions
// subtract one.
const char16_t* const kShortDays[] = {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"};
const char16_t* const kLongDays[] = {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"};
const char16_t* const kShortMonths[] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                        u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
const char16_t* const kLongMonths[] = {u"enero", u"febrero", u"marzo",     u"abril",   u"mayo",      u"junio",
                                       u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};

QString pad(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar('0')); }

// Appends value with at least width digits (0 pads on the left).
void appendPadded(QString& out, qint64 value, int width) {
  // Values of one or two digits are written without a temporary string: 7 gives "07" at width 2
  // and "7" at width 1, while 45 gives "45" at both.
  if (value >= 0 && value < 10 && width <= 2) {
    if (width == 2) out += QLatin1Char('0');
    out += QLatin1Char(char('0' + value));
    return;
  }
  if (value >= 10 && value < 100 && width <= 2) {
    out += QLatin1Char(char('0' + value / 10));
    out += QLatin1Char(char('0' + value % 10));
    return;
  }
  const QString digits = QString::number(value);
  // The width is a minimum and nothing is cut: at width 4 the year 812 gives "0812".
  if (digits.size() < width) out += QString(width - digits.size(), QLatin1Char('0'));
  out += digits;
}

// Counts the same letter in either case, so "yYyy" is a run of four. The letter passed in must
// already be a capital.
int countRun(const QString& f, int i, QChar upper) {
  int n = 0;
  while (i + n < f.size() && f.at(i + n).toUpper() == upper) ++n;
  return n;
}

bool startsWithCI(const QString& f, int i, QLatin1String what) {
  // Near the end of the pattern mid gives a shorter view, which simply compares unequal, so
  // callers need no length check.
  return QStringView(f).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether the pattern asks for a 12-hour clock anywhere.
bool hasAmPm(const QString& f) {
  for (int i = 0; i < f.size(); ++i) {
    const QChar c = f.at(i);
    if (c == '\'' || c == '"') {
      const int end = f.indexOf(c, i + 1);
      // An unclosed quote makes the rest of the pattern literal text, where no marker can count.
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

}  // namespace

// One piece of a date pattern: text to copy, or a field of the date or time
// with its width; the named patterns (ddddd, dddddd, t, tt, c) are read into
// parts of their own.
struct DateTimeFormat::Token {
  enum Kind : char { Text, AmPm, AP, AmPmDots, Year, Month, Day, Hour, Minute, Second, Msec, Part, DateAndTime };
  Kind kind = Text;
  // Length of the letter run, which picks the form: for a month, 1 and 2 are widths, 3 is the
  // short name and 4 or more the long one.
  int n = 0;
  bool upper = false;   // am/pm and a/p in capitals
  bool twelve = false;  // hours on a 12-hour clock
  QString text;
  // Since C++17 a vector may be declared over the still incomplete Token, so a token can hold
  // nested patterns by value. Only DateAndTime fills timePart.
  std::vector<Token> part, timePart;
};

namespace {

using Token = DateTimeFormat::Token;

std::vector<Token> compile(const QString& f, int depth);

// Reads one token at i and moves i past it. Each path must advance i by at least one character, or
// the loop in compile would not end.
void compileToken(std::vector<Token>& out, const QString& f, int& i, QChar& lastToken, bool twelve, int depth) {
  const QChar c = f.at(i);
  const QChar u = c.toUpper();
  Token t;
  if (c == '\'' || c == '"') {
    const int end = f.indexOf(c, i + 1);
    // A length of -1 takes all that remains, so an unclosed quote runs to the end of the pattern.
    // Inside one kind of quote the other kind is plain text.
    t.text = f.mid(i + 1, end < 0 ? -1 : end - i - 1);
    i = end < 0 ? f.size() : end + 1;
    out.push_back(std::move(t));
    return;
  }
  // These markers are tried before single letters; otherwise "am/pm" would be read as the text "a"
  // followed by a month. The case of the first letter decides the case of the whole output, except
  // for the dotted form.
  for (const auto& [what, kind] : {std::pair{QLatin1String("am/pm"), Token::AmPm}, std::pair{QLatin1String("a/p"), Token::AP},
                                   std::pair{QLatin1String("ampm"), Token::AmPmDots}}) {
    if (!startsWithCI(f, i, what)) continue;
    t.kind = kind;
    t.upper = f.at(i).isUpper();
    i += int(what.size());
    out.push_back(std::move(t));
    return;
  }
  QChar token = u;
  if (u.isLetter()) {
    // An M whose previous letter field was an hour means minutes: in "hh:mm" the colon does not
    // touch lastToken, so the M still follows the H. The token then recorded is N, so in "hh:mm
    // mm" the second run is a month again.
    if (u == 'M' && lastToken == 'H') token = 'N';
    lastToken = token;
  }
  const int n = u.isLetter() ? countRun(f, i, u) : 1;
  t.n = n;
  switch (token.unicode()) {
    case 'Y': t.kind = Token::Year; break;
    case 'M': t.kind = Token::Month; break;
    case 'D':
      t.kind = Token::Day;
      if (n == 5 || n >= 6) {
        t.kind = Token::Part;
        // The fixed patterns used here contain no run that expands further, so nesting stops at
        // depth 1. The depth test keeps a changed pattern from recursing without end.
        if (depth < 2) t.part = compile(n == 5 ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dddd, d' de 'mmmm' de 'yyyy"), depth + 1);
      }
      break;
    case 'H':
      t.kind = Token::Hour;
      t.twelve = twelve;
      break;
    case 'N': t.kind = Token::Minute; break;
    case 'S': t.kind = Token::Second; break;
    case 'Z': t.kind = Token::Msec; break;
    case 'T':
      t.kind = Token::Part;
      if (depth < 2) t.part = compile(n == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), depth + 1);
      break;
    case 'C':
      t.kind = Token::DateAndTime;
      if (depth < 2) {
        t.part = compile(QStringLiteral("dd/mm/yyyy"), depth + 1);
        t.timePart = compile(QStringLiteral("hh:nn:ss"), depth + 1);
      }
      break;
    default:
      // Separators and any other character print as they are, fixed to the
      // Mexican "/" and ":" whatever the machine says.
      t.text = f.mid(i, n);
      break;
  }
  i += n;
  out.push_back(std::move(t));
}

std::vector<Token> compile(const QString& f, int depth) {
  std::vector<Token> out;
  // Settled for the whole pattern before reading it, since the hour may come before the marker, as
  // in "h:nn am/pm".
  const bool twelve = hasAmPm(f);
  QChar lastToken;
  int i = 0;
  while (i < f.size()) compileToken(out, f, i, lastToken, twelve, depth);
  return out;
}

// Appends to out and calls itself for nested patterns, so a named pattern prints in place with the
// same date and time.
void formatTokens(QString& out, const std::vector<Token>& tokens, const QDate& date, const QTime& time) {
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Token::Text: out += t.text; break;
      case Token::AmPm:
        // Hour 0 counts as morning and hour 12 as afternoon.
        out += time.hour() < 12 ? (t.upper ? QLatin1String("AM") : QLatin1String("am"))
                                : (t.upper ? QLatin1String("PM") : QLatin1String("pm"));
        break;
      case Token::AP:
        out += time.hour() < 12 ? (t.upper ? QLatin1Char('A') : QLatin1Char('a')) : (t.upper ? QLatin1Char('P') : QLatin1Char('p'));
        break;
      case Token::AmPmDots: out += time.hour() < 12 ? QLatin1String("a.m.") : QLatin1String("p.m."); break;
      case Token::Year:
        // One or two letters give two digits, so 2005 prints as "05"; three or more give at least
        // four.
        if (t.n <= 2) appendPadded(out, date.year() % 100, 2);
        else appendPadded(out, date.year(), 4);
        break;
      case Token::Month:
        if (t.n <= 2) appendPadded(out, date.month(), t.n);
        else if (t.n == 3) out += ShortMonthName(date.month());
        else out += LongMonthName(date.month());
        break;
      case Token::Day:
        if (t.n <= 2) appendPadded(out, date.day(), t.n);
        else if (t.n == 3) out += ShortDayName(date.dayOfWeek());
        else out += LongDayName(date.dayOfWeek());
        break;
      case Token::Hour: {
        int h = time.hour();
        if (t.twelve) {
          // On the 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        appendPadded(out, h, t.n == 1 ? 1 : 2);
        break;
      }
      case Token::Minute: appendPadded(out, time.minute(), t.n == 1 ? 1 : 2); break;
      case Token::Second: appendPadded(out, time.second(), t.n == 1 ? 1 : 2); break;
      // Three or more letters pad to three digits, so 7 ms prints "007"; fewer print "7".
      case Token::Msec: appendPadded(out, time.msec(), t.n >= 3 ? 3 : 1); break;
      case Token::Part: formatTokens(out, t.part, date, time); break;
      case Token::DateAndTime:
        formatTokens(out, t.part, date, time);
        // An exact midnight drops both the space and the time, so a value that is only a date
        // prints as "05/03/2024".
        if (!t.timePart.empty() && time != QTime(0, 0)) {
          out += QLatin1Char(' ');
          formatTokens(out, t.timePart, date, time);
        }
        break;
    }
  }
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
  // Count of zeros after "E+" or "E-"; applyPicture pads the exponent to this width, with one
  // digit as the least.
  int expDigits = 0;
  bool hasDigits = false;
  std::vector<QString> intText, decText;
  QString pointText;  // between the point and the first decimal
};

struct FloatFormat::Sections {
  bool general = true;  // an empty picture
  Picture positive;
  // Unset when the format omits the section or leaves it empty; FloatFormat::format then uses the
  // positive picture.
  std::optional<Picture> negative, zero;
};

namespace {

// Splits at semicolons outside quotes. The quotes stay in the pieces because parsePicture still
// needs them, and the list has at least one entry even for empty text.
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

// Reads a section in one pass. Literal text waits in pending until the next place shows where it
// belongs: "(00) 0" puts "(" in the prefix and ") " behind the second of its three places.
Picture parsePicture(const QString& s) {
  Picture p;
  bool afterPoint = false;
  // Where text read since the last place goes once the next place is seen.
  enum class Slot { Prefix, Int, Point, Dec, Exponent } slot = Slot::Prefix;
  QString pending;
  // Must run before slot changes, as it files the text under the place read last. Int and Dec are
  // set only after a place was added, so back() has an element to extend.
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
        // Both characters make a place, but only a zero forces a digit: "#,##0" has four places
        // and intZeros 1.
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
      // Only the first point separates decimals; a later one falls through to plain text.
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
      // An E is an exponent only after a place and before a sign; any other E is text. "0.00E+00"
      // gives two decimals, a sign that always shows and two exponent digits.
      flush();
      p.scientific = true;
      p.expSignAlways = s.at(i + 1) == '+';
      i += 2;
      while (i < s.size() && s.at(i) == '0') {
        ++p.expDigits;
        ++i;
      }
      // Steps back because the for loop advances i once more.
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
  // Built backwards and turned round at the end, since places fill from the right. With three
  // places and ") " after the second, the digits 123 are gathered as "3 )21" and come out as "12)
  // 3".
  QString reversed;
  int remaining = int(digits.size());
  int placed = 0;
  auto place = [&] {
    // Counts digits already placed, not places in the picture, so 1234567 under "#,##0" gets both
    // its commas although it has more digits than places.
    if (p.thousands && placed > 0 && placed % 3 == 0) reversed += ',';
    reversed += digits.at(--remaining);
    ++placed;
  };
  for (int k = int(p.intText.size()) - 1; k >= 0; --k) {
    // With no digits left, the text behind the unfilled places on the left is not shown.
    if (remaining == 0) break;
    for (int j = int(p.intText[size_t(k)].size()) - 1; j >= 0; --j) reversed += p.intText[size_t(k)].at(j);
    place();
  }
  while (remaining > 0) place();
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

QString applyPicture(const Picture& p, double value) {
  // A section with neither places nor a point prints only its text, whatever the value.
  if (!p.hasDigits) return p.prefix + p.suffix;
  const int maxDec = p.decZeros + p.decHashes;
  int exponent = 0;
  // Works on the magnitude; the minus sign is the business of FloatFormat::format.
  double v = std::fabs(value);
  if (p.scientific && v != 0) {
    // Scales the value to as many integer digits as the picture has zeros, at least one: 12345
    // becomes 1.2345 with exponent 4 under "0.00E+00", and 12.345 with exponent 3 under
    // "00.0E+00".
    exponent = int(std::floor(std::log10(v)));
    const int shift = std::max(p.intZeros, 1) - 1;
    exponent -= shift;
    v /= std::pow(10.0, exponent);
    // Rounding may carry into one more integer digit.
    if (QString::number(v, 'f', maxDec).indexOf('.') > std::max(p.intZeros, 1)) {
      // For example, 9.996 with two decimals prints as "10.00", so it is scaled again to 0.9996,
      // which gives "1.00" with exponent 1.
      v /= 10;
      ++exponent;
    }
  }
  QString text = QString::number(v, 'f', maxDec);
  QString intPart = text.section('.', 0, 0);
  // The value is printed with all possible decimals and then trimmed down to the fixed ones: under
  // "0.0##", 1.25 goes from "1.250" to "1.25" and 2 from "2.000" to "2.0".
  QString decPart = maxDec > 0 ? text.section('.', 1, 1) : QString();
  while (decPart.size() > p.decZeros && decPart.endsWith('0')) decPart.chop(1);
  // Without a zero before the point, a lone 0 is not shown, so 0.5 under "#.00" prints ".50".
  if (intPart == QLatin1String("0") && p.intZeros == 0) intPart.clear();
  while (intPart.size() < p.intZeros) intPart.prepend('0');
  QString out = layInteger(p, intPart);
  // When no decimal remains the point goes too: 3 under "0.##" prints "3".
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

bool isInteger(const QVariant& v) { return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

QString justify(const QString& s, int width, bool left) {
  // Width is a minimum, so longer text is returned whole.
  if (width <= s.size()) return s;
  return left ? s.leftJustified(width, ' ') : s.rightJustified(width, ' ');
}

QString general(double v, int prec) {
  // A precision outside 1 to 15, such as the -1 that Format passes for none given, becomes 15.
  if (prec <= 0 || prec > 15) prec = 15;
  QString s = QString::number(v, 'g', prec);
  s.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
  return s;
}

}  // namespace

// Looks at the stored type, not at whether the value could be converted, so text such as "12" and
// booleans are not numbers here.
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

// Out-of-range numbers give empty text in these four functions, including the 0 that dayOfWeek
// returns for an invalid date.
QString ShortDayName(int d) { return d >= 1 && d <= 7 ? QString::fromUtf16(kShortDays[d - 1]) : QString(); }
QString LongDayName(int d) { return d >= 1 && d <= 7 ? QString::fromUtf16(kLongDays[d - 1]) : QString(); }
QString ShortMonthName(int m) { return m >= 1 && m <= 12 ? QString::fromUtf16(kShortMonths[m - 1]) : QString(); }
QString LongMonthName(int m) { return m >= 1 && m <= 12 ? QString::fromUtf16(kLongMonths[m - 1]) : QString(); }

// An empty pattern means "c". The compiled tokens are const, and size_ is only a first guess for
// the output's capacity.
DateTimeFormat::DateTimeFormat(const QString& format)
    : tokens_(std::make_shared<const std::vector<Token>>(compile(format.isEmpty() ? QStringLiteral("c") : format, 0))),
      size_(int(format.size()) + 8) {}

QString DateTimeFormat::format(const QDate& date, const QTime& time) const {
  QString out;
  out.reserve(size_);
  // An invalid date is replaced by 30 December 1899 and an invalid time by midnight, so a null
  // value under "c" prints "30/12/1899".
  formatTokens(out, *tokens_, date.isValid() ? date : QDate(1899, 12, 30), time.isValid() ? time : QTime(0, 0));
  return out;
}

QString FormatDateTime(const QString& format, const QDateTime& value) {
  // Compiles the pattern at each call; a loop over many values can keep one DateTimeFormat
  // instead.
  return DateTimeFormat(format).format(value.date(), value.time());
}

namespace {
// Whether the value prints as zero in the picture, so that it takes no sign.
bool roundsToZero(const Picture& p, double value) {
  // An exponent picture shows leading digits however small the value is, so only an exact zero
  // counts.
  if (p.scientific || !p.hasDigits) return value == 0;
  // Uses the same precision as applyPicture, so both agree on what shows: -0.004 with two decimals
  // is "0.00" and has no digit from 1 to 9.
  const QString digits = QString::number(std::fabs(value), 'f', p.decZeros + p.decHashes);
  for (QChar c : digits)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

FloatFormat::FloatFormat(const QString& format) {
  auto s = std::make_shared<Sections>();
  if (!format.isEmpty()) {
    // Sections are positive, negative and zero, in that order; a fourth and later ones are
    // ignored.
    const QStringList sections = splitSections(format);
    s->general = false;
    s->positive = parsePicture(sections.at(0));
    if (sections.size() >= 2 && !sections.at(1).isEmpty()) s->negative = parsePicture(sections.at(1));
    if (sections.size() >= 3 && !sections.at(2).isEmpty()) s->zero = parsePicture(sections.at(2));
  }
  sections_ = std::move(s);
}

QString FloatFormat::format(double value) const {
  // Values that are not finite have no digits to lay out, so they leave before any picture is
  // applied.
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  const Sections& s = *sections_;
  if (s.general) return general(value, 15);
  // A negative value that rounds to zero prints as zero, without a sign.
  if (value < 0) {
    // The rounding test uses the picture that would print the value, so a negative section with
    // its own decimals decides by those. A value set to 0 here goes on to the lines below.
    const Picture& p = s.negative ? *s.negative : s.positive;
    if (roundsToZero(p, value)) value = 0;
    else if (s.negative) return applyPicture(p, value);
    else return QStringLiteral("-") + applyPicture(p, value);
  }
  // Reached by an exact zero or a negative value rounded to it; 0.001 under "0.00" still uses the
  // positive section.
  if (value == 0 && s.zero) return applyPicture(*s.zero, 0);
  return applyPicture(s.positive, value);
}

QString FormatFloat(const QString& format, double value) { return FloatFormat(format).format(value); }

// Each directive reads as an optional index and colon, a minus for left alignment, a width, a
// point with precision, and a type letter. Failure returns empty text and fills error; success
// clears it, so an empty result can be told from a failed one.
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
      // The cap at 1000 keeps long digit runs from overflowing. Without any digit value becomes 0,
      // so "%.f" has precision 0, not none.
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
    // Leading digits may be an index or a width. "%5d" has no colon, so the scan returns here and
    // reads 5 again as the width.
    const int save = i;
    if (readInt(number) && i < format.size() && format.at(i) == ':') {
      // Indexes start at 0 and later directives count on from here: "%1:s %s" takes arguments 1
      // and 2.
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
    // Covers both a list that has run out and an explicit index beyond its end.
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
        // Hexadecimal shows a negative number in 64-bit two's complement, while u keeps the low 32
        // bits, so -1 prints 4294967295.
        if (type == 'x') piece = QString::number(quint64(v), 16).toUpper();
        else if (type == 'u') piece = QString::number(quint64(v) & 0xffffffffULL);
        else piece = QString::number(std::llabs(v));
        // For integers the precision is a least number of digits. The sign is added afterwards, so
        // -7 with "%.3d" prints "-007" and not "0-7".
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
          // The picture supplies grouping and fixed decimals: 1234.5 with the default of two gives
          // "1,234.50" for n.
          QString fmt = QStringLiteral("#,##0");
          if (decimals > 0) fmt += '.' + QString(decimals, '0');
          piece = FormatFloat(fmt, v);
          if (type == 'm') piece = v < 0 ? QStringLiteral("-$") + piece.mid(1) : QStringLiteral("$") + piece;
        } else if (type == 'e') {
          const int digits = prec < 0 ? 15 : std::clamp(prec, 1, 18);
          // Precision here counts all significant digits, one of them before the point, hence the
          // subtraction.
          piece = QString::number(v, 'e', digits - 1).toUpper();
          // Three exponent digits, as the notation has it.
          const int e = piece.indexOf('E');
          // Text without an E, as for an infinite value, is left alone; "1.5E+03" becomes
          // "1.5E+003".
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
        // Numbers and date-times are refused here, so the caller must turn them into text first.
        if (isNumber(arg) || arg.typeId() == QMetaType::QDateTime) return fail(incompatible);
        piece = arg.toString();
        // For text the precision is a maximum length: "%.3s" of "enero" gives "ene".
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
