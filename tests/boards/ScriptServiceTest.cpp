/*
 * Exercises the script service through its fixture: building the default script tree, clearing one
 * board's items from saved text, editing a script in memory or in a file, text measurement, font
 * loading and font lists, the fonts data block and glyph drawing. Most tests first fix which
 * boards exist with Boards, then build or load a tree and inspect it through Root and the
 * fixture's Board lookup. RunEditor takes the place of the editor dialog: returning true acts as
 * OK, returning false as cancel, and setting Modified marks an edit. Messages are checked through
 * a recording sink.
 */
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/ScriptFixture.h"

#include "model/Assert.h"
#include "model/FileSys.h"

namespace {

using ScriptServiceTest = ScriptFixture;

// Only boards 0 and 3 have a length, so each of the three events gets exactly two board children,
// in board order; boards 1 and 2 get none.
TEST_F(ScriptServiceTest, DefaultScriptHasABoardNodePerBoardWithALength) {
  Boards({{0, 8}, {3, 4}});
  svc->CreateDefaultScript();
  const TStrNode& root = svc->Root();
  EXPECT_EQ(root.Text(), "/f000/c6300");
  // 256 is one repeat in the repeats << 8 layout that the fixture's AddBlock also writes.
  EXPECT_EQ(root.Pause, 256);
  EXPECT_EQ(root.Value, 16);
  EXPECT_EQ(root.Strs, 18);
  ASSERT_EQ(root.Count(), 3);
  const char* names[] = {"Отправка к остановке", "Приближение к остановке", "Остановка"};
  for (int e = 0; e < 3; ++e) {
    const TStrNode* ev = root.GetChild(e);
    EXPECT_EQ(ev->Command(), EventCaption());
    EXPECT_EQ(ev->Text(), "/C6300/F000" + enc::FromUtf8(names[e]));
    // An event node's Pause holds its event index 0, 1 or 2, and its captions are compared in code
    // page 1251 through enc::FromUtf8.
    EXPECT_EQ(ev->Pause, e);
    EXPECT_EQ(ev->Strs, 17);
    ASSERT_EQ(ev->Count(), 2);
    // Board children are matched by Value, the board index, not by child position: board 3 is
    // child 1 here.
    EXPECT_EQ(ev->GetChild(0)->Value, 0);
    EXPECT_EQ(ev->GetChild(1)->Value, 3);
    EXPECT_EQ(ev->GetChild(1)->Text(), "/F000/C0300" + TabloName[3]);
    // 65280 is 0xFF00, which puts 255 in the high byte of the repeats << 8 layout.
    EXPECT_EQ(ev->GetChild(1)->Pause, 65280);
    EXPECT_EQ(ev->GetChild(1)->Speed, 2);
  }
  EXPECT_TRUE(root.Expanded);
  EXPECT_TRUE(svc->Modified);

  // In additional mode the rebuilt tree has a single event with its own caption, read here through
  // the same root reference.
  svc->AdditionalMode = true;
  svc->CreateDefaultScript();
  ASSERT_EQ(root.Count(), 1);
  EXPECT_EQ(root.GetChild(0)->Text(), "/C6300/F000" + "Дополнительный сценарий"_cp);
}

// Each of the nine board nodes gets one text item, so after the clear exactly one board is empty
// and every other board keeps its single item.
TEST_F(ScriptServiceTest, ClearBoardScriptFindsTheBoardByIndex) {
  Boards({{0, 8}, {1, 8}, {3, 8}});
  svc->CreateDefaultScript();
  for (int e = 0; e < 3; ++e)
    for (int b : {0, 1, 3}) svc->AddTextItem(Board(e, b), "A", 0, 4, 256, "0700", 0);
  std::string input = SavedText();
  std::string result;
  // The argument order is input, event index, result, board index. Here event 1 and board 3 are
  // chosen.
  svc->ClearBoardScript(input, 1, result, 3);
  ASSERT_TRUE(svc->LoadScripts("", result, true));
  for (int e = 0; e < 3; ++e)
    for (int b : {0, 1, 3}) EXPECT_EQ(Board(e, b)->Count(), e == 1 && b == 3 ? 0 : 1);

  // No such event or board: the input comes back.
  for (auto [e, b] : {std::pair{5, 0}, std::pair{0, 2}, std::pair{-1, 0}}) {
    // Presetting result proves that it is overwritten with the input. Event 5 is past the three
    // events, board 2 has no node because its length is zero, and event -1 is negative.
    result = "x";
    svc->ClearBoardScript(input, e, result, b);
    EXPECT_EQ(result, input);
  }
  // An unreadable script comes back as it is.
  sink.Messages.clear();
  // Text that is not a TabloScripts document is returned unchanged.
  svc->ClearBoardScript("<Foo/>", 0, result, 0);
  EXPECT_EQ(result, "<Foo/>");
}

// B6 is listed as font 0 and A8 as font 1, the reverse of the service's own order, so reading
// remaps the /f codes. A serialised result would therefore differ from the input bytes.
TEST_F(ScriptServiceTest, EditScriptGivesItsInputBackUnlessConfirmed) {
  Boards({{0, 8}});
  // Written with the fonts swapped: reading rewrites the font codes.
  std::string input = enc::FromUtf8(
      "<TabloScripts><FontsList><Font Name=\"B6\" Number=\"0\"/><Font Name=\"A8\" "
      "Number=\"1\"/></FontsList><Script><Element Type=\"Block\" Command=\"Название "
      "остановки\" Text=\"/f000\" Strs=\"18\" Reapeats=\"256\"><Element Type=\"Block\" "
      "Command=\"Событие:\" Text=\"\" Strs=\"17\" Event=\"0\"/></Element></Script></TabloScripts>");
  std::string result;
  // With RunEditor unset, the edit behaves as if the editor had been cancelled.
  svc->EditScript(input, false, result);  // no editor installed: as cancelled
  EXPECT_EQ(result, input);

  int shown = 0;
  svc->RunEditor = [&] {
    ++shown;
    svc->Root().GetChild(0)->SetText("edited");
    return false;
  };
  // The editor changes text but returns false, so the result is still the input. The true argument
  // leaves AdditionalMode set, as the next checks show.
  svc->EditScript(input, true, result);
  EXPECT_EQ(result, input);
  EXPECT_TRUE(svc->AdditionalMode);
  EXPECT_EQ(shown, 1);

  // Closed with nothing edited: the input, not its rewrite.
  svc->RunEditor = [] { return true; };
  // OK without Modified returns the original bytes, not the font-remapped rewrite.
  svc->EditScript(input, false, result);
  EXPECT_EQ(result, input);

  svc->RunEditor = [&] {
    svc->Root().GetChild(0)->SetText("edited");
    svc->Modified = true;  // as the editor marks each edit
    return true;
  };
  // Only OK together with Modified yields the serialised tree, which contains the edited caption.
  svc->EditScript(input, false, result);
  EXPECT_NE(result.find("Text=\"edited\""), std::string::npos);

  // A script that cannot be read: a message, the editor is not shown, the input comes back.
  shown = 0;
  sink.Messages.clear();
  svc->RunEditor = [&] { return ++shown, true; };
  // The failing read is reported with the "Ошибка открытия сценария" caption and returns before
  // RunEditor is ever called.
  svc->EditScript("<Foo/>", false, result);
  EXPECT_EQ(result, "<Foo/>");
  EXPECT_EQ(shown, 0);
  ASSERT_FALSE(sink.Messages.empty());
  EXPECT_EQ(sink.Messages.back().Text, "Ошибка открытия сценария"_cp);
}

// A settings script file edited whole: read as every script file is read,
// written back (UTF-8) only on OK after an edit; otherwise it keeps its bytes,
// whatever form it was in.
TEST_F(ScriptServiceTest, ScriptFilesAreRewrittenOnlyAfterAnEdit) {
  // The same script is given in three byte forms: plain UTF-8, UTF-8 behind an XML declaration
  // ending in CRLF, and code page 1251.
  Boards({{0, 8}});
  const std::string utf8 =
      "<TabloScripts><FontsList><Font Name=\"A8\" Number=\"0\"/><Font Name=\"B6\" "
      "Number=\"1\"/></FontsList><Script><Element Type=\"Block\" Command=\"Название "
      "остановки\" Text=\"/f000\" Strs=\"18\" Reapeats=\"256\"><Element Type=\"Block\" "
      "Command=\"Событие:\" Text=\"/F001Остановка\" Strs=\"17\" Event=\"0\"><Element "
      "Type=\"Block\" Command=\"Табло:\" Text=\"\" Strs=\"18\" Width=\"0\" Height=\"2\" "
      "Tablo=\"0\"><Element Type=\"Text\" Command=\"Мгновенно:\" Text=\"/F001СТОП\" "
      "Strs=\"18\" Effect=\"4\" Speed=\"2\" Pause=\"768\" BackColor=\"0\" "
      "Align=\"1\"/></Element></Element></Element></Script></TabloScripts>";
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + utf8;
  const std::string cp1251 = enc::FromUtf8(utf8);

  enum TUser { Cancel, CloseUnchanged, Edit, EditThenCancel };
  struct Case {
    const char* name;
    std::string bytes;  // the file before; "" = no file
    TUser user;
    bool rewritten;
  } cases[] = {
      {"UTF-8 closed unchanged", utf8, CloseUnchanged, false},
      {"declared UTF-8 closed unchanged", declared, CloseUnchanged, false},
      {"code page 1251 closed unchanged", cp1251, CloseUnchanged, false},
      {"cancelled", utf8, Cancel, false},
      {"edited then cancelled", utf8, EditThenCancel, false},
      {"edited", utf8, Edit, true},
      {"code page 1251 edited", cp1251, Edit, true},
      {"no file, cancelled", "", Cancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a deleted file, so the empty-bytes case really has no file on disk.
    const std::string file = dir.File("stop.prg");
    fsys::DeleteFile(file);
    if (!c.bytes.empty()) dir.Write("stop.prg", c.bytes);
    std::string shownEvent;
    // shownEvent records the caption as the editor sees it. This proves that all three byte forms
    // decode to the same 1251 text.
    svc->RunEditor = [&] {
      const TStrNode* event = svc->Root().GetChild(0);
      shownEvent = event ? event->Text() : "";
      if (c.user == Edit || c.user == EditThenCancel) {
        svc->Root().GetChild(0)->SetText("/C6300/F000" + "Изменено"_cp);
        svc->Modified = true;
      }
      // EditThenCancel sets Modified but returns false, which tests that cancelling discards an
      // edit.
      return c.user == Edit || c.user == CloseUnchanged;
    };
    sink.Messages.clear();
    // EditScriptFile returns true in every case, including the missing file, and always sets
    // AdditionalMode.
    EXPECT_TRUE(svc->EditScriptFile(file));
    EXPECT_TRUE(svc->AdditionalMode);
    EXPECT_TRUE(sink.Messages.empty());
    if (!c.bytes.empty()) {
      EXPECT_EQ(shownEvent, "/F001Остановка"_cp);  // the captions read right
    }
    if (!c.rewritten) {
      // A missing file reads as "", which matches the empty bytes of the no-file case.
      EXPECT_EQ(fsys::FileExists(file) ? dir.Read("stop.prg") : "", c.bytes);
      continue;
    }
    const std::string now = dir.Read("stop.prg");
    EXPECT_NE(now.find("Изменено"), std::string::npos);  // UTF-8 on the disk
    std::string read;
    ASSERT_TRUE(TScriptService::ReadScriptFile(file, read));
    // ReadScriptFile gives back code page text, and the untouched text item survives the rewrite.
    EXPECT_NE(read.find("Мгновенно:"_cp), std::string::npos);
  }

  // A missing file opens as the default script: closed unchanged it stays
  // missing, edited it is written with the edit.
  const std::string fresh = dir.File("flip.prg");
  // Returns true, that is OK, only while nothing is modified. The default script is then not
  // written, so the file stays absent.
  svc->RunEditor = [&] { return !svc->Modified; };
  EXPECT_TRUE(svc->EditScriptFile(fresh));
  EXPECT_FALSE(fsys::FileExists(fresh));
  svc->RunEditor = [&] {
    svc->Root().GetChild(0)->GetChild(0)->SetText("/F000/C0300" + "Изменено"_cp);
    svc->Modified = true;
    return true;
  };
  EXPECT_TRUE(svc->EditScriptFile(fresh));
  std::string read;
  ASSERT_TRUE(TScriptService::ReadScriptFile(fresh, read));
  // The saved file holds the additional-mode default caption as well as the edit.
  EXPECT_NE(read.find("Дополнительный сценарий"_cp), std::string::npos);
  EXPECT_NE(read.find("Изменено"_cp), std::string::npos);

  // A file that cannot be read is not shown and not touched.
  dir.Write("broken.prg", "<TabloScripts><FontsList>");
  int shown = 0;
  svc->RunEditor = [&] { return ++shown, true; };
  // A truncated document makes EditScriptFile return false before the editor is shown, and the
  // file's bytes are left alone.
  EXPECT_FALSE(svc->EditScriptFile(dir.File("broken.prg")));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(dir.Read("broken.prg"), "<TabloScripts><FontsList>");
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));

