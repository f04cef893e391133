// Draws marked-up board text into a 16-bit RGB565 picture: the one renderer
// behind the text editor, the script tree's rows and the template dialogs.
//
// Items are drawn left to right from a chosen first item. A glyph column is
// drawn top dot (bit 0) first; a lit dot takes the text colour of the colour
// word in force, an unlit one its background colour (or nothing, when unlit
// dots are transparent). Colours are palette indices looked up through
// GetPalette(). A font code's bit 7 puts an 8-dot glyph into the second line
// of a two-line picture. Live fields show their sample texts with their
// colours tinted and stand at the bottom of the lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "boards/Constants.h"

class TFontsLib;

// A picture of 16-bit pixels; drawing outside it is clipped.
struct TDotCanvas {
  std::uint16_t* Pixels = nullptr;
  int Width = 0, Height = 0;
  int Stride = 0;  // in pixels
  void Fill(int x, int y, int w, int h, std::uint16_t color);
  void Set(int x, int y, std::uint16_t color) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[static_cast<std::size_t>(y) * Stride + x] = color;
  }
  std::uint16_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Stride + x]; }
};

// The two-line frame of the board pictures: on the top and left edges the
// outer line yellow and the inner olive, on the bottom and right edges the
// other way round.
void DrawBoardFrame(TDotCanvas& canvas);
constexpr std::uint16_t kFrameYellow = 0xFFE0, kFrameOlive = 0x7BE0;

struct TMarkupRender {
  const TFontsLib* Fonts = nullptr;  // null: nothing is drawn, items count 8 dots
  TClock Clock = SystemClock();
  int X = 0, Y = 0;    // pixel of the first item's top-left dot
  int Scale = 1;       // pixels per dot (1 or 2)
  int FirstItem = 0;   // items before it are skipped
  // Text lines of 8 dots: only the top Lines x 8 dots of a glyph column are
  // drawn, and fields stand at the bottom of them; 0 = the glyph's height.
  int Lines = 0;
  bool DrawUnlit = true;  // false: unlit dots keep the picture's pixels
  // Items in [SelFrom, SelTo) are drawn with their colours exclusive-or'ed
  // with kSelectionXor.
  int SelFrom = 0, SelTo = 0;
  // Drawing stops at this pixel column (exclusive); 0 = the canvas width.
  int Right = 0;

  static constexpr std::uint16_t kFieldTint = 0x4208;
  static constexpr std::uint16_t kSelectionXor = 0x3813;

  // Draws the text; returns the pixel column after the last item drawn.
  int Draw(std::string_view text, TDotCanvas& canvas) const;
};
