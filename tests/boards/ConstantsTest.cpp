/*
 * Checks the live-field texts and the effect tables: GetScriptDataText turns a field number into
 * sample text, or into a value read from an injected clock, and the effect helpers map between
 * list indices, effect codes and names.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "boards/Constants.h"
#include "model/Encoding.h"

namespace {
// Returns a clock that always reports the given date, so results that depend on the clock do not
// depend on today.
TClock At(int y, int m, int d) {
  return [=] {
    TClockTime t;
    t.Year = y;
    t.Month = m;
    t.Day = d;
    return t;
  };
}
}  // namespace

TEST(LiveFields, SampleTexts) {
  struct Case {
    int field;
    std::string text;
  } cases[] = {
      {0, "ЧЧ"_cp},  {1, "ММ"_cp},  {2, "СС"_cp},   {3, "ДД"_cp},  {4, "мм"_cp},
      {5, "ГГ"_cp},  {6, "+T1"},    {7, "ВВ"_cp},   {8, "ДДД"_cp}, {9, "+T2"},
      {10, ""},      {11, "+T3"},   {12, "+T4"},    {13, "0123456789"}, {14, ""},
      {63, ""},      {66, ""},      {255, ""},
  };
  // Fields 10 and 14, and every number past the table, give empty text.
  for (const auto& c : cases)
    EXPECT_EQ(GetScriptDataText(static_cast<std::uint8_t>(c.field), At(2026, 12, 12)), c.text) << c.field;
}

TEST(LiveFields, WeekdayAndMonthFromTheClock) {
  // 7 December 2026 is a Monday, 6 December a Sunday, 12 December a Saturday.
  EXPECT_EQ(GetScriptDataText(64, At(2026, 12, 7)), std::string(1, '\x02'));
  // Sunday gives 1 and Saturday 7, so the weekday count starts on Sunday.
  EXPECT_EQ(GetScriptDataText(64, At(2026, 12, 6)), std::string(1, '\x01'));
  EXPECT_EQ(GetScriptDataText(64, At(2026, 12, 12)), std::string(1, '\x07'));
  // Field 65 gives the month number, here March as 3.
  EXPECT_EQ(GetScriptDataText(65, At(2026, 3, 12)), std::string(1, '\x03'));
  EXPECT_EQ(GetScriptDataText(65).size(), 1u);  // the system clock
}

TEST(Effects, Table) {
  EXPECT_EQ(EffectCodes[0], 5);
  EXPECT_EQ(EffectCodes[13], 39);
  EXPECT_EQ(EffectName(0), "Бегущая строка"_cp);
  EXPECT_EQ(EffectName(12), "Зафиксировать текст"_cp);
  EXPECT_EQ(EffectName(14), "");
  EXPECT_EQ(EffectListItem(2), "1"_cp + "Мгновенно"_cp);
  EXPECT_EQ(FindEffect(51), 1);
  EXPECT_EQ(FindEffect(39), 13);
  // FindEffect maps a code back to its list index, and a code not in the table gives -1.
  EXPECT_EQ(FindEffect(0), -1);
}
