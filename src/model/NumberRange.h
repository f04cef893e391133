// The ranges of the whole numbers typed into the windows' number fields, and
// how a field answers what is typed: a number it can take, one still being
// typed, or one it refuses at once (told to the user with the range).
#pragma once

#include <string>
#include <string_view>

struct TNumberRange {
  int Min = 0;
  int Max = 0;
  constexpr bool Contains(long long v) const { return v >= Min && v <= Max; }
};

// Languages of the boards' texts.
constexpr TNumberRange kMaxLangsRange{1, 3};
// Seconds between the languages.
constexpr TNumberRange kLangPauseRange{1, 5};
// Stops skipped before the schedule's or the sound messages' sounds repeat.
constexpr TNumberRange kRepeatSkipRange{0, 10};
// A language text line's pause in tenths of a second (0: the line is not
// shown); a board program holds at most 255 seconds and 9 tenths.
constexpr TNumberRange kTemplateLinePauseRange{0, 2559};

// A stop point's zone radii in metres, and its azimuth in whole degrees
// (0: no direction).
constexpr TNumberRange kStopZoneRange{0, 1000};
constexpr TNumberRange kAzimuthRange{0, 360};

enum class TTypedNumber {
  Acceptable,  // a number of the range
  Unfinished,  // not a number of the range yet, but more typing may make one
  Refused,     // no typing that follows makes it one
};

// Text as typed (digits, a leading "-" for ranges that go below 0; no
// blanks, no leading zeros but a lone "0").
TTypedNumber CheckTypedNumber(std::string_view text, TNumberRange range);

// "Число от 1 до 3": the field's tool tip, and what it says when it refuses
// (code page 1251).
std::string NumberRangeText(TNumberRange range);
