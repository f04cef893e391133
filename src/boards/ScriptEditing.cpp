/*
 * Holds the script editor's operations on the service's tree, apart from the window. It works out
 * the board a node lies in and writes that board's columns and rows into the service (AvailCols,
 * BoardRows, PreviewRows), and it describes a node for display. It also changes nodes; these
 * changes mark the service modified when they alter something, except CancelScrolling, which
 * restores the earlier flag. The effect, speed and pause last chosen for a text item are kept on
 * the service (LastEffect, LastSpeed, LastPause) and seed the next item EditorAddTextItem adds.
 * Scrolling takes calls in order: BeginScrolling finds or makes the block and returns a setup,
 * which FinishScrolling or CancelScrolling then consumes.
 */
#include "boards/ScriptEditing.h"

#include <algorithm>
#include <array>
#include <utility>

#include "boards/MarkedText.h"
#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"

namespace {

// A node outside any board gets 24 units of 8 columns, so 192 columns and 2 rows.
constexpr int kDefaultUnits = 24;
constexpr int kDefaultRows = 2;
constexpr std::uint8_t kEffectScroll = 41, kEffectFromBelow = 9;
// 256 is 1 << 8: the high byte, which DescribeNode reads as Repeats, is 1 and the hundredths byte
// is 0.
constexpr std::int32_t kOneRepeat = 256;      // a block's Pause: one repeat
// 306 = 1 * 256 + 50: seconds byte 1, hundredths byte 50.
constexpr std::int32_t kScrollLinePause = 306;  // 1.50 s

bool IsItem(const TStrNode& n) { return n.Type == 1; }

// BeginScrolling treats a non-empty group made only of such items as an existing scrolling block.
bool IsScrollItem(const TStrNode& n) {
  return IsItem(n) && (n.Value == kEffectScroll || n.Value == kEffectFromBelow);
}

// The effect's name from the table plus a colon; items carry it as their caption, so ChooseEffect
// renews it whenever the effect changes.
std::string Caption(std::int32_t effect) {
  return EffectName(TScriptService::EffectIndex(static_cast<std::uint8_t>(effect))) + ":";
}

// Only spaces and tabs are dropped, and only at the start; trailing blanks stay.
std::string DropLeadingBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// The lines of a memo text: CR LF, LF or CR end a line; a last line without
// an end counts, an empty text has none.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    any = true;
    if (c == '\r' || c == '\n') {
      // CR LF is a single line end, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(std::move(cur));
      cur.clear();
      any = false;
    } else {
      cur += c;
    }
  }
  // any is true only for characters after the last line end, so "a\n" gives just "a" and no empty
  // last line.
  if (any) out.push_back(std::move(cur));
  return out;
}

// Notifies the tree that node is current again (the window's selection
// follows the tree's change notifications).
void Announce(TStrNode* node) {
  if (node && node->OnChange) node->OnChange(node);
}

}  // namespace

// ---------------------------------------------------------------- geometry

int BoardColumns(int board) {
  if (board < 0 || board >= kBoardCount) return 0;
  // Each unit is 8 columns and a side field comes off both ends; e.g. length 24 with side width 4
  // gives 192 - 8 = 184. A negative result becomes 0.
  int cols = TabloLength[board] * 8 - 2 * TabloSofitWidth[board];
  return cols < 0 ? 0 : cols;
}

// The walk starts at node itself, so a board node returns itself.
TStrNode* BoardNodeOf(TStrNode* node) {
  for (TStrNode* n = node; n; n = n->Parent())
    if (n->IsBoard()) return n;
  return nullptr;
}

TBoardGeometry NodeGeometry(const TStrNode* node) {
  TBoardGeometry g;
  g.Units = kDefaultUnits;
  g.Columns = kDefaultUnits * 8;
  g.Rows = kDefaultRows;
  const TStrNode* board = BoardNodeOf(const_cast<TStrNode*>(node));
  // A board whose Value is outside the table leaves every default in place, Board staying -1.
  if (board && board->Value >= 0 && board->Value < kBoardCount) {
    g.Board = board->Value;
    g.Units = TabloLength[g.Board];
    g.Columns = BoardColumns(g.Board);
    g.Rows = TabloHeight[g.Board];
  }
  return g;
}

