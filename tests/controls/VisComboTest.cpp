// The combo box: drop-down placement, the dimmed colour, and choosing with
// the mouse (selectable and dimmed items, clicks elsewhere, the button
// while open, the press that opened the list, Clear, an empty list).
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <string>

#include "controls/VisCombo.h"

namespace {

// Polls every 10 ms for up to 100 rounds, about a second, because the focus returns to the combo
// only after the closed list's window events have been processed; returns whether the widget has
// the focus at the end.
bool WaitForFocus(QWidget* w) {
  for (int i = 0; i < 100 && !w->hasFocus(); ++i) QTest::qWait(10);
  return w->hasFocus();
}

// One placement case: the combo's rect, the item count and drop-down count given to PlaceDropDown,
// and the rect and row count it must return.
struct PlaceCase {
  const char* name;
  TScreenRect combo;
  int items, dropDownCount;
  TScreenRect expected;
  int rows;
};

TEST(PlaceDropDown, BelowAboveOrShortened) {
  const TScreenRect area{0, 0, 800, 600};
  // Each expected height is 16 per row plus 4 (5 rows give 84, none gives 4). A list that fits
  // goes below; otherwise the larger side wins. A combo at 250 leaves 330 below and 250 above, so
  // 20 rows (324) go below. A combo at 400 leaves only 180 below, so 24 rows (388) go above,
  // starting at 12. A combo reaching 900 is moved left to 650 to end at 800.
  const PlaceCase cases[] = {
      {"fits below", {100, 100, 150, 20}, 10, 5, {100, 120, 150, 84}, 5},
      {"all items when the count is 0", {100, 100, 150, 20}, 7, 0, {100, 120, 150, 116}, 7},
      {"fewer items than the count", {100, 100, 150, 20}, 2, 5, {100, 120, 150, 36}, 2},
      {"empty list", {100, 100, 150, 20}, 0, 5, {100, 120, 150, 4}, 0},
      {"above when below is short", {100, 560, 150, 20}, 10, 5, {100, 476, 150, 84}, 5},
      {"shortened below", {100, 250, 150, 20}, 40, 0, {100, 270, 150, 324}, 20},
      {"shortened above", {100, 400, 150, 20}, 40, 0, {100, 12, 150, 388}, 24},
      {"kept on the screen at the right", {750, 100, 150, 20}, 1, 5, {650, 120, 150, 20}, 1},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDropDownPlace p = PlaceDropDown(c.combo, c.items, c.dropDownCount, area);
    EXPECT_EQ(p.rect, c.expected);
    EXPECT_EQ(p.rows, c.rows);
    // Whatever the case, the list must lie between the area's top and bottom.
    EXPECT_GE(p.rect.top, area.top);
    EXPECT_LE(p.rect.top + p.rect.height, area.top + area.height);
  }
  // An area that does not start at the screen's origin (a panel at the top).
  const TDropDownPlace p = PlaceDropDown({0, 60, 100, 20}, 10, 5, {0, 40, 800, 60});
  // The area spans 40 to 100 and the combo 60 to 80, leaving 20 on either side, room for one row
  // of 16 plus 4.
  EXPECT_GE(p.rect.top, 40);
  EXPECT_LE(p.rect.top + p.rect.height, 100);
}

TEST(VisCombo, DimmedColourHalvesAndSwapsRedAndBlue) {
  // 0x123456 halved byte by byte gives 09, 1A and 2B, and the outer bytes trade places: 0x2B1A09.
  // Halving 0xFF drops the odd bit, giving 0x7F.
  EXPECT_EQ(DimmedColor(0x00FFFF), 0x7F7F00u);
  EXPECT_EQ(DimmedColor(0x123456), 0x2B1A09u);
  EXPECT_EQ(DimmedColor(0), 0u);
}

// Answers one message id, as the program's catalogue does.
struct OneWordTranslator : QTranslator {
  // Returns a null string for anything else, so Qt falls back to the source text.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QByteArray(context) == "VisCombo" && QString::fromUtf8(source) == "Один" ? "One" : QString();
  }
};

