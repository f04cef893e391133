// The board template choices of the template settings dialog and the colour
// words of the board colour dialog, both ways between a template
// (TScriptTemplate) and what the controls show.
#pragma once

#include <cstdint>
#include <string>

#include "model/uSetup.h"

// Template kinds of an outer board's radio buttons, and of the boards
// without them.
enum class TTabloKind : std::uint8_t {
  None = 0,
  StartAndEnd = 1,
  EndOnly = 2,
  NumberOnly = 3,
  List = 4,
  Inner = 5,
  StartAndEndRunning = 9,
};

// Option bits.
constexpr std::uint8_t kOptEndStopFirstLine = 1;  // "rgEndStop" item 0
constexpr std::uint8_t kOptListScrolling = 2;     // "rgScrolling" item 1
constexpr std::uint8_t kOptKeyStopsOnly = 4;      // "rgType" item 1
constexpr std::uint8_t kOptTimeAndDate = 8;       // "cbTime"
constexpr std::uint8_t kOptRouteNumber = 16;      // "cbNumber"

// What an outer board's frame shows.
struct TTabloChoice {
  TTabloKind Kind = TTabloKind::NumberOnly;
  int EndStopItem = 1;
  int ScrollingItem = 0;
  int TypeItem = 0;
  bool Time = false;
  bool Number = false;
  friend bool operator==(const TTabloChoice&, const TTabloChoice&) = default;
};

// The frame's controls for a template; a kind without a radio button keeps
// the default (route number only).
TTabloChoice ChoiceFromTemplate(const TScriptTemplate& t);
// Writes the choice back: kind 0 for a board of length 0 and 5 for an inner
// board (their options untouched), otherwise the chosen kind and the option
// bits rebuilt from every control, disabled ones included.
void ChoiceToTemplate(const TTabloChoice& c, int tabloLength, bool isInner, TScriptTemplate& t);

// Which list options the frame enables for a choice.
struct TTabloEnables {
  bool Scrolling = false, Type = false, Time = false, EndStop = false;
};
TTabloEnables ChoiceEnables(const TTabloChoice& c);
// Choosing a kind: "route number only" clears the route number option.
void ChooseKind(TTabloChoice& c, TTabloKind kind);

// A colour word "TTBB": text colour from characters 1-2 (3 when not a number),
// back colour from characters 3-4 (0 when not a number).
struct TColorPair {
  int Text = 3;
  int Back = 0;
  friend bool operator==(const TColorPair&, const TColorPair&) = default;
};
TColorPair ParseColorWord(const std::string& word);
// Two decimal digits each, text colour first; the back colour is 0 unless the
// board has back colours.
std::string MakeColorWord(TColorPair pair, bool backAllowed);
// The colour-pair picker's word (text colour x 256 + back colour) as a pair.
TColorPair ColorPairFromPicker(int word, bool backAllowed);
// The three colour words (number, first and last stop, stop list) of one
// template into another; the rest of the target stays.
void CopyColorWords(const TScriptTemplate& from, TScriptTemplate& to);
