// The "CF_STR_NODE" text form of the script tree, pasted into every kind of
// node of a small tree. A refused or broken text leaves the tree as it was;
// a pasted one is measured, moved about, copied out and pasted again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "boards/MyFont.h"
#include "boards/StrNode.h"

namespace {

struct TTree {
  std::unique_ptr<TStrNode> root = TStrNode::CreateRoot();
  TStrNode* event;
  TStrNode* board;
  TStrNode* block;
  TStrNode* item;
  TTree() {
    event = root->AddChild(EventCaption(), "");
    board = event->AddChild(BoardCaption(), "");
    block = board->AddChild(BlockCaption(), "");
    item = block->AddChild("Мгновенно:", "/C0700/F000Text");
    item->Type = 1;
    item->Value = 4;
  }
};

const TFontsLib& Fonts() {
  static TFontsLib fonts;  // empty: every font is the blank 8 x 8 one
  return fonts;
}

void Walk(const TStrNode& n, int depth) {
  FUZZ_CHECK(depth < 10000, "the tree is too deep");
  n.LineHeight(Fonts());
  n.LineWidth(Fonts());
  n.FindOtherFont(0);
  for (int i = 0; i < n.Count(); ++i) {
    FUZZ_CHECK(n.GetChild(i)->Parent() == &n, "a child with another parent");
    Walk(*n.GetChild(i), depth + 1);
  }
}

std::string ChildrenText(const TStrNode& n) {
  std::string s;
  for (int i = 0; i < n.Count(); ++i) s += n.GetChild(i)->ToText();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TTree t;
  TStrNode* targets[] = {t.root.get(), t.event, t.board, t.block, t.item};
  for (TStrNode* target : targets) {
    const std::string before = t.root->ToText();
    if (!target->Paste(text, true)) FUZZ_CHECK(t.root->ToText() == before, "a refused paste changed the tree");
  }
  Walk(*t.root, 0);
  t.root->TotalHeight(Fonts());
  t.root->TotalWidth(Fonts(), [](const std::string& s) { return static_cast<int>(s.size()) * 6; });

  // Copied out and pasted into a fresh board, the board's content is the same.
  TTree copy;
  copy.block->Delete();
  FUZZ_CHECK(copy.board->Paste(t.board->ToText(), false), "a board's own text form is refused");
  FUZZ_CHECK(ChildrenText(*copy.board) == ChildrenText(*t.board), "a copied board differs");

  // Moves keep the levels.
  if (t.block->Count() > 1) t.block->GetChild(0)->MoveAfter(t.block->GetChild(t.block->Count() - 1));
  if (t.board->Count() > 1) t.board->AppendNode(t.board->GetChild(0));
  t.event->MoveAfter(t.block);  // refused: the block lies below the event
  t.block->Delete();
  Walk(*t.root, 0);
  return 0;
}
