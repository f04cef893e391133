/*
 * Sizes the glyph picker from a font and maps pixels back to glyphs. For derives the zoom, the
 * glyphs per row, the rows and the window size, switching to a fixed height with a scroll bar when
 * the grid would be too tall. GlyphAt inverts CellX and CellY with the same cell sizes and scroll.
 * GlyphInsertText picks what a chosen glyph inserts.
 */
#include "boards/GlyphPicker.h"

#include <algorithm>

#include "boards/MarkedText.h"
#include "boards/MyFont.h"

namespace {
constexpr int kRowWidth = 600, kMaxGridHeight = 384, kFrame = 4, kScrollBarWidth = 16;
}

TGlyphPickerGeometry TGlyphPickerGeometry::For(const TMyFont& font) {
  TGlyphPickerGeometry g;
  g.GlyphWidth = std::max<int>(font.GetWidth(), 1);
  g.GlyphHeight = std::max<int>(font.GetHeight(), 1);
  g.Count = font.Count();
  // A width of 8 gives zoom 4 (32-pixel cells); a width of 40 gives 0, raised to 1.
  g.Zoom = std::max(32 / g.GlyphWidth, 1);
  g.PerRow = std::max(kRowWidth / g.CellWidth(), 1);
  // Rounds up: 17 glyphs at 8 a row make 3 rows; an empty font still gets one row.
  g.Rows = g.Count > 0 ? (g.Count - 1) / g.PerRow + 1 : 1;
  const int gridHeight = g.Rows * g.CellHeight();
  g.WindowWidth = g.GridWidth() + kFrame;
  if (gridHeight <= kMaxGridHeight) {
    g.VisibleRows = g.Rows;
    g.WindowHeight = gridHeight + kFrame;
  } else {
    // The shown height is rounded down to whole dots: zoom 5 gives 380, zoom 4 gives 384.
    const int shown = kMaxGridHeight / g.Zoom * g.Zoom;
    g.ScrollBar = true;
    g.VisibleRows = std::max(shown / g.CellHeight(), 1);
    g.ScrollMax = g.Rows - g.VisibleRows;
    g.WindowHeight = shown + kFrame;
    g.WindowWidth += kScrollBarWidth;
  }
  return g;
}

int TGlyphPickerGeometry::GlyphAt(int x, int y, int scroll) const {
  if (x < 0 || y < 0 || x >= GridWidth()) return -1;
  // The scroll adds the rows hidden above: with scroll 2, y 0 lies in row 2.
  const int i = (y + CellHeight() * scroll) / CellHeight() * PerRow + x / CellWidth();
  return i < Count ? i : -1;
}

TGlyphInsert GlyphInsertText(const TMyChar& glyph, int index) {
  // index counts from 0 and the markup from 1: index 4 gives "/#005".
  if (glyph.Special != 0) return {"/#" + IntToStrLeadingZeros(index + 1, 3), false};
  if (glyph.Flag == 1) return {std::string("/E") + static_cast<char>(glyph.Code), false};
  return {std::string(1, static_cast<char>(glyph.Code)), true};
}