TBoardGeometry ApplyNodeGeometry(TScriptService& svc, const TStrNode* node) {
  TBoardGeometry g = NodeGeometry(node);
  svc.AvailCols = static_cast<std::uint16_t>(g.Columns);
  svc.BoardRows = static_cast<std::uint8_t>(g.Rows);
  // BoardRows takes the rows unclamped, while PreviewRows is held to 1..15 so it fits the low
  // nibble of Strs.
  svc.PreviewRows = static_cast<std::uint8_t>(std::clamp(g.Rows, 1, 15));
  return g;
}

std::uint8_t NewGroupStrs(TScriptService& svc, const TStrNode* parent) {
  ApplyNodeGeometry(svc, parent);
  // The high nibble 1 means first row 1 and the low nibble is the row count; e.g. a 2-row board
  // gives 18.
  return static_cast<std::uint8_t>(16 + svc.PreviewRows);
}

// ---------------------------------------------------------------- effects

bool EffectWidthLimit(std::int32_t effect) {
  return effect != kEffectRunning && effect != kEffectRunningStop;
}

bool EffectDimmedOnColourBoard(std::uint8_t code) {
  return code == 8 || code == 9 || code == 12 || code == 13 || code == kEffectScroll;
}

std::vector<std::string> EffectListItems(bool colourBoard) {
  std::vector<std::string> items;
  for (int i = 0; i < kEffectCount; ++i) {
    std::string item = EffectListItem(i);
    // The item's first character is its flag; '0' marks it dimmed.
    if (colourBoard && EffectDimmedOnColourBoard(EffectCodes[i])) item[0] = '0';
    items.push_back(std::move(item));
  }
  return items;
}

TItemControls ItemControlsFor(std::int32_t effect, int availCols) {
  TItemControls c;
  switch (effect) {
    case kEffectInstant:
      c.TextLabel = true;
      // The instant effect's editor is twice the usable columns plus 4 pixels; e.g. 192 columns
      // give 388.
      c.TextWidth = 2 * availCols + 4;
      c.DisplayTimeTitle = true;
      c.Speed = false;
      break;
    case kEffectRunning:
      c.DisplayTime = false;
      c.Align = false;
      break;
    case kEffectUnfix:
      // Fields in declaration order: no text, text cleared, then every label, time, row, speed and
      // align control off.
      c = TItemControls{false, true, false, 0, false, false, false, false, false};
      break;
    case kEffectFix:
      c.DisplayTime = false;
      c.Speed = false;
      c.Align = false;
      break;
    default:
      break;
  }
  return c;
}

// ---------------------------------------------------------------- showing

TNodeKind KindOf(const TStrNode& node) {
  // Order matters: root, event, board and block are tested first, Type 2 is an effect, and any
  // other node counts as a text item.
  if (node.IsRootNode()) return TNodeKind::Root;
  if (node.IsEvent()) return TNodeKind::Event;
  if (node.IsBoard()) return TNodeKind::Board;
  if (node.IsBlock()) return TNodeKind::Block;
  if (node.Type == 2) return TNodeKind::Effect;
  return TNodeKind::Item;
}

TNodeView DescribeNode(const TStrNode& node) {
  TNodeView v;
  v.Kind = KindOf(node);
  v.Geometry = NodeGeometry(&node);
  v.Text = node.Text();
  // The low nibble of Strs is the row count; 0 still shows one editor row.
  v.EditorRows = std::max(1, node.Strs & 15);
  if (v.Kind == TNodeKind::Block) {
    v.RepeatPanel = true;
    v.Repeats = (node.Pause >> 8) & 0xFF;
    v.Hundredths = node.Pause & 0xFF;
  }
  // Roots, events, boards, blocks and effect nodes stop here; only text items get the effect,
  // pause and row fields.
  if (v.Kind != TNodeKind::Item) return v;
  const int b = v.Geometry.Board;
  v.Effect = static_cast<std::uint8_t>(node.Value);
  v.EffectIndex = FindEffect(v.Effect);
  // b >= 0 keeps a node outside any board from indexing TabloColor with -1.
  v.EffectItems = EffectListItems(b >= 0 && TabloColor[b]);
  v.WidthLimit = EffectWidthLimit(node.Value);
  v.Seconds = (node.Pause >> 8) & 0xFF;
  v.Hundredths = node.Pause & 0xFF;
  v.Speed = node.Speed;
  // High nibble: first row, 1-based; low nibble: count. E.g. Strs 0x23 gives first 2, count 3, so
  // FirstRow 1 and LastRow 3; a count of 0 makes LastRow equal FirstRow.
  int first = (node.Strs >> 4) & 15;
  int count = node.Strs & 15;
  v.FirstRow = std::max(0, first - 1);
  v.LastRow = std::max(v.FirstRow, v.FirstRow + count - 1);
  v.ShowBackColor = b >= 0 && TabloBgColor[b];
  v.BackColor = node.BackColor;
  v.Align = node.Align;
  v.Controls = ItemControlsFor(node.Value, v.Geometry.Columns);
  return v;
}

