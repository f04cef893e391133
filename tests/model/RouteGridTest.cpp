/*
 * Checks the grid that shows a route. Row 0 is a header and each later row a stop place; column 0
 * holds the row number, and columns 1 and 2 the forward and backward passages. Each cell's text,
 * font and colours come from the stop there: a key stop is bold, ID 65535 is italic, a stop
 * without a chosen point gets maroon text, and selection changes the brush. Also checks the
 * mapping from a cell to a stop place and the list of a stop's points.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/RouteGrid.h"

namespace {

// One point, in slot 0, at 55/37 with a comment, so `point` alone decides whether the stop has a
// chosen point.
std::unique_ptr<TBusStop> Stop(const std::string& name, int id, bool key, bool point) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetID(static_cast<std::uint16_t>(id));
  d->SetKey(key);
  d->SetPointComment(0, "North");
  d->SetLat(0, 55);
  d->SetLon(0, 37);
  auto s = TBusStop::CreateEmpty();
  s->SetDescription(d);
  if (point) s->SelectPoint(0);
  return s;
}

}  // namespace

TEST(RouteGrid, CellsFollowTheStops) {
  TRoute r;
  r.InsertBusStop(0, 0, Stop("Key", 3, true, true));
  r.InsertBusStop(0, 1, Stop("Unknown", 65535, false, true));
  r.InsertBusStop(0, 2, Stop("NoPoint", 4, false, false));
  r.InsertBusStop(1, 0, Stop("Both", 65535, true, false));
  r.InsertBusStop(1, 1, TBusStop::CreateEmpty());  // no description: nothing to name
  // One header row, three rows for the longer, forward passage and one empty row after them: 1 + 3
  // + 1 = 5.
  EXPECT_EQ(RouteGridRowCount(r), 5);

  const std::uint32_t yellow = kGridStopBrush, white = kGridEmptyBrush, maroon = kGridNoPointText,
                      black = kGridText;
  struct {
    int row, column;
    bool selected;
    std::string text;
    bool fixed, bold, italic;
    std::uint32_t brush, colour;
  } cases[] = {
      {0, 0, false, "", true, false, false, white, black},
      {0, 1, false, "Прямой"_cp, true, false, false, white, black},
      {0, 2, false, "Обратный"_cp, true, false, false, white, black},
      {3, 0, false, "3", false, false, false, white, black},
      {3, 0, true, "3", false, false, false, white ^ 0x4040, black},
      {1, 1, false, "Key", false, true, false, yellow, black},
      {2, 1, false, "Unknown", false, false, true, yellow, black},
      {3, 1, false, "NoPoint", false, false, false, yellow, maroon},
      {3, 1, true, "NoPoint", false, false, false, 0x80BFBF, maroon},
      {1, 2, false, "Both", false, true, true, yellow, maroon},
      {2, 2, false, "", false, false, false, yellow, maroon},
      {3, 2, false, "", false, false, false, white, black},  // past the backward passage
      {4, 1, true, "", false, false, false, 0xFFBFBF, black},  // the empty row
  };
  for (const auto& c : cases) {
    TRouteGridCell cell = RouteGridCell(&r, c.row, c.column, c.selected);
    const std::string where = std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(cell.Text, c.text) << where;
    EXPECT_EQ(cell.Fixed, c.fixed) << where;
    EXPECT_EQ(cell.Bold, c.bold) << where;
    EXPECT_EQ(cell.Italic, c.italic) << where;
    // The brushes of fixed header cells are not compared.
    if (!c.fixed) {
      EXPECT_EQ(cell.Brush, c.brush) << where;
    }
    EXPECT_EQ(cell.TextColour, c.colour) << where;
  }
  // Without a route the stop columns are empty and white.
  TRouteGridCell none = RouteGridCell(nullptr, 1, 1, false);
  EXPECT_EQ(none.Text, "");
  EXPECT_EQ(none.Brush, white);
}

TEST(RouteGrid, OnlyStopColumnsBelowTheHeaderAreStopPlaces) {
  // Row 0 and columns 0 and 3 give no place. Row r and column c map to passage c - 1 and index r -
  // 1 with no route at all, so (4, 2) gives passage 1, index 3.
  EXPECT_FALSE(RouteGridStop(0, 1));
  EXPECT_FALSE(RouteGridStop(3, 0));
  EXPECT_FALSE(RouteGridStop(3, 3));
  auto s = RouteGridStop(4, 2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->P, 1);
  EXPECT_EQ(s->I, 3);
}

TEST(RouteGrid, PointListStopsAtTheFirstEmptyComment) {
  auto d = TBusStopDescription::Create();
  // Slot 2 gets no comment, so the list ends after P1 and slot 3 is never shown.
  for (int k : {0, 1, 3}) {
    d->SetPointComment(k, "P" + std::to_string(k));
    d->SetLat(k, 55);
    d->SetLon(k, 37);
  }
  TRoute r;
  // The stops choose points 1, 3 and 255. Only 1 appears selected, while 3 lies past the shown
  // list and 255 is no point, so both give -1.
  for (int chosen : {1, 3, 255}) {
    auto s = TBusStop::CreateEmpty();
    s->SetDescription(d);
    s->SelectPoint(chosen);
    r.InsertBusStop(0, r.GetBusStopCount(0), std::move(s));
  }
  struct {
    int I;
    int selected;
  } cases[] = {{0, 1}, {1, -1}, {2, -1}};
  for (const auto& c : cases) {
    TStopPointLines l = StopPointLines(r, 0, c.I);
    EXPECT_EQ(l.Lines, (std::vector<std::string>{"P0", "P1"})) << c.I;
    EXPECT_EQ(l.Selected, c.selected) << c.I;
  }
  // Passage 1 has no stops, so its list is empty.
  EXPECT_TRUE(StopPointLines(r, 1, 0).Lines.empty());
}
