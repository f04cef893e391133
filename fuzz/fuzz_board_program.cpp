// A board program played by the preview's player: any bytes, any board width,
// fonts of several heights. The player must never index outside its buffers
// and every step must end (waits return at once here).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "boards/MyFont.h"
#include "boards/VisStringPlayer.h"

namespace {

const TFontsLib& Fonts() {
  static TFontsLib* lib = [] {
    auto* l = new TFontsLib;
    const int sizes[][2] = {{8, 8}, {6, 16}, {3, 24}, {32, 64}, {1, 8}};
    for (const auto& s : sizes) {
      auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]));
      for (int c = 0; c < 40; ++c) {
        std::uint8_t n = f->AddChar(static_cast<std::uint8_t>('0' + c), 0);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(f->GlyphSize()), static_cast<std::uint8_t>(c * 37));
        f->SetGlyphBits(n - 1, bits);
      }
      l->Fonts().Add(std::move(f));
    }
    return l;
  }();
  return *lib;
}

}  // namespace

// Byte 0: board width in units of 8 columns (0..255, past 64 is wider than
// the buffers); byte 1: font map length; then the map; the rest is the program.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  if (size < 2) return 0;
  const int width = data[0] * 8;
  const std::size_t mapLength = std::min<std::size_t>(data[1], size - 2);
  std::string map(reinterpret_cast<const char*>(data + 2), mapLength);
  std::string prog(reinterpret_cast<const char*>(data + 2 + mapLength), size - 2 - mapLength);

  // A running effect pauses after each column it moves: past a budget of
  // pauses the harness stops the player, as the preview does when it is
  // stopped, so that one input stays quick however long its effects run.
  TVisStringPlayer* self = nullptr;
  int pauses = 0;
  TVisStringPlayer player([] { return TClockTime{2024, 2, 29, 23, 59, 59, 0}; },
                          [&self, &pauses](TManualResetEvent&, int) {
                            if (++pauses > 3000 && self) self->Stop();
                          });
  self = &player;
  player.SetFontsLib(&Fonts());
  player.SetFontMap(map);
  player.SetWidthDots(width);
  player.SetProg(prog);
  player.Stop();
  int restarts = 0;
  for (int i = 0; i < 4000 && restarts < 3; ++i) {
    if (!player.Step()) break;
    if (player.RestartRequested()) ++restarts;
  }
  static std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kPlayerColumns) * 4 * kPlayerBands * 8 * 4);
  player.Render(pixels.data(), kPlayerColumns * 4, kPlayerBands * 8, kPlayerColumns, true);
  return 0;
}
