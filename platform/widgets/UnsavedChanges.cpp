/*
 * Detects unsaved typing by reading the record's editors into a flat list of values and comparing
 * it with the list kept at the last markSaved(). An event filter on the window runs confirm() on a
 * close event, and on Escape in a dialog, and stops the event when the answer is to stay. Values
 * carry no names and are compared by position, so the set of editors read must stay the same
 * between two snapshots.
 */
#include "platform/widgets/UnsavedChanges.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/Dialogs.h"

namespace velora::ui {

// Being a child of the window, the object is destroyed with it.
UnsavedChanges::UnsavedChanges(QWidget* window, std::function<void()> save)
    : QObject(window), window_(window), save_(std::move(save)) {
  window->installEventFilter(this);
}

void UnsavedChanges::watch(QWidget* container) { containers_ << container; }

void UnsavedChanges::watch(QAbstractItemModel* model) { models_ << model; }

void UnsavedChanges::ignore(QWidget* widget) { ignored_ << widget; }

// Set up watch() and ignore() before this call: they change which values snapshot() reads, so a
// later call can make an untouched record look changed.
void UnsavedChanges::markSaved() {
  saved_ = snapshot();
  marked_ = true;
}

bool UnsavedChanges::isModified() const { return marked_ && snapshot() != saved_; }

QVariantList UnsavedChanges::snapshot() const {
  QVariantList values;
  if (!window_) return values;
  QList<QWidget*> roots;
  for (const QPointer<QWidget>& c : containers_)
    if (c) roots << c;
  // The test is on the containers registered, not on those still alive: once one was given, the
  // whole window is never read in its place. Watching only models still reads the whole window.
  if (containers_.isEmpty()) roots << window_;
  const auto skipped = [this](QWidget* w) {
    // Another window (a calendar, a pick list), a cell editor of a grid
    // (the grid's rows count instead), or a part set aside.
    for (QWidget* p = w; p; p = p->parentWidget()) {
      if (p->window() != window_->window()) return true;
      if (p != w && qobject_cast<QAbstractItemView*>(p)) return true;
      for (const QPointer<QWidget>& i : ignored_)
        if (i == p) return true;
    }
    return false;
  };
  for (QWidget* root : roots) {
    // A container given may be an editor itself.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() does not include the root itself.
    if (root != window_) widgets.prepend(root);
    for (QWidget* w : widgets) {
      if (skipped(w)) continue;
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // The line edit inside a spin box or a list is read through them.
        if (!e->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()) &&
            !qobject_cast<QComboBox*>(e->parentWidget()))
          values << e->text();
      } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        if (!t->isReadOnly()) values << t->toPlainText();
      } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        if (!t->isReadOnly()) values << t->toPlainText();
      } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Both are needed: typing in an editable list can change the text but not the index, and
        // two entries may share a text.
        values << c->currentIndex() << c->currentText();
      } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
        if (!s->isReadOnly()) values << s->text();
      } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->isCheckable()) values << b->isChecked();
      }
    }
  }
  for (const QPointer<QAbstractItemModel>& m : models_) {
    if (!m) continue;
    // The counts record the shape: without them, 2 x 3 and 3 x 2 empty cells would give the same
    // six values.
    values << m->rowCount() << m->columnCount();
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c) values << m->index(r, c).data(Qt::EditRole);
  }
  return values;
}

bool UnsavedChanges::confirm() {
  // While the question is open, a nested call returns true instead of opening a second one.
  if (asking_ || !isModified()) return true;
  asking_ = true;
  const QMessageBox::StandardButton answer =
      messageBox(question(), QStringLiteral("Velora"), Icon::Question,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, window_);
  asking_ = false;
  switch (answer) {
    case QMessageBox::Yes:
      // The save says itself why it could not save; the window stays.
      if (save_) save_();
      // Success is judged by comparing again, so a save that stops before markSaved() keeps the
      // window open.
      return !isModified();
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

bool UnsavedChanges::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::Close && !confirm()) {
    // Ignoring the event keeps the window open, and returning true keeps it from reaching the
    // window's own closeEvent().
    event->ignore();
    return true;
  }
  // A dialog's Escape rejects it without a close event.
  if (event->type() == QEvent::KeyPress && qobject_cast<QDialog*>(window_) &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) && !confirm())
    return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace velora::ui
