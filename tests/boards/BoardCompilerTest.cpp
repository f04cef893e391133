#include "boards/ScriptFixture.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "boards/Constants.h"
#include "boards/MarkupScanner.h"

namespace {

const std::string kTrailer = "FC32256.V3K";

class BoardCompilerTest : public ScriptFixture {
 protected:
  // A default script with only board 0 of the given length and sofit.
  TStrNode* OneBoard(int length, int sofit = 0) {
    Boards({{0, length}});
    TabloSofitWidth[0] = static_cast<std::uint8_t>(sofit);
    svc->CreateDefaultScript();
    return Board(0, 0);
  }
  // Compiles the service's tree through its document text.
  TBoardPrograms Compile() {
    TBoardPrograms p;
    svc->CompileScripts(SavedText(), false, p);
    return p;
  }
  // The record of a board program body (between 0x42 0xFF 0x42 0x00 and 0x43 0x43 0xFA).
  static std::string Record(int length, const std::string& body) {
    return Bytes({length, 0x42, 0xFF, 0x42, 0x00}) + body + Bytes({0x43, 0x43, 0xFA}) + kTrailer;
  }
};

TEST_F(BoardCompilerTest, EmptyBlockIsRepairedWithAnInstantItem) {
  TStrNode* b = OneBoard(8);  // 64 columns
  AddBlock(b, 1);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0], Record(8, Bytes({0x42, 0x01, 0x43, 0xFD, 0x11, 0x00, 0x04, 0x02, 0x00, 0x00,
                                      32, 0xFF, 0x00, 0x03, 0xFF, 0x00})));
  // The boards of the other events have no children: no programs.
  for (int e = 0; e < kScriptEvents; ++e)
    for (int k = 0; k < kBoardCount; ++k) EXPECT_EQ(p[e][k].empty(), e != 0 || k != 0);
}

TEST_F(BoardCompilerTest, AlignmentsPlaceTheTextInTheUsableColumns) {
  struct Case {
    int align, x;
  } cases[] = {{0, 0}, {1, 17}, {2, 34}};
  for (const Case& c : cases) {
    TStrNode* b = OneBoard(8);
    // five glyphs of font 1: 30 columns of 64
    svc->AddTextItem(b, "/F001ABCAB", 0x11, 4, 0x0200, "0700", static_cast<std::uint8_t>(c.align));
    TBoardPrograms p = Compile();
    EXPECT_EQ(p[0][0], Record(8, Bytes({0xFD, 0x11, 0x00, 0x04, 0x02, 0x00, 0x00, c.x, 0xFB, 0x01,
                                        1, 2, 3, 1, 2, 0xFF, 0x00, 0x03, 0x02, 0x00})))
        << "align " << c.align;
  }
}

TEST_F(BoardCompilerTest, SofitsNarrowTheBoardAndTheBudgetCutsTheText) {
  // 2 * 8 - 2 * 3 = 10 columns; the second letter crosses the budget and is
  // still written, the third is not; the width 16 leaves no room to centre.
  TStrNode* b = OneBoard(2, 3);
  svc->AddTextItem(b, "ABC", 0, 4, 0x0100, "0700", 1);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0], Record(2, Bytes({0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 1, 2, 0xFF, 0x00, 0x03,
                                      0x01, 0x00})));
  EXPECT_EQ(svc->AvailCols, 10);

  // Sofits wider than the board leave no columns at all.
  b = OneBoard(1, 9);
  svc->AddTextItem(b, "ABC", 0, 4, 0x0100, "0700", 2);
  p = Compile();
  EXPECT_EQ(p[0][0], Record(1, Bytes({0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x03, 0x01,
                                      0x00})));
  EXPECT_EQ(svc->AvailCols, 0);
}

