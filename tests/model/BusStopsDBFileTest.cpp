// The stop database reads and writes its file without the general XML
// routines where it can: what it reads and writes must be what those
// routines, the general conversions and the document-wide depth check
// would give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/LangStrings.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "support/TestSupport.h"

namespace {

// Builds a version 2 file with one entry whose id, first point's x and size are pasted in
// unescaped, so any text can reach the reader; the LastID of 3, the GUID and the name "A" stay
// fixed.
std::string OneEntryFile(const std::string& id, const std::string& x, const std::string& size) {
  return "<BusStopsDB version=\"2\" LastID=\"3\"><BusStopDesc id=\"" + id +
         "\" guid=\"{11111111-2222-3333-4444-555555555555}\"><Name><Lang0 value=\"A\"/></Name>"
         "<Coords><Coord0 x=\"" + x + "\" y=\"1\" size=\"" + size + "\"/></Coords></BusStopDesc>"
         "</BusStopsDB>";
}

// For each text the reference is what VarTextToInt, VarTextToFloat and OleVarToIntDef make of it.
// The file reader must agree value by value, and it must drop the entry and report a partial read
// exactly when one of those conversions throws EConvertError.
TEST(BusStopsDBFile, NumbersReadAsTheGeneralConversionsReadThem) {
  // Signs, many significant digits, a missing integer or fraction part, an exponent, surrounding
  // spaces, a comma, empty text, a bare sign, letters, a non-ASCII digit and leading zeros.
  const char* reals[] = {"37.5", "-0", "-55.123456789012", "12345678901234.5", "123456789012345.6",
                         "179.99999999999999", "0.1000000000000000055511151231257827", "5.",
                         ".5", "-.5", "1e2", " 7", "7 ", "+3", "3,5", "", "-", "abc", "１", "0007.25"};
  // Fractions, values beyond 32 and 64 bits, a hex prefix, spaces, a plus sign, empty text and an
  // exponent.
  const char* ints[] = {"40", "-40", "0", "007", "4.5", "5.5", "2147483648", "123456789012345678",
                        "99999999999999999999", "0x10", " 12", "+12", "", "-", "1e3"};
  // Varies one attribute per call while the other two keep valid texts, so any difference comes
  // from the text under test.
  auto check = [](const std::string& id, const std::string& x, const std::string& size) {
    SCOPED_TRACE("id=" + id + " x=" + x + " size=" + size);
    // What the general conversions make of the texts.
    bool broken = false;
    TBusStopCoord expected;
    std::uint16_t expectedId = 0;
    try {
      // Keeps only the low sixteen bits, because the entry's id is a std::uint16_t; an accepted
      // 65537, for example, would be expected as 1.
      expectedId = static_cast<std::uint16_t>(VarTextToInt(enc::FromUtf8(id)) & 0xFFFF);
      expected.SetLon(VarTextToFloat(enc::FromUtf8(x)));
      expected.SetSize(OleVarToIntDef(enc::FromUtf8(size), 0));
    } catch (const EConvertError&) {
      // Once a conversion throws, the later ones in the block are skipped, but the expected values
      // are only compared when nothing threw.
      broken = true;
    }
    TRecordingSink sink;
    TTempDir dir;
    dir.Write("BusStops.db", OneEntryFile(id, x, size));
    TBusStopsDB db(dir.File("BusStops.db"));
    // A number that will not convert never fails the whole load; at most it drops its entry.
    ASSERT_FALSE(db.LoadFailed());
    EXPECT_EQ(db.PartlyRead(), broken);
    ASSERT_EQ(db.Count(), broken ? 0 : 1);
    if (broken) return;
    const auto& d = db.GetItem(0);
    EXPECT_EQ(d->GetID(), expectedId);
    // -0 and 0 compare equal, so the sign is checked on its own; without it, "-0" would pass with
    // either sign.
    EXPECT_EQ(std::signbit(d->GetLon(0)), std::signbit(expected.GetLon()));
    EXPECT_EQ(d->GetLon(0), expected.GetLon());
    EXPECT_EQ(d->GetSize(0), expected.GetSize());
  };
  // The integer texts are tried both as the size and as the id.
  for (const char* x : reals) check("3", x, "40");
  for (const char* n : ints) check("3", "37.5", n);
  for (const char* n : ints) check(n, "37.5", "40");
}

// An element nested below the bound, wherever it lies in a file.
std::string Nest(int levels) {
  // Opens levels d tags and then closes them, so the innermost lies levels below the place where
  // the string is put.
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<d>";
  for (int i = 0; i < levels; ++i) s += "</d>";
  return s;
}

TEST(BusStopsDBFile, NestingDeeperThanDocumentsMayIsRefusedWhereverItLies) {
  // Reads without trouble, so the one case within the bound is expected to load two entries.
  const std::string entry = "<BusStopDesc id=\"1\"><Name><Lang0 value=\"A\"/></Name></BusStopDesc>";
  // The root lies at depth 1, an entry at 2, its parts at 3, their children at 4.
  struct {
    const char* where;
    std::string content;
    // True when the deepest element reaches kMaxDepth + 1. AdText sits at depth 3, so
    // Nest(kMaxDepth - 3) ends exactly at kMaxDepth, while Nest(kMaxDepth - 2) goes one level
    // deeper. Lang0 and Coord0 sit at 4, so for them kMaxDepth - 3 is already too deep.
    bool tooDeep;
  } cases[] = {
      {"in an unread part, at the bound",
       "<BusStopsDB version=\"2\">" + entry + "<BusStopDesc id=\"2\"><AdText>" + Nest(xml::kMaxDepth - 3) +
           "</AdText></BusStopDesc></BusStopsDB>",
       false},
      {"in an unread part", "<BusStopsDB version=\"2\">" + entry + "<BusStopDesc id=\"2\"><AdText>" +
                                Nest(xml::kMaxDepth - 2) + "</AdText></BusStopDesc></BusStopsDB>",
       true},
      {"in a name", "<BusStopsDB version=\"2\"><BusStopDesc id=\"2\"><Name><Lang0 value=\"B\">" +
                        Nest(xml::kMaxDepth - 3) + "</Lang0></Name></BusStopDesc></BusStopsDB>",
       true},
      {"in a point", "<BusStopsDB version=\"2\"><BusStopDesc id=\"2\"><Coords><Coord0 x=\"1\">" +
                         Nest(xml::kMaxDepth - 3) + "</Coord0></Coords></BusStopDesc></BusStopsDB>",
       true},
      {"in a broken entry", "<BusStopsDB version=\"2\"><BusStopDesc id=\"x\"><AdText>" +
                                Nest(xml::kMaxDepth - 2) + "</AdText></BusStopDesc></BusStopsDB>",
       true},
      {"in a second name", "<BusStopsDB version=\"2\"><BusStopDesc id=\"2\"><Name/><Name>" +
                               Nest(xml::kMaxDepth - 2) + "</Name></BusStopDesc></BusStopsDB>",
       true},
      {"in a version 1 file", "<BusStopsDB version=\"1\"><Stop ID=\"1\" Name=\"A\">" +
                                  Nest(xml::kMaxDepth - 1) + "</Stop></BusStopsDB>",
       true},
      {"in a file of an unknown version",
       "<BusStopsDB version=\"3\">" + Nest(xml::kMaxDepth) + "</BusStopsDB>", true},
      {"in a file of another root", "<Other>" + Nest(xml::kMaxDepth) + "</Other>", true},
  };
  // Each case gets a fresh directory and sink, so the message count belongs to that load alone.
  for (const auto& c : cases) {
    TRecordingSink sink;
    TTempDir dir;
    dir.Write("BusStops.db", c.content);
    TBusStopsDB db(dir.File("BusStops.db"));
    EXPECT_EQ(db.LoadFailed(), c.tooDeep) << c.where;
    // A refused file yields exactly one message; a file within the bound yields none.
    ASSERT_EQ(sink.Messages.size(), c.tooDeep ? 1u : 0u) << c.where;
    if (!c.tooDeep) {
      EXPECT_EQ(db.Count(), 2) << c.where;
      continue;
    }
    // Looks for a fixed phrase inside the message rather than matching the whole text.
    EXPECT_NE(sink.Messages[0].Text.find("вложены глубже"_cp), std::string::npos) << c.where;
    // A refused file leaves the database empty with LastID at -1.
    EXPECT_EQ(db.Count(), 0) << c.where;
    EXPECT_EQ(db.LastID, -1) << c.where;
    // After a refusal Save declines, and the next line checks that the file on disk is still byte
    // for byte what was written.
    EXPECT_FALSE(db.Save()) << c.where;
    EXPECT_EQ(dir.Read("BusStops.db"), c.content) << c.where;
  }
}

}  // namespace

