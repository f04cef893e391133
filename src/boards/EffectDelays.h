// The frame delays of the display effects as the effect speed settings
// dialog edits them: one delay in milliseconds per effect code, entered as
// text and kept within 1..255, and the values the dialog writes out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boards/Constants.h"

// The settings group the delays are written under, and its value names are
// the effect codes in decimal.
inline constexpr const char* kDelaysGroup = "Software/Kavro/Peltrano/Speeds";

struct TEffectDelays {
  std::array<std::uint8_t, 256> Delays{};  // by effect code; 0 = never entered
  int CurrentEffect = 0;                   // effect index 0..13 shown in the edit

  // The value an entered text stands for: a decimal number kept within
  // 1..255; a text that is no number gives 1.
  static std::uint8_t EntryValue(std::string_view text);
  // The delay of the effect shown, as text for the edit.
  std::string CurrentText() const;
  // Stores an entered text as the delay of the effect shown.
  void Store(std::string_view text);
  // The values to write, in table order: the code in decimal and its delay.
  std::vector<std::pair<std::string, int>> Entries() const;
};
