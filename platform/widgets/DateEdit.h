#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <optional>

class QCalendarWidget;

namespace velora::ui {

// Reads a date as people type it: day, month and four-digit year separated
// by "/", "-" or ".", with or without leading zeros ("1/3/2020",
// "01/03/2020"), or the eight digits "01032020". Nothing for text that is no
// date or an impossible one ("31/02/2020").
std::optional<QDate> parseTypedDate(const QString& text);

// The date box of every window: shows "dd/MM/yyyy", takes the whole date
// typed (focus selects the whole text, so typing replaces it), and reads it
// when Enter is pressed or the box loses the focus; an impossible date is
// refused with a message and the box goes back to the date it had. The
// button at its right opens the calendar (in the programs' own language);
// Up and Down move one day.
class DateEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DateEdit(QWidget* parent = nullptr);

  QDate date() const { return date_; }
  void setDate(const QDate& date);
  // Dates outside the range are refused like impossible ones.
  void setDateRange(const QDate& minimum, const QDate& maximum);
  QDate minimumDate() const { return minimum_; }
  QDate maximumDate() const { return maximum_; }

  // Reads what was typed: true when the box now holds a valid date (the
  // message has been shown otherwise, and the previous date restored).
  bool commitText();

  // The calendar pop-up (created on first use), for the pop-up's own tests.
  QCalendarWidget* calendar();
  void showCalendar();

  static QString format() { return QStringLiteral("dd/MM/yyyy"); }

 signals:
  void dateChanged(const QDate& date);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showDate();
  QDate date_;
  QDate minimum_{1900, 1, 1};
  QDate maximum_{9999, 12, 31};
  QPointer<QWidget> popup_;
  QCalendarWidget* calendar_ = nullptr;
  bool committing_ = false;
};

}  // namespace velora::ui
