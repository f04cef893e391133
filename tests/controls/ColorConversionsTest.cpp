// Colour arithmetic of the scheme button: HLS both ways, the derived scheme
// and the face radius.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

#include "controls/QORColorConversions.h"

namespace {

// Colours are written 0xBBGGRR, so red is 0x0000FF. The triple uses a 0..240 scale. back can
// differ from color through rounding: green 0x008000 comes back as 0x007F00.
struct HlsCase {
  const char* name;
  TColor color;
  THLSTriple hls;
  TColor back;  // HLSToRGB of hls
};

TEST(ColorConversions, RGBToHLSAndBack) {
  const HlsCase cases[] = {
      {"green $008000", 0x008000, {80, 60, 240}, 0x007F00},
      {"grey", 0x808080, {60, 120, 0}, 0x7F7F7F},
      {"black", 0x000000, {60, 0, 0}, 0x000000},
      {"white", 0xFFFFFF, {60, 240, 0}, 0xFFFFFF},
      {"red", 0x0000FF, {0, 120, 240}, 0x0000FF},
      {"blue", 0xFF0000, {160, 120, 240}, 0xFF0000},
      {"magenta (negative hue wraps up)", 0xFF00FF, {200, 120, 240}, 0xFF00FF},
  };
  for (const HlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const THLSTriple hls = RGBToHLS(c.color);
    EXPECT_EQ(hls.H, c.hls.H);
    EXPECT_EQ(hls.L, c.hls.L);
    EXPECT_EQ(hls.S, c.hls.S);
    // The back conversion starts from the table's triple, not the computed one, so each direction
    // is checked on its own.
    EXPECT_EQ(HLSToRGB(c.hls), c.back);
  }
}

// Hues 240..255 must give the same colour as the hue minus 240, e.g. 250 gives the same as 10.
TEST(ColorConversions, HueOf240AndAboveWraps) {
  for (int h = 240; h <= 255; ++h) {
    const THLSTriple wrapped{static_cast<std::uint8_t>(h), 120, 240};
    const THLSTriple plain{static_cast<std::uint8_t>(h - 240), 120, 240};
    EXPECT_EQ(HLSToRGB(wrapped), HLSToRGB(plain)) << h;
  }
}

TEST(ColorConversions, TriplesAndGrey) {
  EXPECT_EQ(ColorToTriple(0x563412), MakeRGBTriple(0x12, 0x34, 0x56));
  EXPECT_EQ(TripleToColor(MakeRGBTriple(0x12, 0x34, 0x56)), 0x563412u);
  TRGBTriple red = MakeRGBTriple(255, 0, 0);
  GrayColor(red);
  // Pure red becomes the single grey level 77 on all three channels, and white stays white.
  EXPECT_EQ(red, MakeRGBTriple(77, 77, 77));
  EXPECT_EQ(GrayColor(0xFFFFFF), 0xFFFFFFu);
}

TEST(ButtonScheme, DerivedFromGreenAndFromGreys) {
  const TButtonScheme green = DeriveButtonScheme(0x008000, 0x000000);
  EXPECT_EQ(green.LightColor, 0x3FFF3Fu);
  EXPECT_EQ(green.DarkColor, 0x004C00u);
  EXPECT_EQ(green.HLColor, 0x00BF00u);
  EXPECT_EQ(green.HLLight, 0x5FFF5Fu);
  EXPECT_EQ(green.HLDark, 0x008E00u);
  EXPECT_EQ(green.TextHL, 0xD4D4D4u);
  EXPECT_EQ(green.TextSh, clNoEffect);
  EXPECT_EQ(green.TextHLT, clNoEffect);

  // A grey base with no hue must derive a scheme in which every shade is grey too.
  for (TColor grey : {0x000000u, 0x404040u, 0x808080u, 0xC0C0C0u, 0xFFFFFFu}) {
    const TButtonScheme s = DeriveButtonScheme(grey, 0x000000);
    for (TColor c : {s.LightColor, s.DarkColor, s.HLColor, s.HLLight, s.HLDark}) {
      const TRGBTriple t = ColorToTriple(c);
      EXPECT_TRUE(t.R == t.G && t.G == t.B) << std::hex << grey << " gave " << c;
    }
  }
}

TEST(ButtonScheme, FaceRadius) {
  const struct {
    int w, h, r;
  } cases[] = {{23, 22, 3}, {200, 40, 6}, {300, 300, 20}, {3, 3, 0}, {10, 10, 2}, {30, 30, 4}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(FaceRadius(c.w, c.h), c.r) << c.w << " x " << c.h;
}

TEST(ButtonScheme, MixSteps) {
  // Step 0 of 4 gives the first colour, and step 4 of 4 gives the second.
  EXPECT_EQ(MixColor(0, 0x000000, 0xFFFFFF, 4), 0x000000u);
  EXPECT_EQ(MixColor(4, 0x000000, 0xFFFFFF, 4), 0xFFFFFFu);
  EXPECT_EQ(MixColor(1, 0xFF0000, 0x000000, 4), 0xC00000u);  // 255 - 255 / 4, truncated toward zero
}

}  // namespace
