#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/Colors.h"
#include "boards/MarkedText.h"
#include "boards/MarkupRender.h"
#include "boards/MyFont.h"
#include "model/Encoding.h"

namespace {

std::uint16_t Pal(int i) { return static_cast<std::uint16_t>(GetPalette().GetColor(static_cast<std::uint8_t>(i))); }

// font 0: 2 x 8. "A": top dot in column 0, bottom dot in column 1; alternate
//         "A": column 0 full; glyph 3 special: column 1 full; "/": dot row 3
//         of column 0; "Ч" (the hour sample): dot row 0 of column 1; 0x95:
//         column 0 rows 0-1.
// font 1: 3 x 16. "A": every dot of column 2.
struct RenderFixture : ::testing::Test {
  TFontsLib lib;
  std::vector<std::uint16_t> pixels;
  TDotCanvas canvas;
  static constexpr std::uint16_t kPaper = 0x1234;

  void SetUp() override {
    auto f0 = std::make_unique<TMyFont>(2, 8);
    f0->SetGlyphBits(f0->AddChar('A', 0) - 1, {0x01, 0x80});
    f0->SetGlyphBits(f0->AddChar('A', 1) - 1, {0xFF, 0x00});
    f0->SetGlyphBits(f0->AddSpecial(1) - 1, {0x00, 0xFF});
    f0->SetGlyphBits(f0->AddChar('/', 0) - 1, {0x08, 0x00});
    f0->SetGlyphBits(f0->AddChar(0xD7, 0) - 1, {0x00, 0x01});
    f0->SetGlyphBits(f0->AddChar(0x95, 0) - 1, {0x03, 0x00});
    lib.Fonts().Add(std::move(f0));
    auto f1 = std::make_unique<TMyFont>(3, 16);
    f1->SetGlyphBits(f1->AddChar('A', 0) - 1, {0, 0, 0, 0, 0xFF, 0xFF});
    lib.Fonts().Add(std::move(f1));
    pixels.assign(32 * 32, kPaper);
    canvas = {pixels.data(), 32, 32, 32};
  }
  int Draw(const std::string& text, const std::function<void(TMarkupRender&)>& set = {}) {
    TMarkupRender r;
    r.Fonts = &lib;
    r.Clock = [] { return TClockTime{}; };
    if (set) set(r);
    return r.Draw(text, canvas);
  }
  std::uint16_t At(int x, int y) const { return canvas.At(x, y); }
};

TEST_F(RenderFixture, ItemsTakeTheirGlyphsAndColours) {
  struct Case {
    const char* name;
    std::string text;
    int x, y;
    std::uint16_t color;
  } cases[] = {
      {"default colours, lit", "A", 0, 0, Pal(7)},
      {"default colours, unlit", "A", 1, 0, Pal(0)},
      {"bottom dot of column 1", "A", 1, 7, Pal(7)},
      {"colour word", "/C0102A", 0, 0, Pal(1)},
      {"colour word background", "/C0102A", 0, 1, Pal(2)},
      {"lower-case codes", "/c0102/f000A", 0, 0, Pal(1)},
      {"alternate glyph", "/EA", 0, 5, Pal(7)},
      {"glyph by number", "/#003", 1, 4, Pal(7)},
      {"slash", "//", 0, 3, Pal(7)},
      {"second item", "AA", 2, 0, Pal(7)},
      {"font 1, 16 dots", "/F001A", 2, 15, Pal(7)},
      {"past the text", "A", 2, 0, kPaper},
      {"0x95 is a glyph of its own", "\x95" "A", 0, 1, Pal(7)},
      {"the A after 0x95 is plain", "\x95" "A", 2, 0, Pal(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Draw(c.text);
    EXPECT_EQ(At(c.x, c.y), c.color);
  }
}

TEST_F(RenderFixture, LiveFieldsAreTintedAndStandAtTheBottom) {
  // "/T00" is the hour sample "ЧЧ": two glyphs, each lit in row 0 of column 1.
  EXPECT_EQ(Draw("/T00", [](auto& r) { r.Lines = 2; }), 4);
  EXPECT_EQ(At(1, 8), Pal(7) | TMarkupRender::kFieldTint);
  EXPECT_EQ(At(0, 8), Pal(0) | TMarkupRender::kFieldTint);
  EXPECT_EQ(At(1, 0), kPaper);
  EXPECT_EQ(At(3, 8), Pal(7) | TMarkupRender::kFieldTint);
}

TEST_F(RenderFixture, LineBitScaleFirstItemAndLimits) {
  // The line bit puts an 8-dot glyph into the second line of a two-line picture.
  Draw("/F128A", [](auto& r) { r.Lines = 2; });
  EXPECT_EQ(At(0, 8), Pal(7));
  EXPECT_EQ(At(0, 0), kPaper);

  // Scale 2 from pixel (2, 2), the first item skipped.
  SetUp();
  EXPECT_EQ(Draw("/EAA", [](auto& r) { r.Scale = 2; r.X = 2; r.Y = 2; r.FirstItem = 1; }), 6);
  EXPECT_EQ(At(2, 2), Pal(7));
  EXPECT_EQ(At(3, 3), Pal(7));
  EXPECT_EQ(At(2, 4), Pal(0));  // the plain A, not the alternate one

  // One line: a 16-dot glyph is cut at the bottom.
  SetUp();
  Draw("/F001A", [](auto& r) { r.Lines = 1; });
  EXPECT_EQ(At(2, 7), Pal(7));
  EXPECT_EQ(At(2, 8), kPaper);

  // Unlit dots transparent, selection exclusive-or'ed, right edge.
  SetUp();
  Draw("AA", [](auto& r) { r.DrawUnlit = false; r.SelFrom = 1; r.SelTo = 2; r.Right = 3; });
  EXPECT_EQ(At(0, 0), Pal(7));
  EXPECT_EQ(At(1, 0), kPaper);
  EXPECT_EQ(At(2, 0), Pal(7) ^ TMarkupRender::kSelectionXor);
  EXPECT_EQ(At(3, 7), kPaper);
}

TEST(MarkedTextPaste, A0x95PastedAsPlainTextStaysAPlainCharacter) {
  TMarkedText t;
  t.InsertText("\x95" "A", true, true);
  ASSERT_EQ(t.ItemCount(), 2);
  const std::string once = t.Text();
  t.SetText(once);  // read again
  EXPECT_EQ(t.Text(), once);
  EXPECT_EQ(t.ItemCount(), 2);
  auto tokens = ParseMarkup(t.Text());
  int chars = 0;
  for (const auto& k : tokens) chars += k.Kind == TMarkupKind::Char;
  EXPECT_EQ(chars, 2);
  EXPECT_EQ(TextToPlain(t.Text(), false), "\x95" "A");
}

}  // namespace
