/*
 * Reads the local clock, numbers weekdays, gives the sample text of each live field, and looks up
 * the effect table. EffectCodes and the name table are parallel arrays indexed by effect index,
 * and FindEffect maps a device code back to that index. The weekday and month fields are the only
 * ones that read the time. They read it from the injected clock, or from SystemTime when the clock
 * is empty.
 */
#include "boards/Constants.h"

#include <chrono>
#include <ctime>

#include "model/Encoding.h"

TClockTime SystemTime() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // localtime_r writes into the caller's tm instead of a shared static buffer.
  localtime_r(&t, &tm);
  TClockTime c;
  c.Year = tm.tm_year + 1900;
  c.Month = tm.tm_mon + 1;
  c.Day = tm.tm_mday;
  c.Hour = tm.tm_hour;
  c.Minute = tm.tm_min;
  c.Second = tm.tm_sec;
  // The milliseconds are taken from the same now as the seconds above, so the two parts describe
  // one instant.
  c.Millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return c;
}

TClock SystemClock() { return [] { return SystemTime(); }; }

int DayOfWeek(const TClockTime& t) {
  using namespace std::chrono;
  year_month_day ymd{year{t.Year}, month{static_cast<unsigned>(t.Month)},
                     day{static_cast<unsigned>(t.Day)}};
  // c_encoding counts Sunday as 0 through Saturday as 6; adding 1 gives Sunday 1 through Saturday
  // 7.
  return static_cast<int>(weekday{sys_days{ymd}}.c_encoding()) + 1;
}

std::string GetScriptDataText(std::uint8_t field, const TClock& clock) {
  switch (field) {
    case kFieldHour: return "ЧЧ"_cp;
    case kFieldMinute: return "ММ"_cp;
    case kFieldSecond: return "СС"_cp;
    case kFieldDay: return "ДД"_cp;
    case kFieldMonth: return "мм"_cp;
    case kFieldYear: return "ГГ"_cp;
    case kFieldTemp1: return "+T1";
    case kFieldHumidity: return "ВВ"_cp;
    case kFieldDayCounter: return "ДДД"_cp;
    case kFieldTemp2: return "+T2";
    case kFieldTemp3: return "+T3";
    case kFieldTemp4: return "+T4";
    case kFieldDigits: return "0123456789";
    case kFieldWeekday: {
      // Calling an empty std::function throws, so an empty clock falls back to SystemTime.
      TClockTime t = clock ? clock() : SystemTime();
      return std::string(1, static_cast<char>(DayOfWeek(t)));
    }
    case kFieldMonthGlyph: {
      TClockTime t = clock ? clock() : SystemTime();
      return std::string(1, static_cast<char>(t.Month));
    }
    // Field 10 and any number without a case give the empty text.
    default: return "";
  }
}

const std::array<std::uint8_t, kEffectCount> EffectCodes = {5, 51, 4, 6, 7, 8, 9, 10, 11, 12, 13, 41, 40, 39};

const std::string& EffectName(int index) {
  static const std::array<std::string, kEffectCount> names = {
      "Бегущая строка"_cp, "Бегущая строка с остановкой"_cp, "Мгновенно"_cp,
      "Выезд справа"_cp,   "Выезд слева"_cp,                 "Выезд сверху"_cp,
      "Выезд снизу"_cp,    "Шторка слева"_cp,                "Шторка справа"_cp,
      "Шторка сверху"_cp,  "Шторка снизу"_cp,                "Скроллинг"_cp,
      "Зафиксировать текст"_cp, "Снять фиксацию"_cp,
  };
  static const std::string empty;
  // Returning a reference to a static empty string lets callers keep the reference even for an
  // index out of range.
  return index >= 0 && index < kEffectCount ? names[index] : empty;
}

std::string EffectListItem(int index) { return "1" + EffectName(index); }

// Example: kEffectPause (3) is not in the table, so FindEffect(3) returns -1.
int FindEffect(std::uint8_t code) {
  for (int i = 0; i < kEffectCount; ++i)
    if (EffectCodes[i] == code) return i;
  return -1;
}
