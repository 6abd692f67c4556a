// The pieces every window is built from: the top bar and its overflow menu,
// the drop-down placement, the date box, the pick-list keys and the
// programs' own locale.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/HandOff.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/PickListDialog.h"
#include "platform/widgets/TopBar.h"
#include "testing/DialogScript.h"
#include "testing/QtPrinters.h"

namespace {
using velora::ui::DateEdit;
using velora::ui::TopBar;

// --- Drop-down placement -----------------------------------------------------

TEST(DropDown, StaysInsideTheAvailableArea) {
  const QRect screen(0, 0, 1024, 740);  // a 1024x768 screen less its panel
  const QSize list(300, 400);
  struct Case {
    const char* what;
    QRect anchor;
    QPoint expected;
  } cases[] = {
      {"room below and to the right: below the button", {100, 100, 24, 24}, {101, 124}},
      {"at the right edge: moved left", {1000, 100, 24, 24}, {724, 124}},
      {"at the bottom: above the button", {100, 600, 24, 24}, {101, 200}},
      {"bottom right corner: above and left", {1000, 700, 24, 24}, {724, 300}},
      {"no room above or below: as low as fits", {100, 300, 24, 24}, {101, 324}},
  };
  for (const Case& c : cases) {
    // x is one past the anchor's left edge, or 1024 - 300 = 724 when the list would pass the right
    // edge. y is the anchor's bottom, 100 + 24 = 124; with the anchor at 600 the list would end at
    // 1024, past 740, so it goes above, at 600 - 400 = 200.
    const QPoint p = velora::ui::dropDownPosition(c.anchor, list, screen);
    EXPECT_EQ(p, c.expected) << c.what;
    EXPECT_TRUE(screen.contains(QRect(p, list))) << c.what;
  }
  // Taller than the screen: from its top.
  EXPECT_EQ(velora::ui::dropDownPosition({100, 300, 24, 24}, {300, 900}, screen).y(), 0);
}

TEST(DropDown, AShownDialogIsKeptOnItsScreen) {
  QWidget host;
  host.resize(200, 100);
  // Shown before it is moved: the width of the frame, which the move below takes off, is known
  // only once the window has one.
  host.show();
  const QRect available = host.screen()->availableGeometry();
  auto* button = new QToolButton(&host);
  button->setGeometry(0, 0, 24, 24);
  // The host's right edge at the screen's right edge.
  host.move(available.right() - host.width() + 1 - (host.frameGeometry().width() - host.width()), available.top());
  // With the button in the host's last 24 pixels, a list 320 wide opened at its left edge would
  // run off the screen and has to shift.
  button->move(host.width() - 24, 0);
  QDialog list;
  list.resize(320, 240);
  // Called before show, when the list has just the size that resize gave it.
  velora::ui::placeBelow(list, *button);
  list.show();
  // frameGeometry includes the window's frame, so the border has to stay on the screen as well,
  // not just the contents.
  EXPECT_LE(list.frameGeometry().right(), available.right());
  EXPECT_GE(list.frameGeometry().left(), available.left());
}

// --- Top bar -------------------------------------------------------------------

struct Bar {
  // Parent of the bar, the buttons, the label and the check box, which are deleted with it. The
  // other members only point at them.
  QWidget window;
  TopBar* bar;
  // In the order they are added, because the tests index them: 0 to 2 are the short commands, 3
  // and 4 the long ones, 5 the icon-only one.
  QList<QToolButton*> buttons;
  QCheckBox* sel;
  QLabel* name;
  Bar() {
    bar = new TopBar(&window);
    for (const char* text : {"Nuevo", "Guardar", "Suprimir"}) buttons << button(text);
    for (QToolButton* b : buttons) bar->addCommand(b);
    bar->addSeparator();
    name = new QLabel(QStringLiteral("  12 | Juan Pérez López"), &window);
    // The name may give up room to the commands, but not below 120 pixels. With its stretch of 1
    // it also takes the room left over, which the wide-window test measures against this number.
    name->setMinimumWidth(120);
    bar->addWidget(name, 1);
    for (const char* text : {"Enrol desde Lector de Huella USB", "Filtrar por Empleado"}) {
      buttons << button(text);
      bar->addCommand(buttons.back());
    }
    // An icon-only command goes into the menu under its hint.
    buttons << button("");
    buttons.back()->setToolTip(QStringLiteral("Refrescar"));
    bar->addCommand(buttons.back());
    sel = new QCheckBox(QStringLiteral("Sel"), &window);
    sel->setObjectName(QStringLiteral("chkSel"));
    bar->addCommand(sel);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(bar);
    layout->addStretch(1);
  }
  // The object name repeats the text so that a failed check can say which button it was about.
  QToolButton* button(const char* text) {
    auto* b = new QToolButton(&window);
    b->setText(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(text));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  }
  // Pending events are run before returning, so that the layout has settled when a test asks what
  // is visible.
  void width(int w) {
    window.resize(w, 80);
    window.show();
    QApplication::processEvents();
  }
  // Asks the bar for its menu on each call. The test that hides a command relies on this: it
  // expects the new list with no events run in between.
  QStringList menuTexts() {
    QStringList texts;
    for (QAction* a : bar->overflowMenu()->actions()) texts << a->text();
    return texts;
  }
  // Matches the whole text and gives null when the menu has no such entry. The search is repeated
  // on each call, so a check made after a trigger reads the menu as it stands then.
  QAction* menuAction(const QString& text) {
    for (QAction* a : bar->overflowMenu()->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
};

// A command is either on the bar or in the menu: when all of them fit, the menu has to be empty
// and its button hidden.
TEST(TopBar, AWideWindowShowsEveryCommandAndNoOverflow) {
  Bar b;
  b.width(1400);
  for (QToolButton* button : b.buttons) EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
  EXPECT_TRUE(b.sel->isVisible());
  EXPECT_FALSE(b.bar->overflowButton()->isVisible());
  EXPECT_TRUE(b.bar->overflowMenu()->actions().isEmpty());
  // The name takes the room the commands leave.
  EXPECT_GT(b.name->width(), 120);
}

TEST(TopBar, ANarrowWindowOffersTheCommandsThatDoNotFitInTheOverflowMenu) {
  Bar b;
  b.width(420);
  // An assert, because the checks of the menu below mean nothing if all the commands fit at 420
  // pixels.
  ASSERT_TRUE(b.bar->overflowButton()->isVisible());
  EXPECT_EQ(b.bar->overflowButton()->text(), QStringLiteral("››"));
  EXPECT_LE(b.bar->overflowButton()->geometry().right(), b.bar->width());
  // The commands are cut from the end; the visible ones fit the bar.
  EXPECT_TRUE(b.buttons[0]->isVisible());
  // The whole list, in the order of the bar. The icon-only button appears under its tool tip and
  // the check box under its text; the name went in through addWidget, not addCommand, and is not
  // offered.
  EXPECT_EQ(b.menuTexts(), (QStringList{"Enrol desde Lector de Huella USB", "Filtrar por Empleado", "Refrescar", "Sel"}));
  // Buttons that went into the menu are skipped, since their geometry says nothing about the bar.
  for (QToolButton* button : b.buttons) {
    if (button->isVisible()) {
      EXPECT_LE(button->geometry().right(), b.bar->overflowButton()->x());
    }
  }

  // Each one works from the menu as from the bar.
  QSignalSpy filtrar(b.buttons[4], &QToolButton::clicked);
  b.menuAction("Filtrar por Empleado")->trigger();
  // The spy listens to the button itself, so a count of 1 shows that the menu entry clicks the
  // real command, and just once.
  EXPECT_EQ(filtrar.count(), 1);
  QSignalSpy refrescar(b.buttons[5], &QToolButton::clicked);
  b.menuAction("Refrescar")->trigger();
  EXPECT_EQ(refrescar.count(), 1);
  // The entry for a check box has to be checkable and start with the state of the box. Triggering
  // it must change the box, and the menu is then read again to see the new state.
  QAction* sel = b.menuAction("Sel");
  ASSERT_TRUE(sel->isCheckable());
  EXPECT_FALSE(sel->isChecked());
  sel->trigger();
  EXPECT_TRUE(b.sel->isChecked());
  EXPECT_TRUE(b.menuAction("Sel")->isChecked());  // the menu shows the box as it stands

  // Wide again: everything back on the bar.
  b.width(1400);
  EXPECT_FALSE(b.bar->overflowButton()->isVisible());
  for (QToolButton* button : b.buttons) EXPECT_TRUE(button->isVisible());
}

TEST(TopBar, ACommandTheWindowHidesIsNeitherShownNorOffered) {
  Bar b;
  b.width(420);
  // At this width the command is already in the overflow menu, so being hidden by the window has
  // to be told apart from not fitting. It must leave the menu, and stay off the bar when there is
  // room again, until the window shows it.
  b.buttons[4]->hide();  // "Filtrar por Empleado"
  EXPECT_FALSE(b.menuTexts().contains("Filtrar por Empleado"));
  b.width(1400);
  EXPECT_FALSE(b.buttons[4]->isVisible());
  EXPECT_TRUE(b.buttons[5]->isVisible());
  b.buttons[4]->show();
  QApplication::processEvents();
  EXPECT_TRUE(b.buttons[4]->isVisible());
}

TEST(TopBar, AToolButtonsMenuBecomesASubmenu) {
  QWidget window;
  auto* bar = new TopBar(&window);
  auto* wide = new QToolButton(&window);
  // Sixty characters in a window 200 pixels wide leave no room for the next command, which
  // therefore has to overflow.
  wide->setText(QString(60, QLatin1Char('x')));
  bar->addCommand(wide);
  auto* print = new QToolButton(&window);
  print->setText(QStringLiteral("Imprimir"));
  auto* menu = new QMenu(print);
  QAction* diseñar = menu->addAction(QStringLiteral("Diseñar"));
  print->setMenu(menu);
  bar->addCommand(print);
  window.resize(200, 60);
  // This window has no layout, so nothing else would give the bar its size.
  bar->resize(200, bar->sizeHint().height());
  window.show();
  QApplication::processEvents();
  QMenu* overflow = bar->overflowMenu();
  ASSERT_FALSE(overflow->actions().isEmpty());
  // Commands are cut from the end and "Imprimir" was added last, so it is the last entry.
  QAction* last = overflow->actions().back();
  // The same QMenu object, not a copy of it, so what the button's owner adds or connects there
  // also holds in the overflow menu.
  ASSERT_EQ(last->menu(), menu);
  EXPECT_EQ(last->text(), QStringLiteral("Imprimir"));
  EXPECT_TRUE(last->menu()->actions().contains(diseñar));
}

// --- Date box ----------------------------------------------------------------------

TEST(DateEdit, ReadsDatesAsPeopleTypeThem) {
  struct Case {
    const char* typed;
    QDate expected;  // invalid: refused
  } cases[] = {
      {"10/03/2020", {2020, 3, 10}}, {"1/3/2020", {2020, 3, 1}},   {"01/3/2020", {2020, 3, 1}},
      {"1-3-2020", {2020, 3, 1}},    {"1.3.2020", {2020, 3, 1}},   {"01032020", {2020, 3, 1}},
      {"29/02/2020", {2020, 2, 29}}, {"31/02/2020", {}},           {"29/02/2019", {}},
      {"0/3/2020", {}},              {"1/13/2020", {}},            {"1/3/20", {}},
      {"", {}},                      {"10/03", {}},
  };
  for (const Case& c : cases) {
    // The day comes first, then the month, separated by "/", "-" or ".", or all run together in
    // eight digits: "01032020" is 1 March 2020. The year needs its four digits, so "1/3/20" is
    // refused. A day the month does not have is refused too, not moved to a near one.
    const auto parsed = velora::ui::parseTypedDate(QString::fromLatin1(c.typed));
    if (c.expected.isValid()) {
      ASSERT_TRUE(parsed.has_value()) << c.typed;
      EXPECT_EQ(*parsed, c.expected) << c.typed;
    } else {
      // A refusal has to be an empty optional; an optional holding an invalid date would fail
      // here.
      EXPECT_FALSE(parsed.has_value()) << c.typed;
    }
  }
}

TEST(DateEdit, TheWholeTypedDateIsTakenOnEnterAndFocusOut) {
  velora::testing::DialogScript dialogs;
  QWidget window;
  auto* edit = new DateEdit(&window);
  auto* other = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(edit);
  layout->addWidget(other);
  edit->setDate({2024, 5, 20});
  window.show();
  // The box takes the focus only in an active window, and the selection checked below comes with
  // the focus.
  QApplication::setActiveWindow(&window);
  // Created after setDate, so the starting date is not among the counted changes.
  QSignalSpy changed(edit, &DateEdit::dateChanged);

  // Reached by Tab, the whole date is selected: typing replaces all of it.
  edit->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(edit->selectedText(), QStringLiteral("20/05/2024"));
  QTest::keyClicks(edit, "1/3/2020");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->date(), QDate(2020, 3, 1));
  EXPECT_EQ(edit->text(), QStringLiteral("01/03/2020"));
  // One signal for eight typed keys and Return: the half-typed text in between is not reported as
  // a date.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toDate(), QDate(2020, 3, 1));

  // Leaving the box reads it too.
  edit->selectAll();
  QTest::keyClicks(edit, "10/03/2020");
  // No Return is sent, so the loss of focus alone has to commit the text.
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->date(), QDate(2020, 3, 10));
  EXPECT_TRUE(dialogs.messages.empty());