// ---------------------------------------------------------------- changes

TStrNode* EditorAddTextItem(TScriptService& svc, TStrNode* current) {
  if (!current || current->IsRootNode() || current->IsEvent()) return nullptr;
  std::uint8_t strs = NewGroupStrs(svc, current);
  // Until an effect is chosen the item takes the table's first one, which is
  // what its caption and the effect list show.
  std::int32_t effect = static_cast<std::int32_t>(svc.LastEffect);
  // A value above 255 would pass FindEffect once the cast wraps it, so it is refused on its own;
  // either failure falls back to the table's first effect.
  if (FindEffect(static_cast<std::uint8_t>(effect)) < 0 || effect > 255) effect = EffectCodes[0];
  TStrNode* item = current->AddChild(Caption(effect), "");
  if (!item) return nullptr;
  item->Strs = strs;
  item->Type = 1;
  item->Value = effect;
  // LastSpeed is capped at 4 and only the low 16 bits of LastPause are used.
  item->Speed = static_cast<std::int32_t>(std::min<std::uint32_t>(svc.LastSpeed, kSpeedCount - 1));
  item->Pause = static_cast<std::int32_t>(svc.LastPause & 0xFFFF);
  item->Align = 0;
  svc.SetModified(true);
  Announce(item);
  return item;
}

TStrNode* EditorAddBlock(TScriptService& svc, TStrNode* current) {
  if (!current || current->IsRootNode() || current->IsEvent()) return nullptr;
  std::uint8_t strs = NewGroupStrs(svc, current);
  TStrNode* block = current->AddChild(BlockCaption(), "");
  if (!block) return nullptr;
  block->Type = 0;
  // One repeat, no hundredths.
  block->Pause = kOneRepeat;
  block->Strs = strs;
  svc.SetModified(true);
  Announce(block);
  return block;
}

TStrNode* EditorDelete(TScriptService& svc, TStrNode* current) {
  if (!current) return nullptr;
  // A board or an event is never deleted alone: the whole script is made
  // anew, as the events and boards follow the board options.
  if (current->IsBoard() || current->IsEvent() || current->IsRootNode()) {
    // The rebuilt script replaces the tree, so the root is announced and returned as current.
    svc.CreateDefaultScript();
    svc.SetModified(true);
    Announce(&svc.Root());
    return &svc.Root();
  }
  // The parent is taken before the node is deleted; the child at the parent's SelIndex becomes
  // current, or the parent itself when there is none.
  TStrNode* parent = current->Parent();
  current->Delete();
  svc.SetModified(true);
  if (!parent) return &svc.Root();
  TStrNode* next = parent->GetChild(parent->SelIndex);
  return next ? next : parent;
}

bool ChooseEffect(TScriptService& svc, TStrNode& node, int index) {
  if (!IsItem(node) || index < 0 || index >= kEffectCount) return false;
  std::uint8_t code = EffectCodes[index];
  // LastEffect follows the choice even when the item already has it, so the next added item uses
  // it.
  svc.LastEffect = code;
  if (node.Value == code) return false;
  node.Value = code;
  node.SetCaption(Caption(code));
  // The unfix effect has no text, matching its ClearText control.
  if (code == kEffectUnfix && !node.Text().empty()) node.SetText("");
  svc.SetModified(true);
  return true;
}

