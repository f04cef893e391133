// The program-wide script and fonts service: the one font set of the program,
// the script tree that the script editor shows, reading and writing script
// documents, the default script, clearing one board's part of a script,
// measuring texts in board columns, the font map and used-font list shared by
// documents, the fonts block and the board program compiler, and compiling a
// script document into the board programs of three events by eight boards.
//
// There is one service in the program (ScriptService()); the script editor
// window wraps it and fills in the modal step of EditScript. Messages go
// through the model's message sink. Texts are code page 1251.
//
// The service owns the state; its parts do the work: the script document
// reader and writer (ScriptDocument.h) and the board program compiler
// (BoardCompiler.h). The methods below that only pass on to them are kept so
// that every caller has one object to call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boards/BoardCompiler.h"
#include "boards/MissingFonts.h"
#include "boards/MyFont.h"
#include "boards/ScriptDocument.h"
#include "boards/StrNode.h"
#include "model/TabloOptions.h"

constexpr int kFixedFontCount = 12;

class TScriptService {
 public:
  TScriptService();
  ~TScriptService();
  TScriptService(const TScriptService&) = delete;
  TScriptService& operator=(const TScriptService&) = delete;

  // ---- state ----
  TFontsLib FontsLib;  // the program's font set
  bool AdditionalMode = false;  // editing a route's one-event additional script
  // Library numbers of the fixed fonts by role (set by LoadFonts).
  std::array<std::int32_t, kFixedFontCount> FontOrder{};
  std::string NewItemText;  // text of a new text item, "/F006 " after LoadFonts
  // The font map: FontSlot[n] is the library font that font number n of a
  // document stands for while it is read, and the block position of a font
  // while texts are compiled. FontUsed[n]: n is in the used-font list.
  std::array<bool, kMaxFonts> FontUsed{};
  std::array<std::uint8_t, kMaxFonts> FontSlot{};
  std::vector<std::uint8_t> UsedFonts;  // the used-font list: library font numbers
  std::uint8_t UsedFontCount() const { return static_cast<std::uint8_t>(UsedFonts.size()); }
  // Fonts selected by compiled texts since ResetUsedFonts.
  std::array<bool, kMaxFonts> FontMarks{};
  bool Modified = false;
  // Geometry of the board being compiled or edited.
  std::uint16_t AvailCols = 128;  // usable columns
  std::uint8_t BoardRows = 1;     // rows of 8 dots
  // Rows of the editor's preview board; new items and blocks take 16 + this.
  std::uint8_t PreviewRows = 2;
  std::uint32_t LastPause = 50;  // display time of new items, 0.50 s
  // What the editor's last choices give a new text item: the effect code
  // (0 until one is chosen; the item then takes the table's first effect),
  // the speed 0..4 and the editor's font.
  std::uint32_t LastEffect = 0;
  std::uint32_t LastSpeed = 2;
  std::uint8_t LastFont = 0;
  // The program folder: "fonts.txt", "unusedFonts.txt", the "Fonts" folder.
  std::string StartDir;
  // Fonts the documents read name and FontsLib lacks, told one document at
  // a time or, within a report, once per run.
  TMissingFonts MissingFonts;
  // The modal step of EditScript: shows the editor on the tree, true = OK.
  // Without one, EditScript gives its input back.
  std::function<bool()> RunEditor;

  // The script tree (its root is the script's "Название остановки" node).
  TStrNode& Root() { return *root_; }
  const TStrNode& Root() const { return *root_; }

  // What the service does when the program starts (the editor window adds
  // its own controls): the fonts are loaded, the last display time of new
  // items is 0.50 s and the tree holds the default script.
  void Start();

  // ---- fonts ----
  // The 12 fixed fonts, then every "Fonts\*.fnt" of StartDir; rewrites
  // "fonts.txt". Font names of the fixed fonts are taken against StartDir.
  void LoadFonts();
  // The fonts block of the font set; sets the font map to the identity and
  // the used-font list to every library font (both flags are unused).
  void BuildFontsData(bool usedOnly, bool skipTall, std::string& block);
  // Only the font map and used-font list part of BuildFontsData: what the
  // document writer and the compiler need, without making the block.
  void SetIdentityFontMap();
  // FontMarks: the first seven fonts set, every other clear.
  void ResetUsedFonts();
  // StartDir + "\unusedFonts.txt": one line per library font not marked.
  bool WriteUnusedFonts();

