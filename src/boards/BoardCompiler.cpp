/*
 * Compiles the script tree held by the script service into one byte program per event and board.
 * CompileScripts loads the XML and calls CompileTree. CompileTree repairs each top-level board so
 * it has a shown last item, compiles every board, and afterwards can undo those repairs.
 * CompileNode writes containers as nested Open/Close blocks and items as an effect header followed
 * by the glyph numbers that CompileText produces. fixed_ carries the width of fixed text in force,
 * so later items get only the columns left after it. Glyph numbers come from per-font tables that
 * are cached only while a compile runs.
 */
#include "boards/BoardCompiler.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "boards/Colors.h"
#include "boards/Constants.h"
#include "boards/MarkupScanner.h"
#include "boards/ScriptEditing.h"
#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

namespace {

bool ValidBoard(std::int32_t b) { return b >= 0 && b < kBoardCount; }

// Type 0 is a container and type 1 an item; a node of any other type writes nothing of its own.
bool IsItem(const TStrNode& n) { return n.Type == 1; }

// Only a to z are changed; every other byte passes through unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The board a node belongs to: the nearest ancestor that is a board, or the
// topmost ancestor (which is no board).
const TStrNode* BoardOf(const TStrNode& node) {
  const TStrNode* n = node.Parent();
  const TStrNode* top = &node;
  for (; n; n = n->Parent()) {
    if (n->Command() == BoardCaption()) return n;
    top = n;
  }
  return top;
}

// The board index of a board node, or -1 for anything that is not a board
// of the eight.
int BoardIndex(const TStrNode* board) {
  if (!board || board->Command() != BoardCaption() || !ValidBoard(board->Value)) return -1;
  return board->Value;
}

// Walks the subtree in tree order; the visitor returns false to stop.
bool Walk(TStrNode& node, const std::function<bool(TStrNode&)>& visit) {
  // The node itself is not visited, only its descendants, each one before its own children.
  for (int i = 0; i < node.Count(); ++i) {
    TStrNode& c = *node.GetChild(i);
    if (!visit(c)) return false;
    if (!Walk(c, visit)) return false;
  }
  return true;
}

}  // namespace

// Both colours become their positions in the current palette.
std::array<std::uint8_t, 2> TBoardCompiler::ColorBytes(std::uint8_t fore, std::uint8_t back) {
  const IPalette& p = GetPalette();
  return {p.PositionOfColor(fore), p.PositionOfColor(back)};
}

// An invalid index leaves the geometry of the previous board in place.
void TBoardCompiler::SetBoardGeometry(int board) {
  if (!ValidBoard(board)) return;
  svc_.AvailCols = static_cast<std::uint16_t>(BoardColumns(board));
  svc_.BoardRows = TabloHeight[board];
}

// Every program is cleared first, so a script that fails to load leaves all programs empty.
void TBoardCompiler::CompileScripts(const std::string& xmlText, TBoardPrograms& programs) {
  for (auto& ev : programs)
    for (auto& p : ev) p.clear();
  if (!svc_.LoadScripts("", xmlText, true)) {
    ShowError(Tr("Ошибка открытия сценария"));
    return;
  }
  CompileTree(programs, false);
}

void TBoardCompiler::CompileTree(TBoardPrograms& programs, bool keepTree) {
  for (auto& ev : programs)
    for (auto& p : ev) p.clear();
  std::vector<TRepair> repairs;
  // The repairs are taken back however the compile ends.
  struct TUndo {
    std::vector<TRepair>& repairs;
    // Added items are removed; changed items get back the value, pause and caption saved before
    // the change.
    ~TUndo() {
      for (auto r = repairs.rbegin(); r != repairs.rend(); ++r) {
        if (r->Added) {
          r->Board->RemoveChild(r->Item);
          continue;
        }
        r->Item->Value = r->Value;
        r->Item->Pause = r->Pause;
        if (r->Item->Command() != r->Command) r->Item->SetCaption(r->Command);
      }
    }
  } undo{repairs};
  // With keepTree false no log is kept, so the repairs stay in the tree after the compile.
  RepairAllScripts(keepTree ? &repairs : nullptr);
  glyphCacheOn_ = true;
  // Every table is marked unbuilt so fonts changed since the last compile are read again.
  // TCacheOff turns the cache off on any exit, so GlyphNumber outside a compile looks each font up
  // directly.
  glyphTableBuilt_.fill(false);
  struct TCacheOff {
    bool& on;
    ~TCacheOff() { on = false; }
  } cacheOff{glyphCacheOn_};
  // What building the fonts block does to the font map; the block itself is
  // built once per compile of a project by the device compiler.
  svc_.SetIdentityFontMap();
  for (int e = 0; e < kScriptEvents; ++e) {
    TStrNode* ev = svc_.Root().GetChild(e);
    if (!ev) break;
    for (int i = 0; i < ev->Count(); ++i) {
      TStrNode& board = *ev->GetChild(i);
      int b = BoardIndex(&board);
      // Boards that are invalid, have zero length or are empty are skipped, and their programs
      // stay cleared. If two boards in one event have the same index, the later one overwrites the
      // earlier.
      if (b < 0 || TabloLength[b] == 0 || board.Count() == 0) continue;
      // The record is a length byte, then the program, then the trailer; with TabloLength 16 the
      // first byte is 16.
      std::string record(1, static_cast<char>(TabloLength[b]));
      CompileNode(board, true, record);
      record += kRecordTrailer;
      programs[e][b] = std::move(record);
    }
  }
}

