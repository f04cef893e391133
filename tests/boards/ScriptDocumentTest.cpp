/*
 * Exercises the script service's XML document format through ScriptFixture, which supplies svc, a
 * message sink and a temporary folder. Documents are built as strings from small helpers, loaded
 * with LoadScripts, then inspected through the node tree or printed back with SavedText. The first
 * tests each pin one rule: font codes remapped by name, board indexes counted up, accepted root
 * names, refusals that leave the tree as it was, effects taken from captions, and round trips
 * through text and files. The randomized tests compare printing against a pugixml reference
 * printer, reading back in place against loading the printed text, and the mask from
 * BoardsThatMayPlay against what compiling produces.
 */
#include "boards/ScriptFixture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "boards/Constants.h"
#include "model/FileSys.h"
#include "model/Xml.h"

namespace {

// Builds documents as strings and reads board indexes back from the loaded tree; svc, sink and dir
// come from ScriptFixture.
class ScriptDocumentTest : public ScriptFixture {
 protected:
  // A document in the program's notation: UTF-8 source text turned into code page 1251.
  static std::string Doc(const std::string& fonts, const std::string& script,
                         const std::string& root = "TabloScripts") {
    // The whole string, tags included, goes through FromUtf8, so the Cyrillic captions in the
    // helpers reach the loader in code page 1251; root lets a test try other root element names.
    return enc::FromUtf8("<" + root + "><FontsList>" + fonts + "</FontsList><Script>" + script +
                         "</Script></" + root + ">");
  }
  static std::string RootElement(const std::string& children) {
    // The outer block of every script; its text "/f000/c6300" matches the default script's root
    // text, and a root with no event children is refused.
    return "<Element Type=\"Block\" Command=\"Название остановки\" Text=\"/f000/c6300\" "
           "Strs=\"18\" Reapeats=\"256\">" +
           children + "</Element>";
  }
  static std::string Event(int number, const std::string& children) {
    // An event block whose number travels in the Event attribute; the reference printer below
    // writes that attribute from the node's Pause.
    return "<Element Type=\"Block\" Command=\"Событие:\" Text=\"e\" Strs=\"17\" Event=\"" +
           std::to_string(number) + "\">" + children + "</Element>";
  }
  static std::string BoardEl(const std::string& tabloAttr, const std::string& children = "") {
    // tabloAttr is either empty or a Tablo attribute with a leading space, so a test can leave the
    // index out and let the loader count it up.
    return "<Element Type=\"Block\" Command=\"Табло:\" Text=\"b\" Strs=\"18\" Width=\"0\" "
           "Height=\"2\"" +
           tabloAttr + ">" + children + "</Element>";
  }
  static std::string Item(const std::string& text, const std::string& command = "Мгновенно:",
                          const std::string& type = "Text") {
    // Carries every numeric attribute the loader requires; the Effect attribute is always 4, yet
    // the loaded effect follows the Command caption, as ItemsTakeTheirEffectFromTheCaption shows.
    return "<Element Type=\"" + type + "\" Command=\"" + command + "\" Text=\"" + text +
           "\" Strs=\"17\" Effect=\"4\" Speed=\"2\" Pause=\"256\" BackColor=\"3\" Align=\"1\"/>";
  }
  static const std::string kFonts;

