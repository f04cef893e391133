/*
 * Builds the list of board previews from the board options and places them in rows across the
 * preview panel. PreviewBoards gives the sizes in board units, and the caller turns them into
 * pixel sizes for LayoutPreviews.
 */
#include "boards/PreviewLayout.h"

#include <algorithm>

namespace {

constexpr int kLeft = 40, kTop = 2, kGap = 10, kRowGap = 5, kMinHeight = 79, kBottom = 5;

}  // namespace

std::vector<TPreviewBoard> PreviewBoards(const std::array<std::uint8_t, kBoardCount>& length,
                                         const std::array<std::uint8_t, kBoardCount>& height,
                                         const std::array<std::uint8_t, kBoardCount>& sofitWidth) {
  std::vector<TPreviewBoard> boards;
  for (int b = 0; b < kBoardCount; ++b)
    if (length[b] > 0) boards.push_back({b, length[b] - sofitWidth[b] / 4, height[b]});
  return boards;
}

TPreviewLayout LayoutPreviews(const std::vector<TPreviewSize>& sizes, int panelWidth) {
  TPreviewLayout layout;
  int x = kLeft, y = kTop, rowHeight = 0, bottom = 0;
  for (const TPreviewSize& s : sizes) {
    // The x > kLeft test keeps the first preview of a row in place, so a too-wide one still gets a
    // row. Touching the edge also wraps: x 200 plus width 100 on a 300 panel starts a new row.
    if (x > kLeft && x + s.Width >= panelWidth) {
      y += rowHeight + kRowGap;
      x = kLeft;
      rowHeight = 0;
    }
    layout.Places.push_back({x, y});
    x += s.Width + kGap;
    rowHeight = std::max(rowHeight, s.Height);
    bottom = std::max(bottom, y + s.Height);
  }
  // With no previews bottom stays 0, so the panel is 79 + 5 = 84 high.
  layout.PanelHeight = std::max(kMinHeight, bottom) + kBottom;
  return layout;
}
