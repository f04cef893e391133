/*
 * Converts colours between the packed $00BBGGRR form, RGB triples and HLS on a 0..240 scale. It
 * derives a button's colour scheme by changing only the lightness of its base colour, and computes
 * face radii and per-channel mixes. HLSToRGB inverts RGBToHLS closely enough that a scheme keeps
 * its base hue.
 */
#include "controls/QORColorConversions.h"

#include <algorithm>

namespace {

// Shift 0 gives red, 8 gives green and 16 gives blue.
int Channel(TColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

TColor FromChannels(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

}  // namespace

void GrayColor(TRGBTriple& t) {
  // The weights add up to 255, so white stays 255 and no channel overflows.
  const auto g = static_cast<std::uint8_t>((77 * t.R + 150 * t.G + 28 * t.B) / 255);
  t = {g, g, g};
}

TColor GrayColor(TColor color) {
  TRGBTriple t = ColorToTriple(color);
  GrayColor(t);
  return TripleToColor(t);
}

TRGBTriple MakeRGBTriple(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return {a, b, c}; }

TRGBTriple ColorToTriple(TColor color) {
  return {static_cast<std::uint8_t>(Channel(color, 0)), static_cast<std::uint8_t>(Channel(color, 8)),
          static_cast<std::uint8_t>(Channel(color, 16))};
}

TColor TripleToColor(TRGBTriple t) { return FromChannels(t.R, t.G, t.B); }

THLSTriple RGBToHLS(TColor color) {
  const int r = Channel(color, 0), g = Channel(color, 8), b = Channel(color, 16);
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  // Lightness is (max + min) scaled from 0..510 to 0..240 and rounded.
  const int l = ((hi + lo) * 240 + 255) / 510;
  // A grey has no hue, so it gets hue 60 and saturation 0.
  if (hi == lo) return {60, static_cast<std::uint8_t>(l), 0};
  const int span = hi - lo;
  // Example: pure red has hi 255 and lo 0, which gives L = 120, S = 240 and H = 40 - 40 = 0.
  const int s = l <= 120 ? (span * 240 + (hi + lo) / 2) / (hi + lo)
                         : (span * 240 + (510 - hi - lo) / 2) / (510 - hi - lo);
  // Each sector of the hue circle is 40 units wide, so the six sectors fill 240.
  auto delta = [&](int c) { return ((hi - c) * 40 + span / 2) / span; };
  int h;
  if (r == hi)
    h = delta(b) - delta(g);
  else if (g == hi)
    h = 80 + delta(r) - delta(b);
  else
    h = 160 + delta(g) - delta(r);
  if (h < 0) h += 240;
  if (h >= 240) h -= 240;
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(s)};
}

TColor HLSToRGB(THLSTriple hls) {
  // Red, yellow, green, cyan, blue, magenta and red again, as (r, g, b).
  static constexpr int kCircle[7][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
                                        {0, 0, 255},   {255, 0, 255}, {255, 0, 0}};
  // A hue below 240 gives a sector of 0..5, so sector + 1 always indexes within the seven rows.
  const int hue = hls.H % 240, sector = hue / 40, f = hue % 40;
  const int l = hls.L, s = hls.S;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int a = kCircle[sector][i], b = kCircle[sector + 1][i];
    int c = a + (b - a) * f / 40;
    // Saturation pulls each channel toward 127; at S = 240 the channel is unchanged.
    c = (c - 127) * s / 240 + 127;
    // Below L 120 the channel scales toward black, and above it toward white. Example: H 0, L 120,
    // S 240 returns pure red.
    c = l >= 120 ? c + (l - 120) * (255 - c) / 120 : c * l / 120;
    rgb[i] = std::clamp(c, 0, 255);
  }
  return FromChannels(rgb[0], rgb[1], rgb[2]);
}

TButtonScheme DeriveButtonScheme(TColor base, TColor fontColor) {
  const THLSTriple hls = RGBToHLS(base);
  auto withL = [&](int l) {
    return HLSToRGB({hls.H, static_cast<std::uint8_t>(std::clamp(l, 0, 255)), hls.S});
  };
  const int l = hls.L;
  // Example: a base with L = 120 gives Light 180, Dark 72, HL 180, HLLight 210 and HLDark 135.
  const int hl = std::min(l * 150 / 100, 200);
  TButtonScheme s;
  s.LightColor = withL(std::min((l + 240) / 2, 220));
  s.DarkColor = withL(l * 3 / 5);
  s.HLColor = withL(hl);
  s.HLLight = withL(std::min((hl + 240) / 2, 220));
  s.HLDark = withL(hl * 3 / 4);
  const THLSTriple text = RGBToHLS(fontColor);
  // The glow is 1.5 times the text lightness, kept within 200..240; black text gets 200.
  const int textL = std::min(std::max(text.L * 150 / 100, 200), 240);
  s.TextHL = HLSToRGB({text.H, static_cast<std::uint8_t>(textL), text.S});
  s.TextSh = clNoEffect;
  s.TextHLT = clNoEffect;
  return s;
}

int FaceRadius(int width, int height) {
  // 0.15 * side rounded half to even, in whole numbers so that 0.15 is exact.
  const int tenths = 15 * std::max(0, std::min(width, height));
  // Example: side 22 gives 330, so r = 3 with remainder 30, which stays 3.
  int r = tenths / 100;
  const int rest = tenths % 100;
  // Side 30 gives 450, so 4.5 rounds to the even 4. Side 10 gives 150, so 1.5 rounds up to 2.
  if (rest > 50 || (rest == 50 && r % 2 == 1)) ++r;
  return std::min(r, 20);
}

TColor MixColor(int k, TColor a, TColor b, int steps) {
  int c[3];
  for (int i = 0; i < 3; ++i) {
    const int ca = Channel(a, 8 * i), cb = Channel(b, 8 * i);
    // Division truncates toward zero. A k outside 0..steps is clamped per channel. Example: k 1,
    // steps 4 and channels 0 to 200 give 50.
    c[i] = std::clamp(ca + k * (cb - ca) / steps, 0, 255);
  }
  return FromChannels(c[0], c[1], c[2]);
}
