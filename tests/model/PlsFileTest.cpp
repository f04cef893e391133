// ".pls" playlists: what a chosen name adds (nested lists, the cycle guard,
// placeholders) and the bytes a saved list has.
#include <gtest/gtest.h>

#include "model/Encoding.h"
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

class PlsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fsys::ForceDirectories(tmp.File("lists")); }
  std::vector<TPlaylistItemPtr> Add(const std::string& name) {
    std::vector<TPlaylistItemPtr> items;
    ok = AddChosenName(name, tmp.Path(), items);
    return items;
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
}

TEST_F(PlsFileTest, MissingListIsReported) {
  tmp.Write("lists\\outer.pls", "%0a.mp3\r\nmissing.pls\r\n%0b.mp3\r\n");
  EXPECT_EQ(Texts(Add(tmp.File("lists\\outer.pls"))), (Lines{"%0a.mp3", "%0b.mp3"}));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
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
