// Small fixtures for the board program player tests: a font set of tiny
// synthetic fonts, program bytes from numbers, and a wait that records the
// delays instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/Colors.h"
#include "boards/MyFont.h"
#include "boards/VisStringPlayer.h"

namespace player_test {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

inline std::unique_ptr<TMyFont> MakeFont(int width, int height,
                                         const std::vector<std::pair<char, std::vector<std::uint8_t>>>& glyphs) {
  auto f = std::make_unique<TMyFont>(width, height);
  for (const auto& [code, bits] : glyphs) {
    std::uint8_t n = f->AddChar(static_cast<std::uint8_t>(code), 0);
    f->SetGlyphBits(n - 1, bits);
  }
  return f;
}

// Font 0: 2 x 8, glyph 1 "A" = 01 80, glyph 2 "B" = FF 00, then the digits
// "0".."9" whose first column is the digit + 1, "+" = 20 00, "-" = 30 00.
// Font 1: 1 x 16, glyph 1 "A" = 0F F0.
inline void FillFonts(TFontsLib& lib) {
  std::vector<std::pair<char, std::vector<std::uint8_t>>> g = {{'A', {0x01, 0x80}}, {'B', {0xFF, 0x00}}};
  for (int d = 0; d < 10; ++d) g.push_back({static_cast<char>('0' + d), {static_cast<std::uint8_t>(d + 1), 0}});
  g.push_back({'+', {0x20, 0}});
  g.push_back({'-', {0x30, 0}});
  lib.Fonts().Add(MakeFont(2, 8, g));
  lib.Fonts().Add(MakeFont(1, 16, {{'A', {0x0F, 0xF0}}}));
}

// Palette colour of a picker-grid position, as the player stores it.
inline std::uint32_t GridColor(int position) {
  return GetPalette().GetColor(GetPalette().ColorAtPosition(static_cast<std::uint8_t>(position)));
}

// Records every wait; onWait (when set) runs inside the wait with its number.
struct TRecordedWaits {
  std::vector<int> Delays;
  std::function<void(int)> OnWait;
  TPlayerWait Wait() {
    return [this](TManualResetEvent&, int ms) {
      Delays.push_back(ms);
      if (OnWait) OnWait(static_cast<int>(Delays.size()));
    };
  }
};

}  // namespace player_test
