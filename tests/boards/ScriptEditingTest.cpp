/*
 * Tests the editor operations in ScriptEditing on a tree with one board of length 16 and height 2
 * and one of length 8 and height 1, where board 0 of event 0 starts with a block holding one item.
 * The operations are free functions that take the service and a node; the tests check the nodes
 * they create or change, the service's Last values and Modified, and the views the editor builds
 * for its dialogs: effects, rows, pauses, block parameters, control visibility, scrolling text and
 * preview. Two groups outside the fixture check the save-before-discard prompt flow and how a
 * field's text becomes a number.
 */
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boards/ScriptEditing.h"

#include "boards/ScriptFixture.h"
#include "model/FileSys.h"

namespace {

class ScriptEditingTest : public ScriptFixture {
 protected:
  // Boards 0 and 3 get lengths 16 and 8 and heights 2 and 1.
  void SetUp() override {
    ScriptFixture::SetUp();
    Boards({{0, 16}, {3, 8}});
    TabloHeight[0] = 2;
    TabloHeight[3] = 1;
    svc->CreateDefaultScript();
    // Modified is cleared after the default script and again after the setup nodes, so each test
    // sees only the changes it makes.
    svc->Modified = false;
    board = Board(0, 0);
    block = AddBlock(board, 1);
    // Strs 18 is 0x12: row 1 and two rows; Pause 0x0150 holds 1 in its high byte and 0x50 in its
    // low byte.
    item = svc->AddTextItem(block, "AB", 18, 4, 0x0150, "0700", 0);
    svc->Modified = false;
  }

  TStrNode* Event() { return svc->Root().GetChild(0); }

