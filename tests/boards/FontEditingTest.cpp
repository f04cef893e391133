/*
 * Exercises the font-editing helpers built on TMyFont: finding, adding and deleting glyphs, the
 * scrolled glyph list, conversion between packed column bytes and a cell grid, picture import and
 * export, the mouse-driven TGlyphGrid and the effect delay entries. Most helpers take or return a
 * 1-based current glyph, with 0 for none, while FindGlyph and the font's Glyph accessor use
 * 0-based indices.
 */
#include "boards/FontEditing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boards/EffectDelays.h"

namespace {

// Builds a sorted 8 x 8 font with the given codes as ordinary glyphs, followed by specials
// numbered 1 to specials.
TMyFont FontOf(std::initializer_list<char> codes, int specials = 0) {
  TMyFont f(8, 8);
  for (char c : codes) f.AddChar(static_cast<std::uint8_t>(c), 0);
  for (int i = 1; i <= specials; ++i) f.AddSpecial(static_cast<std::uint8_t>(i));
  f.Sort(0, 2);
  return f;
}

TEST(FontEditingTest, FindGlyphAnswersNoneForAMissingCode) {
  TMyFont f = FontOf({'A', 'B'});
  EXPECT_EQ(FindGlyph(f, 'B', 0), 1);
  // An empty optional marks a missing glyph, and a code present only as variant 0 counts as
  // missing for variant 1.
  EXPECT_FALSE(FindGlyph(f, 'C', 0));
  EXPECT_FALSE(FindGlyph(f, 'A', 1));
  EXPECT_EQ(f.IndexOf('C', 0), 0);  // the font's own lookup cannot tell
}

TEST(FontEditingTest, AddOrSelectGlyph) {
  TMyFont f = FontOf({'A', 'C', '1'});
  // An existing key only selects.
  TAddGlyphResult r = AddOrSelectGlyph(f, 'C', 0);
  EXPECT_FALSE(r.Added);
  EXPECT_EQ(f.Count(), 3);
  // Current is 1-based, hence the minus one.
  EXPECT_EQ(f.Glyph(r.Current - 1)->Code, 'C');
  // A new glyph lands at its place in byte order, and is selected there.
  r = AddOrSelectGlyph(f, 'B', 0);
  EXPECT_TRUE(r.Added);
  ASSERT_EQ(f.Count(), 4);
  std::string order;
  for (int i = 0; i < f.Count(); ++i) order += static_cast<char>(f.Glyph(i)->Code);
  EXPECT_EQ(order, "1ABC");
  // B is third in "1ABC", so Current is 3.
  EXPECT_EQ(r.Current, 3);
  // An alternate glyph sorts after the ordinary ones.
  r = AddOrSelectGlyph(f, 'A', 1);
  // Variant 1 of A goes after all four ordinary glyphs, so it becomes the fifth.
  EXPECT_EQ(r.Current, 5);
}

TEST(FontEditingTest, AFullFontRefusesANewGlyph) {
  TMyFont f(8, 8);
  for (int c = 1; c <= 255; ++c) f.AddChar(static_cast<std::uint8_t>(c), c == 255 ? 1 : 0);
  ASSERT_EQ(f.Count(), 255);
  TAddGlyphResult r = AddOrSelectGlyph(f, 'A', 1);
  EXPECT_TRUE(r.Full);
  EXPECT_FALSE(r.Added);
  // Codes run 1 to 255 in order, so 'A' (65) also sits at 1-based position 65, which is what the
  // selection returns.
  EXPECT_EQ(f.Count(), 255);
  // An existing key still selects.
  EXPECT_EQ(AddOrSelectGlyph(f, 'A', 0).Current, 'A');
}

// With A, B and two specials at positions 3 and 4, adding C sorts before the specials, and
// deleting B or the first special moves them, so both report renumbering; deleting the last glyph
// or position 0 does not.
TEST(FontEditingTest, RenumberingOfSpecialGlyphsIsToldBeforehand) {
  TMyFont plain = FontOf({'A', 'B'});
  EXPECT_FALSE(AddRenumbersSpecials(plain, 'C', 0));
  EXPECT_FALSE(DeleteRenumbersSpecials(plain, 1));
  TMyFont special = FontOf({'A', 'B'}, 2);
  EXPECT_TRUE(AddRenumbersSpecials(special, 'C', 0));
  EXPECT_FALSE(AddRenumbersSpecials(special, 'A', 0));  // only selects
  EXPECT_TRUE(DeleteRenumbersSpecials(special, 2));
  EXPECT_TRUE(DeleteRenumbersSpecials(special, 3));   // the first special itself
  EXPECT_FALSE(DeleteRenumbersSpecials(special, 4));  // the last glyph
  EXPECT_FALSE(DeleteRenumbersSpecials(special, 0));
}

TEST(FontEditingTest, DeletingTheSelectedGlyph) {
  TMyFont f = FontOf({'A', 'B', 'C'});
  // After deleting the second of A, B, C, glyph C moves to position 2 and stays selected.
  EXPECT_EQ(DeleteSelectedGlyph(f, 2), 2);
  EXPECT_EQ(f.Count(), 2);
  EXPECT_EQ(DeleteSelectedGlyph(f, 2), 0);  // the last one: nothing selected
  EXPECT_EQ(f.Count(), 1);
  EXPECT_EQ(DeleteSelectedGlyph(f, 0), 0);
  // A selection of 0, or one past the end, deletes nothing and returns 0.
  EXPECT_EQ(DeleteSelectedGlyph(f, 5), 0);
  EXPECT_EQ(f.Count(), 1);
}

TEST(FontEditingTest, GlyphListClicksAndScrolling) {
  TMyFont f(8, 16);  // 32-pixel rows
  for (int c = 'A'; c < 'A' + 20; ++c) f.AddChar(static_cast<std::uint8_t>(c), 0);
  const int h = 320;  // ten rows
  // Twenty 32-pixel rows in a 320-pixel list leave ten rows out of view, so the scroll can reach
  // 10.
  EXPECT_EQ(ListScrollMax(f, h), 10);
  struct Case {
    int y, scroll;
    std::optional<int> want;
  };
  // The first row spans y 4 to 34 and y 35 starts the second; scroll counts whole glyphs, so y 4
  // at scroll 5 gives glyph 6. A point at or past the list height selects nothing, while a point
  // below the last glyph selects that glyph.
  const Case cases[] = {{3, 0, std::nullopt}, {4, 0, 1},  {34, 0, 1},  {35, 0, 2},
                        {4, 5, 6},            {319, 15, 20}, {320, 0, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ListClickGlyph(f, c.y, h, c.scroll), c.want) << c.y;
  EXPECT_EQ(ListScrollToShow(f, 1, h), 0);
  EXPECT_EQ(ListScrollToShow(f, 12, h), 6);
  // Glyphs 1, 12 and 20 need scrolls 0, 6 and 10, and the last is held at ListScrollMax.
  EXPECT_EQ(ListScrollToShow(f, 20, h), 10);
  EXPECT_EQ(ListRowText(0, *f.Glyph(0)), "020. A");

  TMyFont small(8, 8);
  small.AddChar('A', 0);
  EXPECT_EQ(ListScrollMax(small, h), 0);
  EXPECT_EQ(ListClickGlyph(small, 300, h, 0), 1);  // below the last glyph
}

TEST(FontEditingTest, CellsAndBytes) {
  // 8 x 8: column 1 has its top and bottom dots.
  std::vector<std::uint8_t> bits8(8, 0);
  // Each column of an 8-high glyph is one byte with bit 0 on the top row, so 0x81 lights rows 0
  // and 7.
  bits8[1] = 0x81;
  TGlyphCells c = BytesToCells(bits8, 8, 8);
  EXPECT_EQ(c[CellIndex(1, 0)], 1);
  EXPECT_EQ(c[CellIndex(1, 7)], 1);
  EXPECT_EQ(c[CellIndex(1, 1)], 0);
  EXPECT_EQ(CellsToBytes(c, 8, 8), bits8);

  // 32 x 64: eight bytes a column.
  std::vector<std::uint8_t> bits(32 * 8, 0);
  // At 64 rows a column takes eight bytes, and row r sits in byte column * 8 + r / 8 at bit r % 8:
  // row 63 of column 31 is byte 255, bit 7.
  bits[31 * 8 + 7] = 0x80;  // the bottom right dot
  bits[0 * 8 + 1] = 0x01;   // dot (0, 8)
  c = BytesToCells(bits, 32, 64);
  EXPECT_EQ(c[CellIndex(31, 63)], 1);
  EXPECT_EQ(c[CellIndex(0, 8)], 1);
  EXPECT_EQ(CellsToBytes(c, 32, 64), bits);
}

TEST(FontEditingTest, PicturesInAndOut) {
  // A 3 x 2 picture into an 8 x 8 glyph: grey 127 lit, 128 not, outside unlit.
  std::map<std::pair<int, int>, TRgb> picture = {
      {{0, 0}, {127, 127, 127}}, {{1, 0}, {128, 128, 128}}, {{2, 0}, {0, 0, 200}},
      {{0, 1}, {0, 0, 0}},       {{1, 1}, {255, 255, 255}}, {{2, 1}, {10, 130, 10}}};
  // Among these pixels only grey 127 and black light a dot; white, grey 128 and the colours with a
  // channel of 128 or more stay unlit, and so do cells outside the 3 x 2 picture.
  auto bits = GlyphFromPicture(8, 8, 3, 2,
                               [&](int x, int y) { return picture.at({x, y}); });
  std::vector<std::uint8_t> want(8, 0);
  want[0] = 0x03;  // (0, 0) and (0, 1)
  EXPECT_EQ(bits, want);

  std::map<std::pair<int, int>, int> out;
  // The callback runs once for each of the 64 cells, with red 0 for lit cells and red 255 for
  // unlit ones.
  GlyphToPicture(want, 8, 8, [&](int x, int y, TRgb c) { out[{x, y}] = c.R; });
  EXPECT_EQ(out.size(), 64u);
  EXPECT_EQ((out[std::pair{0, 0}]), 0);
  EXPECT_EQ((out[std::pair{0, 1}]), 0);
  EXPECT_EQ((out[std::pair{0, 2}]), 255);
  EXPECT_EQ((out[std::pair{7, 7}]), 255);
}

TEST(FontEditingTest, GlyphEditorGrid) {
  TGlyphGrid g;
  g.Cols = 8;
  g.Rows = 8;
  // The cell size is the smaller fit, 257 / 8 = 32 against 769 / 8 = 96, and the 256-pixel grid is
  // centred: (769 - 256) / 2 = 256 across and (257 - 256) / 2 = 0 down.
  g.Layout(769, 257);
  EXPECT_EQ(g.CellSize, 32);
  EXPECT_EQ(g.OffsetX, (769 - 256) / 2);
  EXPECT_EQ(g.OffsetY, 0);

  int painted = 0;
  g.OnPaint = [&](int, int) { ++painted; };
  auto centre = [&](int col, int row) {
    return std::pair{g.OffsetX + col * 32 + 16, g.OffsetY + row * 32 + 16};
  };
  auto [x0, y0] = centre(0, 0);
  g.MouseDown(x0, y0, true);
  auto [x1, y1] = centre(5, 2);
  g.MouseMove(x1, y1);
  g.MouseUp();
  int lit = 0;
  for (int col = 0; col < 8; ++col)
    for (int row = 0; row < 8; ++row) lit += g.Cells[CellIndex(col, row)];
  EXPECT_EQ(lit, 6);  // one per column
  // Dragging from cell (0, 0) to (5, 2) lights one cell per column along the line, at rows 0, 0,
  // 1, 1, 2, 2.
  for (int col = 0; col <= 5; ++col) EXPECT_EQ(g.Cells[CellIndex(col, (col * 2 + 2) / 5)], 1);

  // The right button paints 0; outside the grid nothing is painted.
  g.MouseDown(x1, y1, false);
  EXPECT_EQ(g.Cells[CellIndex(5, 2)], 0);
  g.MouseUp();
  painted = 0;
  // Point (2, 2) lies left of OffsetX 256, so no drawing starts and OnPaint is never called.
  g.MouseDown(2, 2, true);
  EXPECT_FALSE(g.Drawing);
  EXPECT_EQ(painted, 0);
  // Moving without a button held paints nothing.
  g.MouseMove(x0, y0);
  EXPECT_EQ(painted, 0);
}

TEST(FontEditingTest, FontSizeDialogValues) {
  EXPECT_EQ(FontHeightOfPosition(-1), 8);
  EXPECT_EQ(FontHeightOfPosition(kMinHeightPosition), 32);
  EXPECT_EQ(FontWidthOfPosition(kMinWidthPosition), 255);
  EXPECT_TRUE(TMyFont::ValidWidth(FontWidthOfPosition(kMinWidthPosition)));
}

TEST(EffectDelaysTest, EntryRule) {
  struct Case {
    const char* text;
    int want;
  };
  const Case cases[] = {{"999", 255}, {"", 1}, {"0", 1}, {"abc", 1}, {"17", 17}, {"255", 255}};
  // Values above 255 give 255; empty, zero and non-numeric text give 1.
  for (const Case& c : cases) EXPECT_EQ(TEffectDelays::EntryValue(c.text), c.want) << c.text;

  TEffectDelays d;
  auto entries = d.Entries();
  ASSERT_EQ(entries.size(), 14u);
  // A fresh TEffectDelays has one zero entry per effect, the first named 5 and the last 39, the
  // same ends as EffectCodes.
  for (auto& [name, value] : entries) EXPECT_EQ(value, 0) << name;
  EXPECT_EQ(entries[0].first, "5");
  EXPECT_EQ(entries[13].first, "39");

  d.CurrentEffect = 2;  // effect 4
  d.Store("999");
  // Store runs the text through EntryValue, and list position 2 writes Delays[4].
  EXPECT_EQ(d.Delays[4], 255);
  EXPECT_EQ(d.CurrentText(), "255");
  EXPECT_EQ(d.Entries()[2].second, 255);
}

}  // namespace
