/*
 * Checks TGlyphPickerGeometry, which sizes a window of zoomed glyph cells for a font and maps a
 * click back to a glyph index, and checks the text GlyphInsertText gives for a glyph.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "boards/GlyphPicker.h"
#include "boards/MyFont.h"

namespace {

TMyFont Font(int width, int height, int glyphs) {
  TMyFont f(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  for (int i = 0; i < glyphs; ++i) f.AddChar(static_cast<std::uint8_t>(32 + i), 0);
  return f;
}

TEST(GlyphPicker, Geometry) {
  struct Case {
    const char* name;
    int width, height, glyphs;
    // An 8-wide font is zoomed 4 times into 32-pixel cells, and the window adds 4 pixels: 18 * 32
    // + 4 = 580 across and 3 * 32 + 4 = 100 down for 40 glyphs in 3 rows. An 8 x 16 font at zoom 4
    // has 64-pixel rows, so 6 of its 12 rows fit, the scroll bar widens the window by 16 and the
    // scroll can reach 6.
    int zoom, perRow, rows, windowW, windowH, scrollMax;
  } cases[] = {
      {"8 wide", 8, 8, 40, 4, 18, 3, 580, 100, 0},
      {"32 wide", 32, 16, 20, 1, 18, 2, 580, 36, 0},
      {"too many rows for the window", 8, 16, 200, 4, 18, 12, 596, 388, 6},
      {"wider than the row", 255, 8, 3, 1, 2, 2, 514, 20, 0},
      {"no glyphs", 8, 8, 0, 4, 18, 1, 580, 36, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = TGlyphPickerGeometry::For(Font(c.width, c.height, c.glyphs));
    EXPECT_EQ(g.Zoom, c.zoom);
    EXPECT_EQ(g.PerRow, c.perRow);
    EXPECT_EQ(g.Rows, c.rows);
    EXPECT_EQ(g.WindowWidth, c.windowW);
    EXPECT_EQ(g.WindowHeight, c.windowH);
    EXPECT_EQ(g.ScrollMax, c.scrollMax);
    EXPECT_EQ(g.ScrollBar, c.scrollMax > 0);
  }
}

TEST(GlyphPicker, GlyphAtAPoint) {
  auto g = TGlyphPickerGeometry::For(Font(8, 8, 40));  // cells 32 x 32, 18 a row
  struct Case {
    const char* name;
    // The index is row * 18 + column, with the scroll added in rows, so (33, 40) gives 1 * 18 + 1
    // = 19; points past the last glyph, right of the last column or at negative coordinates give
    // -1.
    int x, y, scroll, index;
  } cases[] = {
      {"first", 0, 0, 0, 0},
      {"second row", 33, 40, 0, 19},
      {"scrolled one row", 33, 8, 1, 19},
      {"last glyph", 3 * 32, 2 * 32, 0, 39},
      {"below the last glyph", 4 * 32, 2 * 32, 0, -1},
      {"right of the last column", 18 * 32, 0, 0, -1},
      {"negative x after a drag", -5, 10, 0, -1},
      {"negative y after a drag", 10, -5, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.GlyphAt(c.x, c.y, c.scroll), c.index);
  }
}

TEST(GlyphPicker, InsertedText) {
  TMyFont f(8, 8);
  f.AddChar('/', 0);
  f.AddChar('A', 1);
  for (int i = 0; i < 9; ++i) f.AddChar(static_cast<std::uint8_t>('a' + i), 0);
  f.AddSpecial(5);  // index 11
  // Special and alternate glyphs come out as markup codes with Plain false; here only the slash
  // glyph is Plain.
  auto special = GlyphInsertText(*f.Glyph(11), 11);
  EXPECT_EQ(special.Text, "/#012");
  EXPECT_FALSE(special.Plain);
  auto alt = GlyphInsertText(*f.Glyph(1), 1);
  EXPECT_EQ(alt.Text, "/EA");
  EXPECT_FALSE(alt.Plain);
  auto slash = GlyphInsertText(*f.Glyph(0), 0);
  EXPECT_EQ(slash.Text, "/");
  EXPECT_TRUE(slash.Plain);
}

}  // namespace