  TStrNode* board = nullptr;
  TStrNode* block = nullptr;
  TStrNode* item = nullptr;
};

TEST_F(ScriptEditingTest, AddTextItemAndBlockPerNodeKind) {
  // New items take these Last values.
  svc->LastEffect = 6;
  svc->LastSpeed = 3;
  svc->LastPause = 0x0205;
  struct Case {
    const char* name;
    TStrNode* at;
    bool added;
    TStrNode* parent;
  };
  // Root and event refuse; a board or a block takes the new node as a child; an item adds a
  // sibling under its own block.
  const Case cases[] = {{"root", &svc->Root(), false, nullptr},
                        {"event", Event(), false, nullptr},
                        {"board", board, true, board},
                        {"block", block, true, block},
                        {"item", item, true, block}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc->Modified = false;
    TStrNode* n = EditorAddTextItem(*svc, c.at);
    EXPECT_EQ(n != nullptr, c.added);
    EXPECT_EQ(svc->Modified, c.added);
    if (n) {
      EXPECT_EQ(n->Parent(), c.parent);
      EXPECT_EQ(n->Type, 1);
      EXPECT_EQ(n->Value, 6);
      EXPECT_EQ(n->Speed, 3);
      EXPECT_EQ(n->Pause, 0x0205);
      EXPECT_EQ(n->Strs, 16 + 2);  // board 0 is 2 rows high
      // The caption is the effect's table name followed by a colon.
      EXPECT_EQ(n->Command(), EffectName(FindEffect(6)) + ":");
    }
    svc->Modified = false;
    TStrNode* b = EditorAddBlock(*svc, c.at);
    EXPECT_EQ(b != nullptr, c.added);
    if (b) {
      EXPECT_TRUE(b->IsBlock());
      // A new block has repeat count 1 in the high byte, and Strs 18 for the two-row board.
      EXPECT_EQ(b->Pause, 256);
      EXPECT_EQ(b->Strs, 18);
      EXPECT_TRUE(svc->Modified);
    }
  }
  // Root and event hold nothing new.
  EXPECT_EQ(svc->Root().Count(), 3);
  EXPECT_EQ(Event()->Count(), 2);
}

TEST_F(ScriptEditingTest, NewItemsAndBlocksTakeTheRowsOfTheirBoard) {
  TStrNode* inner = Board(0, 3);
  // Board(0, 3) is board index 3, one row high, so Strs is 0x11; PreviewRows follows the board of
  // the last insertion.
  EXPECT_EQ(EditorAddBlock(*svc, inner)->Strs, 16 + 1);
  EXPECT_EQ(svc->PreviewRows, 1);
  EXPECT_EQ(EditorAddTextItem(*svc, board)->Strs, 16 + 2);
  EXPECT_EQ(svc->PreviewRows, 2);
}

TEST_F(ScriptEditingTest, NewItemWithoutAChosenEffectTakesTheFirstEffect) {
  // LastEffect is unset here, so the first table entry is used.
  TStrNode* n = EditorAddTextItem(*svc, board);
  EXPECT_EQ(n->Value, EffectCodes[0]);
  EXPECT_EQ(n->Command(), EffectName(0) + ":");
}

TEST_F(ScriptEditingTest, DeleteCascade) {
  // An item goes; the next current node is its neighbour or the parent.
  TStrNode* second = svc->AddTextItem(block, "C", 18, 4, 0, "0700", 0);
  // Deleting the first item returns its next sibling; deleting the last returns the block;
  // deleting the block returns the board.
  EXPECT_EQ(EditorDelete(*svc, item), second);
  EXPECT_TRUE(svc->Modified);
  EXPECT_EQ(EditorDelete(*svc, second), block);
  EXPECT_EQ(EditorDelete(*svc, block), board);
  EXPECT_EQ(board->Count(), 0);

  // A board, an event or the root: the whole default script anew.
  for (int pick = 0; pick < 3; ++pick) {
    SCOPED_TRACE(pick);
    TStrNode* b = Board(1, 3);
    AddBlock(b, 1);
    // Deleting a board, an event or the root rebuilds three empty events of two boards each and
    // returns the root.
    TStrNode* target = pick == 0 ? b : pick == 1 ? svc->Root().GetChild(1) : &svc->Root();
    svc->Modified = false;
    EXPECT_EQ(EditorDelete(*svc, target), &svc->Root());
    ASSERT_EQ(svc->Root().Count(), 3);
    for (int e = 0; e < 3; ++e) {
      ASSERT_EQ(svc->Root().GetChild(e)->Count(), 2);
      EXPECT_EQ(Board(e, 3)->Count(), 0);
    }
    EXPECT_TRUE(svc->Modified);
  }
}

TEST_F(ScriptEditingTest, EffectChoice) {
  // ChooseEffect takes a table index; FindEffect turns code 6 into that index.
  EXPECT_TRUE(ChooseEffect(*svc, *item, FindEffect(6)));
  EXPECT_EQ(item->Value, 6);
  EXPECT_EQ(item->Command(), EffectName(FindEffect(6)) + ":");
  EXPECT_EQ(svc->LastEffect, 6u);
  EXPECT_TRUE(svc->Modified);
  // The same effect again changes nothing.
  svc->Modified = false;
  EXPECT_FALSE(ChooseEffect(*svc, *item, FindEffect(6)));
  EXPECT_FALSE(svc->Modified);
  // The release effect has no text.
  item->SetText("AB");
  EXPECT_TRUE(ChooseEffect(*svc, *item, FindEffect(kEffectUnfix)));
  EXPECT_EQ(item->Text(), "");
  // Groups and indices outside the table are left alone.
  EXPECT_FALSE(ChooseEffect(*svc, *block, 0));
  EXPECT_FALSE(ChooseEffect(*svc, *item, 14));
  EXPECT_FALSE(ChooseEffect(*svc, *item, -1));

  // The width limit applies to effect 6 but not to 5 or 51.
  EXPECT_TRUE(EffectWidthLimit(6));
  EXPECT_FALSE(EffectWidthLimit(5));
  EXPECT_FALSE(EffectWidthLimit(51));
}

TEST_F(ScriptEditingTest, RowsChoice) {
  struct Case {
    int first, last;
    bool firstChosen;
    int wantFirst, wantLast, strs;
  };
  // Strs packs the first row, counted from 1, in the high nibble and the row count in the low
  // nibble: rows 0 to 1 give 0x12, rows 3 to 7 give 0x45.
  const Case cases[] = {
      {0, 1, true, 0, 1, 0x12},  // rows 1 to 2
      {2, 1, true, 2, 2, 0x31},  // "rows 3 to 2": the last follows the first
      {2, 1, false, 1, 1, 0x21},  // the last chosen: the first follows it
      {0, 0, true, 0, 0, 0x11},
      {3, 7, false, 3, 7, 0x45},
  };
  for (const Case& c : cases) {
    TRowsChoice r = ChooseRows(c.first, c.last, c.firstChosen);
    EXPECT_EQ(r.First, c.wantFirst);
    EXPECT_EQ(r.Last, c.wantLast);
    EXPECT_EQ(r.Strs, c.strs);
  }
  // ApplyRows writes the packed byte to Strs and sets Modified.
  ApplyRows(*svc, *item, ChooseRows(2, 1, true));
  EXPECT_EQ(item->Strs, 0x31);
  EXPECT_TRUE(svc->Modified);
}

TEST_F(ScriptEditingTest, PauseHalvesSpeedAndAlign) {
  // Seconds go in the high byte: 7 over 0x0150 gives 0x0750; hundredths replace the low byte, so 9
  // gives 0x0709.
  SetPauseSeconds(*svc, *item, 7);
  EXPECT_EQ(item->Pause, 0x0750);
  SetPauseHundredths(*svc, *item, 9);
  EXPECT_EQ(item->Pause, 0x0709);
  EXPECT_EQ(svc->LastPause, 0x0709u);
  // A block's seconds are its repeat count; LastPause stays.
  SetPauseSeconds(*svc, *block, 3);
  EXPECT_EQ(block->Pause, 0x0300);
  EXPECT_EQ(svc->LastPause, 0x0709u);
  // Beyond the ranges: 255 seconds, 99 hundredths.
  SetPauseSeconds(*svc, *item, 300);
  // Values are capped at 255 and 99 rather than carried into the next byte.
  SetPauseHundredths(*svc, *item, 150);
  EXPECT_EQ(item->Pause, (255 << 8) | 99);

  ChooseSpeed(*svc, *item, 4);
  EXPECT_EQ(item->Speed, 4);
  EXPECT_EQ(svc->LastSpeed, 4u);
  // Setting speed on a block leaves LastSpeed alone.
  ChooseSpeed(*svc, *block, 1);
  EXPECT_EQ(block->Speed, 1);
  EXPECT_EQ(svc->LastSpeed, 4u);
  ChooseAlign(*svc, *item, 2);
  EXPECT_EQ(item->Align, 2);
}

TEST_F(ScriptEditingTest, BlockParameters) {
  TStrNode* nested = AddBlock(block, 5);
  TStrNode* second = svc->AddTextItem(block, "C", 18, 4, 0x0203, "0700", 0);
  second->Speed = 4;
  svc->AddTextItem(nested, "D", 18, 4, 0x0101, "0700", 0);

  // From an item: its own block, starting from that item.
  auto p = BlockParamsFor(second);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Group, block);
  EXPECT_EQ(p->Speed, 4);
  EXPECT_EQ(p->Seconds, 2);
  EXPECT_EQ(p->Hundredths, 3);
  // From the block: its first text item.
  p = BlockParamsFor(block);
  EXPECT_EQ(p->Seconds, 1);
  EXPECT_EQ(p->Hundredths, 0x50);
  p->Speed = 0;
  p->Seconds = 9;
  p->Hundredths = 1;
  // Returns 2, the block's two direct text items, which both get Pause 0x0901 and speed 0; the
  // nested block and its item are untouched.
  EXPECT_EQ(ApplyBlockParams(*svc, *p), 2);
  EXPECT_EQ(item->Pause, 0x0901);
  EXPECT_EQ(second->Speed, 0);
  EXPECT_EQ(nested->Pause, 5 << 8);  // a nested block keeps its repeat count
  EXPECT_EQ(nested->GetChild(0)->Pause, 0x0101);