TEST_F(BoardCompilerTest, TrailingColourIsDroppedButGivesTheHeaderColour) {
  TStrNode* b = OneBoard(8);
  svc->AddTextItem(b, "AB/C0300", 0, 4, 0x0100, "0700", 0);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0], Record(8, Bytes({0x00, 0x04, 0x02, 41, 0x00, 0x00, 1, 2, 0xFF, 0x00, 0x03,
                                      0x01, 0x00})));
}

TEST_F(BoardCompilerTest, ColourBytesAreGridPositions) {
  for (bool bg : {false, true}) {
    TStrNode* b = OneBoard(8);
    TabloBgColor[0] = bg;
    svc->AddTextItem(b, "/C0721A", 0, 4, 0x0100, "0702", 0);
    TBoardPrograms p = Compile();
    EXPECT_EQ(p[0][0], Record(8, Bytes({0x00, 0x04, 0x02, 14, bg ? 15 : 0, 0x00, 0xFC, 14,
                                        bg ? 26 : 0, 1, 0xFF, 0x00, 0x03, 0x01, 0x00})))
        << "background colours " << bg;
  }
}

TEST_F(BoardCompilerTest, RepeatCountOpensTheBlock) {
  TStrNode* b = OneBoard(8);
  TStrNode* block = AddBlock(b, 3);
  svc->AddTextItem(block, "A", 0, 4, 0x0100, "0700", 0);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0], Record(8, Bytes({0x42, 0x03, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 1, 0xFF,
                                      0x00, 0x03, 0x01, 0x00, 0x43})));
}

TEST_F(BoardCompilerTest, FixedTextNarrowsTheFollowingItemsUntilReleased) {
  TStrNode* b = OneBoard(12);  // 96 columns
  TStrNode* fix = svc->AddTextItem(b, "ABC", 0x11, 40, 0x0100, "0700", 0);
  TStrNode* after = svc->AddTextItem(b, "A", 0x11, 4, 0x0100, "0700", 2);
  svc->AddTextItem(b, "", 0x11, 39, 0, "0700", 0);
  TStrNode* released = svc->AddTextItem(b, "A", 0x11, 4, 0x0100, "0700", 2);
  EXPECT_EQ(svc->FixedTextWidth(*fix), 24);
  EXPECT_EQ(svc->FixedTextWidth(*after), 24);
  EXPECT_EQ(svc->FixedTextWidth(*released), 0);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0],
            Record(12, Bytes({0xFD, 0x11, 0x00, 40, 0x02, 0x00, 0x00, 0x00, 1, 2, 3, 0xFF,  //
                              0xFD, 0x11, 0x00, 0x04, 0x02, 0x00, 0x00, 64, 1, 0xFF,        //
                              0x00, 0x03, 0x01, 0x00,                                        //
                              0xFD, 0x11, 0x00, 39,                                          //
                              0xFD, 0x11, 0x00, 0x04, 0x02, 0x00, 0x00, 88, 1, 0xFF,        //
                              0x00, 0x03, 0x01, 0x00})));
}

