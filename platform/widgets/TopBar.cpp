/*
 * Lays out a row of widgets by hand, without a QLayout, and moves those that do not fit into the
 * menu of a button at the right end. Each way of adding an item ends in add(), which watches the
 * widget's events and calls relayout(); resizes, layout requests and items shown or hidden by the
 * window lead there too. relayout() picks the items that fit and records in hiddenByBar_ the ones
 * it hid. The menu is filled from that record whenever it is about to open.
 */
#include "platform/widgets/TopBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

namespace velora::ui {
namespace {
constexpr int kSpacing = 4;

// The bar hides and shows its items without marking them as hidden or shown
// by hand, so what the window itself does with an item stays readable.
bool hiddenByHand(const QWidget* w) {
  // Both attributes are needed: a widget not shown yet can be in the hidden state without the
  // explicit mark, and must still count as an item of the bar.
  return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}
void setShown(QWidget* w, bool shown) {
  w->setVisible(shown);
  // setVisible() sets this mark. Left in place after a hide, it would make hiddenByHand() true for
  // an item the bar took out, and the item would never be a candidate again.
  w->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

// What a hidden command is called in the menu: its text, else its hint.
QString commandText(const QAbstractButton& button) {
  QString text = button.text();
  if (text.isEmpty()) text = button.toolTip();
  return text;
}
}  // namespace

TopBar::TopBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("barra"));
  setContentsMargins(2, 2, 2, 2);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("mnuMasComandos"));
  // Filling the menu just before it opens means relayout() need not keep it up to date.
  connect(menu_, &QMenu::aboutToShow, this, &TopBar::rebuildMenu);
  overflow_ = new QToolButton(this);
  overflow_->setObjectName(QStringLiteral("btnMasComandos"));
  overflow_->setText(QStringLiteral("\u203a\u203a"));
  overflow_->setToolTip(QStringLiteral("Más comandos"));
  overflow_->setAutoRaise(true);
  overflow_->setPopupMode(QToolButton::InstantPopup);
  overflow_->setMenu(menu_);
  // An explicit hide keeps Qt from showing the button along with the bar; from here on relayout()
  // decides.
  overflow_->hide();
}

void TopBar::addCommand(QAbstractButton* button) { add(button, true, false, 0); }

void TopBar::addWidget(QWidget* widget, int stretch) { add(widget, false, false, stretch); }

void TopBar::addSeparator() {
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  add(line, false, true, 0);
}

// The single way in for items. The event filter is what later tells the bar that the window showed
// or hid this widget. A new child is stacked above its siblings, so the overflow button is raised
// again each time.
void TopBar::add(QWidget* widget, bool command, bool separator, int stretch) {
  if (widget->parentWidget() != this) widget->setParent(this);
  widget->installEventFilter(this);
  items_.push_back({widget, command, separator, stretch});
  overflow_->raise();
  relayout();
  updateGeometry();
}

// A destroyed widget leaves a null QPointer behind in items_, so it is skipped here instead of
// being removed from the list.
bool TopBar::wanted(const Item& item) const { return item.widget && !hiddenByHand(item.widget); }

// The width relayout() grants before sharing out spare room. The pointer is not checked, so call
// it only for items that passed wanted().
int TopBar::itemWidth(const Item& item) const {
  QWidget* w = item.widget;
  // A widget that takes the room left needs only its own minimum: a long
  // text in it (the name of the record loaded) never pushes a command out.
  if (item.stretch > 0) return w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
  return std::max(w->sizeHint().width(), w->minimumWidth());
}