namespace {

// The bytes of a saved database, byte for byte: key marks, texts that need
// converting or carry a zero byte, empty languages, a gap among the points.
TEST(BusStopsDBFile, SavedBytesStayAsTheyWere) {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db(dir.File("BusStops.db"));
  // Passing the GUID text fixes the guid attribute that appears in the expected bytes.
  auto a = TBusStopDescription::Create("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  a->SetName(0, "Вокзал \"Северный\" & <ж/д>"_cp);
  // The name is eight bytes with a zero in the middle; the expected file keeps only "Sta", the
  // part before the zero.
  a->SetName(2, std::string("Sta\0tion", 8));
  a->SetSoundFile(1, ".\\snd\\Ёлка.mp3"_cp);
  a->SetKey(true);
  a->SetID(7);
  a->SetLon(2, 37.123456789012);
  a->SetLat(2, -55.5);
  a->SetPointComment(2, "Угол"_cp);
  a->SetSize(2, -40);
  a->SetExtraSize(2, 150);
  a->SetAzimuth(2, 270);
  // The expected file lists b before a, so the saved order follows the names, not the order of Add
  // calls.
  db.Add(a);
  auto b = TBusStopDescription::Create("{00000000-0000-0000-0000-00000000000F}");
  b->SetName(0, "Аэропорт"_cp);
  b->SetID(65534);
  db.Add(b);
  db.LastID = 12;
  ASSERT_TRUE(db.Save());
  // Empty languages get no LangN child. Points 0 and 1 were never set but are still written,
  // because point 2 is; no point after the last set one appears. Inside attribute values, '<', '&'
  // and '"' are escaped and '>' is not.
  EXPECT_EQ(dir.Read("BusStops.db"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BusStopsDB version=\"2\" LastID=\"12\">\n"
      "\t<BusStopDesc id=\"65534\" guid=\"{00000000-0000-0000-0000-00000000000F}\">\n"
      "\t\t<Name>\n"
      "\t\t\t<Lang0 value=\"Аэропорт\" />\n"
      "\t\t</Name>\n"
      "\t\t<SoundFile />\n"
      "\t\t<AdSoundFile />\n"
      "\t\t<AdText />\n"
      "\t\t<Coords />\n"
      "\t</BusStopDesc>\n"
      "\t<BusStopDesc id=\"7\" key=\"True\" guid=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\">\n"
      "\t\t<Name>\n"
      "\t\t\t<Lang0 value=\"Вокзал &quot;Северный&quot; &amp; &lt;ж/д>\" />\n"
      "\t\t\t<Lang2 value=\"Sta\" />\n"
      "\t\t</Name>\n"
      "\t\t<SoundFile>\n"
      "\t\t\t<Lang1 value=\".\\snd\\Ёлка.mp3\" />\n"
      "\t\t</SoundFile>\n"
      "\t\t<AdSoundFile />\n"
      "\t\t<AdText />\n"
      "\t\t<Coords>\n"
      "\t\t\t<Coord0 x=\"-1000\" y=\"-1000\" value=\"\" size=\"0\" extraSize=\"0\" azimuth=\"0\" />\n"
      "\t\t\t<Coord1 x=\"-1000\" y=\"-1000\" value=\"\" size=\"0\" extraSize=\"0\" azimuth=\"0\" />\n"
      "\t\t\t<Coord2 x=\"37.123456789012\" y=\"-55.5\" value=\"Угол\" size=\"-40\" extraSize=\"150\" azimuth=\"270\" />\n"
      "\t\t</Coords>\n"
      "\t</BusStopDesc>\n"
      "</BusStopsDB>\n");
}

}  // namespace

namespace {

// A file as the program writes it: read straight from its text. The same
// file with a comment inside the root is parsed as a document instead; both
// must load the same.
const char* const kPlainHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<BusStopsDB version=\"2\" LastID=\"9\">";

// Text no writer would produce, all of which the direct reader and the document path must treat
// alike: an &apos; entity, a comma decimal, a leading space in y, a fractional size, id 65535, a
// repeated Lang0, a second Name element, a Lang0 without a value, and an unknown element with a
// duplicated id attribute.
std::string PlainBody() {
  return "\n\t<BusStopDesc id=\"7\" key=\"True\" guid=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\">\n"
         "\t\t<Name>\n\t\t\t<Lang0 value=\"Вокзал &quot;Северный&quot; &amp; &lt;ж/д&gt; &apos;\" />\n"
         "\t\t\t<Lang2 value=\"Station\" />\n\t\t</Name>\n"
         "\t\t<SoundFile>\n\t\t\t<Lang1 value=\".\\snd\\Ёлка.mp3\" />\n\t\t</SoundFile>\n"
         "\t\t<AdSoundFile />\n\t\t<AdText />\n\t\t<Coords>\n"
         "\t\t\t<Coord0 x=\"-1000\" y=\"-1000\" value=\"\" size=\"0\" extraSize=\"0\" azimuth=\"0\" />\n"
         "\t\t\t<Coord1 x=\"37.123456789012\" y=\"-55.5\" value=\"Угол\" size=\"40\" extraSize=\"150\" azimuth=\"270\" />\n"
         "\t\t</Coords>\n\t</BusStopDesc>\n"
         "\t<BusStopDesc id=\"3\" guid=\"{00000000-0000-0000-0000-00000000000F}\">\n"
         "\t\t<Name>\n\t\t\t<Lang0 value=\"аэропорт\" />\n\t\t</Name>\n"
         "\t\t<Coords><Coord0 x=\"37,5\" y=\" 55.1\" size=\"4.5\" /></Coords>\n\t</BusStopDesc>\n"
         "\t<BusStopDesc id=\"65535\" guid=\"{00000000-0000-0000-0000-0000000000AA}\">"
         "<Name><Lang0 value=\"Аэропорт\" /><Lang0 value=\"другой\" /><Lang1 value=\"Airport\" /></Name>"
         "<Name><Lang1 value=\"second\" /></Name><SoundFile><Lang0 /></SoundFile></BusStopDesc>\n"
         "\t<Other id=\"12\" id=\"13\" guid=\"{00000000-0000-0000-0000-0000000000BB}\" />\n"
         "</BusStopsDB>\n";
}

// The state a load leaves behind. The entries are held as shared pointers, so they outlive the
// database that read them.
struct TLoadedState {
  bool failed = false;
  bool partly = false;
  std::size_t messages = 0;
  std::int32_t lastId = 0;
  std::vector<TBusStopDescriptionPtr> items;
};

// Rewrites the same file each time. The sink lives only for this one load, so the message count
// belongs to it alone.
TLoadedState LoadText(TTempDir& dir, const std::string& text) {
  TRecordingSink sink;
  dir.Write("BusStops.db", text);
  TBusStopsDB db(dir.File("BusStops.db"));
  return {db.LoadFailed(), db.PartlyRead(), sink.Messages.size(), db.LastID, db.Items()};
}

// Equal loads; a GUID made up for an entry without a readable one is
// allowed to differ, as long as both were made up.
void ExpectSameLoad(const TLoadedState& a, const TLoadedState& b, const std::string& what) {
  // Failed loads are compared only on failing; nothing else about them has to match.
  ASSERT_EQ(a.failed, b.failed) << what;
  if (a.failed) return;
  EXPECT_EQ(a.partly, b.partly) << what;
  EXPECT_EQ(a.messages, b.messages) << what;
  EXPECT_EQ(a.lastId, b.lastId) << what;
  ASSERT_EQ(a.items.size(), b.items.size()) << what;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    TBusStopDescription x;
    // Works on a copy, so swapping in the other GUID below leaves the loaded entry untouched.
    x.Assign(a.items[i].get());
    // Every GUID these tests write has zero D1, D2 and D3, except the one whose D1 is 0x0A1B2C3D.
    // Any other nonzero value there was therefore generated by the reader, and it is replaced by
    // the other load's GUID, so SameAs compares everything else.
    bool madeUp = (x.GetGuid().D1 | x.GetGuid().D2 | x.GetGuid().D3) != 0 &&
                  x.GetGuid().D1 != 0x0A1B2C3D;
    if (madeUp) x.SetGuid(b.items[i]->GetGuid());
    EXPECT_TRUE(x.SameAs(*b.items[i])) << what << " entry " << i;
  }
}

// A file exactly as the database writes it, split after the root's start tag.
std::pair<std::string, std::string> WrittenFile() {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db(dir.File("BusStops.db"));
  auto a = TBusStopDescription::Create("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  a->SetName(0, "Вокзал"_cp);
  a->SetName(2, "Station");
  a->SetSoundFile(1, ".\\snd\\Ёлка.mp3"_cp);
  a->SetKey(true);
  a->SetID(7);
  a->SetLon(1, 37.123456789012);
  a->SetLat(1, -55.5);
  a->SetPointComment(1, "Угол"_cp);
  a->SetSize(1, 40);
  db.Add(a);
  auto b = TBusStopDescription::Create("{00000000-0000-0000-0000-00000000000F}");
  b->SetName(0, "аэропорт"_cp);
  b->SetID(3);
  db.Add(b);
  db.LastID = 9;
  // Save's result is not checked here; a failed save would show up later as unequal loads.
  db.Save();
  std::string text = dir.Read("BusStops.db");
  // The split falls just after the '>' that ends the root start tag, which is where the comment
  // goes to force the document path.
  std::size_t split = text.find('>', text.find("<BusStopsDB")) + 1;
  return {text.substr(0, split), text.substr(split)};
}

TEST(BusStopsDBFile, PlainFilesLoadAsTheirDocumentsDo) {
  TTempDir dir;
  // As the database writes it, and with each byte changed in turn.
  const auto [head, written] = WrittenFile();
  ExpectSameLoad(LoadText(dir, head + written), LoadText(dir, head + "<!---->" + written), "written");
  // Tries every byte of the written body with each of eight characters. A byte that already holds
  // the character is skipped, since the file would be unchanged.
  for (std::size_t at = 0; at < written.size(); ++at)
    for (char c : {'<', '"', '&', '\t', 'x', '/', '\0', ' '}) {
      if (written[at] == c) continue;
      std::string changed = written;
      changed[at] = c;
      ExpectSameLoad(LoadText(dir, head + changed), LoadText(dir, head + "<!---->" + changed),
                     "written, byte " + std::to_string(at) + " as " + std::to_string(static_cast<int>(c)));
      // Stops at the first failure, so thousands of loads do not each report the same difference.
      if (testing::Test::HasFailure()) return;
    }
  const std::string body = PlainBody();
  // The whole file first, then the file with one byte changed anywhere in
  // its body, each place to two of the characters that matter to the
  // reading (all of them in turn over the places).
  ExpectSameLoad(LoadText(dir, kPlainHead + body), LoadText(dir, kPlainHead + std::string("<!---->") + body),
                 "as written");
  // Eighteen characters in all: markup, quotes, whitespace, line ends, digits, a zero byte, and
  // characters used in entities and comments.
  const char replacements[] = {'<', '>', '&', '"', '\'', '/', '=', '\t', '\n', '\r', ' ', 'x', '0', '\0', '#', ';', '-', '.'};
  const std::size_t n = std::size(replacements);
  for (std::size_t at = 0; at < body.size(); ++at)
    for (char c : {replacements[at % n], replacements[(at * 7 + 3) % n]}) {
      if (body[at] == c) continue;
      std::string changed = body;
      changed[at] = c;
      ExpectSameLoad(LoadText(dir, kPlainHead + changed),
                     LoadText(dir, kPlainHead + std::string("<!---->") + changed),
                     "byte " + std::to_string(at) + " as " + std::to_string(static_cast<int>(c)));
      if (testing::Test::HasFailure()) return;
    }
}

// Variants of the root start tag, the declaration and what follows the root: a byte order mark, a
// LastID that is not a number or is out of range, unusual versions, a missing version, trailing
// material, an unclosed root or a wrongly cased end tag, single quotes, and deep elements in parts
// the reader skips.
TEST(BusStopsDBFile, PlainFormsOfTheRootAndTheDeclaration) {
  const std::string entry = "<BusStopDesc id=\"4\" guid=\"{00000000-0000-0000-0000-0000000000CC}\"><Name><Lang0 value=\"Б\"/></Name></BusStopDesc>";
  const std::string cases[] = {
      "<BusStopsDB version=\"2\" LastID=\"9\">" + entry + "</BusStopsDB>",
      "\xEF\xBB\xBF<BusStopsDB version=\"2\">" + entry + "</BusStopsDB>",
      "<?xml version=\"1.0\"?><BusStopsDB version=\"2\">" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"2\" LastID=\"x\">" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"2\" LastID=\"70000\"/>",
      "<BusStopsDB version=\"02\">" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"4294967298\">" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"2.4\">" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"1\"><Stop ID=\"1\" Name=\"A\"/></BusStopsDB>",
      "<BusStopsDB>" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"2\">" + entry + "</BusStopsDB>\n\n",
      "<BusStopsDB version=\"2\">" + entry + "</BusStopsDB><!---->",
      "<BusStopsDB version=\"2\">" + entry + "</BusStopsDB><Other/>",
      "<BusStopsDB version=\"2\">" + entry,
      "<BusStopsDB version=\"2\">" + entry + "</BusStopsDb>",
      "<BusStopsDB version='2'>" + entry + "</BusStopsDB>",
      "<BusStopsDB version=\"2\"><BusStopDesc id=\"5\"><AdText><a><b><c><d><e><f><g/></f></e></d></c></b></a></AdText>"
      "<Name><Lang0 value=\"В\"><x><y/></x></Lang0></Name></BusStopDesc></BusStopsDB>",
  };
  TTempDir dir;
  for (const std::string& c : cases) {
    // The comment goes right after the root's start tag.
    std::size_t close = c.find('>', c.find("<BusStopsDB"));
    std::string document = c;
    // A self-closing root has no content to hold a comment, so that case loads the same text
    // twice.
    if (close != std::string::npos && c[close - 1] != '/') document.insert(close + 1, "<!---->");
    ExpectSameLoad(LoadText(dir, c), LoadText(dir, document), c);
  }
}

}  // namespace

namespace {

// The file as the general routines write the document: every entry as it
// would be built with xml::SetAttr and AddValueChild, then printed.
std::string DocumentBytes(const TBusStopsDB& db) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("BusStopsDB");
  // Mirrors Save field by field. WrittenAsTheDocumentWouldBePrinted requires byte equality, so a
  // change to the saved layout must be made here as well.
  xml::SetAttr(root, "version", 2);
  xml::SetAttr(root, "LastID", db.LastID);
  for (const auto& d : db.Items()) {
    pugi::xml_node e = root.append_child("BusStopDesc");
    xml::SetAttr(e, "id", static_cast<int>(d->GetID()));
    // The key attribute is written only when set; a false key leaves no trace.
    if (d->GetKey()) xml::SetAttrBool(e, "key", true);
    xml::SetAttr(e, "guid", d->GuidText());
    pugi::xml_node names = e.append_child("Name");
    pugi::xml_node sounds = e.append_child("SoundFile");
    // Both lists run over every language, and empty values must come out as Save writes them,
    // which SavedBytesStayAsTheyWere shows is as no child at all.
    for (int i = 0; i < kLangCount; ++i) {
      AddValueChild(names, "Lang" + std::to_string(i), d->GetName(i));
      AddValueChild(sounds, "Lang" + std::to_string(i), d->GetSoundFile(i));
    }
    e.append_child("AdSoundFile");
    e.append_child("AdText");
    pugi::xml_node coords = e.append_child("Coords");
    // last is the highest point with both coordinates set, or -1 if there is none. Every point up
    // to it is written, gaps included; if only point 2 is set, Coord0 to Coord2 appear.
    int last = -1;
    for (int i = 0; i < kCoordCount; ++i)
      if (d->GetLon(i) != kUnsetCoord && d->GetLat(i) != kUnsetCoord) last = i;
    for (int i = 0; i <= last; ++i) {
      pugi::xml_node c = coords.append_child(("Coord" + std::to_string(i)).c_str());
      xml::SetAttrFloat(c, "x", d->GetLon(i));
      xml::SetAttrFloat(c, "y", d->GetLat(i));
      xml::SetAttr(c, "value", d->GetPointComment(i));
      xml::SetAttr(c, "size", d->GetSize(i));
      xml::SetAttr(c, "extraSize", d->GetExtraSize(i));
      xml::SetAttr(c, "azimuth", d->GetAzimuth(i));
    }
  }
  // Printed with tab indentation, the layout of the expected bytes above.
  return xml::SaveToBytes(doc, xml::TIndent::Tab);
}

TEST(BusStopsDBFile, WrittenAsTheDocumentWouldBePrinted) {
  // A fixed seed makes each run build the same twenty databases.
  std::mt19937 rng(26);
  auto text = [&](int maxLen) {
    std::string s;
    int len = static_cast<int>(rng() % (maxLen + 1));
    // Bytes of any value, including zero bytes and markup characters, so escaping and cutting at
    // zero are exercised.
    for (int k = 0; k < len; ++k) s += static_cast<char>(rng() % 256);
    return s;
  };
  const double reals[] = {0, -0.0, 37.5, -55.123456789012, 1e-7, 179.999999999999, 0.1, 12345.678};
  TRecordingSink sink;
  TTempDir dir;
  for (int round = 0; round < 20; ++round) {
    TBusStopsDB db;
    db.FileName = dir.File("BusStops.db");
    // Round 0 saves an empty database with LastID -1; the others save twelve random entries.
    db.LastID = round == 0 ? -1 : static_cast<std::int32_t>(rng());
    for (int n = 0; n < (round == 0 ? 0 : 12); ++n) {
      auto d = TBusStopDescription::Create();
      for (int i = 0; i < kLangCount; ++i) {
        // Gives every entry a nonempty name in language 0.
        d->SetName(i, i == 0 ? "n" + std::to_string(n) + text(12) : text(6));
        d->SetSoundFile(i, rng() % 2 ? text(10) : "");
      }
      d->SetKey(rng() % 2);
      d->SetID(static_cast<std::uint16_t>(rng() % 65535));
      for (int i = 0; i < kCoordCount; ++i) {
        // About one point in three stays unset, so both gaps and trailing unset points occur.
        if (rng() % 3 == 0) continue;
        d->SetLon(i, reals[rng() % std::size(reals)]);
        d->SetLat(i, reals[rng() % std::size(reals)]);
        d->SetPointComment(i, text(8));
        d->SetSize(i, static_cast<std::int32_t>(rng()));
        d->SetExtraSize(i, static_cast<std::int32_t>(rng() % 1000));
        // Azimuths range from -360 to 359.
        d->SetAzimuth(i, static_cast<std::int32_t>(rng() % 720) - 360);
      }
      db.Add(d);
    }
    ASSERT_TRUE(db.Save());
    EXPECT_EQ(dir.Read("BusStops.db"), DocumentBytes(db)) << "round " << round;
  }
}

}  // namespace

