/*
 * Converts between the edit text and the table of delays: CurrentEffect is clamped to an effect
 * index, EffectCodes turns it into the code that indexes Delays, and Entries lists each code's
 * delay in table order.
 */
#include "boards/EffectDelays.h"

#include <algorithm>
#include <optional>

#include "model/Values.h"

std::uint8_t TEffectDelays::EntryValue(std::string_view text) {
  std::optional<long long> v = val::ParseInt(text);
  if (!v) return 1;
  // Example: "300" gives 255, and "0" gives 1.
  return static_cast<std::uint8_t>(std::clamp<long long>(*v, 1, 255));
}

std::string TEffectDelays::CurrentText() const {
  int i = std::clamp(CurrentEffect, 0, kEffectCount - 1);
  return std::to_string(Delays[EffectCodes[i]]);
}

void TEffectDelays::Store(std::string_view text) {
  int i = std::clamp(CurrentEffect, 0, kEffectCount - 1);
  Delays[EffectCodes[i]] = EntryValue(text);
}

std::vector<std::pair<std::string, int>> TEffectDelays::Entries() const {
  std::vector<std::pair<std::string, int>> out;
  for (std::uint8_t code : EffectCodes) out.emplace_back(std::to_string(code), Delays[code]);
  return out;
}