TEST(VisCombo, CaptionsDropThePrefixAndAreTranslated) {
  EXPECT_EQ(ComboItemCaption("1Один"), "Один") << "no catalogue: the Russian text";
  OneWordTranslator english;
  QCoreApplication::installTranslator(&english);
  EXPECT_EQ(ComboItemCaption("1Один"), "One");
  // The first character is dropped before the lookup, so the dimmed form translates the same.
  EXPECT_EQ(ComboItemCaption("0Один"), "One");
  // A text the translator does not answer stays in Russian.
  EXPECT_EQ(ComboItemCaption("1Два"), "Два");
  QCoreApplication::removeTranslator(&english);
  // Selectability is read from the first character, "1" or "0"; an empty string has none and is
  // not selectable.
  EXPECT_TRUE(ComboItemSelectable("1x"));
  EXPECT_FALSE(ComboItemSelectable("0x"));
  EXPECT_FALSE(ComboItemSelectable(""));
}

// Three items, of which the middle one, "0Два", is dimmed; selects counts every OnSelect the combo
// sends.
class ComboMouse : public testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    combo = new TVisCombo(&window);
    combo->setGeometry(20, 20, 150, 20);
    combo->SetItems({"1Один", "0Два", "1Три"});
    QObject::connect(combo, &TVisCombo::OnSelect, [this] { ++selects; });
    window.show();
    // The mouse events below are sent to the window handle, so the window must be exposed before
    // any test runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The mouse goes through the windows, as the platform delivers it, so
  // that the open list takes it as a popup does.
  QPoint ButtonCentre() const { return combo->Button()->mapTo(&window, combo->Button()->rect().center()); }
  // Press and release on the combo's button, as a user opens the list.
  void ClickButton() {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, ButtonCentre());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, ButtonCentre());
  }
  // Returns whatever DropDown gives, possibly null, since EXPECT_TRUE lets the test go on after a
  // failure.
  TComboForm* Open() {
    ClickButton();
    TComboForm* form = combo->DropDown();
    EXPECT_TRUE(form && form->isVisible());
    return form;
  }
  void ClickRow(TComboForm* form, int row) {
    // 8 pixels into the row lands inside its band (row 2 at 2 × kComboRowHeight + 8); the point is
    // mapped from the list into the form because the click goes to the form's window.
    const QPoint at = form->List()->mapTo(form, QPoint(10, row * kComboRowHeight + 8));
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
  }
  // The point lies inside the window but outside both the combo (x 20 to 170) and the list under
  // it, which has the combo's width.
  void ClickElsewhere() { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, {300, 250}); }
  QWidget window;
  TVisCombo* combo;
  int selects = 0;
};

TEST_F(ComboMouse, OpeningReleaseChoosesNothing) {
  TComboForm* form = Open();
  // All three items show at once, so no scroll bar is needed.
  EXPECT_EQ(form->VisibleRows(), 3);
  EXPECT_FALSE(form->VisScrollBar()->isVisible());
  // The release of the opening click reaches the open list but must not choose anything.
  EXPECT_EQ(selects, 0);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ComboMouse, SelectableRowIsChosenDimmedRowIsNot) {
  ClickRow(Open(), 2);
  EXPECT_FALSE(combo->DropDown()->isVisible());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);
  // The dimmed row still closes the list and fires OnSelect, but the index stays 2.
  ClickRow(Open(), 1);  // "0Два"
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 2) << "a close fires OnSelect even when nothing was chosen";
}

TEST_F(ComboMouse, ClickElsewhereClosesWithNoChoice) {
  // SetItemIndex fires OnSelect as well, so the count is reset before the part under test.
  combo->SetItemIndex(0);
  selects = 0;
  Open();
  ClickElsewhere();
  EXPECT_FALSE(combo->DropDown()->isVisible());
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(selects, 1);
}

