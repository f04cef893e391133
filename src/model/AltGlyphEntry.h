// Entry rule of the text edits that hold board text (a stop's names, a
// route's end-stop names, the inner-board template lines). In board text the
// byte 0x95 before a character selects that character's alternate glyph, so
// the edit treats such a pair as one character: Alt with a glyph key inserts
// the pair, Delete and Backspace take it whole, and the caret never rests
// between its two bytes. Pairs are read from the left, as the board reads
// them: 0x95 and the byte after it, whatever that is; a 0x95 at the very end
// stands alone.
#pragma once

#include <string>
#include <utility>

namespace altglyph {

enum class TKey {
  Glyph,      // Alt with a glyph key: inserts 0x95 and the key's character
  Delete,
  Backspace,
  Left,
  Right,
  Other,      // any other key: a caret inside a pair first steps past it
};

struct TEditState {
  std::string Text;  // code page 1251
  int Caret = 0;     // 0..Text.size(), characters before the caret

  bool operator==(const TEditState&) const = default;
};

// The start of the pair whose two bytes the position lies between, or -1.
int PairAround(const std::string& text, int pos);

// The nearest position outside every pair, looking forward or back.
int OutOfPair(const std::string& text, int pos, bool forward);

// Widens the range [from, to) so that it cuts no pair.
std::pair<int, int> WidenToPairs(const std::string& text, int from, int to);

// The state after one key. For Other only the caret moves; the key itself is
// left to the edit's ordinary handling.
TEditState ApplyKey(TEditState state, TKey key, char glyph = 0);

}  // namespace altglyph
