#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/widgets/DropDown.h"

// The hand-off protocol of the lookup dialogs (pick lists, finders, filters,
// pickers): a dialog knows its openers by name, not by type. The opener writes
// its own name into the dialog (Opcion) and a reference to itself into one of
// two slots; on acceptance the dialog looks the name up in its dispatch table
// and calls the opener's operation through the slot that name is served
// through, then closes. Lookup dialogs never write the database.
//
// Opener side, in one call (see openHandOff):
//   velora::ui::openHandOff(frmSeleccionarEstados,
//                           {"Empresa", velora::ui::Via::Form, this, btnSeleccionarEstado});
// or, for a dialog of a library the opener does not link, by class name
// through the registry (DialogRegistry.h).
//
// Dialog side: derive from HandOffDialog, describe the served names as a table
// of HandOffRow (one row per name: the name, its slot, the action on the
// opener) and call handOff() with the choice on acceptance.
namespace velora::ui {

// The slot a name is served through.
enum class Via { Frame, Form };

// What an action did with the opener.
enum class HandOffResult {
  Done,       // handed over: the dialog closes
  StayOpen,   // refused (a duplicate, say): the dialog stays open for another choice
  NoOperation,  // the opener in the slot lacks the operation: nothing called
};

// Base of every hand-off dialog: the two opener slots and the opener's name.
class HandOffDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HandOffDialog(QWidget* parent = nullptr) : QDialog(parent) {}

  QString Opcion;              // the opener's name
  QPointer<QWidget> ptr_Frame;  // opener slots; each name reads exactly one
  QPointer<QWidget> ptr_Form;

  // The opener in a slot (null when the slot is empty or its window is gone).
  QWidget* opener(Via via) const { return via == Via::Frame ? ptr_Frame.data() : ptr_Form.data(); }
  void setOpener(Via via, QWidget* window) { (via == Via::Frame ? ptr_Frame : ptr_Form) = window; }
};

// One served name of a dialog. Choice is what the dialog hands over (a key,
// a row, a set of filter fields).
template <class Choice>
struct HandOffRow {
  QString opcion;
  Via via;
  std::function<HandOffResult(QWidget& opener, const Choice& choice)> action;
};

// A row whose action needs the opener to implement the interface I (a small
// abstract class of the opener's operations); an opener lacking it gets no
// call. `call` receives the opener as I and either returns nothing (the hand
// over is done) or a HandOffResult.
template <class I, class Choice, class F>
HandOffRow<Choice> handOffTo(const QString& opcion, Via via, F call) {
  return {opcion, via, [call](QWidget& window, const Choice& choice) -> HandOffResult {
            I* target = dynamic_cast<I*>(&window);
            if (!target) return HandOffResult::NoOperation;
            if constexpr (std::is_void_v<std::invoke_result_t<F, I&, const Choice&>>) {
              call(*target, choice);
              return HandOffResult::Done;
            } else {
              return call(*target, choice);
            }
          }};
}

// The log line for a served name whose slot is empty or whose opener lacks
// the operation: time stamp|caption|Opcion sin referencia: <Opcion>.
void logMissingOpener(const QString& caption, const QString& opcion);

// Runs the dispatch of an accepted choice: every row whose name equals the
// dialog's Opcion is tried (each comparison on its own, never an else chain);
// a row whose slot is empty or whose opener lacks the operation is logged and
// skipped. Returns false when an action asked the dialog to stay open; true
// when the dialog should close (also when no row matched: an unserved name
// closes without effect).
template <class Choice>
bool handOff(const HandOffDialog& dialog, const std::vector<HandOffRow<Choice>>& rows, const Choice& choice) {
  bool close = true;
  for (const HandOffRow<Choice>& row : rows) {
    if (row.opcion != dialog.Opcion) continue;
    QWidget* target = dialog.opener(row.via);
    const HandOffResult result = target ? row.action(*target, choice) : HandOffResult::NoOperation;
    if (result == HandOffResult::NoOperation) logMissingOpener(dialog.windowTitle(), dialog.Opcion);
    if (result == HandOffResult::StayOpen) close = false;
  }
  return close;
}

// What an opener asks of a hand-off dialog.
struct HandOffRequest {
  QString opcion;                    // the opener's name
  Via via = Via::Form;               // the slot that name is served through
  QPointer<QWidget> opener;          // the opener itself
  QPointer<QWidget> below = nullptr;  // a button to drop the dialog below, or none
  QPointer<QWidget> centreOn = nullptr;  // else a window to centre the dialog on, or none
  // Fills the dialog before it is shown, for an opener that reaches it by
  // class name (it casts the dialog to the interface it fills through).
  std::function<void(QDialog&)> prefill = {};
};

// placeBelow (dropping a dialog below its button, inside the screen) is in
// platform/widgets/DropDown.h.

// Centres a window on the screen it is on (the primary screen for a new one).
void centreOnScreen(QWidget& window);
// Centres a window over the top-level window of another.
void centreOver(QWidget& window, const QWidget& over);

// The opener's whole routine for a dialog class D (a HandOffDialog with a
// constructor taking a parent): create it owned by the application object and
// store it in the class's single global reference; place it below the button
// when one is given, else centre it on the window given (else it keeps its
// own position); let `prefill`, then the request's own prefill, fill it; set
// Opcion and the slot; show it modally; then free it and clear the global
// reference, also when showing it threw. Returns the modal result.
template <class D>
int openHandOff(QPointer<D>& global, const HandOffRequest& request, const std::function<void(D&)>& prefill = {}) {
  std::unique_ptr<D> dialog(new D(nullptr));
  global = dialog.get();
  struct Clear {
    QPointer<D>& global;
    ~Clear() { global = nullptr; }
  } clear{global};
  if (request.below) placeBelow(*dialog, *request.below);
  else if (request.centreOn) centreOver(*dialog, *request.centreOn);
  if (prefill) prefill(*dialog);
  if (request.prefill) request.prefill(*dialog);
  dialog->Opcion = request.opcion;
  dialog->setOpener(request.via, request.opener);
  return execDialog(*dialog);
}

}  // namespace velora::ui