  // The loader stores each board's index in its Value, so this lists the indexes under event e;
  // the ev check lets a missing event give an empty list.
  std::vector<int> BoardIndexes(int e) {
    std::vector<int> v;
    TStrNode* ev = svc->Root().GetChild(e);
    for (int i = 0; ev && i < ev->Count(); ++i) v.push_back(ev->GetChild(i)->Value);
    return v;
  }
};

// Names A8 as 0 and B6 as 1, the numbers the library gives them, so loading with this list remaps
// no code.
const std::string ScriptDocumentTest::kFonts =
    "<Font Name=\"A8\" Number=\"0\"/><Font Name=\"B6\" Number=\"1\"/>";

TEST_F(ScriptDocumentTest, FontCodesAreRemappedByName) {
  // Written when B6 was font 0 and A8 font 1; the library now has them the other way.
  std::string fonts = "<Font Name=\"B6\" Number=\"0\"/><Font Name=\"A8\" Number=\"1\"/>";
  std::string text = "/F000x/f001y/F065z/C0001//F001/#001";
  // Tablo=0 pins the board to index 0; the item sits under event 0, then the board, then the
  // block-free item list.
  ASSERT_TRUE(svc->LoadScripts(
      "", Doc(fonts, RootElement(Event(0, BoardEl(" Tablo=\"0\"", Item(text))))), true));
  const TStrNode* item = svc->Root().GetChild(0)->GetChild(0)->GetChild(0);
  // 000 <-> 001, bit 6 kept; the colour, the escaped slash and "/#" are left alone.
  EXPECT_EQ(item->Text(), "/F001x/f000y/F064z/C0001//F001/#001");
  // Remapping fonts the library knows raises no message.
  EXPECT_TRUE(sink.Messages.empty());
  // The root's text is not rewritten.
  EXPECT_EQ(svc->Root().Text(), "/f000/c6300");
}

TEST_F(ScriptDocumentTest, UnknownFontsAndNumbersPastTheSet) {
  // Three entries: a name the library lacks, a known name at a number past the set, and a number
  // that is not a number.
  std::string fonts =
      "<Font Name=\"Gone\" Number=\"1\"/><Font Name=\"B6\" Number=\"70\"/>"
      "<Font Name=\"B6\" Number=\"x\"/>";
  ASSERT_TRUE(svc->LoadScripts(
      "", Doc(fonts, RootElement(Event(0, BoardEl(" Tablo=\"0\"", Item("/F001a/F002b"))))), true));
  const TStrNode* item = svc->Root().GetChild(0)->GetChild(0)->GetChild(0);
  // "Gone" is drawn in font 0; font 2 is not in the list and stays itself.
  EXPECT_EQ(item->Text(), "/F000a/F002b");
  // Only the missing name is reported; the entries numbered 70 and "x" pass without a message.
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Text, "Шрифт Gone не подключен"_cp);
}

TEST_F(ScriptDocumentTest, EarlierDocumentsDoNotLeakIntoTheFontMap) {
  std::string swapped = "<Font Name=\"B6\" Number=\"0\"/><Font Name=\"A8\" Number=\"1\"/>";
  // This first load maps 0 to 1 and 1 to 0.
  ASSERT_TRUE(svc->LoadScripts("", Doc(swapped, RootElement(Event(0, ""))), true));
  std::string onlyA = "<Font Name=\"A8\" Number=\"0\"/>";
  // The second list has no font 1; if the first map were still in force, /F001 would come back as
  // /F000.
  ASSERT_TRUE(svc->LoadScripts(
      "", Doc(onlyA, RootElement(Event(0, BoardEl(" Tablo=\"0\"", Item("/F001"))))), true));
  EXPECT_EQ(svc->Root().GetChild(0)->GetChild(0)->GetChild(0)->Text(), "/F001");
}

TEST_F(ScriptDocumentTest, BoardsWithoutTabloCountUpFromThePreviousBoard) {
  // Only board indexes 0, 2 and 5 are configured.
  Boards({{0, 8}, {2, 8}, {5, 8}});
  std::string script = RootElement(
      Event(0, BoardEl("") + BoardEl("") + BoardEl("") + BoardEl("")) +
      Event(1, BoardEl(" Tablo=\"2\"") + BoardEl("") + BoardEl(" Tablo=\"12\"") + BoardEl("")) +
      Event(2, BoardEl("")));
  ASSERT_TRUE(svc->LoadScripts("", Doc(kFonts, script), true));
  // Each board without Tablo takes the next configured index after the previous board's: 0, then
  // 2, then 5; nothing follows 5, so the fourth gets 8.
  EXPECT_EQ(BoardIndexes(0), (std::vector<int>{0, 2, 5, 8}));
  // Tablo=2 is kept and the next board takes 5; Tablo=12 is kept as written, and the board after
  // it gets 8.
  EXPECT_EQ(BoardIndexes(1), (std::vector<int>{2, 5, 12, 8}));
  // Counting starts again in each event, so a lone board takes the first configured index, 0.
  EXPECT_EQ(BoardIndexes(2), (std::vector<int>{0}));
  // Out-of-range indexes are written back as they are.
  std::string saved = SavedText();
  EXPECT_NE(saved.find("Tablo=\"12\""), std::string::npos);
  EXPECT_NE(saved.find("Tablo=\"8\""), std::string::npos);
}

