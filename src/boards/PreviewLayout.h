// Where the route editor's board previews go: one per board that exists,
// in board order, placed in rows across the preview panel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/TabloOptions.h"

struct TPreviewBoard {
  int Board = 0;
  int Columns = 0;  // units of 8 dots: the board's length less its side lamps
  int Rows = 0;     // units of 8 dots
};
// The boards with a length, from the board options.
std::vector<TPreviewBoard> PreviewBoards(const std::array<std::uint8_t, kBoardCount>& length,
                                         const std::array<std::uint8_t, kBoardCount>& height,
                                         const std::array<std::uint8_t, kBoardCount>& sofitWidth);

struct TPreviewSize {
  int Width = 0;
  int Height = 0;
};
struct TPreviewPlace {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPreviewPlace&, const TPreviewPlace&) = default;
};
struct TPreviewLayout {
  std::vector<TPreviewPlace> Places;
  int PanelHeight = 0;
};
// Rows start 40 pixels in and 2 down; previews stand 10 apart, and a
// preview that would reach the panel's right edge starts a new row 5 below
// the row's tallest (a preview wider than the panel stays alone on its row).
// The panel is as tall as the lowest preview, at least 79, plus 5.
TPreviewLayout LayoutPreviews(const std::vector<TPreviewSize>& sizes, int panelWidth);
