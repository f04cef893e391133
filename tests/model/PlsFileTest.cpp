// ".pls" playlists: what a chosen name adds (nested lists, the cycle guard,
// the bound on what nested lists may add, placeholders) and the bytes a
// saved list has.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/PlsFile.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> Texts(const std::vector<TPlaylistItemPtr>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i->ToText());
  return out;
}

using Lines = std::vector<std::string>;

// The lines repeated count times.
Lines Times(std::size_t count, const Lines& lines) {
  Lines out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

// The list text of these lines.
std::string ListText(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// count sound lines "%0sN.mp3", N from first.
Lines Sounds(std::size_t count, std::size_t first = 0) {
  Lines out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("%0s" + std::to_string(first + i) + ".mp3");
  return out;
}

class PlsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fsys::ForceDirectories(tmp.File("lists")); }
  std::vector<TPlaylistItemPtr> Add(const std::string& name) {
    std::vector<TPlaylistItemPtr> items;
    ok = AddChosenName(name, tmp.Path(), items);
    return items;
  }
  // Writes lists\<name> for each of these lists.
  void WriteLists(const std::vector<std::pair<std::string, Lines>>& lists) {
    for (const auto& [name, lines] : lists) tmp.Write("lists\\" + name, ListText(lines));
  }
  // The one error told: it names the chosen list.
  void ExpectOneErrorNaming(const std::string& chosen) {
    EXPECT_EQ(sink.Messages.size(), 1u);
    if (sink.Messages.empty()) return;
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    EXPECT_NE(sink.Messages[0].Text.find("\"" + errtext::ShownPath(chosen) + "\""), std::string::npos)
        << sink.Messages[0].Text;
  }
  TTempDir tmp;
  TRecordingSink sink;
  bool ok = false;
};

TEST_F(PlsFileTest, ChosenNamesBecomeItems) {
  EXPECT_TRUE(Add("").empty());
  EXPECT_EQ(Texts(Add(tmp.File("snd\\a.mp3"))), Lines{"%0.\\snd\\a.mp3"});
  EXPECT_EQ(Texts(Add("\\elsewhere\\b.mp3")), Lines{"%0\\elsewhere\\b.mp3"});
  EXPECT_EQ(Texts(Add(":N2")), Lines{"%22"});
  // Only the exact lower-case extension is a list; "X.PLS" is a sound file.
  tmp.Write("X.PLS", "%0a.mp3\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("X.PLS"))), Lines{"%0.\\X.PLS"});
  EXPECT_TRUE(sink.Messages.empty());
}

// A nested list's "." name means the working folder, as its files' "."
// names do ("%0" or not); a bare name is one beside the list.
TEST_F(PlsFileTest, NestedListsExpandInPlace) {
  tmp.Write("lists\\inner.pls", "%0.\\snd\\b.mp3\r\n%11\r\n");
  tmp.Write("lists\\other.pls", "%0c.mp3\n");
  tmp.Write("lists\\third.pls", "%0.\\snd\\e.mp3\n");
  fsys::ForceDirectories(tmp.File("lists\\lists"));
  tmp.Write("lists\\lists\\inner.pls", "%0wrong.mp3\n");  // where the list's folder would lead
  tmp.Write("lists\\outer.pls", "%0.\\snd\\a.mp3\r\n%0.\\lists\\inner.pls\r\n\r\nother.pls\r\n" +
                                    tmp.File("snd\\d.mp3") + "\r\n.\\lists\\third.pls\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\outer.pls"))),
            (Lines{"%0.\\snd\\a.mp3", "%0.\\snd\\b.mp3", "%11", "%0c.mp3", "%0.\\snd\\d.mp3",
                   "%0.\\snd\\e.mp3"}));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(sink.Messages.empty());
}

TEST_F(PlsFileTest, SelfAndCyclesExpandOnceWithOneMessage) {
  tmp.Write("lists\\self.pls", "%0a.mp3\r\n%0.\\lists\\self.pls\r\n%0b.mp3\r\nSELF.pls\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\self.pls"))), (Lines{"%0a.mp3", "%0b.mp3"}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(sink.Messages.size(), 1u);

  sink.Messages.clear();
  tmp.Write("lists\\one.pls", "%0one.mp3\r\ntwo.pls\r\n");
  tmp.Write("lists\\two.pls", "%0two.mp3\r\none.pls\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\one.pls"))), (Lines{"%0one.mp3", "%0two.mp3"}));
  EXPECT_EQ(sink.Messages.size(), 1u);

  // Named again and again, a list in a cycle expands the same each time.
  sink.Messages.clear();
  tmp.Write("lists\\top.pls", "one.pls\r\n%11\r\none.pls\r\ntwo.pls\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\top.pls"))),
            (Lines{"%0one.mp3", "%0two.mp3", "%11", "%0one.mp3", "%0two.mp3", "%0two.mp3", "%0one.mp3"}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(sink.Messages.size(), 1u);
}

