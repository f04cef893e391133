/*
 * Builds the device fonts block. BuildFontsData walks the library's fonts once, appending each
 * font's 7-byte header to one string and its bit-reversed glyph bytes to another, then puts the
 * total length in front. Put3 writes every 3-byte number and throws rather than cut one.
 * SetIdentity resets the font map so that library font k is used font k.
 */
#include "boards/FontsBlock.h"

#include <stdexcept>

#include "model/Tr.h"

void TFontMap::SetIdentity(int fontCount) {
  // Fonts past kMaxFonts are dropped, so the fixed arrays are never indexed out of range.
  if (fontCount > kMaxFonts) fontCount = kMaxFonts;
  FontUsed.fill(false);
  FontSlot.fill(0);
  UsedFonts.clear();
  for (int i = 0; i < fontCount; ++i) {
    FontUsed[i] = true;
    FontSlot[i] = static_cast<std::uint8_t>(i);
    UsedFonts.push_back(static_cast<std::uint8_t>(i));
  }
}

std::uint8_t ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<std::uint8_t>(0x80 >> i);
  return r;
}

namespace {
void Put3(std::string& out, std::size_t v) {
  if (v > 0xFFFFFF)
    throw std::length_error(Tr("Шрифты табло не умещаются в блок шрифтов (не больше 16 МБ)"));
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>((v >> 16) & 0xFF);
}
}  // namespace

std::string BuildFontsData(const TFontsLib& lib, TFontMap* map) {
  const TFontsList& fonts = lib.Fonts();
  const int n = fonts.Count();
  if (map) map->SetIdentity(n);

  std::string headers, data;
  // Offsets count from the first header byte, so the first font's glyphs start after all the
  // headers: with 3 fonts, at 21.
  std::size_t offset = 7 * static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    const TMyFont& f = fonts.GetItem(i);
    const int size = f.GlyphSize();
    headers += static_cast<char>(f.GetWidth());
    headers += static_cast<char>(f.GetHeight());
    headers += static_cast<char>(size & 0xFF);
    headers += static_cast<char>((size >> 8) & 0xFF);
    Put3(headers, offset);
    // The next font's glyphs follow this font's: an 8 x 8 font (glyph size 8) with 100 glyphs
    // moves the offset on by 800.
    offset += static_cast<std::size_t>(size) * f.Count();
    for (int g = 0; g < f.Count(); ++g)
      for (std::uint8_t b : f.Glyph(g)->Bits) data += static_cast<char>(ReverseBits(b));
  }
  std::string block;
  // The length covers the headers and glyphs, not its own 3 bytes.
  Put3(block, headers.size() + data.size());
  return block + headers + data;
}
