#pragma once
#include <QLineEdit>

namespace velora::ui {

// An edit for a whole number, such as the key edits of the catalogue and
// record windows: it takes digits and a leading minus sign only; its value is
// 0 while it is empty or holds only a sign. Enter emits returnPressed. A
// digit or sign typed over a lone 0 (the "none" of a key edit) replaces it,
// wherever a click left the cursor: "1" gives 1, never 10.
class IntegerEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit IntegerEdit(QWidget* parent = nullptr);

  int value() const;
  void setValue(int value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velora::ui
