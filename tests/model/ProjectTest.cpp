#include <gtest/gtest.h>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> Captions(const TProjectGroup& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.ItemCount(); ++i) out.push_back(g.GetItem(i)->Caption);
  return out;
}

struct TProjectFixture : ::testing::Test {
  // Writes a route file with the number and name under the working folder.
  std::string Route(const std::string& name, const std::string& number, const std::string& routeName) {
    TRoute r;
    r.SetNumber(number);
    r.SetName(routeName);
    std::string path = work + "\\" + name;
    EXPECT_TRUE(r.SaveToFile(path));
    return path;
  }
  TTempDir dir;
  std::string work = dir.Path();
  TRecordingSink sink;
};

}  // namespace

TEST(Project, KeysAndCaptions) {
  struct {
    const char* number;
    const char* key;
  } keys[] = {{"10", "00010"}, {"2", "00002"}, {"2A", "00002A"}, {"B1", "00000B1"},
              {"12A", "00012A"}, {"", "00000"}, {"123456", "123456"}};
  for (const auto& k : keys) EXPECT_EQ(TProjectItem::KeyOf(k.number), k.key) << k.number;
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
  EXPECT_EQ(Captions(g), (std::vector<std::string>{"  B1-x", "   2-Abc", "   2-x", "  2A-x", "  10-x"}));

  auto again = std::make_unique<TProjectItem>("a", "1", "y");
  EXPECT_EQ(g.AddItem(std::move(again)), -1);
  ASSERT_NE(again, nullptr);  // the caller keeps a refused item
  EXPECT_EQ(g.ItemCount(), 5);
  EXPECT_TRUE(g.ContainsFile("a"));
  EXPECT_FALSE(g.ContainsFile("A"));
  EXPECT_EQ(changes, 5);

  EXPECT_THROW(g.GetItem(5), std::out_of_range);
  EXPECT_THROW(g.GetItem(-1), std::out_of_range);
  EXPECT_THROW(g.DeleteItem(5), std::out_of_range);
  g.DeleteItem(0);
  EXPECT_EQ(g.ItemCount(), 4);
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
  p.Clear();
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(p.GroupCount(), 0);
  EXPECT_EQ(p.GetLines(), std::vector<std::string>{"l"});
  EXPECT_THROW(p.GetGroup(0), std::out_of_range);
}

TEST(Project, GroupNamesThatWouldNotSurviveASave) {
  struct {
    const char* name;
    const char* stored;
  } cases[] = {{"- Центр", "-Центр"}, {"> Центр", ">Центр"}, {"-  x", "-x"}, {"a\r\nb", "a  b"},
               {"a\nb", "a b"},      {"-x", "-x"},         {" - x", " - x"}, {"", ""}};
  TTempDir dir;
  for (const auto& c : cases) {
    TProject p;
    TProjectGroup* g = p.AddGroup("first");
    g->SetName(enc::FromUtf8(c.name));
    EXPECT_EQ(g->Name(), enc::FromUtf8(c.stored)) << c.name;
    EXPECT_EQ(p.AddGroup(enc::FromUtf8(c.name))->Name(), enc::FromUtf8(c.stored)) << c.name;
    ASSERT_TRUE(p.SaveToFile(dir.File("p.prj"), dir.Path()));
    auto r = TProject::CreateFromFile(dir.File("p.prj"), dir.Path());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GroupCount(), 2) << c.name;
    EXPECT_EQ(r->GetGroup(1)->Name(), enc::FromUtf8(c.stored)) << c.name;
  }
  TProject p;
  p.SetLines({"{GUID} one\r\ntwo"});
  EXPECT_EQ(p.GetLines(), std::vector<std::string>{"{GUID} one  two"});
}

TEST_F(TProjectFixture, ReadingTheFile) {
  std::string r10 = Route("r10.bus", "10", "Вокзал"_cp);
  std::string r2 = Route("r2.bus", "2", "Центр"_cp);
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
  EXPECT_EQ(Captions(*p->GetGroup(1)), (std::vector<std::string>{"   2-Центр"_cp, "  10-Вокзал"_cp}));
  EXPECT_EQ(p->GetGroup(2)->Name(), "");  // an empty line is a group
  EXPECT_EQ(p->GetGroup(3)->Name(), "Пустая"_cp);
  EXPECT_EQ(p->GetGroup(4)->Name(), "Пустая"_cp);
  EXPECT_EQ(p->GetGroup(4)->ItemCount(), 0);
  EXPECT_EQ(p->GetLines(), (std::vector<std::string>{"{1} first", "{2} second"}));
  EXPECT_TRUE(sink.Messages.empty());

  // Written back: groups first, then the extra lines, relative paths, CR LF.
  ASSERT_TRUE(p->SaveToFile(dir.File("q.prj"), work));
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
  dir.Write("p.prj", "G\r\n- .\\a.bus\r\n- .\\b.bus\r\n- .\\c.bus\r\nH\r\n");
  struct {
    TMsgResult answer;
    int groups, items;
  } cases[] = {{TMsgResult::Ok, 2, 2}, {TMsgResult::Cancel, 1, 1}};
  for (const auto& c : cases) {
    sink.Messages.clear();
    sink.Answers = {c.answer};
    auto p = TProject::CreateFromFile(dir.File("p.prj"), work);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GroupCount(), c.groups);
    EXPECT_EQ(p->GetGroup(0)->ItemCount(), c.items);
    EXPECT_FALSE(p->Modified);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Caption, "Ошибка"_cp);
    // The path as the user's system writes it.
    EXPECT_EQ(sink.Messages[0].Text, "Не найден файл маршрута: "_cp + errtext::ShownPath(work + "\\b.bus"));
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
    if (!c.read) {
      EXPECT_EQ(p, nullptr);
      EXPECT_NE(error.find(errtext::ShownPath(dir.File("broken.bus"))), std::string::npos) << error;
      EXPECT_NE(error.find(errtext::ShownPath(dir.File("p.prj"))), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetGroup(0)->ItemCount(), 2);
    EXPECT_EQ(p->GetGroup(0)->GetItem(0)->Caption, "    -");
    EXPECT_EQ(p->GetGroup(0)->GetItem(0)->FileName, dir.File("broken.bus"));
  }
  EXPECT_EQ(TProjectItem::FromFile(dir.File("good.bus"))->Caption, "   1-A");
  EXPECT_EQ(TProjectItem::FromFile(dir.File("none.bus")), nullptr);
}

TEST_F(TProjectFixture, UnreadableProjectFiles) {
  std::string error;
  EXPECT_EQ(TProject::CreateFromFile(dir.File("none.prj"), work, &error), nullptr);
  EXPECT_FALSE(error.empty());
  TProject p;
  EXPECT_FALSE(p.SaveToFile(dir.File("no\\such\\folder\\p.prj"), work));
}