  // Letters never get in.
  edit->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The whole date was selected when the focus came back, so a letter let through would have
  // replaced all of it.
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->text(), QStringLiteral("10/03/2020"));
}

TEST(DateEdit, AnImpossibleDateIsRefusedWithAMessageAndTheDateStays) {
  velora::testing::DialogScript dialogs;
  DateEdit edit;
  edit.setDate({2024, 5, 20});
  edit.show();
  QSignalSpy changed(&edit, &DateEdit::dateChanged);
  edit.selectAll();
  QTest::keyClicks(&edit, "31/02/2020");
  // Refusing means three things together: the held date stays, the text goes back to it, and no
  // dateChanged is sent.
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.date(), QDate(2024, 5, 20));
  EXPECT_EQ(edit.text(), QStringLiteral("20/05/2024"));
  EXPECT_EQ(changed.count(), 0);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The message has to quote the typed text, because the box already shows the old date again.
  EXPECT_TRUE(dialogs.messages[0].text.contains("31/02/2020"));
}

TEST(DateEdit, ArrowsMoveOneDayAndTheCalendarPicks) {
  velora::testing::DialogScript dialogs;
  DateEdit edit;
  edit.setDate({2024, 2, 28});
  edit.show();
  // 2024 is a leap year: two steps up from 28 February pass the 29th and reach 1 March, and one
  // step down returns to the 29th.
  QTest::keyClick(&edit, Qt::Key_Up);
  QTest::keyClick(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.date(), QDate(2024, 3, 1));
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.date(), QDate(2024, 2, 29));

  edit.showCalendar();
  QCalendarWidget* calendar = edit.calendar();
  ASSERT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 29));
  // Emitted by hand in place of a mouse click, which would need the position of the day's cell.
  // The box has to take the day and close the calendar.
  emit calendar->clicked(QDate(2024, 2, 14));
  EXPECT_EQ(edit.date(), QDate(2024, 2, 14));
  EXPECT_FALSE(calendar->isVisible());
}

