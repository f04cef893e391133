/*
 * Tests the caret editing rules of altglyph, where the byte 0x95 and the byte after it form one
 * pair that keys never split. Inserting, deleting, moving and snapping the caret all work on whole
 * pairs, read from the left. Parse and Show turn a compact text form into a TEditState and back,
 * so each case reads as a before and an after.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/AltGlyphEntry.h"

using altglyph::TEditState;
using altglyph::TKey;

namespace {

// "a*1|b": '*' stands for the byte 0x95, '|' for the caret.
TEditState Parse(std::string s) {
  TEditState state;
  // The caret is the position of '|' before it is erased, so "ab|c" gives caret 2 in "abc".
  state.Caret = static_cast<int>(s.find('|'));
  s.erase(static_cast<size_t>(state.Caret), 1);
  for (char& c : s)
    if (c == '*') c = '\x95';
  state.Text = s;
  return state;
}

std::string Show(const TEditState& s) {
  std::string out = s.Text;
  for (char& c : out)
    if (c == '\x95') c = '*';
  out.insert(static_cast<size_t>(s.Caret), "|");
  return out;
}

}  // namespace

TEST(AltGlyphEntry, KeysKeepPairsWhole) {
  struct {
    const char* before;
    TKey key;
    char glyph;
    const char* after;
  } cases[] = {
      {"ab|c", TKey::Glyph, '1', "ab*1|c"},
      {"|", TKey::Glyph, 'Q', "*Q|"},
      {"*|1", TKey::Glyph, 'A', "*1*A|"},  // never splits the pair it lies in
      {"a|*1b", TKey::Delete, 0, "a|b"},
      {"a*|1b", TKey::Delete, 0, "a|b"},
      {"a|b", TKey::Delete, 0, "a|"},
      {"ab|", TKey::Delete, 0, "ab|"},
      {"a|*", TKey::Delete, 0, "a|"},        // a lone 0x95 at the end is one byte
      {"|**1", TKey::Delete, 0, "|1"},       // "**" is a pair of its own
      {"a*1|b", TKey::Backspace, 0, "a|b"},
      {"a*|1b", TKey::Backspace, 0, "a|b"},
      {"ab|", TKey::Backspace, 0, "a|"},
      {"|ab", TKey::Backspace, 0, "|ab"},
      {"**|1", TKey::Backspace, 0, "|1"},
      {"***|1", TKey::Backspace, 0, "**|"},  // pairs read from the left: "**", "*1"
      {"a*1|", TKey::Left, 0, "a|*1"},
      {"a*|1", TKey::Left, 0, "a|*1"},
      {"a|b", TKey::Left, 0, "|ab"},
      {"|ab", TKey::Left, 0, "|ab"},
      {"a|*1", TKey::Right, 0, "a*1|"},
      {"a*|1", TKey::Right, 0, "a*1|"},
      {"ab|", TKey::Right, 0, "ab|"},
      {"*|1", TKey::Other, 0, "*1|"},
      {"a|b", TKey::Other, 0, "a|b"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh parse, so the cases cannot affect each other.
    EXPECT_EQ(Show(altglyph::ApplyKey(Parse(c.before), c.key, c.glyph)), c.after)
        << c.before << " key " << static_cast<int>(c.key);
  }
}

TEST(AltGlyphEntry, CaretOutsideTheText) {
  // Carets outside the text are clamped to 0..size before the key acts, so nothing is deleted
  // here.
  EXPECT_EQ(altglyph::ApplyKey({"ab", 7}, TKey::Delete), (TEditState{"ab", 2}));
  EXPECT_EQ(altglyph::ApplyKey({"ab", -3}, TKey::Backspace), (TEditState{"ab", 0}));
}

TEST(AltGlyphEntry, RangesWidenToWholePairs) {
  // The text holds a, 0x95, 1, b, 0x95, 2 at offsets 0 to 5.
  const std::string t = Parse("a*1b*2|").Text;
  // Both ends inside pairs move outward: 2 is inside the pair at 1 and 5 is inside the pair at 4,
  // giving 1 to 6. Reversed ends give the same ordered range.
  EXPECT_EQ(altglyph::WidenToPairs(t, 2, 5), (std::pair{1, 6}));
  EXPECT_EQ(altglyph::WidenToPairs(t, 5, 2), (std::pair{1, 6}));
  EXPECT_EQ(altglyph::WidenToPairs(t, 0, 3), (std::pair{0, 3}));
  // PairAround gives the start of the pair a position splits. It gives -1 at position 3, which
  // lies between "*1" and "b".
  EXPECT_EQ(altglyph::PairAround(t, 2), 1);
  EXPECT_EQ(altglyph::PairAround(t, 3), -1);
}