  // A block whose first child is a nested block, and an empty board.
  TStrNode* outer = AddBlock(Board(1, 0), 1);
  AddBlock(outer, 2);
  p = BlockParamsFor(outer);
  ASSERT_TRUE(p);
  // The outer block's first child is a block, so no item supplies values and kDefaultSpeed is
  // used; nothing is changed.
  EXPECT_EQ(p->Speed, kDefaultSpeed);
  EXPECT_EQ(ApplyBlockParams(*svc, *p), 0);
  EXPECT_EQ(outer->GetChild(0)->Pause, 2 << 8);
  // An empty board still gives parameters, which change nothing.
  p = BlockParamsFor(Board(2, 3));
  ASSERT_TRUE(p);
  EXPECT_EQ(ApplyBlockParams(*svc, *p), 0);

  EXPECT_FALSE(BlockParamsFor(Event()));
  EXPECT_FALSE(BlockParamsFor(&svc->Root()));
}

TEST_F(ScriptEditingTest, ShowItemControlsPerEffect) {
  struct Case {
    int effect;
    TItemControls want;
  };
  //                  Text  Clear Label Width DTime Title Rows  Speed Align
  const Case cases[] = {
      {4, {true, false, true, 2 * 100 + 4, true, true, true, false, true}},
      {5, {true, false, false, 0, false, false, true, true, false}},
      {39, {false, true, false, 0, false, false, false, false, false}},
      {40, {true, false, false, 0, false, false, true, false, false}},
      {6, {true, false, false, 0, true, false, true, true, true}},
      {51, {true, false, false, 0, true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    // For effect 4 the width is twice the columns plus 4: 2 * 100 + 4 = 204.
    EXPECT_EQ(ItemControlsFor(c.effect, 100), c.want);
  }
}

TEST_F(ScriptEditingTest, DescribeNodeAndColourBoards) {
  item->Value = 6;
  // Strs 0x23 gives first row 1 counted from 0, three rows, and a last row of 3.
  item->Strs = 0x23;
  item->BackColor = 5;
  TNodeView v = DescribeNode(*item);
  EXPECT_EQ(v.Kind, TNodeKind::Item);
  EXPECT_EQ(v.Geometry.Board, 0);
  EXPECT_EQ(v.Geometry.Columns, 128);
  EXPECT_EQ(v.Geometry.Rows, 2);
  EXPECT_EQ(v.EffectIndex, FindEffect(6));
  EXPECT_TRUE(v.WidthLimit);
  EXPECT_EQ(v.Seconds, 1);
  EXPECT_EQ(v.Hundredths, 0x50);
  EXPECT_EQ(v.FirstRow, 1);
  EXPECT_EQ(v.LastRow, 3);
  EXPECT_EQ(v.EditorRows, 3);
  EXPECT_FALSE(v.ShowBackColor);
  for (const std::string& e : v.EffectItems) EXPECT_EQ(e[0], '1');

  // A code outside the table is kept as it is, not replaced by entry 0.
  item->Value = 77;
  v = DescribeNode(*item);
  EXPECT_EQ(v.EffectIndex, -1);
  EXPECT_EQ(v.Effect, 77);

  // A board with both colours and an 8-column sofit loses 16 columns and dims codes 8, 9, 12, 13
  // and 41.
  TabloColor[0] = true;
  TabloBgColor[0] = true;
  TabloSofitWidth[0] = 8;
  v = DescribeNode(*item);
  EXPECT_TRUE(v.ShowBackColor);
  EXPECT_EQ(v.Geometry.Columns, 128 - 16);
  for (int i = 0; i < kEffectCount; ++i) {
    bool dimmed = EffectCodes[i] == 8 || EffectCodes[i] == 9 || EffectCodes[i] == 12 ||
                  EffectCodes[i] == 13 || EffectCodes[i] == 41;
    EXPECT_EQ(v.EffectItems[i][0], dimmed ? '0' : '1') << int(EffectCodes[i]);
  }

  v = DescribeNode(*block);
  // Repeat count 1 comes from the block's Pause of 256.
  EXPECT_TRUE(v.RepeatPanel);
  EXPECT_EQ(v.Repeats, 1);
  // Event geometry spans both boards: 24 units, 16 + 8, and the taller board's 2 rows.
  v = DescribeNode(*Event());
  EXPECT_EQ(v.Kind, TNodeKind::Event);
  EXPECT_EQ(v.Geometry.Board, -1);
  EXPECT_EQ(v.Geometry.Units, 24);
  EXPECT_EQ(v.Geometry.Rows, 2);
}

TEST_F(ScriptEditingTest, ScrollingBlockMadeRebuiltAndCancelled) {
  // Made at a board: a new block, the dialog empty with the editor's font.
  auto s = BeginScrolling(*svc, Board(1, 0), 1);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->MadeBlock);
  EXPECT_FALSE(s->Existing);
  EXPECT_EQ(s->Group->Parent(), Board(1, 0));
  EXPECT_EQ(s->Font, 1);
  EXPECT_EQ(s->Text, "");
  EXPECT_EQ(s->Columns, 128);
  EXPECT_EQ(s->FontEnabled, (std::vector<bool>{true, true}));
  // With font 0 and speed 3, the three lines become three items; leading spaces are dropped, each
  // line gets an /F000 prefix, and the blank line gets Pause 0.
  FinishScrolling(*svc, *s, "  AB\r\n\r\nC", 0, 3);
  TStrNode* g = s->Group;
  ASSERT_EQ(g->Count(), 3);
  EXPECT_EQ(g->GetChild(0)->Text(), "/F000AB");
  EXPECT_EQ(g->GetChild(0)->Value, 9);
  EXPECT_EQ(g->GetChild(0)->Pause, 306);
  EXPECT_EQ(g->GetChild(0)->Strs, 33);  // two rows, an 8-dot font
  EXPECT_EQ(g->GetChild(0)->Speed, 3);
  EXPECT_EQ(g->GetChild(0)->Align, 1);
  EXPECT_EQ(g->GetChild(1)->Pause, 0);  // an empty line
  EXPECT_EQ(g->GetChild(2)->Text(), "/F000C");

  // Asked again from one of its lines: the same block, its lines and font.
  s = BeginScrolling(*svc, g->GetChild(1), 0);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Existing);
  EXPECT_EQ(s->Group, g);
  EXPECT_EQ(s->Text, "AB\r\n\r\nC");
  EXPECT_EQ(s->Kind, 1);
  // A single line in font 1 replaces all three, and its slash is escaped as "//".
  FinishScrolling(*svc, *s, "X/Y", 1, 2);
  ASSERT_EQ(g->Count(), 1);
  EXPECT_EQ(g->GetChild(0)->Text(), "/F001X//Y");

  // Cancelled: the new block goes and the previous node is current again.
  int before = board->Count();
  svc->Modified = false;
  // Started at an item, a new block is made; cancelling removes it, returns the item and leaves
  // Modified unset.
  s = BeginScrolling(*svc, item, 0);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->MadeBlock);
  EXPECT_EQ(CancelScrolling(*svc, *s), item);
  EXPECT_EQ(board->Count(), before);
  EXPECT_EQ(block->Count(), 1);
  EXPECT_FALSE(svc->Modified);

  EXPECT_FALSE(BeginScrolling(*svc, &svc->Root(), 0));
  EXPECT_FALSE(BeginScrolling(*svc, Event(), 0));

  // A one-row board: rows byte 50, and too tall fonts dimmed.
  EXPECT_EQ(ScrollLineRows(1, 8), 50);
  EXPECT_EQ(ScrollLineRows(2, 16), 18);
  EXPECT_EQ(ScrollMemoWidth(128, 8), 231);
}

