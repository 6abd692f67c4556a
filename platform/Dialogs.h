#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace velora::ui {

// Every message box, question, file dialog and shell "Open" of the programs
// goes through these calls. A hook replaces the real dialog: tests answer
// from a script, and a headless run never blocks.

enum class Icon { None, Information, Warning, Error, Question };

struct MessageRequest {
  QString text;
  QString caption;
  Icon icon = Icon::None;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows a message box; returns the button pressed. An error, warning or plain
// message that follows a write refused because another user held its row
// carries velora::heldRowMessage() after its own text (LockWait.h).
QMessageBox::StandardButton messageBox(const QString& text, const QString& caption, Icon icon = Icon::None,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                       QWidget* parent = nullptr);
// A plain message: the application's title as caption, no icon, one OK button.
void showMessage(const QString& text, QWidget* parent = nullptr);
// A Yes/No question with No as default; true on Yes.
bool askYesNo(const QString& text, const QString& caption, Icon icon = Icon::Question, QWidget* parent = nullptr);

struct FileDialogRequest {
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  QString title;
  QString folder;         // initial folder
  QString fileName;       // initial file name ("*.xls" and the like)
  QString filter;         // Qt filter text, "Excel (*.xls)"
  QString defaultSuffix;  // appended when the user typed none
};

// The chosen path, or empty text when the dialog was cancelled.
QString fileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// Opens a file just saved with the program the desktop associates with it;
// when there is none, says that the file was saved and where.
bool openWithShell(const QString& path);

// Shows a dialog modally and returns its result (QDialog::Accepted ...).
// Every modal window of the programs is shown through here.
int execDialog(QDialog& dialog);

using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest&)>;
using FileDialogHook = std::function<QString(const FileDialogRequest&)>;
using ShellHook = std::function<bool(const QString&)>;
// Receives the dialog instead of the modal loop; returns its result.
using ModalHook = std::function<int(QDialog&)>;

// Empty hooks restore the real dialogs.
void setMessageHook(MessageHook hook);
void setFileDialogHook(FileDialogHook hook);
void setShellHook(ShellHook hook);
void setModalHook(ModalHook hook);

}  // namespace velora::ui
