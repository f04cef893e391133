/*
 * Tests the board text helpers. They convert between byte text with 0x95 escapes and UTF-16,
 * classify letters and vowels, and find hyphen points. They also wrap and fit lines to a width,
 * look up tags and colour tags, pad numbers and split a preview into glyphs, and the default event
 * texts are checked. Escaped letters are written as kAltGlyph followed by one byte, and they count
 * as one character wherever widths are measured.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/BoardText.h"
#include "model/Encoding.h"

namespace {

// Builds one escaped letter: the escape byte, then the byte that selects the letter.
std::string Esc(char c) { return std::string(1, kAltGlyph) + c; }

}  // namespace

TEST(BoardText, NationalLetterEscapes) {
  struct {
    char escape;
    char16_t letter;
  } cases[] = {
      {'\'', u'һ'}, {':', u'ҙ'}, {'D', u'ү'}, {'E', u'Ү'}, {'F', u'ҡ'}, {'G', u'ә'},
      {'H', u'ң'},  {'J', u'ғ'}, {'L', u'ө'}, {'O', u'Ө'}, {'P', u'Ҙ'}, {'R', u'Ҡ'},
      {'S', u'ҫ'},  {'T', u'Ә'}, {'U', u'Ғ'}, {'W', u'Ҫ'}, {'Y', u'Ң'}, {'[', u'Һ'},
  };
  for (const auto& c : cases) {
    std::string escaped = "a" + Esc(c.escape) + "b";
    // Each pair must convert in both directions, and the letter it gives must count as a letter.
    EXPECT_EQ(EscapedToWide(escaped), std::u16string(u"a") + c.letter + u"b") << c.escape;
    EXPECT_EQ(WideToEscaped(std::u16string(u"a") + c.letter + u"b"), escaped) << c.escape;
    EXPECT_TRUE(IsLetter(c.letter)) << c.escape;
  }
  // Any other character after 0x95 is a bullet and is consumed with it.
  EXPECT_EQ(EscapedToWide("x" + Esc('A') + "y"), u"x\u2022y");
  // A 0x95 at the very end is the byte itself, nothing after it is read.
  EXPECT_EQ(EscapedToWide("x\x95"), u"x\u2022");
  EXPECT_EQ(EscapedToWide("Ёлка"_cp), u"Ёлка");
  // A character with neither a byte nor an escape in the board encoding becomes '?'.
  EXPECT_EQ(WideToEscaped(u"Ёлка ✓"), "Ёлка ?"_cp);
  // Six bytes, two of them escape pairs, make four display characters.
  EXPECT_EQ(DisplayLength("a" + Esc('D') + "b" + Esc('L')), 4);
  EXPECT_EQ(DisplayLength(""), 0);
}

TEST(BoardText, VowelsAndLetters) {
  // 'i' and 'I' are among the non-vowels tested on the next line, together with the soft and hard
  // signs, digits and punctuation.
  for (char16_t c : std::u16string(u"aeouyAEOUYаеиоуыэюяёАЕИОУЫЭЮЯЁүәөҮӘӨ")) EXPECT_TRUE(IsVowel(c)) << int(c);
  for (char16_t c : std::u16string(u"iIbzбйъьғҙҡңҫһ1- ")) EXPECT_FALSE(IsVowel(c)) << int(c);
  for (char16_t c : std::u16string(u"azAZаяАЯёЁғҡ")) EXPECT_TRUE(IsLetter(c)) << int(c);
  // Digits, punctuation, '№' and 'ї' are not letters.
  for (char16_t c : std::u16string(u"09-/ ,.№ї")) EXPECT_FALSE(IsLetter(c)) << int(c);
}

TEST(BoardText, HyphenPoints) {
  struct {
    const char16_t* word;
    int limit;
    const char16_t* head;
    int cut;
    bool found;
  } cases[] = {
      {u"остановка", 5, u"оста-", 4, true},
      {u"остановка ", 7, u"останов-", 7, true},  // behind the first consonant of a cluster
      {u"мама", 4, u"ма-", 2, true},             // word exactly as long as the limit
      {u"стоп", 4, u"стоп-", 4, false},          // one vowel: no break
      {u"Ленина", 4, u"Лени-", 4, true},
      {u"Северо-Западная", 8, u"Северо-", 7, true},  // a separator within the limit, no hyphen added
      {u"да", 5, u"да-", 5, true},                   // shorter than the limit
      {u"остановка", 1, u"о-", 1, false},            // limits below 2 never break
      {u"остановка", 0, u"-", 0, false},
      {u"остановка", -3, u"-", 0, false},
      {u"бвгд", 3, u"бвг-", 3, false},
      {u"ао", 2, u"ао-", 2, false},
  };
  // w is replaced by its head: the first cut characters plus '-', or the bare head when the cut
  // falls right after a separator such as '-'. When no point is found the cut is the limit clamped
  // at 0, so "остановка" with -3 gives "-" and cut 0.
  for (const auto& c : cases) {
    std::u16string w = c.word;
    int cut = -1;
    EXPECT_EQ(FindHyphenPoint(w, c.limit, cut), c.found) << enc::FromUtf16(c.word) << " " << c.limit;
    EXPECT_EQ(w, c.head) << enc::FromUtf16(c.word) << " " << c.limit;
    EXPECT_EQ(cut, c.cut) << enc::FromUtf16(c.word) << " " << c.limit;
  }
}

TEST(BoardText, WrapText) {
  struct {
    const char* text;  // UTF-8
    int width;
    bool hyphenate;
    std::vector<const char*> lines;  // UTF-8
    bool result;
  } cases[] = {
      {"ab", 2, false, {}, false},
      {"", 3, false, {""}, true},
      {"abc", 5, false, {"abc"}, true},
      {"abcde", 5, false, {"abcde"}, false},  // as long as the width: the last word shares its line
      {"ab cd", 5, true, {"ab cd"}, false},
      {"one two three", 7, false, {"one two", "three"}, true},
      {"one two", 5, false, {"one", "two"}, true},
      {"one two ", 5, false, {"one", "two"}, true},  // ends with a blank
      {"abcde fg", 5, false, {"abcde", "fg"}, true},  // a word exactly as wide as the line
      {"one  two", 5, false, {"one", "two"}, true},
      {"остановка центр", 8, true, {"останов-", "ка центр"}, false},
      {"остановка центр", 8, false, {"остановка центр"}, false},  // fits nowhere, ends
      {"ab abcdefgh", 5, false, {"ab", "abcd-", "efgh"}, false},    // last word is always broken
      {"ул Ленина", 5, true, {"ул", "Лени-", "на"}, false},
      {"ул Ленина", 7, true, {"ул", "Ленина"}, true},
      // A line already full leaves no room: nothing of the next word joins it.
      {"ab cd efghijk xy", 5, true, {"ab cd", "efgh-", "ijk", "xy"}, true},
      {"Северо-Западная улица", 8, true, {"Северо-", "Западная", "улица"}, true},
  };
  for (const auto& c : cases) {
    // Starts with a stale line, so the check shows that WrapText replaces the list rather than
    // appending to it.
    std::vector<std::string> lines = {"old"};
    // Texts and expected lines are written in UTF-8 and turned into the byte encoding that
    // WrapText works on.
    bool r = WrapText(enc::FromUtf8(c.text), c.width, lines, c.hyphenate);
    std::vector<std::string> expected;
    for (const char* l : c.lines) expected.push_back(enc::FromUtf8(l));
    EXPECT_EQ(r, c.result) << c.text << " / " << c.width;
    EXPECT_EQ(lines, expected) << c.text << " / " << c.width;
  }
}

TEST(BoardText, WrapKeepsEscapes) {
  std::vector<std::string> lines;
  // The escaped letter counts as one character and comes back escaped.
  EXPECT_TRUE(WrapText("ab " + Esc('D') + "cd", 4, lines, false));
  // At width 4 "ab" and the three-character escaped word cannot share a line, so the pair and "cd"
  // make the second line.
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", Esc('D') + "cd"}));
  // Five bytes but only four display characters, so this fits in width 5 on one line.
  EXPECT_TRUE(WrapText("abc" + Esc('D'), 5, lines, false));
  EXPECT_EQ(lines, (std::vector<std::string>{"abc" + Esc('D')}));

  std::string first, second;
  // The split keeps words whole, and a single word leaves the second line empty.
  SplitTwoLines("Площадь имени Героев Советского Союза"_cp, first, second);
  EXPECT_EQ(first, "Площадь имени Героев"_cp);
  EXPECT_EQ(second, "Советского Союза"_cp);
  SplitTwoLines("Вокзал"_cp, first, second);
  EXPECT_EQ(first, "Вокзал"_cp);
  EXPECT_EQ(second, "");
}

TEST(BoardText, FitString) {
  struct {
    const char* text;
    int width;
    bool centre;
    const char* result;
  } cases[] = {
      {"abcdef", 4, false, "abcd"}, {"abcdef", 4, true, "abcd"}, {"ab", 5, true, "__ab_"},
      {"ab", 5, false, "ab___"},    {"abc", 6, true, "__abc_"},  {"", 3, true, "___"},
      {"abc", 0, true, ""},         {"abc", -2, false, ""},
  };
  // Longer text is cut from the right even when centred. Centred padding puts the odd extra
  // character on the left: "ab" in 5 gets two on the left and one on the right. A width of 0 or
  // less gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(FitString(c.text, c.width, c.centre, '_'), c.result) << c.text << c.width;
}

TEST(BoardText, TagsAndNumbers) {
  // Names are matched whole, so "clr_" is a tag but "clr_07" is not, and an unknown name gives -1.
  EXPECT_EQ(FindTagIndex("NEXT_STOP"), 3);
  EXPECT_EQ(FindTagIndex("num"), 1);
  EXPECT_EQ(FindTagIndex("clr_"), 21);
  EXPECT_EQ(FindTagIndex("2+"), 20);
  EXPECT_EQ(FindTagIndex(""), 0);
  EXPECT_EQ(FindTagIndex("stops"), -1);
  EXPECT_EQ(FindTagIndex("clr_07"), -1);

  struct {
    const char* word;
    int result;
  } colours[] = {{"clr_07", 7}, {"clr_00", 0}, {"clr_63", 63}, {"clr_64", -1}, {"clr_7", -1},
                 {"CLR_07", -1}, {"clr_7a", -1}, {"clr_-1", -1}, {"clr_ 7", -1}, {"clr_077", -1}};
  // A colour tag is lowercase "clr_" followed by exactly two digits from 00 to 63; anything else
  // gives -1.
  for (const auto& c : colours) EXPECT_EQ(ParseColorTag(c.word), c.result) << c.word;

  // Pads with leading zeros up to the width but never cuts, so 12345 stays five digits.
  EXPECT_EQ(IntToStrPadded(7, 4), "0007");
  EXPECT_EQ(IntToStrPadded(12345, 4), "12345");
  EXPECT_EQ(IntToStrPadded(5, 0), "5");

  // Each default text is 22 bytes: "D30", the message and a closing CR. Event 1 has 3 + 18 + 1
  // bytes.
  for (const auto& t : DefaultEventTexts) {
    EXPECT_EQ(t.size(), 22u);
    EXPECT_EQ(t.substr(0, 3), "D30");
    EXPECT_EQ(t.back(), '\r');
  }
  EXPECT_EQ(DefaultEventTexts[1], "D30Приближение к ост.\r"_cp);
}

TEST(BoardText, GlyphsOfAPreview) {
  using G = TBoardGlyph;
  struct Case {
    std::string Text;
    std::vector<G> Glyphs;
  } cases[] = {
      {"", {}},
      {"A1", {{'A', false}, {'1', false}}},
      {"\x95" "1", {{'1', true}}},
      {"a\x95\x95" "b", {{'a', false}, {'\x95', true}, {'b', false}}},
      {"a\x95", {{'a', false}, {'\x95', false}}},
  };
  // Each glyph is a byte plus whether it came from an escape. A pair gives its second byte marked
  // escaped, "\x95\x95" gives 0x95 itself escaped, and a lone trailing 0x95 is an ordinary glyph.
  // The literals are split after \x95 because a hex escape would otherwise swallow a following hex
  // digit such as '1' or 'b'.
  for (const Case& c : cases) EXPECT_EQ(BoardGlyphs(c.Text), c.Glyphs) << c.Text;
}
