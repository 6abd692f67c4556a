#pragma once
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QAbstractButton;
class QMenu;
class QToolButton;

namespace velora::ui {

// The bar of commands at the top of a window. Its items sit side by side in
// the order they were added; when the window is too narrow for all of them,
// the items that do not fit are hidden from the end backwards and the
// overflow button "››" appears at the right end: its menu offers every hidden
// command (a button's own action, its drop-down menu as a submenu, a check box
// as a checkable item), so every command stays reachable at any width.
//
//   auto* barra = new velora::ui::TopBar(this);
//   barra->addCommand(btnNuevo);
//   barra->addWidget(lblClaveYNombre, 1);  // shown while it fits, takes the room left
//   barra->addCommand(btnFiltrar);
//
// A command the window itself hides (setVisible(false)) takes no room and is
// not offered in the menu. Actions added to the bar (QWidget::addAction, as
// to a tool bar) become commands too: a button shows each, a separator
// action a separator.
class TopBar : public QWidget {
  Q_OBJECT
 public:
  explicit TopBar(QWidget* parent = nullptr);

  // A command: offered in the overflow menu while it does not fit.
  void addCommand(QAbstractButton* button);
  // A widget that is not a command (a caption, the loaded record's name): it
  // shows while it fits and is left out of the menu. A stretch above 0 gives
  // it the room the other items leave.
  void addWidget(QWidget* widget, int stretch = 0);
  void addSeparator();

  QToolButton* overflowButton() const { return overflow_; }
  // The menu of the hidden commands, as it stands (rebuilt when it opens).
  QMenu* overflowMenu();
  // Every command of the bar, and those now hidden for want of room, in the
  // bar's order.
  QList<QAbstractButton*> commands() const;
  QList<QAbstractButton*> hiddenCommands() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> widget;
    bool command = false;
    bool separator = false;
    int stretch = 0;
  };
  void add(QWidget* widget, bool command, bool separator, int stretch);
  void relayout();
  void rebuildMenu();
  void actionAdded(QAction* action);
  // Wanted on the bar: not hidden by the window (only by the bar, if at all).
  bool wanted(const Item& item) const;
  int itemWidth(const Item& item) const;

  QList<Item> items_;
  QSet<QWidget*> hiddenByBar_;
  QToolButton* overflow_;
  QMenu* menu_;
  bool laying_ = false;
};

}  // namespace velora::ui
