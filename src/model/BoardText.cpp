/*
 * Converts board text between its escaped single-byte form and wide text, and wraps it to a board
 * width. The two conversions search kNational in opposite directions. WrapText works on the wide
 * form, so that each national letter counts as one character. It breaks words through
 * FindHyphenPoint and converts each finished line back to the escaped form. SplitTwoLines is built
 * on WrapText. Length, glyph splitting, fixed-width lines, tag lookup and the event texts are
 * independent helpers.
 */
#include "model/BoardText.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "model/Encoding.h"
#include "model/FileRoutines.h"

namespace {

struct TNationalLetter {
  char Escape;
  char16_t Letter;
};

// Each escape and each letter appears only once, so the linear searches in both conversions find
// at most one match.
constexpr TNationalLetter kNational[] = {
    {'\'', u'\u04BB'}, {':', u'\u0499'}, {'D', u'\u04AF'}, {'E', u'\u04AE'}, {'F', u'\u04A1'},
    {'G', u'\u04D9'},  {'H', u'\u04A3'}, {'J', u'\u0493'}, {'L', u'\u04E9'}, {'O', u'\u04E8'},
    {'P', u'\u0498'},  {'R', u'\u04A0'}, {'S', u'\u04AB'}, {'T', u'\u04D8'}, {'U', u'\u0492'},
    {'W', u'\u04AA'},  {'Y', u'\u04A2'}, {'[', u'\u04BA'},
};

// The nine national small letters.
constexpr std::u16string_view kNationalSmall = u"\u0493\u0499\u04A1\u04A3\u04AB\u04AF\u04BB\u04D9\u04E9";

char16_t Lower(char16_t c) { return static_cast<char16_t>(u_tolower(static_cast<UChar32>(c))); }

// Only one blank is removed; WrapText adds a single blank after each word, so one is enough.
std::u16string WithoutTrailingBlank(std::u16string s) {
  if (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

}  // namespace

std::u16string EscapedToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kAltGlyph && i + 1 < text.size()) {
      char16_t letter = u'\u2022';
      for (const auto& n : kNational)
        if (n.Escape == text[i + 1]) letter = n.Letter;
      out += letter;
      ++i;
      continue;
    }
    // A lone 0x95 at the end also arrives here and is converted like any other byte.
    out += static_cast<char16_t>(enc::CharToUnicode(static_cast<unsigned char>(text[i])));
  }
  return out;
}

std::string WideToEscaped(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    const TNationalLetter* found = nullptr;
    for (const auto& n : kNational)
      if (n.Letter == c) found = &n;
    if (found) {
      out += kAltGlyph;
      out += found->Escape;
    } else {
      out += enc::UnicodeToChar(c);
    }
  }
  return out;
}

int DisplayLength(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != kAltGlyph; }));
}

std::vector<TBoardGlyph> BoardGlyphs(std::string_view text) {
  std::vector<TBoardGlyph> glyphs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 1 check makes a 0x95 at the very end a plain glyph, not an alternate one.
    if (text[i] == kAltGlyph && i + 1 < text.size())
      glyphs.push_back({text[++i], true});
    else
      glyphs.push_back({text[i], false});
  }
  return glyphs;
}

bool IsVowel(char16_t c) {
  static constexpr std::u16string_view kVowels = u"aeouyаеиоуыэюяё\u04AF\u04D9\u04E9";
  // The list holds lower-case letters only, so the character is lowered first and capitals match
  // too.
  return kVowels.find(Lower(c)) != std::u16string_view::npos;
}

bool IsLetter(char16_t c) {
  char16_t l = Lower(c);
  return (l >= u'a' && l <= u'z') || (l >= u'а' && l <= u'я') || l == u'ё' ||
         kNationalSmall.find(l) != std::u16string_view::npos;
}

// Example: "station" with limit 4 scans back from its end, passes "o" and "i", and stops at the
// vowel "a" at position 3, giving "sta-" with cut 3.
bool FindHyphenPoint(std::u16string& word, int limit, int& cut) {
  // Positions below are 1-based, as the syllable rule is stated.
  const std::u16string w = word;
  const int len = static_cast<int>(w.size());
  const int l = std::max(limit, 0);
  auto at = [&](int i) { return i >= 1 && i <= len ? w[i - 1] : u'\0'; };
  auto vowelAt = [&](int i) { return i >= 1 && i <= len && IsVowel(w[i - 1]); };

  // The fallback head is set first, so every false return still leaves the first limit characters
  // and a hyphen.
  word = w.substr(0, std::min(l, len)) + u"-";
  cut = l;
  if (l < 2) return false;
  // A word shorter than the limit returns true with the whole word plus a hyphen, and cut is the
  // limit, not the length. WrapText clamps cut to the word before using it.
  if (len < l) return true;

  bool vowelSeen = false;
  // Scanning from the end finds the rightmost break within the limit. Stopping at 2 means a single
  // first letter is never broken off.
  for (int i = len; i >= 2; --i) {
    char16_t c = at(i);
    if (IsVowel(c)) {
      if (i <= l && vowelSeen) {
        // Behind the first consonant of a cluster; past the word's end counts as no vowel.
        if (i < l && !vowelAt(i + 1) && !vowelAt(i + 2)) ++i;
        word = w.substr(0, i) + u"-";
        cut = i;
        return true;
      }
      vowelSeen = true;
    } else if (!IsLetter(c)) {
      if (i <= l) {
        word = w.substr(0, i);
        cut = i;
        return true;
      }
      // Resetting at a non-letter beyond the limit keeps vowels on its two sides from being
      // paired.
      vowelSeen = false;
    }
  }
  return false;
}

