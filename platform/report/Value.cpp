/*
 * Holds a field or expression result in one tagged variant and reads it back as number, text, date
 * or bytes. Date-times are kept as serial day numbers: toSerial packs them on the way in, and
 * splitSerial unpacks them for toText, toDateAndTime and fromSerial. A conversion that does not
 * fit falls back to zero, false, empty or an invalid date.
 */
#include "platform/report/Value.h"

#include <QLocale>
#include <cmath>

namespace velora::report {
namespace {
// Day zero of the serials, which also marks a bare time of day: fromVariant puts a QTime on this
// date and toText leaves the date out again.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}  // namespace

// An invalid date counts as day zero and an invalid time as midnight. 10 March 2024 at 06:00 gives
// 45361 days plus 21600000 / 86400000, so 45361.25.
double toSerial(const QDateTime& dt) {
  const QDate d = dt.date().isValid() ? dt.date() : kEpoch;
  const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
  return double(kEpoch.daysTo(d)) + t.msecsSinceStartOfDay() / kMsPerDay;
}

namespace {
// False for NaN, infinity and serials beyond three million days either way; neither output is
// written then.
bool splitSerial(double days, QDate* date, QTime* time) {
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return false;
  // floor, not truncation, keeps the time of day positive before the epoch: -0.25 becomes day -1
  // with 0.75 left, which is 29 December 1899 at 18:00.
  const double whole = std::floor(days);
  qint64 ms = qint64(std::llround((days - whole) * kMsPerDay));
  qint64 d = qint64(whole);
  // Rounding to milliseconds can reach a full 86400000, which is no valid QTime, so it carries
  // into midnight of the next day.
  if (ms >= qint64(kMsPerDay)) {
    ms -= qint64(kMsPerDay);
    ++d;
  }
  *date = kEpoch.addDays(d);
  *time = QTime::fromMSecsSinceStartOfDay(int(ms));
  return true;
}
}  // namespace

QDateTime fromSerial(double days) {
  QDate date;
  QTime time;
  if (!splitSerial(days, &date, &time)) return {};
  return QDateTime(date, time);
}

bool parseNumber(const QString& text, double* out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  // The C locale reads a decimal point whatever the user's settings; *out stays untouched on
  // failure.
  const double v = QLocale::c().toDouble(t, &ok);
  if (ok && out) *out = v;
  return ok;
}

Value::Value(const QDateTime& dt) {
  if (dt.isValid()) v_ = DateTimeValue{toSerial(dt)};
}

Value Value::fromVariant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return Value(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
      return Value(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return Value(v.toDouble());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QDate: return Value(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return Value(QDateTime(kEpoch, v.toTime()));
    case QMetaType::QByteArray: return Value(v.toByteArray());
    default: return Value(v.toString());
  }
}

bool Value::toBool() const {
  switch (type()) {
    case Type::Null: return false;
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<qint64>(v_) != 0;
    case Type::Float: return std::get<double>(v_) != 0;
    // Only the word true counts, in any letter case; the text "1" is false.
    case Type::String: {
      const QString& s = std::get<QString>(v_);
      return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    case Type::DateTime: return std::get<DateTimeValue>(v_).days != 0;
    case Type::Bytes: return !std::get<QByteArray>(v_).isEmpty();
  }
  return false;
}

double Value::toDouble() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return double(std::get<qint64>(v_));
    case Type::Float: return std::get<double>(v_);
    case Type::DateTime: return std::get<DateTimeValue>(v_).days;
    case Type::String: {
      double d = 0;
      return parseNumber(std::get<QString>(v_), &d) ? d : 0;
    }
    default: return 0;
  }
}

qint64 Value::toInt() const {
  // Returned directly because a double holds every whole number exactly only up to 2^53.
  if (type() == Type::Int) return std::get<qint64>(v_);
  const double d = toDouble();
  // Keeps the value below the qint64 limit of about 9.22e18, which llround could not represent.
  // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
  if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return 0;
  return qint64(std::llround(d));
}

double Value::days() const { return toDouble(); }

QString Value::toText() const {
  switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int: return QString::number(std::get<qint64>(v_));
    case Type::Float: {
      const double d = std::get<double>(v_);
      // Fifteen digits hide binary noise, so 0.1 + 0.2 prints 0.3; the replacements then turn
      // 1e+20 into 1E20.
      QString s = QString::number(d, 'g', 15);
      s.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1String("e-"), QLatin1String("E-"));
      return s;
    }
    case Type::String: return std::get<QString>(v_);
    case Type::DateTime: {
      QDate d;
      QTime t;
      if (!splitSerial(std::get<DateTimeValue>(v_).days, &d, &t) || !d.isValid()) return {};
      const QString date = d.toString(QStringLiteral("dd/MM/yyyy"));
      // Tested before the epoch check, so serial 0 prints as 30/12/1899 and not as 00:00:00.
      if (t == QTime(0, 0)) return date;
      // A bare time of day prints without the 1899 date.
      if (d == kEpoch) return t.toString(QStringLiteral("HH:mm:ss"));
      return date + ' ' + t.toString(QStringLiteral("HH:mm:ss"));
    }
    case Type::Bytes: return {};
  }
  return {};
}

bool Value::toDateAndTime(QDate* date, QTime* time) const {
  return type() == Type::DateTime && splitSerial(std::get<DateTimeValue>(v_).days, date, time);
}

QDateTime Value::toDateTime() const {
  if (type() == Type::Null) return {};
  if (type() == Type::String) {
    const QString& s = std::get<QString>(v_);
    // The first format that fits the whole text wins; day-first ones lead, so 10/03/2024 is 10
    // March. A time alone lands on day zero.
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "HH:mm:ss", "HH:mm"}) {
      const QString fmt = QString::fromLatin1(f);
      if (fmt.startsWith(QLatin1String("HH"))) {
        const QTime t = QTime::fromString(s.trimmed(), fmt);
        if (t.isValid()) return QDateTime(kEpoch, t);
      } else {
        const QDateTime dt = QDateTime::fromString(s.trimmed(), fmt);
        if (dt.isValid()) return dt;
      }
    }
    return {};
  }
  if (type() == Type::Bytes) return {};
  // Booleans and numbers are taken as serials too: 1 gives 31 December 1899.
  return fromSerial(toDouble());
}

QByteArray Value::toBytes() const {
  if (type() == Type::Bytes) return std::get<QByteArray>(v_);
  if (type() == Type::String) return std::get<QString>(v_).toUtf8();
  return {};
}

QVariant Value::toVariant() const {
  switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<qint64>(v_);
    case Type::Float: return std::get<double>(v_);
    case Type::String: return std::get<QString>(v_);
    case Type::DateTime: return fromSerial(std::get<DateTimeValue>(v_).days);
    case Type::Bytes: return std::get<QByteArray>(v_);
  }
  return {};
}

}  // namespace velora::report
