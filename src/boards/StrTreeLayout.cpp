/*
 * Lays out the script tree control in one recursive walk. Build hands the font set and the caption
 * measurer to Place and Width for the length of that walk. Place emits rows top to bottom while
 * summing heights, and Width takes the widest line over the shown nodes. HitTest and RowOf read
 * the rows Build left behind, so they reflect the tree as it stood at the last Build. DecideDrop
 * turns a hit into a move, and CarryOutDrop hands that move to the node's checked moves, which may
 * still refuse it.
 */
#include "boards/StrTreeLayout.h"

#include <algorithm>
#include <iterator>

#include "boards/StrNode.h"

namespace {
constexpr int kIndent = 8, kGap = 2, kEmptyRow = 11;
}

void TStrTreeLayout::Build(const TStrNode& root, const TFontsLib& fonts, const TTextWidth& captionWidth) {
  fonts_ = &fonts;
  captionWidth_ = &captionWidth;
  rows_.clear();
  const int rootLine = root.LineHeight(fonts);
  // Every row is shifted up by the root's own line, so the unshown root row takes no space and the
  // first event sits near y 0.
  shiftY_ = -rootLine;
  // The root starts 8 to the left so that its children, indented by 8, start at x 0.
  const int total = Place(root, -kIndent, 0, 0, true);
  treeHeight_ = total - rootLine;
  contentHeight_ = total + 4;
  contentWidth_ = Width(root) + 2;
  // The pointers refer to the caller's objects and serve only during this walk.
  fonts_ = nullptr;
  captionWidth_ = nullptr;
}

// Emits the rows of node and its shown subtree; returns its TotalHeight.
int TStrTreeLayout::Place(const TStrNode& node, int x, int y, int connectorTop, bool isRoot) {
  const int line = node.LineHeight(*fonts_);
  if (!isRoot) {
    TTreeRow row;
    row.Node = const_cast<TStrNode*>(&node);
    row.X = x;
    row.Y = y + shiftY_;
    row.Height = line;
    const TStrNode* parent = node.Parent();
    // Only nodes at least two levels below the root get a vertical connector, so events get none.
    row.HasConnector = parent && parent->Parent();
    row.ConnectorX = x - kIndent + 12;
    row.ConnectorTop = connectorTop + shiftY_;
    rows_.push_back(row);
  }
  int h = line;
  // Items and collapsed groups add only their own line.
  if (!node.IsGroup() || !node.Expanded) return h;
  if (node.Count() == 0) {
    TTreeRow empty;
    empty.Node = const_cast<TStrNode*>(&node);
    empty.X = x + 24;
    empty.Y = y + line + shiftY_;
    empty.Height = kEmptyRow;
    empty.Empty = true;
    empty.HasConnector = true;
    empty.ConnectorX = x + 12;
    empty.ConnectorTop = y + 5 + shiftY_;
    rows_.push_back(empty);
    return h + kEmptyRow;
  }
  // The first child's connector starts at the group's row; each later one
  // at the previous child's top, below the expand box after a group.
  int top = y;
  for (int i = 0; i < node.Count(); ++i) {
    const TStrNode& child = *node.GetChild(i);
    const int childY = y + h + kGap;
    // The gap goes before each child, so h is always the bottom of the last child placed, relative
    // to y.
    h += Place(child, x + kIndent, childY, top, false) + kGap;
    top = child.IsGroup() ? childY + 8 : childY;
  }
  return h;
}

int TStrTreeLayout::Width(const TStrNode& node) const {
  // A node's own width is its text in board fonts, plus its caption in the control font, plus a
  // fixed 19; each shown child counts 8 more for its indent.
  int w = node.LineWidth(*fonts_) + (*captionWidth_)(node.Command()) + 19;
  if (node.IsGroup() && node.Expanded) {
    if (node.Count() == 0) w = std::max(w, (*captionWidth_)(EmptyGroupText()) + 40);
    for (int i = 0; i < node.Count(); ++i) w = std::max(w, Width(*node.GetChild(i)) + kIndent);
  }
  return w;
}

TTreeHit TStrTreeLayout::HitTest(int x, int y) const {
  // Rows stand in the order of their tops.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), y, [](int v, const TTreeRow& r) { return v < r.Y; });
  if (it == rows_.begin()) return {};
  const TTreeRow& row = *std::prev(it);
  // A point in the gap under that row hits nothing.
  if (y >= row.Y + row.Height) return {};
  TTreeHit hit;
  hit.Node = row.Node;
  // Example: with a 9-pixel row, offsets 0 to 4 count as the upper half (4 * 2 = 8 < 9) and
  // offsets 5 to 8 as the lower half.
  hit.UpperHalf = (y - row.Y) * 2 < row.Height;
  if (row.Empty)
    hit.Part = TTreeHitPart::EmptyArea;
  else if (row.Node->IsGroup() && x - row.X >= 1 && x - row.X <= 8)
    hit.Part = TTreeHitPart::ExpandBox;
  else
    hit.Part = TTreeHitPart::Row;
  return hit;
}

const TTreeRow* TStrTreeLayout::RowOf(const TStrNode* node) const {
  for (const auto& r : rows_)
    if (r.Node == node && !r.Empty) return &r;
  return nullptr;
}

bool CanDragNode(const TStrNode* node) { return node && node->Parent() && !node->IsBoard() && !node->IsRootNode(); }

TDropDecision DecideDrop(const TStrNode* dragged, const TTreeHit& hit) {
  TStrNode* target = hit.Node;
  // This refuses the root, boards, the node itself, and any target inside the dragged subtree.
  if (!CanDragNode(dragged) || !target || target == dragged || !target->IsNotAncestor(dragged)) return {};
  if (hit.Part == TTreeHitPart::EmptyArea)
    return target->CanHold(dragged) ? TDropDecision{TDropAction::Append, target} : TDropDecision{};
  if (hit.Part != TTreeHitPart::Row && hit.Part != TTreeHitPart::ExpandBox) return {};
  // Beside the target, within the target's parent.
  if (dragged->IsEvent() != target->IsEvent() || target->IsBoard()) return {};
  // The target's parent must accept the node under the level rules; a target without a parent
  // cannot take siblings.
  if (!target->Parent() || !target->Parent()->CanHold(dragged)) return {};
  return {hit.UpperHalf ? TDropAction::Before : TDropAction::After, target};
}

bool CarryOutDrop(TStrNode* dragged, const TDropDecision& d) {
  switch (d.Action) {
    case TDropAction::Before: return d.Target->MoveBefore(dragged);
    case TDropAction::After: return d.Target->MoveAfter(dragged);
    case TDropAction::Append: return d.Target->AppendNode(dragged);
    default: return false;
  }
}
