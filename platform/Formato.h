#pragma once
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

// Date, time and number formats in the notation the layouts and grids use
// ("dddd dd mmmm yyyy", "hh:nn", "#,##0.00", "%2.2f"). Names are Spanish
// (Mexico) and the decimal point is "." on every machine, so a report prints
// the same wherever it runs.
namespace velora {

// Date-time tokens: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right
// after an hour token), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p
// ampm, "/" and ":" as separators, text in '...' or "..." copied as is.
QString FormatDateTime(const QString& format, const QDateTime& value);

// A date-time pattern read once, for the many values of a column or a band.
// An invalid date prints as 30/12/1899, an invalid time as 00:00.
class DateTimeFormat {
 public:
  explicit DateTimeFormat(const QString& format);
  QString format(const QDate& date, const QTime& time) const;

  struct Token;

 private:
  std::shared_ptr<const std::vector<Token>> tokens_;
  int size_ = 0;
};

// Number pictures: 0 and # digit places, "." decimal point, "," thousands,
// E+00 exponent, "pos;neg;zero" sections, quoted text.
QString FormatFloat(const QString& format, double value);

// A number picture read once, for the many values of a column or a band.
class FloatFormat {
 public:
  explicit FloatFormat(const QString& format);
  QString format(double value) const;

 private:
  struct Sections;
  std::shared_ptr<const Sections> sections_;
};

// printf-like directives %[index:][-][width][.prec]type with d u e f g n m p s x
// and %%. On a bad directive or an argument of the wrong kind the result is
// empty and *error says why.
QString Format(const QString& format, const QVariantList& args, QString* error = nullptr);

// Whether a value holds a number (of an integer or floating-point type).
bool isNumber(const QVariant& v);

// 1 Monday ... 7 Sunday; 1 January ... 12 December.
QString ShortDayName(int dayOfWeek);
QString LongDayName(int dayOfWeek);
QString ShortMonthName(int month);
QString LongMonthName(int month);

}  // namespace velora
