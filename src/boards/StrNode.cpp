/*
 * Keeps a tree of script nodes: the root, events, boards and program blocks are groups, recognised
 * only by their caption text, and any other node is an item. Each node owns its children through
 * unique_ptr and points back to its parent. Edits report through Notify, and new nodes copy the
 * OnChange callback of their holder. ToText writes a subtree in a text form; Paste reads that form
 * whole, checks it, and then inserts it under the nesting rules. The measure methods give a node's
 * drawn size from the font tags in its text.
 */
#include "boards/StrNode.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "boards/Constants.h"
#include "boards/MarkedText.h"
#include "boards/MyFont.h"
#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/Values.h"
#include "model/Tr.h"

// Group kinds are told apart only by comparing command_ with these captions, so a changed caption
// changes which stored nodes count as groups.
const std::string& RootCaption() {
  static const std::string s = "Название остановки"_cp;
  return s;
}
const std::string& EventCaption() {
  static const std::string s = "Событие:"_cp;
  return s;
}
const std::string& BoardCaption() {
  static const std::string s = "Табло:"_cp;
  return s;
}
const std::string& BlockCaption() {
  static const std::string s = "Программный блок:"_cp;
  return s;
}
std::string EmptyGroupText() { return Tr("(---пусто---)"); }

TStrNode::~TStrNode() = default;

std::unique_ptr<TStrNode> TStrNode::CreateRoot() {
  auto root = std::make_unique<TStrNode>();
  root->command_ = RootCaption();
  root->Expanded = true;
  return root;
}

// A parentless node counts as root whatever its caption, and a node with the root caption counts
// as root even when attached.
bool TStrNode::IsRootNode() const { return parent_ == nullptr || command_ == RootCaption(); }
bool TStrNode::IsEvent() const { return command_ == EventCaption(); }
bool TStrNode::IsBoard() const { return command_ == BoardCaption(); }
bool TStrNode::IsBlock() const { return command_ == BlockCaption(); }
bool TStrNode::IsGroup() const {
  // This tests the root caption itself rather than IsRootNode, so a detached item is not taken for
  // a group.
  return command_ == RootCaption() || IsEvent() || IsBoard() || IsBlock();
}

TStrNode* TStrNode::GetChild(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[index].get();
}

int TStrNode::IndexOf(const TStrNode* node) const {
  if (!node) return -1;
  for (int i = 0; i < Count(); ++i)
    if (children_[i].get() == node) return i;
  return -1;
}

// Walks from this node up to the top and returns false if node is this node or one of its
// ancestors, which keeps a node from moving into its own subtree.
bool TStrNode::IsNotAncestor(const TStrNode* node) const {
  for (const TStrNode* p = this; p; p = p->parent_)
    if (p == node) return false;
  return true;
}

// The nesting rules are these. Nothing may hold a node with the root caption, and the root holds
// only events. Events may sit only in the root and hold only boards. Boards and blocks hold any
// other node, and items hold nothing. For example, a block offered to an event is refused.
bool TStrNode::CanHold(const TStrNode* node) const {
  if (!node || node->command_ == RootCaption()) return false;
  if (IsRootNode()) return node->IsEvent();
  if (node->IsEvent()) return false;
  if (IsEvent()) return node->IsBoard();
  return IsGroup();
}

// Font 0 is returned both for a font 0 tag and when no other font is found, so the two cannot be
// told apart.
std::uint8_t TStrNode::FindOtherFont(int fontNumber) const {
  for (const auto& t : ParseMarkup(text_))
    if (t.Kind == TMarkupKind::Font && t.Value != fontNumber) return static_cast<std::uint8_t>(t.Value);
  return 0;
}

void TStrNode::SetText(std::string_view s) {
  text_ = std::string(s);
  Notify(this);
}

void TStrNode::SetCaption(std::string_view s) {
  command_ = std::string(s);
  Notify(this);
}

void TStrNode::ToggleExpanded() {
  Expanded = !Expanded;
  Notify(this);
}

// Takes ownership and sets the parent, but copies no OnChange and notifies nothing; callers do
// both.
TStrNode* TStrNode::Append(std::unique_ptr<TStrNode> node) {
  node->parent_ = this;
  children_.push_back(std::move(node));
  return children_.back().get();
}