TEST_F(ScriptEditingTest, PreviewStep) {
  std::string folder = dir.Path();
  // Root and event produce Nothing; a type-2 node gives NotABoard.
  EXPECT_EQ(PreviewProgram(*svc, &svc->Root(), folder).Step, TPreviewStep::Nothing);
  EXPECT_EQ(PreviewProgram(*svc, Event(), folder).Step, TPreviewStep::Nothing);
  item->Type = 2;
  EXPECT_EQ(PreviewProgram(*svc, item, folder).Step, TPreviewStep::NotABoard);
  item->Type = 1;

  TPreviewProgram p = PreviewProgram(*svc, board, folder);
  ASSERT_EQ(p.Step, TPreviewStep::Started);
  // The font map sends font 0 to 0 and font 1 to 1; the program equals CompileNode's output and is
  // written to StrEd.tst in the folder.
  EXPECT_EQ(p.FontMap, std::string("\x00\x01", 2));
  std::string compiled;
  svc->CompileNode(*board, true, compiled);
  EXPECT_EQ(p.Program, compiled);
  std::string onDisk;
  ASSERT_TRUE(fsys::ReadFile(fsys::Join(folder, "StrEd.tst"), onDisk));
  EXPECT_EQ(onDisk, p.Program);

  // A board is repaired first: an item that only fixes its text shows it.
  item->Value = kEffectFix;
  // The fix effect with a zero pause is repaired to the instant effect with Pause 0xFF00, that is
  // 255 seconds.
  item->Pause = 0;
  PreviewProgram(*svc, board, folder);
  EXPECT_EQ(item->Value, kEffectInstant);
  EXPECT_EQ(item->Pause, 65280);

  // A folder that does not exist makes the write fail and fills Error.
  p = PreviewProgram(*svc, board, fsys::Join(folder, "missing\\folder"));
  EXPECT_EQ(p.Step, TPreviewStep::WriteFailed);
  EXPECT_FALSE(p.Error.empty());
}