// The compile of a whole board finds the fixed text in force as the walk
// from the board's start does for one item: through blocks, releases, and a
// board nested in the board (whose fixed text stays in force after it).
TEST_F(BoardCompilerTest, FixedTextInForceIsTheSameForTheWholeBoardAndForOneItem) {
  TStrNode* b = OneBoard(12);
  std::vector<TStrNode*> items;
  auto item = [&](TStrNode* parent, const char* text, int effect) {
    items.push_back(svc->AddTextItem(parent, text, 0x11, effect, 0x0100, "0700", 1));
  };
  item(b, "A", 4);
  item(b, "ABC", 40);
  TStrNode* block = AddBlock(b, 2);
  item(block, "B", 4);
  item(block, "CC", 40);
  TStrNode* inner = AddBlock(block, 1);
  item(inner, "A", 4);
  item(inner, "", 39);
  item(block, "C", 4);
  item(b, "AB", 40);
  TStrNode* nested = b->AddChild(BoardCaption(), "");
  nested->Value = 0;
  item(nested, "A", 4);
  item(nested, "BBB", 40);
  item(nested, "C", 4);
  item(b, "B", 4);
  TStrNode* nested2 = b->AddChild(BoardCaption(), "");
  nested2->Value = 0;
  item(nested2, "A", 4);
  item(b, "C", 5);
  item(b, "A", 4);

  std::string bytes;
  svc->CompileNode(*b, true, bytes);
  std::vector<std::uint32_t> compiled;
  for (TStrNode* n : items) compiled.push_back(n->Data());
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k]->Value == 5 || items[k]->Value == 39) continue;  // these take no budget
    svc->AvailCols = 96;
    EXPECT_EQ(static_cast<std::uint32_t>(svc->AvailableWidth(*items[k])), compiled[k]) << k;
  }
  EXPECT_EQ(compiled[2], 72u);   // after "ABC"
  EXPECT_EQ(compiled[4], 80u);   // after "CC"
  EXPECT_EQ(compiled[6], 96u);   // after the release
  EXPECT_EQ(compiled[8], 96u);   // the nested board starts afresh
  EXPECT_EQ(compiled[10], 72u);
  EXPECT_EQ(compiled[11], 72u);  // its fixed "BBB" stays after it
  EXPECT_EQ(compiled[14], 72u);  // one without fixed text leaves it as it was
}

TEST_F(BoardCompilerTest, AvailableWidthIsStoredInTheItem) {
  TStrNode* b = OneBoard(12);
  svc->AddTextItem(b, "ABC", 0, 40, 0, "0700", 0);
  TStrNode* item = svc->AddTextItem(b, "A", 0, 4, 0x0100, "0700", 0);
  svc->AvailCols = 96;
  EXPECT_EQ(svc->AvailableWidth(*item), 72);
  EXPECT_EQ(item->Data(), 72u);
}

TEST_F(BoardCompilerTest, RunningTextHasNoStartColumnAndNoDisplayTime) {
  TStrNode* b = OneBoard(8);
  svc->AddTextItem(b, "AB", 0, 5, 0x0300, "0700", 1);
  svc->AddTextItem(b, "AB", 0, 51, 0x0300, "0700", 1);
  TBoardPrograms p = Compile();
  EXPECT_EQ(p[0][0], Record(8, Bytes({0x00, 5, 0x02, 0x00, 0x00, 0x00, 1, 2, 0xFF,  //
                                      0x00, 51, 0x02, 0x00, 0x00, 0x00, 1, 2, 0xFF,  //
                                      0x00, 0x03, 0x03, 0x00})));
}

TEST_F(BoardCompilerTest, BoardsWithoutLengthOrChildrenAndUnknownBoardsAreSkipped) {
  Boards({{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}});
  svc->CreateDefaultScript();
  for (int b = 0; b < 4; ++b) svc->AddTextItem(Board(0, b), "A", 0, 4, 0x0100, "0700", 0);
  // A board node that stands for none of the eight boards.
  TStrNode* none = svc->Root().GetChild(0)->AddChild(BoardCaption(), "");
  none->Value = 8;
  none->Pause = 65280;
  svc->AddTextItem(none, "A", 0, 4, 0x0100, "0700", 0);
  std::string text = SavedText();
  EXPECT_NE(text.find("Tablo=\"8\""), std::string::npos);  // kept as it is
  TabloLength[2] = 0;  // the option changed after the script was made
  TBoardPrograms p;
  svc->CompileScripts(text, false, p);
  for (int b = 0; b < kBoardCount; ++b)
    EXPECT_EQ(p[0][b].empty(), b == 2 || b >= 4) << "board " << b;  // board 4 has no items
  EXPECT_EQ(p[0][3][0], 8);
}

