/*
 * Chooses the Russian noun form for a count and uses it to build byte-size texts and shortened
 * item lists, both through the translation catalogue.
 */
#include "model/CountText.h"

#include <algorithm>

#include "model/Tr.h"

TCountForm CountFormOf(long long n) {
  const long long last = n % 10, lastTwo = n % 100;
  // Teens come first because 11..14 end in 1..4 yet take Many: 112 gives Many, 21 One, 23 Few.
  if (lastTwo >= 11 && lastTwo <= 14) return TCountForm::Many;
  if (last == 1) return TCountForm::One;
  if (last >= 2 && last <= 4) return TCountForm::Few;
  return TCountForm::Many;
}

std::string BytesText(long long n) {
  const std::string count = std::to_string(n);
  switch (CountFormOf(n)) {
    case TCountForm::One: return TrFormat(Tr("%s байт"), {count});
    case TCountForm::Few: return TrFormat(Tr("%s байта"), {count});
    case TCountForm::Many: break;
  }
  return TrFormat(Tr("%s байт"), {count});
}

std::string ShownItems(const std::vector<std::string>& items, std::size_t shown, const char* sep) {
  std::string listed;
  shown = std::min(items.size(), shown);
  for (std::size_t i = 0; i < shown; ++i) listed += (i ? sep : "") + items[i];
  // With five items, shown 3 and sep ", " this gives "a, b, c, и ещё 2".
  if (items.size() > shown)
    listed += sep + TrFormat(Tr("и ещё %s"), {std::to_string(items.size() - shown)});
  return listed;
}
