// The video playlist dialog's block moves, added lines and list files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/VideoListRules.h"
#include "support/TestSupport.h"

namespace {

// Adds the lines in the order given, so the indices in the tests match the order of the list.
TVideoPlayList ListOf(std::initializer_list<const char*> lines) {
  TVideoPlayList l;
  for (const char* s : lines) l.Add(s);
  return l;
}

// Each row moves the selected lines by delta and checks the return value, the new order and the
// rewritten selection. A block already at an edge is not moved, and the selection is left as it
// was. An empty selection returns false. The lines of {1, 3} are gathered into one block: b and d
// end up together after c, giving a c b d e with selection {2, 3}.
TEST(VideoListRules, BlockMoves) {
  struct {
    std::vector<int> selected;
    int delta;
    bool moved;
    std::vector<std::string> after;
    std::vector<int> selectedAfter;
  } cases[] = {
      {{1, 2}, -1, true, {"b", "c", "a", "d", "e"}, {0, 1}},
      {{0, 1}, -1, false, {"a", "b", "c", "d", "e"}, {0, 1}},
      {{3, 4}, +1, false, {"a", "b", "c", "d", "e"}, {3, 4}},
      {{2, 3}, +1, true, {"a", "b", "e", "c", "d"}, {3, 4}},
      {{1, 3}, +1, true, {"a", "c", "b", "d", "e"}, {2, 3}},  // gathered into one block
      {{4}, -1, true, {"a", "b", "c", "e", "d"}, {3}},
      {{}, -1, false, {"a", "b", "c", "d", "e"}, {}},
  };
  for (const auto& c : cases) {
    TVideoPlayList l = ListOf({"a", "b", "c", "d", "e"});
    // The selection is copied because MoveVideoBlock rewrites it in place.
    std::vector<int> sel = c.selected;
    EXPECT_EQ(MoveVideoBlock(l, sel, c.delta), c.moved);
    EXPECT_EQ(l.Lines(), c.after);
    EXPECT_EQ(sel, c.selectedAfter);
  }
}

TEST(VideoListRules, LinesForChosenFiles) {
  // A file under the root becomes a name relative to the root, even though the case of "Clips"
  // differs from the root. With true, the default schedule !01011231(00002400:1) is appended.
  // "clips2" shares its first letters with the root but is not under it, so it keeps its full
  // path, as a file outside the root does.
  EXPECT_EQ(VideoLineForFile("\\v\\Clips\\a.avi", "\\v\\clips", false), "a.avi");
  EXPECT_EQ(VideoLineForFile("\\v\\clips\\sub\\a.avi", "\\v\\clips", true),
            "sub\\a.avi!01011231(00002400:1)");
  EXPECT_EQ(VideoLineForFile("\\v\\clips2\\a.avi", "\\v\\clips", false), "\\v\\clips2\\a.avi");
  EXPECT_EQ(VideoLineForFile("\\other\\a.avi", "\\v\\clips", false), "\\other\\a.avi");

  // A .JPG name, uppercase included, is joined to the image folder, and the .avi name to the video
  // folder.
  EXPECT_EQ(VideoItemPath("x.JPG", "\\v", "\\img"), "\\img\\x.JPG");
  EXPECT_EQ(VideoItemPath("x.avi", "\\v", "\\img"), "\\v\\x.avi");
}

// A name is refused where it would not come back as the same file: "!"
// would begin a schedule, a line break a new line. The folder a name is
// taken relative to is not part of it.
TEST(VideoListRules, NamesALineCannotHoldAreRefused) {
  // The "!" in a root is allowed because the root is stripped from the stored line. A "!" in a
  // folder outside the root stays in the stored line and is refused.
  struct {
    const char* file;
    const char* root;
    const char* shown;  // the character as the message names it; "" = taken
  } cases[] = {
      {"\\v\\Promo.mp4", "\\v", ""},
      {"\\v\\Promo!.mp4", "\\v", "\"!\""},
      {"\\v\\sub!\\a.mp4", "\\v", "\"!\""},
      {"\\v!\\a.mp4", "\\v!", ""},
      {"\\other!\\a.mp4", "\\v", "\"!\""},
      {"\\v\\a\nb.mp4", "\\v", "перевода строки"},
      {"\\v\\a\rb.mp4", "\\v", "возврата каретки"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string refusal = VideoNameRefusal(c.file, c.root);
    // An empty shown text means the name must be accepted with an empty refusal.
    if (*c.shown == 0) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    // The refusal must name the character, converted like the message text, and quote the line
    // that would have been stored.
    EXPECT_NE(refusal.find(enc::FromUtf8(c.shown)), std::string::npos) << refusal;
    const std::string stored = VideoLineForFile(c.file, c.root, false);
    EXPECT_NE(refusal.find("\"" + stored + "\""), std::string::npos) << refusal;
  }
}

// An empty list and a list of three lines are each saved and loaded back. Loading into a list that
// holds "old" must replace it completely.
TEST(VideoListRules, FileRoundTrip) {
  TTempDir tmp;
  for (auto lines : {std::vector<const char*>{}, std::vector<const char*>{"a.avi", "b.jpg!01011231(00002400:1)",
                                                                       "c.avi!03010531(08001200;13001700:2)"}}) {
    TVideoPlayList l;
    for (const char* s : lines) l.Add(s);
    std::string error;
    ASSERT_TRUE(SaveVideoListFile(tmp.File("v.pls"), l, &error)) << error;
    TVideoPlayList back = ListOf({"old"});
    ASSERT_TRUE(LoadVideoListFile(tmp.File("v.pls"), back, &error)) << error;
    EXPECT_EQ(back.Lines(), l.Lines());
  }
  // The file holds the list of the last pass. Every line, the last one included, ends with CR LF.
  EXPECT_EQ(tmp.Read("v.pls"), "a.avi\r\nb.jpg!01011231(00002400:1)\r\nc.avi!03010531(08001200;13001700:2)\r\n");
}

TEST(VideoListRules, BadLineLeavesTheListAsItWas) {
  TTempDir tmp;
  // The second line has the count "x", which cannot be read.
  tmp.Write("bad.pls", "a.avi\r\nb.avi!01011231(00002400:x)\r\nc.avi\r\n");
  TVideoPlayList l = ListOf({"keep.avi"});
  std::string error;
  EXPECT_FALSE(LoadVideoListFile(tmp.File("bad.pls"), l, &error));
  // The error has to mention 2, the number of the bad line.
  EXPECT_NE(error.find('2'), std::string::npos) << error;
  // A failed load leaves the list with its one earlier line instead of the lines read before the
  // bad one.
  EXPECT_EQ(l.Lines(), std::vector<std::string>{"keep.avi"});
  // A file that is missing also fails and changes nothing.
  EXPECT_FALSE(LoadVideoListFile(tmp.File("missing.pls"), l, &error));
  EXPECT_EQ(l.Count(), 1);
}

}  // namespace
