// Editing one font glyph by glyph, without the windows: the font manager's
// glyph list (click and scroll rules, row texts), adding, selecting and
// deleting glyphs, a glyph's dots as the glyph editor's cells, pictures in
// and out over a pixel accessor, the glyph editor's grid and its painting
// line, and the font size dialog's values.
//
// Glyph numbers of the font manager count from 1; 0 means no glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boards/MyFont.h"

// ---- finding and changing glyphs ----
// The 0-based index of the glyph with that code and flag; nothing when the
// font has none (unlike TMyFont::IndexOf, which answers 0).
std::optional<int> FindGlyph(const TMyFont& font, std::uint8_t code, std::uint8_t flag);

struct TAddGlyphResult {
  int Current = 0;     // the glyph selected afterwards (1-based; 0 none)
  bool Added = false;  // a new glyph was added
  bool Full = false;   // refused: the font holds 255 glyphs already
};
// "Добавить символ": an existing code and flag only selects its glyph;
// otherwise a blank glyph is added and the font sorted by byte codes
// (Sort mode 1), the new glyph selected.
TAddGlyphResult AddOrSelectGlyph(TMyFont& font, std::uint8_t code, std::uint8_t flag);
// Whether adding this code and flag, or deleting glyph current (1-based),
// moves a special glyph to another number: "/#" codes of saved scripts would
// then show another glyph.
bool AddRenumbersSpecials(const TMyFont& font, std::uint8_t code, std::uint8_t flag);
bool DeleteRenumbersSpecials(const TMyFont& font, int current);
// "Удалить символ": removes glyph current; returns the new selection (the
// same number while a glyph has it, else 0).
int DeleteSelectedGlyph(TMyFont& font, int current);

// ---- the glyph list ----
// Rows of the list: each glyph 2 x the font's height pixels.
int ListRowHeight(const TMyFont& font);
int ListVisibleRows(const TMyFont& font, int listHeight);
// The scroll bar's maximum: glyphs past one screenful, at least 0.
int ListScrollMax(const TMyFont& font, int listHeight);
// The glyph a click at y selects: nothing above row 4 or below the list's
// height; a click below the last glyph selects the last one.
std::optional<int> ListClickGlyph(const TMyFont& font, int y, int listHeight, int scroll);
// The scroll position that shows glyph current (1-based) in the list's
// middle, within 0..ListScrollMax.
int ListScrollToShow(const TMyFont& font, int current, int listHeight);
// One row's text: the position + 32 as three hexadecimal digits, ". " and
// the glyph's display name.
std::string ListRowText(int position, const TMyChar& glyph);

// ---- dots ----
constexpr int kCellColumns = 256, kCellRows = 64;
// The glyph editor's cells, column-major: Cells[column * 64 + row], 1 lit.
using TGlyphCells = std::array<std::uint8_t, kCellColumns * kCellRows>;
inline int CellIndex(int column, int row) { return column * kCellRows + row; }
// Dot (x, y) is byte x * (height / 8) + y / 8, bit y % 8.
TGlyphCells BytesToCells(const std::vector<std::uint8_t>& bits, int width, int height);
std::vector<std::uint8_t> CellsToBytes(const TGlyphCells& cells, int width, int height);

// A picture seen through its pixels: red, green and blue 0..255.
struct TRgb {
  std::uint8_t R = 0, G = 0, B = 0;
};
using TPixelReader = std::function<TRgb(int x, int y)>;
using TPixelWriter = std::function<void(int x, int y, TRgb colour)>;
// Glyph dots from a picture of pictureWidth x pictureHeight from its top
// left: a dot is lit when none of red, green and blue reaches 128; dots
// outside the picture stay unlit.
std::vector<std::uint8_t> GlyphFromPicture(int width, int height, int pictureWidth,
                                           int pictureHeight, const TPixelReader& pixel);
// The glyph as a width x height picture: white, black for a lit dot.
void GlyphToPicture(const std::vector<std::uint8_t>& bits, int width, int height,
                    const TPixelWriter& pixel);

// ---- the glyph editor's grid ----
class TGlyphGrid {
 public:
  TGlyphCells Cells{};
  int Rows = 8, Cols = 8;
  int OffsetX = 0, OffsetY = 0;
  int CellSize = 1;
  bool Drawing = false;
  std::uint8_t PaintValue = 1;
  int LastCol = 0, LastRow = 0;

  // Called for every cell painted (to draw it).
  std::function<void(int col, int row)> OnPaint;

  // The cells fill as much of an image as they can, centred.
  void Layout(int imageWidth, int imageHeight);
  // The cell under a pixel (may lie outside the grid).
  void CellAt(int x, int y, int& col, int& row) const;
  bool Inside(int col, int row) const { return col >= 0 && col < Cols && row >= 0 && row < Rows; }
  // Sets one cell when it lies in the grid.
  void Paint(int col, int row, std::uint8_t value);
  // The left button paints 1, the right 0.
  void MouseDown(int x, int y, bool leftButton);
  // With a button held: the cells from the last one to this, one per step
  // along the longer axis, when they are 2 or more apart; else this cell.
  void MouseMove(int x, int y);
  void MouseUp() { Drawing = false; }
  // The rectangle of a cell in the image: left, top, right, bottom.
  std::array<int, 4> CellRect(int col, int row) const;
};

// ---- the font size dialog ----
struct TFontSize {
  int Width = 8;   // 1..255
  int Height = 8;  // 8, 16, 24 or 32
};
// Scroll bar positions are negated values.
inline int FontHeightOfPosition(int position) { return 8 * -position; }
inline int FontWidthOfPosition(int position) { return -position; }
constexpr int kMinWidthPosition = -255, kMaxWidthPosition = -1;
constexpr int kMinHeightPosition = -4, kMaxHeightPosition = -1;
