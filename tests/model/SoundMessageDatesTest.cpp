/*
 * Tests how a sound message's month-and-day period is placed on calendar dates for a date picker.
 * The dates go into a leap reference year so that February 29 can be shown, and a period that ends
 * before it starts runs into the following year.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "model/SoundMessageDates.h"
#include "model/uSoundMessages.h"

namespace {

// The year is passed as 0 because a message keeps only month and day.
TSoundMessage Period(int sm, int sd, int em, int ed) {
  TSoundMessage m;
  SetMessagePeriod(m, {0, sm, sd}, {0, em, ed});
  return m;
}

}  // namespace

TEST(SoundMessageDates, PickerDatesLieInALeapYear) {
  struct {
    const char* what;
    int year;
    int sm, sd, em, ed;
    TMessagePickerDates expected;
  } cases[] = {
      {"within one year", 2026, 3, 1, 5, 31, {{2028, 3, 1}, {2028, 5, 31}}},
      {"December to January", 2026, 12, 1, 1, 31, {{2028, 12, 1}, {2029, 1, 31}}},
      {"one day", 2026, 7, 4, 7, 4, {{2028, 7, 4}, {2028, 7, 4}}},
      {"from February 29", 2026, 2, 29, 3, 10, {{2028, 2, 29}, {2028, 3, 10}}},
      {"to February 29", 2026, 1, 1, 2, 29, {{2028, 1, 1}, {2028, 2, 29}}},
      {"over the new year to February 29", 2026, 11, 1, 2, 29, {{2027, 11, 1}, {2028, 2, 29}}},
      {"from February 29 over the new year", 2026, 2, 29, 1, 5, {{2028, 2, 29}, {2029, 1, 5}}},
      {"a leap year itself", 2028, 12, 24, 1, 7, {{2028, 12, 24}, {2029, 1, 7}}},
      {"a damaged file's dates", 2026, 14, 40, 4, 31, {{2028, 12, 31}, {2029, 4, 30}}},
  };
  // The reference year is the first leap year from the given one, so 2026 gives 2028. An end
  // before the start moves to the next year, but an end of February 29 must stay in the leap year,
  // so the start moves back instead: 11-01 to 02-29 gives 2027-11-01 to 2028-02-29. Out-of-range
  // values are clamped, 14/40 to 12/31 and 4/31 to 4/30.
  for (const auto& c : cases) {
    auto got = MessagePickerDates(Period(c.sm, c.sd, c.em, c.ed), c.year);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.expected) << c.what;
    // The picker's year range must take in both dates and the year after the given one.
    auto [first, last] = MessagePickerYears(c.year);
    EXPECT_LE(first, std::min(c.year, got->Start.Year)) << c.what;
    EXPECT_GE(last, std::max(c.year + 1, got->End.Year)) << c.what;
  }
  EXPECT_EQ(MessageReferenceYear(2100), 2104);  // not a leap year
  EXPECT_EQ(MessageReferenceYear(2000), 2000);
}

TEST(SoundMessageDates, NoPeriodAndBack) {
  TSoundMessage m = Period(2, 29, 3, 1);
  EXPECT_TRUE(MessageHasPeriod(m));
  ClearMessagePeriod(m);
  EXPECT_FALSE(MessageHasPeriod(m));
  EXPECT_FALSE(MessagePickerDates(m, 2026));
  EXPECT_EQ(m.GetDateCode(), 0u);  // what the file keeps: no period
  // February 29 survives a save and a read back through the date code.
  TSoundMessage leap = Period(2, 29, 2, 29);
  TSoundMessage back;
  back.SetDateCode(leap.GetDateCode());
  EXPECT_EQ(MessagePickerDates(back, 2027)->Start, (TPickerDate{2028, 2, 29}));
}
