#include "platform/widgets/DateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Clock.h"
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

std::optional<QTime> parseTypedTime(const QString& text) {
  // "7:55", "07:5", "7:" (what the time box's mask leaves of a partly typed
  // time), "0755", "7".
  static const QRegularExpression separated(QStringLiteral("^\\s*(\\d{1,2})\\s*[:.]\\s*(\\d{0,2})\\s*$"));
  static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{2})(\\d{2})\\s*$"));
  static const QRegularExpression hour(QStringLiteral("^\\s*(\\d{1,2})\\s*$"));
  QRegularExpressionMatch m = separated.match(text);
  if (!m.hasMatch()) m = digits.match(text);
  if (!m.hasMatch()) m = hour.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int h = m.captured(1).toInt();
  const int minutes = m.lastCapturedIndex() >= 2 ? m.captured(2).toInt() : 0;
  if (h > 23 || minutes > 59) return std::nullopt;
  return QTime(h, minutes);
}

// --- What both boxes share ----------------------------------------------------------

namespace {
// A click elsewhere that does not take the focus (a tool button of a top
// bar, "Guardar" say) reads the box with the focus first, so the command
// sees what was typed; when the box refuses its text the click does not go
// on to act.
class ReadBeforeClick : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    auto* box = qobject_cast<TypedBox*>(QApplication::focusWidget());
    auto* target = qobject_cast<QWidget*>(watched);  // not the window system's own window
    if (!box || !target || box->isReadOnly()) return false;
    // A click on the box itself, its calendar button or its calendar.
    for (QWidget* w = target; w; w = w->parentWidget())
      if (w == box) return false;
    return !box->commitText();
  }
};
}  // namespace

TypedBox::TypedBox(QWidget* parent) : QLineEdit(parent) {
  static ReadBeforeClick* reader = [] {
    auto* r = new ReadBeforeClick;
    QCoreApplication::instance()->installEventFilter(r);
    return r;
  }();
  Q_UNUSED(reader)
  connect(this, &QLineEdit::returnPressed, this, [this] { commitText(); });
}

void TypedBox::showValue() {
  setText(valueText());
  untouched_ = true;
}

bool TypedBox::commitText() {
  if (committing_) return false;
  if (text() == valueText()) return true;
  const QString typed = text();
  if (take(typed)) {
    showValue();
    return true;
  }
  // The message takes the focus: this box must not read its text again
  // meanwhile.
  committing_ = true;
  showValue();
  messageBox(refusal(typed.trimmed()), QStringLiteral("Velora"), Icon::Information, QMessageBox::Ok,
             QMessageBox::NoButton, this);
  committing_ = false;
  selectAll();
  return false;
}

void TypedBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  untouched_ = true;
  // Reached by the keyboard the value shows selected; a click keeps its
  // caret where it fell. Either way the first key typed replaces it. A key
  // that opened a cell editor may have been typed meanwhile: it stays.
  if (event->reason() != Qt::MouseFocusReason)
    QTimer::singleShot(0, this, [this] {
      if (untouched_ && hasFocus()) selectAll();
    });
}

void TypedBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) commitText();
}

void TypedBox::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (printable && untouched_ && !hasSelectedText() && !isReadOnly()) selectAll();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      break;
    default:
      // Typing, moving the caret or deleting: from now on the box is edited
      // in place.
      untouched_ = false;
  }
  QLineEdit::keyPressEvent(event);
}

// --- Date box ----------------------------------------------------------------------------