void TBoardCompiler::CompileNode(TStrNode& node, bool top, std::string& bytes) {
  // Only the low 8 bits are kept: 0x0150 becomes 0x50.
  auto put = [&bytes](int b) { bytes += static_cast<char>(static_cast<std::uint8_t>(b)); };
  if (top) {
    put(prg::Open);
    put(0xFF);
  }
  if (node.Type == 0) {
    bool isBoard = node.Command() == BoardCaption();
    if (isBoard) SetBoardGeometry(node.Value);
    // The items of a board are compiled in the order the fixed text in force
    // is found in, so it is followed along instead of looked for again from
    // the board's start for every item.
    struct TBoardRun {
      TFixedRun& run;
      const TFixedRun outer;
      const bool board;
      // Entering a board starts a fresh run, active with width 0. A container that is not a board
      // leaves the run as it is, so fixed text carries on through its blocks.
      TBoardRun(TFixedRun& r, bool isBoard) : run(r), outer(r), board(isBoard) {
        if (board) run = {true, false, 0};
      }
      ~TBoardRun() {
        if (!board) return;
        // Fixed text of a board nested in another stays in force after it.
        const TFixedRun inner = run;
        run = outer;
        if (run.Active && inner.Touched) run = {true, true, inner.Width};
      }
    } boardRun(fixed_, isBoard);
    put(prg::Open);
    // Top nodes and boards write 0. A block writes the high byte of its pause, so a pause of 512
    // writes 2.
    put(top || isBoard ? 0 : (node.Pause >> 8));
    for (int i = 0; i < node.Count(); ++i) CompileNode(*node.GetChild(i), false, bytes);
    put(prg::Close);
  } else if (IsItem(node)) {
    int b = BoardIndex(BoardOf(node));
    bool bgFlag = b >= 0 && TabloBgColor[b];
    // A rows byte is written only when Strs is nonzero.
    if (node.Strs != 0) {
      put(prg::Rows);
      put(node.Strs);
    }
    std::int32_t effect = node.Value;
    // A release item writes only 0x00 and its effect: no colours, offset or text.
    if (effect == kEffectUnfix) {
      put(0x00);
      put(kEffectUnfix);
    } else {
      std::uint8_t color = 0;
      std::int32_t width = 0;
      std::string text;
      std::uint8_t x = 0;
      // Running effects get an unlimited budget, so the whole text is compiled and the offset
      // stays 0.
      if (effect == kEffectRunning || effect == kEffectRunningStop) {
        CompileText(node.Text(), std::numeric_limits<std::int32_t>::max(), bgFlag, color, width,
                    text);
      } else {
        std::int32_t a = fixed_.Active ? AvailableWidthAfter(node, fixed_.Width) : AvailableWidth(node);
        CompileText(node.Text(), a, bgFlag, color, width, text);
        // The offset centres or right-aligns short text: with a = 96 and width 60, Align 1 gives
        // 18 and Align 2 gives 36. Text that fills the space keeps 0.
        if (width < a) {
          if (node.Align == 1)
            x = static_cast<std::uint8_t>((a - width) / 2);
          else if (node.Align == 2)
            x = static_cast<std::uint8_t>(a - width);
        }
      }
      // color is the last colour code in the text, or 0 if there is none. The background is used
      // only when the board's background flag is set.
      std::array<std::uint8_t, 2> colours = ColorBytes(color, bgFlag ? node.BackColor : 0);
      put(0x00);
      put(effect);
      put(node.Speed);
      put(colours[0]);
      put(colours[1]);
      put(x);
      bytes += text;
      put(prg::TextEnd);
      // Every effect except running and fix gets a display time when its pause is positive. The
      // pause is written as 0x00, DisplayTime, then its high and low bytes.
      if (effect != kEffectRunning && effect != kEffectFix && node.Pause > 0) {
        put(0x00);
        put(prg::DisplayTime);
        put(node.Pause >> 8);
        put(node.Pause & 0xFF);
      }
    }
    // A fix stores the full width of its text, not the width left after cutting. A release stores
    // 0, and both mark the run as touched.
    if (fixed_.Active && effect == kEffectFix) fixed_ = {true, true, TextWidth(node.Text())};
    if (fixed_.Active && effect == kEffectUnfix) fixed_ = {true, true, 0};
  }
  if (top) {
    put(prg::Close);
    put(prg::ProgramEnd);
  }
}

