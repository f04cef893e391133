/*
 * Decides how a number field answers the text typed so far: the sign and digits are checked first,
 * a value inside the range is taken, and an out-of-range value is kept as unfinished only when
 * CanGrowInto finds that appending digits can still reach the range.
 */
#include "model/NumberRange.h"

#include <string>

#include "model/Tr.h"

namespace {

// Whether appending one or more digits to a number of the given sign and
// magnitude can reach the range.
bool CanGrowInto(long long magnitude, bool negative, TNumberRange r) {
  // Appending d digits to magnitude m gives every number from m·10^d to m·10^d+10^d−1, mirrored
  // for a negative sign; e.g. m=1, range 10..20: one digit gives 10..19, which overlaps, so true.
  long long scale = 10;
  for (int digits = 1; digits <= 10; ++digits, scale *= 10) {
    long long low = magnitude * scale, high = low + scale - 1;
    if (negative) {
      const long long l = -high, h = -low;
      low = l;
      high = h;
    }
    // Positive spans only grow with more digits, so once a span lies above Max no later one can
    // overlap; likewise negative spans only fall below Min.
    if (low > r.Max && !negative) return false;
    if (high < r.Min && negative) return false;
    if (high >= r.Min && low <= r.Max) return true;
  }
  return false;
}

}  // namespace

TTypedNumber CheckTypedNumber(std::string_view text, TNumberRange range) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  // A minus sign is refused at once when the range has no negative numbers.
  if (negative && range.Min >= 0) return TTypedNumber::Refused;
  if (digits.empty()) return TTypedNumber::Unfinished;
  for (char c : digits)
    if (c < '0' || c > '9') return TTypedNumber::Refused;
  if (digits.size() > 1 && digits.front() == '0') return TTypedNumber::Refused;
  if (digits.size() > 10) return TTypedNumber::Refused;
  long long magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + (c - '0');
  const long long value = negative ? -magnitude : magnitude;
  // E.g. range 1..3 and "5": 5 is outside, CanGrowInto sees 50..59 above 3, so the text is
  // refused.
  if (range.Contains(value)) return TTypedNumber::Acceptable;
  // "0" and "-0" take no more digits.
  if (magnitude == 0) return TTypedNumber::Refused;
  return CanGrowInto(magnitude, negative, range) ? TTypedNumber::Unfinished
                                                 : TTypedNumber::Refused;
}

std::string NumberRangeText(TNumberRange range) {
  return TrFormat(Tr("Число от %s до %s"), {std::to_string(range.Min), std::to_string(range.Max)});
}
