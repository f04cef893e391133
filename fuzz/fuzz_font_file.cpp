// A ".fnt" font file.
#include <cstdlib>

#include "FuzzSupport.h"
#include "boards/MyFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TMyFont font;
  if (!font.LoadFromBytes(bytes)) return 0;
  // What was read writes back and reads again to the same bytes.
  std::string written = font.FontFileBytes();
  TMyFont again;
  if (!again.LoadFromBytes(written)) std::abort();
  TMyFont third;
  if (!third.LoadFromBytes(again.FontFileBytes()) || third.FontFileBytes() != again.FontFileBytes())
    std::abort();
  for (int i = 0; i <= font.Count(); ++i) {
    TMyChar g = font.GetChar(i, {true, true});
    if (i < font.Count() && static_cast<int>(g.Bits.size()) != 2 * font.GlyphSize()) std::abort();
  }
  font.GetCharByNumber(0);
  font.GetCharByCode('A', 1);
  return 0;
}
