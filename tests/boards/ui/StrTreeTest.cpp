#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "boards/ScriptService.h"
#include "boards/StrNode.h"
#include "boards/ui/BoardsUiSupport.h"
#include "boards/ui/StrTree.h"
#include "model/Encoding.h"

using namespace boards_ui_test;

namespace {

// root
//   E0: B0 (expanded): I1, P1 (block, expanded, empty), I2
//   E1: B1 (collapsed): I3
struct StrTreeFixture : ::testing::Test {
  TFontsLib lib;
  std::unique_ptr<TStrNode> root = TStrNode::CreateRoot();
  std::map<std::string, TStrNode*> n;
  std::unique_ptr<TStrTree> tree;

  void SetUp() override {
    FillFonts(lib);
    n["E0"] = root->AddChild(EventCaption(), "/F000E0");
    n["E1"] = root->AddChild(EventCaption(), "/F000E1");
    n["B0"] = n["E0"]->AddChild(BoardCaption(), "B0");
    n["B1"] = n["E1"]->AddChild(BoardCaption(), "B1");
    n["I1"] = Item(n["B0"], "I1");
    n["P1"] = n["B0"]->AddChild(BlockCaption(), "P1");
    n["I2"] = Item(n["B0"], "I2");
    n["I3"] = Item(n["B1"], "I3");
    n["B1"]->Expanded = false;
    n["P1"]->Expanded = true;
    tree = std::make_unique<TStrTree>();
    tree->SetFontsLib(&lib);
    tree->Attach(root.get());
    tree->resize(300, 300);
    tree->show();
  }
  void TearDown() override {
    tree.reset();
    // Detached: the tree's nodes call nothing any more.
    EXPECT_FALSE(root->OnChange);
  }
  static TStrNode* Item(TStrNode* parent, const std::string& text) {
    TStrNode* i = parent->AddChild("Мгновенно:"_cp, text);
    i->Type = 1;
    return i;
  }
  QPoint On(const std::string& name, int dx = 40, bool upper = true) {
    const TTreeRow* r = tree->Layout().RowOf(n[name]);
    return {r->X + dx, r->Y + (upper ? 1 : r->Height - 1)};
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(tree.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(tree.get(), to);
    QTest::mouseRelease(tree.get(), Qt::LeftButton, {}, to);
  }
};

TEST_F(StrTreeFixture, ClickSelectsAndTheExpandBoxLeavesTheSelection) {
  QSignalSpy selects(tree.get(), &TStrTree::OnSelect);
  QTest::mouseClick(tree.get(), Qt::LeftButton, {}, On("I1"));
  EXPECT_EQ(tree->Selected(), n["I1"]);
  EXPECT_EQ(selects.count(), 1);
  const QPoint box = On("B1", 4);
  QTest::mouseClick(tree.get(), Qt::LeftButton, {}, box);
  EXPECT_TRUE(n["B1"]->Expanded);
  EXPECT_EQ(tree->Selected(), n["I1"]);
  EXPECT_NE(tree->Layout().RowOf(n["I3"]), nullptr);  // laid out again
}

TEST_F(StrTreeFixture, DragStartsAtSixPixels) {
  const QPoint p = On("I2");
  QTest::mousePress(tree.get(), Qt::LeftButton, {}, p);
  QTest::mouseMove(tree.get(), p + QPoint(5, 5));
  EXPECT_FALSE(tree->Dragging());
  QTest::mouseMove(tree.get(), p + QPoint(0, 6));
  EXPECT_TRUE(tree->Dragging());
  EXPECT_EQ(tree->cursor().shape(), Qt::DragMoveCursor);
  QTest::mouseRelease(tree.get(), Qt::LeftButton, {}, p + QPoint(0, 6));
  EXPECT_FALSE(tree->Dragging());
  // A board is never dragged.
  const QPoint b = On("B0");
  QTest::mousePress(tree.get(), Qt::LeftButton, {}, b);
  QTest::mouseMove(tree.get(), b + QPoint(0, 20));
  EXPECT_FALSE(tree->Dragging());
  QTest::mouseRelease(tree.get(), Qt::LeftButton, {}, b + QPoint(0, 20));
}

TEST_F(StrTreeFixture, DropsByMouse) {
  // An item into the empty block: it stays selected.
  const TTreeRow* p1 = tree->Layout().RowOf(n["P1"]);
  Drag(On("I2"), QPoint(p1->X + 40, p1->Y + p1->Height + 5));
  EXPECT_EQ(n["I2"]->Parent(), n["P1"]);
  EXPECT_EQ(tree->Selected(), n["I2"]);
  // An event before the other one.
  Drag(On("E1"), On("E0", 40, true));
  EXPECT_EQ(root->GetChild(0), n["E1"]);
  EXPECT_EQ(tree->Selected(), n["E1"]);
  // Refused: an event on an item row, an item beside an event, below the tree.
  Drag(On("E0"), On("I1"));
  EXPECT_EQ(root->GetChild(1), n["E0"]);
  Drag(On("I1"), On("E1", 40, false));
  EXPECT_EQ(n["I1"]->Parent(), n["B0"]);
  Drag(On("I1"), QPoint(40, 290));
  EXPECT_EQ(n["I1"]->Parent(), n["B0"]);
  EXPECT_EQ(n["B0"]->IndexOf(n["I1"]), 0);
}

TEST_F(StrTreeFixture, SelectionNeverPointsToAFreedNode) {
  tree->SetSelected(n["I3"]);
  n["B1"]->Delete();  // takes I3 with it
  EXPECT_EQ(tree->Selected(), n["E1"]);
  tree->SetSelected(n["I1"]);
  tree->SetUpdating(true);
  n["E0"]->Delete();
  EXPECT_EQ(tree->Selected(), n["E1"]);  // the notified node
  root->Delete();
  EXPECT_EQ(tree->Selected(), root.get());
  tree->SetUpdating(false);
  tree->grab();
}

TEST_F(StrTreeFixture, ScrollBarsOnlyWhenNeeded) {
  TVisScrollBar h, v;
  h.SetIsHotizontal(true);
  tree->SetHorizontalScrollBar(&h);
  tree->SetVerticalScrollBar(&v);
  EXPECT_TRUE(v.isHidden());
  tree->resize(60, 30);
  EXPECT_FALSE(v.isHidden());
  EXPECT_EQ(v.Max(), tree->ContentHeight() - 30);
  EXPECT_EQ(h.Max(), tree->ContentWidth() - 60);
  // Scrolled down, a click hits the row under the pointer.
  v.SetPosition(v.Max());
  const TTreeRow* last = tree->Layout().RowOf(n["I2"]);
  QTest::mouseClick(tree.get(), Qt::LeftButton, {}, QPoint(40 - h.Position(), last->Y + 1 - v.Position()));
  EXPECT_EQ(tree->Selected(), n["I2"]);
  tree->resize(600, 600);
  EXPECT_EQ(v.Max(), 0);
  EXPECT_TRUE(v.isHidden());
  tree->SetHorizontalScrollBar(nullptr);
  tree->SetVerticalScrollBar(nullptr);
}

// Nodes added while the tree is on screen (the scrolling dialog adds a
// block under the open editor): the bars follow the new rows, and no other
// widget is painted from within the tree's own painting, which a backing
// store at a fractional scale does not survive.
TEST_F(StrTreeFixture, GrowingTreeFitsItsBarsOutsideItsPainting) {
  QWidget window;
  window.resize(340, 220);
  tree->setParent(&window);
  tree->setGeometry(0, 0, 300, 200);
  tree->show();
  auto* v = new TVisScrollBar(&window);
  v->setGeometry(300, 0, 16, 200);
  tree->SetVerticalScrollBar(v);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(v->isHidden());

  struct TNestedPaints : QObject {
    QWidget* Painting;
    int Count = 0;
    explicit TNestedPaints(QWidget* w) : Painting(w) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && o != Painting && Painting->testAttribute(Qt::WA_WState_InPaintEvent))
        ++Count;
      return false;
    }
  } nested(tree.get());
  qApp->installEventFilter(&nested);
  for (int i = 0; i < 20; ++i) Item(n["B0"], "N" + std::to_string(i));
  EXPECT_TRUE(WaitFor([&] { return !v->isHidden(); }));
  const int max = v->Max();
  Item(n["B0"], "more");
  EXPECT_TRUE(WaitFor([&] { return v->Max() > max; }));
  qApp->removeEventFilter(&nested);
  EXPECT_EQ(nested.Count, 0);
  EXPECT_EQ(v->Max(), tree->ContentHeight() - 200);
  tree->SetVerticalScrollBar(nullptr);
  tree->setParent(nullptr);
}

TEST(StrTree, ShowsTheServiceTreeAndLeavesIt) {
  TStrNode& root = ScriptService().Root();
  {
    TStrTree tree;
    EXPECT_EQ(tree.Root(), &root);
    ScriptService().CreateDefaultScript();
    EXPECT_TRUE(root.OnChange);
    EXPECT_TRUE(root.GetChild(0) == nullptr || root.GetChild(0)->OnChange);
  }
  EXPECT_FALSE(root.OnChange);
}

}  // namespace
