/*
 * Checks BuildFontsData, which packs the fonts of a TFontsLib into one block: a three-byte length,
 * a seven-byte header per font, then each font's glyph bytes with their bits reversed. It also
 * fills a TFontMap with the fonts used and their slots.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "boards/FontsBlock.h"
#include "support/TestSupport.h"

namespace {
// A font file with count glyphs whose bytes are all fill.
std::string FontFile(int w, int h, int count, std::uint8_t fill) {
  // Builds a font file: a two-byte tag, then width, height and glyph count, then three bytes per
  // glyph beginning with codes a, b and so on, then w * h / 8 bytes per glyph.
  std::string s("\x01" "F", 2);
  s += static_cast<char>(w);
  s += static_cast<char>(h);
  s += static_cast<char>(count);
  for (int i = 0; i < count; ++i) s += std::string{static_cast<char>('a' + i), 0, 0};
  s += std::string(static_cast<std::size_t>(count) * w * h / 8, static_cast<char>(fill));
  return s;
}
}  // namespace

TEST(FontsBlock, ReverseBits) {
  EXPECT_EQ(ReverseBits(0x01), 0x80);
  EXPECT_EQ(ReverseBits(0x80), 0x01);
  EXPECT_EQ(ReverseBits(0x0F), 0xF0);
  // 0x35 is 00110101; read backwards it is 10101100, which is 0xAC.
  EXPECT_EQ(ReverseBits(0x35), 0xAC);
}

TEST(FontsBlock, OneFont) {
  TTempDir dir;
  dir.Write("a.fnt", FontFile(8, 8, 2, 0x01));
  TFontsLib lib;
  lib.AddFont(dir.File("a.fnt"));
  TFontMap map;
  std::string block = BuildFontsData(lib, &map);
  // The length 23 is 7 header bytes plus 16 data bytes, and the header's offset 7 counts from the
  // first header; the 0x01 fill reverses to 0x80.
  std::string expected("\x17\x00\x00" "\x08\x08\x08\x00\x07\x00\x00", 10);
  expected += std::string(16, '\x80');
  EXPECT_EQ(block, expected);
  EXPECT_EQ(map.UsedFontCount(), 1);
  EXPECT_TRUE(map.FontUsed[0]);
  EXPECT_FALSE(map.FontUsed[1]);
  EXPECT_EQ(map.FontSlot[0], 0);
}

TEST(FontsBlock, TwoFontsOffsetsAndSizes) {
  TTempDir dir;
  dir.Write("a.fnt", FontFile(8, 8, 3, 0x02));
  dir.Write("b.fnt", FontFile(6, 16, 2, 0x04));
  TFontsLib lib;
  lib.AddFont(dir.File("a.fnt"));
  lib.AddFont(dir.File("b.fnt"));
  TFontMap map;
  map.UsedFonts = {5, 7};  // whatever was there is replaced
  std::string block = BuildFontsData(lib, &map);
  // Font b starts at 14 + 3 * 8 = 38 (0x26) and takes 6 * 16 / 8 = 12 bytes a glyph; the length
  // 0x3E = 62 is 14 + 48.
  const std::string headers("\x08\x08\x08\x00\x0E\x00\x00"
                            "\x06\x10\x0C\x00\x26\x00\x00", 14);
  std::string data = std::string(24, '\x40') + std::string(24, '\x20');
  EXPECT_EQ(block, std::string("\x3E\x00\x00", 3) + headers + data);
  EXPECT_EQ(map.UsedFonts, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(map.FontSlot[1], 1);

  // A font without glyphs still has its glyph size: 12 columns of 2 bands.
  dir.Write("c.fnt", FontFile(12, 16, 0, 0));
  lib.AddFont(dir.File("c.fnt"));
  block = BuildFontsData(lib);
  // With three headers, font a's offset moves to 21 (0x15), and font c starts at 21 + 24 + 24 = 69
  // (0x45).
  EXPECT_EQ(block.substr(3 + 14, 7), std::string("\x0C\x10\x18\x00\x45\x00\x00", 7));
  EXPECT_EQ(block.substr(3 + 4, 3), std::string("\x15\x00\x00", 3));
}

TEST(FontsBlock, EmptySet) {
  TFontsLib lib;
  TFontMap map;
  EXPECT_EQ(BuildFontsData(lib, &map), std::string(3, '\0'));
  EXPECT_EQ(map.UsedFontCount(), 0);
}