// Root names compare without regard to case, and a declaration and a comment may come first; any
// other root name, or an empty font list, script or event set, refuses the document.
TEST_F(ScriptDocumentTest, RootNamesAndWhatMayPrecedeThem) {
  const std::string script = RootElement(Event(0, ""));
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {Doc(kFonts, script, "Busstop"), true},
      {Doc(kFonts, script, "busstop"), true},
      {Doc(kFonts, script, "TABLOSCRIPTS"), true},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!-- note -->" + Doc(kFonts, script),
       true},
      {Doc(kFonts, script, "Route"), false},
      {Doc("", script), false},                   // empty font list
      {Doc(kFonts, ""), false},                   // empty script
      {Doc(kFonts, RootElement("")), false},      // root without events
      {"<TabloScripts><FontsList>", false},       // not XML
  };
  for (const Case& c : cases) {
    // A default script plus one marker event gives the root four children, so a refusal can be
    // told apart from a load that built a tree.
    svc->CreateDefaultScript();
    svc->AddEventNode("marker", 7);
    sink.Messages.clear();
    EXPECT_EQ(svc->LoadScripts("", c.text, true), c.ok) << c.text;
    if (c.ok) {
      // The document holds one event, and a successful load replaces the whole tree.
      EXPECT_EQ(svc->Root().Count(), 1) << c.text;
      EXPECT_TRUE(sink.Messages.empty()) << c.text;
    } else {
      EXPECT_EQ(svc->Root().Count(), 4) << c.text;  // the tree is untouched
      // Every refusal raises exactly one message, and it is the same format message each time.
      ASSERT_EQ(sink.Messages.size(), 1u) << c.text;
      EXPECT_EQ(sink.Messages[0].Text, "Неверный формат файла"_cp);
    }
  }
}

TEST_F(ScriptDocumentTest, MissingNumbersRefuseTheDocumentBeforeTheTreeChanges) {
  // Each item lacks, or spoils, a number the loader requires.
  const char* broken[] = {
      "<Element Type=\"Text\" Command=\"x:\" Text=\"\" Speed=\"2\" Pause=\"1\"/>",      // Strs
      "<Element Type=\"Text\" Command=\"x:\" Text=\"\" Strs=\"1\" Pause=\"1\"/>",       // Speed
      "<Element Type=\"Text\" Command=\"x:\" Text=\"\" Strs=\"1\" Speed=\"q\" Pause=\"1\"/>",
  };
  for (const char* item : broken) {
    svc->CreateDefaultScript();
    sink.Messages.clear();
    std::string doc = Doc(kFonts, RootElement(Event(0, BoardEl(" Tablo=\"0\"", item))));
    EXPECT_FALSE(svc->LoadScripts("", doc, true)) << item;
    // The default script's three events are still there, so the whole document is checked before
    // any node is replaced.
    EXPECT_EQ(svc->Root().Count(), 3) << item;
    EXPECT_FALSE(sink.Messages.empty());
  }
  // A board without "Height".
  std::string board = "<Element Type=\"Block\" Command=\"Табло:\" Text=\"\" Strs=\"1\" Width=\"0\"/>";
  // A board needs Height just as an item needs Strs and Speed.
  EXPECT_FALSE(svc->LoadScripts("", Doc(kFonts, RootElement(Event(0, board))), true));
}

TEST_F(ScriptDocumentTest, ItemsTakeTheirEffectFromTheCaption) {
  // Four items: a known caption with Effect=4, an unknown caption, an Effect-typed node, and a
  // bare Effect element.
  std::string script = RootElement(Event(
      0, BoardEl(" Tablo=\"0\"", Item("a", "Выезд слева:") + Item("b", "Нечто:") +
                                   Item("c", "Мгновенно:", "Effect") +
                                   "<Element Type=\"Effect\" Command=\"Скроллинг:\" Text=\"\" "
                                   "Strs=\"0\"/>")));
  // After loading, each item's Value holds the effect code its caption names, not the Effect
  // attribute.
  ASSERT_TRUE(svc->LoadScripts("", Doc(kFonts, script), true));
  const TStrNode* b = svc->Root().GetChild(0)->GetChild(0);
  ASSERT_EQ(b->Count(), 4);
  EXPECT_EQ(b->GetChild(0)->Value, 7);  // not the "Effect" attribute's 4
  EXPECT_EQ(b->GetChild(1)->Value, 5);  // unknown caption: running text
  EXPECT_EQ(b->GetChild(2)->Type, 1);   // an effect node comes back as a text item
  EXPECT_EQ(b->GetChild(2)->Value, 4);
  EXPECT_EQ(b->GetChild(3)->Value, 41);  // written with four attributes only
  EXPECT_EQ(b->GetChild(0)->BackColor, 3);
  EXPECT_EQ(b->GetChild(0)->Align, 1);
  EXPECT_EQ(b->GetChild(0)->Pause, 256);
  EXPECT_EQ(b->GetChild(0)->Strs, 17);
}

