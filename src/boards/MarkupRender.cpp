/*
 * Clips and fills rectangles on a 16-bit canvas, draws the two-ring board frame, and renders
 * scanned markup into glyph cells. Draw keeps the colour word and the font code as running state
 * that Color and Font tokens change. It counts the visible items to apply FirstItem and the
 * selection range, and hands each item's glyph to a cell painter that moves the pen right by the
 * font width times the scale. With no font library it only moves the pen, so the returned column
 * measures the text.
 */
#include "boards/MarkupRender.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/Colors.h"
#include "boards/MarkupScanner.h"
#include "boards/MyFont.h"

// Clips the rectangle to the canvas before writing, so callers may pass any position or size. For
// example, Fill(-2, 0, 5, 1) on a 10-pixel-wide canvas gives x0 = 0 and x1 = 3, which writes 3
// pixels. A negative or empty width gives a count of zero, and rows outside the canvas are never
// visited.
void TDotCanvas::Fill(int x, int y, int w, int h, std::uint16_t color) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, Width), y1 = std::min(y + h, Height);
  for (int yy = y0; yy < y1; ++yy)
    std::fill_n(Pixels + static_cast<std::size_t>(yy) * Stride + x0, std::max(x1 - x0, 0), color);
}

// Ring i is inset by i pixels. The bottom and right strokes are drawn after the top and left ones,
// so the top-right and bottom-left corner pixels of each ring take the bottom-right colour.
void DrawBoardFrame(TDotCanvas& c) {
  const int w = c.Width, h = c.Height;
  for (int i = 0; i < 2; ++i) {
    const std::uint16_t topLeft = i == 0 ? kFrameYellow : kFrameOlive;
    const std::uint16_t bottomRight = i == 0 ? kFrameOlive : kFrameYellow;
    c.Fill(i, i, w - 2 * i, 1, topLeft);
    c.Fill(i, i, 1, h - 2 * i, topLeft);
    c.Fill(i, h - 1 - i, w - 2 * i, 1, bottomRight);
    c.Fill(w - 1 - i, i, 1, h - 2 * i, bottomRight);
  }
}

namespace {

// Only the low 16 bits of the palette entry are kept as the pixel value.
std::uint16_t PaletteColor(std::uint8_t index) {
  return static_cast<std::uint16_t>(GetPalette().GetColor(index) & 0xFFFF);
}

// The glyph of a code and flag, of a glyph number, or none (an empty font).
const TMyChar* CharGlyph(const TMyFont& font, std::uint8_t code, std::uint8_t flag) {
  return font.Glyph(font.IndexOf(code, flag));
}
// A glyph number outside 1..Count() falls back to number 1, which is index 0, so the result is
// null only when the font has no glyphs.
const TMyChar* NumberGlyph(const TMyFont& font, int n) { return font.Glyph(font.GlyphNumberOrFirst(n) - 1); }

}  // namespace

int TMarkupRender::Draw(std::string_view text, TDotCanvas& canvas) const {
  const int right = Right > 0 ? std::min(Right, canvas.Width) : canvas.Width;
  const int scale = std::max(Scale, 1);
  // The default colour word gives palette index 7 for the text and 0 for the background, because
  // Draw splits the word into its high and low bytes.
  std::uint16_t colors = 0x0700, fontCode = 0;
  int x = X, item = 0;

  // One glyph cell: every column of the font's width, its rows within the
  // lines, one scale x scale square a dot.
  auto cell = [&](const TMyFont& font, const TMyChar* glyph, int yDots, std::uint16_t fg, std::uint16_t bg) {
    // Bits are stored column by column, with h / 8 bytes per column and bit 0 as the top dot. For
    // a 16-dot font, the dot in column 3, row 10 is byte 3 * 2 + 1 = 7, bit 2. Rows at or past the
    // Lines limit (yDots + r) are not drawn, and neither are columns that start at or past right.
    const int w = font.GetWidth(), h = font.GetHeight(), perColumn = h / 8;
    const int limit = Lines > 0 ? Lines * 8 : h;
    for (int c = 0; c < w && x + c * scale < right; ++c) {
      for (int r = 0; r < h && yDots + r < limit; ++r) {
        const std::size_t k = static_cast<std::size_t>(c) * perColumn + r / 8;
        const bool lit = glyph && k < glyph->Bits.size() && (glyph->Bits[k] >> (r % 8) & 1);
        if (!lit && !DrawUnlit) continue;
        canvas.Fill(x + c * scale, Y + (yDots + r) * scale, scale, scale, lit ? fg : bg);
      }
    }
    // The pen always moves by the full cell width, even when columns were clipped at right, so the
    // returned column can pass right.
    x += w * scale;
  };

  TMarkupScanner scan(text);
  for (TMarkupToken t; scan.Next(t);) {
    if (t.Kind == TMarkupKind::Malformed) continue;
    if (t.Kind == TMarkupKind::Color) {
      colors = t.Value;
      continue;
    }
    if (t.Kind == TMarkupKind::Font) {
      fontCode = t.Value;
      continue;
    }
    // Codes never end drawing. Only an item that would start at or past right stops the loop.
    if (x >= right) break;
    // Items are numbered from the start of the text, skipped ones included, so FirstItem, SelFrom
    // and SelTo all refer to the same numbering.
    const int index = item++;
    if (!Fonts) {
      if (index >= FirstItem) x += 8 * scale;
      continue;
    }
    if (index < FirstItem) continue;
    const TMyFont& font = Fonts->GetFont(fontCode);
    std::uint16_t fg = PaletteColor(static_cast<std::uint8_t>(colors >> 8));
    std::uint16_t bg = PaletteColor(static_cast<std::uint8_t>(colors & 0xFF));
    if (t.Kind == TMarkupKind::Field) {
      fg |= kFieldTint;
      bg |= kFieldTint;
    }
    if (index >= SelFrom && index < SelTo) {
      fg ^= kSelectionXor;
      bg ^= kSelectionXor;
    }
    // The second 8-dot line of a two-line picture.
    int yDots = (fontCode & 0x80) && Lines > 1 && font.GetHeight() == 8 ? 8 : 0;
    switch (t.Kind) {
      case TMarkupKind::Char: cell(font, CharGlyph(font, static_cast<std::uint8_t>(t.Value), 0), yDots, fg, bg); break;
      case TMarkupKind::Alt: cell(font, CharGlyph(font, static_cast<std::uint8_t>(t.Value), 1), yDots, fg, bg); break;
      case TMarkupKind::Slash: cell(font, CharGlyph(font, '/', 0), yDots, fg, bg); break;
      case TMarkupKind::Glyph: cell(font, NumberGlyph(font, t.Value), yDots, fg, bg); break;
      case TMarkupKind::Field: {
        if (Lines > 0) yDots = std::max(Lines * 8 - font.GetHeight(), 0);
        // For these two fields each byte of the sample text is a glyph number, not a character
        // code.
        const bool byNumber = t.Value == kFieldWeekday || t.Value == kFieldMonthGlyph;
        for (char c : GetScriptDataText(static_cast<std::uint8_t>(t.Value), Clock)) {
          const auto b = static_cast<std::uint8_t>(c);
          cell(font, byNumber ? NumberGlyph(font, b) : CharGlyph(font, b, 0), yDots, fg, bg);
        }
        break;
      }
      default: break;
    }
  }
  return x;
}
