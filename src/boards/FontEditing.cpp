/*
 * Handles the font editor's logic apart from its windows: it finds, adds and deletes glyphs of a
 * TMyFont by code and flag, computes the glyph list geometry, converts glyph bits to cells and
 * pictures, and runs the drawing grid. List positions are 1-based, with 0 meaning none. Glyph bits
 * are stored column by column, height / 8 bytes per column: pixel (x, y) is bit y % 8 of byte x *
 * bands + y / 8. TGlyphGrid needs Layout before CellAt or Paint so that CellSize is set; MouseDown
 * starts a stroke and MouseMove continues it.
 */
#include "boards/FontEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kByteOrder = 1;  // Sort mode: codes compared as bytes
constexpr int kListTop = 4;    // a click above this row of the list selects nothing

// Gives the order AddRenumbersSpecials uses to predict where a new glyph lands: special glyphs
// never come before it, lower flags come first, and then codes are compared as bytes.
bool SortsBefore(const TMyChar& x, std::uint8_t code, std::uint8_t flag) {
  if (x.Special != 0) return false;
  if (x.Flag != flag) return x.Flag < flag;
  return CompareGlyphCodes(x.Code, code, kByteOrder) < 0;
}

bool HasSpecialFrom(const TMyFont& font, int index) {
  for (int i = std::max(0, index); i < font.Count(); ++i)
    if (font.Glyph(i)->Special != 0) return true;
  return false;
}

}  // namespace

std::optional<int> FindGlyph(const TMyFont& font, std::uint8_t code, std::uint8_t flag) {
  for (int i = 0; i < font.Count(); ++i) {
    const TMyChar* g = font.Glyph(i);
    if (g->Special == 0 && g->Code == code && g->Flag == flag) return i;
  }
  return std::nullopt;
}

TAddGlyphResult AddOrSelectGlyph(TMyFont& font, std::uint8_t code, std::uint8_t flag) {
  TAddGlyphResult r;
  if (auto i = FindGlyph(font, code, flag)) {
    r.Current = *i + 1;
    return r;
  }
  if (font.Count() >= kMaxGlyphs) {
    r.Full = true;
    return r;
  }
  int number = font.AddChar(code, flag);
  // AddChar's result less one is passed to Sort as an index, and Sort's result plus one is the new
  // list position.
  r.Current = font.Sort(number - 1, kByteOrder) + 1;
  r.Added = true;
  return r;
}

bool AddRenumbersSpecials(const TMyFont& font, std::uint8_t code, std::uint8_t flag) {
  if (FindGlyph(font, code, flag)) return false;
  // place counts the glyphs that sort before the new one. Any special glyph at index place or
  // later would move. Example: ordinary glyphs at 0 and 1, a special at 2, and a new glyph after
  // both give place 2, so the result is true.
  int place = 0;
  for (int i = 0; i < font.Count(); ++i)
    if (SortsBefore(*font.Glyph(i), code, flag)) ++place;
  return HasSpecialFrom(font, place);
}

bool DeleteRenumbersSpecials(const TMyFont& font, int current) {
  if (current < 1 || current > font.Count()) return false;
  // current is 1-based, so index current is the glyph after the deleted one; specials from there
  // on move down.
  return HasSpecialFrom(font, current);
}

int DeleteSelectedGlyph(TMyFont& font, int current) {
  if (current < 1 || current > font.Count()) return 0;
  font.DeleteGlyph(current - 1);
  // The same number now names the following glyph. Example: deleting current 5 of 5 leaves 4
  // glyphs and returns 0.
  return current > font.Count() ? 0 : current;
}

// ---------------------------------------------------------------- list

int ListRowHeight(const TMyFont& font) { return 2 * std::max<int>(8, font.GetHeight()); }

int ListVisibleRows(const TMyFont& font, int listHeight) {
  // ListRowHeight is at least 16, so this never divides by zero.
  return std::max(0, listHeight / ListRowHeight(font));
}

int ListScrollMax(const TMyFont& font, int listHeight) {
  return std::max(0, font.Count() - ListVisibleRows(font, listHeight));
}

std::optional<int> ListClickGlyph(const TMyFont& font, int y, int listHeight, int scroll) {
  if (y < kListTop || y >= listHeight || font.Count() == 0) return std::nullopt;
  // Example: with a row height of 16, y = 4 gives row 1 and y = 19 gives row 2, each plus scroll.
  // A click below the last glyph selects the last one.
  int n = (y - 3) / ListRowHeight(font) + 1 + std::max(0, scroll);
  return std::min(n, static_cast<int>(font.Count()));
}

int ListScrollToShow(const TMyFont& font, int current, int listHeight) {
  // Centres current in the view. Example: with 10 visible rows, current 20 gives 14, which is then
  // kept within 0..ListScrollMax.
  int pos = current - 1 - ListVisibleRows(font, listHeight) / 2;
  return std::clamp(pos, 0, ListScrollMax(font, listHeight));
}

std::string ListRowText(int position, const TMyChar& glyph) {
  char hex[8];
  // Three hex digits of position + 32, masked to 12 bits so the buffer always fits; position 0
  // gives "020. ".
  std::snprintf(hex, sizeof hex, "%03X", static_cast<unsigned>(position + 32) & 0xFFFu);
  return std::string(hex) + ". " + GlyphDisplayName(glyph);
}

// ---------------------------------------------------------------- dots

