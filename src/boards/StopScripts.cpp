/*
 * Builds the script tree for one stop of a route and hands it back as a script document.
 * GenerateStopScripts resets the service's tree to the default three events and may append a flip
 * script's events. It then runs a TGenerator that walks the boards. Each board's template type
 * picks the layout: route number, start and end stops, end stop, or stop list. Inner boards fill
 * all three events from their template lines with "%" tags. The generator writes straight into the
 * service's tree and measures texts with the service's fonts, so the fonts must be loaded first,
 * and every call rebuilds the tree.
 */
#include "boards/StopScripts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "boards/Constants.h"
#include "boards/ScriptService.h"
#include "boards/StrNode.h"
#include "model/Assert.h"
#include "model/BoardText.h"
#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"

// Copies the board geometry, colour and font globals and the setup's per-board template colours
// into one value, so generation reads one options object instead of the globals.
TStopScriptOptions TStopScriptOptions::Current(const TSetup& setup) {
  TStopScriptOptions o;
  o.Length = TabloLength;
  o.Height = TabloHeight;
  o.SofitWidth = TabloSofitWidth;
  o.IsInner = TabloIsInner;
  o.NumberSofit = TabloNumberSofit;
  o.Color = TabloColor;
  o.UseFlipScript = ::UseFlipScript;
  o.PreferedFont = ::PreferedFont;
  o.FlipScriptFile = setup.FlipScriptFile;
  o.MaxLangs = setup.MaxLangs;
  o.LangPause = setup.LangPause;
  for (int b = 0; b < kBoardCount; ++b) {
    o.NumberColor[b] = setup.Templates[b].NumberColor;
    o.StopColor[b] = setup.Templates[b].StopColor;
    o.ListColor[b] = setup.Templates[b].ListColor;
  }
  return o;
}

namespace {

// Template kinds and option bits.
constexpr std::uint8_t kTypeStartEnd = 1, kTypeEnd = 2, kTypeNumber = 3, kTypeList = 4,
                       kTypeStartEndRunning = 9;
// Bits of the template Options that StopList and Run test; kOptNumber puts the route number ahead
// of the stop display.
constexpr std::uint8_t kOptEndFirst = 1, kOptScroll = 2, kOptKeyOnly = 4, kOptTime = 8,
                       kOptNumber = 16;

// Pauses hold whole seconds in the high byte and hundredths in the low one (InnerBoard builds
// seconds * 256 + hundredths), so this is 255 s with no hundredths.
constexpr std::uint16_t kForever = 0xFF00;
// Time, then date, in the same "/T00:/T01" and "/T03./T04" codes that InnerBoard uses for its time
// and date tags.
const char* const kTimeDate = "/T00:/T01 /T03./T04";

// Preferred font slots by line height.
enum { P8, P16, P24, P32, P40, P64 };
// Fixed fonts by role: positions in FontOrder.
enum { F8x8 = 0, F6x8 = 1, F8x16 = 2, F12x16 = 3, F12x32 = 6, F16x32 = 7, F32x64 = 8, F20x40 = 9,
       // Roles are not library numbers. Fixed(role) goes through FontOrder, so F6x8 is role 1 and,
       // with the default order, library font 2.
       F12x24 = 10, F16x24 = 11 };

// One run of generation. It holds references to the caller's options, stops, templates and names,
// so it must not outlive the GenerateStopScripts call that makes it.
class TGenerator {
 public:
  TGenerator(TScriptService& svc, const TStopScriptOptions& opt, const std::vector<const TBusStop*>& stops,
             int index, const std::string& number, const std::array<TScriptTemplate, kBoardCount>& templates,
             const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames)
      : svc_(svc), opt_(opt), stops_(stops), index_(index), number_(number), templates_(templates),
        start_(startNames), end_(endNames) {}

  void Run();

 private:
  int Count() const { return static_cast<int>(stops_.size()); }
  // Out-of-range indices, null stops and stops without a description give an empty name, so
  // callers can safely ask for index_ + 1 at the last stop.
  std::string Name(int i, int l) const {
    if (i < 0 || i >= Count() || !stops_[i] || !stops_[i]->Description()) return "";
    return stops_[i]->Description()->GetName(l);
  }
  bool Key(int i) const {
    return i >= 0 && i < Count() && stops_[i] && stops_[i]->Description() && stops_[i]->Description()->GetKey();
  }

