// The script editor's operations on the service's tree, without the window:
// adding items and blocks, deleting, the effect, row, pause and speed
// choices, the block parameters, the scrolling block, what the window shows
// for a node, and the preview step. The window fills its controls from
// these answers and calls these changes; every change of the tree marks the
// service modified.
//
// Node kinds are told as the tree tells them (StrNode.h); a node of Type 2
// is an effect node, which only the preview treats apart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/Constants.h"
#include "boards/StrNode.h"

class TScriptService;

constexpr int kSpeedCount = 5;  // "Очень медленно" .. "Очень быстро"
constexpr std::uint8_t kDefaultSpeed = 2;  // "Нормально"

// ---- geometry ----
// The board the editor shows for a node: a node inside a board takes that
// board's usable columns and rows; any other node a board 24 units wide and
// 2 rows high.
struct TBoardGeometry {
  int Board = -1;      // board index, -1 when the node lies in no board
  int Units = 24;      // preview width in units of 8 columns
  int Columns = 192;   // usable columns (the board less its side fields)
  int Rows = 2;        // rows of 8 dots
};
// The usable columns of board b: its length less both side fields.
int BoardColumns(int board);
TBoardGeometry NodeGeometry(const TStrNode* node);
// The board node a node lies in (itself when it is one), or nullptr.
TStrNode* BoardNodeOf(TStrNode* node);
// Sets the service's AvailCols, BoardRows and PreviewRows to the node's
// board, as selecting the node in the editor does.
TBoardGeometry ApplyNodeGeometry(TScriptService& svc, const TStrNode* node);
// Strs of a new program block or text item under parent: 16 (first row 1)
// plus the rows of parent's board. Applies the geometry of parent.
std::uint8_t NewGroupStrs(TScriptService& svc, const TStrNode* parent);

// ---- effects ----
// The width limit of the text editor: on unless the effect runs (5, 51).
bool EffectWidthLimit(std::int32_t effect);
// Effects that cannot be chosen on a board with colours: 8, 9, 12, 13, 41.
bool EffectDimmedOnColourBoard(std::uint8_t code);
// The 14 items of the effect list ("1" or "0" and the name), the five
// effects above dimmed on a colour board.
std::vector<std::string> EffectListItems(bool colourBoard);

// Which item controls an effect shows.
struct TItemControls {
  bool Text = true;
  bool ClearText = false;  // the effect has no text: the item's text is cleared
  bool TextLabel = false;  // "Текст: " before the editor
  int TextWidth = 0;       // pixels of the editor; 0 the window's own width
  bool DisplayTime = true;
  bool DisplayTimeTitle = false;  // titled "Время отображения"
  bool Rows = true;
  bool Speed = true;
  bool Align = true;
  friend bool operator==(const TItemControls&, const TItemControls&) = default;
};
TItemControls ItemControlsFor(std::int32_t effect, int availCols);

// ---- showing a node ----
enum class TNodeKind { Root, Event, Board, Block, Item, Effect };
TNodeKind KindOf(const TStrNode& node);

// What the window shows for the current node.
struct TNodeView {
  TNodeKind Kind = TNodeKind::Root;
  TBoardGeometry Geometry;
  std::string Text;          // the editor's text
  int EditorRows = 1;        // rows of the text editor (the low nibble of Strs, at least 1)
  bool RepeatPanel = false;  // a block: "Число повторений блока"
  int Repeats = 0;           // a block: Pause shr 8
  // Text items:
  std::uint8_t Effect = 0;   // the code as stored
  int EffectIndex = -1;      // its place in the table; -1 when it is not there
  std::vector<std::string> EffectItems;
  bool WidthLimit = true;
  int Seconds = 0, Hundredths = 0;
  int Speed = 0;
  int FirstRow = 0, LastRow = 0;  // 0-based entries of the row lists
  bool ShowBackColor = false;     // the board has background colours
  std::uint8_t BackColor = 0;
  int Align = 0;
  TItemControls Controls;
};
TNodeView DescribeNode(const TStrNode& node);

// ---- changes ----
// "Добавить текст": on a board, block or item (not on an event or the root)
// adds a text item from the last choices; returns it, or nullptr.
TStrNode* EditorAddTextItem(TScriptService& svc, TStrNode* current);
// "Добавить блок": on a board, block or item (not on an event or the root,
// which holds only events) adds a program block; returns it, or nullptr.
TStrNode* EditorAddBlock(TScriptService& svc, TStrNode* current);
// "Удалить выделенный элемент": a board passes to its event, an event to the
// root, and the root is rebuilt as the default script; an item or block is
// deleted. Returns the node that becomes current.
TStrNode* EditorDelete(TScriptService& svc, TStrNode* current);

// The effect chosen for a text item (index into the table). Nothing for
// other nodes or an index outside the table; returns whether it changed.
bool ChooseEffect(TScriptService& svc, TStrNode& node, int index);
// The speed (0..4) of a node; a text item's also becomes LastSpeed.
void ChooseSpeed(TScriptService& svc, TStrNode& node, int speed);
void ChooseAlign(TScriptService& svc, TStrNode& node, int align);

