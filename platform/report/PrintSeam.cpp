/*
 * Opens the print, page set-up and modal dialogs, or hands the call to a hook when one is set. The
 * hooks are shared by the whole process and stay until replaced, so whoever sets one must set an
 * empty one afterwards. A hook receives no parent widget.
 */
#include "platform/report/PrintSeam.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace velora::report {

namespace {
PrinterHook printHook;
PrinterHook setupHook;
ModalHook modalHook;
}  // namespace

bool printDialog(QPrinter& printer, QWidget* parent) {
  if (printHook) return printHook(printer);
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool pageSetupDialog(QPrinter& printer, QWidget* parent) {
  if (setupHook) return setupHook(printer);
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

int execModal(QDialog& dialog) {
  if (modalHook) return modalHook(dialog);
  return dialog.exec();
}

void setPrintDialogHook(PrinterHook hook) { printHook = std::move(hook); }
void setPageSetupHook(PrinterHook hook) { setupHook = std::move(hook); }
void setModalHook(ModalHook hook) { modalHook = std::move(hook); }

}  // namespace velora::report