  // A slot outside 0..255 means no preferred font; any other value is used as a library font
  // number as it stands.
  std::optional<int> Preferred(int slot) const {
    std::int32_t v = opt_.PreferedFont[slot];
    if (v < 0 || v > 255) return std::nullopt;
    return v;
  }
  int Fixed(int role) const { return svc_.FontOrder[role]; }
  int PreferredElse(int slot, int role) const { return Preferred(slot).value_or(Fixed(role)); }
  // Tests against the current board's free columns, which NumberItem may already have reduced.
  bool Fits(const std::string& text, int font) const {
    return svc_.TextColumns(text, static_cast<std::uint16_t>(font)) <= columns_;
  }
  // Of fixed fonts tried in turn, the first that every text fits.
  std::optional<int> FirstFitting(std::initializer_list<int> roles, std::initializer_list<std::string> texts) const {
    for (int role : roles) {
      bool all = true;
      for (const std::string& t : texts) all = all && Fits(t, Fixed(role));
      if (all) return Fixed(role);
    }
    return std::nullopt;
  }
  // The preferred font when set (and every text fits it), otherwise the
  // first fixed font that every text fits.
  std::optional<int> Choose(int slot, std::initializer_list<int> roles,
                            std::initializer_list<std::string> texts) const {
    // A preferred font is never traded for a fixed one: if any text is too wide for it the result
    // is empty and the caller falls back to its own layout.
    if (auto p = Preferred(slot)) {
      for (const std::string& t : texts)
        if (!Fits(t, *p)) return std::nullopt;
      return p;
    }
    return FirstFitting(roles, texts);
  }

  // Zero-padded to three digits, e.g. font 5 gives "/F005".
  static std::string FontCode(int font) { return "/F" + IntToStrZero(font, 3); }
  std::string ItemText(const std::string& colour, int font, const std::string& shown) const {
    return "/C" + colour + FontCode(font) + shown;
  }
  // AddTextItem reads characters 3 and 4 of colour as the background number and throws
  // EConvertError when they are not one; GenerateStopScripts catches it.
  TStrNode* Item(TStrNode* parent, const std::string& text, int rows, int effect, std::uint16_t pause,
                 const std::string& colour, int align) {
    return svc_.AddTextItem(parent, text, static_cast<std::uint8_t>(rows), effect, pause, colour,
                            static_cast<std::uint8_t>(align));
  }
  // A block's rows are 16 plus the board height clamped to 1..15, e.g. 21 for a 5-row board, and
  // the service's PreviewRows is left at that height. A negative value leaves Value as AddChild
  // made it.
  TStrNode* AddBlock(TStrNode* parent, std::uint16_t pause, int value) {
    TStrNode* n = parent->AddChild(BlockCaption(), "");
    n->Type = 0;
    n->Pause = pause;
    // A block's rows are those of the board it is made for, as the editor's
    // preview is sized to the board of the node a block is added at.
    svc_.PreviewRows = static_cast<std::uint8_t>(std::clamp(height_, 1, 15));
    n->Strs = static_cast<std::uint8_t>(16 + svc_.PreviewRows);
    if (value >= 0) n->Value = value;
    return n;
  }
  std::string JoinedList(int l, bool keyOnly) const;

  TStrNode* BoardNode(int b);
  void NumberBoard(TStrNode* node, int b);
  void NumberItem(TStrNode* node, int b);
  void StartEndStops(TStrNode* inner, int b, std::uint8_t type);
  void EndStop(TStrNode* inner, int b);
  void StopList(TStrNode* inner, int b, std::uint8_t options);
  void InnerBoard(int b);

  TScriptService& svc_;
  const TStopScriptOptions& opt_;
  const std::vector<const TBusStop*>& stops_;
  int index_;
  const std::string& number_;
  const std::array<TScriptTemplate, kBoardCount>& templates_;
  const std::array<std::string, 3>& start_;
  const std::array<std::string, 3>& end_;

