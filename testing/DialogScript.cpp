/*
 * Replaces the person at the screen, the program's end and its clock through hooks, so that tests
 * run unattended. DialogScript records each request, then answers from its queues. Its destructor
 * installs the default answers, not those of an earlier script, so two scripts must not overlap.
 */
#include "testing/DialogScript.h"

#include <QDialog>

#include "platform/Clock.h"
#include "platform/ProgramExit.h"

namespace velora::testing {
namespace {
// Without a default button the lowest bit wins: of Ok (bit 10) and Cancel (bit 22), Ok is taken.
QMessageBox::StandardButton defaultAnswer(const ui::MessageRequest& r) {
  if (r.defaultButton != QMessageBox::NoButton) return r.defaultButton;
  for (int bit = 0; bit < 32; ++bit) {
    const auto b = QMessageBox::StandardButton(1u << bit);
    if (r.buttons.testFlag(b)) return b;
  }
  return QMessageBox::Ok;
}
}  // namespace

DialogScript::DialogScript() {
  ui::setMessageHook([this](const ui::MessageRequest& r) {
    messages.push_back(r);
    // Runs before the queue is read, so the callback can still call answer() for this very box.
    if (onMessage) onMessage(r);
    if (answers_.empty()) return defaultAnswer(r);
    const auto a = answers_.front();
    answers_.pop_front();
    return a;
  });
  ui::setFileDialogHook([this](const ui::FileDialogRequest& r) {
    fileDialogs.push_back(r);
    if (files_.empty()) return QString();
    const QString f = files_.front();
    files_.pop_front();
    return f;
  });
  ui::setShellHook([this](const QString& path) {
    opened << path;
    return shellResult_;
  });
}

DialogScript::~DialogScript() { installDefaultDialogAnswers(); }

QStringList DialogScript::texts() const {
  QStringList out;
  for (const auto& m : messages) out << m.text;
  return out;
}

void installDefaultDialogAnswers() {
  ui::setMessageHook([](const ui::MessageRequest& r) { return defaultAnswer(r); });
  ui::setFileDialogHook([](const ui::FileDialogRequest&) { return QString(); });
  ui::setShellHook([](const QString&) { return true; });
  ui::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
}

void installProgramEndRecorder() {
  setEndProgramHook([](int status) { throw ProgramEnded{status}; });
}

std::optional<int> endStatusOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
  return std::nullopt;
}

FixedNow::FixedNow(QDateTime when) : when_(std::move(when)) {
  // The hook reads when_ through this object at each call, so set() takes effect without
  // installing it again.
  setNowHook([this] { return when_; });
}

FixedNow::~FixedNow() { setNowHook({}); }

}  // namespace velora::testing