void ChooseSpeed(TScriptService& svc, TStrNode& node, int speed) {
  speed = std::clamp(speed, 0, kSpeedCount - 1);
  // Only text items remember the speed; other nodes still take it.
  if (IsItem(node)) svc.LastSpeed = static_cast<std::uint32_t>(speed);
  if (node.Speed == speed) return;
  node.Speed = speed;
  svc.SetModified(true);
}

void ChooseAlign(TScriptService& svc, TStrNode& node, int align) {
  align = std::clamp(align, 0, 2);
  if (node.Align == align) return;
  node.Align = static_cast<std::uint8_t>(align);
  svc.SetModified(true);
}

TRowsChoice ChooseRows(int first, int last, bool firstChosen) {
  TRowsChoice r;
  // Rows are held to 0..14 so first + 1 fits 1..15 in the high nibble and the count stays at most
  // 15.
  r.First = std::clamp(first, 0, 14);
  r.Last = std::clamp(last, 0, 14);
  // The list just chosen wins; e.g. first 5, last 2, first chosen: Last becomes 5 and Strs = 6 *
  // 16 + 1 = 97.
  if (r.First > r.Last) {
    if (firstChosen)
      r.Last = r.First;
    else
      r.First = r.Last;
  }
  r.Strs = static_cast<std::uint8_t>((r.First + 1) * 16 + (r.Last - r.First + 1));
  return r;
}

void ApplyRows(TScriptService& svc, TStrNode& node, const TRowsChoice& rows) {
  if (node.Strs == rows.Strs) return;
  node.Strs = rows.Strs;
  svc.SetModified(true);
}

namespace {
void SetPauseByte(TScriptService& svc, TStrNode& node, int value, int shift) {
  value = std::clamp(value, 0, 255);
  // Clears the byte at shift and puts value there; e.g. Pause 0x0132 with seconds 3 gives 0x0332.
  std::int32_t pause = (node.Pause & ~(0xFF << shift)) | (value << shift);
  if (IsItem(node)) svc.LastPause = static_cast<std::uint32_t>(pause & 0xFFFF);
  if (node.Pause == pause) return;
  node.Pause = pause;
  svc.SetModified(true);
}
}  // namespace

void SetPauseSeconds(TScriptService& svc, TStrNode& node, int seconds) {
  SetPauseByte(svc, node, seconds, 8);
}

void SetPauseHundredths(TScriptService& svc, TStrNode& node, int hundredths) {
  // Hundredths are capped at 99 before the byte clamp, so they never exceed 99.
  SetPauseByte(svc, node, std::min(hundredths, 99), 0);
}

// ---------------------------------------------------------------- number fields

TFieldNumber CheckFieldNumber(std::string_view text, int min, int max, int* value) {
  if (text.empty()) return TFieldNumber::Empty;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return TFieldNumber::NotDigits;
    // v stops at max + 1, so a long digit string cannot overflow and any number past max reads as
    // max + 1; e.g. "99999" with max 255 gives High.
    v = std::min<long long>(v * 10 + (c - '0'), static_cast<long long>(max) + 1);
  }
  if (v > max) return TFieldNumber::High;
  if (v < min) return TFieldNumber::Low;
  if (value) *value = static_cast<int>(v);
  return TFieldNumber::Ok;
}

// ---------------------------------------------------------------- block parameters

std::optional<TBlockParams> BlockParamsFor(TStrNode* current) {
  if (!current) return std::nullopt;
  // A board or block is its own group; any other node uses its parent, which must itself be a
  // board or block.
  TStrNode* group = current->IsBoard() || current->IsBlock() ? current : current->Parent();
  if (!group || !(group->IsBoard() || group->IsBlock())) return std::nullopt;
  TBlockParams p;
  p.Group = group;
  // The current item counts only as a direct child of the group; otherwise the loop stops at the
  // group's first text item.
  const TStrNode* from = IsItem(*current) && current->Parent() == group ? current : nullptr;
  for (int i = 0; !from && i < group->Count(); ++i)
    if (IsItem(*group->GetChild(i))) from = group->GetChild(i);
  // With no text item the dialog starts from TBlockParams' defaults: speed 2, no pause.
  if (from) {
    p.Speed = std::clamp(from->Speed, 0, kSpeedCount - 1);
    p.Seconds = (from->Pause >> 8) & 0xFF;
    p.Hundredths = std::min(from->Pause & 0xFF, 99);
  }
  return p;
}

