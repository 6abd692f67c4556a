#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTime>
#include <optional>

class QCalendarWidget;

namespace velora::ui {

// Reads a date as people type it: day, month and four-digit year separated
// by "/", "-" or ".", with or without leading zeros ("1/3/2020",
// "01/03/2020"), or the eight digits "01032020". Nothing for text that is no
// date or an impossible one ("31/02/2020").
std::optional<QDate> parseTypedDate(const QString& text);

// Reads a time of day as people type it: hours and minutes separated by ":"
// or ".", with or without leading zeros ("7:55", "07:55"), the four digits
// "0755", or the hour alone ("7" is 07:00). Nothing for text that is no time
// or an impossible one ("25:00", "07:60").
std::optional<QTime> parseTypedTime(const QString& text);

// What the date and time boxes share: the value is typed whole. However the
// box got the focus (a click, Tab, a cell editor opened by a key), the first
// key typed into the untouched value replaces all of it, so a clerk never
// types into the middle of the old value by accident; once he moves the
// caret or deletes, he edits in place. The text is read when Enter is
// pressed or the box loses the focus; what cannot be read is refused with a
// message naming it, and the box goes back to the value it had.
class TypedBox : public QLineEdit {
  Q_OBJECT
 public:
  // Reads what was typed: true when the box now holds a valid value (the
  // message has been shown otherwise, and the previous value restored).
  bool commitText();

 protected:
  explicit TypedBox(QWidget* parent);
  // The text that shows the value held.
  virtual QString valueText() const = 0;
  // Takes typed text as the new value; false when it is not one.
  virtual bool take(const QString& typed) = 0;
  // The message for text that was refused.
  virtual QString refusal(const QString& typed) const = 0;
  // Shows the value held; the next key typed replaces it.
  void showValue();

  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool untouched_ = true;
  bool committing_ = false;
};

// The date box of every window: shows "dd/MM/yyyy" and takes the whole date
// typed (see TypedBox). The button at its right opens the calendar (in the
// programs' own language) on the date shown, or on today when the box is
// empty; Up and Down move one day. A box whose date may be missing
// (setEmptyAllowed) is left empty by erasing its text, and date() is then
// null; any other box refuses an empty text like an impossible date.
class DateEdit : public TypedBox {
  Q_OBJECT
 public:
  explicit DateEdit(QWidget* parent = nullptr);

  QDate date() const { return date_; }
  // An invalid date empties a box that may be empty and is ignored by any
  // other.
  void setDate(const QDate& date);
  // Dates outside the range are refused like impossible ones.
  void setDateRange(const QDate& minimum, const QDate& maximum);
  QDate minimumDate() const { return minimum_; }
  QDate maximumDate() const { return maximum_; }
  void setEmptyAllowed(bool allowed) { emptyAllowed_ = allowed; }
  bool emptyAllowed() const { return emptyAllowed_; }

  // The calendar pop-up (created on first use), for the pop-up's own tests.
  QCalendarWidget* calendar();
  void showCalendar();

  static QString format() { return QStringLiteral("dd/MM/yyyy"); }

 signals:
  void dateChanged(const QDate& date);

 protected:
  QString valueText() const override;
  bool take(const QString& typed) override;
  QString refusal(const QString& typed) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void assign(const QDate& date);
  QDate date_;
  QDate minimum_{1900, 1, 1};
  QDate maximum_{9999, 12, 31};
  bool emptyAllowed_ = false;
  QPointer<QWidget> popup_;
  QCalendarWidget* calendar_ = nullptr;
};

// The time box of every window: "HH:mm", whose digits fill from the hour as
// they are typed ("0755" shows 07:55), read and refused as the date box's
// (see TypedBox). Up and Down move the hour while the caret stands in it, a
// minute otherwise.
class TimeEdit : public TypedBox {
  Q_OBJECT
 public:
  explicit TimeEdit(QWidget* parent = nullptr);

  // Hours and minutes; seconds are dropped.
  QTime time() const { return time_; }
  // An invalid time is ignored.
  void setTime(const QTime& time);

  static QString format() { return QStringLiteral("HH:mm"); }

 signals:
  void timeChanged(const QTime& time);

 protected:
  QString valueText() const override;
  bool take(const QString& typed) override;
  QString refusal(const QString& typed) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTime time_{0, 0};
};

}  // namespace velora::ui
