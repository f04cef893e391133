#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boards/MyFont.h"
#include "boards/StrNode.h"
#include "model/Encoding.h"
#include "support/TestSupport.h"

namespace {

// root
//   E0 (event)
//     B0 (board 0): I1 "A", P1 (block: I2), I3
//     B1 (board 1)
//   E1 (event)
//     B2 (board 3): I4
struct Tree {
  std::unique_ptr<TStrNode> root = TStrNode::CreateRoot();
  std::map<std::string, TStrNode*> n;
  std::vector<TStrNode*> notified;

  Tree() {
    root->OnChange = [this](TStrNode* s) { notified.push_back(s); };
    n["E0"] = root->AddChild(EventCaption(), "/C6300/F000E0");
    n["E1"] = root->AddChild(EventCaption(), "/C6300/F000E1");
    n["B0"] = Board(n["E0"], "B0", 0);
    n["B1"] = Board(n["E0"], "B1", 1);
    n["B2"] = Board(n["E1"], "B2", 3);
    n["I1"] = Item(n["B0"], "A");
    n["P1"] = n["B0"]->AddChild(BlockCaption(), "P1");
    n["P1"]->Pause = 0x300;
    n["P1"]->Value = 16;
    n["I2"] = Item(n["P1"], "I2");
    n["I3"] = Item(n["B0"], "I3");
    n["I4"] = Item(n["B2"], "I4");
    notified.clear();
  }
  static TStrNode* Board(TStrNode* event, const std::string& text, int index) {
    TStrNode* b = event->AddChild(BoardCaption(), "/F000/C0300" + text);
    b->Value = index;
    b->Pause = 65280;
    b->Speed = 2;
    return b;
  }
  static TStrNode* Item(TStrNode* parent, const std::string& text) {
    TStrNode* i = parent->AddChild("Бегущая строка:"_cp, text);
    i->Type = 1;
    i->Value = 5;
    i->Speed = 2;
    return i;
  }
  // The children's texts of a node, for comparing shapes.
  static std::string Kids(const TStrNode* p) {
    std::string s;
    for (int i = 0; i < p->Count(); ++i) s += (i ? "," : "") + Name(p->GetChild(i));
    return s;
  }
  // The texts end in the node's name.
  static std::string Name(const TStrNode* c) {
    const std::string& t = c->Text();
    return t.size() >= 2 ? t.substr(t.size() - 2) : t;
  }
};

}  // namespace

TEST(StrNode, AddChildPlacesByKind) {
  Tree t;
  TStrNode* e2 = t.root->AddChild(EventCaption(), "E2");
  EXPECT_EQ(e2->Parent(), t.root.get());
  EXPECT_EQ(t.root->IndexOf(e2), 2);
  // An event added on an event goes after it at the root level.
  TStrNode* e3 = t.n["E0"]->AddChild(EventCaption(), "E3");
  EXPECT_EQ(e3->Parent(), t.root.get());
  EXPECT_EQ(t.root->IndexOf(e3), 1);
  // On an item: directly after the item, in its parent.
  TStrNode* after = t.n["I1"]->AddChild("", "xx");
  EXPECT_EQ(after->Parent(), t.n["B0"]);
  EXPECT_EQ(t.n["B0"]->IndexOf(after), 1);
  // On a collapsed group: expanded, appended.
  t.n["B1"]->Expanded = false;
  TStrNode* item = t.n["B1"]->AddChild("", "yy");
  EXPECT_TRUE(t.n["B1"]->Expanded);
  EXPECT_EQ(t.n["B1"]->IndexOf(item), 0);
  EXPECT_EQ(t.notified, (std::vector<TStrNode*>{e2, e3, after, item}));
  // An item without a parent has nowhere to add.
  TStrNode loose;
  EXPECT_EQ(loose.AddChild("", ""), nullptr);
}

