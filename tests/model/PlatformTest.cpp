// The platform layers: encoding, typed values, GUIDs, locale text, INI.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <iconv.h>

#include "model/Encoding.h"
#include "model/Guid.h"
#include "model/IniFile.h"
#include "model/LocaleText.h"
#include "model/Values.h"
#include "support/TestSupport.h"

namespace {

// Reference conversion through glibc's own code page 1251 table.
std::string IconvToUtf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<fail>";
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

// The reference conversion is skipped for byte 0x98 only; the second check at the end expects the
// library to map it to U+0098. Every byte, 0x98 included, must still round-trip through UTF-8,
// UTF-16 and UTF-16LE bytes with a mark.
TEST(Encoding, EveryByteMatchesTheReferenceTableAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = enc::ToUtf8(one);
    if (b != 0x98) {
      EXPECT_EQ(utf8, IconvToUtf8(one)) << "byte " << b;
    }
    EXPECT_EQ(enc::FromUtf8(utf8), one) << "byte " << b;
    EXPECT_EQ(enc::FromUtf16(enc::ToUtf16(one)), one) << "byte " << b;
    EXPECT_EQ(enc::FromUtf16LeBytes(enc::ToUtf16LeBytes(one, true)), one) << "byte " << b;
  }
  EXPECT_EQ(enc::CharToUnicode(0x95), U'\u2022');
  EXPECT_EQ(enc::CharToUnicode(0x98), U'\u0098');
}

TEST(Encoding, CharactersWithoutAForm) {
  EXPECT_EQ(enc::FromUtf8("a\xE4\xB8\xAD" "b"), "a?b");      // a CJK character
  EXPECT_EQ(enc::FromUtf8("\xF0\x9F\x98\x80"), "?");          // outside the BMP
  EXPECT_EQ(enc::FromUtf8("x\xC3"), "x?");                    // cut sequence
  EXPECT_EQ(enc::FromUtf8("\xC0\xAF"), "??");                 // overlong form
  // The little-endian mark comes first and each character takes two bytes, so "A" becomes 4 bytes;
  // the length is given because the text holds a NUL.
  EXPECT_EQ(enc::ToUtf16LeBytes("A", true), std::string("\xFF\xFE" "A\0", 4));
  // The _cp literal yields one single-byte character per letter, so two letters give two bytes.
  EXPECT_EQ("Ёж"_cp, std::string("\xA8\xE6"));
}

