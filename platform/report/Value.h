#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

namespace velora::report {

// A date-time as days since 30 December 1899 with the time of day as the
// fraction, the notation the layouts compute with (date + 1 is tomorrow).
struct DateTimeValue {
  double days = 0;
  bool operator==(const DateTimeValue&) const = default;
};

// One value of a field, a variable or an expression. Null prints empty, is 0
// in arithmetic and compares false.
class Value {
 public:
  enum class Type { Null, Bool, Int, Float, String, DateTime, Bytes };

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(int i) : v_(qint64(i)) {}
  Value(qint64 i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const QString& s) : v_(s) {}
  Value(const char* s) : v_(QString::fromUtf8(s)) {}
  Value(DateTimeValue d) : v_(d) {}
  Value(const QDateTime& dt);
  Value(const QByteArray& b) : v_(b) {}

  // From a database or model value: dates and times become date-times,
  // blobs bytes, an invalid or null variant Null.
  static Value fromVariant(const QVariant& v);

  Type type() const { return Type(v_.index()); }
  bool isNull() const { return v_.index() == 0; }
  bool isNumber() const { return type() == Type::Int || type() == Type::Float; }

  bool toBool() const;
  double toDouble() const;  // Null 0; text parsed when it is a number
  qint64 toInt() const;
  QString toText() const;    // what a report prints when no format is given
  QDateTime toDateTime() const;
  // A date-time value's date and time, without the time-zone lookup of a
  // QDateTime; false for other types and serials out of range.
  bool toDateAndTime(QDate* date, QTime* time) const;
  double days() const;       // a date-time's serial number
  QByteArray toBytes() const;
  QVariant toVariant() const;

  const QString* string() const { return std::get_if<QString>(&v_); }
  const QByteArray* bytes() const { return std::get_if<QByteArray>(&v_); }

  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  std::variant<std::monostate, bool, qint64, double, QString, DateTimeValue, QByteArray> v_;
};

// Serial day number of a date-time and back.
double toSerial(const QDateTime& dt);
QDateTime fromSerial(double days);

// A text read as a number: "-12", "3.5", "1e3"; false when it is none.
bool parseNumber(const QString& text, double* out);

}  // namespace velora::report
