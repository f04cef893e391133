// Sort keys built by table look-up must order texts exactly as the collator
// does, in the locales users run the program in and in ones whose collation
// has quirks of its own.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/Encoding.h"
#include "model/LocaleText.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

std::vector<std::string> TrickyTexts() {
  std::vector<std::string> t;
  for (const char* utf8 :
       {"", " ", "  ", "-", "--", "0", "00", "1", "10", "2", "9", "a", "A", "b", "z", "Z", "а", "А",
        "е", "Е", "ё", "Ё", "ж", "и", "й", "Й", "к", "ъ", "ь", "ы", "э", "ю", "я", "Я", "ёлка",
        "елка", "Ёлка", "Елка", "елкА", "ёж", "еж", "ежи", "ёжик", "йод", "иод", "Ленина",
        "ленина", "ЛЕНИНА", "Ленина ул.", "ул. Ленина", "ул.Ленина", "ул Ленина", "ул-Ленина",
        "Ленина, 5", "Ленина 5", "Ленина 10", "Ленина 1", "Ленина1", "Ленина-1",
        "Школа №5", "Школа № 5", "Школа No5", "Школа N5", "«Парк»", "\"Парк\"", "Парк",
        "„Парк“", "‚Парк‘", "Парк…", "Парк...", "Парк™", "ПаркTM", "Парк©", "Парк®",
        "Парк°", "Парк±", "Парк§", "Парк¶", "Парк·", "Парк•", "Парк–", "Парк—", "Парк-",
        "Парк€", "Парк‰", "Парк%", "Парк¤", "Парк¦", "Парк¬", "Парк\u00AD", "Парк\u00A0",
        "Пар\u00ADк", "µ", "Їжак", "їжак", "Іван", "іван", "Иван", "Євген", "Евген", "Ґанок",
        "Ганок", "ганок", "Ђак", "Љубав", "Лубав", "Њива", "Нива", "Ћуприја", "Џеп", "Ѓорѓе",
        "Ќе", "Ўладзімір", "Уладзімір", "Ѕвезда", "Јован", "Иован", "L·l", "l·l", "Ll", "ll",
        "L·", "l·", "L", "l·L", "Пол·ка", "stop", "Stop", "STOP", "stop 1", "stop1", "Stop-1",
        "school", "School", "schoolМира", "Мираschool", "café", "cafe", "Ärger", "Arger",
        "straße", "strasse"}) {
    t.push_back(enc::FromUtf8(utf8));
  }
  // Control characters, the unassigned byte and a zero byte inside a name.
  t.push_back(std::string("\x01Парк", 5));
  t.push_back(std::string("Па\x98рк", 5));
  t.push_back(std::string("Па\0рк", 5));
  t.push_back(std::string("\tПарк", 5));
  return t;
}

// Deterministic random texts: over every byte, and over the letters,
// digits and marks names are made of.
std::vector<std::string> RandomTexts(unsigned seed, int count) {
  std::mt19937 rng(seed);
  const std::string common = enc::FromUtf8("аеёийкоуыэюяАЕЁИЙКОУЯabcxyzABCXYZ0123456789 -.,№«»·L");
  std::vector<std::string> t;
  for (int i = 0; i < count; ++i) {
    std::string s;
    int len = static_cast<int>(rng() % 7);
    bool anyByte = i % 2 == 0;
    for (int k = 0; k < len; ++k)
      s += anyByte ? static_cast<char>(rng() % 256) : common[rng() % common.size()];
    t.push_back(s);
  }
  return t;
}

struct TLocaleResult {
  bool fast = false;
  int mismatches = 0;
  std::string example;
};

// Runs the comparison in a thread of its own: each thread builds its
// collation for the default locale when it first compares.
TLocaleResult CompareInLocale(const char* locale) {
  TLocaleResult r;
  std::thread worker([&] {
    UErrorCode err = U_ZERO_ERROR;
    icu::Locale saved = icu::Locale::getDefault();
    if (locale) icu::Locale::setDefault(icu::Locale(locale), err);
    std::vector<std::string> texts = TrickyTexts();
    for (const auto& s : RandomTexts(26, 160)) texts.push_back(s);
    std::vector<std::string> keys;
    for (const auto& s : texts) keys.push_back(AnsiSortKey(s));
    r.fast = AnsiSortKeysAreFast();
    for (std::size_t a = 0; a < texts.size(); ++a)
      for (std::size_t b = 0; b < texts.size(); ++b) {
        int expected = Sign(AnsiCompareText(texts[a], texts[b]));
        if (Sign(keys[a].compare(keys[b])) == expected) continue;
        if (r.mismatches++ == 0)
          r.example = enc::ToUtf8(texts[a]) + " / " + enc::ToUtf8(texts[b]);
      }
    // Appending gives the key itself after whatever the text held.
    std::string appended = "x";
    AppendAnsiSortKey(appended, texts[40]);
    if (appended != "x" + keys[40]) ++r.mismatches;
    if (locale) icu::Locale::setDefault(saved, err);
  });
  worker.join();
  return r;
}

TEST(LocaleText, SortKeysOrderAsTheCollatorInEveryLocale) {
  struct {
    const char* locale;  // nullptr: the process's own
    bool mustBeFast;     // the table path must be the one taken
  } cases[] = {
      {nullptr, false},   {"ru_RU", true}, {"en_US", true}, {"uk_UA", false}, {"be_BY", false},
      {"sr_RS", false},   {"bg_BG", false}, {"de_DE", false}, {"ca_ES", false}, {"fr_CA", false},
      {"da_DK", false},   {"en_US_POSIX", false}, {"ja_JP", false}, {"ar", false},
  };
  for (const auto& c : cases) {
    TLocaleResult r = CompareInLocale(c.locale);
    const char* name = c.locale ? c.locale : "default";
    EXPECT_EQ(r.mismatches, 0) << name << ": " << r.example;
    if (c.mustBeFast) {
      EXPECT_TRUE(r.fast) << name;
    }
  }
}

}  // namespace
