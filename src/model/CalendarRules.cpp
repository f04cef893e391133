/*
 * Holds the rules of the schedule window's month-by-day grid, written as free functions over
 * TCalendarMarks and a TCalendar. CalendarDateExists is the one date rule: marking a cell and
 * picking its brush both go through it. CalendarDayColours reuses TCalendar's own cursor walk on a
 * copy, so the caller's calendar keeps its cursor.
 */
#include "model/CalendarRules.h"

#include <algorithm>
#include <string>
#include <utility>

#include "model/Calendar.h"

bool CalendarDateExists(int month, int day) {
  if (month < 1 || month > TCalendar::kMonths || day < 1 || day > TCalendar::kDays) return false;
  // February allows the 29th.
  if (month == 2) return day <= 29;
  if (day == 31) return month != 4 && month != 6 && month != 9 && month != 11;
  return true;
}

void MarkCalendarCells(TCalendarMarks& marks, int month1, int day1, int month2, int day2,
                       bool marking) {
  // Example: corners (0, 40) and (3, 5) cover months 1..3 and days 5..31.
  const auto clamp = [](int v, int hi) { return std::clamp(v, 1, hi); };
  const int m0 = clamp(std::min(month1, month2), TCalendar::kMonths);
  const int m1 = clamp(std::max(month1, month2), TCalendar::kMonths);
  const int d0 = clamp(std::min(day1, day2), TCalendar::kDays);
  const int d1 = clamp(std::max(day1, day2), TCalendar::kDays);
  for (int m = m0; m <= m1; ++m)
    for (int d = d0; d <= d1; ++d) marks[m - 1][d - 1] = marking && CalendarDateExists(m, d);
}

std::optional<TCalendarDate> FirstMarkedDayWithSounds(const TCalendarMarks& marks,
                                                      const TCalendar& calendar) {
  for (int m = 1; m <= TCalendar::kMonths; ++m)
    for (int d = 1; d <= TCalendar::kDays; ++d)
      if (marks[m - 1][d - 1] && !calendar.GetDay(m, d)->Empty()) return TCalendarDate{m, d};
  return std::nullopt;
}

TCalendarColours CalendarDayColours(const TCalendar& calendar) {
  TCalendarColours colours;
  for (auto& month : colours) month.fill(-1);
  // The walk is the calendar's own, on a copy so that its cursor stays.
  TCalendar walk = calendar;
  walk.Reset();
  int colour = 3;
  bool first = true;
  std::string previous;
  while (walk.Next()) {
    std::string text = walk.DayText();
    // colour starts at 3, so the first day with sounds gets (3 + 1) % 4 = 0. Each later day keeps
    // the number while its DayText matches the previous day's.
    if (first || text != previous) colour = (colour + 1) % 4;
    first = false;
    previous = std::move(text);
    colours[walk.CursorMonth() - 1][walk.CursorDay() - 1] = colour;
  }
  return colours;
}

std::uint32_t CalendarCellBrush(int month, int day, int colour, bool marked) {
  static constexpr std::uint32_t kUsedMarked[4] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFF80FF};
  static constexpr std::uint32_t kUsed[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF};
  // A date that cannot exist gets one fixed brush whatever its sounds or mark.
  if (!CalendarDateExists(month, day)) return 0x808080;
  // A number outside 0..3 is treated as a day without sounds.
  const bool used = colour >= 0 && colour < 4;
  if (used) return marked ? kUsedMarked[colour] : kUsed[colour];
  return marked ? 0xFFFF00 : 0xFFFFFF;
}
