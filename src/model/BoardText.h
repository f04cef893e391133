// Routines for the single-byte text of the display boards. Board text is code
// page 1251 in which the byte 0x95 before a character selects that
// character's alternate glyph; the program shows the national letters
// (ғ ҙ ҡ ң ҫ ү һ ә ө and their capitals) that way. Here: conversion between
// that escaped form and wide text, visible length, letter tests, syllable
// hyphenation, word wrap to a board width, fixed-width lines, the tag words
// of the script templates, zero padding and the default event texts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr char kAltGlyph = '\x95';

// The escaped single-byte form as wide text: 0x95 and one of the 18 escape
// characters give the national letter; 0x95 and any other character give
// U+2022 (both bytes consumed); every other byte is converted from code page
// 1251 (a 0x95 at the very end of the text too).
std::u16string EscapedToWide(std::string_view text);
// The reverse: each national letter becomes 0x95 and its escape character,
// everything else is converted to code page 1251.
std::string WideToEscaped(std::u16string_view text);
// The number of bytes that are not 0x95: the length as seen on a board.
int DisplayLength(std::string_view text);

// One glyph of a board text as a preview draws it.
struct TBoardGlyph {
  char Code = 0;
  bool Alternate = false;
  friend bool operator==(const TBoardGlyph&, const TBoardGlyph&) = default;
};
// The glyphs of escaped text, left to right: 0x95 and the byte after it are
// that byte's alternate glyph (one cell); a 0x95 at the very end stands alone.
std::vector<TBoardGlyph> BoardGlyphs(std::string_view text);

// Vowels after lower-casing: a e o u y, а е и о у ы э ю я ё, ү ә ө.
bool IsVowel(char16_t c);
// Letters after lower-casing: a..z, а..я, ё and the nine national letters.
bool IsLetter(char16_t c);

// Breaks a word for a line that has room for limit characters. On return the
// word holds the head to put on the line (usually ending in "-") and cut the
// number of characters of the word the head takes. True when a break was
// found; otherwise the head is the first limit characters and a hyphen.
bool FindHyphenPoint(std::u16string& word, int limit, int& cut);

// Breaks escaped text into lines of at most width visible characters, words
// separated by blanks, optionally with syllable hyphenation. True when the
// text was short enough for one line, or its last word stood on a line of its
// own, or it ended with a blank; False when width is below 3, the last word
// shared a line or was hyphenated, or a word cannot be placed on any line.
bool WrapText(std::string_view text, int width, std::vector<std::string>& lines, bool hyphenate);
// The first two lines of the text wrapped to 20 with hyphenation ("" when missing).
void SplitTwoLines(std::string_view text, std::string& first, std::string& second);

// The text cut to width bytes; centred, (width - length + 1) / 2 fill
// characters go in front; then fill characters up to width.
std::string FitString(std::string_view text, int width, bool centre, char fill);

// The tag words of the board templates, indexes 0..22 (0 and 22 are empty).
constexpr int kTagCount = 23;
extern const std::array<const char*, kTagCount> TagWords;
// The index of the first tag word equal to the word, ASCII case ignored; -1 when none.
int FindTagIndex(std::string_view word);
// "clr_" and two digits 00..63 give that number; anything else -1.
int ParseColorTag(std::string_view word);

// The decimal text, with "0" in front until it has width characters.
std::string IntToStrPadded(long long value, int width);

// The device's default text line of each event (departure, approach, at the
// stop, final stop): "D30", 18 characters and a carriage return, code page
// 1251. The windows may replace them with translated texts at start-up.
extern std::array<std::string, 4> DefaultEventTexts;