TStrNode* TStrNode::AddChild(std::string_view kind, std::string_view text) {
  auto node = std::make_unique<TStrNode>();
  node->command_ = std::string(kind);
  node->text_ = std::string(text);
  // An event added to anything but the root is not taken as a child. For example, adding an event
  // to an event goes after that event in the root.
  const bool eventBelowRoot = !IsRootNode() && kind == EventCaption();
  if (IsGroup() && !eventBelowRoot) {
    Expanded = true;
    node->OnChange = OnChange;
    TStrNode* added = Append(std::move(node));
    Notify(added);
    return added;
  }
  // A detached item has nowhere to put a sibling, so nothing is added.
  if (!parent_) return nullptr;
  parent_->Expanded = true;
  node->OnChange = parent_->OnChange;
  TStrNode* added = node.get();
  parent_->InsertAfter(std::move(node), this);
  Notify(added);
  return added;
}

// A parentless node cannot remove itself, so it is emptied and its text set to "----" instead.
void TStrNode::Delete() {
  if (!parent_) {
    children_.clear();
    text_ = "----";
    Notify(this);
    return;
  }
  TStrNode* parent = parent_;
  // Parent and callback are copied first, because self.reset destroys this node and no member may
  // be read after it.
  TNotify notify = OnChange;
  std::unique_ptr<TStrNode> self = parent->RemoveChild(this);
  // The sender is the child RemoveChild left selected, or the parent when no child remains.
  TStrNode* sender = parent->SelIndex >= 0 ? parent->GetChild(parent->SelIndex) : parent;
  self.reset();  // this node is gone from here on
  if (notify) notify(sender);
}

std::unique_ptr<TStrNode> TStrNode::RemoveChild(TStrNode* child) {
  int i = IndexOf(child);
  if (i < 0) return nullptr;
  std::unique_ptr<TStrNode> owned = std::move(children_[i]);
  children_.erase(children_.begin() + i);
  // The selection keeps the removed child's index, so the next sibling is selected, or the new
  // last one when the last child went; with no children left it is -1.
  SelIndex = i < Count() ? i : Count() - 1;
  owned->parent_ = nullptr;
  return owned;
}

// A child that is not found puts the node at the end.
void TStrNode::InsertBefore(std::unique_ptr<TStrNode> node, const TStrNode* child) {
  if (!node) return;
  int i = IndexOf(child);
  node->parent_ = this;
  children_.insert(i < 0 ? children_.end() : children_.begin() + i, std::move(node));
}

void TStrNode::InsertAfter(std::unique_ptr<TStrNode> node, const TStrNode* child) {
  if (!node) return;
  int i = IndexOf(child);
  node->parent_ = this;
  children_.insert(i < 0 ? children_.end() : children_.begin() + i + 1, std::move(node));
}

bool TStrNode::AppendNode(TStrNode* node) {
  // RemoveChild needs an attached node, and the ancestor check stops a cycle; the nesting check
  // comes from the receiving node.
  if (!node || !node->parent_ || !IsNotAncestor(node) || !CanHold(node)) return false;
  Append(node->parent_->RemoveChild(node));
  Notify(this);
  return true;
}

bool TStrNode::MoveAfter(TStrNode* node) {
  if (!node || !node->parent_ || !IsNotAncestor(node)) return false;
  // Moving after a parentless node means appending into it.
  if (!parent_) return AppendNode(node);
  if (!parent_->CanHold(node)) return false;
  parent_->InsertAfter(node->parent_->RemoveChild(node), this);
  Notify(this);
  return true;
}

bool TStrNode::MoveBefore(TStrNode* node) {
  if (!node || !node->parent_ || !parent_ || !IsNotAncestor(node)) return false;
  if (!parent_->CanHold(node)) return false;
  parent_->InsertBefore(node->parent_->RemoveChild(node), this);
  Notify(node);
  return true;
}

// ---------------------------------------------------------------- text form