// Items the bar has hidden count too, so the bar goes on asking for the room to show them all.
// Three items of 50, 60 and 30 with margins of 2 give 140 + 2 * 4 + 4 = 152. The overflow button's
// height is included even while it is hidden, so its appearance does not change the bar's height.
QSize TopBar::sizeHint() const {
  int width = 0;
  int height = overflow_->sizeHint().height();
  int count = 0;
  for (const Item& item : items_) {
    if (!wanted(item)) continue;
    width += std::max(item.widget->sizeHint().width(), item.widget->minimumWidth());
    height = std::max(height, item.widget->sizeHint().height());
    ++count;
  }
  if (count > 1) width += kSpacing * (count - 1);
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize TopBar::minimumSizeHint() const {
  // Everything but the overflow button may go into its menu.
  const QMargins m = contentsMargins();
  return {overflow_->sizeHint().width() + m.left() + m.right(), sizeHint().height()};
}

void TopBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void TopBar::actionAdded(QAction* action) {
  if (action->isSeparator()) return addSeparator();
  auto* button = new QToolButton(this);
  // The default action keeps the button's text and state in step with the action, and
  // rebuildMenu() later puts that same action in the menu.
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  addCommand(button);
}

bool TopBar::event(QEvent* event) {
  if (event->type() == QEvent::ActionAdded) actionAdded(static_cast<QActionEvent*>(event)->action());
  // With no QLayout installed, Qt posts this event to the bar when a child's size hint changes,
  // for example after a new text.
  if (event->type() == QEvent::LayoutRequest) {
    relayout();
    updateGeometry();
  }
  return QWidget::event(event);
}

bool TopBar::eventFilter(QObject* watched, QEvent* event) {
  // These two events tell of the item's own showing or hiding, not of the bar's. The laying_ test
  // leaves out those that relayout() itself causes.
  if (!laying_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    // The window showed or hid one of its commands: the bar is laid anew.
    relayout();
    updateGeometry();
  }
  return QWidget::eventFilter(watched, event);
}

// Works in three passes: collect the items the window wants, cut the run where room ends, then
// apply visibility and geometry. laying_ stops the calls that come back through eventFilter() or
// event() meanwhile.
void TopBar::relayout() {
  if (laying_) return;
  laying_ = true;
  const QRect area = contentsRect();
  std::vector<int> candidates;
  int total = 0;
  for (int i = 0; i < items_.size(); ++i) {
    if (!wanted(items_[i])) {
      // The window has hidden this item itself, so the bar gives up its claim and will not show it
      // again on its own.
      hiddenByBar_.remove(items_[i].widget);
      continue;
    }
    total += (candidates.empty() ? 0 : kSpacing) + itemWidth(items_[i]);
    candidates.push_back(i);
  }
  const bool overflowing = total > area.width();
  // The button's room is set aside only when something is left out. With an area of 190, a button
  // of 24 and items of 80, 60 and 50, the total is 198, so the limit becomes 190 - 24 - 4 = 162;
  // the first two use 144 and the third goes to the menu.
  const int limit = overflowing ? area.width() - overflow_->sizeHint().width() - kSpacing : area.width();

  // The items that fit, in order; the first that does not ends the run.
  std::vector<int> shown;
  int used = 0;
  for (int i : candidates) {
    const int need = used + (shown.empty() ? 0 : kSpacing) + itemWidth(items_[i]);
    if (need > limit) break;
    shown.push_back(i);
    used = need;
  }
  // A separator with nothing after it is dropped, and its width and gap return to the spare room.
  while (!shown.empty() && items_[shown.back()].separator) {
    used -= itemWidth(items_[shown.back()]) + (shown.size() > 1 ? kSpacing : 0);
    shown.pop_back();
  }
  int stretches = 0;
  for (int i : shown) stretches += items_[i].stretch;
  int extra = std::max(0, limit - used);

  for (int i : candidates) {
    QWidget* w = items_[i].widget;
    const bool show = std::find(shown.begin(), shown.end(), i) != shown.end();
    // Only an item the bar hid is shown again, and one already hidden by it is left alone, so
    // repeated layouts cause no needless show or hide events.
    if (show && hiddenByBar_.contains(w)) {
      hiddenByBar_.remove(w);
      setShown(w, true);
    } else if (!show && !hiddenByBar_.contains(w)) {
      hiddenByBar_.insert(w);
      setShown(w, false);
    }
  }
  int x = area.left();
  for (int i : shown) {
    const Item& item = items_[i];
    int width = itemWidth(item);
    if (item.stretch > 0 && stretches > 0) {
      // Dividing what is left by the stretches left gives the rounding remainder to the last item:
      // 100 over stretches 1 and 2 gives 33, then 67 * 2 / 2 = 67.
      const int share = extra * item.stretch / stretches;
      width += share;
      extra -= share;
      stretches -= item.stretch;
    }
    const int height = item.stretch > 0 || item.separator
                           ? area.height()
                           : std::min(area.height(), item.widget->sizeHint().height());
    item.widget->setGeometry(x, area.top() + (area.height() - height) / 2, width, height);
    x += width + kSpacing;
  }
  overflow_->setVisible(overflowing);
  if (overflowing) {
    const QSize s = overflow_->sizeHint();
    const int height = std::min(area.height(), s.height());
    // QRect::right() is left + width - 1, hence the + 1 to align the button with the edge.
    overflow_->setGeometry(area.right() + 1 - s.width(), area.top() + (area.height() - height) / 2, s.width(), height);
  }
  laying_ = false;
}

QList<QAbstractButton*> TopBar::commands() const {
  QList<QAbstractButton*> all;
  for (const Item& item : items_)
    if (item.command && item.widget)
      if (auto* button = qobject_cast<QAbstractButton*>(item.widget.data())) all << button;
  return all;
}

QList<QAbstractButton*> TopBar::hiddenCommands() const {
  QList<QAbstractButton*> hidden;
  for (const Item& item : items_)
    if (item.command && wanted(item) && hiddenByBar_.contains(item.widget))
      if (auto* button = qobject_cast<QAbstractButton*>(item.widget.data())) hidden << button;
  return hidden;
}

QMenu* TopBar::overflowMenu() {
  rebuildMenu();
  return menu_;
}

void TopBar::rebuildMenu() {
  // The actions made for plain buttons belong to the menu: clear() frees them.
  menu_->clear();
  for (QAbstractButton* button : hiddenCommands()) {
    auto* tool = qobject_cast<QToolButton*>(button);
    if (tool && tool->defaultAction()) {
      // The action is shared, not owned by the menu, so clear() only takes it out.
      menu_->addAction(tool->defaultAction());
      continue;
    }
    if (tool && tool->menu()) {
      QMenu* sub = tool->menu();
      // The title and icon are set on the button's own drop-down and stay there, so they are
      // filled in only where it has none.
      if (sub->title().isEmpty()) sub->setTitle(commandText(*tool));
      if (sub->icon().isNull()) sub->setIcon(tool->icon());
      menu_->addMenu(sub);
      continue;
    }
    auto* action = new QAction(button->icon(), commandText(*button), menu_);
    action->setObjectName(button->objectName());
    action->setToolTip(button->toolTip());
    action->setEnabled(button->isEnabled());
    if (button->isCheckable()) {
      action->setCheckable(true);
      action->setChecked(button->isChecked());
    }
    QPointer<QAbstractButton> target(button);
    // click() goes through the button, so its own handlers run and a checkable one toggles. With
    // the button as context, the connection ends when the button is destroyed.
    connect(action, &QAction::triggered, button, [target] {
      if (target) target->click();
    });
    menu_->addAction(action);
  }
}

}  // namespace velora::ui
