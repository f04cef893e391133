// The rules of the schedule window's grid of months (rows 1..12) and days
// (columns 1..31): which dates cannot be marked, marking a rectangle of
// cells, the first marked day with sounds, the colour number of every day
// with sounds and each cell's colour (BGR, as the window toolkit writes it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

class TCalendar;

// False for the 31st of April, June, September and November, the 30th and
// 31st of February, and anything outside the grid. The 29th of February
// can be marked: a schedule holds for every year.
bool CalendarDateExists(int month, int day);

// marks[month - 1][day - 1].
using TCalendarMarks = std::array<std::array<bool, 31>, 12>;

// Marks (or, with marking false, unmarks) every cell of the rectangle
// between the two corners, in any order; dates that cannot exist stay
// unmarked. Corners outside the grid are clamped to it.
void MarkCalendarCells(TCalendarMarks& marks, int month1, int day1, int month2, int day2,
                       bool marking);

struct TCalendarDate {
  int Month = 0;
  int Day = 0;
  friend bool operator==(const TCalendarDate&, const TCalendarDate&) = default;
};
// The first marked day, months and days in order, whose playlist is not empty.
std::optional<TCalendarDate> FirstMarkedDayWithSounds(const TCalendarMarks& marks,
                                                      const TCalendar& calendar);

// colours[month - 1][day - 1]: 0..3 for a day with sounds, -1 for one
// without. Walking the days with sounds in date order the number starts at 3
// and moves on by one (modulo 4) whenever a day's sounds differ from the
// previous such day's, so neighbouring runs of one playlist tell apart.
using TCalendarColours = std::array<std::array<int, 31>, 12>;
TCalendarColours CalendarDayColours(const TCalendar& calendar);

// The brush of a day cell: colour is its number from CalendarDayColours
// (-1 for a day without sounds).
std::uint32_t CalendarCellBrush(int month, int day, int colour, bool marked);
constexpr std::uint32_t kCalendarPen = 0xC0C0C0;