bool WrapText(std::string_view text, int width, std::vector<std::string>& lines, bool hyphenate) {
  lines.clear();
  if (width < 3) return false;
  std::u16string rest = EscapedToWide(text);
  const std::size_t w = static_cast<std::size_t>(width);
  // The comparison uses the wide length, so a national letter counts as one character. A short
  // text is returned unchanged, not re-encoded.
  if (rest.size() < w) {
    lines.emplace_back(text);
    return true;
  }
  auto emit = [&](const std::u16string& s) { lines.push_back(WideToEscaped(s)); };
  // The room a word has on the current line; never below 0.
  auto room = [&](const std::u16string& line) { return std::max(width - static_cast<int>(line.size()) - 1, 0); };

  std::u16string line;
  for (;;) {
    if (!rest.empty() && rest.front() == u' ') rest.erase(0, 1);
    if (rest.empty()) {
      line = WithoutTrailingBlank(line);
      if (!line.empty()) emit(line);
      return true;
    }
    const std::size_t blank = rest.find(u' ');
    if (blank != std::u16string::npos) {
      const std::u16string word = rest.substr(0, blank);
      // The word with its blank may reach width + 1; that trailing blank is dropped when the line
      // is emitted.
      if (line.size() + word.size() <= w) {
        line += word;
        line += u' ';
        rest.erase(0, blank + 1);
        continue;
      }
      if (hyphenate) {
        std::u16string head = rest.substr(0, blank + 1);
        int cut = 0;
        FindHyphenPoint(head, room(line), cut);
        // The clamp stops a cut that exceeds the word, as in the short-word case, from reaching
        // past the blank.
        cut = std::min(cut, static_cast<int>(blank));
        // A cut of 0 would put a lone hyphen on the line: the word goes to the next line instead.
        if (cut > 0 && (line.empty() || word.size() > w || cut >= 3)) {
          emit(line + head);
          line.clear();
          rest.erase(0, static_cast<std::size_t>(cut));
          continue;
        }
      }
      if (line.empty()) {
        // A word wider than a whole line and no hyphenation: it fits nowhere.
        emit(WithoutTrailingBlank(rest));
        return false;
      }
      emit(WithoutTrailingBlank(line));
      line.clear();
      continue;
    }

    // The last word.
    const std::u16string word = rest;
    if (line.size() + word.size() <= w) {
      emit(line + word);
      return false;
    }
    if (!line.empty() && word.size() <= w) {
      emit(WithoutTrailingBlank(line));
      emit(word);
      return true;
    }
    std::u16string head = word;
    int cut = 0;
    if (FindHyphenPoint(head, room(line), cut)) {
      emit(line + head);
    } else {
      if (!line.empty()) emit(WithoutTrailingBlank(line));
      head = word;
      // When there is no break point in the line's remaining room, the word starts a fresh line
      // and is broken at width - 1, leaving a column for the hyphen.
      FindHyphenPoint(head, width - 1, cut);
      emit(head);
    }
    emit(word.substr(std::min(static_cast<std::size_t>(cut), word.size())));
    return false;
  }
}

void SplitTwoLines(std::string_view text, std::string& first, std::string& second) {
  std::vector<std::string> lines;
  // Only the first two lines are kept; the rest of the text is dropped.
  WrapText(text, 20, lines, true);
  first = lines.size() > 0 ? lines[0] : std::string();
  second = lines.size() > 1 ? lines[1] : std::string();
}

std::string FitString(std::string_view text, int width, bool centre, char fill) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  std::string out(text.substr(0, std::min(w, text.size())));
  // Example: "abc" with width 8 gets (8 - 3 + 1) / 2 = 3 fill characters in front and 2 after.
  if (centre) out.insert(0, (w - out.size() + 1) / 2, fill);
  if (out.size() < w) out.append(w - out.size(), fill);
  return out;
}

// FindTagIndex returns positions in this array, so the order of the entries is their index. An
// empty word matches the empty entry at 0.
const std::array<const char*, kTagCount> TagWords = {
    "",     "num",  "stop",  "next_stop", "start_stop", "end_stop", "time", "date",
    "t_out", "t_in", "t_in2", "t_in3",    "list",       "key_list", "r",    "y",
    "g",    "1-",   "2-",    "1+",        "2+",         "clr_",     "",
};

int FindTagIndex(std::string_view word) {
  // Only ASCII letters are lowered; code page 1251 letters are compared as they are.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (int i = 0; i < kTagCount; ++i) {
    std::string_view tag = TagWords[i];
    if (tag.size() == word.size() &&
        std::equal(tag.begin(), tag.end(), word.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return i;
  }
  return -1;
}

int ParseColorTag(std::string_view word) {
  // The "clr_" prefix is compared case-sensitively here, unlike in FindTagIndex. "clr_07" gives 7,
  // and "clr_64" or "clr_7" give -1.
  if (word.size() != 6 || word.substr(0, 4) != "clr_") return -1;
  char a = word[4], b = word[5];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  int n = (a - '0') * 10 + (b - '0');
  return n <= 63 ? n : -1;
}

std::string IntToStrPadded(long long value, int width) { return IntToStrZero(value, width); }

std::array<std::string, 4> DefaultEventTexts = {
    "D30  Отправка к ост. \r"_cp,
    "D30Приближение к ост.\r"_cp,
    "D30     Остановка    \r"_cp,
    "D30     Конечная     \r"_cp,
};