namespace {

// AppendFloatStr appends to a string, and the text it adds must equal FloatToStr's for every value
// tried.
TEST(BusStopsDBFile, NumbersWrittenAsFloatToStrWritesThem) {
  std::vector<double> values = {0.0, -0.0, 1, -1, 0.1, 0.5, 0.125, 1e-4, 9.99999e-5, 1e-5, 1e15,
                                999999999999999, 1e16, 123456789012345.6, 37.123456789012,
                                -55.5, 179.99999999999997, 1.7976931348623157e308, 5e-324,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Every power of two from the smallest subnormal, 2^-1074, up to 2^1023.
  for (int k = -1074; k <= 1023; ++k) values.push_back(std::ldexp(1.0, k));
  for (int k = -20; k <= 25; ++k) {
    double p = std::pow(10.0, k);
    // Powers of ten together with their neighbours on either side, where the digit count or the
    // choice of exponent form can change.
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -p});
  }
  std::mt19937_64 rng(26);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = rng();
    double d;
    // Random bit patterns, which also produce subnormals, infinities and NaNs.
    std::memcpy(&d, &bits, sizeof d);
    values.push_back(d);
    // Coordinates with up to fifteen digits after the point.
    double c = static_cast<double>(rng() % 360000000) / 1e6 - 180;
    // std::to_string gives six decimals, and cutting the text to 3 to 18 characters drops trailing
    // digits; for example "37.123456" cut to 5 characters becomes "37.12".
    values.push_back(std::stod(std::to_string(c).substr(0, 3 + rng() % 16)));
    // Integers below a million, scaled down by 10^0 to 10^11.
    values.push_back(static_cast<double>(rng() % 1000000) / std::pow(10.0, static_cast<int>(rng() % 12)));
  }
  int wrong = 0;
  for (double v : values) {
    // Starting from "x" checks that the number is appended rather than replacing the string.
    std::string out = "x";
    val::AppendFloatStr(out, v);
    // Prints at most five mismatches but counts them all.
    if (out != "x" + val::FloatToStr(v) && wrong++ < 5)
      ADD_FAILURE() << val::FloatToStr(v) << " written as " << out.substr(1);
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// A file of some megabytes is read a window at a time; an entry longer than
// the part of the window kept ahead is left to the document.
TEST(BusStopsDBFile, LargeFilesLoadAsTheirDocumentsDo) {
  // The huge entry, when present, has to be handed to the document path; both runs must load as
  // the document does.
  for (bool hugeEntry : {false, true}) {
    TRecordingSink sink;
    TTempDir dir;
    TBusStopsDB db(dir.File("BusStops.db"));
    for (int i = 0; i < 6000; ++i) {
      auto d = TBusStopDescription::Create();
      // 7919 shares no factor with 6000, so the numbers form a permutation of 0 to 5999. The names
      // are therefore distinct but added in scrambled order, and the '&' in each name exercises
      // escaping.
      d->SetName(0, "Остановка &"_cp + std::to_string((i * 7919) % 6000));
      d->SetSoundFile(0, ".\\s\\" + std::to_string(i) + ".mp3");
      d->SetLon(i % 8, 37 + (i % 1000) / 1024.0);
      d->SetLat(i % 8, 55 - (i % 999) / 512.0);
      // Point comments of 0 to 299 characters make the entries differ in length.
      d->SetPointComment(i % 8, std::string(static_cast<std::size_t>(i % 300), 'x'));
      db.Add(d);
    }
    // A 300000-character name in language 1 makes this one entry far longer than any other.
    if (hugeEntry) db.GetItem(4321)->SetName(1, std::string(300000, 'z'));
    ASSERT_TRUE(db.Save());
    std::string text = dir.Read("BusStops.db");
    // 3 << 20 is 3145728 bytes, at least 3 MiB, so the file is read a window at a time.
    ASSERT_GT(text.size(), 3u << 20);
    std::size_t split = text.find('>', text.find("<BusStopsDB")) + 1;
    ExpectSameLoad(LoadText(dir, text), LoadText(dir, text.substr(0, split) + "<!---->" + text.substr(split)),
                   hugeEntry ? "with a huge entry" : "large");
    TLoadedState plain = LoadText(dir, text);
    ASSERT_EQ(plain.items.size(), 6000u);
    // Positions match because the loaded entries come out in the same order the database saved
    // them.
    for (int i = 0; i < 6000; ++i) EXPECT_TRUE(plain.items[i]->SameAs(*db.GetItem(i))) << i;
  }
}

}  // namespace