TEST_F(PlsFileTest, MissingListIsReported) {
  tmp.Write("lists\\outer.pls", "%0a.mp3\r\nmissing.pls\r\n%0b.mp3\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\outer.pls"))), (Lines{"%0a.mp3", "%0b.mp3"}));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
}

// A list named many times is read and expanded once, and what it adds is the
// same as naming its items in place: in order, repeats included.
TEST_F(PlsFileTest, ListsNamedManyTimesExpandFullyWithinTheBound) {
  const Lines five = Sounds(5);
  const std::size_t perList = 31;  // kMaxPlsSounds is 151 lists of 31
  ASSERT_EQ(kMaxPlsSounds % perList, 0u);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Lines>> lists;  // the first is chosen
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"one list named 100 times between sounds",
       {{"top.pls", [] {
           Lines l{"%0first.mp3"};
           for (int i = 0; i < 100; ++i) l.insert(l.end(), {"five.pls", "%11"});
           return l;
         }()},
        {"five.pls", five}},
       [&] {
         Lines l{"%0first.mp3"};
         for (int i = 0; i < 100; ++i) {
           l.insert(l.end(), five.begin(), five.end());
           l.push_back("%11");
         }
         return l;
       }()},
      {"a diamond: two lists name a third, one of them twice",
       {{"top.pls", {"left.pls", "%0mid.mp3", "right.pls"}},
        {"left.pls", {"%0l.mp3", "five.pls"}},
        {"right.pls", {"five.pls", "left.pls", "five.pls"}},
        {"five.pls", five}},
       [&] {
         Lines l{"%0l.mp3"};
         l.insert(l.end(), five.begin(), five.end());
         l.push_back("%0mid.mp3");
         for (const Lines& part : {five, Lines{"%0l.mp3"}, five, five})
           l.insert(l.end(), part.begin(), part.end());
         return l;
       }()},
      {"exactly as many sounds as an event holds",
       {{"top.pls", Times(kMaxPlsSounds / perList, {"block.pls"})}, {"block.pls", Sounds(perList)}},
       Times(kMaxPlsSounds / perList, Sounds(perList))},
      {"four levels named ten times each, bound not reached",
       {{"l1.pls", Times(10, {"l2.pls"})},
        {"l2.pls", Times(10, {"l3.pls"})},
        {"l3.pls", Times(10, {"l4.pls"})},
        {"l4.pls", Sounds(4)}},
       Times(1000, Sounds(4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.Messages.clear();
    WriteLists(c.lists);
    EXPECT_EQ(Texts(Add(tmp.File("lists\\" + c.lists[0].first))), c.expected);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(sink.Messages.empty());
  }
}

// Lists that would add more than an event holds add nothing at all, fast,
// and the user is told once, by the name of the chosen list.
TEST_F(PlsFileTest, ExpansionBeyondTheBoundIsRefusedAndAddsNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Lines>> lists;  // the first is chosen
  };
  const std::vector<Case> cases = {
      {"one sound more than an event holds",
       {{"over.pls", [] {
           Lines l = Times(kMaxPlsSounds / 31, {"block.pls"});
           l.push_back("%0last.mp3");
           return l;
         }()},
        {"block.pls", Sounds(31)}}},
      {"lists naming one another in cycles without a sound",
       {{"ring1.pls", Times(100, {"ring2.pls"})},
        {"ring2.pls", Times(100, {"ring3.pls"})},
        {"ring3.pls", Times(100, {"ring1.pls"})}}},
      {"four lists naming the next 100 times (10^8 sounds)",
       {{"bomb1.pls", Times(100, {".\\lists\\bomb2.pls"})},
        {"bomb2.pls", Times(100, {".\\lists\\bomb3.pls"})},
        {"bomb3.pls", Times(100, {".\\lists\\bomb4.pls"})},
        {"bomb4.pls", Sounds(100)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.Messages.clear();
    WriteLists(c.lists);
    const std::string chosen = tmp.File("lists\\" + c.lists[0].first);
    std::vector<TPlaylistItemPtr> items{TPlaylistItem::Create("%0before.mp3")};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AddChosenName(chosen, tmp.Path(), items));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Texts(items), Lines{"%0before.mp3"});
    ExpectOneErrorNaming(chosen);
  }
}

// A missing list named several times is looked for once and reported once.
TEST_F(PlsFileTest, AMissingListNamedAgainIsReportedOnce) {
  WriteLists({{"outer.pls", {"%0a.mp3", "missing.pls", "%0b.mp3", "missing.pls", "inner.pls"}},
              {"inner.pls", {"missing.pls", "%0c.mp3"}}});
  EXPECT_EQ(Texts(Add(tmp.File("lists\\outer.pls"))), (Lines{"%0a.mp3", "%0b.mp3", "%0c.mp3"}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(sink.Messages.size(), 1u);
}

// Lists that cannot be read are named in one message, however many there
// are, and each is looked for without listing its folder again: a list
// naming thousands of missing lists beside thousands of files is quick.
TEST_F(PlsFileTest, ListsThatCannotBeReadAreToldInOneMessage) {
  const struct {
    const char* what;
    std::size_t missing, others;  // missing lists named; other files beside them
    double seconds;
  } cases[] = {
      {"two missing lists", 2, 0, 5},
      {"3,000 missing lists in a folder of 3,022 files", 3000, 3022, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sink.Messages.clear();
    const std::string dir = "lists\\" + std::to_string(c.missing);
    fsys::ForceDirectories(tmp.File(dir));
    for (std::size_t i = 0; i < c.others; ++i)
      std::ofstream(tmp.Native() / "lists" / std::to_string(c.missing) / ("Sound" + std::to_string(i) + ".mp3"));
    Lines lines{"%0first.mp3"};
    for (std::size_t i = 0; i < c.missing; ++i) lines.push_back("Missing" + std::to_string(i) + ".pls");
    lines.push_back("%0last.mp3");
    tmp.Write(dir + "\\top.pls", ListText(lines));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Texts(Add(tmp.File(dir + "\\top.pls"))), (Lines{"%0first.mp3", "%0last.mp3"}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), c.seconds);
    EXPECT_FALSE(ok);
    EXPECT_EQ(sink.Messages.size(), 1u);
    if (sink.Messages.empty()) continue;
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    const std::string& text = sink.Messages[0].Text;
    EXPECT_NE(text.find("Missing0.pls"), std::string::npos) << text;
    EXPECT_NE(text.find("Missing1.pls"), std::string::npos) << text;
    EXPECT_EQ(text.find("Missing20.pls"), std::string::npos);  // the rest counted
    if (c.missing > 10) {
      EXPECT_NE(text.find(std::to_string(c.missing - 10)), std::string::npos) << text;
    }
  }
}

// Lists nested one in the next, as deep as the bound, expand; a chain deeper
// than that adds nothing and is told once by the chosen list's name, however
// long the chain (a walk that goes as deep as the chain ends the program).
TEST_F(PlsFileTest, AChainOfListsDeeperThanTheBoundIsRefused) {
  const struct {
    const char* what;
    std::size_t lists;
  } cases[] = {
      {"as deep as the bound", kMaxPlsDepth},
      {"one list deeper", kMaxPlsDepth + 1},
      {"60,000 lists, each naming the next", 60000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sink.Messages.clear();
    const std::string dir = "chain" + std::to_string(c.lists);
    fsys::ForceDirectories(tmp.File(dir));
    for (std::size_t i = 0; i < c.lists; ++i) {
      const std::string text = i + 1 < c.lists ? "l" + std::to_string(i + 1) + ".pls\r\n" : "%0last.mp3\r\n";
      std::ofstream(tmp.Native() / dir / ("l" + std::to_string(i) + ".pls"), std::ios::binary) << text;
    }
    const std::string chosen = tmp.File(dir + "\\l0.pls");
    std::vector<TPlaylistItemPtr> items{TPlaylistItem::Create("%0before.mp3")};
    const bool fits = c.lists <= kMaxPlsDepth;
    EXPECT_EQ(AddChosenName(chosen, tmp.Path(), items), fits);
    if (fits) {
      EXPECT_EQ(Texts(items), (Lines{"%0before.mp3", "%0last.mp3"}));
      EXPECT_TRUE(sink.Messages.empty());
      continue;
    }
    EXPECT_EQ(Texts(items), Lines{"%0before.mp3"});
    ExpectOneErrorNaming(chosen);
    if (!sink.Messages.empty()) {
      EXPECT_NE(sink.Messages[0].Text.find(std::to_string(kMaxPlsDepth)), std::string::npos);
    }
  }
}

TEST_F(PlsFileTest, SavedBytesAndRoundTrip) {
  std::vector<TPlaylistItemPtr> items{TPlaylistItem::CreateFile(".\\snd\\Вокзал.mp3"_cp),
                                      TPlaylistItem::Create("%12")};
  ASSERT_TRUE(SavePlsFile(tmp.File("saved.pls"), items));
  EXPECT_EQ(tmp.Read("saved.pls"), "%0.\\snd\\\xC2\xEE\xEA\xE7\xE0\xEB.mp3\r\n%12\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("saved.pls"))), Texts(items));

  std::string error;
  EXPECT_FALSE(SavePlsFile(tmp.File("no\\such\\dir\\x.pls"), items, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