TEST(DateEdit, AnEmptyBoxHoldsNoDateAndItsCalendarOpensOnToday) {
  velora::testing::DialogScript dialogs;
  // Fixes today at 12 June 2024, so the day the calendar opens on does not depend on when the test
  // runs.
  velora::testing::FixedNow hoy(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
  DateEdit edit;
  // Has to come before setDate({}): a box without this permission keeps its old date, as the one
  // called required shows below.
  edit.setEmptyAllowed(true);
  edit.setDate({});
  EXPECT_TRUE(edit.date().isNull());
  EXPECT_TRUE(edit.text().isEmpty());
  edit.show();
  edit.showCalendar();
  EXPECT_EQ(edit.calendar()->selectedDate(), QDate(2024, 6, 12));
  EXPECT_TRUE(edit.date().isNull());  // opening it picks nothing
  emit edit.calendar()->clicked(QDate(2024, 6, 3));
  EXPECT_EQ(edit.date(), QDate(2024, 6, 3));

  // Erased, the date is gone again without a message; a box that must hold
  // a date refuses the empty text.
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Delete);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_TRUE(edit.date().isNull());
  EXPECT_TRUE(dialogs.messages.empty());
  // setEmptyAllowed is not called here, so both setDate({}) and the erased text leave 3 June in
  // place.
  DateEdit required;
  required.setDate({2024, 6, 3});
  required.setDate({});
  EXPECT_EQ(required.date(), QDate(2024, 6, 3));
  required.show();
  required.selectAll();
  QTest::keyClick(&required, Qt::Key_Delete);
  QTest::keyClick(&required, Qt::Key_Return);
  EXPECT_EQ(required.date(), QDate(2024, 6, 3));
  // Counts the whole test: the box that may be empty gave no message, and the two refusals of the
  // other gave one between them.
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST(TimeEdit, ReadsTimesAsPeopleTypeThem) {
  struct Case {
    const char* typed;
    QTime expected;  // invalid: refused
  } cases[] = {
      {"07:55", {7, 55}}, {"7:55", {7, 55}}, {"0755", {7, 55}}, {"7:5", {7, 5}},   {"7:", {7, 0}},
      {"7", {7, 0}},      {"23:59", {23, 59}}, {"00:00", {0, 0}}, {"24:00", {}},    {"07:60", {}},
      {"755", {}},        {"", {}},           {":", {}},         {"ab:cd", {}},
  };
  for (const Case& c : cases) {
    // With a colon the missing digits count as zero: "7:5" is 07:05 and "7:" is 07:00. Without
    // one, a single digit is the hour and four digits are hour and minute, while three, as in
    // "755", are refused.
    const auto parsed = velora::ui::parseTypedTime(QString::fromLatin1(c.typed));
    // QTime(0, 0) is valid and QTime() is not, so midnight is not mistaken for a refusal.
    if (c.expected.isValid()) {
      ASSERT_TRUE(parsed.has_value()) << c.typed;
      EXPECT_EQ(*parsed, c.expected) << c.typed;
    } else {
      EXPECT_FALSE(parsed.has_value()) << c.typed;
    }
  }
}

// However the box got the focus, what the clerk types replaces the value; an
// impossible value is refused with a message and the old one stays.
TEST(TypedBoxes, TypedDigitsReplaceTheValueHoweverTheBoxGotTheFocus) {
  enum class Focus { Click, Tab, SelectAll };
  struct Case {
    const char* what;
    // Picks the box under test: a TimeEdit starting at 14:30 when true, a DateEdit starting at
    // 20/05/2024 when false. The refused cases expect to see these starting values again.
    bool time;
    Focus focus;
    const char* typed;
    const char* shown;  // after Tab out
    bool refused;
  } cases[] = {
      {"date: click, then type", false, Focus::Click, "16032021", "16/03/2021", false},
      {"date: Tab, then type", false, Focus::Tab, "16/03/2021", "16/03/2021", false},
      {"date: select all, then type", false, Focus::SelectAll, "1/3/2021", "01/03/2021", false},
      {"date: impossible", false, Focus::Click, "31022021", "20/05/2024", true},
      {"time: click, then type", true, Focus::Click, "0755", "07:55", false},
      {"time: Tab, then type", true, Focus::Tab, "0755", "07:55", false},
      {"time: select all, then type", true, Focus::SelectAll, "07:55", "07:55", false},
      {"time: the hour alone", true, Focus::Click, "7", "07:00", false},
      {"time: impossible", true, Focus::Click, "2575", "14:30", true},
  };
  for (const Case& c : cases) {
    // New for each case, so the number of messages below belongs to this case alone.
    velora::testing::DialogScript dialogs;
    QWidget window;
    auto* before = new QLineEdit(&window);
    // The common base of both boxes, so that the steps after the set-up are the same for dates and
    // times.
    velora::ui::TypedBox* box = nullptr;
    if (c.time) {
      auto* t = new velora::ui::TimeEdit(&window);
      t->setTime({14, 30});
      box = t;
    } else {
      auto* d = new DateEdit(&window);
      d->setDate({2024, 5, 20});
      box = d;
    }
    // Qt's Tab order follows the order of creation: before, box, after. Creating this one earlier
    // would change where Tab leads, both into the box and out of it.
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
      layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    switch (c.focus) {
      // The click puts the cursor inside the text, not at an end, and the typed digits still have
      // to replace the whole value instead of being inserted there.
      case Focus::Click:
        // A click in the middle of the value.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 4, box->height() / 2));
        break;
      case Focus::Tab:
        before->setFocus();
        // Sent to the neighbour that has the focus, so the box is reached by a real Tab and not by
        // a call to setFocus.
        QTest::keyClick(before, Qt::Key_Tab);
        break;
      case Focus::SelectAll:
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 4, box->height() / 2));
        // The click gives the focus and Ctrl+A then selects, so here the selection is the user's
        // own and must be respected as well.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        break;
    }
    QApplication::processEvents();
    // QTest delivers keys to the widget it is given whether or not that has the focus, so without
    // this check a case could pass without testing the way in.
    ASSERT_TRUE(box->hasFocus()) << c.what;
    QTest::keyClicks(box, c.typed);
    // Tab moves on to the field after the box, and leaving is what makes the box read its text.
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.what;
    EXPECT_EQ(dialogs.messages.size(), c.refused ? 1u : 0u) << c.what;
    if (c.refused && !dialogs.messages.empty()) {
      // The message has to speak of the right kind of value: "hora" for a time, "fecha" for a
      // date.
      EXPECT_TRUE(dialogs.messages[0].text.contains(c.time ? "hora" : "fecha")) << c.what;
    }
  }
}

