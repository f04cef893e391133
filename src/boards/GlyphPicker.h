// The glyph picker's geometry without its window: the zoom and the grid of a
// font's glyphs, the window's size, the glyph under a point, and the markup
// that a chosen glyph inserts into the text editor.
#pragma once

#include <string>

class TMyFont;
struct TMyChar;

struct TGlyphPickerGeometry {
  int GlyphWidth = 8, GlyphHeight = 8, Count = 0;
  int Zoom = 1;    // pixels per dot: 32 div the glyph width, at least 1
  int PerRow = 1;  // glyphs a row: 600 div (glyph width x Zoom)
  int Rows = 1;
  // A grid 385 pixels high or more shows VisibleRows rows and a scroll bar
  // whose maximum is the rows that do not fit.
  bool ScrollBar = false;
  int VisibleRows = 1, ScrollMax = 0;
  int WindowWidth = 0, WindowHeight = 0;  // with the 2-pixel frame

  static TGlyphPickerGeometry For(const TMyFont& font);

  int CellWidth() const { return GlyphWidth * Zoom; }
  int CellHeight() const { return GlyphHeight * Zoom; }
  int GridWidth() const { return CellWidth() * PerRow; }
  // Top-left pixel of glyph i in the grid scrolled by scroll rows.
  int CellX(int i) const { return CellWidth() * (i % PerRow); }
  int CellY(int i, int scroll) const { return CellHeight() * (i / PerRow - scroll); }
  // The glyph index under a pixel of the grid; -1 left of or above the
  // grid, right of its last column or past the last glyph.
  int GlyphAt(int x, int y, int scroll) const;
};

// What choosing a glyph inserts at the editor's caret: markup ("/#" and the
// 1-based glyph number in 3 digits for a special glyph, "/E" and the
// character for an alternate one) or, for any other glyph, its character as
// plain text.
struct TGlyphInsert {
  std::string Text;
  bool Plain = false;
};
TGlyphInsert GlyphInsertText(const TMyChar& glyph, int index);