  // An edit that cannot be written is told.
  sink.Messages.clear();
  svc->RunEditor = [&] {
    svc->Root().GetChild(0)->GetChild(0)->SetText("/F000/C0300" + "Изменено"_cp);
    svc->Modified = true;
    return true;
  };
  // The file sits in a folder that does not exist, so it opens as the default script, but the
  // write after OK fails, giving false and an error message.
  EXPECT_FALSE(svc->EditScriptFile(dir.File("missing\\stop.prg")));
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
}

TEST_F(ScriptServiceTest, EditorTextAndGlyphCount) {
  // The literal is split because c and d are hex digits and would otherwise extend the \x95
  // escape. The slash is doubled and byte 0x95 becomes "/E".
  EXPECT_EQ(TScriptService::EditorTextToScript("a/b\x95" "cd"), "a//b/Ecd");
  EXPECT_EQ(TScriptService::EditorTextToScript(""), "");
  EXPECT_EQ(TScriptService::CountGlyphs("a\x95" "b\x95"), 2);
  EXPECT_EQ(TScriptService::CountGlyphs(""), 0);
}

// Point checks only: effect 5 maps to 0, 39 to 13, 4 to 2 and 0 to 0.
TEST_F(ScriptServiceTest, EffectIndex) {
  EXPECT_EQ(TScriptService::EffectIndex(5), 0);
  EXPECT_EQ(TScriptService::EffectIndex(39), 13);
  EXPECT_EQ(TScriptService::EffectIndex(4), 2);
  EXPECT_EQ(TScriptService::EffectIndex(0), 0);
}

