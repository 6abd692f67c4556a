/*
 * A right-aligned line edit limited to int values, where text that does not parse reads as 0.
 */
#include "platform/IntegerEdit.h"

#include <QIntValidator>
#include <QKeyEvent>

namespace velora::ui {

IntegerEdit::IntegerEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new QIntValidator(this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setValue(0);
}

int IntegerEdit::value() const {
  bool ok = false;
  const int v = text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

void IntegerEdit::setValue(int value) { setText(QString::number(value)); }

void IntegerEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  // The 0 has to go before the base class handles the key: a "-" typed after it would make "0-",
  // which the validator refuses.
  if (!isReadOnly() && text() == QLatin1String("0") && typed.size() == 1 &&
      (typed[0].isDigit() || typed[0] == QLatin1Char('-')) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    clear();
  QLineEdit::keyPressEvent(event);
}

}  // namespace velora::ui