TEST(StrNode, MovesKeepTheLevels) {
  struct Case {
    const char* target;
    enum { Before, After, Append } op;
    const char* node;
    bool moves;
    const char* parent;  // the node's parent afterwards
    std::string kids;    // that parent's children afterwards
  } cases[] = {
      // A block or an item never lands under the root or an event.
      {"E1", Case::Before, "I1", false, "B0", "A,P1,I3"},
      {"E1", Case::After, "I1", false, "B0", "A,P1,I3"},
      {"B1", Case::Before, "I1", false, "B0", "A,P1,I3"},
      {"B1", Case::After, "P1", false, "B0", "A,P1,I3"},
      {"E0", Case::Append, "I3", false, "B0", "A,P1,I3"},
      {"root", Case::Append, "P1", false, "B0", "A,P1,I3"},
      {"root", Case::After, "I1", false, "B0", "A,P1,I3"},
      // Never into its own subtree.
      {"I2", Case::After, "P1", false, "B0", "A,P1,I3"},
      {"P1", Case::Append, "P1", false, "B0", "A,P1,I3"},
      // Events only under the root, boards only under events.
      {"B2", Case::After, "E0", false, "root", "E0,E1"},
      {"root", Case::Append, "B2", false, "E1", "B2"},
      // Moves that keep the levels.
      {"I3", Case::Before, "I1", true, "B0", "P1,A,I3"},
      {"I4", Case::After, "I1", true, "B2", "I4,A"},
      {"B2", Case::Append, "P1", true, "B2", "I4,P1"},
      {"I2", Case::Before, "I3", true, "P1", "I3,I2"},
      {"E0", Case::Before, "E1", true, "root", "E1,E0"},
      {"root", Case::After, "E0", true, "root", "E1,E0"},
      {"B1", Case::After, "B2", true, "E0", "B0,B1,B2"},
  };
  for (const auto& c : cases) {
    Tree t;
    TStrNode* target = std::string(c.target) == "root" ? t.root.get() : t.n[c.target];
    TStrNode* node = t.n[c.node];
    bool moved = c.op == Case::Before  ? target->MoveBefore(node)
                 : c.op == Case::After ? target->MoveAfter(node)
                                       : target->AppendNode(node);
    std::string label = std::string(c.target) + " " + c.node;
    EXPECT_EQ(moved, c.moves) << label;
    TStrNode* parent = std::string(c.parent) == "root" ? t.root.get() : t.n[c.parent];
    EXPECT_EQ(node->Parent(), parent) << label;
    EXPECT_EQ(Tree::Kids(parent), c.kids) << label;
    EXPECT_EQ(t.notified.empty(), !c.moves) << label;
  }
}

TEST(StrNode, DeleteChoosesTheNextCurrentNode) {
  Tree t;
  TStrNode* b0 = t.n["B0"];
  t.n["I3"]->Delete();  // the last child: the previous becomes current
  EXPECT_EQ(t.notified.back(), t.n["P1"]);
  t.n["I1"]->Delete();  // the first child: the next one moves into its place
  EXPECT_EQ(t.notified.back(), t.n["P1"]);
  t.n["I2"]->Delete();  // the only child: the parent
  EXPECT_EQ(t.notified.back(), t.n["P1"]);
  EXPECT_EQ(t.n["P1"]->SelIndex, -1);
  EXPECT_EQ(b0->Count(), 1);

  t.root->Delete();
  EXPECT_EQ(t.root->Count(), 0);
  EXPECT_EQ(t.root->Text(), "----");
  EXPECT_EQ(t.notified.back(), t.root.get());
}

TEST(StrNode, TextForm) {
  Tree t;
  const std::string item = "Type: 1, CMD: \x07"_cp + "Бегущая строка:"_cp +
                           "\x07 - 5, Strs: 0, Speed: 2, Pause: 0, Text: \x07" "A\x07 \x11\x10";
  EXPECT_EQ(t.n["I1"]->ToText(), item);
  EXPECT_EQ(t.n["P1"]->ToText(), "Type: 0, CMD: \x07"_cp + "Программный блок:"_cp +
                                     "\x07 - 16, Strs: 0, Speed: 0, Pause: 768, Text: \x07P1\x07 \x11" +
                                     t.n["I2"]->ToText() + "\x10");
  t.n["I1"]->Value = -1;  // written as an unsigned number and read back
  EXPECT_NE(t.n["I1"]->ToText().find(" - 4294967295,"), std::string::npos);
}

TEST(StrNode, PasteCreatesAndMergesBoards) {
  Tree t;
  // A board pasted onto another board adds its content and keeps the target.
  std::string b0 = t.n["B0"]->ToText();
  TStrNode* b2 = t.n["B2"];
  b2->Expanded = false;
  EXPECT_TRUE(b2->Paste(b0, true));
  EXPECT_EQ(Tree::Kids(b2), "I4,A,P1,I3");
  EXPECT_EQ(b2->Value, 3);
  EXPECT_EQ(b2->Text(), "/F000/C0300B2");
  EXPECT_TRUE(b2->Expanded);
  EXPECT_EQ(b2->GetChild(2)->ToText(), t.n["P1"]->ToText());
  EXPECT_EQ(b2->GetChild(1)->BackColor, 0);
  EXPECT_EQ(t.notified.back(), b2);

  // An item pasted onto an item goes after it; a block onto a board at its end.
  Tree u;
  EXPECT_TRUE(u.n["I1"]->Paste(u.n["I4"]->ToText(), false));
  EXPECT_EQ(Tree::Kids(u.n["B0"]), "A,I4,P1,I3");
  EXPECT_TRUE(u.notified.empty());
  EXPECT_TRUE(u.n["B1"]->Paste(u.n["P1"]->ToText(), false));
  EXPECT_EQ(Tree::Kids(u.n["B1"]), "P1");
  EXPECT_EQ(Tree::Kids(u.n["B1"]->GetChild(0)), "I2");
  // A board merged onto an item: its content follows the item in order.
  EXPECT_TRUE(u.n["I4"]->Paste(u.n["B0"]->ToText(), false));
  EXPECT_EQ(Tree::Kids(u.n["B2"]), "I4,A,I4,P1,I3");
  // Terminating zeros after the text form are accepted.
  EXPECT_TRUE(u.n["B1"]->Paste(u.n["I3"]->ToText() + std::string(2, '\0'), false));
}