TEST_F(ScriptServiceTest, AddTextItemReturnsTheFilledNode) {
  Boards({{0, 8}});
  svc->CreateDefaultScript();
  TStrNode* board = Board(0, 0);
  // The arguments land in Strs 0x12, Value 40, Pause 0x0305, colour "1203" and Align 1. Type is
  // always 1 and Speed always 2.
  TStrNode* item = svc->AddTextItem(board, "/F001AB", 0x12, 40, 0x0305, "1203", 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item, board->GetChild(board->Count() - 1));
  EXPECT_EQ(item->Command(), "Зафиксировать текст:"_cp);
  EXPECT_EQ(item->Text(), "/F001AB");
  EXPECT_EQ(item->Type, 1);
  EXPECT_EQ(item->Speed, 2);
  EXPECT_EQ(item->Value, 40);
  EXPECT_EQ(item->Pause, 0x0305);
  EXPECT_EQ(item->Strs, 0x12);
  // The background comes from the digits after the first two in the colour string: "1203" gives 3.
  EXPECT_EQ(item->BackColor, 3);
  EXPECT_EQ(item->Align, 1);

  // On an item the new one goes right after it.
  TStrNode* second = svc->AddTextItem(board, "x", 0, 4, 0, "0700", 0);
  // Passing an item as parent inserts after that item, so the order becomes item, between, second.
  TStrNode* between = svc->AddTextItem(item, "y", 0, 4, 0, "0700", 0);
  EXPECT_EQ(board->GetChild(1), between);
  EXPECT_EQ(board->GetChild(2), second);

  // A null parent adds nothing and returns nullptr.
  EXPECT_EQ(svc->AddTextItem(nullptr, "x", 0, 4, 0, "0700", 0), nullptr);

  // A colour string without a background number fails; the node stays half made.
  int before = board->Count();
  // "07" has no background digits and "07ab" has unparsable ones. Both throw, but only after the
  // node was appended.
  EXPECT_THROW(svc->AddTextItem(board, "x", 0, 4, 0, "07", 0), EConvertError);
  EXPECT_THROW(svc->AddTextItem(board, "x", 0, 4, 0, "07ab", 0), EConvertError);
  // Each throwing call leaves one appended node with empty text and Type 1.
  ASSERT_EQ(board->Count(), before + 2);
  EXPECT_EQ(board->GetChild(before)->Text(), "");
  EXPECT_EQ(board->GetChild(before)->Type, 1);
}

