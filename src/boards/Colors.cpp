/*
 * Builds the 64-colour palette from one weight, maps palette indices to and from picker-grid
 * positions, converts and scales RGB565 and screen colours, and sizes the two pickers. Build fills
 * the entries through SetColor, which stores each RGB565 value twice via DupRGB565, and GetColor
 * reads them back. The layouts turn a control width into a gap and a cell size, and IndexAt
 * reverses CellX/CellY to find the index under a click. The two Constrain functions only ever
 * enlarge a size, keeping the grid near 13:5 and the strip near 7:1.
 */
#include "boards/Colors.h"

#include <algorithm>

#include "model/Values.h"

const std::array<std::uint8_t, kGridPositions> PickerGrid = {
    0,  22, 1,  18, 17, 33, 16, 36, 20, 24, 4,  9,  5,   //
    0,  7,  2,  19, 34, 49, 32, 52, 40, 28, 8,  13, 10,  //
    21, 27, 6,  39, 38, 54, 37, 57, 41, 45, 25, 30, 26,  //
    42, 11, 3,  35, 51, 50, 48, 56, 60, 44, 12, 14, 15,  //
    63, 43, 23, 59, 55, 58, 53, 62, 61, 46, 29, 47, 31,  //
};

const std::array<std::uint8_t, kStripCells> BackgroundStrip = {0, 21, 1, 17, 16, 20, 4, 5};

// Example with w = 0.3 and i = 6: red bits are 10, which is level 2, giving 0.7 and r = 22; green
// bits are 01, which is level 1, giving 0.3 and g = RoundHalfEven(18.9) = 19; blue is 0. Entry 64
// is never set here and keeps its zero.
void TPalette::Build(double w) {
  if (w >= 0.5) w = 1 - w;
  for (int i = 0; i < kPaletteColors; ++i) {
    double sum[3];
    for (int c = 0; c < 3; ++c) {
      sum[c] = 0;
      if (i & (1 << (2 * c))) sum[c] += w;
      if (i & (1 << (2 * c + 1))) sum[c] += 1 - w;
    }
    auto r = static_cast<std::uint16_t>(val::RoundHalfEven(31 * sum[0]));
    auto g = static_cast<std::uint16_t>(val::RoundHalfEven(63 * sum[1]));
    auto b = static_cast<std::uint16_t>(val::RoundHalfEven(31 * sum[2]));
    SetColor(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(r << 11 | g << 5 | b));
  }
}

std::uint32_t TPalette::GetColor(std::uint8_t index) const {
  return index < kPaletteEntries ? entries_[index] : 0;
}

void TPalette::SetColor(std::uint8_t index, std::uint16_t color) {
  if (index < kPaletteEntries) entries_[index] = DupRGB565(color);
}

// The search is linear and returns the first match, so black (index 0, at positions 0 and 13)
// gives position 0.
std::uint8_t TPalette::PositionOfColor(std::uint8_t index) const {
  for (int p = 0; p < kGridPositions; ++p)
    if (PickerGrid[p] == index) return static_cast<std::uint8_t>(p);
  return kGridPositions;
}

std::uint8_t TPalette::ColorAtPosition(std::uint8_t position) const {
  return position < kGridPositions ? PickerGrid[position] : kPaletteColors;
}

const IPalette& GetPalette() {
  static const TPalette palette(0.3);
  return palette;
}

// Example: pure red 0xF800 has r = 31, which becomes 248 in the low byte, giving 0x000000F8.
std::uint32_t RGB565ToColor(std::uint16_t c) {
  std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return (r << 3) | (g << 2) << 8 | (b << 3) << 16;
}

std::uint32_t DupRGB565(std::uint16_t c) { return static_cast<std::uint32_t>(c) << 16 | c; }

// Example with floor 2: a green channel that scales to 1 is below floor and is raised to 4. A
// green channel that scales to 3 is not raised, because green is compared with floor itself. A
// channel that scales to 0 stays dark.
std::uint32_t ScaleRGB565(std::uint16_t c, std::uint8_t floor, double factor) {
  auto scale = [&](int v, int cap, int low) {
    long long s = val::RoundHalfEven(v * factor);
    if (s > cap) s = cap;
    if (s < 0) s = 0;
    if (s > 0 && s < floor) s = std::min(low, cap);
    return static_cast<std::uint16_t>(s);
  };
  std::uint16_t r = scale((c >> 11) & 31, 31, floor);
  std::uint16_t g = scale((c >> 5) & 63, 63, 2 * floor);
  std::uint16_t b = scale(c & 31, 31, floor);
  return DupRGB565(static_cast<std::uint16_t>(r << 11 | g << 5 | b));
}

std::uint32_t ScaleColor(std::uint32_t color, std::uint8_t floor, double factor) {
  std::uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    // Byte k is taken from the low end (red first). The top byte of color is dropped, because out
    // starts at 0.
    long long v = val::RoundHalfEven(((color >> (8 * k)) & 0xFF) * factor);
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    if (v > 0 && v < floor) v = floor;
    out |= static_cast<std::uint32_t>(v) << (8 * k);
  }
  return out;
}

TPickerLayout TPickerLayout::Grid(int width) {
  TPickerLayout l;
  // Example: width 208 (the smallest ConstrainGridSize allows) gives Gap 2 and Cell (208 - 28) /
  // 13 = 13.
  l.Gap = width / 79;
  l.Cell = (width - 14 * l.Gap) / 13;
  return l;
}

TPickerLayout TPickerLayout::StripOf(int width) {
  TPickerLayout l;
  l.Strip = true;
  l.Gap = width / 49;
  l.Cell = (width - 9 * l.Gap) / 8;
  return l;
}

std::uint8_t TPickerLayout::IndexAt(int x, int y) const {
  // The step is at least 1, so a layout whose Cell + Gap is 0 does not divide by zero. Subtracting
  // half a gap splits each gap between its two neighbours. Clamping sends clicks in the margins to
  // the edge cells. Example: Gap 2, Cell 13, x = 40 gives (40 - 1) / 15 = 2, which is column 2.
  const int step = std::max(1, Cell + Gap);
  auto cell = [&](int v, int last) { return std::clamp(std::max(0, v - Gap / 2) / step, 0, last); };
  if (Strip) return BackgroundStrip[cell(x, kStripCells - 1)];
  return PickerGrid[cell(y, kGridRows - 1) * kGridColumns + cell(x, kGridColumns - 1)];
}

void ConstrainGridSize(int& width, int& height) {
  width = std::max(width, 208);
  height = std::max(height, 80);
  // A difference of up to 10 is tolerated. Otherwise the side that is short for 13:5 is enlarged.
  // Example: 300 x 80 gives height 1500 / 13 = 115.
  if (5 * width + 10 < 13 * height)
    width = 13 * height / 5;
  else if (13 * height + 10 < 5 * width)
    height = 5 * width / 13;
}

void ConstrainStripSize(int& width, int& height) {
  width = std::max(width, 128);
  height = std::max(height, 16);
  if (width + 8 < 7 * height)
    width = 7 * height;
  else if (7 * height + 8 < width)
    height = width / 7;
}