// The row lists: first and last 0-based, the one just chosen wins; the other
// follows so that first <= last. Strs := (first + 1) * 16 + last - first + 1.
struct TRowsChoice {
  int First = 0, Last = 0;
  std::uint8_t Strs = 0;
  int Count() const { return Last - First + 1; }
};
TRowsChoice ChooseRows(int first, int last, bool firstChosen);
void ApplyRows(TScriptService& svc, TStrNode& node, const TRowsChoice& rows);

// The halves of Pause: seconds (bits 8..15; a block's repeat count) and
// hundredths (bits 0..7). A text item's pause also becomes LastPause.
void SetPauseSeconds(TScriptService& svc, TStrNode& node, int seconds);
void SetPauseHundredths(TScriptService& svc, TStrNode& node, int hundredths);

// ---- number fields ----
// What a field of whole numbers min..max (min >= 0) makes of its text:
// Empty, Ok (value set), Low (digits below min: more may still come), High
// (past max), or NotDigits (anything but the digits 0..9).
enum class TFieldNumber { Empty, Ok, Low, High, NotDigits };
TFieldNumber CheckFieldNumber(std::string_view text, int min, int max, int* value = nullptr);

// ---- block parameters ----
struct TBlockParams {
  TStrNode* Group = nullptr;  // the block or board whose items change
  int Speed = kDefaultSpeed;
  int Seconds = 0, Hundredths = 0;
};
// The block or board of the current node (an item's enclosing one) and the
// values the dialog starts from: the current item's, else the first text
// item directly in the group's; nothing on the root or an event.
std::optional<TBlockParams> BlockParamsFor(TStrNode* current);
// Every text item directly in the group takes the speed and pause; nested
// blocks keep their repeat counts. Returns the number of items changed.
int ApplyBlockParams(TScriptService& svc, const TBlockParams& params);

// ---- scrolling block ----
struct TScrollingSetup {
  TStrNode* Group = nullptr;     // the block whose items are the lines
  TStrNode* Previous = nullptr;  // the node current before
  bool MadeBlock = false;        // the block is new (Cancel deletes it)
  bool WasModified = false;      // the service's Modified before the block was made
  bool Existing = false;         // the group already was a scrolling block
  std::string Text;              // the dialog's lines, joined by CR LF
  int Font = 0;                  // preselected library font
  int Kind = 1;                  // 0 "Двухстрочный", 1 "В нижней строке"
  int Columns = 0;               // the group's usable width
  int BoardRows = 2;
  std::vector<bool> FontEnabled;  // per library font: fits the board's height
};
// "Добавить/изменить скроллинг": nothing on the root or an event. A group
// of only effect 41 / 9 items is an existing scrolling block; otherwise a
// new block is added at the current node. currentFont: the editor's font.
std::optional<TScrollingSetup> BeginScrolling(TScriptService& svc, TStrNode* current,
                                              int currentFont);
// OK: the group's items are replaced by one effect-9 item per line of text.
void FinishScrolling(TScriptService& svc, const TScrollingSetup& setup, std::string_view text,
                     int font, int speed);
// Cancel: a block made by BeginScrolling goes again; returns the node that
// becomes current.
TStrNode* CancelScrolling(TScriptService& svc, const TScrollingSetup& setup);
// One line as an item under (or after) parent: leading blanks dropped, the
// text "/F" + font in three digits + the line, effect 41 or 9, Align 1,
// Pause 1.50 s (0 for an empty line).
TStrNode* AddScrollLine(TScriptService& svc, TStrNode* parent, std::string_view line,
                        bool scrolling, int font, std::uint8_t strs, int speed);
// The rows byte of a scrolling line: 50 on a board that has not 2 rows,
// else 33 for a font 8 dots high and 18 for a taller one.
std::uint8_t ScrollLineRows(int boardRows, int fontHeight);
// The memo's width in pixels: about 13 pixels a character of the font.
int ScrollMemoWidth(int columns, int fontWidth);

// ---- preview ----
enum class TPreviewStep { Nothing, NotABoard, Started, WriteFailed };
struct TPreviewProgram {
  TPreviewStep Step = TPreviewStep::Nothing;
  std::string Program;  // the compiled program
  std::string FontMap;  // the preview's font map: the used-font list
  std::string Error;    // why "StrEd.tst" could not be written
};
// Compiles the node as a whole program (a board repaired first) and writes
// the program to "StrEd.tst" in folder (crash-safe). Nothing on the root or
// an event; NotABoard on an effect node.
TPreviewProgram PreviewProgram(TScriptService& svc, TStrNode* node, const std::string& folder);
// The preview's font map of a used-font list: program font i is byte i.
std::string PreviewFontMap(const std::vector<std::uint8_t>& usedFonts);

// ---- the save prompt ----
enum class TSaveAnswer { Yes, No, Cancel };
// Before a file is opened over the edits: without changes it goes on; else
// the prompt asks: Yes saves (and goes on only when the file was written),
// No discards, Cancel stops. saveConfirmed is cleared first and set only by
// a written file or by No.
bool ConfirmDiscard(bool modified, bool& saveConfirmed, const std::function<TSaveAnswer()>& ask,
                    const std::function<bool()>& save);
// Closing the editor: Close says whether it closes, Ok whether the edited
// tree is taken (Yes, or no changes) rather than dropped (No).
struct TCloseDecision {
  bool Close = true;
  bool Ok = true;
};
TCloseDecision DecideClose(bool modified, const std::function<TSaveAnswer()>& ask);
