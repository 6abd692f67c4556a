/*
 * Works out where a window goes next to an anchor widget and moves it there. A placement runs
 * twice: at once, with the size known so far, and again from an event filter when the window is
 * shown. Both runs pass the anchor's global rectangle, the window's outer size and the screen's
 * available area to one pure calculation. Bounding a size to the screen is a separate helper.
 */
#include "platform/widgets/DropDown.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velora::ui {

QPoint dropDownPosition(const QRect& anchor, const QSize& size, const QRect& available) {
  QPoint p(anchor.left() + 1, anchor.bottom() + 1);
  if (available.isEmpty()) return p;
  // QRect::right() is the last pixel inside, hence the + 1. With 1920 pixels available from 0, a
  // 300 wide window at x 1700 would end at 2000, so it moves to 1620.
  if (p.x() + size.width() > available.right() + 1) p.setX(available.right() + 1 - size.width());
  if (p.y() + size.height() > available.bottom() + 1) {
    // Above the anchor when there is room there, else as low as fits.
    const int above = anchor.top() - size.height();
    p.setY(above >= available.top() ? above : available.bottom() + 1 - size.height());
  }
  // These clamps come last so that a window larger than the area keeps its top-left corner visible
  // and overflows right or down.
  p.setX(std::max(p.x(), available.left()));
  p.setY(std::max(p.y(), available.top()));
  return p;
}

namespace {

QRect availableAt(const QWidget& anchor, const QRect& global) {
  QScreen* screen = QGuiApplication::screenAt(global.center());
  if (!screen) screen = anchor.screen() ? anchor.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// The size a window takes on the screen, its frame included once it has one.
QSize outerSize(const QWidget& window) {
  const QSize frame = window.frameGeometry().size();
  // A window not yet shown may not have been laid out, so its size hint counts too.
  const QSize inner = window.isVisible() ? window.size() : window.size().expandedTo(window.sizeHint());
  return frame.expandedTo(inner);
}

void dropDown(QWidget& window, const QWidget& anchor) {
  const QRect global(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
  const QPoint target = dropDownPosition(global, outerSize(window), availableAt(anchor, global));
  window.move(target);
}

// Places the window again when it is first shown: its size is final then.
class DropDownOnShow : public QObject {
 public:
  DropDownOnShow(QWidget& window, const QWidget& anchor) : QObject(&window), anchor_(&anchor) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* window = static_cast<QWidget*>(watched);
      if (anchor_) dropDown(*window, *anchor_);
      // Serves one show only; deletion is deferred because this object's own method is still
      // running.
      deleteLater();
    }
    return false;
  }

 private:
  // Becomes null if the anchor is destroyed before the window is shown.
  QPointer<const QWidget> anchor_;
};

}  // namespace

QSize fitToScreen(const QSize& wanted, const QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return wanted;
  const QSize room = screen->availableGeometry().size() - QSize(16, 48);
  // The floor keeps a tiny screen from shrinking the window below 320 by 240, yet a smaller wanted
  // size stays as it is. With 1366 by 728 available, 1400 by 600 becomes 1350 by 600.
  return wanted.boundedTo(room.expandedTo(QSize(320, 240)));
}

void placeBelow(QWidget& dialog, const QWidget& button) {
  dropDown(dialog, button);
  new DropDownOnShow(dialog, button);
}

}  // namespace velora::ui
