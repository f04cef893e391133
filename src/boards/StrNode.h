// The board script tree: one TStrNode per node, four levels under one root:
// events, boards, program blocks (which nest) and text items. The same tree
// is shown by the script editor, read from and written to script documents,
// and walked by the board program compiler.
//
// Node kinds are told by the caption (Command):
//   root           "Название остановки"   no parent
//   event          "Событие:"              under the root
//   board          "Табло:"                under an event
//   program block  "Программный блок:"    under a board or a block
//   text item      effect name + ":"       under a board or a block (Type 1)
// Every other caption counts as an item caption.
//
// Moves keep the levels: the root holds only events, an event only boards,
// an event never sits anywhere but under the root, and a node never moves
// into its own subtree. Refused moves change nothing.
//
// The text form (for the clipboard format "CF_STR_NODE", and for copying
// subtrees) is produced by ToText and pasted by Paste; the clipboard itself
// is the caller's: copying puts ToText() with a terminating zero on the
// clipboard under "CF_STR_NODE" and as plain text, pasting hands the
// clipboard's "CF_STR_NODE" data to Paste.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFontsLib;

// The registered clipboard format of the text form.
inline constexpr const char* kStrNodeClipboardFormat = "CF_STR_NODE";

// The captions of the group kinds (code page 1251).
const std::string& RootCaption();   // "Название остановки"
const std::string& EventCaption();  // "Событие:"
const std::string& BoardCaption();  // "Табло:"
const std::string& BlockCaption();  // "Программный блок:"
// The text an expanded empty group shows.
std::string EmptyGroupText();  // "(---пусто---)", translated

class TStrNode {
 public:
  // Called after a change with the node that should become current.
  using TNotify = std::function<void(TStrNode* sender)>;

  TStrNode() = default;
  TStrNode(const TStrNode&) = delete;
  TStrNode& operator=(const TStrNode&) = delete;
  ~TStrNode();

  // A root node: caption "Название остановки", expanded.
  static std::unique_ptr<TStrNode> CreateRoot();

  // Fields the tree's owners fill in.
  std::int32_t Type = 0;   // 0 group, 1 text item, 2 effect
  std::int32_t Value = 0;  // item: effect code; board: board index; block, root: 16
  std::int32_t Speed = 0;  // item: effect speed 0..4; board: board height value
  std::int32_t Pause = 0;  // item: display time (seconds << 8 | hundredths);
                           // block, root: repeat count << 8; event: event number
  std::uint8_t Strs = 0;   // rows: first row (1-based) << 4 | row count; 0 = none
  std::uint8_t BackColor = 0;  // item: background palette index
  std::uint8_t Align = 0;      // item: 0 left, 1 centre, 2 right
  bool Expanded = false;
  std::int32_t SelIndex = -1;  // the child that becomes current after a removal
  TNotify OnChange;

  const std::string& Text() const { return text_; }
  const std::string& Command() const { return command_; }
  std::uint32_t Data() const { return data_; }
  TStrNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }

  bool IsRootNode() const;  // no parent, or the root caption
  bool IsEvent() const;
  bool IsBoard() const;
  bool IsBlock() const;
  // One of the four group captions.
  bool IsGroup() const;

  // The child at index; nullptr outside 0..Count-1.
  TStrNode* GetChild(int index) const;
  // The index of a child; -1 when absent.
  int IndexOf(const TStrNode* node) const;
  // False when node is this node or one of its ancestors.
  bool IsNotAncestor(const TStrNode* node) const;
  // Whether node may stand directly under this node (the level rules above).
  bool CanHold(const TStrNode* node) const;
  // The first "/F" font number in Text that differs from fontNumber; 0 when
  // there is none.
  std::uint8_t FindOtherFont(int fontNumber) const;

  // Changes; each ends with OnChange.
  void SetText(std::string_view s);
  void SetCaption(std::string_view s);
  void ToggleExpanded();
  void SetData(std::uint32_t v) { data_ = v; }  // no notification

  // Adds a node with that caption and text. On a group (except an event
  // added below an event or board level) it becomes the last child; on an
  // item, or for an event added below the root level, it goes into the
  // parent just after this node. Returns the new node; nullptr when there is
  // nowhere to add it (an item without a parent).
  TStrNode* AddChild(std::string_view kind, std::string_view text);
  // Removes this node from its parent and frees it; the parent's child at
  // its SelIndex (or the parent) is notified. On the root: frees every
  // child and sets the text to "----". `this` is gone afterwards.
  void Delete();
  // Takes child out (SelIndex := its index, or the new last index when it
  // was the last) and hands it back; nullptr when it is not a child.
  std::unique_ptr<TStrNode> RemoveChild(TStrNode* child);
  // Puts node just before or after child (at the end when child is absent)
  // and makes this node its parent.
  void InsertBefore(std::unique_ptr<TStrNode> node, const TStrNode* child);
  void InsertAfter(std::unique_ptr<TStrNode> node, const TStrNode* child);

  // Moves a node of the tree (one with a parent). Each returns whether it
  // moved; refused: node is this node or an ancestor of it, or the levels
  // would not hold.
  bool AppendNode(TStrNode* node);  // as this node's last child
  bool MoveAfter(TStrNode* node);   // just after this node (on the root: AppendNode)
  bool MoveBefore(TStrNode* node);  // just before this node

  // The text form of this node and its subtree.
  std::string ToText() const;
  // Pastes a text form into this node; with notify this node is notified
  // afterwards. False when the text is refused (an item, program block or
  // board pasted into an event or the root; any event; a whole script) or
  // broken; a broken text is reported ("Something wrong") and changes
  // nothing. A board pasted into a board, block or item is merged: its
  // content is pasted into the target, which keeps its own fields.
  bool Paste(std::string_view data, bool notify);

  // Measures for the tree control.
  // Largest (font height + 1) over the "/F" fonts of Text, at least 9.
  int LineHeight(const TFontsLib& fonts) const;
  // Width in dots of Text in its fonts (font 0 at the start).
  int LineWidth(const TFontsLib& fonts) const;
  int TotalHeight(const TFontsLib& fonts) const;
  // textWidth measures a caption in the canvas font.
  int TotalWidth(const TFontsLib& fonts, const std::function<int(const std::string&)>& textWidth) const;

 // The parsed text form of one node (used inside Paste).
  struct TParsed;

 private:
  void Notify(TStrNode* sender) {
    if (OnChange) OnChange(sender);
  }
  TStrNode* Append(std::unique_ptr<TStrNode> node);
  bool PasteParsed(const TParsed& p, bool topLevel, TStrNode*& anchor);

  std::string text_;
  std::string command_;
  std::uint32_t data_ = 0;
  TStrNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TStrNode>> children_;
};