TEST_F(ScriptServiceTest, TextColumnsInFixedAndProportionalFonts) {
  // Proportional 8-dot font: glyph "A" has 3 data columns then 0xAA; "B" has
  // no mark (all 6 columns).
  auto prop = std::make_unique<TMyFont>(6, 8);
  prop->SetName("P");
  prop->AddChar('A', 0);
  prop->AddChar('B', 0);
  // Glyph index 0 is the first added character, 'A'. 0xAA marks the end of its data columns.
  prop->SetGlyphBits(0, {1, 2, 3, 0xAA, 0, 0});
  prop->SetGlyphBits(1, {1, 1, 1, 1, 1, 1});
  svc->FontsLib.Fonts().Add(std::move(prop));  // font 2
  // A 16-dot proportional font counts every second byte.
  auto tall = std::make_unique<TMyFont>(4, 16);
  tall->SetName("T");
  tall->AddChar('A', 0);
  // With 16 dots only the even bytes 0, 2 and 4 are counted before the 0xAA at byte 5.
  tall->SetGlyphBits(0, {1, 1, 1, 1, 1, 0xAA, 0, 0});
  svc->FontsLib.Fonts().Add(std::move(tall));  // font 3

  struct Case {
    const char* text;
    std::uint16_t font;
    int columns;
  } cases[] = {
      {"", 0, 0},
      {"\x95\x95", 0, 0},
      {"AB\x95", 0, 16},
      {"\x95" "AZ", 0, 16},      // missing glyph: measured as the first
      {"ABC", 1, 18},
      {"A", 2, 6},               // bit 6 off: the font width
      {"A", 2 | 64, 4},          // 3 columns + 1
      {"B", 2 | 64, 7},          // no mark: every byte
      {"AB", 2 | 64, 11},
      {"A", 3 | 64, 4},          // bytes 0, 2, 4 before the mark at 5: 3 + 1
      {"A", 40, 8},              // a font past the set measures font 0
  };
  // Proportional measuring adds one spacing column per glyph, so "AB" in font 2|64 gives (3 + 1) +
  // (6 + 1) = 11.
  for (const Case& c : cases)
    EXPECT_EQ(svc->TextColumns(c.text, c.font), c.columns) << c.text << " font " << c.font;
  // Returns 4, the same as the one-glyph text "A" in the same proportional font.
  EXPECT_EQ(svc->CharColumns(1, 2 | 64), 4);
}

