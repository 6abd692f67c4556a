#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace velora::ui {

// Where a window of `size` drops down from an anchor (a button, a box), in
// screen coordinates: its top-left corner one pixel right of the anchor's left
// edge, just below its bottom edge; moved left when it would leave the
// available area on the right, above the anchor when it would leave it at the
// bottom, and never past the area's top-left corner.
QPoint dropDownPosition(const QRect& anchor, const QSize& size, const QRect& available);

// Drops the dialog below the button (dropDownPosition on the button's screen).
// The dialog is placed again when it is shown, with its final size and frame,
// so a list that grew since is still kept inside the screen.
void placeBelow(QWidget& dialog, const QWidget& button);

// A window's designed size, made smaller where the screen's available area
// (less room for the window's frame and title) cannot hold it.
QSize fitToScreen(const QSize& wanted, const QWidget& window);

}  // namespace velora::ui
