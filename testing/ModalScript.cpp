#include "testing/ModalScript.h"

#include "platform/Dialogs.h"
#include "testing/DialogScript.h"

namespace velora::testing {

ModalScript::ModalScript() {
  ui::setModalHook([this](QDialog& dialog) {
    shown.push_back({QString::fromLatin1(dialog.metaObject()->className()), dialog.objectName(), dialog.windowTitle()});
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int result = handler_ ? handler_(dialog) : int(QDialog::Rejected);
    dialog.hide();
    return result;
  });
}

// Only the modal seam returns to its default: a DialogScript that outlives
// this object keeps recording.
ModalScript::~ModalScript() {
  ui::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
}

}  // namespace velora::testing
