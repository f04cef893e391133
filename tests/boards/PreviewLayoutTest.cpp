/*
 * Checks which boards get a preview and how previews are placed on the panel. PreviewBoards keeps
 * only boards with a nonzero length, and LayoutPreviews places sizes left to right from x 40, y 2,
 * with gaps of 10 across and 5 down.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "boards/PreviewLayout.h"

TEST(PreviewLayout, BoardsWithALength) {
  std::array<std::uint8_t, kBoardCount> length{16, 0, 12, 0, 0, 0, 0, 4}, height{2, 1, 2, 1, 1, 1, 1, 1},
      sofit{8, 0, 0, 0, 0, 0, 0, 3};
  auto boards = PreviewBoards(length, height, sofit);
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].Board, 0);
  EXPECT_EQ(boards[0].Columns, 14);  // 8 columns of lamps at each end
  EXPECT_EQ(boards[0].Rows, 2);
  EXPECT_EQ(boards[1].Board, 2);
  EXPECT_EQ(boards[2].Columns, 4);
  EXPECT_TRUE(PreviewBoards({}, height, sofit).empty());
}

// A preview whose right edge reaches the width starts a new row below the tallest preview so far:
// at width 350, 150 + 200 wraps to y 2 + 20 + 5 = 27 while 150 + 199 stays. The panel is never
// shorter than 84, and two tall rows give 67 + 70 + 5 = 142.
TEST(PreviewLayout, RowsAcrossThePanel) {
  struct {
    const char* what;
    std::vector<TPreviewSize> sizes;
    int width;
    std::vector<TPreviewPlace> places;
    int height;
  } cases[] = {
      {"none", {}, 500, {}, 84},
      {"one row", {{100, 20}, {200, 40}}, 500, {{40, 2}, {150, 2}}, 84},
      {"reaching the edge starts a row", {{100, 20}, {200, 40}, {150, 30}}, 500, {{40, 2}, {150, 2}, {40, 47}}, 84},
      {"just short of the edge", {{100, 20}, {199, 40}}, 350, {{40, 2}, {150, 2}}, 84},
      {"exactly at the edge", {{100, 20}, {200, 40}}, 350, {{40, 2}, {40, 27}}, 84},
      {"tall rows", {{300, 60}, {300, 70}}, 500, {{40, 2}, {40, 67}}, 142},
      {"wider than the panel", {{600, 30}, {100, 30}}, 500, {{40, 2}, {40, 37}}, 84},
  };
  for (const auto& c : cases) {
    TPreviewLayout l = LayoutPreviews(c.sizes, c.width);
    EXPECT_EQ(l.Places, c.places) << c.what;
    EXPECT_EQ(l.PanelHeight, c.height) << c.what;
  }
}
