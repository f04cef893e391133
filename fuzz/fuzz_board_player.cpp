// The board program player stepping an arbitrary program, as the preview's
// player thread does: the first byte sets the board's width, the rest is the
// program. The waits return at once; the run is cut after a few thousand
// steps, since a board program may run forever by design.
#include <vector>

#include "FuzzSupport.h"
#include "boards/MyFont.h"
#include "boards/VisStringPlayer.h"

namespace {

// Two fonts of different sizes with a few glyphs that have dots.
const TFontsLib& Fonts() {
  static TFontsLib* lib = [] {
    auto* l = new TFontsLib;
    for (auto [w, h] : {std::pair{6, 8}, std::pair{9, 16}}) {
      auto f = std::make_unique<TMyFont>(w, h);
      for (int c = 0; c < 12; ++c) {
        f->AddChar(static_cast<std::uint8_t>('0' + c), 0);
        std::vector<std::uint8_t> bits(f->GlyphSize());
        for (std::size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<std::uint8_t>(0x5A ^ (k * 13 + c));
        f->SetGlyphBits(c, bits);
      }
      l->Fonts().Add(std::move(f));
    }
    return l;
  }();
  return *lib;
}

TClockTime Now() { return TClockTime{2026, 12, 12, 14, 30, 5, 0}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  TFuzzInput in(data, size);
  const int width = in.Byte() * 2 + 1;
  const std::string prog(in.Rest());

  TVisStringPlayer player(Now, [](TManualResetEvent&, int) {});
  player.SetFontsLib(&Fonts());
  player.SetFontMap(std::string("\x00\x01\x00", 3));
  player.SetWidthDots(width);
  player.SetProg(prog);
  for (int i = 0; i < 3000; ++i) {
    if (i == 1500) player.Stop();  // the preview restarts the program
    if (!player.Step()) break;  // a malformed program: the preview stops there
  }
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kPlayerBands * 8 * 4) * kPlayerColumns * 4);
  player.Render(pixels.data(), kPlayerColumns * 4, kPlayerBands * 8, player.GetWidthDots(), true);
  player.Render(pixels.data(), kPlayerColumns * 4, kPlayerBands * 8 + 3, kPlayerColumns + 5, false);
  player.Clear();
  return 0;
}