TEST(StrNode, PasteRefusalsAndBrokenTextsChangeNothing) {
  struct Case {
    const char* target;
    const char* source;  // node whose text form is pasted
    bool broken;
  } refusals[] = {
      {"E0", "I1", false}, {"root", "I1", false}, {"B0", "E1", false}, {"root", "E1", false},
      {"E0", "P1", false}, {"root", "P1", false}, {"E0", "B2", false}, {"root", "B2", false},
      {"E0", "root", false}, {"B0", "root", false}, {"I1", "root", false},
  };
  for (const auto& c : refusals) {
    Tree t;
    TRecordingSink sink;
    TStrNode* target = std::string(c.target) == "root" ? t.root.get() : t.n[c.target];
    TStrNode* source = std::string(c.source) == "root" ? t.root.get() : t.n[c.source];
    const std::string before = t.root->ToText();
    EXPECT_FALSE(target->Paste(source->ToText(), false)) << c.target << " " << c.source;
    EXPECT_EQ(t.root->ToText(), before) << c.target << " " << c.source;
    EXPECT_TRUE(sink.Messages.empty());
  }

  Tree t;
  const std::string good = t.n["P1"]->ToText();
  std::string badNumber = good;
  badNumber.replace(badNumber.find("768"), 3, "7x8");
  const std::vector<std::string> broken = {
      "",
      "garbage",
      good.substr(0, good.size() - 1),        // the end byte missing
      good.substr(0, good.size() / 2),        // cut in the middle
      good + "\x10",                          // one end too many
      good + "Type: 1",                       // text after the node
      badNumber,
      "Type: 1, CMD: \x07X\x07 - 5, Strs: 300, Speed: 2, Pause: 0, Text: \x07\x07 \x11\x10",
  };
  for (const auto& b : broken) {
    Tree u;
    TRecordingSink sink;
    const std::string before = u.root->ToText();
    EXPECT_FALSE(u.n["B1"]->Paste(b, true));
    EXPECT_EQ(u.root->ToText(), before);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Caption, "Ошибка"_cp);
    EXPECT_EQ(sink.Messages[0].Text, "Данные для вставки повреждены: ничего не вставлено"_cp);
    EXPECT_TRUE(u.notified.empty());
  }
  // A deeply nested text is refused, not followed down the stack.
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "Type: 0, CMD: \x07X\x07 - 0, Strs: 0, Speed: 0, Pause: 0, Text: \x07\x07 \x11";
  deep += std::string(1000, '\x10');
  TRecordingSink sink;
  EXPECT_FALSE(t.n["B1"]->Paste(deep, false));
}

TEST(StrNode, FontsInText) {
  TStrNode n;
  n.SetText("/f000A/C0102B/F003//F005");
  EXPECT_EQ(n.FindOtherFont(0), 3);
  n.SetText("/F003A/f003//F005");
  EXPECT_EQ(n.FindOtherFont(3), 0);  // "//F005" is a slash and letters
  n.SetText("/F003A/F005");
  EXPECT_EQ(n.FindOtherFont(3), 5);
  n.SetText("A");
  EXPECT_EQ(n.FindOtherFont(7), 0);

  TTempDir dir;
  auto font = [](int w, int h) {
    std::string s("\x01" "F", 2);
    s += static_cast<char>(w);
    s += static_cast<char>(h);
    s += '\x00';
    return s;
  };
  dir.Write("a.fnt", font(6, 8));
  dir.Write("b.fnt", font(12, 16));
  TFontsLib lib;
  lib.AddFont(dir.File("a.fnt"));
  lib.AddFont(dir.File("b.fnt"));
  n.SetText("AB");
  EXPECT_EQ(n.LineHeight(lib), 9);
  EXPECT_EQ(n.LineWidth(lib), 12);
  n.SetText("A/F001B/C0102///E5/#003/T00");
  EXPECT_EQ(n.LineHeight(lib), 17);
  EXPECT_EQ(n.LineWidth(lib), 6 + 12 * 4 + 12 * 2);
  n.SetText("/F256A");  // the double line mode
  EXPECT_EQ(n.LineHeight(lib), 17);

  Tree t;
  auto canvas = [](const std::string& s) { return static_cast<int>(s.size()); };
  TStrNode* b1 = t.n["B1"];
  b1->SetText("");
  EXPECT_EQ(b1->TotalHeight(lib), 9);  // collapsed empty board
  b1->Expanded = true;
  EXPECT_EQ(b1->TotalHeight(lib), 9 + 11);
  EXPECT_EQ(b1->TotalWidth(lib, canvas), static_cast<int>(EmptyGroupText().size()) + 40);
  TStrNode* p1 = t.n["P1"];
  EXPECT_EQ(p1->TotalHeight(lib), 9 + 9 + 2);
}
