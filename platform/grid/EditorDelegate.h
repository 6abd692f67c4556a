#pragma once
#include <QStyledItemDelegate>
#include <functional>

#include "platform/grid/EditRepository.h"

namespace velora::grid {

// Roles the grid's view rows answer besides Qt's own.
enum GridRole {
  RowKindRole = Qt::UserRole + 100,  // int: 0 data, 1 group row, 2 group footer
  RowLevelRole,                      // int: the group level of a group row or footer
  ExpandedRole,                      // bool: a group row is expanded
};

// The lines of a cell's text: a line feed, a carriage return or either pair
// of them ends a line, so texts written on any system break the same way.
QStringList cellLines(const QString& text);

// Shows and edits one grid column as its shared editor item says: the
// item's display text and alignment, a check mark, an ellipsis button, and
// the matching editor widget when the cell may be edited. Group rows and
// footers are drawn as plain bold or summary text. A data cell whose text
// holds line breaks shows one line under the other, within the row's height
// (the row never grows to fit; the user makes it taller).
class EditorDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // A null item shows values as plain text; a text function, when given,
  // makes a value's text instead of the item.
  EditorDelegate(const EditorItem* item, std::function<QString(const QVariant&)> text, QObject* parent = nullptr);

  const EditorItem* item() const { return item_; }
  QString text(const QVariant& value) const;

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 signals:
  void buttonClicked(const QModelIndex& index);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  bool isData(const QModelIndex& index) const { return index.data(RowKindRole).toInt() == 0; }
  void paintLines(QPainter* painter, QStyleOptionViewItem opt, const QStringList& lines) const;
  const EditorItem* item_;
  std::function<QString(const QVariant&)> text_;
};

}  // namespace velora::grid
