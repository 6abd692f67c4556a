#pragma once
#include <QElapsedTimer>
#include <QString>

#include "platform/HandOff.h"

namespace velora::grid {
class Grid;
}

namespace velora::ui {

// A text as searches compare it: without accents and without regard to
// case, so "jose" finds "José" and "Peña" finds "pena".
QString searchText(const QString& text);

// The base of every pick list: a hand-off dialog whose grid is worked by
// keyboard as well as by mouse. Enter or a double click on a row picks it
// (pick()); Escape closes without picking; typing moves to the first row,
// from the top, one of whose cells starts with what was typed, accents and
// case aside (letters typed in quick succession make one search text, as in
// any list).
//
// A member creates its grid and hands it over with setPickGrid(); it
// implements pick() with what the row hands to the opener.
class PickListDialog : public HandOffDialog {
  Q_OBJECT
 public:
  explicit PickListDialog(QWidget* parent = nullptr);

  grid::Grid* pickGrid() const { return pickGrid_; }
  // Runs the search typed so far over the rows shown; true when a row
  // matched (it becomes the focused one).
  bool typeAhead(const QString& text);

 protected:
  void setPickGrid(grid::Grid* grid);
  // Acceptance of the focused row (nothing when there is none).
  virtual void pick() = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  grid::Grid* pickGrid_ = nullptr;
  QString typed_;
  QElapsedTimer lastKey_;
};

}  // namespace velora::ui
