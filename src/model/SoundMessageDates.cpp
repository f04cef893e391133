/*
 * Converts a sound message's stored month-day period into the two whole dates the pickers show,
 * and writes picked dates back. The start goes into the first leap year at or after the given
 * year, so February 29 exists, and a period that wraps past the year's end gets its end one year
 * later. MessagePickerYears widens the pickers' range to every year that placement can give, and a
 * StartDay of 0 means the message has no period.
 */
#include "model/SoundMessageDates.h"

#include <algorithm>
#include <cstdint>

#include "model/uSoundMessages.h"

namespace {

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TPickerDate Clamped(int year, int month, int day) {
  month = std::clamp(month, 1, 12);
  // The month is clamped first because the day's upper bound depends on it: month 14, day 31
  // becomes December 31, and April 31 becomes April 30.
  return {year, month, std::clamp(day, 1, DaysInMonth(year, month))};
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Counts up one year at a time: 2025 gives 2028, 2028 gives itself, and 1897 gives 1904 because
// 1900 is no leap year.
int MessageReferenceYear(int year) {
  while (!IsLeapYear(year)) ++year;
  return year;
}

bool MessageHasPeriod(const TSoundMessage& message) { return message.StartDay != 0; }

std::optional<TMessagePickerDates> MessagePickerDates(const TSoundMessage& message, int year) {
  if (!MessageHasPeriod(message)) return std::nullopt;
  const int leap = MessageReferenceYear(year);
  // Month * 256 + day orders two month-days as one number: a start of 12/20 gives 3092 and an end
  // of 1/10 gives 266, so this period wraps.
  const bool wraps = message.StartMonth * 256 + message.StartDay > message.EndMonth * 256 + message.EndDay;
  const bool endOnLeapDay = message.EndMonth == 2 && message.EndDay == 29;
  // For year 2025 (leap year 2028), a wrapping period that ends on February 29 runs from 2027 into
  // 2028, so its end keeps the 29th instead of being clamped in 2029.
  const int startYear = wraps && endOnLeapDay ? leap - 1 : leap;
  const int endYear = wraps ? startYear + 1 : startYear;
  return TMessagePickerDates{Clamped(startYear, message.StartMonth, message.StartDay),
                             Clamped(endYear, message.EndMonth, message.EndDay)};
}

std::pair<int, int> MessagePickerYears(int year) {
  const int leap = MessageReferenceYear(year);
  // For 2025 (leap year 2028) this gives 2025..2029, because a start can fall in 2027 and a
  // wrapped end in 2029.
  return {std::min(year, leap - 1), std::max(year + 1, leap + 1)};
}

void SetMessagePeriod(TSoundMessage& message, const TPickerDate& start, const TPickerDate& end) {
  message.StartMonth = static_cast<std::uint8_t>(start.Month);
  message.StartDay = static_cast<std::uint8_t>(start.Day);
  message.EndMonth = static_cast<std::uint8_t>(end.Month);
  message.EndDay = static_cast<std::uint8_t>(end.Day);
}

// MessageHasPeriod looks only at StartDay, so the other three fields are left as they are.
void ClearMessagePeriod(TSoundMessage& message) { message.StartDay = 0; }
