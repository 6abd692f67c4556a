/*
 * Turns cell values into display text and holds the fixed table of editor items that grid columns
 * look up by name. EditorItem::displayText chooses by format: date formats go through asMoment,
 * number formats through asNumber and a shared picture, and a value that does not convert falls
 * back on plainText. The repository fills its table once, in its constructor, and hands out
 * pointers into it through shared() and item(). Nothing may be added to the table afterwards,
 * since growing the vector would move the items those pointers refer to.
 */
#include "platform/grid/EditRepository.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

#include "platform/Formato.h"

namespace velora::grid {
namespace {
using Kind = EditorItem::Kind;
using Format = EditorItem::Format;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Booleans and strings are not numbers here, so a text "5" is neither taken for minutes by
// asMoment nor for a list index by displayText.
bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// A date and a time of day from a date, date-time or time value; numbers are
// minutes added to midnight (a negative count shows as a time before it).
struct Moment {
  // Both members start out null, so an empty Moment is the "no value" answer that valid() turns
  // down.
  QDate date;
  QTime time;
  bool valid() const { return date.isValid() && time.isValid(); }
};

Moment asMoment(const QVariant& v) {
  // The day that carries values without a date: a bare time falls on it, and counts of minutes
  // start at its midnight.
  static const QDate zero(1899, 12, 30);
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      return {dt.date(), dt.time()};
    }
    case QMetaType::QDate: return {v.toDate(), QTime(0, 0)};
    case QMetaType::QTime: return {zero, v.toTime()};
    case QMetaType::QString: {
      // Only ISO text is understood; a date without a time gives the start of that day. Other text
      // yields an invalid Moment, and displayText then shows the text as it stands.
      const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
      return {dt.date(), dt.time()};
    }
    default: break;
  }
  if (!isNumber(v)) return {};
  const double minutes = v.toDouble();
  // NaN, infinities and huge counts are turned away before the cast, because converting a double
  // outside the range of qint64 is undefined.
  if (!std::isfinite(minutes) || std::fabs(minutes) > 1e12) return {};
  const qint64 whole = qint64(std::floor(minutes));
  // Integer division cuts toward zero, so negative counts are rounded down by hand. For -1 the day
  // is -((1 + 1439) / 1440) = -1 and the rest is -1 + 1440 = 1439, which is 23:59 of the day
  // before. For 1500 the day is 1 and the rest 60, which is 01:00.
  const qint64 day = whole >= 0 ? whole / 1440 : -((-whole + 1439) / 1440);
  const qint64 inDay = whole - day * 1440;
  return {zero.addDays(day), QTime(int(inDay / 60), int(inDay % 60))};
}

double asNumber(const QVariant& v, bool* ok) {
  // Text such as "inf" converts without error, so the result must be finite as well; otherwise *ok
  // is cleared and the caller shows plain text. The ok pointer must not be null.
  const double d = v.toDouble(ok);
  return *ok && std::isfinite(d) ? d : (*ok = false, 0.0);
}

// The number editors' pictures, in the shared formatter's notation, read once.
const FloatFormat& picture(EditorItem::Format format) {
  static const FloatFormat currency(QStringLiteral("$#,##0.00;-$#,##0.00"));
  static const FloatFormat twoDecimals(QStringLiteral(",0.00;-,0.00"));
  // Only the negative section holds a comma, so negative numbers are grouped in thousands and the
  // others are not.
  static const FloatFormat whole(QStringLiteral("0;-,0"));
  static const FloatFormat percent(QStringLiteral(",0.00%;-,0.00%"));
  switch (format) {
    case EditorItem::Format::Currency: return currency;
    case EditorItem::Format::TwoDecimals: return twoDecimals;
    case EditorItem::Format::Whole: return whole;
    // Stands for Percent: displayText asks for a picture with the four number formats only.
    default: return percent;
  }
}

const QLocale& mexicoUngrouped() {
  static const QLocale locale = [] {
    QLocale l(QLocale::Spanish, QLocale::Mexico);
    // Without this option 1234.5 would come out as "1,234.5".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
  }();
  return locale;
}

