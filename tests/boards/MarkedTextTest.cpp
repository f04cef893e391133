/*
 * Tests the markup helpers and TMarkedText, an editable list of items in which runs of items carry
 * /C colour and /F font codes. NormalizeMarkup rewrites text into a single form that opens with
 * both codes and drops repeated or trailing ones. TMarkedText keeps its text in that form and
 * edits it through a caret, a selection, current colours and font, insert or overwrite mode and an
 * optional width limit. It reports edits through OnChange and caret or mode state through the
 * other events.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boards/MarkedText.h"
#include "boards/MyFont.h"
#include "model/Encoding.h"
#include "support/TestSupport.h"

TEST(Markup, NormalForm) {
  struct Case {
    const char* in;
    int ySize;
    std::string out;
    // Each field, escaped slash, alternate or special code counts as one item; a malformed code
    // falls back to text, one item per character, and a dangling /E is dropped.
    int items;
  } cases[] = {
      {"AB", 1, "/C0700/F000AB", 2},
      {"/C0700/F000A/C0700B/F001", 1, "/C0700/F000AB", 2},  // repeated and trailing codes vanish
      {"/C0102A/F001/C0304B", 1, "/C0102/F000A/C0304/F001B", 2},
      {"/F130A", 1, "/C0700/F002A", 1},  // one line: the low 6 bits only
      {"/F130A", 2, "/C0700/F130A", 1},
      {"/c0102/f003a/eb/t05/#012//", 1, "/C0102/F003a/eb/t05/#012//", 5},  // items copied as written
      {"/C0102/F004", 1, "", 0},
      {"", 1, "", 0},
      // A malformed code loses its "/" and letter; the rest is text.
      {"A/F0", 1, "/C0700/F000A0", 2},
      {"A/Cxx", 1, "/C0700/F000Axx", 3},
      {"/CxxyyB", 1, "/C0700/F000xxyyB", 5},
      {"/C12", 1, "/C0700/F00012", 2},
      {"A/T6", 1, "/C0700/F000A6", 2},
      {"A/#1", 1, "/C0700/F000A1", 2},
      {"a/Qb", 1, "/C0700/F000ab", 2},
      {"a/", 1, "/C0700/F000a", 1},
      {"a/E", 1, "/C0700/F000a", 1},
      {"/E/", 1, "/C0700/F000/E/", 1},  // the alternate glyph of "/"
      {"\xC0\x95", 1, "/C0700/F000\xC0\x95", 2},
  };
  // On a one-line text /F130 keeps only 130 & 63 = 2; each case also checks that the count from
  // NormalizeMarkup matches CountItems on the raw input.
  for (const auto& c : cases) {
    int n = -1;
    EXPECT_EQ(NormalizeMarkup(c.in, c.ySize, &n), c.out) << c.in;
    EXPECT_EQ(n, c.items) << c.in;
    EXPECT_EQ(CountItems(c.in), c.items) << c.in;
    // The normal form is a fixed point.
    EXPECT_EQ(NormalizeMarkup(c.out, c.ySize), c.out) << c.in;
  }
}

TEST(Markup, ColourWordsAndPlainText) {
  EXPECT_EQ(ColorWordToText(0x0700), "0700");
  // Each byte is written as two decimal digits, high byte first, so 0x3F05 gives 63 and 05.
  EXPECT_EQ(ColorWordToText(0x3F05), "6305");
  // Reading back turns 12 and 03 into 0x0C03; a non-digit or too few digits give no value.
  EXPECT_EQ(TextToColorWord("1203"), 0x0C03);
  EXPECT_EQ(TextToColorWord("12x3"), std::nullopt);
  EXPECT_EQ(TextToColorWord("12"), std::nullopt);
  EXPECT_EQ(IntToStrLeadingZeros(7, 3), "007");
  // Padding only widens, so a longer number is kept whole.
  EXPECT_EQ(IntToStrLeadingZeros(1234, 3), "1234");

  TClock monday = [] {
    TClockTime t;
    t.Year = 2026, t.Month = 12, t.Day = 7;
    return t;
  };
  EXPECT_EQ(TextToPlain("///CA", false), "/A");  // "/C" with no digits: "A" is text
  EXPECT_EQ(TextToPlain("//A", false), "/A");
  // With the flag off the codes vanish and each field gives its text: /T00 gives field 0's sample
  // and /T64 the weekday of the Monday clock.
  EXPECT_EQ(TextToPlain("/C0102/F001x/#012/EQ/T00/T64", false, monday), "x#Q"_cp + "ЧЧ"_cp + "\x02");
  EXPECT_EQ(TextToPlain("/E5", true), "\x7D");
  EXPECT_EQ(TextToPlain("12a", true), std::string("\x06\xE3\x00", 3));
  // Field 13 gives the ten characters 0123456789.
  EXPECT_EQ(TextToPlain("/T13", true).size(), 10u);
  EXPECT_EQ(DigitToSegments('8', false), 0xEF);
  EXPECT_EQ(DigitToSegments('x', true), 0);
}

TEST(MarkedText, SetTextNormalisesAndCounts) {
  TMarkedText t;
  int changes = 0;
  t.OnChange = [&] { ++changes; };
  t.SetText("AB");
  EXPECT_EQ(t.Text(), "/C0700/F000AB");
  EXPECT_EQ(t.ItemCount(), 2);
  EXPECT_EQ(changes, 1);
  t.BeginUpdate();
  t.SetText("ABC");
  // Between BeginUpdate and EndUpdate, OnChange is held back and then fires once at EndUpdate.
  EXPECT_EQ(changes, 1);
  t.EndUpdate();
  EXPECT_EQ(changes, 2);
}

TEST(MarkedText, InsertAndDelete) {
  enum Op { Plain, Markup, Paste, Delete, Back };
  struct Case {
    const char* text;
    int caret;
    bool insertMode;
    int selFrom, selTo;  // -1: no selection
    Op op;
    const char* arg;
    std::uint16_t colors;
    std::uint8_t font;
    std::string expected;
    // In overwrite mode a typed item replaces the one at the caret, while a paste always inserts,
    // and a selection in either direction is replaced. Plain text doubles a slash and turns a tab
    // into a space, so "a/b\t" adds four items and moves the caret from 1 to 5.
    int caretAfter;
  } cases[] = {
      {"ABC", 1, false, -1, -1, Plain, "x", 0x0700, 0, "/C0700/F000AxC", 2},
      {"ABC", 1, true, -1, -1, Plain, "x", 0x0700, 0, "/C0700/F000AxBC", 2},
      {"ABC", 1, false, -1, -1, Paste, "x", 0x0700, 0, "/C0700/F000AxBC", 2},
      {"ABC", 3, false, -1, -1, Plain, "xy", 0x0700, 0, "/C0700/F000ABCxy", 5},
      {"ABCD", 0, false, 1, 3, Plain, "x", 0x0700, 0, "/C0700/F000AxD", 2},
      {"ABCD", 0, false, 3, 1, Plain, "", 0x0700, 0, "/C0700/F000AD", 1},
      {"AB", 1, true, -1, -1, Plain, "a/b\t", 0x0700, 0, "/C0700/F000Aa//b B", 5},
      {"AB", 1, true, -1, -1, Markup, "/E5/T01", 0x0700, 0, "/C0700/F000A/E5/T01B", 3},
      // New items take the current colours and font, the following keep theirs.
      {"/C0100A/C0200B", 1, true, -1, -1, Plain, "x", 0x0300, 2,
       "/C0100/F000A/C0300/F002x/C0200/F000B", 2},
      {"/C0100A/C0200B", 1, false, -1, -1, Plain, "x", 0x0300, 0, "/C0100/F000A/C0300x", 2},
      {"ABC", 1, false, -1, -1, Delete, "", 0, 0, "/C0700/F000AC", 1},
      {"ABC", 3, false, -1, -1, Delete, "", 0, 0, "/C0700/F000ABC", 3},
      {"ABC", 0, false, 0, 2, Delete, "", 0, 0, "/C0700/F000C", 0},
      {"/C0100A/C0200B/C0300C", 1, false, -1, -1, Delete, "", 0, 0, "/C0100/F000A/C0300C", 1},
      {"/C0100/F001A/C0200B", 0, false, -1, -1, Delete, "", 0, 0, "/C0200/F001B", 0},
      {"ABC", 2, false, -1, -1, Back, "", 0, 0, "/C0700/F000AC", 1},
      {"ABC", 0, false, -1, -1, Back, "", 0, 0, "/C0700/F000ABC", 0},
      {"ABC", 3, false, 1, 2, Back, "", 0, 0, "/C0700/F000AC", 1},
  };
  // An inserted item takes the current colours and font, and the item after it gets its own codes
  // written out again; deleting A leaves /F001 in force for B.
  for (const auto& c : cases) {
    TMarkedText t;
    t.SetText(c.text);
    t.MoveCaret(c.caret, false);
    t.InsertMode = c.insertMode;
    if (c.selFrom >= 0) t.Select(c.selFrom, c.selTo);
    if (c.op == Plain || c.op == Markup || c.op == Paste) {
      t.SetCurColors(c.colors);
      t.SetCurFont(c.font);
    }
    switch (c.op) {
      case Plain: t.InsertText(c.arg, true, false); break;
      case Markup: t.InsertText(c.arg, false, false); break;
      case Paste: t.InsertText(c.arg, true, true); break;
      case Delete: t.DeleteItems(); break;
      // DeleteBack removes the item before the caret, does nothing at 0, and removes the selection
      // instead when there is one.
      case Back: t.DeleteBack(); break;
    }
    EXPECT_EQ(t.Text(), c.expected) << c.text << " " << c.arg;
    EXPECT_EQ(t.Caret(), c.caretAfter) << c.text << " " << c.arg;
    EXPECT_FALSE(t.HasSelection()) << c.text;
  }
}

TEST(MarkedText, SelectionRewrites) {
  TMarkedText t;
  t.SetText("/C0100A/C0200B/C0300C/C0400D");
  t.Select(1, 3);
  t.SetCurColors(0x0505);
  // Over a selection, SetCurColors rewrites B and C to 0505 and writes D's old code after them.
  EXPECT_EQ(t.Text(), "/C0100/F000A/C0505BC/C0400D");
  EXPECT_EQ(t.CurColors(), 0x0505);

  t.SetText("ABC");
  t.Select(1, 2);
  t.SetCurFont(3);
  // SetCurFont does the same for fonts and restores F000 for C.
  EXPECT_EQ(t.Text(), "/C0700/F000A/F003B/F000C");
  EXPECT_EQ(t.CurFont(), 3);

  // Two lines: font codes keep their line bit and take the new index.
  TMarkedText two;
  two.SetYSize(2);
  two.SetText("/F128A/F001B/F000C");
  two.MoveCaret(0, false);
  // 128 is the line bit on font 0, and CurFont reports the code with the bit set.
  EXPECT_EQ(two.CurFont(), 128);
  EXPECT_TRUE(two.LineMenuEnabled());
  EXPECT_EQ(two.FontParamsCode(), 3);
  two.Select(0, 2);
  two.SetCurFont(5);
  EXPECT_EQ(two.CurFont(), 133);
  // A keeps its bit, so 128 + 5 = 133, while B has no bit and becomes 5.
  EXPECT_EQ(two.Text(), "/C0700/F133A/F005B/F000C");
  two.Select(0, 3);
  two.SetFontLine(0);
  // SetFontLine changes only the line bit of each selected item: 0 clears it and 128 sets it, and
  // the indices 5, 5 and 0 stay.
  EXPECT_EQ(two.Text(), "/C0700/F005AB/F000C");
  two.SetFontLine(128);
  EXPECT_EQ(two.Text(), "/C0700/F133AB/F128C");

  // One line: the line bits are dropped from the current font.
  TMarkedText one;
  one.SetText("A");
  one.SetFontLine(128);
  one.SetCurFont(2);
  EXPECT_EQ(one.CurFont(), 2);
  EXPECT_FALSE(one.LineMenuEnabled());
}

TEST(MarkedText, CaretStateAndEvents) {
  TMarkedText t;
  t.SetText("/C0100A/C0203/F002B");
  std::vector<int> params;
  int fontChanges = 0;
  t.OnFontParamsChange = [&](int code) { params.push_back(code); };
  t.OnCurFontChange = [&] { ++fontChanges; };
  t.MoveCaret(1, false);
  EXPECT_EQ(t.CurColors(), 0x0203);
  EXPECT_EQ(t.CurFont(), 2);
  t.MoveCaret(0, false);
  EXPECT_EQ(t.CurColors(), 0x0100);
  EXPECT_EQ(t.CurFont(), 0);
  // Each caret move reports font parameters (code 0 here) once and fires the current-font event
  // once.
  EXPECT_EQ(params, (std::vector<int>{0, 0}));
  EXPECT_EQ(fontChanges, 2);

  t.MoveCaret(2, true);  // Shift+End from 0
  EXPECT_TRUE(t.HasSelection());
  EXPECT_EQ(t.SelStart(), 0);
  EXPECT_EQ(t.SelEnd(), 2);
  // Shift moves keep the anchor at 0 while the other end follows the caret.
  t.MoveCaret(1, true);
  EXPECT_EQ(t.SelStart(), 0);
  EXPECT_EQ(t.SelEnd(), 1);
  t.MoveCaret(99, false);
  // The caret is held to the item count, 2.
  EXPECT_EQ(t.Caret(), 2);
  EXPECT_FALSE(t.HasSelection());
}

// OnChange means an edit: moving the caret, choosing colours or a font for
// new items and selecting fire only the state events.
TEST(MarkedText, OnlyEditsFireOnChange) {
  TMarkedText t;
  t.SetText("/C0300/F000AB");
  int changes = 0, states = 0;
  t.OnChange = [&] { ++changes; };
  t.OnStateChange = [&] { ++states; };
  t.MoveCaret(1, false);
  t.MoveCaret(0, false);
  t.MoveCaret(2, true);
  t.ClearSelection();
  t.SetCurColors(0x0102);
  t.SetCurFont(1);
  t.SetFontLine(0);
  t.SetDefaultBackColor(0);
  EXPECT_EQ(changes, 0);
  // The eight calls raise OnStateChange six times between them.
  EXPECT_EQ(states, 6);
  EXPECT_EQ(t.Text(), "/C0300/F000AB");

  t.MoveCaret(0, false);
  t.InsertText("x", true, false);
  t.DeleteItems();
  t.Select(0, 1);
  t.SetCurColors(0x0405);
  t.SetDefaultBackColor(5);
  // The insert, the delete, the colour set over a selection and the new back colour 5 make the
  // four changes, since MoveCaret and Select count for none.
  EXPECT_EQ(changes, 4);
}

// A width limit refuses an insertion that would widen the text past it,
// whole; a text already wider takes what does not widen it.
TEST(MarkedText, WidthLimit) {
  struct Case {
    const char* name;
    std::string text;
    int caret;
    bool insertMode;
    std::string typed;
    bool inserted;
    std::string after;
  } cases[] = {
      {"fits", "ABC", 3, true, "DE", true, "ABCDE"},
      {"one too many", "ABCD", 4, true, "EF", false, "ABCD"},
      {"in front of the tail", "ABCDE", 1, true, "x", false, "ABCDE"},
      {"over an item", "ABCDE", 1, false, "x", true, "AxCDE"},
      {"a wider text takes a replacement", "ABCDEFG", 0, false, "x", true, "xBCDEFG"},
      {"a wider text takes no more", "ABCDEFG", 7, false, "x", false, "ABCDEFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkedText t;
    t.SetText(c.text);
    // The limit is five 8-pixel items, the item width without a FontsLib.
    t.MaxWidth = 5 * 8;
    t.MoveCaret(c.caret, false);
    t.InsertMode = c.insertMode;
    // Typing EF after ABCD would make six items, so nothing goes in; a replacement keeps the width
    // and passes, even on a seven-item text.
    EXPECT_EQ(t.InsertText(c.typed, true, false), c.inserted);
    EXPECT_EQ(t.Text(), NormalizeMarkup(c.after, 1));
  }
}

TEST(MarkedText, CopyPasteAndPlain) {
  TMarkedText t;
  t.SetText("/C0100/F001AB/C0200C");
  t.Select(1, 3);
  // The copy opens with the codes in force at B, so it carries B's colours and font.
  EXPECT_EQ(t.SelectionMarkup(), "/C0100/F001B/C0200C");
  EXPECT_EQ(t.PlainText(), "ABC");
  t.ClearSelection();
  EXPECT_EQ(t.SelectionMarkup(), "");

  TMarkedText p;
  // A plain paste into an empty text gives three items, with the slash doubled in the markup.
  p.InsertText("a/b", true, true);
  EXPECT_EQ(p.ItemCount(), 3);
  EXPECT_EQ(p.PlainText(), "a/b");
  p.InsertAlternate('5');
  // InsertAlternate adds /E with the given character as one item.
  EXPECT_EQ(p.Text(), "/C0700/F000a//b/E5");
}

TEST(MarkedText, InsertedMarkupWithACutCodeKeepsTheCodesAfterIt) {
  struct Case {
    const char* name;
    std::string markup, text;
  } cases[] = {
      {"colour code cut at the end", "A/C01", "/C0700/F000A01B"},
      {"bad digits", "/Cxx/F1A/E", "/C0700/F000xx1AB"},
      {"field without its digits", "/T0", "/C0700/F0000B"},
      {"whole codes stay", "/C0102A", "/C0102/F000A/C0700B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkedText t;
    t.SetText("B");
    t.MoveCaret(0, false);
    t.InsertText(c.markup, false, true);
    // A cut code loses its slash and letter and the rest becomes text, as in NormalizeMarkup;
    // after a whole colour code, B gets its own /C0700 written out again.
    EXPECT_EQ(t.Text(), c.text);
  }
}

TEST(MarkedText, ItemColumns) {
  TMarkedText t;
  t.SetText("AB/T05C");
  const int x[] = {0, 8, 16, 32, 40, 48};
  // Without a FontsLib each item is 8 wide and field 5 is 16, the width of its two-character
  // sample; ItemX(4) is the end at 40, and ItemX(5) lies 8 beyond it.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.ItemX(i), x[i]) << i;
  EXPECT_EQ(t.ItemAtColumn(17), 2);
  EXPECT_EQ(t.ItemAtColumn(31), 2);
  EXPECT_EQ(t.ItemAtColumn(32), 3);
  // A column maps to the item over it, and any column past the end maps to the end position, 4.
  EXPECT_EQ(t.ItemAtColumn(500), 4);

  TTempDir dir;
  auto font = [](int w) {
    std::string s("\x01" "F", 2);
    s += static_cast<char>(w);
    s += '\x08';
    s += '\x00';
    return s;
  };
  // The two fonts have no glyphs; only their widths, 6 and 12, matter here.
  dir.Write("a.fnt", font(6));
  dir.Write("b.fnt", font(12));
  TFontsLib lib;
  lib.AddFont(dir.File("a.fnt"));
  lib.AddFont(dir.File("b.fnt"));
  t.FontsLib = &lib;
  t.SetText("A/F001B");
  EXPECT_EQ(t.ItemX(1), 6);
  // A in font 0 takes 6 pixels and B in font 1 takes 12, so B ends at 18, and the position past
  // the end adds another 12.
  EXPECT_EQ(t.ItemX(2), 18);
  EXPECT_EQ(t.ItemX(3), 30);
}