TEST_F(ScriptDocumentTest, SaveAndLoadRoundTrip) {
  // Board indexes 0 and 3 are configured.
  Boards({{0, 8}, {3, 4}});
  svc->CreateDefaultScript();
  TStrNode* block = AddBlock(Board(0, 3), 3);
  // Strs 0x21, effect 6, Pause 0x0132 (1 in the high byte, 0x32 in the low), align 2; the text
  // mixes font, colour and escaped-slash codes.
  svc->AddTextItem(block, "/F001/C0305AB//C/EA", 0x21, 6, 0x0132, "0305", 2);
  svc->AddTextItem(Board(1, 0), "\"<&>\"", 0x11, 5, 0, "0700", 0);
  std::string first = SavedText();
  // SavedText returns code page 1251 text, the form LoadScripts accepts as its text argument.
  EXPECT_EQ(first.find("<?xml"), std::string::npos);
  EXPECT_EQ(first.rfind("<TabloScripts><FontsList><Font Name=\"A8\" Number=\"0\"/>", 0), 0u);

  svc->CreateDefaultScript();
  ASSERT_TRUE(svc->LoadScripts("", first, true));
  // A load that clears the tree leaves Modified unset.
  EXPECT_FALSE(svc->Modified);
  // Printing again gives byte-identical text, so no field is lost or altered on the way through.
  EXPECT_EQ(SavedText(), first);
  const TStrNode* item = Board(0, 3)->GetChild(0)->GetChild(0);
  EXPECT_EQ(item->Text(), "/F001/C0305AB//C/EA");
  EXPECT_EQ(item->Value, 6);
  EXPECT_EQ(item->Pause, 0x0132);
  EXPECT_EQ(item->Strs, 0x21);
  EXPECT_EQ(item->BackColor, 5);
  EXPECT_EQ(item->Align, 2);
  // The block's repeat count 3 sits in the high byte of Pause: 3 << 8 = 768.
  EXPECT_EQ(Board(0, 3)->GetChild(0)->Pause, 3 << 8);

  // The same through a file, which is UTF-8 without declaration.
  std::string file = dir.File("stop.prg");
  std::string again;
  ASSERT_TRUE(svc->SaveScripts(file, again));
  EXPECT_EQ(dir.Read("stop.prg"), enc::ToUtf8(first));
  svc->CreateDefaultScript();
  // An empty text with a file name makes LoadScripts read the file instead.
  ASSERT_TRUE(svc->LoadScripts(file, "", true));
  EXPECT_EQ(SavedText(), first);
}

TEST_F(ScriptDocumentTest, FilesInCodePage1251AndMissingFiles) {
  Boards({{0, 8}});
  svc->CreateDefaultScript();
  std::string text = SavedText();
  dir.Write("old.prg", text);  // code page 1251 bytes, no declaration
  svc->CreateDefaultScript();
  svc->AddEventNode("marker", 9);
  // The 1251 bytes load without a declaration, and the marker event is gone, so the tree was
  // replaced.
  ASSERT_TRUE(svc->LoadScripts(dir.File("old.prg"), "", true));
  EXPECT_EQ(SavedText(), text);

  sink.Messages.clear();
  // A file that does not exist returns false and raises no message.
  EXPECT_FALSE(svc->LoadScripts(dir.File("none.prg"), "", true));
  EXPECT_TRUE(sink.Messages.empty());
}

TEST_F(ScriptDocumentTest, LoadingWithoutClearAppendsTheEvents) {
  Boards({{0, 8}});
  svc->CreateDefaultScript();
  // The root text here is "/f001", unlike the one RootElement writes.
  std::string flip =
      Doc(kFonts, "<Element Type=\"Block\" Command=\"Название остановки\" Text=\"/f001\" "
                  "Strs=\"18\" Reapeats=\"256\">" +
                      Event(0, BoardEl(" Tablo=\"0\"", Item("x"))) + "</Element>");
  svc->Modified = true;
  // With false the current events stay: the three defaults plus the one loaded make four, while
  // the root text is taken from the document.
  ASSERT_TRUE(svc->LoadScripts("", flip, false));
  EXPECT_EQ(svc->Root().Count(), 4);
  EXPECT_EQ(svc->Root().Text(), "/f001");
  // Modified was set before the load and is still set after it.
  EXPECT_TRUE(svc->Modified);
}

