/*
 * Paints and edits the cells of one grid column as its EditorItem directs. When painting, the row
 * kind comes first: group rows, check boxes, buttons and texts of several lines are drawn here,
 * and the rest by Qt with what initStyleOption supplies. When editing, createEditor picks a widget
 * by the item's kind, setEditorData fills it from the edit role and setModelData writes the result
 * back in the form the model already held. Those last two recognise the editor by its class, so a
 * new editor has to fit all three. Check boxes and buttons open no widget and answer clicks in
 * editorEvent.
 */
#include "platform/grid/EditorDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "platform/widgets/DateEdit.h"

namespace velora::grid {
namespace {
using Kind = EditorItem::Kind;
constexpr int kIndent = 16;  // per group level

// The number editor writes its value as the cell shows it ("$1,234.50",
// "-1,234", "12.50%") and reads back what the user types, separators, sign
// and symbols included, with "." as the decimal point on every machine.
class NumberEdit : public QDoubleSpinBox {
 public:
  // Keeps the item by pointer, so it must outlive the editor; the items of the shared repository
  // do.
  NumberEdit(const EditorItem* item, QWidget* parent) : QDoubleSpinBox(parent), item_(item) {}

  QString textFromValue(double value) const override { return item_->displayText(value); }
  double valueFromText(const QString& text) const override {
    bool ok = false;
    const double v = number(text, &ok);
    // Text that holds no number counts as 0.
    return ok ? v : 0;
  }
  QValidator::State validate(QString& input, int&) const override {
    // A character that no formatted number uses is Invalid, so Qt refuses the keystroke.
    for (QChar c : input)
      if (!c.isDigit() && c != '.' && c != ',' && c != '-' && c != '$' && c != '%' && c != ' ')
        return QValidator::Invalid;
    bool ok = false;
    number(input, &ok);
    // Unfinished input such as "-" or "$" is Intermediate, so the user can go on typing.
    return ok ? QValidator::Acceptable : QValidator::Intermediate;
  }

 private:
  static double number(const QString& text, bool* ok) {
    QString digits;
    // Drops separators, symbols and spaces: "-$1,234.50" is read as -1234.50. The percent sign
    // does not scale the value, so "12.50%" is 12.5, just as the cell shows it.
    for (QChar c : text)
      if (c.isDigit() || c == '.' || c == '-') digits += c;
    return digits.toDouble(ok);
  }
  const EditorItem* item_;
};
}  // namespace

QStringList cellLines(const QString& text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
      line += c;
      continue;
    }
    lines << line;
    line.clear();
    // "\r\n" and "\n\r" are one break; "\n\n" is an empty line between two.
    if (i + 1 < text.size() && (text.at(i + 1) == QLatin1Char('\n') || text.at(i + 1) == QLatin1Char('\r')) &&
        text.at(i + 1) != c)
      ++i;
  }
  // The last line has no break after it and is added here. An empty text therefore gives one empty
  // line, and "a\n" gives "a" and an empty line.
  lines << line;
  return lines;
}

// The item may be null and is not owned; it has to live as long as the delegate.
EditorDelegate::EditorDelegate(const EditorItem* item, std::function<QString(const QVariant&)> text, QObject* parent)
    : QStyledItemDelegate(parent), item_(item), text_(std::move(text)) {}

QString EditorDelegate::text(const QVariant& value) const {
  // A text function takes precedence over the item. It is not called for null values, which show
  // nothing, so it need not handle them.
  if (text_) return value.isNull() || !value.isValid() ? QString() : text_(value);
  return item_ ? item_->displayText(value) : plainText(value);
}

// Qt's initStyleOption calls this to fill the option's text. The locale is ignored because the
// formats are fixed.
QString EditorDelegate::displayText(const QVariant& value, const QLocale&) const { return text(value); }

void EditorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // The base class must run first: it fills the text, font and alignment that the lines below
  // replace.
  QStyledItemDelegate::initStyleOption(option, index);
  // A model that does not answer this role gives an invalid value, which reads as 0, a data row.
  const int kind = index.data(RowKindRole).toInt();
  if (kind != 0) {
    // Group rows and footers carry their finished text, on the skin's colours.
    option->text = index.data(Qt::DisplayRole).toString();
    option->backgroundBrush = option->palette.brush(kind == 1 ? QPalette::Button : QPalette::AlternateBase);
    option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::ButtonText));
    if (kind == 1) {
      option->font.setBold(true);
      option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    return;
  }
  // An alignment given by the model itself wins over the item's.
  if (!index.data(Qt::TextAlignmentRole).isValid() && item_) option->displayAlignment = item_->alignment;
  option->textElideMode = item_ && item_->elide ? Qt::ElideRight : Qt::ElideNone;
  // A memo cell shows its first line only, which is why paint leaves memos out of the drawing of
  // several lines.
  if (item_ && item_->kind == Kind::Memo) option->text = option->text.section(QLatin1Char('\n'), 0, 0);
}

void EditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int kind = index.data(RowKindRole).toInt();
  if (kind == 1) {
    // A group row: the expand sign, then "Caption: value", indented by level.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Each level moves the row 16 pixels: level 2 starts at 32.
    const int indent = index.data(RowLevelRole).toInt() * kIndent;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString text = opt.text;
    // With the text taken out, the style draws only the background and selection; the text follows
    // below at its own indent.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QStyleOption branch;
    branch.initFrom(opt.widget);
    branch.rect = QRect(opt.rect.x() + indent, opt.rect.y(), kIndent, opt.rect.height());
    // Three pixels off each side leave an arrow 10 pixels wide within its 16.
    branch.rect = branch.rect.adjusted(3, 3, -3, -3);
    // Replaces the state taken from the whole widget, so that its focus or hover does not show on
    // every arrow.
    branch.state = QStyle::State_Enabled;
    // Plain arrows: a skin's style sheet draws no tree branches in a table.
    style->drawPrimitive(index.data(ExpandedRole).toBool() ? QStyle::PE_IndicatorArrowDown
                                                           : QStyle::PE_IndicatorArrowRight,
                         &branch, painter, opt.widget);
    // The same painter goes on to draw other cells, so the font change must be undone.
    painter->save();
    painter->setFont(opt.font);
    // The text begins past the arrow: at level 1 that is 16 + 16 + 2 = 34 pixels from the left
    // edge.
    const QRect textRect = opt.rect.adjusted(indent + kIndent + 2, 0, -2, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
    return;
  }
  // Only data rows get a box or button; a footer in such a column still shows its summary text.
  if (kind == 0 && item_ && (item_->kind == Kind::CheckBox || item_->kind == Kind::Button)) {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Otherwise the "Sí" or "No" of the check mark format would be drawn along with the box.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (item_->kind == Kind::CheckBox) {
      QStyleOptionButton check;
      check.initFrom(opt.widget);
      // The box's natural size is needed to centre it; given the full cell, the style would place
      // it at one side.
      const QSize size = style->sizeFromContents(QStyle::CT_CheckBox, &check, QSize(), opt.widget);
      check.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
      check.state = QStyle::State_Enabled |
                    (EditorItem::checked(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
      style->drawControl(QStyle::CE_CheckBox, &check, painter, opt.widget);
    } else {
      // A column that gives its cells a text shows it on the button.
      const QString caption = text(index.data(Qt::EditRole));
      QStyleOptionButton button;
      button.initFrom(opt.widget);
      // The repository's button item has a format that yields no text, so a caption comes from the
      // column's text function. Without one the button is at most 24 pixels wide and shows "...".
      const int width = caption.isEmpty() ? qMin(opt.rect.width(), 24) : opt.rect.width() - 2;
      button.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, QSize(width, opt.rect.height() - 2), opt.rect);
      button.text = caption.isEmpty() ? QStringLiteral("...") : caption;
      button.state = QStyle::State_Enabled | QStyle::State_Raised;
      style->drawControl(QStyle::CE_PushButton, &button, painter, opt.widget);
    }
    return;
  }
  if (kind == 0 && !(item_ && item_->kind == Kind::Memo)) {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Looks at the finished display text, not the stored value, since a text function may add line
    // breaks of its own.
    if (opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QLatin1Char('\r')))
      return paintLines(painter, opt, cellLines(opt.text));
  }
  // Footers, memos and cells of one line end here. The original option is passed on because the
  // base class calls initStyleOption itself.
  QStyledItemDelegate::paint(painter, option, index);
}

