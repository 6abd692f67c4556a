#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/HandOff.h"

// Hand-off dialogs reached by class name, for openers in libraries that do
// not link the dialog's own (the company record opening the state picker, the
// department catalogue opening the employee finder). Each feature library
// registers its dialogs from its registration function, which Velora3's
// start-up calls:
//
//   velora::ui::registerHandOffDialog("TfrmSeleccionarEstados", frmSeleccionarEstados);
//
// and an opener asks by name:
//
//   velora::ui::openHandOffDialog("TfrmSeleccionarEstados",
//                                 {"Empresa", velora::ui::Via::Form, this, btnEstado});
//
// A class nobody has registered yet (its feature is still being built) shows
// the plain message "En desarrollo" and opens nothing.
namespace velora::ui {

// Opens a registered dialog for a request; returns its modal result.
using HandOffOpener = std::function<int(const HandOffRequest&)>;

void registerHandOffDialog(const QString& className, HandOffOpener opener);
// The usual registration: the standard opener routine over the class's
// global reference.
template <class D>
void registerHandOffDialog(const QString& className, QPointer<D>& global) {
  registerHandOffDialog(className, [&global](const HandOffRequest& request) { return openHandOff(global, request); });
}
// Forgets a registration (tests).
void unregisterHandOffDialog(const QString& className);
bool isHandOffDialogRegistered(const QString& className);

// The dialog's modal result; -1, after "En desarrollo", when the class is
// not registered.
int openHandOffDialog(const QString& className, const HandOffRequest& request);

}  // namespace velora::ui