TEST_F(ScriptDocumentTest, EmptyInputGivesTheDefaultScript) {
  Boards({{0, 8}});
  svc->AddEventNode("marker", 9);
  // No file and no text: the tree is rebuilt as the default script, and the marker event is gone.
  ASSERT_TRUE(svc->LoadScripts("", "", true));
  EXPECT_EQ(svc->Root().Count(), 3);
  EXPECT_EQ(svc->Root().Text(), "/f000/c6300");
}

TEST_F(ScriptDocumentTest, FontsNamedByTheRootTextJoinTheFontList) {
  Boards({{0, 8}});
  svc->CreateDefaultScript();
  // /F005 names a font that only the root text uses.
  svc->Root().SetText("/f000/F005");
  std::string text = SavedText();
  // Font 5 is past the library's two fonts: listed under font 0's name.
  EXPECT_NE(text.find("<Font Name=\"A8\" Number=\"5\"/>"), std::string::npos);
}

// The document as a pugixml tree prints it: every node's fields set as
// attributes on an element of its own, the whole printed unindented and
// converted to the code page.
void PugiElement(const TStrNode& node, pugi::xml_node& parent) {
  pugi::xml_node e = parent.append_child("Element");
  // Type 0 prints Block, 2 prints Effect, and every other value prints Text, including the 1 and 3
  // that random trees hold.
  xml::SetAttr(e, "Type", node.Type == 0 ? "Block" : node.Type == 2 ? "Effect" : "Text");
  xml::SetAttr(e, "Command", node.Command());
  xml::SetAttr(e, "Text", node.Text());
  xml::SetAttr(e, "Strs", static_cast<int>(node.Strs));
  if (node.Type == 0) {
    // Board blocks write both Width and Tablo from Value and Height from Speed; event blocks write
    // Pause as Event; every other block writes Pause as Reapeats.
    if (node.Command() == BoardCaption()) {
      xml::SetAttr(e, "Width", node.Value);
      xml::SetAttr(e, "Height", node.Speed);
      xml::SetAttr(e, "Tablo", node.Value);
    } else if (node.Command() == EventCaption()) {
      xml::SetAttr(e, "Event", node.Pause);
    } else {
      xml::SetAttr(e, "Reapeats", node.Pause);
    }
    for (int i = 0; i < node.Count(); ++i) PugiElement(*node.GetChild(i), e);
  } else if (node.Type != 2) {
    xml::SetAttr(e, "Effect", node.Value);
    xml::SetAttr(e, "Speed", node.Speed);
    xml::SetAttr(e, "Pause", node.Pause);
    xml::SetAttr(e, "BackColor", static_cast<int>(node.BackColor));
    xml::SetAttr(e, "Align", static_cast<int>(node.Align));
  }
}

std::string PugiDocument(const TScriptService& svc) {
  // Fonts are listed in UsedFonts order, each named from the library; the root follows, and
  // NodeToCp1251 prints the result without indentation.
  pugi::xml_document doc;
  pugi::xml_node top = doc.append_child("TabloScripts");
  pugi::xml_node fonts = top.append_child("FontsList");
  for (std::uint8_t k : svc.UsedFonts) {
    pugi::xml_node f = fonts.append_child("Font");
    xml::SetAttr(f, "Name", svc.FontsLib.Fonts().GetItem(k).Name());
    xml::SetAttr(f, "Number", static_cast<int>(k));
  }
  pugi::xml_node script = top.append_child("Script");
  PugiElement(svc.Root(), script);
  return xml::NodeToCp1251(top);
}

