/*
 * Keeps the caret and edits of board-text fields from splitting a 0x95 pair. PairAround finds
 * pairs by scanning from the left. OutOfPair and WidenToPairs move positions onto pair boundaries.
 * ApplyKey works on a copy of the state: it clamps the caret, asks PairAround whether the caret
 * sits inside a pair, and then applies the key.
 */
#include "model/AltGlyphEntry.h"

#include <algorithm>

#include "model/BoardText.h"

namespace altglyph {

// The scan has to start at the text's beginning, because whether a byte is a pair's second byte
// depends on everything before it. In "\x95\x95A", position 1 gives 0, while position 2 gives -1.
int PairAround(const std::string& text, int pos) {
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n && i < pos; ++i) {
    if (text[i] != kAltGlyph || i + 1 >= n) continue;
    if (pos == i + 1) return i;
    ++i;  // the pair's second byte is never the start of another pair
  }
  return -1;
}

// A position outside every pair comes back unchanged. With a pair at 3, position 4 becomes 5
// forward and 3 back.
int OutOfPair(const std::string& text, int pos, bool forward) {
  const int start = PairAround(text, pos);
  if (start < 0) return pos;
  return forward ? start + 2 : start;
}

// from only moves back and to only moves forward, so the range can only grow. Swapping first also
// accepts a reversed range.
std::pair<int, int> WidenToPairs(const std::string& text, int from, int to) {
  if (from > to) std::swap(from, to);
  return {OutOfPair(text, from, false), OutOfPair(text, to, true)};
}

TEditState ApplyKey(TEditState s, TKey key, char glyph) {
  std::string& t = s.Text;
  const int n = static_cast<int>(t.size());
  // Clamping keeps an out-of-range caret from indexing outside the text.
  s.Caret = std::clamp(s.Caret, 0, n);
  const int inside = PairAround(t, s.Caret);
  switch (key) {
    case TKey::Glyph:
      s.Caret = OutOfPair(t, s.Caret, true);
      t.insert(static_cast<size_t>(s.Caret), {kAltGlyph, glyph});
      s.Caret += 2;
      break;
    case TKey::Delete:
      if (inside >= 0) {
        t.erase(static_cast<size_t>(inside), 2);
        s.Caret = inside;
      } else if (s.Caret < n) {
        // The caret is not inside a pair here, so a 0x95 under it starts a pair unless it is the
        // last byte.
        const bool pair = t[s.Caret] == kAltGlyph && s.Caret + 1 < n;
        t.erase(static_cast<size_t>(s.Caret), pair ? 2 : 1);
      }
      break;
    case TKey::Backspace:
      if (inside >= 0) {
        t.erase(static_cast<size_t>(inside), 2);
        s.Caret = inside;
      } else if (s.Caret > 0) {
        // Example: in "ab\x95Xc" a caret at 4 erases bytes 2..3 and lands at 2, while a caret at 5
        // erases only "c".
        const int from = PairAround(t, s.Caret - 1) >= 0 ? s.Caret - 2 : s.Caret - 1;
        t.erase(static_cast<size_t>(from), static_cast<size_t>(s.Caret - from));
        s.Caret = from;
      }
      break;
    case TKey::Left:
      // The caret steps back one byte and, if it lands inside a pair, moves on to the pair's
      // start, so one press crosses the whole pair.
      if (s.Caret > 0) s.Caret = OutOfPair(t, s.Caret - 1, false);
      break;
    case TKey::Right:
      if (s.Caret < n) s.Caret = OutOfPair(t, s.Caret + 1, true);
      break;
    case TKey::Other:
      s.Caret = OutOfPair(t, s.Caret, true);
      break;
  }
  return s;
}

}  // namespace altglyph