TEST_F(BoardCompilerTest, UnreadableDocumentGivesNoProgramsAndAMessage) {
  TBoardPrograms p;
  p[0][0] = "old";
  svc->CompileScripts("<Foo/>", false, p);
  for (auto& ev : p)
    for (auto& prog : ev) EXPECT_TRUE(prog.empty());
  ASSERT_FALSE(sink.Messages.empty());
  EXPECT_EQ(sink.Messages.back().Text, "Ошибка открытия сценария"_cp);
  EXPECT_EQ(sink.Messages.back().Caption, "Ошибка"_cp);
}

// ---- the text encoder on its own

struct TextCase {
  const char* text;
  std::int32_t budget;
  std::string bytes;
  std::int32_t width;
};

TEST_F(BoardCompilerTest, TextEncoderCodes) {
  TextCase cases[] = {
      {"ABC", 10, Bytes({1, 2}), 16},                         // the glyph that crosses is written
      {"ABC", 8, Bytes({1}), 8},                              // budget used up exactly
      {"A/#005B", 100, Bytes({1, 5, 2}), 24},                 // glyph by number
      {"A/#005", 10, Bytes({1}), 16},                         // by number: not written past budget
      {"/EA/Ea", 100, Bytes({8, 8}), 16},                     // alternate glyph, a..z as A..Z
      {"A//B", 100, Bytes({1, 7, 2}), 24},                    // the slash itself
      {"/T00A", 100, Bytes({0xFE, 0, 4, 5, 6, 1}), 24},       // live field: "+", "-", "0"
      {"/F001A/F000A", 100, Bytes({0xFB, 1, 1, 0xFB, 0, 1}), 14},
      {"/f065A", 100, Bytes({0xFB, 0x41, 1}), 6},             // bit 6 kept, font 1 measured
      {"A/QB", 100, Bytes({1, 2}), 16},                       // unknown code skipped
      {"/C03", 100, Bytes({6, 1}), 16},                       // a cut code is no colour: text
      {"Z", 100, Bytes({1}), 8},                              // no glyph: the first one
      {"A/", 100, Bytes({1}), 8},                             // lone slash at the end
      {"", 100, "", 0},
  };
  for (const TextCase& c : cases) {
    svc->SetIdentityFontMap();
    std::uint8_t color = 99;
    std::int32_t width = -1;
    std::string bytes;
    svc->CompileText(c.text, c.budget, false, color, width, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(color, 0) << c.text;
  }
}

// The encoder read token by token, as the scanner gives them: what the
// compiler's encoder must give for any text, budget and font.
std::string ReferenceEncoding(TScriptService& svc, std::string_view text, std::int32_t budget,
                              bool bgFlag, std::uint8_t& color, std::int32_t& width) {
  std::string bytes, pending;
  color = 0;
  width = 0;
  std::uint8_t f = 0;
  auto glyph = [&](char c, std::uint8_t flag) {
    return static_cast<char>(svc.FontsLib.GetFont(f).IndexOf(static_cast<std::uint8_t>(c), flag) + 1);
  };
  auto item = [&](std::int32_t w) {
    budget -= w;
    width += w;
    bytes += pending;
    pending.clear();
  };
  TMarkupScanner scan(text);
  TMarkupToken t;
  while (scan.Next(t)) {
    if (budget <= 0) break;
    const std::int32_t w = svc.FontsLib.GetFont(f).GetWidth();
    switch (t.Kind) {
      case TMarkupKind::Char: item(w), bytes += glyph(static_cast<char>(t.Value), 0); break;
      case TMarkupKind::Font: {
        f = static_cast<std::uint8_t>(t.Value);
        const int k = f & 63;
        svc.FontMarks[k] = true;
        if (!svc.FontUsed[k]) {
          svc.FontUsed[k] = true;
          svc.FontSlot[k] = static_cast<std::uint8_t>(svc.UsedFonts.size());
          svc.UsedFonts.push_back(static_cast<std::uint8_t>(k));
        }
        pending += static_cast<char>(0xFB);
        pending += static_cast<char>(svc.FontSlot[k] | (f & 0xC0));
        break;
      }
      case TMarkupKind::Color: {
        color = static_cast<std::uint8_t>(t.Value >> 8);
        const auto cb = TBoardCompiler::ColorBytes(color, bgFlag ? static_cast<std::uint8_t>(t.Value & 0xFF) : 0);
        pending += static_cast<char>(0xFC);
        pending += static_cast<char>(cb[0]);
        pending += static_cast<char>(cb[1]);
        break;
      }
      case TMarkupKind::Field: {
        const auto k = static_cast<std::uint8_t>(t.Value);
        item(static_cast<std::int32_t>(GetScriptDataText(k).size()) * w);
        bytes += static_cast<char>(0xFE);
        bytes += static_cast<char>(k);
        bytes += glyph('+', 0);
        bytes += glyph('-', 0);
        bytes += glyph('0', 0);
        break;
      }
      case TMarkupKind::Glyph:
      case TMarkupKind::Alt:
      case TMarkupKind::Slash:
        if (budget - w < 0) {
          width += w;
          return bytes;
        }
        item(w);
        if (t.Kind == TMarkupKind::Glyph)
          bytes += static_cast<char>(t.Value);
        else if (t.Kind == TMarkupKind::Alt)
          bytes += glyph(static_cast<char>(std::toupper(static_cast<unsigned char>(t.Value))), 1);
        else
          bytes += glyph('/', 0);
        break;
      case TMarkupKind::Malformed: break;
    }
    if (budget < 0) break;
  }
  return bytes;
}

// Runs of plain characters are encoded at once: for texts of every mark-up,
// fonts of every width (none too), budgets small, exact and unlimited, the
// bytes, width and colour are those of encoding token by token.
TEST_F(BoardCompilerTest, TextEncoderGivesWhatEncodingTokenByTokenGives) {
  svc->FontsLib.Fonts().Add(MakeFont("Z0", 0, {'A', 'B'}, false));
  svc->FontsLib.Fonts().Add(MakeFont("W5", 5, {'A', 'C', '/'}, true));
  std::mt19937 random(3);
  static const char* const pieces[] = {"ABCABC", "A", "BB", "/F000", "/F001", "/F002", "/F003", "/f067",
                                       "/C0305", "/T00", "/#004", "/EA", "/Eb", "//", "/Q", "/C03", "/", "Z "};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = random() % 10; n > 0; --n) text += pieces[random() % 18];
    const std::int32_t budgets[] = {static_cast<std::int32_t>(random() % 120) - 4, 2147483647};
    const std::int32_t budget = budgets[random() % 2];
    const bool bg = random() % 2;
    svc->SetIdentityFontMap();
    std::uint8_t color = 99, refColor = 99;
    std::int32_t width = -1, refWidth = -1;
    std::string bytes = "x";
    svc->CompileText(text, budget, bg, color, width, bytes);
    const auto slots = svc->FontSlot;
    const auto used = svc->UsedFonts;
    svc->SetIdentityFontMap();
    const std::string expected = "x" + ReferenceEncoding(*svc, text, budget, bg, refColor, refWidth);
    ASSERT_EQ(bytes, expected) << text << " " << budget;
    ASSERT_EQ(width, refWidth) << text << " " << budget;
    ASSERT_EQ(color, refColor) << text << " " << budget;
    ASSERT_EQ(slots, svc->FontSlot) << text;
    ASSERT_EQ(used, svc->UsedFonts) << text;
  }
}