std::string TStrNode::ToText() const {
  // A leaf with Type 1, caption X, Value 5 and the rest zero or empty gives "Type: 1, CMD:
  // \x07X\x07 - 5, Strs: 0, Speed: 0, Pause: 0, Text: \x07\x07 \x11\x10". Value is written
  // unsigned, so -1 appears as 4294967295; \x11 opens the children and \x10 closes the node.
  std::string s = "Type: " + std::to_string(Type) + ", CMD: \x07" + command_ + "\x07 - " +
                  std::to_string(static_cast<std::uint32_t>(Value)) +
                  ", Strs: " + std::to_string(Strs) + ", Speed: " + std::to_string(Speed) +
                  ", Pause: " + std::to_string(Pause) + ", Text: \x07" + text_ + "\x07 \x11";
  for (const auto& c : children_) s += c->ToText();
  s += '\x10';
  return s;
}

struct TStrNode::TParsed {
  std::int32_t Type = 0, Value = 0, Speed = 0, Pause = 0;
  std::uint8_t Strs = 0;
  std::string Command, Text;
  std::vector<TParsed> Children;
};

namespace {

// Bounds the reader's recursion, so deeply nested data fails instead of using up the stack.
constexpr int kMaxPasteDepth = 256;

class TTextFormReader {
 public:
  explicit TTextFormReader(std::string_view s) : s_(s) {}

  bool Node(TStrNode::TParsed& out, int depth) {
    if (depth > kMaxPasteDepth) return false;
    std::optional<long long> type, value, strs, speed, pause;
    // Fields must come in exactly the order and spelling ToText writes, and any mismatch fails the
    // whole read.
    if (!Expect("Type: ") || !(type = Number(','))) return false;
    if (!Expect(", CMD: \x07") || !Until('\x07', out.Command)) return false;
    if (!Expect(" - ") || !(value = Number(','))) return false;
    if (!Expect(", Strs: ") || !(strs = Number(','))) return false;
    if (!Expect(", Speed: ") || !(speed = Number(','))) return false;
    if (!Expect(", Pause: ") || !(pause = Number(','))) return false;
    if (!Expect(", Text: \x07") || !Until('\x07', out.Text)) return false;
    if (!Expect(" \x11")) return false;
    if (!Fits32(*type) || !Fits32(*value) || !Fits32(*speed) || !Fits32(*pause) || *strs < 0 ||
        *strs > 255)
      return false;
    out.Type = static_cast<std::int32_t>(*type);
    out.Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
    out.Speed = static_cast<std::int32_t>(*speed);
    out.Pause = static_cast<std::int32_t>(*pause);
    out.Strs = static_cast<std::uint8_t>(*strs);
    // Children are read until the closing \x10. If the data ends first, the Expect below fails.
    while (i_ < s_.size() && s_[i_] != '\x10') {
      out.Children.emplace_back();
      if (!Node(out.Children.back(), depth + 1)) return false;
    }
    return Expect("\x10");
  }

  // Only terminating zero bytes may follow the top node.
  bool AtEnd() const {
    return std::all_of(s_.begin() + static_cast<std::ptrdiff_t>(i_), s_.end(),
                       [](char c) { return c == '\0'; });
  }

 private:
  static bool Fits32(long long v) { return v >= -2147483648LL && v <= 4294967295LL; }