// The fixed date patterns by hand: the locale's general pattern formatting
// costs microseconds per cell, too much for a list of 100,000 rows.
void two(QString& out, int v) {
  // Writes the last two digits only, padded with a zero: 7 gives "07" and 123 gives "23". Larger
  // values must be split by the caller, as four does.
  out += QChar(u'0' + v / 10 % 10);
  out += QChar(u'0' + v % 10);
}
void four(QString& out, int v) {
  // Years that do not fit four digits are written in full, since the two halves below would drop
  // digits.
  if (v < 0 || v > 9999) {
    out += QString::number(v);
    return;
  }
  // 2024 is written as 20 and 24, and 987 as 09 and 87.
  two(out, v / 100);
  two(out, v % 100);
}
// Day and month names come from the shared formatter, so a grid and a report
// name them alike.
std::vector<QString> namesOf(int count, QString (*name)(int)) {
  std::vector<QString> n;
  // The name functions count from 1, so the name of number i ends up at index i - 1.
  for (int i = 1; i <= count; ++i) n.push_back(name(i));
  return n;
}
const QString& shortDay(const QDate& d) {
  static const std::vector<QString> names = namesOf(7, ShortDayName);
  // Qt numbers the days from 1 for Monday to 7 for Sunday and answers 0 for an invalid date, which
  // would index outside the list. Callers must check Moment::valid() first.
  return names[size_t(d.dayOfWeek() - 1)];
}
const QString& shortMonth(const QDate& d) {
  static const std::vector<QString> names = namesOf(12, ShortMonthName);
  // Needs a valid date for the same reason as shortDay: month() of an invalid one is 0.
  return names[size_t(d.month() - 1)];
}
void dmy(QString& out, const QDate& d) {
  two(out, d.day());
  out += QLatin1Char('/');
  two(out, d.month());
  out += QLatin1Char('/');
  four(out, d.year());
}
void hm(QString& out, const QTime& t) {
  two(out, t.hour());
  out += QLatin1Char(':');
  two(out, t.minute());
}

// Leaves elide and items at their defaults; the constructor sets them on the returned item before
// storing it.
EditorItem make(const char* name, Kind kind, Format format, Qt::Alignment alignment, bool readOnly = false) {
  EditorItem item;
  item.name = QString::fromLatin1(name);
  item.kind = kind;
  item.format = format;
  item.alignment = alignment;
  item.readOnly = readOnly;
  return item;
}
}  // namespace