TEST_F(BoardCompilerTest, FontsBeyondTheLibraryJoinTheUsedList) {
  svc->SetIdentityFontMap();
  svc->ResetUsedFonts();
  std::uint8_t color = 0;
  std::int32_t width = 0;
  std::string bytes;
  svc->CompileText("/F020A/F033A/F020A", 100, false, color, width, bytes);
  // Fonts 20 and 33 get the next positions after the two library fonts and
  // are measured in font 0.
  EXPECT_EQ(bytes, Bytes({0xFB, 2, 1, 0xFB, 3, 1, 0xFB, 2, 1}));
  EXPECT_EQ(width, 24);
  EXPECT_EQ(svc->UsedFonts, (std::vector<std::uint8_t>{0, 1, 20, 33}));
  EXPECT_TRUE(svc->FontMarks[20]);
  EXPECT_TRUE(svc->FontMarks[33]);
  EXPECT_FALSE(svc->FontMarks[21]);
}

TEST_F(BoardCompilerTest, TextWidthWalksTheCodes) {
  EXPECT_EQ(svc->TextWidth("AB"), 16);
  EXPECT_EQ(svc->TextWidth("/F001AB/C0300"), 12);
  EXPECT_EQ(svc->TextWidth("//A/EB/#003"), 32);
  EXPECT_EQ(svc->TextWidth("/T08"), 24);  // "ДДД"
  EXPECT_EQ(svc->TextWidth("/T10"), 0);
}

