/*
 * Tests the font file format and the fonts library. FontFile builds the bytes of a font file: a
 * name prefixed by its length, then width, height and glyph count, then a three-byte table entry
 * per glyph, then every glyph's column bytes. Fonts are loaded from those bytes and written back,
 * and the tests compare the results byte for byte. Other tests check glyph lookups, line modes,
 * resizing and sorting. The TFontsLib tests cover duplicate paths, font numbering from the low six
 * bits, the 64-font limit and the blank font given when the set is empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boards/MyFont.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One glyph as the file stores it: code, flag (1 marks the alternate glyph), special number and
// its column bytes.
struct Row {
  std::uint8_t code, flag, special;
  Bytes bits;
};

// Bytes of a font file, fields as stored.
std::string FontFile(const std::string& name, int w, int h, const std::vector<Row>& rows) {
  // Name length, width, height and row count are each written as a single byte. For "Empty", 6, 16
  // and no rows this gives 1+5+3 = 9 bytes.
  std::string s;
  s += static_cast<char>(name.size());
  s += name;
  s += static_cast<char>(w);
  s += static_cast<char>(h);
  s += static_cast<char>(rows.size());
  for (const auto& r : rows) {
    s += static_cast<char>(r.code);
    s += static_cast<char>(r.flag);
    s += static_cast<char>(r.special);
  }
  // Glyph bits follow the whole table in row order; they are not interleaved with it.
  for (const auto& r : rows) s.append(r.bits.begin(), r.bits.end());
  return s;
}

// An 8x8 glyph is eight one-byte columns. Filling each glyph with its own value lets the test
// follow it after the loader reorders the glyphs.
Bytes Col8(std::uint8_t v) { return Bytes(8, v); }

}  // namespace

// The loader sorts glyphs into display order. A special takes its 1-based table row as its number:
// the specials in rows 3 and 8 become 3 and 8.
TEST(MyFont, UnsortedFileLoadsInDisplayOrderAndSavesByteExact) {
  TTempDir dir;
  // Table order: B, "1", special, alternate A, space, "-", A, special.
  std::vector<Row> rows = {
      {'B', 0, 0, Col8(1)},  {'1', 0, 0, Col8(2)}, {0, 0, 7, Col8(3)},   {'A', 1, 0, Col8(4)},
      {' ', 0, 0, Col8(5)},  {'-', 0, 0, Col8(6)}, {'A', 0, 0, Col8(7)}, {0, 0, 9, Col8(8)},
  };
  dir.Write("f.fnt", FontFile("Test", 8, 8, rows));

  TMyFont font;
  std::string err;
  ASSERT_TRUE(font.LoadFromFile(dir.File("f.fnt"), &err)) << err;
  EXPECT_EQ(font.Name(), "Test");
  EXPECT_EQ(font.FileName(), dir.File("f.fnt"));
  // Space, digit, "-" (rank 28), "A", "B", then the alternate glyph, then
  // the specials renumbered by their rows (3 and 8).
  std::vector<Row> sorted = {
      {' ', 0, 0, Col8(5)}, {'1', 0, 0, Col8(2)}, {'-', 0, 0, Col8(6)}, {'A', 0, 0, Col8(7)},
      {'B', 0, 0, Col8(1)}, {'A', 1, 0, Col8(4)}, {0, 0, 3, Col8(3)},   {0, 0, 8, Col8(8)},
  };
  // FontFileBytes serialises the sorted font without touching the disk.
  EXPECT_EQ(font.FontFileBytes(), FontFile("Test", 8, 8, sorted));

  ASSERT_TRUE(font.SaveToFile(dir.File("out.fnt"), &err)) << err;
  EXPECT_EQ(dir.Read("out.fnt"), FontFile("Test", 8, 8, sorted));
  // The .cod file holds code, flag and 1-based position for each glyph: 8 glyphs times 3 bytes is
  // 24. The explicit length keeps the zero bytes in the literal.
  EXPECT_EQ(dir.Read("out.fnt.cod"),
            std::string("\x20\x00\x01" "1\x00\x02" "-\x00\x03" "A\x00\x04" "B\x00\x05"
                        "A\x01\x06" "\x00\x00\x07" "\x00\x00\x08", 24));

  // Special glyphs take their row number on reading; once the rows are in
  // order a file reads and writes back byte for byte.
  TMyFont again;
  ASSERT_TRUE(again.LoadFromFile(dir.File("out.fnt")));
  // On reload the specials sit in rows 7 and 8, so they are renumbered again. A file written from
  // that result reads back unchanged.
  sorted[6].special = 7;
  sorted[7].special = 8;
  const std::string stable = FontFile("Test", 8, 8, sorted);
  EXPECT_EQ(again.FontFileBytes(), stable);
  TMyFont third;
  ASSERT_TRUE(third.LoadFromBytes(stable));
  EXPECT_EQ(third.FontFileBytes(), stable);
}

TEST(MyFont, EmptyFontSavesHeaderOnly) {
  TTempDir dir;
  TMyFont font(6, 16);
  font.SetName("Empty");
  ASSERT_TRUE(font.SaveToFile(dir.File("e.fnt")));
  // Header only: 1+5+3 bytes with a zero glyph count. The explicit length keeps the final zero.
  EXPECT_EQ(dir.Read("e.fnt"), std::string("\x05" "Empty\x06\x10\x00", 9));
  EXPECT_EQ(dir.Read("e.fnt.cod"), "");
  TMyFont back;
  ASSERT_TRUE(back.LoadFromFile(dir.File("e.fnt")));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.GetHeight(), 16);
}

TEST(MyFont, MalformedFilesAreRefusedAndLoseNothing) {
  const std::string good = FontFile("X", 8, 16, {{'A', 0, 0, Bytes(16, 1)}, {'B', 0, 0, Bytes(16, 2)}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Height must be a non-zero multiple of 8 and is refused at 72. "glyph table cut" keeps 4 of the
  // 6 bytes that two table rows need.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"name longer than the file", std::string("\x09" "AB", 3)},
      {"header cut after the name", std::string("\x01" "X\x08", 3)},
      {"width 0", FontFile("X", 0, 8, {})},
      {"height 0", FontFile("X", 8, 0, {})},
      {"height not a multiple of 8", FontFile("X", 8, 12, {})},
      {"height 72", FontFile("X", 8, 72, {})},
      {"glyph table cut", good.substr(0, 1 + 1 + 3 + 4)},
      {"glyph bytes cut", good.substr(0, good.size() - 1)},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    dir.Write("bad.fnt", c.bytes);
    // Every failed load must leave the existing name and glyph list as they were before the call.
    TMyFont font(8, 8);
    font.SetName("Kept");
    font.AddChar('Z', 0);
    std::string err;
    EXPECT_FALSE(font.LoadFromFile(dir.File("bad.fnt"), &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
    EXPECT_EQ(font.Name(), "Kept") << c.what;
    EXPECT_EQ(font.Count(), 1) << c.what;

    // The sink stays alive for the lib calls below, so the error that AddFont reports for a bad
    // file is recorded in it.
    TRecordingSink sink;
    TFontsLib lib;
    lib.AddFont(dir.File("bad.fnt"));
    EXPECT_EQ(lib.Count(), 0) << c.what;
    EXPECT_TRUE(lib.FontsList().empty()) << c.what;
    EXPECT_TRUE(sink.Contains(TMsgKind::Error)) << c.what;
  }
  // A file with bytes past its glyphs still reads.
  TTempDir dir;
  // Bytes past the last glyph are ignored.
  dir.Write("long.fnt", good + "xx");
  TMyFont font;
  EXPECT_TRUE(font.LoadFromFile(dir.File("long.fnt")));
  EXPECT_EQ(font.Count(), 2);
}

TEST(MyFont, At255GlyphsAddingIsRefused) {
  TMyFont font(8, 8);
  // AddChar returns the new glyph's 1-based number and returns 0 once 255 glyphs exist, which
  // keeps the count within the file's one-byte field.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(font.AddChar(static_cast<std::uint8_t>(i), 0), i + 1);
  EXPECT_EQ(font.AddChar('x', 1), 0);
  EXPECT_EQ(font.AddSpecial(3), 0);
  EXPECT_EQ(font.Count(), 255);
  TMyFont back;
  ASSERT_TRUE(back.LoadFromBytes(font.FontFileBytes()));
  EXPECT_EQ(back.Count(), 255);
}

TEST(MyFont, GlyphLookupsAndLineModes) {
  TMyFont font(2, 8);
  font.AddChar('A', 0);
  font.AddChar('A', 1);
  // A 2x8 glyph takes exactly 2 bytes, so the 3-byte set below is refused.
  ASSERT_TRUE(font.SetGlyphBits(0, {0x11, 0x12}));
  ASSERT_TRUE(font.SetGlyphBits(1, {0x21, 0x22}));
  EXPECT_FALSE(font.SetGlyphBits(1, {1, 2, 3}));

  EXPECT_EQ(font.GetCharByCode('A', 1).Bits, (Bytes{0x21, 0x22}));
  // A code that is not found falls back to index 0. IndexOf gives 0 both for a miss and for a real
  // first glyph.
  EXPECT_EQ(font.GetCharByCode('Q', 0).Bits, (Bytes{0x11, 0x12}));  // glyph 0 for a miss
  EXPECT_EQ(font.IndexOf('Q', 0), 0);
  EXPECT_EQ(font.IndexOf('A', 1), 1);
  // Numbers are 1-based. Both 0 and numbers past the end give the first glyph, and
  // GlyphNumberOrFirst maps them to 1.
  EXPECT_EQ(font.GetCharByNumber(2).Bits, (Bytes{0x21, 0x22}));
  EXPECT_EQ(font.GetCharByNumber(3).Bits, (Bytes{0x11, 0x12}));  // past the end
  EXPECT_EQ(font.GetCharByNumber(0).Bits, (Bytes{0x11, 0x12}));  // no glyph 0
  EXPECT_EQ(font.GlyphNumberOrFirst(0), 1);
  EXPECT_EQ(font.GlyphNumberOrFirst(2), 2);
  EXPECT_EQ(font.GlyphNumberOrFirst(3), 1);
  // Lookups by index outside the list return empty bits rather than glyph 0.
  EXPECT_TRUE(font.GetChar(5).Bits.empty());
  EXPECT_TRUE(font.GetChar(-1).Bits.empty());

  // Double-line mode pairs each column byte with a zero byte. The byte goes first for the upper
  // half and second for the lower half, so {0x11,0x12} becomes {0,0x11,0,0x12} in the lower half.
  EXPECT_EQ(font.GetChar(0, {true, false}).Bits, (Bytes{0x11, 0, 0x12, 0}));
  EXPECT_EQ(font.GetChar(0, {true, true}).Bits, (Bytes{0, 0x11, 0, 0x12}));
  EXPECT_EQ(font.GetHeight({true, true}), 16);
  EXPECT_EQ(font.GetHeight(), 8);
  // The font itself is not changed by a lookup in another mode.
  EXPECT_EQ(font.GetChar(0).Bits, (Bytes{0x11, 0x12}));

  // Bit 0x100 alone selects double line. Bit 0x080 only matters together with it, choosing the
  // lower half.
  EXPECT_FALSE(LineModeOf(0x080).DoubleLine);
  EXPECT_FALSE(LineModeOf(0x080).LowerHalf);
  EXPECT_TRUE(LineModeOf(0x100).DoubleLine);
  EXPECT_FALSE(LineModeOf(0x100).LowerHalf);
  EXPECT_TRUE(LineModeOf(0x180).LowerHalf);
}

TEST(MyFont, ResizingKeepsDots) {
  TMyFont font(2, 16);
  font.AddChar('A', 0);
  // Each column holds height/8 bytes. Width 3 appends a zero column, height 24 adds a zero third
  // byte to every column, and going back to height 8 keeps only each column's first byte.
  font.SetGlyphBits(0, {1, 2, 3, 4});  // column 0: 1, 2; column 1: 3, 4
  ASSERT_TRUE(font.SetWidth(3));
  EXPECT_EQ(font.GetChar(0).Bits, (Bytes{1, 2, 3, 4, 0, 0}));
  ASSERT_TRUE(font.SetHeight(24));
  EXPECT_EQ(font.GetChar(0).Bits, (Bytes{1, 2, 0, 3, 4, 0, 0, 0, 0}));
  ASSERT_TRUE(font.SetHeight(8));
  EXPECT_EQ(font.GetChar(0).Bits, (Bytes{1, 3, 0}));
  ASSERT_TRUE(font.SetWidth(1));
  EXPECT_EQ(font.GetChar(0).Bits, (Bytes{1}));
  // Refused sizes leave the font at width 1 and height 8.
  EXPECT_FALSE(font.SetWidth(0));
  EXPECT_FALSE(font.SetWidth(256));
  EXPECT_FALSE(font.SetHeight(12));
  EXPECT_FALSE(font.SetHeight(72));
  EXPECT_EQ(font.GetWidth(), 1);
  EXPECT_EQ(font.GetHeight(), 8);
}

TEST(MyFont, SortReportsWhereTheGlyphWent) {
  TMyFont font;
  font.AddChar('C', 0);
  font.AddChar('B', 0);
  std::uint8_t n = font.AddChar('A', 0);
  EXPECT_EQ(n, 3);  // appended, not sorted
  // Sort returns the 0-based place where the glyph at the given index lands.
  EXPECT_EQ(font.Sort(n - 1, 1), 0);
  EXPECT_EQ(font.GetChar(0).Code, 'A');
  EXPECT_EQ(font.GetChar(2).Code, 'C');
  EXPECT_EQ(font.Sort(1, 0), 1);
}

TEST(MyFont, CompareGlyphCodesAndCaptions) {
  // In both modes shown, space sorts before digits and "-" before letters.
  EXPECT_EQ(CompareGlyphCodes(' ', '0', 2), -1);
  EXPECT_EQ(CompareGlyphCodes('9', '+', 2), -1);
  EXPECT_EQ(CompareGlyphCodes('-', 'A', 2), -1);
  EXPECT_EQ(CompareGlyphCodes('-', 'A', 1), -1);
  EXPECT_EQ(CompareGlyphCodes('0', ' ', 1), 1);
  EXPECT_EQ(CompareGlyphCodes('0', ' ', 2), 1);
  EXPECT_EQ(CompareGlyphCodes('A', 'A', 2), 0);

  struct Case {
    TMyChar g;
    std::string caption, name;
  };
  const std::vector<Case> cases = {
      {{'A', 0, 0, {}}, "A", "A"},
      {{'A', 1, 0, {}}, "A+A", "Ctrl+A"},
      {{' ', 0, 0, {}}, " ", "Пробел"_cp},
      {{' ', 1, 0, {}}, "A+ ", "Ctrl+"_cp + "Пробел"_cp},
      {{0, 0, 0xD3, {}}, "D3", "D3"},
      {{0, 0, 0x0A, {}}, std::string(1, '\0'), "0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlyphCaption(c.g), c.caption);
    EXPECT_EQ(GlyphDisplayName(c.g), c.name);
  }
}

TEST(FontsLib, AddFontLoadsOnceAndNumbersByPlace) {
  TTempDir dir;
  dir.Write("a.fnt", FontFile("A", 8, 8, {{'x', 0, 0, Col8(1)}}));
  dir.Write("b.fnt", FontFile("B", 6, 16, {{'y', 0, 0, Bytes(12, 2)}}));
  TFontsLib lib;
  int changes = 0;
  lib.OnChange = [&] { ++changes; };
  lib.AddFont(dir.File("a.fnt"));
  // A path differing only in case is the same font and is not loaded again. The missing file is
  // skipped, so OnChange fires twice.
  lib.AddFont(dir.File("A.FNT"));  // the same file in another case
  lib.AddFont(dir.File("missing.fnt"));
  lib.AddFont(dir.File("b.fnt"));
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(lib.FontsList().size(), 2u);
  EXPECT_EQ(lib.GetFont(0).Name(), "A");
  EXPECT_EQ(lib.GetFont(1).Name(), "B");
  // Bits 0-5 choose the font; a font the set lacks gives font 0.
  EXPECT_EQ(lib.GetFont(64 + 1).Name(), "B");
  EXPECT_EQ(lib.GetFont(5).Name(), "A");
  EXPECT_EQ(lib.GetFont(33).Name(), "A");
  EXPECT_EQ(lib.GetChar(5, 'x', 0).Bits, Col8(1));
  // The line mode comes from the code.
  EXPECT_EQ(lib.GetHeight(0x100), 16);
  EXPECT_EQ(lib.GetHeight(0x000), 8);
  // 0x180 selects the lower half, so the glyph's first byte moves to index 1.
  EXPECT_EQ(lib.GetChar(0x180, 'x', 0).Bits[1], 1);
  // Number 9 is past font B's one glyph, so its first glyph comes back: 12 bytes, from 6 columns
  // of 2 bytes.
  EXPECT_EQ(lib.GetCharByNumber(1, 9).Bits, Bytes(12, 2));

  // Relative names are taken against the current folder.
  auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Native());
  TFontsLib rel;
  rel.AddFont("a.fnt");
  rel.AddFont(".\\x\\..\\a.fnt");
  // The working folder is restored before the assertions, so a failure cannot leave it changed for
  // later tests.
  std::filesystem::current_path(saved);
  ASSERT_EQ(rel.Count(), 1);
  // Both relative spellings resolve to one full path, and that path is what the list stores.
  EXPECT_EQ(rel.FontsList()[0], dir.File("a.fnt"));
}

TEST(FontsLib, SetFontsListKeepsMissingEntries) {
  TTempDir dir;
  dir.Write("a.fnt", FontFile("A", 8, 8, {}));
  TFontsLib lib;
  // An unreadable entry stays in the list but not among the loaded fonts. LoadNewFonts still finds
  // nothing to add.
  lib.SetFontsList({dir.File("gone.fnt"), dir.File("a.fnt")});
  EXPECT_EQ(lib.Count(), 1);
  EXPECT_EQ(lib.FontsList().size(), 2u);
  lib.LoadNewFonts();  // nothing new
  EXPECT_EQ(lib.Count(), 1);
}

TEST(FontsLib, EmptySetGivesABlankFontAndOneWarning) {
  TRecordingSink sink;
  TFontsLib lib;
  // With no fonts, any number gives a blank 8x8 font whose glyphs are all zero bytes. The warning
  // is given once across every lookup below.
  const TMyFont& f = lib.GetFont(3);
  EXPECT_EQ(f.GetWidth(), 8);
  EXPECT_EQ(f.GetHeight(), 8);
  EXPECT_EQ(lib.GetChar(0, 'A', 0).Bits, Bytes(8, 0));
  EXPECT_EQ(lib.GetCharByNumber(7, 200).Bits, Bytes(8, 0));
  EXPECT_EQ(lib.GetChar(0x100, 'A', 0).Bits, Bytes(16, 0));
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Warning);
}

TEST(FontsLib, AtMost64Fonts) {
  TTempDir dir;
  TRecordingSink sink;
  TFontsLib lib;
  // The 65th font is refused with one message, so the last accepted font is index 63.
  for (int i = 0; i < 65; ++i) {
    std::string name = "f" + std::to_string(i) + ".fnt";
    dir.Write(name, FontFile("F" + std::to_string(i), 8, 8, {}));
    lib.AddFont(dir.File(name));
  }
  EXPECT_EQ(lib.Count(), 64);
  EXPECT_EQ(lib.FontsList().size(), 64u);
  EXPECT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(lib.GetFont(63).Name(), "F63");
}

TEST(FontsLib, SampleFontsLoadAndWriteBackUnchanged) {
  TTempDir copy;
  CopySampleProgram(copy.Native());
  TFontsLib lib;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(copy.Native() / "Fonts")) {
    if (e.path().extension() != ".fnt") continue;
    ++files;
    std::string path = fsys::ProgramPath(e.path());
    lib.AddFont(path);
    TMyFont font;
    std::string err;
    ASSERT_TRUE(font.LoadFromFile(path, &err)) << err;
    std::string bytes, cod;
    ASSERT_TRUE(fsys::ReadFile(path, bytes));
    ASSERT_TRUE(fsys::ReadFile(path + ".cod", cod));
    // Every sample font and its code table must re-serialise exactly as they are stored.
    EXPECT_EQ(font.FontFileBytes(), bytes) << path;
    EXPECT_EQ(font.CodeTableBytes(), cod) << path;
  }
  EXPECT_EQ(files, 12);
  EXPECT_EQ(lib.Count(), 12);
}