// The option comes by value, so clearing its text does not touch the caller's copy.
void EditorDelegate::paintLines(QPainter* painter, QStyleOptionViewItem opt, const QStringList& lines) const {
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
  const QFontMetrics fm(opt.font);
  const int lineHeight = fm.height();
  const int block = lineHeight * int(lines.size());
  // The block sits where the alignment says while it fits; a taller one
  // starts at the top so its first lines stay readable.
  int top = box.top();
  // Three lines of 15 pixels make a block of 45; in a box 60 high, centring starts it (60 - 45) /
  // 2 = 7 pixels down.
  if (block < box.height()) {
    // QRect::bottom() is the last row inside the box, one less than top plus height, hence the +
    // 1.
    if (opt.displayAlignment & Qt::AlignBottom) top = box.bottom() + 1 - block;
    else if (opt.displayAlignment & Qt::AlignVCenter) top = box.top() + (box.height() - block) / 2;
  }
  // Chosen as Qt does for its own cells, so these texts change colour with them when the window
  // loses focus or is disabled.
  const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
  painter->save();
  // A line that only partly fits is cut at the cell's edge. Intersecting keeps whatever clip the
  // view has already set.
  painter->setClipRect(box, Qt::IntersectClip);
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                               : QPalette::Text));
  // Swaps left and right in a right-to-left layout.
  const Qt::Alignment horizontal =
      QStyle::visualAlignment(opt.direction, opt.displayAlignment & Qt::AlignHorizontal_Mask);
  for (const QString& line : lines) {
    // Lines wholly below the cell are skipped, so a very long text costs no more than what is
    // visible.
    if (top > box.bottom()) break;
    const QRect lineRect(box.left(), top, box.width(), lineHeight);
    const QString text =
        opt.textElideMode == Qt::ElideNone ? line : fm.elidedText(line, opt.textElideMode, box.width());
    // A line wider than the cell shows its start, wherever it is aligned.
    const Qt::Alignment where = fm.horizontalAdvance(text) > box.width() ? Qt::AlignLeft : horizontal;
    painter->drawText(lineRect, int(where | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    top += lineHeight;
  }
  painter->restore();
}

bool EditorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (item_ && isData(index) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (item_->kind == Kind::Button) {
      // Sent for each left click on a data cell, whether or not the item is read-only.
      emit buttonClicked(index);
      return true;
    }
    // A read-only item or a cell without the editable flag falls through to Qt's handling and
    // keeps its value.
    if (item_->kind == Kind::CheckBox && !item_->readOnly && (index.flags() & Qt::ItemIsEditable)) {
      const QVariant old = index.data(Qt::EditRole);
      const bool on = EditorItem::checked(old);
      // Keep the column's type: 1/0 for numbers, true/false otherwise.
      const QVariant next = old.metaType().id() == QMetaType::Bool ? QVariant(!on) : QVariant(on ? 0 : 1);
      // The model's answer tells the view whether the click was used.
      return model->setData(index, next, Qt::EditRole);
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* EditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  // A null editor means that the cell does not open, as for group rows and footers.
  if (!isData(index)) return nullptr;
  if (!item_) return QStyledItemDelegate::createEditor(parent, option, index);
  switch (item_->kind) {
    // Handled before the read-only test below, so that a read-only memo can still be opened,
    // scrolled and copied from.
    case Kind::Memo: {
      auto* memo = new QPlainTextEdit(parent);
      memo->setReadOnly(item_->readOnly);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return memo;
    }
    case Kind::Label:
    case Kind::Button:
    case Kind::CheckBox:
      return nullptr;
    default:
      break;
  }
  if (item_->readOnly) return nullptr;
  switch (item_->kind) {
    case Kind::Time: {
      // The programs' one time box: digits typed fill from the hour.
      auto* e = new ui::TimeEdit(parent);
      e->setAlignment(item_->alignment);
      // Lifts any width limit of the box so that it can fill the cell.
      e->setMaximumWidth(QWIDGETSIZE_MAX);
      return e;
    }
    case Kind::DateTime:  // the date is edited; its time of day stays
    case Kind::Date: {
      // The programs' one date box: the whole date typed as people type it.
      auto* e = new ui::DateEdit(parent);
      e->setAlignment(item_->alignment);
      e->setMaximumWidth(QWIDGETSIZE_MAX);
      return e;
    }
    case Kind::Spin: {
      auto* e = new QSpinBox(parent);
      // QSpinBox allows 0 to 99 by default and would clamp stored values outside that range.
      e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      e->setAlignment(item_->alignment);
      return e;
    }
    case Kind::Currency:
    case Kind::Number: {
      auto* e = new NumberEdit(item_, parent);
      e->setRange(-1e12, 1e12);
      // Matches the digits the cell shows; the spin box rounds its value to this many decimals.
      e->setDecimals(item_->format == EditorItem::Format::Whole ? 0 : 2);
      e->setAlignment(item_->alignment);
      return e;
    }
    case Kind::ComboList: {
      auto* e = new QComboBox(parent);
      e->addItems(item_->items);
      return e;
    }
    default:
      // Of all the kinds only Text gets this far; Qt chooses the editor from the value's type.
      return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void EditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant v = index.data(Qt::EditRole);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) return memo->setPlainText(v.toString());
  // The display text turns a stored index into its list entry: 1 becomes "Cerrado", which is then
  // selected. A text not in the list leaves the selection as it was.
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->setCurrentText(text(v));
  if (auto* date = qobject_cast<ui::DateEdit*>(editor)) {
    date->setDate(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    return date->selectAll();
  }
  if (auto* time = qobject_cast<ui::TimeEdit*>(editor)) {
    // A number counts as minutes after midnight: 90 gives 5400 seconds, or 01:30, and 1500 wraps
    // past a day to 01:00. The product is taken in 64 bits so that it cannot overflow. A null
    // value sets nothing.
    const int type = v.metaType().id();
    if (type == QMetaType::QTime) time->setTime(v.toTime());
    else if (type == QMetaType::QDateTime) time->setTime(v.toDateTime().time());
    else if (type == QMetaType::QString) time->setTime(QTime::fromString(v.toString(), QStringLiteral("HH:mm")));
    else if (v.canConvert<int>() && !v.isNull()) time->setTime(QTime(0, 0).addSecs(qint64(v.toInt()) * 60 % 86400));
    return time->selectAll();
  }
  // The value goes in before the selection below, as setting it replaces the text and would lose
  // the selection.
  QStyledItemDelegate::setEditorData(editor, index);
  // A key typed to open the cell replaces what it held.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) spin->selectAll();
  else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

void EditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
    // A memo opened just for reading writes nothing back.
    if (!memo->isReadOnly()) model->setData(index, memo->toPlainText());
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Keep the stored kind: an item index stays an index.
    const QVariant old = index.data(Qt::EditRole);
    const bool numeric = old.metaType().id() == QMetaType::Int || old.metaType().id() == QMetaType::LongLong;
    model->setData(index, numeric ? QVariant(combo->currentIndex()) : QVariant(combo->currentText()));
    return;
  }
  if (auto* date = qobject_cast<ui::DateEdit*>(editor)) {
    // What was typed last counts, or the date it had when it is refused. A
    // date and time keeps its time of day.
    date->commitText();
    const QVariant old = index.data(Qt::EditRole);
    // Changing 05/03/2024 14:30 to the 6th keeps 14:30. A cell without a valid date-time receives
    // a plain date.
    if (old.metaType().id() == QMetaType::QDateTime && old.toDateTime().isValid())
      model->setData(index, QDateTime(date->date(), old.toDateTime().time()));
    else
      model->setData(index, date->date());
    return;
  }
  if (auto* time = qobject_cast<ui::TimeEdit*>(editor)) {
    time->commitText();
    const QVariant old = index.data(Qt::EditRole);
    // Undoes the conversion in setEditorData: 01:30 is 5400 seconds after midnight and is stored
    // as 90 minutes.
    const int type = old.metaType().id();
    // A column of minutes after midnight stays minutes; a date and time
    // keeps its date.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
      model->setData(index, QTime(0, 0).secsTo(time->time()) / 60);
    else if (type == QMetaType::QDateTime && old.toDateTime().isValid())
      model->setData(index, QDateTime(old.toDateTime().date(), time->time()));
    else
      model->setData(index, time->time());
    return;
  }
  // Spin boxes, number boxes and line edits end here. Qt reads the widget's value property, so a
  // NumberEdit stores a number and not its formatted text.
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace velora::grid