  // Languages shown, 0..3 after the MaxLangs cap; langPause_ is the pause on each language's last
  // item.
  int nLangs_ = 1;
  std::uint16_t langPause_ = kForever;
  // Free columns and height in 8-dot rows of the board being generated; Run sets both for each
  // board.
  int columns_ = 0;
  int height_ = 0;
  // Inner-board lines of a row count without a font rule keep the last choice.
  int lastInnerFont_ = 0;
  bool lastInnerFit_ = false;
};

// A second language needs both its start and end names, and a third needs its own pair too.
// Without a second language the count stays 1 even when the third is filled.
void TGenerator::Run() {
  nLangs_ = 1;
  if (!start_[1].empty() && !end_[1].empty()) {
    nLangs_ = 2;
    if (!start_[2].empty() && !end_[2].empty()) nLangs_ = 3;
  }
  // A MaxLangs of 0 leaves nLangs_ at 0, so the per-language loops add nothing.
  nLangs_ = std::min<int>(nLangs_, opt_.MaxLangs);
  // E.g. LangPause 5 gives 0x0500, five seconds on each language; a single language stays on
  // kForever.
  langPause_ = nLangs_ >= 2 ? static_cast<std::uint16_t>(opt_.LangPause << 8) : kForever;

  for (int b = 0; b < kBoardCount; ++b) {
    const TScriptTemplate& tpl = templates_[b];
    // Boards with no length or no template are left as the default script made them.
    if (opt_.Length[b] == 0 || tpl.Type == 0) continue;
    // The sofit columns come off both ends: Length 16 with SofitWidth 4 leaves 128 - 8 = 120
    // columns.
    columns_ = opt_.Length[b] * 8 - 2 * opt_.SofitWidth[b];
    height_ = opt_.Height[b];
    // Inner boards fill their nodes in all three events themselves, so they skip BoardNode and the
    // blocks.
    if (opt_.IsInner[b]) {
      InnerBoard(b);
      continue;
    }
    TStrNode* node = BoardNode(b);
    if (!node) continue;
    if (tpl.Type == kTypeNumber) {
      NumberBoard(node, b);
      continue;
    }
    // The number comes before the blocks and narrows columns_ for the stop texts that follow.
    if ((tpl.Options & kOptNumber) && !number_.empty()) NumberItem(node, b);
    TStrNode* outer = AddBlock(node, kForever, -1);
    TStrNode* inner = AddBlock(outer, kForever, -1);
    switch (tpl.Type) {
      case kTypeStartEnd:
      case kTypeStartEndRunning: StartEndStops(inner, b, tpl.Type); break;
      case kTypeEnd: EndStop(inner, b); break;
      case kTypeList: StopList(inner, b, tpl.Options); break;
      default: break;
    }
  }
}

// Finds board b under the third event (index 2) by the node's Value. The position found is reused
// in the flip and departure events, so those events must list the boards in the same order.
TStrNode* TGenerator::BoardNode(int b) {
  TStrNode& root = svc_.Root();
  TStrNode* stopEvent = root.GetChild(2);
  if (!stopEvent) return nullptr;
  int pos = -1;
  for (int i = 0; i < stopEvent->Count(); ++i)
    if (stopEvent->GetChild(i)->Value == b) {
      pos = i;
      break;
    }
  if (pos < 0) return nullptr;
  TStrNode* node = stopEvent->GetChild(pos);
  // A loaded flip script's first event sits at index 3, after the default three.
  if (opt_.UseFlipScript) {
    TStrNode* flipEvent = root.GetChild(3);
    TStrNode* flipBoard = flipEvent ? flipEvent->GetChild(pos) : nullptr;
    if (flipBoard && flipBoard->Count() > 0) {
      // The flip script's board shows at the stop; the generated display
      // moves to the departure event.
      node->Paste(flipBoard->ToText(), false);
      TStrNode* departure = root.GetChild(0);
      // Null when the departure event has no board at that position; Run then skips the board.
      node = departure ? departure->GetChild(pos) : nullptr;
    }
  }
  return node;
}

void TGenerator::NumberBoard(TStrNode* node, int b) {
  // A number-only board shows nothing without a number.
  if (number_.empty()) return;
  int font, rows;
  switch (height_) {
    // The low nibble of a rows code is the line height in 8-dot rows, as InnerBoard reads it with
    // rows & 15. In the pairs used here the high nibble is the first row: 0x18 is eight rows from
    // row 1, 0x54 four rows from row 5.
    case 8: font = PreferredElse(P64, F32x64), rows = 0x18; break;
    case 5: font = PreferredElse(P40, F20x40), rows = 0x15; break;
    case 4: font = PreferredElse(P32, F16x32), rows = 0x14; break;
    default:
      // Other heights use the preferred 16-dot font, else 12x16 when the number is under the width
      // at 12 columns a character: "123" gives 36 < 120, so 12x16.
      font = Preferred(P16).value_or(static_cast<int>(number_.size()) * 12 < columns_ ? Fixed(F12x16) : Fixed(F8x16));
      rows = 0x12;
  }
  const std::string& colour = opt_.NumberColor[b];
  Item(node, ItemText(colour, font, number_), rows, kEffectInstant, kForever, colour, 1);
}

// Unlike NumberBoard, the number is a left-aligned fixed item with pause 0. On short boards the
// font depends only on whether the number has one character.
void TGenerator::NumberItem(TStrNode* node, int b) {
  int font, rows;
  switch (height_) {
    case 8: font = PreferredElse(P64, F32x64), rows = 0x18; break;
    case 5: font = PreferredElse(P40, F20x40), rows = 0x15; break;
    case 4: font = PreferredElse(P32, F16x32), rows = 0x14; break;
    default:
      font = Preferred(P16).value_or(number_.size() == 1 ? Fixed(F12x16) : Fixed(F8x16));
      rows = 0x12;
  }
  const std::string& colour = opt_.NumberColor[b];
  Item(node, ItemText(colour, font, number_), rows, kEffectFix, 0, colour, 0);
  int w = svc_.TextColumns(number_, static_cast<std::uint16_t>(font));
  // The measured width is taken off the free columns, twice with NumberSofit: a 16-column number
  // turns 120 into 104, or 88.
  columns_ -= opt_.NumberSofit[b] ? 2 * w : w;
}

void TGenerator::StartEndStops(TStrNode* inner, int b, std::uint8_t type) {
  const std::string& colour = opt_.StopColor[b];
  // Under 16 free columns there is no room for names, so one empty instant item carries the
  // language pause.
  if (columns_ < 16) {
    Item(inner, "", 0x12, kEffectInstant, langPause_, colour, 0);
    return;
  }
  for (int l = 0; l < nLangs_; ++l) {
    const std::string& s = start_[l];
    const std::string& e = end_[l];
    std::optional<int> fontS, fontE;
    int rowsS = 0, rowsE = 0;
    // Only the plain start-end type tries the two-line layout; kTypeStartEndRunning leaves both
    // fonts empty and goes to the running line.
    if (type == kTypeStartEnd) {
      switch (height_) {
        case 8:
          fontS = fontE = Choose(P32, {F16x32, F12x32}, {s, e});
          rowsS = 0x14, rowsE = 0x54;
          break;
        case 5:
          fontS = Choose(P16, {F12x16, F8x16}, {s});
          // With a preferred 24-dot font both names must fit it. Otherwise only the end name is
          // measured, against 16x24 and then 12x24.
          fontE = Preferred(P24) ? Choose(P24, {}, {s, e}) : FirstFitting({F16x24, F12x24}, {e});
          rowsS = 0x12, rowsE = 0x33;
          break;
        case 4:
          // Both names are measured in the 8x8 font. When either is too wide, both fonts stay
          // empty and the running line follows.
          if (Fits(s, Fixed(F8x8)) && Fits(e, Fixed(F8x8))) fontS = fontE = PreferredElse(P16, F8x16);
          rowsS = 0x12, rowsE = 0x32;
          break;
        default:
          // Heights other than 8, 5 and 4 take two 8-dot lines, rows 0x11 and 0x21.
          fontS = fontE = Choose(P8, {F8x8, F6x8}, {s, e});
          rowsS = 0x11, rowsE = 0x21;
      }
    }
    // Both lines are centred, and only the second carries the language pause, so the pair shows as
    // one page.
    if (fontS && fontE) {
      Item(inner, ItemText(colour, *fontS, TScriptService::EditorTextToScript(s)), rowsS, kEffectInstant, 0, colour, 1);
      Item(inner, ItemText(colour, *fontE, TScriptService::EditorTextToScript(e)), rowsE, kEffectInstant, langPause_,
           colour, 1);
      continue;
    }
    int font, rows;
    switch (height_) {
      case 8: font = PreferredElse(P64, F32x64), rows = 0x18; break;
      case 5: font = PreferredElse(P40, F20x40), rows = 0x15; break;
      case 4: font = PreferredElse(P32, F16x32), rows = 0x14; break;
      default: font = PreferredElse(P16, F8x16), rows = 0x12;
    }
    // Fallback: one running line "start - end" in the board's full-height font, with pause 0.
    Item(inner, ItemText(colour, font, TScriptService::EditorTextToScript(s + " - " + e)), rows, kEffectRunning, 0,
         colour, 0);
  }
}

// Tries three layouts per language in turn: the whole name on one full-height line, the name
// wrapped onto two lines, then a running line.
void TGenerator::EndStop(TStrNode* inner, int b) {
  const std::string& colour = opt_.StopColor[b];
  if (columns_ < 16) {
    Item(inner, "", 0x12, kEffectInstant, langPause_, colour, 0);
    return;
  }
  for (int l = 0; l < nLangs_; ++l) {
    const std::string& e = end_[l];
    // 1. The whole board.
    std::optional<int> whole;
    int wholeRows;
    switch (height_) {
      case 8: whole = Choose(P64, {F32x64}, {e}), wholeRows = 0x18; break;
      case 5: whole = Choose(P40, {F20x40}, {e}), wholeRows = 0x15; break;
      case 4: whole = Choose(P32, {F16x32, F12x32}, {e}), wholeRows = 0x14; break;
      default: whole = Choose(P16, {F12x16, F8x16}, {e}), wholeRows = 0x12;
    }
    if (whole) {
      Item(inner, ItemText(colour, *whole, TScriptService::EditorTextToScript(e)), wholeRows, kEffectInstant,
           langPause_, colour, 1);
      continue;
    }
    // 2. Two rows.
    std::vector<int> candidates;
    int rows1, rows2;
    switch (height_) {
      case 8: candidates = {PreferredElse(P32, F16x32)}, rows1 = 0x14, rows2 = 0x54; break;
      case 5:
      case 4: candidates = {PreferredElse(P16, F8x16)}, rows1 = 0x12, rows2 = 0x32; break;
      default:
        if (auto p = Preferred(P8))
          candidates = {*p};
        else
          candidates = {Fixed(F8x8), Fixed(F6x8)};
        rows1 = 0x11, rows2 = 0x21;
    }
    const bool other = height_ != 8 && height_ != 5 && height_ != 4;
    bool done = false;
    for (int font : candidates) {
      // Characters per line come from the width of glyph 45 in the font, at least 1: 120 columns
      // and an 8-column glyph allow 15.
      std::int32_t glyph = std::max(svc_.CharColumns(45, static_cast<std::uint16_t>(font)), 1);
      std::vector<std::string> lines;
      // A candidate font is passed over when WrapText fails, gives no lines, or needs more than
      // two.
      if (!WrapText(e, columns_ / glyph, lines, false) || lines.empty() || lines.size() > 2) continue;
      std::string line1 = TScriptService::EditorTextToScript(lines[0]);
      // On heights other than 8, 5 and 4, a one-line name gets a single item with pause 0. The
      // others always add a second item, empty for a one-line name, which carries the language
      // pause.
      if (other && lines.size() == 1) {
        Item(inner, ItemText(colour, font, line1), rows1, kEffectInstant, 0, colour, 1);
      } else {
        Item(inner, ItemText(colour, font, line1), rows1, kEffectInstant, 0, colour, 1);
        std::string line2 = lines.size() == 2 ? TScriptService::EditorTextToScript(lines[1]) : "";
        Item(inner, ItemText(colour, font, line2), rows2, kEffectInstant, langPause_, colour, 1);
      }
      done = true;
      break;
    }
    if (done) continue;
    // 3. A running line.
    int font, rows;
    switch (height_) {
      case 8: font = PreferredElse(P64, F32x64), rows = 0x18; break;
      case 5:
      case 4: font = PreferredElse(P32, F16x32), rows = 0x14; break;
      default: font = PreferredElse(P16, F8x16), rows = 0x12;
    }
    Item(inner, ItemText(colour, font, TScriptService::EditorTextToScript(e)), rows, kEffectRunning, 0, colour, 0);
  }
}

// Joins the names from the current stop to the last with " - ". With keyOnly the current stop is
// left out and only key stops, the next stop and the last stop remain: A(current) B C(key) D E
// gives "B - C - E".
std::string TGenerator::JoinedList(int l, bool keyOnly) const {
  std::string list;
  for (int i = index_; i < Count(); ++i) {
    if (keyOnly && !((Key(i) && i != index_) || i == index_ + 1 || i == Count() - 1)) continue;
    list += Name(i, l) + " - ";
  }
  if (list.size() >= 3) list.resize(list.size() - 3);
  return list;
}

void TGenerator::StopList(TStrNode* inner, int b, std::uint8_t options) {
  const std::string& listColour = opt_.ListColor[b];
  const std::string& stopColour = opt_.StopColor[b];
  // Too narrow for a list: one empty item with the language pause, as in the other layouts.
  if (columns_ < 16) {
    Item(inner, "", 0x12, kEffectInstant, langPause_, listColour, 0);
    return;
  }
  const bool keyOnly = options & kOptKeyOnly;
  int endFont, endRows, listFont, listRows, wholeFont, wholeRows, timeFont, speed, runningTimeSpeed;
  switch (height_) {
    case 8:
      endFont = PreferredElse(P32, F16x32), endRows = 0x14;
      listFont = PreferredElse(P32, F16x32), listRows = 0x54;
      wholeFont = PreferredElse(P64, F32x64), wholeRows = 0x18;
      timeFont = PreferredElse(P64, F32x64);
      speed = 3, runningTimeSpeed = 3;
      break;
    case 5:
      endFont = PreferredElse(P24, F12x24), endRows = 0x13;
      listFont = PreferredElse(P16, F8x16), listRows = 0x42;
      wholeFont = PreferredElse(P40, F20x40), wholeRows = 0x15;
      timeFont = PreferredElse(P40, F20x40);
      speed = 3, runningTimeSpeed = 4;
      break;
    case 4:
      endFont = PreferredElse(P16, F8x16), endRows = 0x12;
      listFont = PreferredElse(P16, F8x16), listRows = 0x32;
      wholeFont = PreferredElse(P32, F16x32), wholeRows = 0x14;
      timeFont = PreferredElse(P32, F12x32);
      speed = 3, runningTimeSpeed = 4;
      break;
    default:
      // The only height where the end font is chosen later, per language, from the end stop's
      // name.
      endFont = -1, endRows = 0x11;  // chosen per language by the end stop's name
      listFont = PreferredElse(P8, F6x8), listRows = 0x21;
      wholeFont = PreferredElse(P16, F8x16), wholeRows = 0x12;
      timeFont = PreferredElse(P16, F8x16);
      speed = 0, runningTimeSpeed = 0;
  }
  const bool other = height_ != 8 && height_ != 5 && height_ != 4;

  for (int l = 0; l < nLangs_; ++l) {
    bool present = false;
    // A language is skipped when no stop from the current one on has a name in it. With keyOnly,
    // only key stops, the current stop and the last stop count here.
    for (int i = index_; i < Count() && !present; ++i)
      present = !Name(i, l).empty() && (!keyOnly || Key(i) || i == index_ || i == Count() - 1);
    if (!present) continue;

    // The end stop's name comes first, centred, when EndFirst or Scroll is set.
    if (options & (kOptEndFirst | kOptScroll)) {
      int font = endFont;
      // Without a preferred font, 8-dot boards take 8x8 when the end name fits, else 6x8.
      if (font < 0) font = Preferred(P8).value_or(Fits(end_[l], Fixed(F8x8)) ? Fixed(F8x8) : Fixed(F6x8));
      Item(inner, ItemText(stopColour, font, TScriptService::EditorTextToScript(end_[l])), endRows, kEffectInstant,
           0, stopColour, 1);
    }
    if (options & kOptScroll) {
      // Scroll layout: a block (0x0100, one second, Value 0) holds one centred item per listed
      // stop, filtered as in JoinedList. Each item has pause 0x0132, one second and 50 hundredths.
      // A blank item closes the block.
      TStrNode* block = AddBlock(inner, 0x0100, 0);
      for (int i = index_; i < Count(); ++i) {
        if (keyOnly && !((Key(i) && i != index_) || i == index_ + 1 || i == Count() - 1)) continue;
        TStrNode* item = Item(block, ItemText(listColour, listFont, TScriptService::EditorTextToScript(Name(i, l))),
                              listRows, 9, 0x0132, listColour, 1);
        item->Speed = speed;
      }
      TStrNode* blank = Item(block, ItemText(listColour, listFont, " "), listRows, 9, 0, listColour, 0);
      blank->Speed = speed;
      if (options & kOptTime) {
        TStrNode* t = Item(inner, ItemText(listColour, listFont, kTimeDate), listRows, 9, 0x0200, listColour, 1);
        t->Speed = 0;
      }
      // Scroll boards get no running list; the time item, when set, follows the block.
      continue;
    }
    const std::string list = TScriptService::EditorTextToScript(JoinedList(l, keyOnly));
    const bool endFirst = options & kOptEndFirst;
    // The running list takes the list font and rows below the end name, or the full-height font
    // when the end name is not shown.
    Item(inner, ItemText(listColour, endFirst ? listFont : wholeFont, list), endFirst ? listRows : wholeRows,
         kEffectRunning, 0, listColour, 0);
    if (options & kOptTime) {
      TStrNode* t;
      if (endFirst) {
        t = Item(inner, ItemText(listColour, listFont, kTimeDate), listRows, 9, 0x0200, listColour, 1);
        t->Speed = runningTimeSpeed;
      } else {
        t = Item(inner, ItemText(listColour, timeFont, kTimeDate), wholeRows, 9, 0x0200, listColour, 1);
        // Time after a full-height list runs at speed 0 on short boards and 4 on heights 8, 5 and
        // 4.
        t->Speed = other ? 0 : 4;
      }
    }
  }
}

// Fills board b in each event from its template lines. Events 0 and 1 use template events 0 and 1;
// event 2 uses template 2, or 3 at the last stop. Each line with text and a positive Time becomes
// one item.
void TGenerator::InnerBoard(int b) {
  TStrNode& root = svc_.Root();
  const TScriptTemplate& tpl = templates_[b];
  const int h = height_;
  const bool last = index_ >= Count() - 1;
  for (int e = 0; e < 3; ++e) {
    const int te = e < 2 ? e : (last ? 3 : 2);
    TStrNode* ev = root.GetChild(e);
    TStrNode* node = nullptr;
    for (int i = 0; ev && i < ev->Count() && !node; ++i)
      if (ev->GetChild(i)->Value == b) node = ev->GetChild(i);
    if (!node) continue;
    for (int l = 0; l < nLangs_; ++l) {
      for (int j = 0; j < kTemplateSlots; ++j) {
        const TTemplateStr& line = tpl.Str[te][l][j];
        // Time in tenths of a second; the "1-" and "2-" tags can zero it.
        int t = line.Time;
        if (line.S.empty() || t <= 0) continue;
        // text builds the script with its codes, starting in colour "/C1100"; measure keeps only
        // the shown characters for width tests; glyphs counts characters for the fixed-width rule.
        std::string text = "/C1100", measure;
        int glyphs = 0;
        // Without a row tag the line fills the board: 16 + h, e.g. 0x14 on a 4-row board.
        int rows = 16 + h;
        bool dropped = false;

        auto addShown = [&](const std::string& shown) {
          text += TScriptService::EditorTextToScript(shown);
          measure += shown;
          glyphs += TScriptService::CountGlyphs(shown);
        };
        // Pieces between "%" signs: text, tag, text, ...; the last is text.
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (;;) {
          std::size_t p = line.S.find('%', from);
          if (p == std::string::npos) {
            pieces.push_back(line.S.substr(from));
            break;
          }
          pieces.push_back(line.S.substr(from, p - from));
          from = p + 1;
        }
        for (std::size_t k = 0; k < pieces.size() && !dropped; ++k) {
          const std::string& piece = pieces[k];
          // A piece is a tag only at an odd position with a piece after it. "Next %next_stop%."
          // splits into "Next ", "next_stop", "." and the middle piece is a tag, while an unclosed
          // "%x" leaves "x" as plain text.
          const bool tag = k % 2 == 1 && k + 1 < pieces.size();
          if (!tag) {
            addShown(piece);
            continue;
          }
          int colourTag = ParseColorTag(piece);
          if (colourTag >= 0) {
            // Colour tags add "/Cnn00", the number padded to two digits, and only on colour
            // boards; otherwise the tag shows nothing.
            if (opt_.Color[b]) text += "/C" + IntToStrPadded(colourTag, 2) + "00";
            continue;
          }
          std::string word = TagWords[0];
          int idx = FindTagIndex(piece);
          // Unknown tag words are shown as plain text, without their "%" signs.
          if (idx < 0) {
            addShown(piece);
            continue;
          }
          word = TagWords[idx];
          // In events 0 and 1, "next_stop" shows the current stop.
          if (word == "next_stop" && e < 2) word = "stop";
          // The first and last tag words stand for a literal "%".
          if (idx == 0 || idx == kTagCount - 1) {
            text += "%";
            measure += "%";
            glyphs += 1;
          } else if (word == "num") {
            text += number_;
            measure += number_;
            glyphs += static_cast<int>(number_.size());
          } else if (word == "stop") {
            addShown(Name(index_, l));
          } else if (word == "next_stop") {
            // At the last stop, a line that shows the next stop is dropped whole.
            if (index_ + 1 >= Count()) {
              text.clear();
              dropped = true;
            } else {
              addShown(Name(index_ + 1, l));
            }
          } else if (word == "start_stop") {
            addShown(start_[l]);
          } else if (word == "end_stop") {
            addShown(end_[l]);
          } else if (word == "time" || word == "date") {
            text += word == "time" ? "/T00:/T01" : "/T03./T04";
            // The shown value appears only on the board, so the width is taken from a fixed text
            // of the same five-character form.
            measure += word == "time" ? "12:34" : "12.12";
            glyphs += 5;
          } else if (word == "t_out" || word == "t_in" || word == "t_in2" || word == "t_in3") {
            const char* field = word == "t_out" ? "06" : word == "t_in" ? "09" : word == "t_in2" ? "11" : "12";
            text += std::string("/T") + field + "\xB0";
            measure += "+12\xB0";
            glyphs += 4;
          } else if (word == "list" || word == "key_list") {
            addShown(JoinedList(l, word == "key_list"));
          } else if (word == "r" || word == "y" || word == "g") {
            if (opt_.Color[b]) text += word == "r" ? "/C0300" : word == "y" ? "/C1100" : "/C1200";
          } else if (word == "1-" || word == "1+") {
            // "1-"/"1+" put the line on the first line (0x11 below 4 rows, else 0x12) and
            // "2-"/"2+" on the second. The minus forms zero t on boards over one row, which makes
            // the item instant with pause 0.
            rows = h < 4 ? 0x11 : 0x12;
            if (word == "1-" && h > 1) t = 0;
          } else if (word == "2-" || word == "2+") {
            rows = h == 1 ? 0x11 : h == 2 ? 0x21 : 0x32;
            if (word == "2-" && h > 1) t = 0;
          }
          // "clr_" without a valid colour number adds nothing.
        }
        if (text.empty()) continue;

        // These members are not reset between lines, events or boards. A line whose height has no
        // rule takes the last ruled choice, even one from another board, and font 0, not fitting,
        // before any.
        int font = lastInnerFont_;
        bool fits = lastInnerFit_;
        // A preferred font is kept even when the text is too wide, tested on the shown text.
        // Otherwise the glyph count times the nominal width decides: on 120 columns, 10 glyphs fit
        // 12x16, 14 take 8x16 (112), and 16 (128) run in 8x16.
        auto fixedRule = [&](int slot, int big, int bigWidth, int small, int smallWidth) {
          if (auto p = Preferred(slot)) {
            font = *p;
            fits = Fits(measure, font);
          } else if (glyphs * bigWidth <= columns_) {
            font = Fixed(big), fits = true;
          } else if (glyphs * smallWidth <= columns_) {
            font = Fixed(small), fits = true;
          } else {
            font = Fixed(small), fits = false;
          }
        };
        // Only line heights 1, 2 and 4 have a rule; full 5- or 8-row boards keep the previous
        // choice.
        switch (rows & 15) {
          case 1: fixedRule(P8, F8x8, 8, F6x8, 6); break;
          case 2: fixedRule(P16, F12x16, 12, F8x16, 8); break;
          case 4: fixedRule(P32, F16x32, 16, F12x32, 12); break;
          default: break;
        }
        lastInnerFont_ = font;
        lastInnerFit_ = fits;
        // A zeroed time counts as fitting, so the item is instant with pause 0.
        if (t == 0) fits = true;
        const std::string itemText = FontCode(font) + text;
        if (fits) {
          // Pause from tenths: t = 25 gives 2 * 256 + 5 * 10 = 562, 2.50 s. Whole seconds stop at
          // 255.
          const int seconds = std::min(t / 10, 255);
          Item(node, itemText, rows, kEffectInstant, static_cast<std::uint16_t>(seconds * 256 + (t % 10) * 10),
               "0000", 1);
        } else {
          // A line that does not fit runs instead, left-aligned with pause 0; "0000" gives
          // background 0.
          Item(node, itemText, rows, kEffectRunning, 0, "0000", 0);
        }
      }
    }
  }
}

}  // namespace

