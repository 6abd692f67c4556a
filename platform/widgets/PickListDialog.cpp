/*
 * Makes a grid inside a dialog answer to keys and double clicks. The dialog filters the events of
 * the grid's table view: accepting gestures end in pick(), Escape in reject(), and printable keys
 * gather into a search text that is run over the rows in view order. That text and the time of the
 * last key survive between events. Until a grid is handed over, events go straight to the base
 * class.
 */
#include "platform/widgets/PickListDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include "platform/Application.h"
#include "platform/grid/Grid.h"

namespace velora::ui {

QString searchText(const QString& text) {
  // Each accented letter is its letter and a combining mark; the marks go.
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}

PickListDialog::PickListDialog(QWidget* parent) : HandOffDialog(parent) {}

void PickListDialog::setPickGrid(grid::Grid* grid) {
  pickGrid_ = grid;
  grid->tableView()->installEventFilter(this);
  // Mouse events reach the viewport while keys reach the view itself, so both need the filter.
  grid->tableView()->viewport()->installEventFilter(this);
  grid->tableView()->setFocus();
}

bool PickListDialog::typeAhead(const QString& text) {
  if (!pickGrid_ || text.isEmpty()) return false;
  const std::vector<int> columns = pickGrid_->shownColumns();
  const QString wanted = searchText(text);
  for (int row = 0; row < pickGrid_->viewRowCount(); ++row) {
    if (pickGrid_->viewRowKind(row) != grid::Grid::RowKind::Data) continue;
    for (int column : columns) {
      if (searchText(pickGrid_->viewText(row, column).trimmed()).startsWith(wanted)) {
        // The loop counts rows as displayed, but the focus is set by source row, so the index is
        // translated first. Rows are the outer loop: a higher row wins whichever column matches.
        pickGrid_->setFocusedRecord(pickGrid_->sourceRow(row));
        return true;
      }
    }
  }
  return false;
}

bool PickListDialog::eventFilter(QObject* watched, QEvent* event) {
  if (!pickGrid_) return HandOffDialog::eventFilter(watched, event);
  QTableView* view = pickGrid_->tableView();
  // The opener's work (a read that fails) stops here, as at a slot.
  const auto pickHere = [this] {
    // Qt does not support exceptions leaving an event handler, so a std::exception from pick() is
    // reported here.
    try {
      pick();
    } catch (const std::exception& error) {
      reportSlotError(this, error);
    }
  };
  if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    pickHere();
    return true;
  }
  if (watched == view && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        pickHere();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      default: break;
    }
    const QString text = key->text();
    // A space is left to the base class and never joins the search text.
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      // Keys typed within the system's interval extend the search text.
      if (!lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
      lastKey_.restart();
      typed_ += text;
      // After "jo", an "x" first searches "jox"; if no cell starts with that, the search becomes
      // "x" alone.
      if (!typeAhead(typed_)) {
        // A key that matches nothing with the text before starts anew.
        typed_ = text;
        typeAhead(typed_);
      }
      // Consumed even without a match, so the view's own keyboard search does not run as well.
      return true;
    }
  }
  return HandOffDialog::eventFilter(watched, event);
}

}  // namespace velora::ui