// "Guardar" in a top bar takes no focus: its click still sees the date just
// typed, and does not act on one the box refuses.
// A key edit showing 0 ("none") takes the key typed after a click wherever
// the cursor landed; a real number is edited where the cursor is.
TEST(TypedBoxes, AKeyTypedOverTheZeroOfAKeyEditReplacesIt) {
  struct Case {
    int held;
    bool cursorAtStart;
    const char* typed;
    int value;
  } cases[] = {
      {0, true, "1", 1}, {0, false, "12", 12}, {0, true, "-3", -3}, {4, true, "1", 14}, {4, false, "0", 40},
  };
  for (const Case& c : cases) {
    QWidget window;
    auto* edit = new velora::ui::IntegerEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    edit->setValue(c.held);
    window.show();
    QApplication::setActiveWindow(&window);
    // Right-aligned: a click at the left edge puts the cursor before the value.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(c.cursorAtStart ? 3 : edit->width() - 3, edit->height() / 2));
    // Sets the cursor outright after the click, so the cases at the start do not depend on the
    // width of the font.
    if (c.cursorAtStart) edit->setCursorPosition(0);
    QTest::keyClicks(edit, c.typed);
    // A held 0 is replaced whole wherever the cursor is, so "12" gives 12 and not 120 or 12 with a
    // leading zero. A held 4 is edited in place: "1" typed before it gives 14, "0" typed after it
    // gives 40.
    EXPECT_EQ(edit->value(), c.value) << c.held << " " << c.typed;
  }
}

