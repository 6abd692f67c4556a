/*
 * Shows messages, questions, file choosers and modal windows, and opens files with the desktop's
 * program. Each of these first looks at its own hook: a set hook gives the answer and the real
 * dialog is not run. The plain message, the Yes/No question and the notice about a file that could
 * not be opened all pass through the one message box routine, so the message hook sees them too.
 */
#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/LockWait.h"

#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace velora::ui {
namespace {
// No lock guards these four hooks, so set them on the GUI thread, where the dialogs run.
MessageHook messageHook;
FileDialogHook fileDialogHook;
ShellHook shellHook;
ModalHook modalHook;

QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

QMessageBox::StandardButton messageBox(const QString& text, const QString& caption, Icon icon,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton, QWidget* parent) {
  MessageRequest request{text, caption, icon, buttons, defaultButton};
  // A write that failed because another user holds its row says so, whatever
  // its window's own words are.
  const bool failure = icon == Icon::Error || icon == Icon::Warning || icon == Icon::None;
  // The order of the tests matters: a question or an information box stops at the first and does
  // not call takeHeldRowNote. The last test keeps the sentence from appearing twice when the
  // caller's text already has it.
  if (failure && takeHeldRowNote() && !text.contains(heldRowMessage()))
    request.text += QStringLiteral("\n\n") + heldRowMessage();
  // The hook gets the request after the held-row words were added, so a test sees the text a user
  // would.
  if (messageHook) return messageHook(request);
  QMessageBox box(qtIcon(icon), caption, request.text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return QMessageBox::StandardButton(box.exec());
}

// Having no icon, a plain message counts as a failure in messageBox and can carry the held-row
// words.
void showMessage(const QString& text, QWidget* parent) {
  messageBox(text, messageCaption(), Icon::None, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

bool askYesNo(const QString& text, const QString& caption, Icon icon, QWidget* parent) {
  // Any result other than Yes counts as a no, including whatever a hook returns.
  return messageBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent) ==
         QMessageBox::Yes;
}

QString fileDialog(const FileDialogRequest& request, QWidget* parent) {
  if (fileDialogHook) return fileDialogHook(request);
  QFileDialog dialog(parent, request.title, request.folder, request.filter);
  switch (request.kind) {
    case FileDialogRequest::Kind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case FileDialogRequest::Kind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case FileDialogRequest::Kind::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  // A name with an asterisk, such as "*.xls", is a pattern and not a file, so it is not
  // preselected.
  if (!request.fileName.isEmpty() && !request.fileName.contains('*')) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

bool openWithShell(const QString& path) {
  // A hook's false is treated like the desktop's: the notice below is shown and false is returned.
  const bool opened = shellHook ? shellHook(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  // The file was written; a machine without a program for it must not look
  // like a failed export.
  if (!opened)
    messageBox(QStringLiteral("Se guardó el archivo %1, pero este equipo no tiene un programa para abrirlo.")
                   .arg(QDir::toNativeSeparators(path)),
               messageCaption(), Icon::Information);
  return opened;
}

int execDialog(QDialog& dialog) {
  if (modalHook) return modalHook(dialog);
  return dialog.exec();
}

void setMessageHook(MessageHook hook) { messageHook = std::move(hook); }
void setFileDialogHook(FileDialogHook hook) { fileDialogHook = std::move(hook); }
void setShellHook(ShellHook hook) { shellHook = std::move(hook); }
void setModalHook(ModalHook hook) { modalHook = std::move(hook); }

}  // namespace velora::ui