// Trees of every kind of node, with texts, captions and font names of every
// byte and numbers of every sign, print as the document tree prints them.
TEST_F(ScriptDocumentTest, PrintedTextIsTheTextADocumentTreePrints) {
  // A fixed seed makes every round repeat from run to run.
  std::mt19937 random(7);
  auto bytes = [&](int most) {
    std::string s(random() % (most + 1), ' ');
    // Three characters in four are random bytes; the rest are XML-special, slash or whitespace
    // characters that the printer has to get right.
    for (char& c : s) c = static_cast<char>(random() % 4 ? random() % 256 : "&<>\"'/\t\r\n"[random() % 9]);
    return s;
  };
  const std::string captions[] = {BoardCaption(), EventCaption(), BlockCaption(), "Мгновенно:"_cp, ""};
  for (int round = 0; round < 60; ++round) {
    Boards({{0, 8}, {2, 4}});
    // Rounds 9, 19 and so on empty the library; rounds 3, 13 and so on add a font whose name is
    // random bytes.
    if (round % 10 == 9) svc->FontsLib.Fonts().Clear();  // an empty font list
    if (round % 10 == 3) svc->FontsLib.Fonts().Add(MakeFont(bytes(12), 8, {'A'}, false));
    svc->CreateDefaultScript();
    // Odd rounds give the root random text.
    svc->Root().SetText(round % 2 ? bytes(20) : "/f000/c6300");
    std::vector<TStrNode*> groups = {&svc->Root()};
    for (int n = 0; n < 80; ++n) {
      TStrNode* parent = groups[random() % groups.size()];
      // AddChild can return null here; that draw is skipped.
      TStrNode* node = parent->AddChild(captions[random() % 5], bytes(30));
      if (!node) continue;
      node->Type = static_cast<std::int32_t>(random() % 4);
      // Cast to int32, random() may be negative; shifting right by 0 to 31 keeps the sign and
      // spreads magnitudes from the full range down to 0 or -1.
      node->Value = static_cast<std::int32_t>(random()) >> (random() % 32);
      node->Speed = static_cast<std::int32_t>(random()) >> (random() % 32);
      node->Pause = static_cast<std::int32_t>(random()) >> (random() % 32);
      node->Strs = static_cast<std::uint8_t>(random());
      node->BackColor = static_cast<std::uint8_t>(random());
      node->Align = static_cast<std::uint8_t>(random());
      // Only blocks are chosen as parents later.
      if (node->Type == 0) groups.push_back(node);
    }
    const std::string printed = SavedText();
    ASSERT_EQ(printed, PugiDocument(*svc)) << round;
  }
}

// Where two dumps part, with some of what comes before.
std::string Parting(const std::string& a, const std::string& b) {
  // Walk: if the dumps first differ at byte 200, from is 120 and bytes 120 to 239 of each are
  // shown; a difference at byte 30 starts from 0.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i < 80 ? 0 : i - 80;
  return enc::ToUtf8(a.substr(from, 120)) + "\n  versus\n" + enc::ToUtf8(b.substr(from, 120));
}

// Every field of every node; with maps, the font map and the used-font list.
std::string Dump(const TScriptService& svc, bool maps = true) {
  std::string out;
  // Fields are joined by '|' and children are wrapped in braces, so differences in shape show up
  // as well as differences in fields.
  std::function<void(const TStrNode&)> node = [&](const TStrNode& n) {
    out += std::to_string(n.Type) + "|" + n.Command() + "|" + n.Text() + "|" + std::to_string(n.Value) +
           "|" + std::to_string(n.Speed) + "|" + std::to_string(n.Pause) + "|" + std::to_string(n.Strs) +
           "|" + std::to_string(n.BackColor) + "|" + std::to_string(n.Align) + "|" +
           std::to_string(n.Expanded) + "|" + std::to_string(n.Data()) + "{";
    for (int i = 0; i < n.Count(); ++i) node(*n.GetChild(i));
    out += "}";
  };
  node(svc.Root());
  if (!maps) return out;
  // The font map and the used-font list are appended as raw bytes.
  out += std::string(svc.FontSlot.begin(), svc.FontSlot.end());
  out += std::string(svc.UsedFonts.begin(), svc.UsedFonts.end());
  return out;
}