  // ---- script documents (ScriptDocument.h) ----
  bool LoadScripts(const std::string& fileName, const std::string& xmlText, bool clear) {
    return ReadScriptDocument(*this, fileName, xmlText, clear);
  }
  bool SaveScripts(const std::string& fileName, std::string& xmlText) {
    return WriteScriptDocument(*this, fileName, xmlText);
  }
  std::string RemapFontCodes(std::string_view text) const { return ::RemapFontCodes(text, FontSlot); }
  // Reads a script file as LoadScripts opens one for the editor (UTF-8, or
  // code page 1251 when undeclared and not UTF-8) into the document text
  // that CompileScripts takes. False when it cannot be read or parsed.
  static bool ReadScriptFile(const std::string& fileName, std::string& xmlText);

  // ---- service operations ----
  // Reads xmlText, runs the editor (RunEditor) and gives back the edited
  // script on OK, else xmlText unchanged (also when it cannot be read).
  void EditScript(const std::string& xmlText, bool mode, std::string& result);
  // Edits a script file of the settings (the special or the STOP script) as
  // a whole in the one-event mode. The file is read as ReadScriptFile reads
  // it; a missing or empty one opens the default script. It is written back,
  // UTF-8 and crash-safely, only when the editor closed with OK on a script
  // the user changed: closed unchanged the file keeps its bytes, whatever
  // form it was written in. A file that cannot be read is neither shown nor
  // touched. False when it could not be read or written (the user was told).
  bool EditScriptFile(const std::string& fileName);
  // result := xmlText with the children of the board with index board under
  // the event at position event removed; xmlText when there is none.
  void ClearBoardScript(const std::string& xmlText, int event, std::string& result, int board);
  void CreateDefaultScript();
  void AddEventNode(const std::string& name, int eventNumber);
  static std::string EditorTextToScript(std::string_view text);
  static int CountGlyphs(std::string_view text);
  void SetModified(bool value) { Modified = value; }

  // ---- text items and glyph widths ----
  // Adds a text item as the last child of parent (after parent when it is an
  // item) and returns it; nullptr when parent is null. Throws EConvertError
  // when characters 3 and 4 of colorStr are not a number (the node stays,
  // without text and caption).
  TStrNode* AddTextItem(TStrNode* parent, const std::string& text, std::uint8_t rows,
                        std::int32_t effect, std::uint16_t pause, const std::string& colorStr,
                        std::uint8_t align);
  static std::uint8_t EffectIndex(std::uint8_t code);
  std::int32_t CharColumns(std::uint8_t glyphNumber, std::uint16_t fontCode) const;
  std::int32_t TextColumns(std::string_view text, std::uint16_t fontCode) const;
  // Draws one glyph of an 8-dot font, one pixel a dot: byte k is column x + k,
  // bit r the pixel (x + k, y + r), fore when set, back when clear.
  using TSetPixel = std::function<void(int x, int y, std::uint32_t colour)>;
  void DrawFontChar(const TSetPixel& setPixel, int x, int y, std::uint16_t fontCode,
                    std::uint8_t code, std::uint8_t flag, std::uint32_t fore,
                    std::uint32_t back) const;

  // ---- board program compiler (BoardCompiler.h) ----
  TBoardCompiler& Compiler() { return compiler_; }
  const TBoardCompiler& Compiler() const { return compiler_; }
  void CompileScripts(const std::string& xmlText, bool /*extra*/, TBoardPrograms& programs) {
    compiler_.CompileScripts(xmlText, programs);
  }
  void CompileNode(TStrNode& node, bool top, std::string& bytes) {
    compiler_.CompileNode(node, top, bytes);
  }
  void CompileText(std::string_view text, std::int32_t budget, bool bgFlag, std::uint8_t& color,
                   std::int32_t& width, std::string& bytes) {
    compiler_.CompileText(text, budget, bgFlag, color, width, bytes);
  }
  std::int32_t TextWidth(std::string_view text) const { return compiler_.TextWidth(text); }
  std::int32_t AvailableWidth(TStrNode& node) { return compiler_.AvailableWidth(node); }
  std::int32_t FixedTextWidth(const TStrNode& node) const { return compiler_.FixedTextWidth(node); }
  bool RepairAllScripts() { return compiler_.RepairAllScripts(); }

 private:
  std::unique_ptr<TStrNode> root_;
  TBoardCompiler compiler_{*this};
};

// The program's one service, made on first use.
TScriptService& ScriptService();
