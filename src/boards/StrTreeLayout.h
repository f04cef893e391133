// The script tree control's geometry without the control: where each node's
// row stands, what a point hits, and what a drop at a point does.
//
// Coordinates are the content's pixels: the root's own row is not shown, so
// the events start at the top left (the root is laid out at (-8, -its line
// height)). A row is as high as its node's LineHeight; the children of an
// expanded group follow it 2 pixels apart, each indented 8 pixels more than
// its parent; an expanded group without children is followed by an 11-pixel
// row that shows EmptyGroupText().
#pragma once

#include <functional>
#include <string>
#include <vector>

class TFontsLib;
class TStrNode;

struct TTreeRow {
  TStrNode* Node = nullptr;  // for an empty-group row: the group
  int X = 0, Y = 0, Height = 0;
  bool Empty = false;        // the row of an expanded group without children
  // The vertical connector from the parent: at the parent's X + 12, from
  // ConnectorTop down to Y + 4 (the row's horizontal connector). None for
  // the events.
  bool HasConnector = false;
  int ConnectorX = 0, ConnectorTop = 0;
};

enum class TTreeHitPart { None, ExpandBox, Row, EmptyArea };
struct TTreeHit {
  TTreeHitPart Part = TTreeHitPart::None;
  TStrNode* Node = nullptr;
  bool UpperHalf = false;
};

class TStrTreeLayout {
 public:
  using TTextWidth = std::function<int(const std::string&)>;

  // Lays out the tree in one walk; captionWidth measures a caption in the
  // control's caption font.
  void Build(const TStrNode& root, const TFontsLib& fonts, const TTextWidth& captionWidth);
  const std::vector<TTreeRow>& Rows() const { return rows_; }
  // The root's TotalWidth + 2 and TotalHeight + 4, in content pixels.
  int ContentWidth() const { return contentWidth_; }
  int ContentHeight() const { return contentHeight_; }
  // The height of the drawn rows (the root's TotalHeight less its own row).
  int TreeHeight() const { return treeHeight_; }

  // What a point hits: a group's expand box (columns 1..8 of its row), a
  // row, the empty-group row, or nothing (a gap, below the tree).
  TTreeHit HitTest(int x, int y) const;
  // The row of a node; nullptr when it is not shown.
  const TTreeRow* RowOf(const TStrNode* node) const;

 private:
  int Place(const TStrNode& node, int x, int y, int connectorTop, bool isRoot);
  int Width(const TStrNode& node) const;

  const TFontsLib* fonts_ = nullptr;
  const TTextWidth* captionWidth_ = nullptr;
  std::vector<TTreeRow> rows_;
  int contentWidth_ = 0, contentHeight_ = 0, treeHeight_ = 0;
  int shiftY_ = 0;
};

// Whether the user may start dragging a node (not the root, not a board).
bool CanDragNode(const TStrNode* node);

enum class TDropAction { None, Before, After, Append };
struct TDropDecision {
  TDropAction Action = TDropAction::None;
  TStrNode* Target = nullptr;
};
// What dropping a node on a hit does: an event only beside another event; a
// program block or text item beside any node but an event or a board, or as
// the last child of an expanded empty group that may hold it; anything the
// level rules or the node's own subtree forbid is None.
TDropDecision DecideDrop(const TStrNode* dragged, const TTreeHit& hit);
// Carries out a decision through the checked moves; whether the node moved.
bool CarryOutDrop(TStrNode* dragged, const TDropDecision& decision);
