// Colour arithmetic of the painted controls, free of any window toolkit.
// Colours are 32-bit values $00BBGGRR (red in the low byte); an RGB triple
// holds red, green, blue; hue, lightness and saturation run on 0..240.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

// A text-effect colour of this value means "do not draw the effect".
inline constexpr TColor clNoEffect = 1;

struct TRGBTriple {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRGBTriple&) const = default;
};

struct THLSTriple {
  std::uint8_t H = 0, L = 0, S = 0;
  bool operator==(const THLSTriple&) const = default;
};

// Replaces the three channels by their weighted grey.
void GrayColor(TRGBTriple& triple);
TColor GrayColor(TColor color);
TRGBTriple MakeRGBTriple(std::uint8_t a, std::uint8_t b, std::uint8_t c);
TRGBTriple ColorToTriple(TColor color);
TColor TripleToColor(TRGBTriple triple);
THLSTriple RGBToHLS(TColor color);
// Hues of 240 and above are taken modulo 240.
TColor HLSToRGB(THLSTriple hls);

// The scheme a base colour gives the colour-scheme button.
struct TButtonScheme {
  TColor LightColor = 0, DarkColor = 0, HLColor = 0, HLLight = 0, HLDark = 0;
  TColor TextHL = 0, TextSh = 0, TextHLT = 0;
  bool operator==(const TButtonScheme&) const = default;
};
TButtonScheme DeriveButtonScheme(TColor base, TColor fontColor);

// Corner radius of a button face: 15 % of its smaller side, at most 20.
int FaceRadius(int width, int height);

// Per channel a + k * (b - a) / steps; steps must be positive.
TColor MixColor(int k, TColor a, TColor b, int steps);
