// The board program compiler: a script tree becomes one byte program per
// event and board, which the device stores and the board player runs.
//
// Board record (one event on one board): the byte TabloLength[b], the board
// program, then the eleven characters "FC32256.V3K".
//
// The compiler works on the script service's tree, font set and font map; it
// is the service's part, made once with it (TScriptService::Compiler()).
// Texts are read through the one markup scanner (MarkupScanner.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boards/MyFont.h"
#include "boards/StrNode.h"
#include "model/TabloOptions.h"

class TScriptService;

constexpr int kScriptEvents = 3;  // departure, approach, at the stop

// Programs[e][b]: empty, or the board record of event e on board b.
using TBoardPrograms = std::array<std::array<std::string, kBoardCount>, kScriptEvents>;

// Board program bytes.
namespace prg {
constexpr std::uint8_t Open = 0x42;       // 0x42 n: block of n repeats (0xFF: whole program)
constexpr std::uint8_t Close = 0x43;      // end of a block
constexpr std::uint8_t ProgramEnd = 0xFA;  // after the last 0x43
constexpr std::uint8_t Rows = 0xFD;       // 0xFD rows-byte
constexpr std::uint8_t Font = 0xFB;       // 0xFB font
constexpr std::uint8_t Colour = 0xFC;     // 0xFC fg bg
constexpr std::uint8_t Field = 0xFE;      // 0xFE k plus minus zero
constexpr std::uint8_t TextEnd = 0xFF;
constexpr std::uint8_t DisplayTime = 0x03;  // 0x00 0x03 seconds hundredths
}  // namespace prg
inline constexpr std::string_view kRecordTrailer = "FC32256.V3K";

class TBoardCompiler {
 public:
  explicit TBoardCompiler(TScriptService& service) : svc_(service) {}
  TBoardCompiler(const TBoardCompiler&) = delete;
  TBoardCompiler& operator=(const TBoardCompiler&) = delete;

  // Reads the document into the service's tree, repairs it and compiles
  // events 0..2 on every board into programs; every entry empty (and a
  // message) when the document cannot be read.
  void CompileScripts(const std::string& xmlText, TBoardPrograms& programs);
  // The same for the service's tree as it stands; with keepTree the repairs
  // are taken back afterwards, so the tree is left as it was (but for the
  // widths the items keep in their Data).
  void CompileTree(TBoardPrograms& programs, bool keepTree);
  // The bytes of one node; with top the node is wrapped as a whole program.
  // Entering a board node sets the service's AvailCols and BoardRows.
  void CompileNode(TStrNode& node, bool top, std::string& bytes);
  // Encodes a stored text within budget columns; width receives the columns
  // encoded, color the text colour of the last "/C" encoded (0 when none).
  // Fonts the text selects are marked and join the used-font list.
  void CompileText(std::string_view text, std::int32_t budget, bool bgFlag, std::uint8_t& color,
                   std::int32_t& width, std::string& bytes);
  // The columns of a text with no budget ("/C" adds nothing).
  std::int32_t TextWidth(std::string_view text) const;
  // The columns an item may use (AvailCols less the fixed text in force);
  // also stored into the item's Data.
  std::int32_t AvailableWidth(TStrNode& node);
  std::int32_t FixedTextWidth(const TStrNode& node) const;
  // Picker grid positions of two palette indices.
  static std::array<std::uint8_t, 2> ColorBytes(std::uint8_t fore, std::uint8_t back);

  // A repair as it can be taken back: the item added to a board, or the
  // item whose effect, display time and caption were changed, as they were.
  struct TRepair {
    TStrNode* Board = nullptr;
    TStrNode* Item = nullptr;
    bool Added = false;
    std::int32_t Value = 0, Pause = 0;
    std::string Command;
  };
  // Makes every board of the tree playable; true when any board changed.
  // With log, each repair is added to it.
  bool RepairAllScripts(std::vector<TRepair>* log = nullptr);
  bool RepairBoardScript(TStrNode& board, std::vector<TRepair>* log = nullptr);
  // Flags: 1 a text item, 2 a text item that neither fixes nor releases,
  // 4 something that takes time. lastItem: see the board repair.
  int CheckBoardItems(TStrNode& node, TStrNode*& lastItem) const;

 private:
  void SetBoardGeometry(int board);
  // AvailableWidth with the fixed text in force already known.
  std::int32_t AvailableWidthAfter(TStrNode& node, std::int32_t fixedWidth);
  // Glyph number of a character (flag * 256 + code) per font, kept only
  // while CompileScripts runs (the fonts cannot change meanwhile).
  std::uint8_t GlyphNumber(std::uint8_t fontCode, std::uint8_t code, std::uint8_t flag);
  // The glyph numbers of a font by flag * 256 + code (the cache's table).
  const std::uint8_t* GlyphTable(std::uint8_t fontCode);

  TScriptService& svc_;
  // The fixed text in force while a board's items are compiled in order
  // (Active only below a board node the compile entered); Touched once an
  // item fixed or released text.
  struct TFixedRun {
    bool Active = false;
    bool Touched = false;
    std::int32_t Width = 0;
  };
  TFixedRun fixed_;
  bool glyphCacheOn_ = false;
  std::array<bool, kMaxFonts> glyphTableBuilt_{};
  std::vector<std::array<std::uint8_t, 512>> glyphTables_;
};
