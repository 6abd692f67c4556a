#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

namespace velora::testing {

// Stands in for the modal loop of every dialog shown through
// ui::execDialog while the object lives: it records the dialog and lets the
// test act on it (click, fill, read) before returning its result. Without a
// handler the dialog is rejected at once, so no test ever waits.
class ModalScript {
 public:
  struct Shown {
    QString className;
    QString objectName;
    QString title;
  };

  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // The handler sees the dialog while it is shown; its return value is the
  // dialog's result (the dialog's own result() when it called accept/reject).
  void onShow(std::function<int(QDialog&)> handler) { handler_ = std::move(handler); }

  std::vector<Shown> shown;

 private:
  std::function<int(QDialog&)> handler_;
};

}  // namespace velora::testing