const std::uint8_t* TBoardCompiler::GlyphTable(std::uint8_t fontCode) {
  const TMyFont& font = svc_.FontsLib.GetFont(fontCode);
  // The table is chosen by the low six bits of the code. Tables are allocated on first use.
  int k = fontCode & 63;
  if (glyphTables_.empty()) glyphTables_.resize(kMaxFonts);
  std::array<std::uint8_t, 512>& table = glyphTables_[k];
  if (!glyphTableBuilt_[k]) {
    // The first glyph of each code and flag; a character without one takes glyph 1.
    table.fill(0);
    // Glyphs are walked backwards, so the earliest glyph of a code and flag wins. If glyphs 3 and
    // 7 are both 'A' with flag 0, the entry holds 4.
    for (int i = font.Count() - 1; i >= 0; --i) {
      const TMyChar* g = font.Glyph(i);
      if (g->Flag < 2) table[g->Flag * 256 + g->Code] = static_cast<std::uint8_t>(i + 1);
    }
    for (std::uint8_t& n : table)
      if (n == 0) n = 1;
    glyphTableBuilt_[k] = true;
  }
  return table.data();
}

std::uint8_t TBoardCompiler::GlyphNumber(std::uint8_t fontCode, std::uint8_t code,
                                         std::uint8_t flag) {
  // Flags 2 and above have no table slot, so they always go to the font.
  if (!glyphCacheOn_ || flag >= 2) {
    const TMyFont& font = svc_.FontsLib.GetFont(fontCode);
    return static_cast<std::uint8_t>(font.IndexOf(code, flag) + 1);
  }
  return GlyphTable(fontCode)[flag * 256 + code];
}