TGlyphCells BytesToCells(const std::vector<std::uint8_t>& bits, int width, int height) {
  TGlyphCells cells{};
  const int bands = height / 8;
  for (int x = 0; x < std::min(width, kCellColumns); ++x)
    for (int y = 0; y < std::min(height, kCellRows); ++y) {
      // Example with height 16: bands is 2, and pixel (3, 10) is bit 2 of byte 7. A bit vector
      // that is too short leaves the remaining cells at 0.
      std::size_t k = static_cast<std::size_t>(x * bands + y / 8);
      if (k < bits.size()) cells[CellIndex(x, y)] = (bits[k] >> (y % 8)) & 1;
    }
  return cells;
}

std::vector<std::uint8_t> CellsToBytes(const TGlyphCells& cells, int width, int height) {
  const int bands = height / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(width * bands), 0);
  for (int x = 0; x < std::min(width, kCellColumns); ++x)
    for (int y = 0; y < std::min(height, kCellRows); ++y)
      if (cells[CellIndex(x, y)])
        bits[static_cast<std::size_t>(x * bands + y / 8)] |= static_cast<std::uint8_t>(1 << (y % 8));
  return bits;
}

std::vector<std::uint8_t> GlyphFromPicture(int width, int height, int pictureWidth,
                                           int pictureHeight, const TPixelReader& pixel) {
  const int bands = height / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(width * bands), 0);
  for (int x = 0; x < std::min(width, pictureWidth); ++x)
    for (int y = 0; y < std::min(height, pictureHeight); ++y) {
      TRgb c = pixel(x, y);
      // A pixel is a dot only when all three channels are below 128. Parts of the glyph beyond the
      // picture stay unlit.
      if (c.R < 128 && c.G < 128 && c.B < 128)
        bits[static_cast<std::size_t>(x * bands + y / 8)] |= static_cast<std::uint8_t>(1 << (y % 8));
    }
  return bits;
}

void GlyphToPicture(const std::vector<std::uint8_t>& bits, int width, int height,
                    const TPixelWriter& pixel) {
  const int bands = height / 8;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      std::size_t k = static_cast<std::size_t>(x * bands + y / 8);
      // Bytes missing from bits read as unlit; every pixel is written, black when lit and white
      // otherwise.
      bool lit = k < bits.size() && ((bits[k] >> (y % 8)) & 1);
      pixel(x, y, lit ? TRgb{0, 0, 0} : TRgb{255, 255, 255});
    }
}

// ---------------------------------------------------------------- grid

void TGlyphGrid::Layout(int imageWidth, int imageHeight) {
  Cols = std::clamp(Cols, 1, kCellColumns);
  Rows = std::clamp(Rows, 1, kCellRows);
  // Cells are square, as large as fit both ways, and the grid is centred. Example: a 100 x 60
  // image with 8 columns and 16 rows gives CellSize 3, OffsetX 38, OffsetY 6.
  CellSize = std::max(1, std::min(imageWidth / Cols, imageHeight / Rows));
  OffsetX = (imageWidth - CellSize * Cols) / 2;
  OffsetY = (imageHeight - CellSize * Rows) / 2;
}

void TGlyphGrid::CellAt(int x, int y, int& col, int& row) const {
  // Floor division: a pixel left of or above the grid lies outside it.
  auto cell = [this](int v) {
    return v >= 0 ? v / CellSize : -((-v + CellSize - 1) / CellSize);
  };
  col = cell(x - OffsetX);
  row = cell(y - OffsetY);
}

void TGlyphGrid::Paint(int col, int row, std::uint8_t value) {
  if (!Inside(col, row)) return;
  Cells[CellIndex(col, row)] = value;
  if (OnPaint) OnPaint(col, row);
}

void TGlyphGrid::MouseDown(int x, int y, bool leftButton) {
  int col = 0, row = 0;
  CellAt(x, y, col, row);
  // A press outside the grid starts no stroke, but its cell is still recorded as the last one.
  if (Inside(col, row)) {
    Drawing = true;
    PaintValue = leftButton ? 1 : 0;
    Paint(col, row, PaintValue);
  }
  LastCol = col;
  LastRow = row;
}

void TGlyphGrid::MouseMove(int x, int y) {
  if (!Drawing) return;
  int col = 0, row = 0;
  CellAt(x, y, col, row);
  const int dx = col - LastCol, dy = row - LastRow;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // A jump of two or more cells is filled by stepping along the line with rounding, so fast moves
  // leave no gaps. Example: from (0,0) to (4,2), steps is 4 and the cells painted are (0,0),
  // (1,1), (2,1), (3,2), (4,2).
  if (steps >= 2) {
    for (int i = 0; i <= steps; ++i) {
      int c = LastCol + static_cast<int>(std::lround(static_cast<double>(dx) * i / steps));
      int r = LastRow + static_cast<int>(std::lround(static_cast<double>(dy) * i / steps));
      Paint(c, r, PaintValue);
    }
  } else {
    Paint(col, row, PaintValue);
  }
  LastCol = col;
  LastRow = row;
}

std::array<int, 4> TGlyphGrid::CellRect(int col, int row) const {
  // The right and bottom edges lie one pixel past the next cell's left and top, so neighbouring
  // rectangles overlap by that pixel.
  return {col * CellSize + OffsetX, row * CellSize + OffsetY, (col + 1) * CellSize + OffsetX + 1,
          (row + 1) * CellSize + OffsetY + 1};
}
