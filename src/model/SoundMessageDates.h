// The period of a dated sound message as the sound messages window shows it
// in two date pickers. A period holds for every year, so only months and
// days are stored; the pickers need whole dates, and they take them in a
// leap year so that February 29 can be shown and kept. A period whose end
// comes before its start in the year runs into the next year.
#pragma once

#include <optional>
#include <utility>

class TSoundMessage;

struct TPickerDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  friend bool operator==(const TPickerDate&, const TPickerDate&) = default;
};

struct TMessagePickerDates {
  TPickerDate Start;
  TPickerDate End;
  friend bool operator==(const TMessagePickerDates&, const TMessagePickerDates&) = default;
};

bool IsLeapYear(int year);
// The first leap year at or after year.
int MessageReferenceYear(int year);

bool MessageHasPeriod(const TSoundMessage& message);
// The pickers' dates for a message with a period, none without one. The
// start lies in the reference year of year; the end in the same year, or in
// the next one when it comes before the start (then the start moves a year
// back when the end is February 29, which only a leap year holds). A month
// or day out of range, as a damaged file may hold, is shown clamped.
std::optional<TMessagePickerDates> MessagePickerDates(const TSoundMessage& message, int year);
// The first and last year the pickers accept: the current year, the next
// one and every year MessagePickerDates may give.
std::pair<int, int> MessagePickerYears(int year);

// The pickers' months and days become the message's period.
void SetMessagePeriod(TSoundMessage& message, const TPickerDate& start, const TPickerDate& end);
// No period: the message holds all year.
void ClearMessagePeriod(TSoundMessage& message);