void TBoardCompiler::CompileText(std::string_view text, std::int32_t budget, bool bgFlag,
                                 std::uint8_t& color, std::int32_t& width, std::string& bytes) {
  color = 0;
  width = 0;
  std::uint8_t f = 0;  // the current font code
  std::string pending;
  // The current font's glyph width and, while the glyph cache is on, its
  // glyph numbers: looked up again only when the font changes.
  int fontOfWidth = -1;
  std::int32_t glyphWidth = 0;
  const std::uint8_t* glyphs = nullptr;
  // Flag 0 uses the cached table when there is one; any other flag goes through GlyphNumber.
  auto glyphNumber = [&](char c, std::uint8_t flag) {
    const auto code = static_cast<std::uint8_t>(c);
    return static_cast<char>(glyphs && flag == 0 ? glyphs[code] : GlyphNumber(f, code, flag));
  };
  // An item w columns wide: the codes pending before it are written.
  auto item = [&](std::int32_t w) {
    budget -= w;
    width += w;
    bytes += pending;
    pending.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (budget <= 0) break;
    // The glyph width and table are looked up again only after a font change.
    if (fontOfWidth != f) {
      glyphWidth = svc_.FontsLib.GetFont(f).GetWidth();
      glyphs = glyphCacheOn_ ? GlyphTable(f) : nullptr;
      fontOfWidth = f;
    }
    if (text[at] != '/') {
      // A run of plain characters, each an item of the glyph width; the one
      // that crosses the budget is still written, none after it.
      std::size_t end = text.find('/', at);
      if (end == std::string_view::npos) end = text.size();
      std::size_t n = end - at;
      // The run is cut to ceil(budget / glyphWidth) characters: with a budget of 20 and width 6,
      // four characters and 24 columns. The sum is done in 64 bits because an unlimited budget
      // plus glyphWidth would overflow 32 bits. With width 0 the whole run is written.
      if (glyphWidth > 0)
        n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(n), (static_cast<std::int64_t>(budget) + glyphWidth - 1) / glyphWidth));
      const auto columns = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * glyphWidth);
      item(columns);
      const std::size_t from = bytes.size();
      bytes.resize(from + n);
      for (std::size_t k = 0; k < n; ++k) bytes[from + k] = glyphNumber(text[at + k], 0);
      at += n;
      continue;
    }
    // The scanner sees only the rest of the text, and at moves past the token's length.
    TMarkupScanner scan(text.substr(at));
    TMarkupToken t;
    scan.Next(t);
    at += t.Len;
    switch (t.Kind) {
      case TMarkupKind::Char:  // not at a "/"
        break;
      case TMarkupKind::Font: {
        f = static_cast<std::uint8_t>(t.Value);
        // With f = 0x45, k is 5. If four fonts are already in use, font 5 gets slot 4 and the byte
        // written is 4 | 0x40 = 0x44. Slots are kept in the service and are not reset here.
        int k = f & 63;
        svc_.FontMarks[k] = true;
        if (!svc_.FontUsed[k]) {
          svc_.FontUsed[k] = true;
          svc_.FontSlot[k] = static_cast<std::uint8_t>(svc_.UsedFonts.size());
          svc_.UsedFonts.push_back(static_cast<std::uint8_t>(k));
        }
        pending += static_cast<char>(prg::Font);
        pending += static_cast<char>(svc_.FontSlot[k] | (f & 0xC0));
        break;
      }
      case TMarkupKind::Color: {
        // The high byte is the foreground and the low byte the background: 0x1203 gives 0x12 and
        // 0x03, or 0x12 and 0 without the background flag.
        std::uint8_t fg = static_cast<std::uint8_t>(t.Value >> 8);
        std::uint8_t bg = bgFlag ? static_cast<std::uint8_t>(t.Value & 0xFF) : 0;
        color = fg;
        std::array<std::uint8_t, 2> cb = ColorBytes(fg, bg);
        pending += static_cast<char>(prg::Colour);
        pending += static_cast<char>(cb[0]);
        pending += static_cast<char>(cb[1]);
        break;
      }
      case TMarkupKind::Field: {
        const std::uint8_t k = static_cast<std::uint8_t>(t.Value);
        // A field counts as its current data text's length in glyphs. It is written even when it
        // crosses the budget, followed by the glyph numbers for '+', '-' and '0'.
        item(static_cast<std::int32_t>(GetScriptDataText(k).size()) * glyphWidth);
        bytes += static_cast<char>(prg::Field);
        bytes += static_cast<char>(k);
        bytes += glyphNumber('+', 0);
        bytes += glyphNumber('-', 0);
        bytes += glyphNumber('0', 0);
        break;
      }
      case TMarkupKind::Glyph:
      case TMarkupKind::Alt:
      case TMarkupKind::Slash:
        // These are not written once they cross the budget.
        if (budget - glyphWidth < 0) {
          width += glyphWidth;
          return;
        }
        item(glyphWidth);
        if (t.Kind == TMarkupKind::Glyph)
          bytes += static_cast<char>(t.Value);
        else if (t.Kind == TMarkupKind::Alt)
          bytes += glyphNumber(UpperAscii(static_cast<char>(t.Value)), 1);
        else
          bytes += glyphNumber('/', 0);
        break;
      case TMarkupKind::Malformed: break;
    }
    // Only a field can leave the budget below zero here, and that ends the text.
    if (budget < 0) break;
  }
  // Codes pending after the last glyph are not written.
}

std::int32_t TBoardCompiler::TextWidth(std::string_view text) const {
  std::int32_t width = 0;
  std::uint8_t f = 0;
  TMarkupScanner scan(text);
  TMarkupToken t;
  while (scan.Next(t)) {
    // The width used is that of the font in force before the token, so a font change applies from
    // the next token on.
    const std::int32_t glyphWidth = svc_.FontsLib.GetFont(f).GetWidth();
    if (t.Kind == TMarkupKind::Font)
      f = static_cast<std::uint8_t>(t.Value);
    else if (t.Kind == TMarkupKind::Field)
      width += static_cast<std::int32_t>(
                   GetScriptDataText(static_cast<std::uint8_t>(t.Value)).size()) *
               glyphWidth;
    else if (t.IsItem())
      width += glyphWidth;
  }
  return width;
}

std::int32_t TBoardCompiler::AvailableWidth(TStrNode& node) {
  // Fix and release items do not lose columns to the fixed text before them.
  const bool own = node.Value == kEffectUnfix || node.Value == kEffectFix;
  return AvailableWidthAfter(node, own ? 0 : FixedTextWidth(node));
}

