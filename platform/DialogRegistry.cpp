/*
 * Keeps a table from class name to opener function and runs the opener a caller asks for by name.
 * Names must match exactly, and an unknown one ends in a message and -1.
 */
#include "platform/DialogRegistry.h"

#include <QHash>

namespace velora::ui {
namespace {
// The table is built at its first use, so a registration made during static initialisation already
// finds it.
QHash<QString, HandOffOpener>& registry() {
  static QHash<QString, HandOffOpener> openers;
  return openers;
}
}  // namespace

void registerHandOffDialog(const QString& className, HandOffOpener opener) {
  // Registering a name again replaces its earlier opener.
  registry().insert(className, std::move(opener));
}

void unregisterHandOffDialog(const QString& className) { registry().remove(className); }

bool isHandOffDialogRegistered(const QString& className) { return registry().contains(className); }

int openHandOffDialog(const QString& className, const HandOffRequest& request) {
  const auto it = registry().constFind(className);
  if (it == registry().constEnd()) {
    showMessage(QStringLiteral("En desarrollo"));
    return -1;
  }
  // A copy: the dialog's own code may register or forget classes meanwhile.
  const HandOffOpener opener = *it;
  return opener(request);
}

}  // namespace velora::ui