bool GenerateStopScripts(TScriptService& service, const TStopScriptOptions& options,
                         const std::vector<const TBusStop*>& stops, int index, const std::string& number,
                         const std::array<TScriptTemplate, kBoardCount>& templates,
                         const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
                         std::string& result, std::string* error) {
  // The default script is always rebuilt first. With no stops, or an index out of range, the call
  // returns true without setting result.
  service.AdditionalMode = false;
  service.CreateDefaultScript();
  if (stops.empty() || index < 0 || index >= static_cast<int>(stops.size())) return true;

  TStrNode& root = service.Root();
  // Read without clearing, so the flip script's events follow the default three and BoardNode
  // finds its first one at index 3.
  if (options.UseFlipScript && !options.FlipScriptFile.empty() && fsys::FileExists(options.FlipScriptFile))
    service.LoadScripts(options.FlipScriptFile, "", false);

  try {
    TGenerator(service, options, stops, index, number, templates, startNames, endNames).Run();
  } catch (const EConvertError& e) {
    if (error) *error = e.what();
    return false;
  }
  // Events from the fourth on are removed before saving, whether or not a flip file was loaded.
  if (options.UseFlipScript)
    while (root.Count() > 3) root.GetChild(3)->Delete();
  std::string text;
  // An empty file name puts the document into text, as EditScript uses it.
  service.SaveScripts("", text);
  result = std::move(text);
  return true;
}