std::int32_t TBoardCompiler::AvailableWidthAfter(TStrNode& node, std::int32_t fixedWidth) {
  // The result is also stored on the node: 128 columns less 30 of fixed text gives 98.
  std::int32_t a = svc_.AvailCols;
  if (node.Value != kEffectUnfix && node.Value != kEffectFix) a -= fixedWidth;
  node.SetData(static_cast<std::uint32_t>(a));
  return a;
}

// Walks the board in tree order up to the node: the last fix before it sets the width and a
// release sets it back to 0. A root or board node gives 0.
std::int32_t TBoardCompiler::FixedTextWidth(const TStrNode& node) const {
  if (IsItem(node) && node.Value == kEffectFix) return TextWidth(node.Text());
  if (IsItem(node) && node.Value == kEffectUnfix) return 0;
  if (!node.Parent() || node.Command() == BoardCaption()) return 0;
  TStrNode& board = const_cast<TStrNode&>(*BoardOf(node));
  std::int32_t width = 0;
  Walk(board, [&](TStrNode& n) {
    if (&n == &node) return false;
    if (IsItem(n) && n.Value == kEffectFix) width = TextWidth(n.Text());
    if (IsItem(n) && n.Value == kEffectUnfix) width = 0;
    return true;
  });
  return width;
}

// Bit 1 means there is some item, bit 2 an item that is neither fix nor release, and bit 4 a
// running item or a non-fix item with a positive pause. lastItem is the last item with bit 2, or
// else the first item.
int TBoardCompiler::CheckBoardItems(TStrNode& node, TStrNode*& lastItem) const {
  int flags = 0;
  lastItem = nullptr;
  TStrNode* firstItem = nullptr;
  Walk(node, [&](TStrNode& n) {
    if (!IsItem(n)) return true;
    if (!firstItem) firstItem = &n;
    flags |= 1;
    bool fixOrRelease = n.Value == kEffectFix || n.Value == kEffectUnfix;
    if (!fixOrRelease) {
      flags |= 2;
      lastItem = &n;
    }
    if (n.Value == kEffectRunning || n.Value == kEffectRunningStop ||
        (n.Value != kEffectFix && n.Pause >= 1))
      flags |= 4;
    return true;
  });
  if (!lastItem) lastItem = firstItem;
  return flags;
}

// Nothing is done for a non-container, an empty board, or one with all three bits. With no items,
// an instant item is added. With only fix or release items, the first of them becomes instant.
// Otherwise the last shown item gets the long pause. The old value, pause and caption are logged
// before any existing item changes.
bool TBoardCompiler::RepairBoardScript(TStrNode& board, std::vector<TRepair>* log) {
  if (board.Type != 0 || board.Count() == 0) return false;
  TStrNode* last = nullptr;
  int flags = CheckBoardItems(board, last);
  if (flags == 7) return false;
  const std::string instantCaption = EffectName(FindEffect(kEffectInstant)) + ":";
  if (log && (flags & 1)) log->push_back({&board, last, false, last->Value, last->Pause, last->Command()});
  if (!(flags & 1)) {
    // The new item is not announced: the current node stays what it was.
    TStrNode::TNotify notify = std::move(board.OnChange);
    board.OnChange = nullptr;
    TStrNode* item = board.AddChild(instantCaption, "");
    board.OnChange = notify;
    item->OnChange = notify;
    item->Type = 1;
    item->Value = kEffectInstant;
    item->Speed = 2;
    item->Align = 1;
    // 65280 is 0xFF00, so its high byte is 255 and its low byte 0.
    item->Pause = 65280;
    item->Strs = 17;
    item->BackColor = 0;
    if (log) log->push_back({&board, item, true, 0, 0, {}});
  } else if (!(flags & 2)) {
    last->Value = kEffectInstant;
    last->SetCaption(instantCaption);
    last->Pause = 65280;
  } else {
    last->Pause = 65280;
  }
  return true;
}

bool TBoardCompiler::RepairAllScripts(std::vector<TRepair>* log) {
  bool changed = false;
  // Only boards directly under an event are repaired; a board nested in another is checked as part
  // of the outer board's items.
  for (int e = 0; e < svc_.Root().Count(); ++e) {
    TStrNode& ev = *svc_.Root().GetChild(e);
    for (int i = 0; i < ev.Count(); ++i) {
      TStrNode& b = *ev.GetChild(i);
      if (b.Command() == BoardCaption() && RepairBoardScript(b, log)) changed = true;
    }
  }
  return changed;
}