  bool Expect(std::string_view lit) {
    if (s_.substr(i_, lit.size()) != lit) return false;
    i_ += lit.size();
    return true;
  }
  bool Until(char stop, std::string& out) {
    std::size_t e = s_.find(stop, i_);
    if (e == std::string_view::npos) return false;
    out = std::string(s_.substr(i_, e - i_));
    i_ = e + 1;
    return true;
  }
  // The number up to (not including) stop.
  std::optional<long long> Number(char stop) {
    // The read position is left on the stop character so that the following Expect consumes it; an
    // empty result from val::ParseInt makes the caller fail.
    std::size_t e = s_.find(stop, i_);
    if (e == std::string_view::npos) return std::nullopt;
    auto v = val::ParseInt(s_.substr(i_, e - i_));
    i_ = e;
    return v;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

bool TStrNode::PasteParsed(const TParsed& p, bool topLevel, TStrNode*& anchor) {
  const bool intoEventOrRoot = IsEvent() || IsRootNode();
  const bool boardOrRoot = p.Command == BoardCaption() || p.Command == RootCaption();
  // Only the top node is checked. Events never paste, and blocks, boards and whole scripts never
  // paste onto an event or the root; an item that is not a group cannot go onto them either.
  if (topLevel) {
    if (p.Type != 0 && intoEventOrRoot) return false;
    if (p.Command == EventCaption()) return false;
    if (p.Command == BlockCaption() && intoEventOrRoot) return false;
    if (boardOrRoot && intoEventOrRoot) return false;
    // A whole script's events would land below a board or a block.
    if (p.Command == RootCaption()) return false;
  }
  TStrNode* receiver = this;
  if (topLevel && boardOrRoot) {
    // Merged: its children go into this node.
    if (parent_) parent_->Expanded = true;
  } else {
    auto node = std::make_unique<TStrNode>();
    node->OnChange = OnChange;
    node->Type = p.Type;
    node->command_ = p.Command;
    node->Value = p.Value;
    node->Strs = p.Strs;
    node->Speed = p.Speed;
    node->Pause = p.Pause;
    node->text_ = p.Text;
    TStrNode* added = node.get();
    // Pasted onto an item, nodes become its siblings. The anchor moves to each one added, so
    // several pasted nodes keep their order after the item.
    if (Type != 0 && parent_) {
      // Into an item: after it in its parent, in the order pasted.
      parent_->InsertAfter(std::move(node), anchor ? anchor : this);
      anchor = added;
    } else {
      Append(std::move(node));
    }
    added->parent_->Expanded = true;
    receiver = added;
  }
  TStrNode* childAnchor = nullptr;
  // Children are pasted with topLevel false, which skips every check, so nested nodes are taken as
  // they come.
  for (const auto& c : p.Children) receiver->PasteParsed(c, false, childAnchor);
  receiver->Expanded = true;
  return true;
}

bool TStrNode::Paste(std::string_view data, bool notify) {
  TParsed parsed;
  TTextFormReader reader(data);
  // The whole data is parsed before anything changes, so corrupt data leaves the tree untouched.
  if (!reader.Node(parsed, 0) || !reader.AtEnd()) {
    Messages().Show(TMsgKind::Error, Tr("Ошибка"),
                    Tr("Данные для вставки повреждены: ничего не вставлено"));
    return false;
  }
  TStrNode* anchor = nullptr;
  bool pasted = PasteParsed(parsed, true, anchor);
  // Notification happens even when PasteParsed refused the node.
  if (notify) Notify(this);
  return pasted;
}

// ---------------------------------------------------------------- measures

int TStrNode::LineHeight(const TFontsLib& fonts) const {
  // The height is at least 9, and each font tag raises it to that font's height plus 1.
  int h = 9;
  for (const auto& t : ParseMarkup(text_))
    if (t.Kind == TMarkupKind::Font) h = std::max(h, fonts.GetHeight(t.Value) + 1);
  return h;
}

int TStrNode::LineWidth(const TFontsLib& fonts) const {
  int w = 0;
  // Text before the first font tag is measured with font 0. Each character adds the current font's
  // width, and a field tag adds that width times the length of the field's data text.
  std::uint16_t font = 0;
  for (const auto& t : ParseMarkup(text_)) {
    switch (t.Kind) {
      case TMarkupKind::Font: font = t.Value; break;
      case TMarkupKind::Color:
      case TMarkupKind::Malformed: break;
      case TMarkupKind::Field:
        w += fonts.GetWidth(font) *
             static_cast<int>(GetScriptDataText(static_cast<std::uint8_t>(t.Value)).size());
        break;
      default: w += fonts.GetWidth(font); break;
    }
  }
  return w;
}

int TStrNode::TotalHeight(const TFontsLib& fonts) const {
  int h = LineHeight(fonts);
  if (IsGroup() && Expanded) {
    // An expanded empty group reserves 11 for its empty-group line, and each child adds its own
    // height plus a gap of 2.
    if (children_.empty()) return h + 11;
    for (const auto& c : children_) h += c->TotalHeight(fonts) + 2;
  }
  return h;
}

int TStrNode::TotalWidth(const TFontsLib& fonts,
                         const std::function<int(const std::string&)>& textWidth) const {
  // Children are measured 8 further in, and an expanded empty group must be wide enough for its
  // empty-group caption plus 40.
  int w = LineWidth(fonts) + textWidth(command_) + 19;
  if (IsGroup() && Expanded) {
    if (children_.empty()) w = std::max(w, textWidth(EmptyGroupText()) + 40);
    for (const auto& c : children_) w = std::max(w, c->TotalWidth(fonts, textWidth) + 8);
  }
  return w;
}