TEST(TypedBoxes, AClickOnAButtonThatTakesNoFocusReadsTheBoxFirst) {
  velora::testing::DialogScript dialogs;
  QWidget window;
  auto* edit = new DateEdit(&window);
  edit->setDate({2024, 5, 20});
  auto* guardar = new QToolButton(&window);
  guardar->setText(QStringLiteral("Guardar"));
  QList<QDate> saved;
  // Reads the date while the click is being handled. If the box took its text any later, the list
  // would hold 20 May 2024 instead of the typed date.
  QObject::connect(guardar, &QToolButton::clicked, [&] { saved << edit->date(); });
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(edit);
  layout->addWidget(guardar);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(edit, "16032021");
  // A QToolButton takes the focus by Tab but not by a click, so the box gets no focus-out here and
  // has to be read by some other way before the slot runs.
  QTest::mouseClick(guardar, Qt::LeftButton);
  EXPECT_EQ(saved, QList<QDate>{QDate(2021, 3, 16)});
  EXPECT_TRUE(edit->hasFocus());
  QTest::keyClicks(edit, "31022021");
  QTest::mouseClick(guardar, Qt::LeftButton);
  // The click itself has to be swallowed. Keeping the old date would not be enough, since the slot
  // would then save 16 March a second time.
  EXPECT_EQ(saved.size(), 1);  // refused: nothing saved
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(edit->date(), QDate(2021, 3, 16));
}