TEST(Encoding, ConversionsMatchCharacterByCharacterOnes) {
  // The conversions look at many bytes at a time; a character-by-character
  // reference gives the same on mixed and broken texts.
  auto reference = [](const std::string& s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
      auto c = static_cast<unsigned char>(s[i]);
      // Lead bytes C2–DF take one continuation byte, E0–EF two, F0–F4 three; 80–C1 and F5–FF are
      // invalid (-1).
      int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                : c >= 0xF0 && c < 0xF5 ? 3 : -1;
      // Masking with 0x3F >> extra keeps 5, 4 or 3 payload bits. For "Ж" (D0 96): 0xD0 & 0x1F =
      // 0x10, then (0x10 << 6) | 0x16 = 0x416.
      char32_t u = extra > 0 ? c & (0x3F >> extra) : c;
      // The whole sequence must fit before the end; otherwise it is a cut sequence.
      bool ok = extra >= 0 && i + extra < s.size();
      for (int k = 1; ok && k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        ok = (cc & 0xC0) == 0x80;
        u = (u << 6) | (cc & 0x3F);
      }
      // A bad sequence yields one '?' and skips only its lead byte, so following bytes are judged
      // again on their own.
      if (!ok) {
        out += '?';
        ++i;
        continue;
      }
      // All 256 bytes are searched for one that maps to the code point; with no match the
      // character stays '?'.
      char b = '?';
      for (int x = 0; x < 256; ++x)
        if (enc::CharToUnicode(static_cast<unsigned char>(x)) == u) b = static_cast<char>(x);
      out += b;
      i += extra + 1;
    }
    return out;
  };
  // The parts mix an ASCII run, Cyrillic and punctuation, cut sequences, a lone continuation byte,
  // a 4-byte character, an overlong form and a NUL.
  const std::string parts[] = {"abcdefgh", "Ж", "№", "•", "€", "\xE2\x84", "\xC3", "\x80",
                               "\xF0\x9F\x98\x80", "\xE0\x80\x80", std::string(1, '\0'), "é"};
  // A fixed-seed linear congruential generator makes every run test the same 2000 texts.
  std::uint32_t seed = 1;
  for (int n = 0; n < 2000; ++n) {
    std::string s;
    // n % 23 gives 0 to 22 parts, so empty texts are included.
    for (int k = n % 23; k > 0; --k) {
      seed = seed * 1103515245 + 12345;
      // The high bits are used because the low bits of this generator repeat with a short period.
      s += parts[(seed >> 16) % std::size(parts)];
    }
    EXPECT_EQ(enc::FromUtf8(s), reference(s)) << n;
    std::string cp = enc::FromUtf8(s);
    std::string utf8;
    // Converting byte by byte is the reference for converting the whole text at once.
    for (char c : cp) utf8 += enc::ToUtf8(std::string(1, c));
    EXPECT_EQ(enc::ToUtf8(cp), utf8) << n;
    // Utf8Size must equal the length of the real conversion.
    EXPECT_EQ(enc::Utf8Size(cp), utf8.size()) << n;
    // A text is ASCII exactly when no byte grows in conversion.
    EXPECT_EQ(enc::IsAscii(cp), utf8.size() == cp.size()) << n;
    // IsCp1251Utf8 must hold exactly when the UTF-8 text survives the trip through the single-byte
    // form unchanged.
    EXPECT_EQ(enc::IsCp1251Utf8(s), utf8 == s) << n;
  }
}