QString plainText(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return {};
  switch (value.metaType().id()) {
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: {
      const Moment m = asMoment(value);
      if (!m.valid()) return {};
      QString out;
      // Room for the longest result, "dd/MM/yyyy HH:mm:ss".
      out.reserve(19);
      // The stored type decides the parts: a date stops after the day, a time starts at the hour,
      // and a date-time has both with a space between them.
      if (value.metaType().id() != QMetaType::QTime) dmy(out, m.date);
      if (value.metaType().id() == QMetaType::QDate) return out;
      if (!out.isEmpty()) out += QLatin1Char(' ');
      hm(out, m.time);
      out += QLatin1Char(':');
      two(out, m.time.second());
      return out;
    }
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    case QMetaType::Double: case QMetaType::Float: return mexicoUngrouped().toString(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    default: return value.toString();
  }
}

bool EditorItem::checked(const QVariant& value) {
  // Strings are compared by hand because QVariant counts every string except an empty one, "0" and
  // "false" as true, so a text "No" would be checked.
  if (value.metaType().id() == QMetaType::QString)
    return value.toString() == QLatin1String("1") || value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return value.toBool();
}

QString EditorItem::displayText(const QVariant& value) const {
  if (value.isNull() || !value.isValid()) return {};
  // With the items Abierto and Cerrado, a stored 1 shows "Cerrado". An index outside the list,
  // such as 5, goes on to the item's format and shows as a number.
  if (kind == Kind::ComboList && isNumber(value) && value.toInt() >= 0 && value.toInt() < items.size())
    return items.at(value.toInt());  // a stored item index
  bool ok = false;
  switch (format) {
    case Format::Plain: return plainText(value);
    case Format::Nothing: return {};
    case Format::CheckMark: return checked(value) ? QStringLiteral("Sí") : QStringLiteral("No");
    case Format::Time: case Format::DateTime: case Format::WeekDay: case Format::Date: case Format::DayMonth:
    case Format::Year: {
      const Moment m = asMoment(value);
      if (!m.valid()) return plainText(value);
      QString out;
      out.reserve(20);
      switch (format) {
        case Format::Time: hm(out, m.time); break;
        case Format::DateTime:
          dmy(out, m.date);
          out += QLatin1Char(' ');
          hm(out, m.time);
          break;
        case Format::WeekDay: out += shortDay(m.date) + QLatin1Char(' '); break;
        case Format::Date: dmy(out, m.date); break;
        case Format::DayMonth:
          two(out, m.date.day());
          out += QLatin1Char('/') + shortMonth(m.date) + QLatin1Char('/');
          four(out, m.date.year());
          out += QLatin1Char(' ') + shortDay(m.date) + QLatin1Char(' ');
          break;
        // Only Year is left here, as the outer case labels let in no further format.
        default: four(out, m.date.year()); break;
      }
      return out;
    }
    case Format::MonthName: {
      // A bare number is the month itself, not minutes as in asMoment, which would put small
      // counts on the day zero in December. A 3 gives the third month; 13 is shown as "13".
      if (isNumber(value)) {
        const int month = value.toInt();
        return month >= 1 && month <= 12 ? LongMonthName(month) : plainText(value);
      }
      const Moment m = asMoment(value);
      return m.valid() ? LongMonthName(m.date.month()) : plainText(value);
    }
    case Format::Currency: case Format::TwoDecimals: case Format::Whole: case Format::Percent: {
      // Numbers held as text are formatted too, while text that is no number is shown unchanged.
      const double v = asNumber(value, &ok);
      return ok ? picture(format).format(v) : plainText(value);
    }
  }
  // Each case above returns, so this serves only a value outside the enum.
  return plainText(value);
}

EditRepository::EditRepository() {
  // The order of these calls is the order in which items() lists them.
  items_.push_back(make("cxEditRepositoryLabel", Kind::Label, Format::Plain, kCentre, true));
  EditorItem left = make("cxEditRepositoryLabelLeft", Kind::Label, Format::Plain, kLeft, true);
  // The one item that asks for dots; the delegate cuts the texts of the others without a mark.
  left.elide = true;
  items_.push_back(left);
  items_.push_back(make("cxEditRepositoryTime", Kind::Time, Format::Time, kCentre));
  items_.push_back(make("cxEditRepositoryButton", Kind::Button, Format::Nothing, kCentre));
  items_.push_back(make("cxEditRepositoryCheckBox", Kind::CheckBox, Format::CheckMark, kCentre));
  items_.push_back(make("cxEditRepositorySpin", Kind::Spin, Format::Plain, kCentre));
  items_.push_back(make("cxEditRepositoryDateTime", Kind::DateTime, Format::DateTime, kLeft));
  items_.push_back(make("cxEditRepositoryDateDay", Kind::Date, Format::WeekDay, kLeft, true));
  items_.push_back(make("cxEditRepositoryDate", Kind::Date, Format::Date, kCentre, true));
  items_.push_back(make("cxEditRepositoryMes", Kind::Label, Format::MonthName, kCentre, true));
  items_.push_back(make("cxEditRepositoryDate2", Kind::Date, Format::DayMonth, kLeft));
  items_.push_back(make("cxEditRepositoryDate2Centrada", Kind::Date, Format::DayMonth, kCentre));
  items_.push_back(make("cxEditRepositoryYear", Kind::Label, Format::Year, kCentre, true));
  EditorItem status = make("cxEditRepositoryStatusPeriodo", Kind::ComboList, Format::Plain, kLeft);
  // The order is part of the data: a stored 0 means Abierto and 1 means Cerrado, both when shown
  // and when edited.
  status.items = {QStringLiteral("Abierto"), QStringLiteral("Cerrado")};
  items_.push_back(status);
  items_.push_back(make("cxEditRepositoryCurrency", Kind::Currency, Format::Currency, Qt::AlignRight | Qt::AlignVCenter));
  items_.push_back(make("cxEditRepositoryCurrency2Decimales", Kind::Number, Format::TwoDecimals,
                        Qt::AlignRight | Qt::AlignVCenter));
  items_.push_back(make("cxEditRepositoryDecimal", Kind::Number, Format::Whole, kCentre));
  items_.push_back(make("cxEditRepositoryPorCien", Kind::Number, Format::Percent, Qt::AlignRight | Qt::AlignVCenter));
  // Although read-only, this item still opens: the delegate gives a memo a read-only text box so
  // that its full text can be seen.
  items_.push_back(make("cxEditRepositoryMemo", Kind::Memo, Format::Plain, kLeft, true));
}

const EditRepository& EditRepository::shared() {
  // Built on first use and kept until the program ends, so pointers from item() can be stored by
  // delegates and editors.
  static const EditRepository repository;
  return repository;
}

// Searches in list order without regard to case. An unknown name gives null, which an
// EditorDelegate accepts and takes to mean plain text.
const EditorItem* EditRepository::item(const QString& name) const {
  for (const EditorItem& i : items_)
    if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
  return nullptr;
}

}  // namespace velora::grid
