/*
 * Converts a template's type byte and option bits to and from the outer board frame's choice, and
 * four-digit colour words to and from colour pairs. ChoiceFromTemplate and ChoiceToTemplate mirror
 * each other bit by bit, except that EndStopItem is inverted: item 0 sets its bit. ChoiceEnables
 * derives the enabled controls from the choice alone. Colour words are parsed with per-half
 * fallbacks and rebuilt from two-digit halves.
 */
#include "model/TemplateRules.h"

#include <optional>

#include "model/Values.h"

namespace {

// Only kinds 1-4 and 9 have radio buttons, so 0, 5 and any other byte leave the choice's default
// kind.
bool IsChoiceKind(int k) { return (k >= 1 && k <= 4) || k == 9; }

// Reads up to two characters at pos, and any non-digit among them gives the fallback. For example,
// "1205" at 2 gives 5, a one-character word "7" at 0 gives 7, and a position past the end gives
// the fallback.
int NumberOr(const std::string& word, std::size_t pos, int fallback) {
  if (pos >= word.size()) return fallback;
  std::string part = word.substr(pos, 2);
  for (char ch : part)
    if (ch < '0' || ch > '9') return fallback;
  return static_cast<int>(*val::ParseInt(part));
}

std::string TwoDigits(int v) {
  // Negative values become 0, and values above 99 keep their last two digits: 7 gives "07" and 123
  // gives "23".
  v = v < 0 ? 0 : v % 100;
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

TTabloChoice ChoiceFromTemplate(const TScriptTemplate& t) {
  TTabloChoice c;
  if (IsChoiceKind(t.Type)) c.Kind = static_cast<TTabloKind>(t.Type);
  c.EndStopItem = t.Options & kOptEndStopFirstLine ? 0 : 1;
  c.ScrollingItem = t.Options & kOptListScrolling ? 1 : 0;
  c.TypeItem = t.Options & kOptKeyStopsOnly ? 1 : 0;
  c.Time = t.Options & kOptTimeAndDate;
  c.Number = t.Options & kOptRouteNumber;
  return c;
}

void ChoiceToTemplate(const TTabloChoice& c, int tabloLength, bool isInner, TScriptTemplate& t) {
  if (tabloLength == 0) {
    t.Type = static_cast<std::uint8_t>(TTabloKind::None);
    return;
  }
  if (isInner) {
    t.Type = static_cast<std::uint8_t>(TTabloKind::Inner);
    return;
  }
  // A kind without a radio button is written as List.
  t.Type = static_cast<std::uint8_t>(IsChoiceKind(static_cast<int>(c.Kind)) ? c.Kind : TTabloKind::List);
  std::uint8_t o = 0;
  if (c.EndStopItem == 0) o |= kOptEndStopFirstLine;
  if (c.ScrollingItem == 1) o |= kOptListScrolling;
  if (c.TypeItem == 1) o |= kOptKeyStopsOnly;
  if (c.Time) o |= kOptTimeAndDate;
  if (c.Number) o |= kOptRouteNumber;
  t.Options = o;
}

TTabloEnables ChoiceEnables(const TTabloChoice& c) {
  bool list = c.Kind == TTabloKind::List;
  // Scrolling, type and time follow the list kind, and the end stop option is enabled only for a
  // list that is not scrolling.
  return {list, list, list, list && c.ScrollingItem == 0};
}

void ChooseKind(TTabloChoice& c, TTabloKind kind) {
  c.Kind = kind;
  if (kind == TTabloKind::NumberOnly) c.Number = false;
}

TColorPair ParseColorWord(const std::string& word) {
  return {NumberOr(word, 0, 3), NumberOr(word, 2, 0)};
}

std::string MakeColorWord(TColorPair pair, bool backAllowed) {
  return TwoDigits(pair.Text) + TwoDigits(backAllowed ? pair.Back : 0);
}

TColorPair ColorPairFromPicker(int word, bool backAllowed) {
  // 0x0B05 gives text 11 and back 5, and the back colour is forced to 0 when back colours are not
  // allowed.
  return {(word >> 8) & 0xFF, backAllowed ? word & 0xFF : 0};
}

void CopyColorWords(const TScriptTemplate& from, TScriptTemplate& to) {
  to.NumberColor = from.NumberColor;
  to.StopColor = from.StopColor;
  to.ListColor = from.ListColor;
}
