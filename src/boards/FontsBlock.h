// The device fonts block: every font of the font set turned into one byte
// block that the device compilers store (after their own framing) in the
// device's font file. Building it also fixes the font numbering of board
// programs: position k in the block is library font k.
//
// Layout, numbers little-endian:
//   3 bytes      N, the length of everything after these three bytes
//   7 per font   width, height, glyph size (2 bytes, width * height / 8),
//                offset of the font's glyphs (3 bytes) counted from the first
//                header byte
//   rest         the glyphs of every font in library order, each glyph's
//                bytes in the font's order with their bit order reversed (the
//                top dot of a band is bit 7 on the device)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "boards/MyFont.h"

// The font map of the script service: which library fonts the scripts being
// written or compiled use, and the number each one has in board programs.
struct TFontMap {
  std::array<bool, kMaxFonts> FontUsed{};            // present in UsedFonts
  std::array<std::uint8_t, kMaxFonts> FontSlot{};    // font number -> position in UsedFonts
  std::vector<std::uint8_t> UsedFonts;               // library font numbers in use
  std::uint8_t UsedFontCount() const { return static_cast<std::uint8_t>(UsedFonts.size()); }

  // Every library font used, the map the identity (what building the block
  // does to the map).
  void SetIdentity(int fontCount);
};

// Bit 0 becomes bit 7, bit 1 bit 6, and so on.
std::uint8_t ReverseBits(std::uint8_t b);

// The fonts block of every font of lib. When map is given it is set to the
// identity for the library's fonts. A block whose length or an offset does
// not fit in 3 bytes raises std::length_error (never written cut).
std::string BuildFontsData(const TFontsLib& lib, TFontMap* map = nullptr);