namespace {

// A file in no order, of names that share long beginnings, differ only in
// case (the same name, which merges), end early or run on: loading it gives
// what adding its entries one by one, in the file's order, gives.
TEST(BusStopsDBFile, LoadedEntriesAreAsAddedOneByOne) {
  // Pairs that differ only in case, shared beginnings, a name part that can stand alone, and an
  // empty part.
  const std::string parts[] = {"Новосокольническая"_cp, "НОВОСОКОЛЬНИЧЕСКАЯ"_cp, "Парковая"_cp,
                               "парковая"_cp, "ул. "_cp, "Лес"_cp, "", "Ёлки"_cp};
  std::mt19937 rng(2026);
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB added;
  added.LastID = 40;
  std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BusStopsDB version=\"2\" LastID=\"40\">\n";
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    // Three random parts; all three may be empty, giving an entry with an empty Name.
    for (int k = 0; k < 3; ++k) name += parts[rng() % std::size(parts)];
    if (rng() % 3 == 0) name += " " + std::to_string(rng() % 7);
    // Every third entry without an id; the others with ids below LastID, some repeated.
    const std::uint16_t id = i % 3 == 0 ? kNoStopId : static_cast<std::uint16_t>(rng() % 40);
    char guid[40];
    // The last group is i + 1 in hex, so each GUID is unique and its D1, D2 and D3 are zero.
    std::snprintf(guid, sizeof guid, "{00000000-0000-0000-0000-%012X}", i + 1);
    const int lang = static_cast<int>(rng() % kLangCount);
    const std::string sound = "s" + std::to_string(i) + ".mp3";
    file += "\t<BusStopDesc id=\"" + std::to_string(id) + "\" guid=\"" + guid + "\">\n";
    if (name.empty()) {
      file += "\t\t<Name />\n";
    } else {
      file += "\t\t<Name>\n\t\t\t<Lang0 value=\"" + enc::ToUtf8(name) + "\" />\n\t\t</Name>\n";
    }
    file += "\t\t<SoundFile>\n\t\t\t<Lang" + std::to_string(lang) + " value=\"" + sound +
            "\" />\n\t\t</SoundFile>\n\t\t<AdSoundFile />\n\t\t<AdText />\n\t\t<Coords />\n"
            "\t</BusStopDesc>\n";
    // The reference database receives the same entries through Add, in file order, so any merging
    // of same-named entries happens there as well.
    auto d = TBusStopDescription::Create(guid);
    d->SetID(id);
    d->SetName(0, name);
    d->SetSoundFile(lang, sound);
    added.Add(d);
  }
  file += "</BusStopsDB>\n";
  dir.Write("BusStops.db", file);
  TBusStopsDB loaded(dir.File("BusStops.db"));
  // Such a file loads without a single message.
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_EQ(loaded.LastID, added.LastID);
  ASSERT_EQ(loaded.Count(), added.Count());
  // Compares entry by entry, including which entries survived a merge and what they took from the
  // others.
  for (int i = 0; i < loaded.Count(); ++i)
    EXPECT_TRUE(loaded.GetItem(i)->SameAs(*added.GetItem(i))) << i << " " << loaded.GetItem(i)->GetName(0);
}

}  // namespace