TEST(TimeEdit, ArrowsMoveTheHourOrAMinuteAndEditingInPlaceStillWorks) {
  velora::testing::DialogScript dialogs;
  velora::ui::TimeEdit edit;
  edit.setTime({23, 59});
  edit.show();
  QSignalSpy changed(&edit, &velora::ui::TimeEdit::timeChanged);
  // The cursor decides what an arrow moves. Position 4 of "23:59" is in the minutes, so one step
  // up passes midnight to 00:00. Position 1 is in the hour, so one step down from 00:00 gives
  // 23:00.
  edit.setCursorPosition(4);
  QTest::keyClick(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.time(), QTime(0, 0));  // round the clock
  edit.setCursorPosition(1);
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.time(), QTime(23, 0));
  EXPECT_EQ(changed.count(), 2);
  // Moving the caret first edits in place: only the minutes change.
  edit.setFocus();
  // End drops any selection, so the two Backspaces take just the "00" and leave "23:", which "45"
  // completes.
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, "45");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.time(), QTime(23, 45));
  EXPECT_TRUE(dialogs.messages.empty());
}

// --- Locale --------------------------------------------------------------------------

TEST(Locale, SpanishOfMexicoWhateverTheMachineUnlessTheSettingsSayOtherwise) {
  QTemporaryDir folder;
  const QString ini = folder.filePath("Velora.ini");
  EXPECT_EQ(velora::ui::programLocale(ini), QLocale(QLocale::Spanish, QLocale::Mexico));  // no file
  struct Case {
    const char* value;
    QLocale expected;
  } cases[] = {
      {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
      {"  es_ES ", QLocale(QLocale::Spanish, QLocale::Spain)},
      {"", QLocale(QLocale::Spanish, QLocale::Mexico)},
      {"xx_YY", QLocale(QLocale::Spanish, QLocale::Mexico)},
  };
  for (const Case& c : cases) {
    // Truncated for each case, so nothing of a longer value from the case before stays in the
    // file.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[Velora]\r\nSkin=Blue\r\nLocale=") + c.value + "\r\n");
    f.close();
    // Spaces around the value do not count. An empty value or a name that is no locale, such as
    // "xx_YY", falls back to the same locale as a missing file.
    EXPECT_EQ(velora::ui::programLocale(ini), c.expected) << c.value;
  }
}

TEST(Locale, CalendarsMonthNamesAndStandardButtonsAreSpanish) {
  // The test program starts as the programs do; this test also runs under
  // an English machine locale (see the test's environment).
  velora::testing::DialogScript dialogs;
  // QLocale() is the default set for the whole program, not the machine's own locale, which would
  // be QLocale::system().
  EXPECT_EQ(QLocale().language(), QLocale::Spanish);
  EXPECT_EQ(QLocale().territory(), QLocale::Mexico);
  EXPECT_EQ(QLocale().monthName(3), QStringLiteral("marzo"));
  EXPECT_EQ(QLocale().dayName(1), QStringLiteral("lunes"));

  DateEdit edit;
  edit.setDate({2020, 3, 10});
  edit.show();
  edit.showCalendar();
  // An object name internal to Qt, since the calendar has no public access to its month button.
  // Should a Qt version rename it, the assert below stops the test before the null pointer is
  // used.
  auto* month = edit.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text(), QStringLiteral("marzo"));

  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  // The "&" marks the shortcut letter, and its place depends on the translation, so it is removed
  // and only the word is compared.
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Sí"));
}

