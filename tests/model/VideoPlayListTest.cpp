/*
 * Tests how one playlist line is parsed into a file name and day ranges with time slots, and
 * printed back with GetText. It also tests how TVideoPlayList adds, inserts, copies, deletes and
 * prints its items, using an IVideoDeviceNames to rename the files it prints. Fields that cannot
 * be read fall back to defaults, so the printed form can differ from the input. A slot count that
 * is not a number throws instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Assert.h"
#include "model/VideoDeviceNames.h"
#include "model/VideoPlayList.h"

// Each row gives the line, how it prints, the file name and the number of day ranges. The rows
// show the fallbacks: four time digits print as 00002400, days that are not numbers print as
// 01011231, a count of 65535 is dropped, and a missing ")" is added.
TEST(VideoPlayList, LineParsePrintTable) {
  struct {
    const char* line;
    const char* printed;
    const char* file;
    int days;
  } cases[] = {
      {"clip.avi", "clip.avi", "clip.avi", 0},
      {"a.avi!01011231(00002400:1)", "a.avi!01011231(00002400:1)", "a.avi", 1},
      {"a.avi!03010531(08001000;12001300:3),06010831", "a.avi!03010531(08001000;12001300:3),06010831",
       "a.avi", 2},
      // Four digits only: the second time is empty, both fall back.
      {"a.avi!01011231(0800)", "a.avi!01011231(00002400)", "a.avi", 1},
      // Days that are not numbers fall back to the whole year.
      {"a.avi!xx011231", "a.avi!01011231", "a.avi", 1},
      {"a.avi!01011231(08001000:65535)", "a.avi!01011231(08001000)", "a.avi", 1},
      {"a.avi!01011231(08001000", "a.avi!01011231(08001000)", "a.avi", 1},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    TVideoPlaylistItem item(c.line);
    EXPECT_EQ(item.GetText(), c.printed) << c.line;
    EXPECT_EQ(item.FileName, c.file) << c.line;
    EXPECT_EQ(static_cast<int>(item.Days.size()), c.days) << c.line;
  }
  TVideoPlaylistItem item("a.avi!03010531(08001000;12001300:3),06010831");
  // The first four digits of "03010531" are stored as the number 301, without the leading zero.
  // The second range, 06010831, has no slots.
  EXPECT_EQ(item.Days[0].FromDay, 301);
  EXPECT_EQ(item.Days[0].Times[1].N, 3);
  EXPECT_EQ(item.Days[1].Times.size(), 0u);
  EXPECT_EQ(item.Days[1].ToDay, 831);
  // A count that is not a number throws EConvertError, unlike days and times, which fall back.
  EXPECT_THROW(TVideoPlaylistItem("a.avi!01011231(08001000:x)"), EConvertError);
}

namespace {
// Brackets mark in the output where GetText passed a name through DeviceName.
class TNames : public IVideoDeviceNames {
 public:
  std::string DeviceName(const std::string& f) const override { return "[" + f + "]"; }
};
}  // namespace

// Add returns the index of the new item. Insert accepts positions up to the count and returns -1
// beyond it. A copy holds different item objects with the same lines. Delete hands back the item
// it takes out. Remove with an index out of range changes nothing, and GetItem out of range
// returns nullptr.
TEST(VideoPlayList, ListOperations) {
  TVideoPlayList list;
  EXPECT_EQ(list.GetText(), "");
  EXPECT_EQ(list.Add("a.avi!01011231"), 0);
  EXPECT_EQ(list.GetText(), "a.avi!01011231\r\n");
  TNames names;
  // The prefix is joined to the file name before DeviceName sees it, and the schedule is printed
  // after the name.
  EXPECT_EQ(list.GetText("video\\", &names), "[video\\a.avi]!01011231\r\n");
  EXPECT_EQ(list.Insert(1, std::make_unique<TVideoPlaylistItem>("b.avi")), 1);
  EXPECT_EQ(list.Insert(3, std::make_unique<TVideoPlaylistItem>("c.avi")), -1);
  EXPECT_EQ(list.Insert(0, std::make_unique<TVideoPlaylistItem>("c.avi")), 0);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"c.avi", "a.avi!01011231", "b.avi"}));
  TVideoPlayList copy = list;
  EXPECT_NE(copy.GetItem(0), list.GetItem(0));
  EXPECT_EQ(copy.Lines(), list.Lines());
  auto taken = list.Delete(1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->FileName, "a.avi");
  list.Remove(5);
  list.Remove(0);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"b.avi"}));
  EXPECT_EQ(list.GetItem(1), nullptr);
}
