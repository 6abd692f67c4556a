#pragma once
#include <QDateTime>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"

namespace velora::testing {

// Answers every message box, question, file dialog and shell "Open" from a
// script and keeps what was asked. Installed while the object lives; with an
// empty script a message box takes its default button (or its first one) and
// a file dialog is cancelled, so nothing ever waits for a person.
class DialogScript {
 public:
  DialogScript();
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  void answer(QMessageBox::StandardButton button) { answers_.push_back(button); }
  void chooseFile(const QString& path) { files_.push_back(path); }  // "" cancels
  void shellSucceeds(bool ok) { shellResult_ = ok; }

  std::vector<ui::MessageRequest> messages;
  // Called with each message box while it is shown (before its answer), so a
  // test can act in the middle of a run.
  std::function<void(const ui::MessageRequest&)> onMessage;
  std::vector<ui::FileDialogRequest> fileDialogs;
  QStringList opened;  // files given to the shell

  // Texts of the messages shown, in order.
  QStringList texts() const;

 private:
  std::deque<QMessageBox::StandardButton> answers_;
  std::deque<QString> files_;
  bool shellResult_ = true;
};

// Installs the non-blocking answers for the whole test program (a modal
// dialog is rejected at once; see ModalScript).
void installDefaultDialogAnswers();

// What the test kit's end-of-program hook throws: the code after the call
// does not run and the test sees the status. Not a std::exception, so no
// guard of the program swallows it.
struct ProgramEnded {
  int status;
};
// Installs that hook for the whole test program.
void installProgramEndRecorder();
// Runs fn; the status it ended the program with, or nothing when it returned.
std::optional<int> endStatusOf(const std::function<void()>& fn);

// Freezes the program's clock while it lives.
class FixedNow {
 public:
  explicit FixedNow(QDateTime when);
  ~FixedNow();
  void set(QDateTime when) { when_ = std::move(when); }

 private:
  QDateTime when_;
};

}  // namespace velora::testing
