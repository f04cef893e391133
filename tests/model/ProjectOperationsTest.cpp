/*
 * Tests the project session and the operations built on a project. A session starts with one
 * default group and no file name, saves only once it has a name, and switches to another project
 * only after that file was read. Deleting a selection of tree nodes removes a group together with
 * its items, skips nodes already gone or repeated, and takes at most a hundred. Counting a compile
 * folder looks only at what it holds directly, and the text shown after a compile picks noun forms
 * that agree with each count. The TRecordingSink made in a test collects the messages shown, so
 * the test can check whether anything was told.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/ProjectOperations.h"
#include "support/TestSupport.h"

namespace {

// Adds an item whose file, number and name are all the given string, and returns it by the index
// AddItem reports; callers pass only files the group does not hold yet, since a refused item gives
// -1, which GetItem rejects.
TProjectItem* AddRoute(TProjectGroup* g, const std::string& file) {
  int i = g->AddItem(std::make_unique<TProjectItem>(file, file, file));
  return g->GetItem(i);
}

}  // namespace

TEST(ProjectSession, NewProjectForgetsTheFileAndEverythingInIt) {
  TRecordingSink sink;
  TTempDir dir;
  TProjectSession s;
  EXPECT_EQ(s.FileName(), "");
  // A new session holds exactly one group, under the default name, and is not modified.
  ASSERT_EQ(s.Project().GroupCount(), 1);
  EXPECT_EQ(s.Project().GetGroup(0)->Name(), "Группа 1"_cp);
  EXPECT_FALSE(s.Project().Modified);
  EXPECT_FALSE(s.Save(dir.Path()));  // no file name yet: the caller asks for one

  const std::string file = dir.File("a.prj");
  // Content is added before the save, so New below has more to drop than the default group.
  s.Project().AddGroup("Second");
  s.Project().SetLines({"hello"});
  ASSERT_TRUE(s.SaveAs(file, dir.Path()));
  EXPECT_EQ(s.FileName(), file);
  const std::string saved = dir.Read("a.prj");

  // New must clear the file name as well as the content; if it did not, the Save below would write
  // the empty project over a.prj, which is compared byte for byte with what was saved.
  s.New();
  EXPECT_EQ(s.FileName(), "");
  EXPECT_EQ(s.Project().GroupCount(), 1);
  EXPECT_TRUE(s.Project().GetLines().empty());
  EXPECT_FALSE(s.Project().Modified);
  EXPECT_FALSE(s.Save(dir.Path()));
  EXPECT_EQ(dir.Read("a.prj"), saved);
  // An empty name is refused by SaveAs, just as Save refuses a session that has no name.
  EXPECT_FALSE(s.SaveAs("", dir.Path()));
  // None of these refusals shows a message: asking for a name is left to the caller.
  EXPECT_TRUE(sink.Messages.empty());
}

TEST(ProjectSession, OpenSwitchesOnlyWhenTheFileWasRead) {
  TRecordingSink sink;
  TTempDir dir;
  // Two group lines, then a line starting with "> ", which is read as an extra line with that
  // prefix dropped, as the GetLines check below shows.
  dir.Write("b.prj", "One\r\nTwo\r\n> line\r\n");
  TProjectSession s;
  ASSERT_TRUE(s.SaveAs(dir.File("a.prj"), dir.Path()));
  const TProject* before = &s.Project();

  // A failed Open shows an error and keeps the same project object and the same file name.
  EXPECT_FALSE(s.Open(dir.File("missing.prj"), dir.Path()));
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
  EXPECT_EQ(&s.Project(), before);
  EXPECT_EQ(s.FileName(), dir.File("a.prj"));

  ASSERT_TRUE(s.Open(dir.File("b.prj"), dir.Path()));
  // A successful Open puts a different project object in place, read from b.prj.
  EXPECT_NE(&s.Project(), before);
  EXPECT_EQ(s.FileName(), dir.File("b.prj"));
  EXPECT_EQ(s.Project().GroupCount(), 2);
  EXPECT_EQ(s.Project().GetLines(), std::vector<std::string>{"line"});
}

TEST(ProjectNodes, DeleteTakesAtMostAHundredAndSkipsWhatIsGone) {
  TProject p;
  TProjectGroup* g1 = p.AddGroup("G1");
  TProjectGroup* g2 = p.AddGroup("G2");
  p.AddGroup("G3");
  TProjectItem* a = AddRoute(g1, "a.bus");
  TProjectItem* b = AddRoute(g1, "b.bus");
  TProjectItem* c = AddRoute(g2, "c.bus");
  p.ClearModified();

  // Five nodes: item a of G1, G1 itself ({g1, nullptr} is a group node), item b of G1, and c of G2
  // twice. The count of 3 matches taking them in order: a, then G1 with b inside it, then c, while
  // the node for b and the second c find nothing left.
  const std::vector<TProjectNode> nodes = {{g1, a}, {g1, nullptr}, {g1, b}, {g2, c}, {g2, c}};
  // HasGroupNode is true as soon as any node has a null item.
  EXPECT_TRUE(HasGroupNode(nodes));
  EXPECT_FALSE(HasGroupNode({{g1, a}, {g2, c}}));
  TDeleteResult r = DeleteProjectNodes(p, nodes);
  EXPECT_EQ(r.Deleted, 3);
  EXPECT_FALSE(r.DefaultGroupAdded);
  // G1 and G3 are gone, so G2 comes first, now empty, and the project is marked modified.
  ASSERT_EQ(p.GroupCount(), 2);
  EXPECT_EQ(p.GetGroup(0)->Name(), "G2");
  EXPECT_EQ(p.GetGroup(0)->ItemCount(), 0);
  EXPECT_TRUE(p.Modified);

  // Each case gives the groups made, how many of the first ones are selected, how many are
  // deleted, and how many groups are left.
  struct {
    int groups, selected, deleted, left;
  } cases[] = {
      {150, 150, 100, 50},
      {100, 100, 100, 1},  // all gone: the default group comes back
      {3, 2, 2, 1},
  };
  for (const auto& c : cases) {
    TProject q;
    std::vector<TProjectNode> sel;
    for (int i = 0; i < c.groups; ++i) {
      TProjectGroup* g = q.AddGroup("G" + std::to_string(i));
      if (i < c.selected) sel.push_back({g, nullptr});
    }
    TDeleteResult d = DeleteProjectNodes(q, sel);
    EXPECT_EQ(d.Deleted, c.deleted) << c.groups;
    ASSERT_EQ(q.GroupCount(), c.left) << c.groups;
    EXPECT_EQ(d.DefaultGroupAdded, c.groups == c.deleted) << c.groups;
    // The first group left is the one after the last deleted, for example G100 when 150 are
    // selected and only 100 go. When every group goes, the default group is added back.
    const std::string first = c.groups == c.deleted ? "Группа 1"_cp : "G" + std::to_string(c.deleted);
    EXPECT_EQ(q.GetGroup(0)->Name(), first) << c.groups;
  }
  // Group names are cut to 16 characters, so 20 digits keep their first 16.
  EXPECT_EQ(CutGroupName("12345678901234567890"), "1234567890123456");
}

TEST(CompileFolder, CountsWhatTheFolderHoldsDirectly) {
  TTempDir dir;
  // An empty folder gives an empty question.
  EXPECT_EQ(CompileFolderQuestion(dir.Path(), CountFolderContents(dir.Path())), "");
  // Only what the folder holds directly is counted: sub is one folder, while sub\deeper and
  // sub/x.mp3 below it add nothing.
  fsys::ForceDirectories(dir.File("sub\\deeper"));
  dir.Write("sub/x.mp3", "12345");
  TFolderContents onlyFolders = CountFolderContents(dir.Path());
  EXPECT_EQ(onlyFolders.Folders, 1);
  EXPECT_EQ(onlyFolders.Files, 0);
  dir.Write("a.bin", "123");
  // A file of zero bytes still counts as a file, which gives 2 files and 3 bytes.
  dir.Write("b.bin", "");
  TFolderContents c = CountFolderContents(dir.Path());
  EXPECT_EQ(c.Folders, 1);
  EXPECT_EQ(c.Files, 2);
  EXPECT_EQ(c.Bytes, 3u);
  // The folder as the system writes it.
  EXPECT_EQ(enc::ToUtf8(CompileFolderQuestion("D:\\out", c)),
            "Папка D:/out содержит папки: 1; файлы: 2. Вы уверены, что хотите использовать данную папку?");
  // A folder that does not exist counts as holding no files.
  EXPECT_EQ(CountFolderContents(dir.File("missing")).Files, 0);
}

TEST(CompileFolder, TheMessageAfterACompileAgreesWithItsCounts) {
  // Each row pairs counts with the Russian noun forms the text must use. A count ending in 1 takes
  // one form (1, 21), an ending of 2 to 4 takes a second (2, 22, 103, 10102), and the rest take a
  // third, including every count ending in 11 to 14 (11, 12, 14, 111).
  const struct {
    int routes, files, written;
    const char* routesText;
    const char* filesText;
  } cases[] = {
      {1, 0, 0, "1 маршрут", "0 файлов"},          {2, 1, 1, "2 маршрута", "1 файл"},
      {4, 3, 0, "4 маршрута", "3 файла"},          {5, 11, 11, "5 маршрутов", "11 файлов"},
      {12, 21, 2, "12 маршрутов", "21 файл"},      {14, 22, 5, "14 маршрутов", "22 файла"},
      {21, 111, 0, "21 маршрут", "111 файлов"},    {900, 10102, 77, "900 маршрутов", "10102 файла"},
      {0, 25, 1, "0 маршрутов", "25 файлов"},      {3, 103, 0, "3 маршрута", "103 файла"},
  };
  // The text is turned to UTF-8 so it can be compared with these literals.
  for (const auto& c : cases)
    EXPECT_EQ(enc::ToUtf8(CompileDoneText(c.routes, c.files, c.written, "/media/usb")),
              std::string("Файлы для записи подготовлены: ") + c.routesText + "; в папке /media/usb " +
                  c.filesText + "; записано в этот раз: " + std::to_string(c.written))
        << c.filesText;
}