TEST_F(ComboMouse, ButtonWhileOpenClosesWithoutReopening) {
  TComboForm* form = Open();
  // The press closes the list and must not reopen it; the same form object is kept for the next
  // opening.
  ClickButton();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(combo->DropDown(), form) << "no new list was opened";
  EXPECT_EQ(selects, 1);
  QTest::qWait(20);  // the combo repaints: the next press opens again
  EXPECT_NE(Open(), nullptr);
}

TEST_F(ComboMouse, HotRowFollowsTheMouseOnlyOverItems) {
  TComboForm* form = Open();
  // y = 8 lies in row 0, and 2 × kComboRowHeight + 3 lies near the top of row 2.
  QTest::mouseMove(form->windowHandle(), form->List()->mapTo(form, QPoint(10, 8)));
  EXPECT_EQ(form->HotRow(), 0);
  QTest::mouseMove(form->windowHandle(), form->List()->mapTo(form, QPoint(10, 2 * kComboRowHeight + 3)));
  EXPECT_EQ(form->HotRow(), 2);
}

TEST_F(ComboMouse, ScrolledListChoosesTheItemUnderTheRow) {
  QStringList items;
  for (int i = 0; i < 10; ++i) items << QString("1Item %1").arg(i);
  combo->SetItems(items);
  TComboForm* form = Open();
  EXPECT_EQ(form->VisibleRows(), 5);
  EXPECT_TRUE(form->VisScrollBar()->isVisible());
  // The maximum is the item count minus the visible rows, 10 - 5 = 5. At position 5, row 4 shows
  // item 5 + 4 = 9.
  EXPECT_EQ(form->VisScrollBar()->Max(), 5);
  form->VisScrollBar()->SetPosition(5);
  ClickRow(form, 4);
  EXPECT_EQ(combo->ItemIndex(), 9);
}

TEST_F(ComboMouse, EmptyListOpensFlatAndClosesWithNoChoice) {
  combo->Clear();
  TComboForm* form = Open();
  // An empty list keeps only its frame, the same height 4 as the empty case in the placement
  // table.
  EXPECT_EQ(form->height(), 4);
  EXPECT_EQ(form->VisibleRows(), 0);
  EXPECT_FALSE(form->VisScrollBar()->isVisible());
  ClickElsewhere();
  EXPECT_EQ(combo->ItemIndex(), -1);
  // Closing an empty list still fires OnSelect once, with no item chosen.
  EXPECT_EQ(selects, 1);
}

TEST_F(ComboMouse, ItemIndexRuleAndSilentClear) {
  // Index 1 is the dimmed "0Два": in code it can be chosen, unlike with a click.
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // -1 and 3 are both outside the three items and leave index 1. Each of the three calls still
  // fires OnSelect, while Clear fires none.
  combo->SetItemIndex(-1);
  combo->SetItemIndex(3);
  EXPECT_EQ(combo->ItemIndex(), 1) << "out of range keeps the selection";
  EXPECT_EQ(selects, 3);
  combo->Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_TRUE(combo->Items().isEmpty());
  EXPECT_EQ(selects, 3);
}

