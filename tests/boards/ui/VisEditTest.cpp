/*
 * Tests of the dot-matrix text editor widget: key handling, Ctrl-key glyphs, clipboard copy and
 * paste, the popup menu's colour, font, data and line actions, the rendered picture, mouse
 * selection, size rules, fixed-width refusal and the glyph picker. The fixture builds a shown,
 * focused editor with fonts filled by FillFonts. Tests either set the model directly through M()
 * or drive the widget with QTest events, then compare the model's markup with expectations passed
 * through the same normalization. Expected markup such as "/C0102/F000A/C0700B" shows each run
 * carrying its colour and font codes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "boards/ui/BoardsUiSupport.h"
#include "boards/Colors.h"
#include "boards/MarkupRender.h"
#include "boards/ui/VisEdit.h"

using namespace boards_ui_test;

namespace {

// lib is declared before edit, so C++ destroys the editor first and the fonts library it points to
// outlives it.
struct VisEditFixture : ::testing::Test {
  TFontsLib lib;
  std::unique_ptr<TVisEdit> edit;
  void SetUp() override {
    FillFonts(lib);
    edit = std::make_unique<TVisEdit>();
    edit->SetFontsLib(&lib);
    edit->resize(404, 20);  // 25 characters of 8 dots
    edit->show();
    edit->setFocus();
  }
  // Returns the model by reference, so tests can set text, caret, selection and mode without going
  // through key events.
  TMarkedText& M() { return edit->Model(); }
  // Expectations are written short and normalized the same way as the model's text, so the
  // comparison does not depend on how the codes are spelled.
  static std::string Norm(const std::string& markup) { return NormalizeMarkup(markup, 1); }
  void Key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(edit.get(), k, mods); }
  // findChild returns null for an unknown name, so every name used below must exist in the popup
  // menu.
  QAction* Action(const char* name) { return edit->PopupMenu()->findChild<QAction*>(name); }
};

// Each case sets text, caret and mode, runs its keys and checks text and caret. For example, "ABC"
// with caret 0: two Shift+Right select A and B, Delete removes them, leaving "C" with caret 0.
TEST_F(VisEditFixture, Keys) {
  using K = std::function<void(VisEditFixture&)>;
  struct Case {
    const char* name;
    std::string text;
    int caret;
    bool insertMode;
    K keys;
    std::string expect;
    int caretAfter;
  } cases[] = {
      {"typing replaces the item at the caret", "AB", 0, false, [](auto& f) { QTest::keyClicks(f.edit.get(), "x"); }, "xB", 1},
      {"typing in insert mode", "AB", 0, true, [](auto& f) { QTest::keyClicks(f.edit.get(), "x"); }, "xAB", 1},
      {"a slash typed at the end", "AB", 2, false, [](auto& f) { QTest::keyClicks(f.edit.get(), "/"); }, "AB//", 3},
      {"Delete", "AB", 1, false, [](auto& f) { f.Key(Qt::Key_Delete); }, "A", 1},
      {"Backspace", "AB", 1, false, [](auto& f) { f.Key(Qt::Key_Backspace); }, "B", 0},
      {"Backspace at the start", "AB", 0, false, [](auto& f) { f.Key(Qt::Key_Backspace); }, "AB", 0},
      {"Ctrl+C gives an alternate glyph", "AB", 0, false, [](auto& f) { f.Key(Qt::Key_C, Qt::ControlModifier); }, "/ECB", 1},
      {"Ctrl with a digit", "AB", 2, false, [](auto& f) { f.Key(Qt::Key_5, Qt::ControlModifier); }, "AB/E5", 3},
      {"Ctrl with a punctuation key", "AB", 0, true, [](auto& f) { f.Key(Qt::Key_Semicolon, Qt::ControlModifier); }, "/E;AB", 1},
      {"Shift+Right twice, Delete", "ABC", 0, false,
       [](auto& f) { f.Key(Qt::Key_Right, Qt::ShiftModifier); f.Key(Qt::Key_Right, Qt::ShiftModifier); f.Key(Qt::Key_Delete); }, "C", 0},
      {"End, Shift+Home, typing", "ABC", 1, false,
       [](auto& f) { f.Key(Qt::Key_End); f.Key(Qt::Key_Home, Qt::ShiftModifier); QTest::keyClicks(f.edit.get(), "x"); }, "x", 1},
      {"Shift+Left then Right clears", "ABC", 2, false,
       [](auto& f) { f.Key(Qt::Key_Left, Qt::ShiftModifier); f.Key(Qt::Key_Right); f.Key(Qt::Key_Delete); }, "AB", 2},
      {"Enter, Up and Down do nothing", "AB", 1, false,
       [](auto& f) { f.Key(Qt::Key_Return); f.Key(Qt::Key_Up); f.Key(Qt::Key_Down); }, "AB", 1},
      {"Left at the start stays", "AB", 0, false, [](auto& f) { f.Key(Qt::Key_Left); }, "AB", 0},
  };
  for (const auto& c : cases) {
    // Labels any failure with the case name, since all cases share one test.
    SCOPED_TRACE(c.name);
    M().SetText(c.text);
    M().MoveCaret(c.caret, false);
    M().InsertMode = c.insertMode;
    c.keys(*this);
    EXPECT_EQ(M().Text(), Norm(c.expect));
    EXPECT_EQ(M().Caret(), c.caretAfter);
  }
}

// Ctrl+C inserts a glyph instead of copying, so the clipboard must still hold "before"; Insert
// flips InsertMode each time.
TEST_F(VisEditFixture, InsertKeyTogglesTheModeAndCtrlCIsNoCopy) {
  QApplication::clipboard()->setText("before");
  M().SetText("AB");
  M().Select(0, 2);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  Key(Qt::Key_Insert);
  EXPECT_TRUE(M().InsertMode);
  Key(Qt::Key_Insert);
  EXPECT_FALSE(M().InsertMode);
}

TEST_F(VisEditFixture, CtrlKeysGoByThePhysicalKey) {
  M().SetText("");
  // A Cyrillic layout (the keys give Ж, С, О): the US characters of the keys.
  // (On this platform the key table reads the Qt key.)
  struct Case {
    int key;
    quint32 scan;
    const char* expect;
  } cases[] = {{0x0416, 47, "/E;"}, {0x0421, 54, "/EC"}, {0x041E, 44, "/EJ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    M().SetText("");
    // A raw event carries the native scan code, which QTest's key helpers would not set; the
    // arguments after the modifiers are scan code, virtual key and native modifiers.
    QKeyEvent e(QEvent::KeyPress, c.key, Qt::ControlModifier, c.scan, 0, 0);
    QApplication::sendEvent(edit.get(), &e);
    EXPECT_EQ(M().Text(), Norm(c.expect));
  }
}

// The first argument is the picker's size. Under the editor: y = 50 + 20 = 70. In the last case
// the right edge is clamped, 1000 - 600 = 400, and the bottom 800 - 100 = 700 instead of 770.
TEST(CharSelect, PlacedUnderTheEditorInsideTheScreen) {
  const QRect screen(0, 0, 1000, 800);
  EXPECT_EQ(TfrmCharSelect::Placement({200, 100}, QRect(100, 50, 400, 20), screen), QPoint(200, 70));
  EXPECT_EQ(TfrmCharSelect::Placement({600, 100}, QRect(0, 50, 100, 20), screen), QPoint(0, 70));
  EXPECT_EQ(TfrmCharSelect::Placement({600, 100}, QRect(900, 750, 100, 20), screen), QPoint(400, 700));
}

TEST_F(VisEditFixture, MenuColoursAndFontsOfASelection) {
  // Stubs stand in for the colour pickers so no dialog opens; they always return these fixed
  // values.
  edit->PickColorWord = [](std::uint16_t, QPoint) { return std::uint16_t{0x0102}; };
  edit->PickBackColor = [](std::uint8_t, QPoint) { return std::uint8_t{5}; };
  M().SetText("AB");
  M().Select(0, 1);
  Action("TextColor")->trigger();
  // Only A is selected, so only A takes colour 0102 and B keeps 0700.
  EXPECT_EQ(M().Text(), "/C0102/F000A/C0700B");
  Action("BackColor")->trigger();
  EXPECT_EQ(M().DefaultBackColor(), 5);

  M().Select(0, 2);
  QMenu* fonts = edit->PopupMenu()->findChild<QMenu*>("Font");
  ASSERT_EQ(fonts->actions().size(), 2);
  // The font submenu here has two entries; the second sets font 001 on the whole selection.
  EXPECT_EQ(fonts->actions()[1]->text(), "F6");
  fonts->actions()[1]->trigger();
  EXPECT_EQ(M().Text(), "/C0102/F001A/C0700B");

  // The data items insert their fields, in the menu's order.
  QMenu* data = edit->PopupMenu()->findChild<QMenu*>("InsertData");
  ASSERT_EQ(data->actions().size(), 10);
  // The ampersand is a menu mnemonic and is removed before comparing.
  EXPECT_EQ(data->actions()[6]->text().remove('&'), QString::fromUtf8("ДЕНЬ НЕДЕЛИ"));
  M().SetText("");
  M().MoveCaret(0, false);
  data->actions()[6]->trigger();
  // The data item is inserted at the caret with the default colour and font codes before it.
  EXPECT_EQ(M().Text(), "/C0700/F000/T64");
}

TEST_F(VisEditFixture, PictureFrameDotsSelectionAndCaret) {
  // Glyph column 0 holds the character's code: "A" lights dot row 0, "B" row 1.
  auto pal = [](int i) { return static_cast<std::uint16_t>(GetPalette().GetColor(static_cast<std::uint8_t>(i))); };
  // Text colour 3 and background 5; the selection covers only B.
  M().SetText("/C0305AB");
  M().SetDefaultBackColor(21);
  M().Select(1, 2);
  const QImage img = edit->Picture();
  // Reads a pixel as a 16-bit value, so the picture is taken to be in a 16-bit format.
  auto at = [&img](int x, int y) { return reinterpret_cast<const std::uint16_t*>(img.constScanLine(y))[x]; };
  // A two-pixel frame, yellow outside and olive inside, so glyph dots start at (2, 2), each dot 2
  // x 2 pixels.
  EXPECT_EQ(at(0, 0), kFrameYellow);
  EXPECT_EQ(at(1, 1), kFrameOlive);
  EXPECT_EQ(at(2, 2), pal(3));               // "A", a 2 x 2 dot
  EXPECT_EQ(at(3, 3), pal(3));
  EXPECT_EQ(at(2, 4), pal(5));               // unlit: the background colour
  // B starts at x 18 = 2 + 8 dots x 2; selected pixels are XORed with 0x3813.
  EXPECT_EQ(at(18, 4), pal(3) ^ 0x3813);     // "B", selected
  EXPECT_EQ(at(18, 2), pal(5) ^ 0x3813);
  // x 40 lies past both items (2 + 2 x 16 = 34), so it shows the default background colour 21.
  EXPECT_EQ(at(40, 4), pal(21));             // past the text
  EXPECT_EQ(at(img.width() - 1, img.height() - 1), kFrameOlive);
  EXPECT_EQ(at(img.width() - 2, img.height() - 2), kFrameYellow);

  // With the focus the caret sets the blue bits over its item (2 pixels wide
  // in insert mode).
  M().MoveCaret(0, false);
  // The widget must be in the active window to hold the focus, and the caret is drawn only with
  // the focus.
  QApplication::setActiveWindow(edit.get());
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  {
    const QImage c = edit->Picture();
    auto cat = [&c](int x, int y) { return reinterpret_cast<const std::uint16_t*>(c.constScanLine(y))[x]; };
    // In overwrite mode the caret covers the whole first item, so x 10 (unlit in row 2) gets the
    // blue bits.
    EXPECT_EQ(cat(10, 4), pal(5) | 0x001F);
    M().InsertMode = true;
    const QImage i = edit->Picture();
    auto iat = [&i](int x, int y) { return reinterpret_cast<const std::uint16_t*>(i.constScanLine(y))[x]; };
    // In insert mode the caret covers only x 2 and 3, so x 10 keeps the plain background.
    EXPECT_EQ(iat(3, 4), pal(5) | 0x001F);
    EXPECT_EQ(iat(10, 4), pal(5));
  }
}

TEST_F(VisEditFixture, LineMenuOfATwoLineEditor) {
  QMenu* line = edit->PopupMenu()->findChild<QMenu*>("FontParams");
  M().SetText("AB");
  M().MoveCaret(0, false);
  // The line submenu is disabled while the editor has one line.
  EXPECT_FALSE(line->isEnabled());  // one line
  edit->SetYSize(2);
  M().MoveCaret(0, false);
  EXPECT_TRUE(line->isEnabled());
  EXPECT_TRUE(Action("FirstLine")->isChecked());
  QSignalSpy params(edit.get(), &TVisEdit::FontParamsChanged);
  M().Select(0, 2);
  Action("SecondLine")->trigger();
  EXPECT_EQ(M().Text(), "/C0700/F128AB");
  // The first argument of the last emitted signal is checked.
  EXPECT_EQ(params.takeLast().at(0).toInt(), 3);
  EXPECT_TRUE(Action("SecondLine")->isChecked());
}

TEST_F(VisEditFixture, ClipboardRoundTrip) {
  M().SetText("/C0102A/C0700BC");
  M().Select(0, 2);
  Key(Qt::Key_Insert, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(kStrTextMime));
  // The length is given so the array holds exactly 19 bytes; the copied markup ends with a zero
  // byte.
  EXPECT_EQ(data->data(kStrTextMime), QByteArray("/C0102/F000A/C0700B", 19) + '\0');
  EXPECT_EQ(data->text(), "AB");  // the selection's plain text only

  M().MoveCaret(3, false);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  // The paste goes in at caret 3, after C, and the caret moves past the two pasted items to 5.
  EXPECT_EQ(M().Text(), "/C0102/F000A/C0700BC/C0102A/C0700B");
  EXPECT_EQ(M().Caret(), 5);
}

// Plain text has its slash doubled and control characters turned into spaces; markup stops at its
// zero byte, and codes whose digits are not valid lose their slash and letter but keep the rest as
// text.
TEST_F(VisEditFixture, PastingForeignData) {
  struct Case {
    const char* name;
    std::function<QMimeData*()> data;
    std::string expect;
  } cases[] = {
      {"plain text: a, a slash and b", [] { auto* d = new QMimeData; d->setText("a/b"); return d; }, "a//b"},
      {"plain text with a control character", [] { auto* d = new QMimeData; d->setText("a\tb"); return d; }, "a b"},
      {"markup cut at its zero byte",
       [] { auto* d = new QMimeData; d->setData(kStrTextMime, QByteArray("A/C01\0/F999B", 12)); return d; }, "A01"},
      {"broken codes", [] { auto* d = new QMimeData; d->setData(kStrTextMime, QByteArray("/Cxx/F1A/E")); return d; }, "xx1A"},
      {"no zero byte at all", [] { auto* d = new QMimeData; d->setData(kStrTextMime, QByteArray("/T0")); return d; }, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    M().SetText("");
    // The clipboard takes ownership of the new mime data.
    QApplication::clipboard()->setMimeData(c.data());
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(M().Text(), Norm(c.expect));
    edit->grab();  // drawing the result raises nothing
  }
}

TEST_F(VisEditFixture, ClickAndDragSelect) {
  M().SetText("ABCDEF");
  const int y = 8;
  // x = frame 2 + 16 pixels per item x index + 3 inside the cell, so this press lands in item 1.
  QTest::mousePress(edit.get(), Qt::LeftButton, {}, QPoint(2 + 16 + 3, y));
  EXPECT_EQ(M().Caret(), 1);
  QTest::mouseMove(edit.get(), QPoint(2 + 16 * 4 + 3, y));
  QTest::mouseRelease(edit.get(), Qt::LeftButton, {}, QPoint(2 + 16 * 4 + 3, y));
  EXPECT_TRUE(M().HasSelection());
  // The order of SelStart and SelEnd is not fixed by the drag, so min and max are compared.
  EXPECT_EQ(std::min(M().SelStart(), M().SelEnd()), 1);
  EXPECT_EQ(std::max(M().SelStart(), M().SelEnd()), 4);
  EXPECT_EQ(M().Caret(), 4);
}

TEST_F(VisEditFixture, SizeRuleAndTheViewFollowsTheCaret) {
  edit->resize(87, 50);
  // The asked size is snapped to whole characters; one line is 20 high and a second line adds 16.
  EXPECT_EQ(edit->width(), 86);
  EXPECT_EQ(edit->height(), 20);
  EXPECT_EQ(edit->SymbWidth(), 5);
  edit->SetYSize(2);
  EXPECT_EQ(edit->height(), 36);
  M().SetText("ABCDEFGH");
  M().MoveCaret(8, false);
  QTest::keyClicks(edit.get(), "x");
  // Typing past the visible end scrolls the view; fixing the width resets it to the start.
  EXPECT_GT(edit->FirstVisible(), 0);
  edit->SetFixed(true);
  EXPECT_EQ(edit->FirstVisible(), 0);
  EXPECT_LE(M().ItemX(M().Caret() + 1), edit->SymbWidth() * 8);
}

// A fixed item ten characters wide: what does not fit is refused in either
// mode, and a text already wider (from a file) is still edited in place.
TEST_F(VisEditFixture, AFixedItemRefusesWhatDoesNotFit) {
  // Ten items of 16 pixels plus the 2-pixel frame on each side.
  edit->resize(10 * 16 + 4, 20);
  edit->SetFixed(true);
  for (bool insertMode : {true, false}) {
    SCOPED_TRACE(insertMode ? "insert mode" : "overwrite mode");
    M().SetText("");
    M().InsertMode = insertMode;
    QTest::keyClicks(edit.get(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(M().Text(), Norm("ABCDEFGHIJ"));
    EXPECT_EQ(M().Caret(), 10);
  }
  M().SetText("ABCDEFGHIJ");
  M().InsertMode = true;
  // The text is already full, so the insert at 3 is refused while the overwrite below replaces D.
  M().MoveCaret(3, false);
  QTest::keyClicks(edit.get(), "x");
  EXPECT_EQ(M().Text(), Norm("ABCDEFGHIJ"));
  M().InsertMode = false;
  QTest::keyClicks(edit.get(), "x");
  EXPECT_EQ(M().Text(), Norm("ABCxEFGHIJ"));

  // Twelve items are wider than the fixed ten, yet overwrite and Delete still change the text in
  // place.
  M().SetText("ABCDEFGHIJKL");
  M().MoveCaret(0, false);
  QTest::keyClicks(edit.get(), "x");
  EXPECT_EQ(M().Text(), Norm("xBCDEFGHIJKL"));
  QTest::keyClick(edit.get(), Qt::Key_Delete);
  EXPECT_EQ(M().Text(), Norm("xCDEFGHIJKL"));
}

TEST_F(VisEditFixture, GlyphPicker) {
  // A click inserts the glyph under it: the special glyph is index 96.
  M().SetText("");
  edit->InsertSymbol();
  TfrmCharSelect* picker = edit->Picker();
  ASSERT_NE(picker, nullptr);
  // The picker is deleted after a choice, so its geometry is kept by value for later clicks.
  const TGlyphPickerGeometry g = picker->Geometry();  // a copy: the picker goes
  EXPECT_EQ(g.Zoom, 4);
  EXPECT_EQ(g.PerRow, 18);
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(2 + g.CellX(96) + 3, 2 + g.CellY(96, 0) + 3));
  EXPECT_EQ(M().Text(), "/C0700/F000/#097");
  // The picker closes later through the event loop, so the test polls for it.
  EXPECT_TRUE(WaitFor([&] { return edit->Picker() == nullptr; }));

  // A slash glyph goes in as plain text.
  edit->InsertSymbol();
  picker = edit->Picker();
  // Glyph cells start at character 32, so the slash is cell 15.
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(2 + g.CellX('/' - 32) + 3, 2 + g.CellY('/' - 32, 0) + 3));
  EXPECT_EQ(M().Text(), "/C0700/F000/#097//");

  // Losing the focus, or a release below the last glyph, inserts nothing.
  edit->InsertSymbol();
  edit->Picker()->FocusLost();
  EXPECT_EQ(M().Text(), "/C0700/F000/#097//");
  edit->InsertSymbol();
  picker = edit->Picker();
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(2 + g.CellX(97) + 3 + 4 * 32, 2 + g.CellY(97, 0) + 3));
  EXPECT_EQ(M().Text(), "/C0700/F000/#097//");
  // It refuses to close any other way.
  edit->InsertSymbol();
  picker = edit->Picker();
  // Plain close() is refused and the picker stays visible.
  EXPECT_FALSE(picker->close());
  EXPECT_TRUE(picker->isVisible());
}

}  // namespace
