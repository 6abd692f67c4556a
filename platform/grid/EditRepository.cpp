#include "platform/grid/EditRepository.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace velora::grid {
namespace {
using Kind = EditorItem::Kind;
using Format = EditorItem::Format;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// The programs speak Spanish (Mexico) whatever the machine's locale.
const QLocale& mexico() {
  static const QLocale locale(QLocale::Spanish, QLocale::Mexico);
  return locale;
}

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

// A date, date-time or time value; numbers are minutes added to midnight (a
// negative count shows as a time before midnight).
QDateTime asDateTime(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    default: break;
  }
  if (isNumber(v)) return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(std::llround(v.toDouble() * 60)));
  if (v.metaType().id() == QMetaType::QString) return QDateTime::fromString(v.toString(), Qt::ISODate);
  return {};
}

double asNumber(const QVariant& v, bool* ok) {
  const double d = v.toDouble(ok);
  return *ok && std::isfinite(d) ? d : (*ok = false, 0.0);
}

QString grouped(double v, int decimals) { return mexico().toString(v, 'f', decimals); }

QString ungrouped(double v, int decimals) {
  QLocale l = mexico();
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(v, 'f', decimals);
}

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
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Double: case QMetaType::Float: {
      QLocale l = mexico();
      l.setNumberOptions(QLocale::OmitGroupSeparator);
      return l.toString(value.toDouble(), 'g', 15);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    default: return value.toString();
  }
}

QString EditorItem::displayText(const QVariant& value) const {
  if (value.isNull() || !value.isValid()) return {};
  if (kind == Kind::ComboList && isNumber(value) && value.toInt() >= 0 && value.toInt() < items.size())
    return items.at(value.toInt());  // a stored item index
  bool ok = false;
  switch (format) {
    case Format::Plain: return plainText(value);
    case Format::Nothing: return {};
    case Format::CheckMark: {
      const bool on = value.metaType().id() == QMetaType::QString
                          ? (value.toString() == QLatin1String("1") || value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                          : value.toBool();
      return on ? QStringLiteral("Sí") : QStringLiteral("No");
    }
    case Format::Time: case Format::DateTime: case Format::WeekDay: case Format::Date: case Format::DayMonth:
    case Format::Year: {
      const QDateTime dt = asDateTime(value);
      if (!dt.isValid()) return plainText(value);
      static const QString patterns[] = {QStringLiteral("HH:mm"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                         QStringLiteral("ddd "), QStringLiteral("dd/MM/yyyy"),
                                         QStringLiteral("dd/MMM/yyyy ddd "), QStringLiteral("yyyy")};
      const int index = format == Format::Time       ? 0
                        : format == Format::DateTime ? 1
                        : format == Format::WeekDay  ? 2
                        : format == Format::Date     ? 3
                        : format == Format::DayMonth ? 4
                                                     : 5;
      return mexico().toString(dt, patterns[index]);
    }
    case Format::MonthName: {
      if (isNumber(value)) {
        const int month = value.toInt();
        return month >= 1 && month <= 12 ? mexico().standaloneMonthName(month, QLocale::LongFormat) : plainText(value);
      }
      const QDateTime dt = asDateTime(value);
      return dt.isValid() ? mexico().monthName(dt.date().month(), QLocale::LongFormat) : plainText(value);
    }
    case Format::Currency: {
      const double v = asNumber(value, &ok);
      return ok ? mexico().toCurrencyString(v, QStringLiteral("$"), 2) : plainText(value);
    }
    case Format::TwoDecimals: {
      const double v = asNumber(value, &ok);
      return ok ? grouped(v, 2) : plainText(value);
    }
    case Format::Whole: {
      // Positive numbers without separators, negative ones with them.
      const double v = asNumber(value, &ok);
      if (!ok) return plainText(value);
      const double r = std::round(v);
      return r < 0 ? QStringLiteral("-") + grouped(-r, 0) : ungrouped(r == 0 ? 0.0 : r, 0);
    }
    case Format::Percent: {
      const double v = asNumber(value, &ok);
      return ok ? grouped(v, 2) + QLatin1Char('%') : plainText(value);
    }
  }
  return plainText(value);
}

EditRepository::EditRepository() {
  items_.push_back(make("cxEditRepositoryLabel", Kind::Label, Format::Plain, kCentre, true));
  EditorItem left = make("cxEditRepositoryLabelLeft", Kind::Label, Format::Plain, kLeft, true);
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
  status.items = {QStringLiteral("Abierto"), QStringLiteral("Cerrado")};
  items_.push_back(status);
  items_.push_back(make("cxEditRepositoryCurrency", Kind::Currency, Format::Currency, Qt::AlignRight | Qt::AlignVCenter));
  items_.push_back(make("cxEditRepositoryCurrency2Decimales", Kind::Number, Format::TwoDecimals,
                        Qt::AlignRight | Qt::AlignVCenter));
  items_.push_back(make("cxEditRepositoryDecimal", Kind::Number, Format::Whole, kCentre));
  items_.push_back(make("cxEditRepositoryPorCien", Kind::Number, Format::Percent, Qt::AlignRight | Qt::AlignVCenter));
  items_.push_back(make("cxEditRepositoryMemo", Kind::Memo, Format::Plain, kLeft, true));
}

const EditRepository& EditRepository::shared() {
  static const EditRepository repository;
  return repository;
}

const EditorItem* EditRepository::item(const QString& name) const {
  for (const EditorItem& i : items_)
    if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
  return nullptr;
}

}  // namespace velora::grid
