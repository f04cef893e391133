// Generation of a stop's display-board script from the eight per-board
// templates: the route number, the start and end stops, the stop list boards
// and the inner boards whose template lines carry "%tag%" words. The result
// is a script document text ("TabloScripts").
//
// The generator works on the script service's own tree, which it rebuilds
// from the default script on every call; so it must not run while the script
// editor shows that tree. Fonts are named in item texts by "/F" and three
// digits: a preferred font for a line height when one is set, otherwise the
// service's fixed font of that role (FontOrder).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/TabloOptions.h"
#include "model/uSetup.h"

class TScriptService;
class TBusStop;

// The board and program options and the settings the generator reads.
struct TStopScriptOptions {
  std::array<std::uint8_t, kBoardCount> Length{};      // units of 8 columns; 0 = no board
  std::array<std::uint8_t, kBoardCount> Height{};      // rows of 8 dots
  std::array<std::uint8_t, kBoardCount> SofitWidth{};  // columns lost at each end
  std::array<bool, kBoardCount> IsInner{};
  std::array<bool, kBoardCount> NumberSofit{};  // the route number's width counts twice
  std::array<bool, kBoardCount> Color{};        // colour tags of inner boards take effect
  bool UseFlipScript = false;
  // Preferred fonts for lines of 8, 16, 24, 32, 40 and 64 dots; a value
  // outside 0..255 counts as not set.
  std::array<std::int32_t, 6> PreferedFont{-1, -1, -1, -1, -1, -1};
  std::string FlipScriptFile;  // full program path of "flip.prg"
  std::uint8_t MaxLangs = 3;
  std::uint8_t LangPause = 0;  // seconds between languages
  // The colour words of the settings' own templates, per board.
  std::array<std::string, kBoardCount> NumberColor, StopColor, ListColor;

  // The options of "Tablo.ini" and the settings object as they are now.
  static TStopScriptOptions Current(const TSetup& setup);
};

// Builds the script of the stop at index among stops (one passage in order)
// and stores its document text in result. Templates are the eight board
// templates as the caller passes them; startNames and endNames the
// passage's start and end stop names per language.
//
// With no stops, or an index outside them, result is left as it was and the
// call returns true. A colour word that is not a number ends the call: false,
// result unchanged, *error (when given) says why. A flip script that cannot
// be read is reported by the service and generation goes on without it.
bool GenerateStopScripts(TScriptService& service, const TStopScriptOptions& options,
                         const std::vector<const TBusStop*>& stops, int index,
                         const std::string& number,
                         const std::array<TScriptTemplate, kBoardCount>& templates,
                         const std::array<std::string, 3>& startNames,
                         const std::array<std::string, 3>& endNames, std::string& result,
                         std::string* error = nullptr);
