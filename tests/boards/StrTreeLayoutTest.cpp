/*
 * Checks how TStrTreeLayout turns a small caption tree into rows, hit tests and drop decisions.
 * The fixture builds the tree before each test and lays it out with a fixed text-width function.
 * It maps names to nodes so cases can refer to nodes by string, and its helpers pick points inside
 * a node's row or its empty-group row. Drop tests feed HitTest results into DecideDrop, and
 * CarryOutDrop applies the decision, so the layout must be rebuilt after the tree changes before
 * new hits are taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boards/MyFont.h"
#include "boards/StrNode.h"
#include "boards/StrTreeLayout.h"

namespace {

// root
//   E0 (expanded): B0 (expanded): I1, P1 (block, expanded, empty)
//   E1 (collapsed): B1
//   E2 (expanded, empty)
// One 8 x 8 font: every row is 9 pixels high.
struct LayoutFixture : ::testing::Test {
  TFontsLib lib;
  std::unique_ptr<TStrNode> root = TStrNode::CreateRoot();
  std::map<std::string, TStrNode*> n;
  TStrTreeLayout layout;
  // Every character counts as 6 pixels, so each text width follows from the string length alone.
  TStrTreeLayout::TTextWidth width = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };

  void SetUp() override {
    lib.Fonts().Add(std::make_unique<TMyFont>(8, 8));
    n["E0"] = root->AddChild(EventCaption(), "/F000E0");
    n["E1"] = root->AddChild(EventCaption(), "E1");
    n["E2"] = root->AddChild(EventCaption(), "E2");
    n["B0"] = n["E0"]->AddChild(BoardCaption(), "B0");
    n["B1"] = n["E1"]->AddChild(BoardCaption(), "B1");
    n["I1"] = n["B0"]->AddChild("Мгновенно:", "I1");
    n["I1"]->Type = 1;
    n["P1"] = n["B0"]->AddChild(BlockCaption(), "P1");
    n["P1"]->Expanded = true;
    n["E1"]->Expanded = false;
    n["E2"]->Expanded = true;
    // The layout is built only after every Expanded flag is set, because rows under collapsed
    // nodes are left out.
    Build();
  }
  // Call this again after any tree change: the rows keep node pointers and positions from the last
  // build.
  void Build() { layout.Build(*root, lib, width); }
  // RowOf gives null for a node without a row, such as B1, so use this only for nodes that are
  // shown.
  const TTreeRow& Row(const std::string& name) { return *layout.RowOf(n[name]); }
  // The point in the upper or lower half of a node's row.
  TTreeHit On(const std::string& name, bool upper) {
    const TTreeRow& r = Row(name);
    // X + 30 lands right of the expand box, which sits near x 4 for E0 at X 0. Y + 1 or Y + Height
    // - 1 picks the upper or lower half.
    return layout.HitTest(r.X + 30, r.Y + (upper ? 1 : r.Height - 1));
  }
  TTreeHit InEmpty(const std::string& name) {
    for (const auto& r : layout.Rows())
      if (r.Empty && r.Node == n[name]) return layout.HitTest(r.X, r.Y + 5);
    return {};
  }
};

TEST_F(LayoutFixture, RowsFollowTheTree) {
  EXPECT_EQ(Row("E0").X, 0);
  // Rows start 2 pixels down and each step is 11 pixels, a 9-pixel row plus a 2-pixel gap: E0 at
  // 2, B0 at 13, I1 at 24.
  EXPECT_EQ(Row("E0").Y, 2);
  EXPECT_EQ(Row("B0").X, 8);
  EXPECT_EQ(Row("B0").Y, 13);
  EXPECT_EQ(Row("I1").Y, 24);
  EXPECT_EQ(Row("P1").Y, 35);
  // E1 sits two steps after P1 at 35 because P1's empty-group row takes y 46.
  EXPECT_EQ(Row("E1").Y, 57);
  EXPECT_EQ(layout.RowOf(n["B1"]), nullptr);  // under a collapsed event
  EXPECT_EQ(Row("E2").Y, 68);
  EXPECT_EQ(layout.ContentHeight(), root->TotalHeight(lib) + 4);
  EXPECT_EQ(layout.ContentWidth(), root->TotalWidth(lib, width) + 2);
  // E2 is at 68 and its empty-group row at 79, and 79 + 9 gives 88.
  EXPECT_EQ(layout.TreeHeight(), 88);
  // Connectors: at the parent's X + 12, the first child's from its parent's row.
  EXPECT_FALSE(Row("E0").HasConnector);
  EXPECT_EQ(Row("B0").ConnectorX, 12);
  EXPECT_EQ(Row("B0").ConnectorTop, Row("E0").Y);
  EXPECT_EQ(Row("P1").ConnectorTop, Row("I1").Y);
}

TEST_F(LayoutFixture, HitTest) {
  struct Case {
    const char* name;
    int x, y;
    TTreeHitPart part;
    const char* node;
    bool upper;
  } cases[] = {
      {"expand box of an event", 4, 4, TTreeHitPart::ExpandBox, "E0", true},
      {"left of the box is the row", 0, 4, TTreeHitPart::Row, "E0", true},
      {"event row, lower half", 40, 9, TTreeHitPart::Row, "E0", false},
      {"gap between rows", 40, 11, TTreeHitPart::None, nullptr, false},
      {"an item has no box", 20, 25, TTreeHitPart::Row, "I1", true},
      {"empty group area", 50, 48, TTreeHitPart::EmptyArea, "P1", true},
      {"below the tree", 10, 200, TTreeHitPart::None, nullptr, false},
      {"above the tree", 10, -3, TTreeHitPart::None, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTreeHit h = layout.HitTest(c.x, c.y);
    EXPECT_EQ(h.Part, c.part);
    // n is looked up only when a name is given, so cases without a node compare against null.
    EXPECT_EQ(h.Node, c.node ? n[c.node] : nullptr);
    if (c.node) {
      EXPECT_EQ(h.UpperHalf, c.upper);
    }
  }
}

TEST_F(LayoutFixture, DropDecisions) {
  struct Case {
    const char* name;
    const char* dragged;
    std::function<TTreeHit(LayoutFixture&)> at;
    TDropAction action;
    const char* target;
  } cases[] = {
      {"event before an event", "E1", [](auto& f) { return f.On("E0", true); }, TDropAction::Before, "E0"},
      {"event after an event", "E0", [](auto& f) { return f.On("E1", false); }, TDropAction::After, "E1"},
      {"event on an item row", "E0", [](auto& f) { return f.On("I1", true); }, TDropAction::None, nullptr},
      {"item beside an event", "I1", [](auto& f) { return f.On("E1", true); }, TDropAction::None, nullptr},
      {"block beside an event", "P1", [](auto& f) { return f.On("E0", false); }, TDropAction::None, nullptr},
      {"item on a board row", "I1", [](auto& f) { return f.On("B0", false); }, TDropAction::None, nullptr},
      {"item after a block", "I1", [](auto& f) { return f.On("P1", false); }, TDropAction::After, "P1"},
      {"item into an empty block", "I1", [](auto& f) { return f.InEmpty("P1"); }, TDropAction::Append, "P1"},
      {"item into an empty event", "I1", [](auto& f) { return f.InEmpty("E2"); }, TDropAction::None, nullptr},
      {"block into itself", "P1", [](auto& f) { return f.InEmpty("P1"); }, TDropAction::None, nullptr},
      {"a board is not dragged", "B0", [](auto& f) { return f.On("E1", true); }, TDropAction::None, nullptr},
      {"on a gap", "I1", [](auto& f) { return f.layout.HitTest(40, 11); }, TDropAction::None, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's point is computed from the current layout when the case runs.
    TDropDecision d = DecideDrop(n[c.dragged], c.at(*this));
    EXPECT_EQ(d.Action, c.action);
    EXPECT_EQ(d.Target, c.target ? n[c.target] : nullptr);
  }
}

TEST_F(LayoutFixture, DropsGoThroughTheCheckedMoves) {
  EXPECT_TRUE(CarryOutDrop(n["E1"], DecideDrop(n["E1"], On("E0", true))));
  EXPECT_EQ(root->GetChild(0), n["E1"]);
  EXPECT_TRUE(CarryOutDrop(n["I1"], DecideDrop(n["I1"], InEmpty("P1"))));
  EXPECT_EQ(n["I1"]->Parent(), n["P1"]);
  // The two moves above changed the tree, so the old rows are stale until this rebuild.
  Build();
  // A refused drop changes nothing.
  EXPECT_FALSE(CarryOutDrop(n["P1"], DecideDrop(n["P1"], On("E0", true))));
  EXPECT_EQ(n["P1"]->Parent(), n["B0"]);
  // This decision is built by hand rather than by DecideDrop, yet CarryOutDrop still refuses to
  // put a block before an event.
  EXPECT_FALSE(CarryOutDrop(n["P1"], TDropDecision{TDropAction::Before, n["E0"]}));
  EXPECT_EQ(n["P1"]->Parent(), n["B0"]);
}

}  // namespace
