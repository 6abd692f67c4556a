#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class QWidget;

namespace velora::ui {

// What every window that edits a record does before its typing could be
// lost: when it is closed (its tab's button, Escape, the program's end) or
// another record is loaded over changes not saved, it asks "¿Desea guardar
// los cambios?" with Sí, No and Cancelar. Sí runs the window's own save and
// goes on only when the save succeeded; No drops the changes; Cancelar
// leaves everything as it is.
//
// A window opts in by creating one, naming what holds the record when that
// is not the whole window, and telling it when the record shown is the
// stored one:
//
//   cambios_ = new velora::ui::UnsavedChanges(this, [this] { btnGuardarClick(); });
//   cambios_->ignore(edClaveEmpleado);      // a key typed to load, not the record
//   ...
//   void TraeEmpleado(int k) { if (!cambios_->confirm()) return; ...; cambios_->markSaved(); }
//   void btnGuardarClick() { ...; if (guardado) cambios_->markSaved(); }
//
// Changes are found by comparing what the record's editors show now with
// what they showed when it was last marked saved: texts (typing not yet
// read included), lists, check boxes, numbers, dates and times, and the
// rows of the editing grids watched. A change undone is no change.
class UnsavedChanges : public QObject {
  Q_OBJECT
 public:
  // `save` is the window's save; it calls markSaved() when it succeeds.
  UnsavedChanges(QWidget* window, std::function<void()> save);

  // What holds the record, instead of the whole window (may be called
  // several times): an editor, or a container of editors.
  void watch(QWidget* container);
  // The rows of an editing grid or list that belong to the record.
  void watch(QAbstractItemModel* model);
  // A part inside that is not the record (a key typed to load, a filter, a
  // browse list).
  void ignore(QWidget* widget);

  // The record as it shows now is the stored one: after a load, a save, a
  // new empty record. Until the first call nothing counts as changed (a
  // window with no record shown has nothing to save).
  void markSaved();
  bool isModified() const;

  // Asks when there are changes; true when the caller may go on (nothing
  // changed, saved, or dropped).
  bool confirm();

  static QString question() { return QStringLiteral("¿Desea guardar los cambios?"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QVariantList snapshot() const;
  QPointer<QWidget> window_;
  std::function<void()> save_;
  QList<QPointer<QWidget>> containers_;
  QList<QPointer<QAbstractItemModel>> models_;
  QList<QPointer<QWidget>> ignored_;
  QVariantList saved_;
  bool marked_ = false;
  bool asking_ = false;
};

}  // namespace velora::ui