// The test uses its own service, so only the nine saved fonts are loaded, in file-name order N0 to
// N8.
TEST_F(ScriptServiceTest, UsedFontMarksAndTheUnusedFontsFile) {
  // Nine fonts in the program folder's "Fonts" (none of the fixed names).
  fsys::ForceDirectories(dir.File("Fonts"));
  for (int i = 0; i < 9; ++i) {
    TMyFont f(8, 8);
    f.SetName("N" + std::to_string(i));
    f.AddChar('A', 0);
    ASSERT_TRUE(f.SaveToFile(dir.File("Fonts\\F" + std::to_string(i) + ".fnt")));
  }
  TScriptService s;
  s.StartDir = dir.Path();
  s.LoadFonts();
  ASSERT_EQ(s.FontsLib.Count(), 9);
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(0).Name(), "N0");
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(8).Name(), "N8");
  // The expected NewItemText after loading these nine fonts is "/F006 ".
  EXPECT_EQ(s.NewItemText, "/F006 ");
  std::string list = dir.Read("fonts.txt");
  // rfind with position 0 checks that fonts.txt begins with the entry for font 0. Each line has
  // the form "index - file (name)" ending in CRLF.
  EXPECT_EQ(list.rfind("0 - " + s.FontsLib.Fonts().GetItem(0).FileName() + " (N0)\r\n", 0), 0u);
  EXPECT_NE(list.find("8 - " + s.FontsLib.Fonts().GetItem(8).FileName() + " (N8)\r\n"),
            std::string::npos);

  // Used marks are reset before compiling, so only the compiled text decides which fonts count as
  // used.
  s.ResetUsedFonts();
  Boards({{0, 8}});
  s.CreateDefaultScript();
  s.AddTextItem(s.Root().GetChild(0)->GetChild(0), "/F008A", 0, 4, 256, "0700", 0);
  std::string text;
  s.SaveScripts("", text);
  TBoardPrograms p;
  s.CompileScripts(text, false, p);
  ASSERT_TRUE(s.WriteUnusedFonts());
  // After compiling a script that uses /F008, the unused list holds exactly one line, the N7
  // entry.
  EXPECT_EQ(dir.Read("unusedFonts.txt"), s.FontsLib.Fonts().GetItem(7).FileName() + " (N7)\r\n");
}

