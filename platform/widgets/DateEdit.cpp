#include "platform/widgets/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/widgets/DropDown.h"

namespace velora::ui {

std::optional<QDate> parseTypedDate(const QString& text) {
  static const QRegularExpression separated(QStringLiteral("^\\s*(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{4})\\s*$"));
  static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{4})\\s*$"));
  QRegularExpressionMatch m = separated.match(text);
  if (!m.hasMatch()) m = digits.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
  // Only what a date can be made of, in any of its typed forms.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^\\s*\\d{0,2}([/.\\-]\\d{0,2}([/.\\-]\\d{0,4})?)?\\s*$|^\\d{0,8}$")), this));
  // The calendar icon of the programs' icon theme, when they carry one.
  QAction* abre = addAction(QIcon::fromTheme(QStringLiteral("view-calendar"), style()->standardIcon(QStyle::SP_ArrowDown)),
                            QLineEdit::TrailingPosition);
  abre->setObjectName(QStringLiteral("actCalendario"));
  abre->setToolTip(QStringLiteral("Calendario"));
  connect(abre, &QAction::triggered, this, &DateEdit::showCalendar);
  connect(this, &QLineEdit::returnPressed, this, [this] { commitText(); });
  const QFontMetrics metrics(font());
  setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
  setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("00/00/00000")) + 60);
  setDate(QDate::currentDate());
}

void DateEdit::setDate(const QDate& date) {
  if (!date.isValid()) return;
  const QDate bounded = std::clamp(date, minimum_, maximum_);
  const bool changed = bounded != date_;
  date_ = bounded;
  showDate();
  if (changed) emit dateChanged(date_);
}

void DateEdit::setDateRange(const QDate& minimum, const QDate& maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  setDate(date_);
}

void DateEdit::showDate() { setText(date_.toString(format())); }

bool DateEdit::commitText() {
  if (committing_) return false;
  if (text() == date_.toString(format())) return true;
  const std::optional<QDate> typed = parseTypedDate(text());
  if (typed && *typed >= minimum_ && *typed <= maximum_) {
    setDate(*typed);
    return true;
  }
  // The message takes the focus: this box must not read its text again
  // meanwhile.
  committing_ = true;
  const QString refused = text().trimmed();
  showDate();
  messageBox(QStringLiteral("La fecha \"%1\" no es válida. Escríbala como día/mes/año, por ejemplo %2.")
                 .arg(refused, QDate::currentDate().toString(format())),
             QStringLiteral("Velora"), Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
  committing_ = false;
  selectAll();
  return false;
}

void DateEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Typing replaces the whole date; a click keeps its caret where it fell.
  if (event->reason() != Qt::MouseFocusReason) QTimer::singleShot(0, this, [this] { selectAll(); });
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) commitText();
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
    showCalendar();
    return;
  }
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    if (commitText()) setDate(date_.addDays(event->key() == Qt::Key_Up ? 1 : -1));
    selectAll();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

QCalendarWidget* DateEdit::calendar() {
  if (calendar_) return calendar_;
  auto* popup = new QWidget(this, Qt::Popup);
  popup->setObjectName(QStringLiteral("pnlCalendario"));
  calendar_ = new QCalendarWidget(popup);
  calendar_->setObjectName(QStringLiteral("calendario"));
  calendar_->setGridVisible(true);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(calendar_);
  const auto pick = [this](const QDate& date) {
    setDate(date);
    if (popup_) popup_->hide();
    setFocus(Qt::OtherFocusReason);
  };
  connect(calendar_, &QCalendarWidget::clicked, this, pick);
  connect(calendar_, &QCalendarWidget::activated, this, pick);
  popup_ = popup;
  return calendar_;
}

void DateEdit::showCalendar() {
  commitText();
  QCalendarWidget* c = calendar();
  c->setDateRange(minimum_, maximum_);
  c->setSelectedDate(date_);
  popup_->adjustSize();
  placeBelow(*popup_, *this);
  popup_->show();
  c->setFocus(Qt::PopupFocusReason);
}

}  // namespace velora::ui
