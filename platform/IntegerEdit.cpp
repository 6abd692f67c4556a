#include "platform/IntegerEdit.h"

#include <QIntValidator>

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

}  // namespace velora::ui
