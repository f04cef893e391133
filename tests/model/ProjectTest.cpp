/*
 * Tests the project model. Items take a caption and a sort key from a route's number and name, and
 * groups keep their items sorted, refuse a second item for the same file and report each change.
 * The project is marked modified by any change to a group, and it writes the groups first, then
 * the "> " extra lines, with relative route paths and CR LF ends. Reading first checks the bytes
 * for what no project text holds (control bytes, an opening XML element, a line that is too long),
 * then reads each route the text names and asks the user about a missing one. A save refuses text
 * that could not be read back and leaves the old file untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "support/TestSupport.h"

namespace {

// Collects the captions in the group's order, which is the sorted order kept by AddItem.
std::vector<std::string> Captions(const TProjectGroup& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.ItemCount(); ++i) out.push_back(g.GetItem(i)->Caption);
  return out;
}

// Gives each test a temporary folder as the working folder, against which relative route paths
// such as ".\r10.bus" are resolved, plus a sink that records messages and supplies answers.
struct TProjectFixture : ::testing::Test {
  // Writes a route file with the number and name under the working folder.
  std::string Route(const std::string& name, const std::string& number, const std::string& routeName) {
    TRoute r;
    r.SetNumber(number);
    r.SetName(routeName);
    // Paths are joined with a backslash, the same form that FileName is compared against after a
    // read.
    std::string path = work + "\\" + name;
    EXPECT_TRUE(r.SaveToFile(path));
    return path;
  }
  TTempDir dir;
  // This is initialised from dir, which works only because dir is declared first and so is made
  // first.
  std::string work = dir.Path();
  TRecordingSink sink;
};

}  // namespace

TEST(Project, KeysAndCaptions) {
  // Keys pad the leading digits to five places and keep whatever follows: "2A" gives 00002A, and
  // "B1", which has no leading digits, gives 00000B1. A six-digit number is kept whole.
  struct {
    const char* number;
    const char* key;
  } keys[] = {{"10", "00010"}, {"2", "00002"}, {"2A", "00002A"}, {"B1", "00000B1"},
              {"12A", "00012A"}, {"", "00000"}, {"123456", "123456"}};
  for (const auto& k : keys) EXPECT_EQ(TProjectItem::KeyOf(k.number), k.key) << k.number;
  // Captions right-align the number in four places before "-" and the name; "1234" fills all four
  // places and an empty number leaves four blanks.
  EXPECT_EQ(TProjectItem::CaptionOf("7", "Центр"_cp), "   7-Центр"_cp);
  EXPECT_EQ(TProjectItem::CaptionOf("1234", "X"), "1234-X");
  EXPECT_EQ(TProjectItem::CaptionOf("", ""), "    -");
}

TEST(Project, GroupOrderAndDuplicates) {
  TProjectGroup g("g");
  int changes = 0;
  g.SetOnChange([&](TProjectGroup* sender) {
    EXPECT_EQ(sender, &g);
    ++changes;
  });
  struct {
    const char *file, *number, *name;
  } routes[] = {{"a", "10", "x"}, {"b", "2", "x"}, {"c", "2A", "x"}, {"d", "B1", "x"}, {"e", "2", "Abc"}};
  for (const auto& r : routes) EXPECT_GE(g.AddItem(std::make_unique<TProjectItem>(r.file, r.number, r.name)), 0);
  EXPECT_EQ(changes, 5);
  // Items sort by key, then by name. B1 (00000B1) comes first, then the two items numbered 2 in
  // name order ("Abc" before "x"), then 2A (00002A) and finally 10 (00010).
  EXPECT_EQ(Captions(g), (std::vector<std::string>{"  B1-x", "   2-Abc", "   2-x", "  2A-x", "  10-x"}));

  auto again = std::make_unique<TProjectItem>("a", "1", "y");
  // A second item for file "a" is refused whatever its number and name, and no change is reported.
  EXPECT_EQ(g.AddItem(std::move(again)), -1);
  ASSERT_NE(again, nullptr);  // the caller keeps a refused item
  EXPECT_EQ(g.ItemCount(), 5);
  EXPECT_TRUE(g.ContainsFile("a"));
  // File names are compared case-sensitively.
  EXPECT_FALSE(g.ContainsFile("A"));
  EXPECT_EQ(changes, 5);

  // An index outside 0 to ItemCount-1 throws instead of being clamped.
  EXPECT_THROW(g.GetItem(5), std::out_of_range);
  EXPECT_THROW(g.GetItem(-1), std::out_of_range);
  EXPECT_THROW(g.DeleteItem(5), std::out_of_range);
  g.DeleteItem(0);
  EXPECT_EQ(g.ItemCount(), 4);
  // A deletion reports exactly one change.
  EXPECT_EQ(changes, 6);
}

TEST(Project, ModifiedFlag) {
  TProject p;
  EXPECT_FALSE(p.Modified);
  TProjectGroup* g = p.AddGroup("a");
  EXPECT_TRUE(p.Modified);
  p.ClearModified();
  g->SetName("b");  // a change of a group marks the project
  EXPECT_TRUE(p.Modified);
  p.ClearModified();
  g->AddItem(std::make_unique<TProjectItem>("f", "1", "x"));
  EXPECT_TRUE(p.Modified);
  p.ClearModified();
  p.SetLines({"l"});
  EXPECT_TRUE(p.Modified);
  // Clear drops the groups and clears the flag, but keeps the extra lines.
  p.Clear();
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(p.GroupCount(), 0);
  EXPECT_EQ(p.GetLines(), std::vector<std::string>{"l"});
  EXPECT_THROW(p.GetGroup(0), std::out_of_range);
}

TEST(Project, GroupNamesThatWouldNotSurviveASave) {
  // SetName and AddGroup change a name in the same way. A leading "-" or ">" loses the blanks
  // after it, each control byte or line-end byte becomes a blank (so CR LF becomes two), and TAB
  // stays. A "<" that starts the text after any blanks gets a blank after it when a Latin letter,
  // "_" or "?" follows.
  struct {
    const char* name;
    const char* stored;
  } cases[] = {{"- Центр", "-Центр"}, {"> Центр", ">Центр"}, {"-  x", "-x"}, {"a\r\nb", "a  b"},
               {"a\nb", "a b"},      {"-x", "-x"},         {" - x", " - x"}, {"", ""},
               // what would keep the file from being read as a project again
               {"a\x01" "b\x7F", "a b "}, {"a\tb", "a\tb"},
               // the first line of a file that opens an XML document
               {"<Route>", "< Route>"}, {"<?xml x", "< ?xml x"}, {"\t <_a", "\t < _a"},
               {"<Пригород>", "<Пригород>"}, {"<1>", "<1>"}, {"a <b>", "a <b>"}};
  TTempDir dir;
  for (const auto& c : cases) {
    TProject p;
    TProjectGroup* g = p.AddGroup("first");
    g->SetName(enc::FromUtf8(c.name));
    EXPECT_EQ(g->Name(), enc::FromUtf8(c.stored)) << c.name;
    EXPECT_EQ(p.AddGroup(enc::FromUtf8(c.name))->Name(), enc::FromUtf8(c.stored)) << c.name;
    // Each name is saved and read back and must come out as stored, so a group line is never taken
    // for a route line, an extra line or the start of an XML file.
    ASSERT_TRUE(p.SaveToFile(dir.File("p.prj"), dir.Path()));
    auto r = TProject::CreateFromFile(dir.File("p.prj"), dir.Path());
    ASSERT_NE(r, nullptr) << c.name;
    ASSERT_EQ(r->GroupCount(), 2) << c.name;
    EXPECT_EQ(r->GetGroup(0)->Name(), enc::FromUtf8(c.stored)) << c.name;
    EXPECT_EQ(r->GetGroup(1)->Name(), enc::FromUtf8(c.stored)) << c.name;
  }
  TProject p;
  // Extra lines get the same treatment of line ends and control bytes: CR LF becomes two blanks
  // and ESC becomes one.
  p.SetLines({"{GUID} one\r\ntwo", "{GUID} \x1Bthree"});
  EXPECT_EQ(p.GetLines(), (std::vector<std::string>{"{GUID} one  two", "{GUID}  three"}));
}

// A route read again after the route editor had it: the group changes only
// when the route's number or name did.
TEST(Project, ARenewedItemChangesTheGroupOnlyWhenItsNumberOrNameChanged) {
  struct {
    const char* name;
    const char *number, *routeName;
    int index;  // -1: nothing changed
    std::vector<std::string> captions;
  } cases[] = {
      {"the same number and name", "5", "y", -1, {"   2-x", "   5-y", "   9-z"}},
      {"a new name, the same place", "5", "w", 1, {"   2-x", "   5-w", "   9-z"}},
      {"a new number, last", "10", "y", 2, {"   2-x", "   9-z", "  10-y"}},
      {"a new number, first", "1", "y", 0, {"   1-y", "   2-x", "   9-z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProject p;
    TProjectGroup* g = p.AddGroup("g");
    const std::array<const char*, 3> routes[] = {{"r2", "2", "x"}, {"r5", "5", "y"}, {"r9", "9", "z"}};
    for (const auto& [file, number, name] : routes) g->AddItem(std::make_unique<TProjectItem>(file, number, name));
    p.ClearModified();
    const TProjectItem* before = g->GetItem(1);
    auto fresh = std::make_unique<TProjectItem>("r5", c.number, c.routeName);
    const TProjectItem* renewed = fresh.get();
    // RenewItem returns the item's new index when its number or name differs, and -1 when both are
    // unchanged; only in the first case is the group resorted and the project marked modified. For
    // example, the number 10 moves r5 behind 9, to index 2.
    EXPECT_EQ(g->RenewItem(1, std::move(fresh)), c.index);
    EXPECT_EQ(Captions(*g), c.captions);
    EXPECT_EQ(p.Modified, c.index >= 0);
    // The item kept is the one the tree's node points to.
    EXPECT_EQ(g->GetItem(c.index >= 0 ? c.index : 1), c.index >= 0 ? renewed : before);
    // The file stays in the group in every case, so the renewed item took the old one's place
    // rather than being added beside it.
    EXPECT_TRUE(g->ContainsFile("r5"));
  }
  TProjectGroup g("g");
  // Renewing an index that holds no item throws, as GetItem does.
  EXPECT_THROW(g.RenewItem(0, std::make_unique<TProjectItem>("r", "1", "x")), std::out_of_range);
}

// Bytes no project text holds are found before they are read as one; what
// the program writes, an empty project included, is a project text.
TEST_F(TProjectFixture, FilesThatAreNoProjectTextAreNotReadAsOne) {
  using K = TProjectTextFault;
  // This is one byte over the limit; its substr(1) below is the longest line that is accepted.
  const std::string longLine(kMaxProjectLine + 1, 'a');
  struct {
    const char* name;
    std::string bytes;
    K::TKind kind;
    int line;
    unsigned char byte;
  } cases[] = {
      {"a sound with its tag", std::string("ID3\x04\x00\x00\x00\x00\x0F\x76TIT2", 14) + "\r\n\xFF\xFB", K::ControlByte, 1, 0x04},
      {"a NUL on the second line", std::string("G\r\nab\0c\r\n", 9), K::ControlByte, 2, 0x00},
      {"an escape", "G\r\n\x1B[0m\r\n", K::ControlByte, 2, 0x1B},
      {"a DEL", "G\x7F\r\n", K::ControlByte, 1, 0x7F},
      {"a form feed", "G\r\n\r\n\f\r\n", K::ControlByte, 3, 0x0C},
      {"an XML declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Route version=\"2\"/>\n", K::Xml, 1, 0},
      {"a declaration after a byte order mark and blanks", "\xEF\xBB\xBF  <?XML version=\"1.0\"?>", K::Xml, 1, 0},
      {"an element first", "<TabloScripts><FontsList/></TabloScripts>", K::Xml, 1, 0},
      {"an indented element first", "\t<Setup>\r\n</Setup>\r\n", K::Xml, 1, 0},
      {"a line longer than any", "G\r\n" + longLine + "\r\n", K::LongLine, 2, 0},
      {"a last line longer than any", "G\n" + longLine, K::LongLine, 2, 0},
      {"empty", "", K::None, 0, 0},
      {"one empty group", "\r\n", K::None, 0, 0},
      {"a new project", "Группа 1\r\n"_cp, K::None, 0, 0},
      {"groups, a TAB, LF ends, a last line without end", "A\tB\n\nC\r\n> {1} \xC0\xFF", K::None, 0, 0},
      {"the longest line", "G\r\n" + longLine.substr(1) + "\r\n", K::None, 0, 0},
      {"one line without a line end", "ID3 just one long run of letters", K::None, 0, 0},
      {"markup further down", "G\r\n<Route>\r\n", K::None, 0, 0},
      {"no element after the \"<\"", "< Route>\r\n<1>\r\n", K::None, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FindProjectTextFault gives the kind of fault, the 1-based line it was found on and, for a
    // control byte, the byte itself. With no fault, line and byte are both 0. A byte order mark
    // and blanks before "<" are passed over, a "<" after the first line is ignored, and TAB and
    // high bytes are allowed.
    const TProjectTextFault fault = FindProjectTextFault(c.bytes);
    EXPECT_EQ(fault.Kind, c.kind);
    EXPECT_EQ(fault.Line, c.line);
    EXPECT_EQ(fault.Byte, c.byte);
    dir.Write("p.prj", c.bytes);
    std::string error;
    // Reading runs the same check before anything else: a faulty file gives null with an error
    // text and shows no message.
    auto p = TProject::CreateFromFile(dir.File("p.prj"), work, &error);
    EXPECT_TRUE(sink.Messages.empty());
    if (c.kind == K::None) {
      EXPECT_NE(p, nullptr) << error;
      continue;
    }
    EXPECT_EQ(p, nullptr);
    // Named as the user's system writes it.
    EXPECT_NE(error.find(errtext::ShownPath(dir.File("p.prj"))), std::string::npos) << error;
  }
  // A project with nothing in it, as the program writes it, opens.
  TProject empty;
  // An empty project is written as zero bytes, which the check takes as project text with no
  // groups.
  ASSERT_TRUE(empty.SaveToFile(dir.File("empty.prj"), work));
  EXPECT_EQ(dir.Read("empty.prj"), "");
  auto read = TProject::CreateFromFile(dir.File("empty.prj"), work);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GroupCount(), 0);
}

// A project of one line without a line end is read as any other: a route
// line alone is a route of "Группа 1", any other line a group.
TEST_F(TProjectFixture, AOneLineProjectWithoutALineEndOpens) {
  // The route sits under Routes so that the relative line ".\Routes\r7.bus" resolves against the
  // working folder.
  fsys::ForceDirectories(dir.File("Routes"));
  const std::string r7 = Route("Routes\\r7.bus", "7", "Вокзал"_cp);
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> groups;
    int routes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a route line", "- .\\Routes\\r7.bus", {"Группа 1"_cp}, 1, {}},
      {"a group line", "Север"_cp, {"Север"_cp}, 0, {}},
      {"an extra line", "> {1} text", {}, 0, {"{1} text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("p.prj", c.bytes);
    std::string error;
    auto p = TProject::CreateFromFile(dir.File("p.prj"), work, &error);
    ASSERT_NE(p, nullptr) << error;
    ASSERT_EQ(p->GroupCount(), static_cast<int>(c.groups.size()));
    for (std::size_t g = 0; g < c.groups.size(); ++g) EXPECT_EQ(p->GetGroup(static_cast<int>(g))->Name(), c.groups[g]);
    if (c.routes) {
      ASSERT_EQ(p->GetGroup(0)->ItemCount(), 1);
      // The stored FileName is the full path, the working folder joined with the relative one.
      EXPECT_EQ(p->GetGroup(0)->GetItem(0)->FileName, r7);
    }
    EXPECT_EQ(p->GetLines(), c.lines);
    EXPECT_TRUE(sink.Messages.empty());
  }
}

// Whatever the program writes into a project opens again: the longest group
// name and message text it keeps, a route in a folder and file of the
// longest names. A text too long to be read back is not written: the user is
// told, and the file stays as it was.
TEST_F(TProjectFixture, TheLongestTextsSavedOpenAgain) {
  // Every message line starts with this prefix, and its length counts toward kMaxProjectLine.
  const std::string guid = "{11111111-2222-3333-4444-555555555555} ";
  const std::string longestName(255, 'n');  // the longest name a folder may hold
  fsys::ForceDirectories(dir.File(longestName));
  // The safe writer's temporary name would be too long for a name of 255: the
  // route is renamed so.
  const std::string route = work + "\\" + longestName + "\\" + std::string(251, 'r') + ".bus";
  std::filesystem::rename(fsys::NativePath(Route("r.bus", "7", "x")), fsys::NativePath(route));
  const struct {
    // A message is written after "> ", so the longest one has kMaxProjectLine - 2 - guid.size()
    // characters after the prefix, which makes its line exactly kMaxProjectLine long; one
    // character more is refused. A group name has no prefix, so it may be kMaxProjectLine long
    // itself.
    const char* name;
    std::string group, message;
    bool saved;
  } cases[] = {
      {"a message as long as a line edit takes", "G", guid + std::string(32767, '\xE0'), true},
      {"a message of 65,496 characters", "G", guid + std::string(65496, 'm'), true},
      {"the longest message", "G", guid + std::string(kMaxProjectLine - 2 - guid.size(), 'm'), true},
      {"the longest group name", std::string(kMaxProjectLine, 'g'), "", true},
      {"a message one character longer", "G", guid + std::string(kMaxProjectLine - 1 - guid.size(), 'm'), false},
      {"a group name one character longer", std::string(kMaxProjectLine + 1, 'g'), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.Messages.clear();
    dir.Write("p.prj", "Old\r\n");
    TProject p;
    TProjectGroup* g = p.AddGroup(c.group);
    g->AddItem(std::make_unique<TProjectItem>(route, "7", "x"));
    if (!c.message.empty()) p.SetLines({"short", c.message});
    EXPECT_EQ(p.SaveToFile(dir.File("p.prj"), work), c.saved);
    if (!c.saved) {
      // A refused save leaves the project modified, keeps the old file's bytes and shows exactly
      // one error naming the file.
      EXPECT_TRUE(p.Modified);
      EXPECT_EQ(dir.Read("p.prj"), "Old\r\n");
      ASSERT_EQ(sink.Messages.size(), 1u);
      EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
      EXPECT_LT(sink.Messages[0].Text.size(), 1000u);  // names the text by its beginning
      EXPECT_NE(sink.Messages[0].Text.find(errtext::ShownPath(dir.File("p.prj"))), std::string::npos);
      continue;
    }
    EXPECT_TRUE(sink.Messages.empty());
    std::string error;
    auto read = TProject::CreateFromFile(dir.File("p.prj"), work, &error);
    ASSERT_NE(read, nullptr) << error;
    ASSERT_EQ(read->GroupCount(), 1);
    EXPECT_EQ(read->GetGroup(0)->Name(), c.group);
    ASSERT_EQ(read->GetGroup(0)->ItemCount(), 1);
    EXPECT_EQ(read->GetGroup(0)->GetItem(0)->FileName, route);
    // The extra lines come back unchanged, the long ones included.
    EXPECT_EQ(read->GetLines(), p.GetLines());
  }
}

// A route file whose name holds a control character cannot stand in the
// project: the save is refused rather than writing a file that would not open.
TEST_F(TProjectFixture, ARoutePathWithAControlCharacterIsNotSaved) {
  const std::string route = Route("a\x1B" "b.bus", "1", "x");
  dir.Write("p.prj", "Old\r\n");
  TProject p;
  p.AddGroup("G")->AddItem(std::make_unique<TProjectItem>(route, "1", "x"));
  // The route's relative path would hold ESC, a byte the reader refuses, so the save fails with
  // one error and p.prj keeps its old bytes.
  EXPECT_FALSE(p.SaveToFile(dir.File("p.prj"), work));
  EXPECT_EQ(dir.Read("p.prj"), "Old\r\n");
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
}

TEST_F(TProjectFixture, ReadingTheFile) {
  std::string r10 = Route("r10.bus", "10", "Вокзал"_cp);
  std::string r2 = Route("r2.bus", "2", "Центр"_cp);
  // A route line before any group goes into the default group, and an extra line may stand between
  // groups. The same route is listed twice in one group, r2 is given by its full path, an empty
  // line and two equal names each make a group, and the last line has no line end.
  dir.Write("p.prj",
            "- .\\r10.bus\r\n> {1} first\r\nСевер\r\n- .\\r10.bus\r\n- "_cp + r2 +
                "\r\n- .\\r10.bus\r\n\r\nПустая\r\nПустая\r\n> {2} second"_cp);
  auto p = TProject::CreateFromFile(dir.File("p.prj"), work);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->Modified);
  ASSERT_EQ(p->GroupCount(), 5);
  EXPECT_EQ(p->GetGroup(0)->Name(), "Группа 1"_cp);
  EXPECT_EQ(Captions(*p->GetGroup(0)), std::vector<std::string>{"  10-Вокзал"_cp});
  EXPECT_EQ(p->GetGroup(0)->GetItem(0)->FileName, r10);
  EXPECT_EQ(p->GetGroup(1)->Name(), "Север"_cp);
  // In the file r10 comes before r2 in Север, but the captions come out sorted, 2 before 10.
  EXPECT_EQ(Captions(*p->GetGroup(1)), (std::vector<std::string>{"   2-Центр"_cp, "  10-Вокзал"_cp}));
  EXPECT_EQ(p->GetGroup(2)->Name(), "");  // an empty line is a group
  EXPECT_EQ(p->GetGroup(3)->Name(), "Пустая"_cp);
  EXPECT_EQ(p->GetGroup(4)->Name(), "Пустая"_cp);
  EXPECT_EQ(p->GetGroup(4)->ItemCount(), 0);
  EXPECT_EQ(p->GetLines(), (std::vector<std::string>{"{1} first", "{2} second"}));
  EXPECT_TRUE(sink.Messages.empty());

  // Written back: groups first, then the extra lines, relative paths, CR LF.
  ASSERT_TRUE(p->SaveToFile(dir.File("q.prj"), work));
  // Routes listed twice are written once per group, and r2, read from a full path, is written
  // relative to the working folder.
  EXPECT_EQ(dir.Read("q.prj"),
            "Группа 1\r\n- .\\r10.bus\r\nСевер\r\n- .\\r2.bus\r\n- .\\r10.bus\r\n\r\nПустая\r\nПустая\r\n"
            "> {1} first\r\n> {2} second\r\n"_cp);
  auto q = TProject::CreateFromFile(dir.File("q.prj"), work);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->GroupCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(q->GetGroup(i)->Name(), p->GetGroup(i)->Name());
    EXPECT_EQ(Captions(*q->GetGroup(i)), Captions(*p->GetGroup(i)));
  }
  EXPECT_EQ(q->GetLines(), p->GetLines());
}

TEST_F(TProjectFixture, MissingRoutesAreAskedAbout) {
  Route("a.bus", "1", "A");
  Route("c.bus", "3", "C");
  // b.bus does not exist. Answering Ok skips it and gives group G with a and c, followed by H.
  dir.Write("p.prj", "G\r\n- .\\a.bus\r\n- .\\b.bus\r\n- .\\c.bus\r\nH\r\n");
  // Cancel opens nothing: a project read only up to the missing route
  // would drop the rest of its file at its next save.
  struct {
    TMsgResult answer;
    bool opened;
  } cases[] = {{TMsgResult::Ok, true}, {TMsgResult::Cancel, false}};
  for (const auto& c : cases) {
    sink.Messages.clear();
    // The sink gives this answer to the one question asked about b.bus.
    sink.Answers = {c.answer};
    std::string error;
    auto p = TProject::CreateFromFile(dir.File("p.prj"), work, &error);
    ASSERT_EQ(p != nullptr, c.opened);
    if (p) {
      EXPECT_EQ(p->GroupCount(), 2);
      EXPECT_EQ(p->GetGroup(0)->ItemCount(), 2);
      // Skipping a missing route does not mark the project modified.
      EXPECT_FALSE(p->Modified);
    } else {
      // On Cancel, the error names both the project and the missing route.
      EXPECT_NE(error.find(errtext::ShownPath(dir.File("p.prj"))), std::string::npos);
      EXPECT_NE(error.find(errtext::ShownPath(work + "\\b.bus")), std::string::npos);
    }
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Caption, "Ошибка"_cp);
    // The path as the user's system writes it.
    EXPECT_EQ(sink.Messages[0].Text, TProject::MissingRouteQuestion(work + "\\b.bus"));
    EXPECT_NE(sink.Messages[0].Text.find("Не найден файл маршрута: "_cp + errtext::ShownPath(work + "\\b.bus")),
              std::string::npos);
  }
}

TEST_F(TProjectFixture, ARouteThatCannotBeReadStopsTheReading) {
  const std::string good = Route("good.bus", "1", "A");
  std::string whole;
  ASSERT_TRUE(fsys::ReadFile(good, whole));
  struct {
    const char* name;
    std::string bytes;
    bool read;  // the project is read, the route with no number and name
  } cases[] = {
      {"not XML", "not a route", false},
      {"no route root", "<?xml version=\"1.0\"?><Other/>", false},
      {"cut short", whole.substr(0, whole.size() / 2), false},
      {"empty", "", false},
      {"a newer version", "<?xml version=\"1.0\"?><Route version=\"3\"/>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.Messages.clear();
    dir.Write("broken.bus", c.bytes);
    dir.Write("p.prj", "G\r\n- .\\good.bus\r\n- .\\broken.bus\r\n");
    std::string error;
    auto p = TProject::CreateFromFile(dir.File("p.prj"), work, &error);
    EXPECT_FALSE(sink.Messages.empty());  // the route reader says why
    // A route file that cannot be read stops the project from opening, and the error names both
    // the route and the project.
    if (!c.read) {
      EXPECT_EQ(p, nullptr);
      EXPECT_NE(error.find(errtext::ShownPath(dir.File("broken.bus"))), std::string::npos) << error;
      EXPECT_NE(error.find(errtext::ShownPath(dir.File("p.prj"))), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetGroup(0)->ItemCount(), 2);
    // The route of a newer version is read with no number or name, so its caption is "    -". Its
    // key 00000 sorts before good's 00001, which puts it at index 0.
    EXPECT_EQ(p->GetGroup(0)->GetItem(0)->Caption, "    -");
    EXPECT_EQ(p->GetGroup(0)->GetItem(0)->FileName, dir.File("broken.bus"));
  }
  EXPECT_EQ(TProjectItem::FromFile(dir.File("good.bus"))->Caption, "   1-A");
  // FromFile gives null for a file that does not exist.
  EXPECT_EQ(TProjectItem::FromFile(dir.File("none.bus")), nullptr);
}

TEST_F(TProjectFixture, UnreadableProjectFiles) {
  std::string error;
  // A project file that does not exist gives null with a non-empty error text.
  EXPECT_EQ(TProject::CreateFromFile(dir.File("none.prj"), work, &error), nullptr);
  EXPECT_FALSE(error.empty());
  TProject p;
  // A save into a folder that does not exist fails.
  EXPECT_FALSE(p.SaveToFile(dir.File("no\\such\\folder\\p.prj"), work));
}
