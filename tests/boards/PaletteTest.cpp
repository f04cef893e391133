/*
 * Checks the shared palette and the picker helpers built on it: colours by index, where each
 * colour sits in the picker grid, conversions between 16-bit 5-6-5 values and 32-bit colours with
 * scaling and a floor for lit channels, and the pixel geometry of the grid and strip pickers.
 * Expected colours are written with Rgb and widened with Dup, so each case reads as three channel
 * levels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "boards/Colors.h"

namespace {
// Repeats a 16-bit colour in both halves of a 32-bit word, the form GetColor returns; Dup(0x1234)
// is 0x12341234.
std::uint32_t Dup(std::uint16_t c) { return static_cast<std::uint32_t>(c) << 16 | c; }
// Packs 5-bit red, 6-bit green and 5-bit blue with red in the top bits; Rgb(31, 0, 0) is 31 << 11,
// 0xF800.
std::uint16_t Rgb(int r, int g, int b) { return static_cast<std::uint16_t>(r << 11 | g << 5 | b); }
}  // namespace

TEST(Palette, BuiltColours) {
  const IPalette& p = GetPalette();
  EXPECT_EQ(&p, &GetPalette());
  // The cases fit an index of red + 4 * green + 16 * blue, each channel at level 0 to 3: 21 is 1 +
  // 4 + 16, and 48 is blue alone at level 3.
  struct Case {
    int index;
    std::uint16_t rgb;
  } cases[] = {
      {0, 0},
      {63, 0xFFFF},
      {21, Rgb(9, 19, 9)},   // every channel at level 1
      {42, Rgb(22, 44, 22)}, // every channel at level 2
      {1, Rgb(9, 0, 0)},
      {2, Rgb(22, 0, 0)},
      {3, Rgb(31, 0, 0)},
      {12, Rgb(0, 63, 0)},
      {48, Rgb(0, 0, 31)},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetColor(c.index), Dup(c.rgb)) << c.index;
  // Indices past 63 have no built colour and read as 0.
  EXPECT_EQ(p.GetColor(64), 0u);
  EXPECT_EQ(p.GetColor(200), 0u);

  TPalette pickers(0.25);  // the pickers' weight: 0, 8, 23, 31 and 0, 16, 47, 63
  // With this weight, level 1 of red and blue is 8 instead of 9, and level 1 of green is 16
  // instead of 19.
  EXPECT_EQ(pickers.GetColor(21), Dup(Rgb(8, 16, 8)));
  EXPECT_EQ(pickers.GetColor(42), Dup(Rgb(23, 47, 23)));
  TPalette mirrored(0.75);  // a weight above one half is mirrored
  EXPECT_EQ(mirrored.GetColor(21), pickers.GetColor(21));

  // Index 64 reads as 0 until it is set and then reads back duplicated like the other colours.
  pickers.SetColor(64, 0x1234);
  EXPECT_EQ(pickers.GetColor(64), Dup(0x1234));
  pickers.SetColor(65, 0x1234);  // ignored
  EXPECT_EQ(pickers.GetColor(65), 0u);
}

TEST(Palette, GridPositions) {
  const IPalette& p = GetPalette();
  // Every colour is in the grid once, black twice.
  std::set<int> seen(PickerGrid.begin(), PickerGrid.end());
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(p.PositionOfColor(0), 0);
  EXPECT_EQ(p.ColorAtPosition(13), 0);
  EXPECT_EQ(p.PositionOfColor(22), 1);
  EXPECT_EQ(p.PositionOfColor(63), 52);
  // Colour 31 sits at the last grid position, 64, and colour 64, which has no grid cell, maps to
  // 65, just past it; ColorAtPosition maps 65 back to 64.
  EXPECT_EQ(p.PositionOfColor(31), 64);
  EXPECT_EQ(p.PositionOfColor(64), 65);
  EXPECT_EQ(p.ColorAtPosition(64), 31);
  EXPECT_EQ(p.ColorAtPosition(65), 64);  // past the grid: black
  EXPECT_EQ(p.GetColor(p.ColorAtPosition(200)), 0u);
  // Every colour but black round-trips; black has two positions, so it is left out.
  for (int i = 1; i < 64; ++i) EXPECT_EQ(p.ColorAtPosition(p.PositionOfColor(i)), i);
}

TEST(Palette, Conversions) {
  EXPECT_EQ(RGB565ToColor(0xFFFF), 0xF8FCF8u);
  EXPECT_EQ(RGB565ToColor(Rgb(31, 0, 0)), 0x0000F8u);  // red in the low byte
  EXPECT_EQ(RGB565ToColor(Rgb(0, 0, 1)), 0x080000u);
  EXPECT_EQ(DupRGB565(0xABCD), 0xABCDABCDu);

  // Channels are multiplied and capped at their maximum: blue 30 * 2 is capped at 31, while green
  // 20 * 2 = 40 fits under 63.
  EXPECT_EQ(ScaleRGB565(Rgb(10, 20, 30), 0, 2.0), Dup(Rgb(20, 40, 31)));
  EXPECT_EQ(ScaleRGB565(Rgb(5, 5, 5), 0, 0.5), Dup(Rgb(2, 2, 2)));  // 2.5 -> 2
  EXPECT_EQ(ScaleRGB565(Rgb(7, 7, 0), 0, 0.5), Dup(Rgb(4, 4, 0)));  // 3.5 -> 4
  // The second argument raises each lit channel to at least that level on the 5-bit scale, doubled
  // for 6-bit green: red 2 becomes 5 and green 2 becomes 10.
  EXPECT_EQ(ScaleRGB565(Rgb(2, 2, 2), 5, 1.0), Dup(Rgb(5, 10, 5)));  // lit and low: raised
  EXPECT_EQ(ScaleRGB565(Rgb(0, 0, 0), 5, 1.0), 0u);                  // dark stays dark
  EXPECT_EQ(ScaleRGB565(Rgb(1, 1, 1), 100, 1.0), Dup(0xFFFF));       // raised, but capped

  EXPECT_EQ(ScaleColor(0x102030, 0, 2.0), 0x204060u);
  EXPECT_EQ(ScaleColor(0xC00001, 100, 1.1), 0xD30064u);  // 211, 0 stays, 1 -> 100
  EXPECT_EQ(ScaleColor(0xF0F0F0, 0, 2.0), 0xFFFFFFu);
}

TEST(Palette, PickerLayout) {
  // Grid(474) fits 13 cells of 30 with gaps of 6: 13 * 36 + 6 = 474, and CellX(2) is 6 + 2 * 36 =
  // 78.
  TPickerLayout g = TPickerLayout::Grid(474);
  EXPECT_EQ(g.Gap, 6);
  EXPECT_EQ(g.Cell, 30);
  EXPECT_EQ(g.CellX(2), 78);
  EXPECT_EQ(g.IndexAt(0, 0), PickerGrid[0]);
  // x 80 falls in column 2 and y 40 in row 1, giving grid entry 13 + 2; points outside clamp to
  // the nearest row and column, so the far corner reaches entry 64.
  EXPECT_EQ(g.IndexAt(80, 40), PickerGrid[13 + 2]);
  EXPECT_EQ(g.IndexAt(-50, 5000), PickerGrid[4 * 13]);
  EXPECT_EQ(g.IndexAt(5000, 5000), PickerGrid[64]);
  // StripOf(196) fits 8 cells of 20 with gaps of 4: 8 * 24 + 4 = 196.
  TPickerLayout s = TPickerLayout::StripOf(196);
  EXPECT_EQ(s.Gap, 4);
  EXPECT_EQ(s.Cell, 20);
  EXPECT_EQ(s.IndexAt(30, 0), BackgroundStrip[1]);
  EXPECT_EQ(s.IndexAt(9999, 0), BackgroundStrip[7]);

  // A width that already fits a grid is kept and the height is set from it; a width that is too
  // small is widened to 520 while a height of 200 is kept.
  int w = 474, h = 1;
  ConstrainGridSize(w, h);
  EXPECT_EQ(w, 474);
  EXPECT_EQ(h, 182);
  w = 100, h = 200;
  ConstrainGridSize(w, h);
  EXPECT_EQ(w, 520);
  EXPECT_EQ(h, 200);
  w = 196, h = 1;
  ConstrainStripSize(w, h);
  // 28 equals one cell of 20 plus two gaps of 4.
  EXPECT_EQ(h, 28);
  // Selections past the last index clamp to 63.
  EXPECT_EQ(ClampSelectedColor(70), 63);
  EXPECT_EQ(ClampSelectedColor(12), 12);
}
