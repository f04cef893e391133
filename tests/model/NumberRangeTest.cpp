// What a number field makes of typed text: taken, still being typed, or
// refused on the spot.
#include <gtest/gtest.h>

#include <string>

#include "model/Encoding.h"
#include "model/NumberRange.h"

namespace {

TEST(NumberRange, TypedTextAgainstTheRange) {
  using enum TTypedNumber;
  struct {
    const char* Text;
    TNumberRange Range;
    TTypedNumber Expected;
  } cases[] = {
      {"2", {1, 3}, Acceptable},
      {"7", {1, 3}, Refused},  // "Число языков"
      {"0", {1, 3}, Refused},
      {"", {1, 3}, Unfinished},
      {"-", {1, 5}, Refused},  // "Пауза": no "-2" turning into 2
      {"-2", {1, 5}, Refused},
      {"10", {0, 10}, Acceptable},
      {"11", {0, 10}, Refused},
      {"01", {0, 10}, Refused},
      {"1", {10, 20}, Unfinished},
      {"3", {10, 20}, Refused},
      {"255", {0, 2559}, Acceptable},
      {"2560", {0, 2559}, Refused},
      {"9999999999", {0, 2147483647}, Refused},  // the language line's former limit
      {"99999999999", {0, 2147483647}, Refused},
      {"2147483647", {0, 2147483647}, Acceptable},
      {"-", {-5, 5}, Unfinished},
      {"-5", {-5, 5}, Acceptable},
      {"-6", {-5, 5}, Refused},
      {"-1", {-20, -10}, Unfinished},
      {"-3", {-20, -10}, Refused},
      {"1 2", {0, 100}, Refused},
      {"+1", {0, 100}, Refused},
      {"1a", {0, 100}, Refused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckTypedNumber(c.Text, c.Range), c.Expected)
        << '"' << c.Text << "\" in " << c.Range.Min << ".." << c.Range.Max;
}

TEST(NumberRange, TheRangeAsTold) {
  EXPECT_EQ(enc::ToUtf8(NumberRangeText(kMaxLangsRange)), "Число от 1 до 3");
}

}  // namespace