int ApplyBlockParams(TScriptService& svc, const TBlockParams& params) {
  if (!params.Group) return 0;
  int changed = 0;
  // E.g. 2 seconds and 50 hundredths give 2 * 256 + 50 = 562.
  std::int32_t pause = (std::clamp(params.Seconds, 0, 255) << 8) | std::clamp(params.Hundredths, 0, 99);
  std::int32_t speed = std::clamp(params.Speed, 0, kSpeedCount - 1);
  for (int i = 0; i < params.Group->Count(); ++i) {
    TStrNode& c = *params.Group->GetChild(i);
    // Only direct children that are text items change; nested blocks and their items keep theirs.
    if (!IsItem(c)) continue;
    if (c.Speed == speed && c.Pause == pause) continue;
    c.Speed = speed;
    c.Pause = pause;
    ++changed;
  }
  if (changed) svc.SetModified(true);
  return changed;
}

// ---------------------------------------------------------------- scrolling

std::uint8_t ScrollLineRows(int boardRows, int fontHeight) {
  if (boardRows != 2) return 50;
  return fontHeight == 8 ? 33 : 18;
}

int ScrollMemoWidth(int columns, int fontWidth) {
  if (fontWidth <= 0) fontWidth = 1;
  // The division comes first; e.g. 192 columns and a font 6 wide give 32 * 13 + 23 = 439. A width
  // of 0 or less counts as 1.
  return columns / fontWidth * 13 + 23;
}

TStrNode* AddScrollLine(TScriptService& svc, TStrNode* parent, std::string_view line,
                        bool scrolling, int font, std::uint8_t strs, int speed) {
  if (!parent) return nullptr;
  std::string shown = DropLeadingBlanks(line);
  std::uint8_t effect = scrolling ? kEffectScroll : kEffectFromBelow;
  TStrNode* item = parent->AddChild(Caption(effect), "");
  if (!item) return nullptr;
  item->Type = 1;
  item->Value = effect;
  item->Strs = strs;
  item->Speed = std::clamp(speed, 0, kSpeedCount - 1);
  item->Align = 1;
  // A line that is empty after dropping its blanks gets no pause.
  item->Pause = shown.empty() ? 0 : kScrollLinePause;
  // The font is written as a three-digit "/F" code, e.g. font 5 gives "/F005", before the
  // converted line.
  item->SetText("/F" + IntToStrZero(font, 3) + TScriptService::EditorTextToScript(shown));
  svc.SetModified(true);
  return item;
}

std::optional<TScrollingSetup> BeginScrolling(TScriptService& svc, TStrNode* current,
                                              int currentFont) {
  if (!current || current->IsRootNode() || current->IsEvent()) return std::nullopt;
  TScrollingSetup s;
  s.Previous = current;
  // Recorded before a block may be made, so CancelScrolling can restore it.
  s.WasModified = svc.Modified;
  TStrNode* group = current->IsBlock() ? current : current->Parent();
  // An empty group is not an existing scrolling block, so a new block is made.
  bool existing = group && group->Count() > 0;
  for (int i = 0; existing && i < group->Count(); ++i)
    if (!IsScrollItem(*group->GetChild(i))) existing = false;
  s.Font = currentFont & 63;
  if (existing) {
    s.Existing = true;
    s.Group = group;
    for (int i = 0; i < group->Count(); ++i) {
      if (i > 0) s.Text += "\r\n";
      // Each item's text is made plain without leading blanks and joined by CR LF, which Lines
      // splits back in FinishScrolling.
      s.Text += DropLeadingBlanks(TextToPlain(group->GetChild(i)->Text(), false));
    }
    // A nonzero result from the first item takes precedence over the editor's font.
    if (std::uint8_t f = group->GetChild(0)->FindOtherFont(svc.FontOrder[4])) s.Font = f;
    // The last item's effect picks the kind: 41 gives 0, anything else 1.
    s.Kind = group->GetChild(group->Count() - 1)->Value == kEffectScroll ? 0 : 1;
  } else {
    std::uint8_t strs = NewGroupStrs(svc, current);
    TStrNode* block = current->AddChild(BlockCaption(), "");
    if (!block) return std::nullopt;
    block->Type = 0;
    block->Pause = kOneRepeat;
    block->Strs = strs;
    block->Value = 0;
    s.Group = block;
    s.MadeBlock = true;
    svc.SetModified(true);
  }
  // The group's geometry is applied so its usable width and the font check use its board.
  TBoardGeometry g = ApplyNodeGeometry(svc, s.Group);
  s.BoardRows = g.Rows;
  s.Columns = svc.AvailableWidth(*s.Group);
  for (int i = 0; i < svc.FontsLib.Count(); ++i)
    s.FontEnabled.push_back(svc.FontsLib.Fonts().GetItem(i).GetHeight() <= 8 * g.Rows);
  return s;
}

