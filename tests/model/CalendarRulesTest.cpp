/*
 * Tests the calendar rules that mark, colour and paint day cells: which month and day pairs exist,
 * marking a rectangle of cells, finding the first marked day with sounds, giving playlists colours
 * and choosing a cell's brush. Each test fills a marks grid, indexed month-1 then day-1, or a
 * TCalendar with a playlist per day. It then calls one rule and checks the result against a table
 * of cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Calendar.h"
#include "model/CalendarRules.h"

namespace {

TPlayList Files(std::initializer_list<const char*> names) {
  TPlayList p;
  for (const char* n : names) p.AddFile(n);
  return p;
}

// The marked days as "month.day" in order.
std::vector<std::string> Marked(const TCalendarMarks& marks) {
  // Walks months, then days, so the result is in calendar order; marks[0][4] gives "1.5".
  std::vector<std::string> v;
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= 31; ++d)
      if (marks[m - 1][d - 1]) v.push_back(std::to_string(m) + "." + std::to_string(d));
  return v;
}

}  // namespace

TEST(CalendarRules, DatesThatCannotExist) {
  struct {
    int month, day;
    bool exists;
  } cases[] = {
      {2, 28, true}, {2, 29, true}, {2, 30, false}, {2, 31, false}, {4, 30, true},  {4, 31, false},
      {6, 31, false}, {9, 31, false}, {11, 31, false}, {1, 31, true}, {12, 31, true}, {7, 31, true},
      {0, 1, false},  {13, 1, false}, {1, 0, false},   {1, 32, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CalendarDateExists(c.month, c.day), c.exists) << c.month << "." << c.day;
}

// Each case starts with only January 5 marked, so the cases show which other marks survive. Days
// that cannot exist (February 30 and 31, April 31) stay unmarked, and out-of-range corners are
// clamped: 0.0 to 1.2 marks 1.1 and 1.2.
TEST(CalendarRules, MarkingARectangle) {
  struct {
    const char* what;
    int m1, d1, m2, d2;
    bool marking;
    std::vector<std::string> expected;
  } cases[] = {
      {"February 28 to 31", 2, 28, 2, 31, true, {"1.5", "2.28", "2.29"}},
      {"corners in any order", 2, 31, 2, 28, true, {"1.5", "2.28", "2.29"}},
      {"across months", 3, 30, 4, 31, true, {"1.5", "3.30", "3.31", "4.30"}},
      {"unmarking", 1, 1, 1, 10, false, {}},
      {"unmarking elsewhere", 5, 1, 5, 10, false, {"1.5"}},
      {"clamped to the grid", 0, 0, 1, 2, true, {"1.1", "1.2", "1.5"}},
  };
  for (const auto& c : cases) {
    TCalendarMarks marks{};
    marks[0][4] = true;  // January 5, marked earlier with Ctrl held
    MarkCalendarCells(marks, c.m1, c.d1, c.m2, c.d2, c.marking);
    EXPECT_EQ(Marked(marks), c.expected) << c.what;
  }
}

// April 2 is returned although it was marked after May 1, so the search goes in calendar order.
// March 5 is marked but has no sounds, so it is passed over.
TEST(CalendarRules, FirstMarkedDayWithSounds) {
  TCalendar cal;
  const TPlayList bells = Files({"bell.mp3"});
  cal.SetDay(4, 2, &bells);
  cal.SetDay(5, 1, &bells);
  TCalendarMarks marks{};
  EXPECT_FALSE(FirstMarkedDayWithSounds(marks, cal));
  marks[2][4] = true;  // March 5: no sounds
  EXPECT_FALSE(FirstMarkedDayWithSounds(marks, cal));
  marks[4][0] = true;  // May 1
  marks[3][1] = true;  // April 2
  EXPECT_EQ(FirstMarkedDayWithSounds(marks, cal), (TCalendarDate{4, 2}));
}

TEST(CalendarRules, DayColoursChangeWithThePlaylist) {
  TCalendar cal;
  const TPlayList a = Files({"a.mp3"}), b = Files({"b.mp3"}), c = Files({"c.mp3"}), d = Files({"d.mp3"}),
                  ab = Files({"a.mp3", "b.mp3"});
  struct {
    int month, day;
    const TPlayList* list;
    int colour;
  } days[] = {
      {1, 1, &a, 0}, {1, 2, &a, 0},  // the same playlist shares a colour
      {1, 5, &b, 1},                 // a gap does not matter, a change does
      {2, 1, &a, 2}, {2, 29, &ab, 3}, {3, 1, &c, 0}, {12, 31, &d, 1}, {12, 30, &d, 1},
  };
  for (const auto& x : days) cal.SetDay(x.month, x.day, x.list);
  // Moving the cursor first lets the test check that computing colours leaves it at January 2.
  cal.Reset();
  cal.Next();
  cal.Next();  // the cursor at January 2

  // In calendar order the colour moves on each time the playlist changes and wraps after four. So
  // a, b, a and ab get 0 to 3, c gets 0, and both December days get 1.
  TCalendarColours colours = CalendarDayColours(cal);
  int used = 0;
  for (const auto& month : colours)
    for (int v : month) used += v >= 0;
  EXPECT_EQ(used, 8);
  for (const auto& x : days) EXPECT_EQ(colours[x.month - 1][x.day - 1], x.colour) << x.month << "." << x.day;
  EXPECT_EQ(colours[0][2], -1);
  EXPECT_EQ(cal.CursorMonth(), 1);
  EXPECT_EQ(cal.CursorDay(), 2);
  // A calendar with no playlists leaves every day at -1.
  EXPECT_EQ(CalendarDayColours(TCalendar())[0][0], -1);
}

// Colours 0 to 3 map to red, green, blue and magenta, and a marked cell gets a paler shade. An
// uncoloured cell is white, or yellow when marked. A date that cannot exist is grey whatever its
// colour or mark.
TEST(CalendarRules, CellBrush) {
  struct {
    int month, day, colour;
    bool marked;
    std::uint32_t brush;
  } cases[] = {
      {1, 1, -1, false, 0xFFFFFF}, {1, 1, -1, true, 0xFFFF00}, {1, 1, 0, false, 0xFF0000},
      {1, 1, 1, false, 0x00FF00},  {1, 1, 2, false, 0x0000FF}, {1, 1, 3, false, 0xFF00FF},
      {1, 1, 0, true, 0xFF8080},   {1, 1, 1, true, 0x80FF80},  {1, 1, 2, true, 0x8080FF},
      {1, 1, 3, true, 0xFF80FF},   {2, 30, -1, false, 0x808080}, {4, 31, 2, true, 0x808080},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalendarCellBrush(c.month, c.day, c.colour, c.marked), c.brush)
        << c.month << "." << c.day << " " << c.colour << " " << c.marked;
}