// The tree read back where it stands is the tree reading its printed text
// gives, and compiles to the same programs; where that cannot be matched,
// the tree is left untouched. Trees of the shapes scripts have, with texts
// of every byte, font codes of the set and past it, captions of effects and
// others, a font set with two fonts of one name; and trees of other shapes.
TEST_F(ScriptDocumentTest, TreeReadBackWhereItStandsIsTheTreeItsTextReadsAs) {
  std::mt19937 random(11);
  // Joins 0 to 5 pieces: font codes inside and past the set, a colour, an escaped slash, other
  // codes and plain text; with anyByte, one round in three also appends a random byte.
  auto text = [&](bool anyByte) {
    static const char* const pieces[] = {"/F001", "/F000", "/F002", "/F013", "/F299", "/f065",
                                         "/C0305", "AB", "C", "//", "/EA", "/T03", "\x95" "A", " "};
    std::string s;
    // random() % 14 picks among the fourteen pieces.
    for (int n = random() % 6; n > 0; --n) s += pieces[random() % 14];
    if (anyByte && random() % 3 == 0) s += static_cast<char>(random() % 256);
    return s;
  };
  std::vector<std::string> captions;
  for (int i = 0; i < kEffectCount; ++i) captions.push_back(EffectName(i) + ":");
  captions.push_back("Other:");
  captions.push_back("");
  // The library now holds two fonts named B6.
  svc->FontsLib.Fonts().Add(MakeFont("B6", 6, {'A'}, false));  // named as font 1
  Boards({{0, 8}, {1, 8}, {3, 4}});
  int readBack = 0;
  for (int round = 0; round < 200; ++round) {
    // Rounds 3, 7, 11 and so on, one in four.
    const bool odd = round % 4 == 3;  // shapes and bytes the text need not keep
    svc->CreateDefaultScript();
    // Two rounds in three keep the usual root text; every third round names font 3.
    svc->Root().SetText(round % 3 ? "/f000/c6300" : "/F003");
    // Each board of every default event gets a random subtree.
    for (int e = 0; e < svc->Root().Count(); ++e) {
      TStrNode* ev = svc->Root().GetChild(e);
      for (int b = 0; b < ev->Count(); ++b) {
        std::vector<TStrNode*> groups = {ev->GetChild(b)};
        for (int n = random() % 12; n > 0; --n) {
          TStrNode* parent = groups[random() % groups.size()];
          const bool block = random() % 4 == 0;
          TStrNode* node = parent->AddChild(block ? BlockCaption() : captions[random() % captions.size()],
                                            text(odd));
          node->Type = block ? 0 : 1;
          // Odd rounds sometimes give a node a type other than block or item.
          if (odd && random() % 8 == 0) node->Type = static_cast<std::int32_t>(random() % 4);
          node->Value = static_cast<std::int32_t>(random() % 60);
          node->Speed = static_cast<std::int32_t>(random() % 5);
          // Pause runs from -100 to 69899, past both 16 bits and zero.
          node->Pause = static_cast<std::int32_t>(random() % 70000) - 100;
          node->Strs = static_cast<std::uint8_t>(random());
          node->BackColor = static_cast<std::uint8_t>(random());
          node->Align = static_cast<std::uint8_t>(random() % 3);
          node->SetData(static_cast<std::uint32_t>(random()));
          if (block) groups.push_back(node);
        }
      }
    }
    // Sometimes an event-captioned block is placed below the second event's first board.
    if (odd && random() % 3 == 0) {
      TStrNode* ev = svc->Root().GetChild(1);
      ev->GetChild(0)->AddChild(EventCaption(), "misplaced")->Type = 0;
    }
    const std::string printed = SavedText();
    const std::string before = Dump(*svc, false);
    sink.Messages.clear();
    // A false return must leave every node's fields exactly as they were.
    if (!ReadBackWrittenTree(*svc)) {
      EXPECT_TRUE(Dump(*svc, false) == before) << round << ": " << Parting(Dump(*svc, false), before);
      continue;
    }
    ++readBack;
    // This dump includes the font map and used fonts, so the later load is held to those as well.
    const std::string inPlace = Dump(*svc);
    const std::size_t messages = sink.Messages.size();
    const std::string reprinted = SavedText();
    TBoardPrograms compiled;
    // CompileTree may repair the tree while compiling, but the reprint afterwards must still
    // match.
    svc->Compiler().CompileTree(compiled, true);
    EXPECT_EQ(reprinted, SavedText()) << round;  // the compile took its repairs back

    sink.Messages.clear();
    // Loading the printed text must give the same fields, maps and message count as reading back
    // in place.
    ASSERT_TRUE(svc->LoadScripts("", printed, true)) << round;
    EXPECT_TRUE(inPlace == Dump(*svc)) << round << ": " << Parting(inPlace, Dump(*svc));
    EXPECT_EQ(sink.Messages.size(), messages);
    TBoardPrograms read;
    // Compiling from the text must give the programs that compiling the tree gave.
    svc->CompileScripts(printed, false, read);
    EXPECT_EQ(compiled, read) << round;
  }
  // More than half the rounds must read back, and at least one must be refused.
  EXPECT_GT(readBack, 100);
  EXPECT_LT(readBack, 200);
}