// --- Pick lists ----------------------------------------------------------------------

class Lista : public velora::ui::PickListDialog {
 public:
  // Rows are in place and the first one is current before the grid is handed to setPickGrid. The
  // keys 14 and 20 are there so that typing "1" or "2" matches two rows and the order decides.
  Lista() {
    grid = new velora::grid::Grid(this);
    grid->model().setFields({"Clave", "Descripción"});
    grid->setColumns({{"Clave", "Clave"}, {"Descripción", "Descripción"}});
    std::vector<velora::grid::GridModel::Row> rows;
    for (const auto& [clave, texto] : std::initializer_list<std::pair<int, const char*>>{
             {1, "Administración"}, {2, "Ventas"}, {3, "Vigilancia"}, {14, "Ventas Norte"}, {20, "Almacén"}})
      rows.push_back({{clave, QString::fromUtf8(texto)}, {}, {}});
    grid->model().setRows(std::move(rows));
    grid->setFocusedRecord(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    setPickGrid(grid);
  }
  // Column 1 is "Descripción", the second field set in the constructor.
  QString focused() const {
    return grid->model().value(grid->focusedRecord(), 1).toString();
  }
  // Only notes the choice and does not close the dialog, so one list can be picked from twice in a
  // test.
  void pick() override { picked << focused(); }
  velora::grid::Grid* grid;
  QStringList picked;
};

TEST(PickList, TypingMovesToTheFirstRowStartingWithWhatWasTyped) {
  Lista list;
  list.show();
  // Keys are sent to the table inside the grid, so the dialog has to catch them there.
  QTableView* view = list.grid->tableView();
  // Three descriptions start with "v"; the first in row order wins.
  QTest::keyClicks(view, "v");
  EXPECT_EQ(list.focused(), QStringLiteral("Ventas"));
  // No shown value starts with "i" alone, so reaching "Vigilancia" proves that the two letters
  // were joined.
  QTest::keyClicks(view, "i");  // "vi", typed at once
  EXPECT_EQ(list.focused(), QStringLiteral("Vigilancia"));
  EXPECT_TRUE(list.typeAhead("ventas n"));
  EXPECT_EQ(list.focused(), QStringLiteral("Ventas Norte"));
  EXPECT_TRUE(list.typeAhead("ALMACEN"));  // accents and case aside
  EXPECT_EQ(list.focused(), QStringLiteral("Almacén"));
  EXPECT_TRUE(list.typeAhead("administracion"));
  EXPECT_EQ(list.focused(), QStringLiteral("Administración"));
  EXPECT_EQ(velora::ui::searchText(QStringLiteral("Íñigo PEÑA Núñez")), QStringLiteral("inigo pena nunez"));
  // Both 1 and 14 start with "1", and the first row wins. In the same way "2" finds key 2 before
  // key 20.
  EXPECT_TRUE(list.typeAhead("1"));  // keys too, in any shown column
  EXPECT_EQ(list.focused(), QStringLiteral("Administración"));
  EXPECT_TRUE(list.typeAhead("2"));
  EXPECT_EQ(list.focused(), QStringLiteral("Ventas"));
  EXPECT_FALSE(list.typeAhead("zz"));
  EXPECT_EQ(list.focused(), QStringLiteral("Ventas"));  // no match: stays
  // All the moves above only changed the current row; none of them counts as a choice.
  EXPECT_TRUE(list.picked.isEmpty());
}

TEST(PickList, EnterPicksTheCurrentRowAndEscapeClosesWithoutPicking) {
  {
    Lista list;
    list.show();
    list.grid->setFocusedRecord(2);
    QTest::keyClick(list.grid->tableView(), Qt::Key_Return);
    EXPECT_EQ(list.picked, QStringList{"Vigilancia"});
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter, so both have
    // to be tried.
    QTest::keyClick(list.grid->tableView(), Qt::Key_Enter);
    EXPECT_EQ(list.picked.size(), 2);
  }
  {
    Lista list;
    list.show();
    QTest::keyClick(list.grid->tableView(), Qt::Key_Escape);
    EXPECT_TRUE(list.picked.isEmpty());
    // The result of a dialog is Rejected before it closes too, so it is the visibility check that
    // shows Escape closed it.
    EXPECT_EQ(list.result(), QDialog::Rejected);
    EXPECT_FALSE(list.isVisible());
  }
}

}  // namespace
