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

ModalScript::~ModalScript() { installDefaultDialogAnswers(); }

}  // namespace velora::testing
