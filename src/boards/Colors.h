// The board palette: 64 colours held as RGB565 values, the picker grid of 13
// columns and 5 rows that orders them, the background strip, and the
// conversions between RGB565 and screen colours.
//
// Colour numbers in scripts and in "/C" text codes are palette indices 0..63;
// the colour bytes inside compiled board programs are picker-grid positions
// (PositionOfColor / ColorAtPosition).
//
// Screen colours are the window toolkit's 32-bit values $00BBGGRR (red in the
// low byte). The picker controls and dialogs are the windows' own; they build
// on TPickerLayout and the size rules below.
#pragma once

#include <array>
#include <cstdint>

constexpr int kPaletteColors = 64;
constexpr int kPaletteEntries = 65;  // entry 64 is always black
constexpr int kGridColumns = 13;
constexpr int kGridRows = 5;
constexpr int kGridPositions = kGridColumns * kGridRows;  // 65
constexpr int kStripCells = 8;

// Palette indices at grid positions (row * 13 + column, rows top to bottom).
// Positions 0 and 13 both hold black; position 0 is never drawn.
extern const std::array<std::uint8_t, kGridPositions> PickerGrid;
// The background strip, left to right: black and the seven colours whose
// channels are at level 0 or 1.
extern const std::array<std::uint8_t, kStripCells> BackgroundStrip;

class IPalette {
 public:
  virtual ~IPalette() = default;
  // Entry index (0..64) as an RGB565 value in both 16-bit halves; 0 for 65
  // and above.
  virtual std::uint32_t GetColor(std::uint8_t index) const = 0;
  // Stores color in both halves of entry index when index < 65.
  virtual void SetColor(std::uint8_t index, std::uint16_t color) = 0;
  // The first grid position (0..64) that holds palette index; 65 when none.
  virtual std::uint8_t PositionOfColor(std::uint8_t index) const = 0;
  // The palette index at a grid position; 64 (black) past the grid.
  virtual std::uint8_t ColorAtPosition(std::uint8_t position) const = 0;
};

class TPalette : public IPalette {
 public:
  explicit TPalette(double weight = 0.3) { Build(weight); }
  // Index bits 0-1 give the red level, 2-3 green, 4-5 blue; level 1 is the
  // weight w, 2 is 1 - w, 3 full (w is taken below 0.5).
  void Build(double weight);

  std::uint32_t GetColor(std::uint8_t index) const override;
  void SetColor(std::uint8_t index, std::uint16_t color) override;
  std::uint8_t PositionOfColor(std::uint8_t index) const override;
  std::uint8_t ColorAtPosition(std::uint8_t position) const override;

 private:
  std::array<std::uint32_t, kPaletteEntries> entries_{};
};

// The process-wide palette (weight 0.3), made on first use; safe to call from
// any thread. It is never changed after it is built.
const IPalette& GetPalette();

// RGB565 -> screen colour: each channel shifted to the top of its byte.
std::uint32_t RGB565ToColor(std::uint16_t c);
std::uint32_t DupRGB565(std::uint16_t c);
// Each channel times factor, rounded half to even and capped at 31, 63, 31; a
// lit channel that came out below floor is raised (blue and red to floor,
// green to 2 x floor, each still capped). Repeated in both halves.
std::uint32_t ScaleRGB565(std::uint16_t c, std::uint8_t floor, double factor);
// Each byte of a screen colour times factor, rounded, capped at 255, and
// raised to floor when above 0 and below it.
std::uint32_t ScaleColor(std::uint32_t color, std::uint8_t floor, double factor);

// Geometry of the colour pickers (a 13 x 5 grid, or the 8-cell background
// strip) for a control of a given width, and the hit test of a click.
struct TPickerLayout {
  bool Strip = false;
  int Gap = 0;   // g
  int Cell = 0;  // s

  static TPickerLayout Grid(int width);       // g = width div 79, s = (width - 14 g) div 13
  static TPickerLayout StripOf(int width);    // g = width div 49, s = (width - 9 g) div 8
  // Left and top pixel of a cell (grid: column and row; strip: cell index, row 0).
  int CellX(int column) const { return column * (Cell + Gap) + Gap; }
  int CellY(int row) const { return row * (Cell + Gap) + Gap; }
  // The palette index under a click at (x, y).
  std::uint8_t IndexAt(int x, int y) const;
};
// The size rules of the pickers: the adjusted width and height.
void ConstrainGridSize(int& width, int& height);
void ConstrainStripSize(int& width, int& height);
// A picker's selected colour: 64 and above become 63.
inline std::uint8_t ClampSelectedColor(int v) {
  return static_cast<std::uint8_t>(v >= kPaletteColors ? kPaletteColors - 1 : (v < 0 ? 0 : v));
}