void FinishScrolling(TScriptService& svc, const TScrollingSetup& setup, std::string_view text,
                     int font, int speed) {
  TStrNode* group = setup.Group;
  if (!group) return;
  while (group->Count() > 0) group->GetChild(group->Count() - 1)->Delete();
  const TMyFont& f = svc.FontsLib.GetFont(static_cast<std::uint16_t>(font & 63));
  std::uint8_t rows = ScrollLineRows(setup.BoardRows, f.GetHeight());
  for (const std::string& line : Lines(text))
    AddScrollLine(svc, group, line, false, font & 63, rows, speed);
  svc.SetModified(true);
  Announce(group);
}

TStrNode* CancelScrolling(TScriptService& svc, const TScrollingSetup& setup) {
  // Only a block BeginScrolling made is removed; an existing group stays as it was.
  if (setup.MadeBlock && setup.Group) {
    setup.Group->Delete();
    svc.SetModified(setup.WasModified);
    Announce(setup.Previous);
  }
  return setup.Previous;
}

// ---------------------------------------------------------------- preview

std::string PreviewFontMap(const std::vector<std::uint8_t>& usedFonts) {
  return std::string(usedFonts.begin(), usedFonts.end());
}

TPreviewProgram PreviewProgram(TScriptService& svc, TStrNode* node, const std::string& folder) {
  TPreviewProgram p;
  if (!node || node->IsRootNode() || node->IsEvent()) return p;
  if (node->Type == 2) {
    p.Step = TPreviewStep::NotABoard;
    return p;
  }
  if (node->IsBoard()) svc.Compiler().RepairBoardScript(*node);
  // The identity font map lets the preview compile the font codes as they stand.
  svc.SetIdentityFontMap();
  ApplyNodeGeometry(svc, node);
  svc.CompileNode(*node, true, p.Program);
  p.FontMap = PreviewFontMap(svc.UsedFonts);
  p.Step = TPreviewStep::Started;
  // A failed write leaves the compiled program in p.Program and the reason in p.Error.
  if (!fsys::WriteFileAtomic(fsys::Join(folder, "StrEd.tst"), p.Program, &p.Error))
    p.Step = TPreviewStep::WriteFailed;
  return p;
}

// ---------------------------------------------------------------- save prompt

bool ConfirmDiscard(bool modified, bool& saveConfirmed, const std::function<TSaveAnswer()>& ask,
                    const std::function<bool()>& save) {
  saveConfirmed = false;
  if (!modified) return true;
  switch (ask()) {
    // Yes goes on only when save reports the file written.
    case TSaveAnswer::Yes: saveConfirmed = save(); break;
    case TSaveAnswer::No: saveConfirmed = true; break;
    case TSaveAnswer::Cancel: break;
  }
  return saveConfirmed;
}

TCloseDecision DecideClose(bool modified, const std::function<TSaveAnswer()>& ask) {
  TCloseDecision d;
  if (!modified) return d;
  switch (ask()) {
    // Yes keeps the defaults: the editor closes and the tree is taken.
    case TSaveAnswer::Yes: break;
    case TSaveAnswer::No: d.Ok = false; break;
    case TSaveAnswer::Cancel: d.Close = false; d.Ok = false; break;
  }
  return d;
}