TEST_F(ScriptServiceTest, FontsThatFailAtTheStartAreToldInOneMessageWithTheirPaths) {
  fsys::ForceDirectories(dir.File("Fonts"));
  TMyFont good(8, 8);
  good.SetName("Good");
  ASSERT_TRUE(good.SaveToFile(dir.File("Fonts\\Good.fnt")));
  // A three-byte file and an empty file both fail to load. Only Good.fnt is added.
  dir.Write("Fonts\\Cut.fnt", std::string("\x09" "AB", 3));
  dir.Write("Fonts\\Empty.fnt", "");
  // This local sink is the one the assertions read. Both failures arrive together in its single
  // message.
  TRecordingSink sink;
  TScriptService s;
  s.StartDir = dir.Path();
  s.LoadFonts();
  EXPECT_EQ(s.FontsLib.Count(), 1);
  ASSERT_EQ(sink.Messages.size(), 1u);
  const std::string& text = sink.Messages[0].Text;
  for (const char* name : {"Cut.fnt", "Empty.fnt"}) {
    // The expected paths are built in native form with filesystem::path.
    const std::string shown = (dir.Native() / "Fonts" / name).string();
    EXPECT_NE(text.find(enc::FromUtf8(shown)), std::string::npos) << text;
  }
  // No backslash appears, so the message does not carry the backslash spellings passed to
  // dir.Write.
  EXPECT_EQ(text.find('\\'), std::string::npos) << text;
}

TEST_F(ScriptServiceTest, FixedFontsComeFirstInTheirOrder) {
  fsys::ForceDirectories(dir.File("Fonts"));
  for (const char* name : {"Zed", "6x8", "8x8", "Space"}) {
    TMyFont f(8, 8);
    f.SetName(name);
    ASSERT_TRUE(f.SaveToFile(dir.File(std::string("Fonts\\") + name + ".fnt")));
  }
  Boards({{0, 8}});
  TScriptService s;
  s.StartDir = dir.Path();
  // Start both loads the fonts and builds the default script, which has three events.
  s.Start();
  EXPECT_EQ(s.Root().Count(), 3);
  // 8x8, 6x8 and Space are fixed fonts (the missing ones are skipped); Zed follows.
  ASSERT_EQ(s.FontsLib.Count(), 4);
  // The fixed names come first in the order 8x8, 6x8, Space regardless of file order. Any other
  // fonts follow them.
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(0).Name(), "8x8");
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(1).Name(), "6x8");
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(2).Name(), "Space");
  EXPECT_EQ(s.FontsLib.Fonts().GetItem(3).Name(), "Zed");
}

TEST_F(ScriptServiceTest, FontsBlockSetsTheIdentityMap) {
  svc->FontSlot[0] = 1;
  svc->FontSlot[1] = 0;
  std::string block;
  // Building the block resets FontSlot to the identity map, overriding the swap set above.
  svc->BuildFontsData(false, false, block);
  // The 8 * 8 and 3 * 6 terms match font 0's eight glyphs at width 8 (seven characters plus the
  // alternate A) and font 1's three glyphs at width 6.
  EXPECT_EQ(block.size(), 3u + 2 * 7 + 8 * 8 + 3 * 6);
  EXPECT_EQ(svc->FontSlot[0], 0);
  EXPECT_EQ(svc->FontSlot[1], 1);
  EXPECT_EQ(svc->UsedFonts, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_TRUE(svc->FontUsed[1]);
  EXPECT_FALSE(svc->FontUsed[2]);
}

TEST_F(ScriptServiceTest, DrawFontCharSetsOnePixelPerDot) {
  auto f = std::make_unique<TMyFont>(2, 8);
  f->SetName("D");
  f->AddChar('x', 0);
  // Column 0 has only bit 0 set and column 1 only bit 7.
  f->SetGlyphBits(0, {0x01, 0x80});
  svc->FontsLib.Fonts().Add(std::move(f));  // font 2
  std::map<std::pair<int, int>, std::uint32_t> pixels;
  // Drawn at x 10, y 20 in font 2, with 7 for set dots and 9 for clear ones. Every dot of the 2 x
  // 8 cell is drawn, giving 16 pixels.
  svc->DrawFontChar([&](int x, int y, std::uint32_t c) { pixels[{x, y}] = c; }, 10, 20, 2, 'x', 0,
                    7, 9);
  EXPECT_EQ(pixels.size(), 16u);
  // Bit i of a column byte is drawn at row y + i. 0x01 lights (10, 20) and 0x80 lights (11, 27).
  EXPECT_EQ((pixels[{10, 20}]), 7u);
  EXPECT_EQ((pixels[{10, 21}]), 9u);
  EXPECT_EQ((pixels[{11, 27}]), 7u);
  EXPECT_EQ((pixels[{11, 26}]), 9u);
}

}  // namespace
