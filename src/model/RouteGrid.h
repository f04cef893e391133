// How the route editor's grid shows a route: row 0 holds the headers, column
// 0 the row numbers, and row r of column c (1 or 2) stop r - 1 of passage
// c - 1, with one empty row below the longer passage to add stops at.
// Colours are in the window toolkit's BGR order ($80FFFF light yellow).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TRoute;

constexpr std::uint32_t kGridStopBrush = 0x80FFFF;  // a row holding a stop
constexpr std::uint32_t kGridEmptyBrush = 0xFFFFFF;
constexpr std::uint32_t kGridSelectedXor = 0x4040;
constexpr std::uint32_t kGridPen = 0xC0C0C0;
constexpr std::uint32_t kGridText = 0x000000;
constexpr std::uint32_t kGridNoPointText = 0x000080;  // maroon: the stop has no chosen point

struct TRouteGridCell {
  std::string Text;  // code page 1251
  bool Fixed = false;  // drawn in the window-face colour; Brush is then unused
  bool Bold = false;    // a key stop
  bool Italic = false;  // a stop whose description is not in the stop database
  std::uint32_t Brush = kGridEmptyBrush;
  std::uint32_t TextColour = kGridText;
};

// The fixed row, a row per stop of the longer passage, the empty row.
int RouteGridRowCount(const TRoute& route);
// The cell at (row, column); route may be null (no route loaded).
TRouteGridCell RouteGridCell(const TRoute* route, int row, int column, bool selected);

// The stop place of a cell of the stop columns: passage column - 1 and index
// row - 1, which may be past the passage's last stop (the place where an
// added stop goes). None for the header row and the row-number column, where
// stop actions do nothing.
struct TGridStop {
  int P = 0;
  int I = 0;
};
std::optional<TGridStop> RouteGridStop(int row, int column);

// The point list of a stop: the comments of its description's points in
// slot order up to the first empty one, and the line of the chosen point
// (-1 when none is chosen or it is not listed).
struct TStopPointLines {
  std::vector<std::string> Lines;
  int Selected = -1;
};
TStopPointLines StopPointLines(const TRoute& route, int P, int I);