TEST(Values, NumbersIgnoreTheLocale) {
  // The locale name is copied, because a later setlocale call may overwrite the returned string.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  // A comma locale, when the machine has one, must change nothing.
  std::setlocale(LC_ALL, "ru_RU.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct {
    double v;
    const char* text;
  } cases[] = {{0, "0"},       {1.5, "1.5"},   {-0.25, "-0.25"}, {55.75, "55.75"},
               {0.1, "0.1"},   {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
               {37.617633, "37.617633"}, {1.0 / 3, "0.333333333333333"}, {100, "100"}};
  for (const auto& c : cases) {
    EXPECT_EQ(val::FloatToStr(c.v), c.text);
    // "0.333333333333333" cannot parse back to 1/3, so that case is compared with the shorter
    // literal.
    EXPECT_EQ(val::ParseFloat(c.text), c.v == 1.0 / 3 ? 0.333333333333333 : c.v) << c.text;
  }
  // A comma is also accepted as the decimal separator.
  EXPECT_EQ(val::ParseFloat("2,5"), 2.5);
  EXPECT_EQ(val::ParseFloat("abc"), std::nullopt);
  EXPECT_EQ(val::ParseFloat(""), std::nullopt);
  // Surrounding spaces are allowed, but trailing non-digits such as "4x" are refused.
  EXPECT_EQ(val::ParseInt(" 42 "), 42);
  EXPECT_EQ(val::ParseInt("-7"), -7);
  EXPECT_EQ(val::ParseInt("4x"), std::nullopt);
  EXPECT_EQ(val::ParseBool("true"), true);
  EXPECT_EQ(val::ParseBool("False"), false);
  // "2" reads as true, while words other than true/false, such as "yes", are refused.
  EXPECT_EQ(val::ParseBool("2"), true);
  EXPECT_EQ(val::ParseBool("yes"), std::nullopt);
  // The saved locale is restored so later tests see the same one.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Values, RoundHalfToEven) {
  struct {
    double in;
    long long out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (const auto& c : cases) EXPECT_EQ(val::RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Guid, TextFormRoundTripsAndRejectsMalformed) {
  TGUID g = NewGuid();
  std::string text = GuidToString(g);
  // 38 characters: 32 hex digits, 4 dashes and 2 braces.
  ASSERT_EQ(text.size(), 38u);
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(StringToGuid(text), g);
  EXPECT_NE(NewGuid(), g);
  // Lower-case digits are accepted on input, and the text form is always upper case.
  auto lower = StringToGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  ASSERT_TRUE(lower);
  EXPECT_EQ(GuidToString(*lower), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  // Refused: empty text, empty braces, missing braces, a non-hex digit and a wrong separator.
  for (const char* bad : {"", "{}", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                          "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}"})
    EXPECT_FALSE(StringToGuid(bad)) << bad;
}

TEST(LocaleText, CaseIsIgnoredForCyrillicAndLatin) {
  EXPECT_EQ(AnsiCompareText("остановка"_cp, "ОСТАНОВКА"_cp), 0);
  EXPECT_LT(AnsiCompareText("Арбат"_cp, "Бульвар"_cp), 0);
  EXPECT_LT(AnsiCompareText("ёлка"_cp, "Жуков"_cp), 0);  // Ё sorts with Е, not after Я
  EXPECT_EQ(AnsiUpperCase("abcабвё"_cp), "ABCАБВЁ"_cp);
  EXPECT_EQ(AnsiLowerCase("ABCЯЁ"_cp), "abcяё"_cp);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_NE(CompareText("я"_cp, "Я"_cp), 0);  // only ASCII is folded
  // The prefix is the first argument and the text the second.
  EXPECT_TRUE(AnsiStartsText("ул."_cp, "УЛ. Ленина"_cp));
}

TEST(IniFile, ReadingRulesAndWritingKeepsOtherKeys) {
  TTempDir dir;
  dir.Write("a.ini",
            "; comment\n[Settings]\nNum=12\nBad=12x\nHex=$1F\nFlag=0\nName=\xC8\xEC\xFF\n"
            "[other]\nkeep=1\n");
  TIniFile ini(dir.File("a.ini"));
  // Section and key names match regardless of case.
  EXPECT_EQ(ini.ReadInteger("settings", "NUM", 5), 12);
  EXPECT_EQ(ini.ReadInteger("Settings", "Bad", 5), 5);
  // A $ prefix means hex, so $1F reads as 31.
  EXPECT_EQ(ini.ReadInteger("Settings", "Hex", 5), 31);
  EXPECT_EQ(ini.ReadInteger("Settings", "Missing", 5), 5);
  EXPECT_FALSE(ini.ReadBool("Settings", "Flag", true));
  // The value 12 reads as true.
  EXPECT_TRUE(ini.ReadBool("Settings", "Num", false));
  // The bytes are returned as stored, with no conversion.
  EXPECT_EQ(ini.ReadString("Settings", "Name", ""), "Имя"_cp);
  ini.WriteInteger("Settings", "Num", 13);
  ini.WriteString("New", "Path", "\\work\\Маршруты"_cp);
  // After saving, the file is reread to show that the changed key, the untouched section and the
  // new section all survive.
  ASSERT_TRUE(ini.UpdateFile());
  TIniFile again(dir.File("a.ini"));
  EXPECT_EQ(again.ReadInteger("Settings", "Num", 0), 13);
  EXPECT_EQ(again.ReadString("other", "keep", ""), "1");
  EXPECT_EQ(again.ReadString("Settings", "Name", ""), "Имя"_cp);
  EXPECT_EQ(again.ReadString("new", "path", ""), "\\work\\Маршруты"_cp);
}

TEST(IniFile, MissingFileReadsDefaults) {
  TTempDir dir;
  TIniFile ini(dir.File("none.ini"));
  EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
  // A missing file raises no error; every read gives its default and no section exists.
  EXPECT_FALSE(ini.SectionExists("A"));
}