TEST(SavePromptFlowTest, OpenAndCloseAnswers) {
  struct Case {
    bool modified;
    TSaveAnswer answer;
    bool saves;
    bool goOn, confirmed, close, ok;
  };
  // Unmodified: go on and clear confirmed. Yes with a failed save: stop, yet DecideClose still
  // closes with Ok. No: go on, but Ok is false. Cancel: stop and do not close.
  const Case cases[] = {
      {false, TSaveAnswer::Cancel, true, true, false, true, true},
      {true, TSaveAnswer::Yes, true, true, true, true, true},
      {true, TSaveAnswer::Yes, false, false, false, true, true},  // the save failed
      {true, TSaveAnswer::No, true, true, true, true, false},
      {true, TSaveAnswer::Cancel, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    int asked = 0;
    auto ask = [&] {
      ++asked;
      return c.answer;
    };
    // Starting as true shows whether ConfirmDiscard writes the flag in each case.
    bool confirmed = true;  // left from an earlier save
    EXPECT_EQ(ConfirmDiscard(c.modified, confirmed, ask, [&] { return c.saves; }), c.goOn);
    EXPECT_EQ(confirmed, c.confirmed);
    TCloseDecision d = DecideClose(c.modified, ask);
    EXPECT_EQ(d.Close, c.close);
    EXPECT_EQ(d.Ok, c.ok);
    // Each function asks once when there are changes and never otherwise.
    EXPECT_EQ(asked, c.modified ? 2 : 0);
  }
}

}  // namespace

// Only digits are accepted, then the value is checked against the range; an over-long number
// reports High, and v is written only on Ok.
TEST(FieldNumberTest, WhatAFieldMakesOfItsText) {
  struct Case {
    const char* text;
    int min, max;
    TFieldNumber expected;
    int value;
  } cases[] = {
      {"", 0, 255, TFieldNumber::Empty, -1},
      {"0", 0, 255, TFieldNumber::Ok, 0},
      {"255", 0, 255, TFieldNumber::Ok, 255},
      {"007", 0, 99, TFieldNumber::Ok, 7},
      {"256", 0, 255, TFieldNumber::High, -1},
      {"99999999999999999999", 0, 255, TFieldNumber::High, -1},
      {"0", 1, 255, TFieldNumber::Low, -1},
      {"-2", 0, 255, TFieldNumber::NotDigits, -1},
      {"1 ", 0, 255, TFieldNumber::NotDigits, -1},
      {"x", 0, 255, TFieldNumber::NotDigits, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v = -1;
    EXPECT_EQ(CheckFieldNumber(c.text, c.min, c.max, &v), c.expected);
    EXPECT_EQ(v, c.value);
  }
}
