// The fixed vocabulary of board text: the sample texts that stand for the
// live fields while text is edited, and the table of the fourteen display
// effects (device code and name). Texts are code page 1251.
//
// The clock is injected: every routine that needs the date takes a TClock,
// which defaults to the local system time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// A local date and time.
struct TClockTime {
  int Year = 2000, Month = 1, Day = 1;  // Month 1..12, Day 1..31
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
using TClock = std::function<TClockTime()>;
// The local time now.
TClockTime SystemTime();
// The clock that reads SystemTime().
TClock SystemClock();
// Day of the week of the date: Sunday 1, Monday 2 ... Saturday 7.
int DayOfWeek(const TClockTime& t);

// Live field numbers.
constexpr std::uint8_t kFieldHour = 0, kFieldMinute = 1, kFieldSecond = 2, kFieldDay = 3,
                       kFieldMonth = 4, kFieldYear = 5, kFieldTemp1 = 6, kFieldHumidity = 7,
                       kFieldDayCounter = 8, kFieldTemp2 = 9, kFieldTemp3 = 11, kFieldTemp4 = 12,
                       kFieldDigits = 13, kFieldWeekday = 64, kFieldMonthGlyph = 65;

// The sample text of a live field: "ЧЧ", "ММ", "СС", "ДД", "мм", "ГГ" for 0-5,
// "+T1" (Latin T), "ВВ", "ДДД", "+T2", "+T3", "+T4", "0123456789" for 6-9,
// 11-13; for 64 one character whose code is today's weekday (Sunday 1), for
// 65 one whose code is the month; empty for any other field.
std::string GetScriptDataText(std::uint8_t field, const TClock& clock = SystemClock());

// Display effects in table order; the position is the effect index 0..13.
constexpr int kEffectCount = 14;
constexpr std::uint8_t kEffectInstant = 4, kEffectRunning = 5, kEffectRunningStop = 51,
                       kEffectFix = 40, kEffectUnfix = 39, kEffectPause = 3;
extern const std::array<std::uint8_t, kEffectCount> EffectCodes;
// The effect's name ("Бегущая строка"); "" outside 0..13.
const std::string& EffectName(int index);
// The item text for the owner-drawn effect lists: "1" (an enabled item)
// followed by the name.
std::string EffectListItem(int index);
// The position of a code in the table, -1 when it is not there.
int FindEffect(std::uint8_t code);