TEST_F(BoardCompilerTest, RepairMakesEveryBoardTakeTime) {
  Boards({{0, 8}, {1, 8}, {2, 8}, {3, 8}});
  svc->CreateDefaultScript();
  // board 0: fine as it is
  svc->AddTextItem(Board(0, 0), "A", 0, 4, 0x0100, "0700", 0);
  // board 1: only fix and release items: the first becomes an instant item
  TStrNode* fix = svc->AddTextItem(Board(0, 1), "A", 0, 40, 0, "0700", 0);
  svc->AddTextItem(Board(0, 1), "", 0, 39, 0, "0700", 0);
  // board 2: nothing takes time: the last ordinary item waits 255 s
  svc->AddTextItem(Board(0, 2), "A", 0, 4, 0, "0700", 0);
  TStrNode* last = svc->AddTextItem(Board(0, 2), "B", 0, 6, 0, "0700", 0);
  svc->AddTextItem(Board(0, 2), "", 0, 39, 0, "0700", 0);
  // board 3: an empty block gets an item after it
  AddBlock(Board(0, 3), 1);

  EXPECT_TRUE(svc->RepairAllScripts());
  EXPECT_EQ(Board(0, 0)->GetChild(0)->Pause, 0x0100);
  EXPECT_EQ(fix->Value, 4);
  EXPECT_EQ(fix->Command(), "Мгновенно:"_cp);
  EXPECT_EQ(fix->Pause, 65280);
  EXPECT_EQ(last->Pause, 65280);
  ASSERT_EQ(Board(0, 3)->Count(), 2);
  TStrNode* added = Board(0, 3)->GetChild(1);
  EXPECT_EQ(added->Type, 1);
  EXPECT_EQ(added->Value, 4);
  EXPECT_EQ(added->Align, 1);
  EXPECT_EQ(added->Strs, 17);
  EXPECT_EQ(added->Pause, 65280);
  EXPECT_EQ(added->Command(), "Мгновенно:"_cp);
  EXPECT_FALSE(svc->RepairAllScripts());  // nothing left to do
}

TEST_F(BoardCompilerTest, ItemOutsideAnyBoardCompilesWithoutBoardOptions) {
  Boards({{0, 8}});
  TabloBgColor.fill(true);
  svc->CreateDefaultScript();
  TStrNode* item = svc->AddTextItem(svc->Root().GetChild(0), "A", 0, 4, 0x0100, "0702", 0);
  std::string bytes;
  svc->CompileNode(*item, true, bytes);
  EXPECT_EQ(bytes, Bytes({0x42, 0xFF, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 1, 0xFF, 0x00, 0x03,
                          0x01, 0x00, 0x43, 0xFA}));
}

}  // namespace
