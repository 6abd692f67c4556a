#pragma once
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// The print and page set-up dialogs and the modal windows of the report
// layer go through these calls, like the platform's dialog seams: a test
// answers them from a script and a headless run never blocks.
namespace velora::report {

// True when the user chose to print (the printer then holds the choices).
bool printDialog(QPrinter& printer, QWidget* parent);
// True when the user accepted new page settings (in the printer).
bool pageSetupDialog(QPrinter& printer, QWidget* parent);
// Runs a modal window (preview, designer); its result code.
int execModal(QDialog& dialog);

using PrinterHook = std::function<bool(QPrinter&)>;
using ModalHook = std::function<int(QDialog&)>;
// Empty hooks restore the real dialogs.
void setPrintDialogHook(PrinterHook hook);
void setPageSetupHook(PrinterHook hook);
void setModalHook(ModalHook hook);

}  // namespace velora::report