// A board left out of what a script's text may play has no program once the
// script is compiled; the boards of the writer's texts are named only where
// they hold something, and texts not plainly the writer's name every board.
TEST_F(ScriptDocumentTest, BoardsThatMayPlayLeaveOutOnlyBoardsWithoutPrograms) {
  std::mt19937 random(5);
  // Board 2 has length 0.
  Boards({{0, 8}, {1, 8}, {2, 0}, {3, 4}, {5, 6}});
  int exact = 0;
  for (int round = 0; round < 100; ++round) {
    svc->CreateDefaultScript();
    std::uint32_t filled = 0;
    for (int e = 0; e < svc->Root().Count(); ++e) {
      TStrNode* ev = svc->Root().GetChild(e);
      for (int b = 0; b < ev->Count(); ++b) {
        // One board in three is left empty.
        if (random() % 3 == 0) continue;
        TStrNode* board = ev->GetChild(b);
        // The item goes either straight on the board or into a new block; one time in four no item
        // is added, so a block may stay empty.
        TStrNode* parent = random() % 2 ? AddBlock(board, 1) : board;
        if (random() % 4) svc->AddTextItem(parent, "AB", 0x11, 4, 0x0100, "0700", 0);
        // A board counts as filled when it has any child, sits in one of the first three events,
        // and has nonzero length, so board 2 never counts.
        if (board->Count() > 0 && e < 3 && TabloLength[board->Value] != 0) filled |= 1u << board->Value;
      }
    }
    if (round % 5 == 0) svc->AddEventNode("extra", 3);  // a fourth event plays nowhere
    const std::string text = SavedText();
    // A bitmask with bit b set for board index b.
    const std::uint32_t named = BoardsThatMayPlay(text);
    TBoardPrograms programs;
    svc->CompileScripts(text, false, programs);
    std::uint32_t playing = 0;
    for (const auto& ev : programs)
      for (int b = 0; b < kBoardCount; ++b)
        if (!ev[b].empty()) playing |= 1u << b;
    // No board compiles a program without being named.
    EXPECT_EQ(playing & ~named, 0u) << round;
    EXPECT_EQ(named, filled) << round;  // a board with a block or an item plays, once repaired
    // Count the rounds whose mask is exact; more than half must be.
    exact += named == playing;
  }
  EXPECT_GT(exact, 50);

  // One bit set for every board index.
  const std::uint32_t all = (1u << kBoardCount) - 1;
  const std::string withBoard =
      Doc(kFonts, RootElement(Event(0, BoardEl(" Tablo=\"3\"", Item("x")) + BoardEl(" Tablo=\"1\""))));
  // Only board 3 holds an item; board 1 is empty and is not named.
  EXPECT_EQ(BoardsThatMayPlay(withBoard), 1u << 3);
  const struct {
    const char* what;
    std::string text;
  } everyBoard[] = {
      {"a board without Tablo", Doc(kFonts, RootElement(Event(0, BoardEl("", Item("x")))))},
      {"an escape in a caption",
       Doc(kFonts, RootElement(Event(0, "<Element Type=\"Block\" Command=\"&#1058;абло:\" Text=\"\" "
                                        "Strs=\"18\" Width=\"0\" Height=\"2\" Tablo=\"0\">" +
                                            Item("x") + "</Element>")))},
      {"an event below a board", Doc(kFonts, RootElement(Event(0, BoardEl(" Tablo=\"0\"", Event(1, ""))) +
                                                         Event(1, BoardEl(" Tablo=\"3\"", Item("x")))))},
      {"a declaration", "<?xml version=\"1.0\"?>" + withBoard},
      {"a comment", Doc(kFonts, "<!-- c -->" + RootElement(""))},
      {"white space first", " " + withBoard},
      {"a cut text", withBoard.substr(0, withBoard.size() - 5)},
      {"not a document", "0 0 x"},
      {"nothing", ""},
  };
  // A text whose boards cannot be read plainly names every board.
  for (const auto& c : everyBoard) EXPECT_EQ(BoardsThatMayPlay(c.text), all) << c.what;
}

}  // namespace