DateEdit::DateEdit(QWidget* parent) : TypedBox(parent) {
  // Only what a date can be made of, in any of its typed forms.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^\\s*\\d{0,2}([/.\\-]\\d{0,2}([/.\\-]\\d{0,4})?)?\\s*$|^\\d{0,8}$")), this));
  // The calendar icon of the programs' icon theme, when they carry one.
  QAction* abre = addAction(QIcon::fromTheme(QStringLiteral("view-calendar"), style()->standardIcon(QStyle::SP_ArrowDown)),
                            QLineEdit::TrailingPosition);
  abre->setObjectName(QStringLiteral("actCalendario"));
  abre->setToolTip(QStringLiteral("Calendario"));
  connect(abre, &QAction::triggered, this, &DateEdit::showCalendar);
  const QFontMetrics metrics(font());
  setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
  setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("00/00/00000")) + 60);
  setDate(QDate::currentDate());
}

void DateEdit::setDate(const QDate& date) {
  if (!date.isValid() && !emptyAllowed_) return;
  assign(date.isValid() ? std::clamp(date, minimum_, maximum_) : QDate());
}

void DateEdit::assign(const QDate& date) {
  const bool changed = date != date_;
  date_ = date;
  showValue();
  if (changed) emit dateChanged(date_);
}

void DateEdit::setDateRange(const QDate& minimum, const QDate& maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  setDate(date_);
}

QString DateEdit::valueText() const { return date_.isValid() ? date_.toString(format()) : QString(); }

bool DateEdit::take(const QString& typed) {
  if (typed.trimmed().isEmpty() && emptyAllowed_) {
    assign(QDate());
    return true;
  }
  const std::optional<QDate> date = parseTypedDate(typed);
  if (!date || *date < minimum_ || *date > maximum_) return false;
  assign(*date);
  return true;
}

QString DateEdit::refusal(const QString& typed) const {
  return QStringLiteral("La fecha \"%1\" no es válida. Escríbala como día/mes/año, por ejemplo %2.")
      .arg(typed, velora::now().date().toString(format()));
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
    showCalendar();
    return;
  }
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    if (commitText() && date_.isValid()) setDate(date_.addDays(event->key() == Qt::Key_Up ? 1 : -1));
    selectAll();
    return;
  }
  TypedBox::keyPressEvent(event);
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
  // An empty box opens on today.
  c->setSelectedDate(date_.isValid() ? date_ : std::clamp(velora::now().date(), minimum_, maximum_));
  popup_->adjustSize();
  placeBelow(*popup_, *this);
  popup_->show();
  c->setFocus(Qt::PopupFocusReason);
}

// --- Time box ----------------------------------------------------------------------------

TimeEdit::TimeEdit(QWidget* parent) : TypedBox(parent) {
  // Digits only, filling the hour first; the colon is skipped over.
  setInputMask(QStringLiteral("99:99"));
  const QFontMetrics metrics(font());
  setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00:000")) + 16);
  setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("00:000")) + 40);
  showValue();
}

void TimeEdit::setTime(const QTime& time) {
  if (!time.isValid()) return;
  const QTime minutes(time.hour(), time.minute());
  const bool changed = minutes != time_;
  time_ = minutes;
  showValue();
  if (changed) emit timeChanged(time_);
}

QString TimeEdit::valueText() const { return time_.toString(format()); }

bool TimeEdit::take(const QString& typed) {
  const std::optional<QTime> time = parseTypedTime(typed);
  if (!time) return false;
  setTime(*time);
  return true;
}

QString TimeEdit::refusal(const QString& typed) const {
  // An emptied box leaves only its colon.
  const QString shown = typed == QLatin1String(":") ? QString() : typed;
  return QStringLiteral("La hora \"%1\" no es válida. Escríbala como horas:minutos, de 00:00 a 23:59, por ejemplo 07:55.")
      .arg(shown);
}

void TimeEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !isReadOnly()) {
    const bool inHour = cursorPosition() < 3 && !hasSelectedText();
    if (commitText()) {
      const int step = (event->key() == Qt::Key_Up ? 1 : -1) * (inHour ? 3600 : 60);
      setTime(time_.addSecs(step));
    }
    setCursorPosition(inHour ? 0 : 3);
    return;
  }
  TypedBox::keyPressEvent(event);
}

}  // namespace velora::ui