TEST(VisCombo, StepSelectableSkipsDimmedItemsAndStopsAtTheEnds) {
  const QStringList items{"1a", "0b", "1c", "0d", "1e", "0f"};
  // Items 0, 2 and 4 are selectable. A step counts selectable items and stops at the first or last
  // of them. From 0, a step of 3 passes 2 and 4 and ends at 4 rather than the dimmed 5. From -1,
  // either direction starts at 0.
  struct Case {
    int from, step, expected;
  } cases[] = {
      {-1, 1, 0}, {0, 1, 2}, {2, -1, 0}, {4, 1, 4}, {0, -1, 0},
      {0, 3, 4},  {0, 1000, 4}, {4, -1000, 0}, {-1, -1, 0}, {2, 2, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepSelectable(items, c.from, c.step), c.expected) << c.from << " " << c.step;
  // With no selectable item, or no items at all, the result is -1.
  EXPECT_EQ(StepSelectable({"0x"}, -1, 1), -1);
  EXPECT_EQ(StepSelectable({}, -1, 1), -1);
}

// The keyboard alone: Tab reaches the combo, the arrows choose while it is
// closed, Alt+Down opens it, the arrows and Enter choose in the list and
// Escape closes it choosing nothing; the focus stays on the combo.
TEST(VisCombo, KeyboardLikeQtsOwn) {
  QWidget window;
  window.resize(300, 200);
  auto* before = new QLineEdit(&window);
  before->setGeometry(10, 10, 100, 22);
  auto* combo = new TVisCombo(&window);
  combo->setGeometry(10, 40, 150, 20);
  combo->SetItems({"1Один", "0Два", "1Три", "1Четыре"});
  combo->SetItemIndex(0);
  auto* after = new QLineEdit(&window);
  after->setGeometry(10, 70, 100, 22);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  before->setFocus();
  // Tab from the line edit must hand the keyboard focus to the combo.
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(combo->hasFocus());

  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 2) << "the dimmed item is passed over";
  // End takes the last selectable item, 3, and Up goes back to 2, all with the list closed.
  QTest::keyClick(combo, Qt::Key_End);
  EXPECT_EQ(combo->ItemIndex(), 3);
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(combo->ItemIndex(), 2);

  QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
  TComboForm* form = combo->DropDown();
  ASSERT_TRUE(form && form->isVisible());
  EXPECT_EQ(form->HotRow(), 2) << "the list opens on the chosen item";
  // The keys now go to the form: Up from hot row 2 passes the dimmed row 1 and lands on 0.
  QTest::keyClick(form, Qt::Key_Up);
  EXPECT_EQ(form->HotRow(), 0);
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(combo->ItemIndex(), 2) << "Escape chooses nothing";

  QTest::keyClick(combo, Qt::Key_F4);
  form = combo->DropDown();
  ASSERT_TRUE(form && form->isVisible());
  // F4 opens the list too; Down moves the hot row from the chosen 2 to 3, and Return chooses it
  // and closes the list.
  QTest::keyClick(form, Qt::Key_Down);
  QTest::keyClick(form, Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(combo->ItemIndex(), 3);
  // The focus comes back to the combo only after the list has closed, so it is polled.
  EXPECT_TRUE(WaitForFocus(combo));

  // Tab from the combo must reach the next line edit.
  QTest::keyClick(combo, Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
}

// The list drops down under the combo wherever the combo is: in a frameless
// window, and in a scrolled one with the view moved.
TEST(VisCombo, DropsDownUnderItselfInAnyWindow) {
  struct Case {
    const char* name;
    bool frameless, scrolled;
  } cases[] = {{"framed", false, false}, {"frameless", true, false}, {"scrolled", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window(nullptr, c.frameless ? Qt::FramelessWindowHint : Qt::Widget);
    window.setGeometry(200, 150, 300, 200);
    QWidget* holder = &window;
    QScrollArea* area = nullptr;
    if (c.scrolled) {
      area = new QScrollArea(&window);
      area->setGeometry(0, 0, 300, 200);
      holder = new QWidget;
      holder->resize(600, 800);
      area->setWidget(holder);
    }
    auto* combo = new TVisCombo(holder);
    combo->setGeometry(c.scrolled ? 250 : 60, c.scrolled ? 400 : 80, 150, 20);
    combo->SetItems({"1Один", "1Два"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // At 250,400 the combo lies outside the visible part, so the view is moved to it before the
    // list opens.
    if (area) area->ensureWidgetVisible(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    TComboForm* form = combo->DropDown();
    ASSERT_TRUE(form && form->isVisible());
    // The form's top-left must equal the combo's bottom-left in screen coordinates, whatever frame
    // or scrolling lies between them.
    EXPECT_EQ(form->geometry().topLeft(), combo->mapToGlobal(QPoint(0, combo->height())));
    EXPECT_EQ(form->width(), combo->width());
    // Closes the list before the window goes out of scope.
    QTest::keyClick(form, Qt::Key_Escape);
  }
}

}  // namespace
