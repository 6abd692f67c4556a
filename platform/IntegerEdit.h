#pragma once
#include <QLineEdit>

namespace velora::ui {

// An edit for a whole number, such as the key edits of the catalogue and
// record windows: it takes digits and a leading minus sign only; its value is
// 0 while it is empty or holds only a sign. Enter emits returnPressed.
class IntegerEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit IntegerEdit(QWidget* parent = nullptr);

  int value() const;
  void setValue(int value);
};

}  // namespace velora::ui
