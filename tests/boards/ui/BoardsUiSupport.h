// Fonts and helpers for the board widget tests.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "boards/MyFont.h"

namespace boards_ui_test {

// font 0 "F8": 8 x 8, a glyph for every byte 32..126 (column 0 lit), an
//              alternate "A", and a special glyph (index 96);
// font 1 "F6": 6 x 8, the same characters.
inline void FillFonts(TFontsLib& lib) {
  for (int w : {8, 6}) {
    auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(w), 8);
    f->SetName(w == 8 ? "F8" : "F6");
    for (int c = 32; c < 127; ++c) {
      const int i = f->AddChar(static_cast<std::uint8_t>(c), 0) - 1;
      std::vector<std::uint8_t> bits(w, 0);
      bits[0] = static_cast<std::uint8_t>(c);
      f->SetGlyphBits(i, bits);
    }
    f->AddChar('A', 1);
    f->AddSpecial(1);
    lib.Fonts().Add(std::move(f));
  }
}

// Runs the event loop until cond holds, for up to five seconds.
template <class F>
bool WaitFor(F cond) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < 5000) QTest::qWait(2);
  return cond();
}

}  // namespace boards_ui_test
