/*
 * Tests how TCalendar keeps play lists by month and day, walks its used days with a cursor, joins
 * the current day's files into one file, and saves and loads its XML form. The Files helper builds
 * a play list from names in order. TTempDir gives each test its own folder, and TRecordingSink
 * collects the messages the model shows. The loading tests split input into odd files that still
 * load and broken files that fail. After a failed load, a save keeps the broken file as a backup
 * under a new name.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/Calendar.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

namespace {

// Names are added in the order given, which is the order DayText and ToTexts later return them in.
TPlayList Files(std::initializer_list<std::string> names) {
  TPlayList p;
  for (const auto& n : names) p.AddFile(n);
  return p;
}

}  // namespace

TEST(Calendar, Grid) {
  TCalendar c;
  EXPECT_EQ(c.CountUsedDays(), 0);
  // February has a day-30 slot, so the grid does not follow real month lengths; only the pairs on
  // the next line fall outside it.
  EXPECT_NE(c.GetDay(2, 30), nullptr);
  EXPECT_NE(c.GetDay(12, 31), nullptr);
  // Month 13, day 0, month 0, day 32 and negative values each give null.
  for (auto [m, d] : {std::pair{13, 1}, {1, 0}, {0, 1}, {1, 32}, {-1, -1}}) EXPECT_EQ(c.GetDay(m, d), nullptr);
  TPlayList p = Files({"a.mp3"});
  c.SetDay(13, 1, &p);  // ignored
  c.SetDay(2, 30, &p);
  EXPECT_EQ(c.CountUsedDays(), 1);
  EXPECT_EQ(*c.GetDay(2, 30), p);
  // A null play list empties the day again, so the count goes back to 0.
  c.SetDay(2, 30, nullptr);
  EXPECT_EQ(c.CountUsedDays(), 0);
  c.SetDay(1, 1, &p);
  c.Event = 2;
  // Clear empties every day but leaves Event as it was, as the next two checks show.
  c.Clear();
  EXPECT_EQ(c.CountUsedDays(), 0);
  EXPECT_EQ(c.Event, 2);
}

TEST(Calendar, Cursor) {
  TCalendar empty;
  empty.Reset();
  // With no used day, Next has nothing to stop at.
  EXPECT_FALSE(empty.Next());

  TCalendar c;
  TPlayList p = Files({"a.mp3", "b.mp3"});
  c.SetDay(12, 31, &p);
  c.SetDay(2, 30, &p);
  // Next before any Reset starts before the first day, inside the grid.
  EXPECT_TRUE(c.Next());
  EXPECT_EQ(c.CursorMonth(), 2);
  EXPECT_EQ(c.CursorDay(), 30);
  // The day's file names are joined with no separator: "a.mp3" then "b.mp3".
  EXPECT_EQ(c.DayText(), "a.mp3b.mp3");
  EXPECT_TRUE(c.Next());
  EXPECT_EQ(c.CursorMonth(), 12);
  EXPECT_EQ(c.CursorDay(), 31);
  // After 31 December no day is left, and further calls stay false rather than wrapping round to
  // January.
  EXPECT_FALSE(c.Next());
  EXPECT_FALSE(c.Next());
  EXPECT_EQ(c.DayText(), "");  // past December
  // Reset puts the cursor before the first day again, where DayText stays empty until Next moves
  // it.
  c.Reset();
  EXPECT_EQ(c.DayText(), "");
  EXPECT_TRUE(c.Next());
  EXPECT_EQ(c.CursorMonth(), 2);
}

TEST(Calendar, SaveCurrentDay) {
  TTempDir dir;
  dir.Write("a.mp3", "AAA");
  dir.Write("b.mp3", "BB");
  TCalendar c;
  TPlayList p = Files({".\\a.mp3", ".\\missing.mp3", ".\\b.mp3"});
  c.SetDay(3, 5, &p);
  // With the cursor on no day, the save reports success but writes no file.
  EXPECT_TRUE(c.SaveCurrentDay(dir.File("none.bin"), dir.Path()));  // cursor outside the grid
  EXPECT_FALSE(fsys::FileExists(dir.File("none.bin")));
  c.Reset();
  ASSERT_TRUE(c.Next());
  // The ".\" paths resolve against the folder, the missing file is skipped, and the rest are
  // joined in list order: "AAA" + "BB" = "AAABB".
  ASSERT_TRUE(c.SaveCurrentDay(dir.File("day.bin"), dir.Path()));
  EXPECT_EQ(dir.Read("day.bin"), "AAABB");
}

TEST(Calendar, SavedShapeAndRelativePaths) {
  TTempDir dir;
  TRecordingSink sink;
  const std::string work = dir.Path() + "\\Work";
  TCalendar c;
  c.Event = 2;
  // A file under the working folder is written relative to it as ".\...", and a file elsewhere
  // keeps its full path, as the expected XML shows.
  TPlayList inside = Files({work + "\\Звуки\\a.mp3"_cp});
  TPlayList outside = Files({"D:\\Other\\b.mp3"});
  c.SetDay(3, 5, &inside);
  c.SetDay(3, 7, &outside);
  ASSERT_TRUE(c.SaveToFile(dir.File("Calendar.xml"), work));
  EXPECT_EQ(dir.Read("Calendar.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Calendar Event=\"2\">\n"
            "  <Month Number=\"3\">\n"
            "    <Day Number=\"5\">\n"
            "      <File path=\".\\Звуки\\a.mp3\" />\n"
            "    </Day>\n"
            "    <Day Number=\"7\">\n"
            "      <File path=\"D:\\Other\\b.mp3\" />\n"
            "    </Day>\n"
            "  </Month>\n"
            "</Calendar>\n");

  // Read back by a program with another working folder.
  TCalendar r;
  // The relative path now resolves against "E:\W", not the folder it was saved from; each text
  // from ToTexts starts with "%0" here.
  ASSERT_TRUE(r.LoadFromFile(dir.File("Calendar.xml"), "E:\\W"));
  EXPECT_EQ(r.Event, 2);
  EXPECT_EQ(r.CountUsedDays(), 2);
  EXPECT_EQ(r.GetDay(3, 5)->ToTexts(), std::vector<std::string>{"%0E:\\W\\Звуки\\a.mp3"_cp});
  EXPECT_EQ(r.GetDay(3, 7)->ToTexts(), std::vector<std::string>{"%0D:\\Other\\b.mp3"});
  // A clean load shows no message at all.
  EXPECT_TRUE(sink.Messages.empty());
}

TEST(Calendar, ReadingOddFiles) {
  TTempDir dir;
  struct {
    const char* xml;
    int usedDays, event;
  } cases[] = {
      {"<Calendar><Month Number=\"13\"><Day Number=\"1\"><File path=\"a.mp3\"/></Day></Month></Calendar>", 0, 2},
      {"<Calendar Event=\"0\"><M Number=\"1\"><D Number=\"32\"><F path=\"a\"/></D>"
       "<D Number=\"31\"><F path=\"a.mp3\"/><F path=\"b.mp3\"/></D></M></Calendar>",
       1, 0},
  };
  // The first case loses month 13 and reads a missing Event as 2. In the second case the children
  // named M, D and F load like full names, day 32 is dropped, and day 31 with two files counts
  // once.
  for (const auto& c : cases) {
    dir.Write("c.xml", c.xml);
    TCalendar cal;
    EXPECT_TRUE(cal.LoadFromFile(dir.File("c.xml"), "D:\\W")) << c.xml;
    EXPECT_EQ(cal.CountUsedDays(), c.usedDays) << c.xml;
    EXPECT_EQ(cal.Event, c.event) << c.xml;
  }
  TCalendar cal;
  TPlayList p = Files({"x.mp3"});
  cal.SetDay(1, 1, &p);
  // A missing file counts as a successful load and leaves the calendar empty, clearing the day set
  // just before.
  EXPECT_TRUE(cal.LoadFromFile(dir.File("missing.xml"), "D:\\W"));
  EXPECT_EQ(cal.CountUsedDays(), 0);
}

TEST(Calendar, BrokenFileIsKeptBeforeItIsReplaced) {
  TTempDir dir;
  TRecordingSink sink;
  struct {
    const char* xml;
    int usedDays;
  } cases[] = {
      {"<Calendar><Month Number=\"1\"><Day Number=\"2\"><File path=\"a.mp3\"/></Day></Month>"
       "<Month><Day Number=\"1\"/></Month></Calendar>",
       1},
      {"<Calendar><Month Number=\"x\"/></Calendar>", 0},
      {"<Calendar><Month Number=\"1\"><Day Number=\"2\"><File/></Day></Month></Calendar>", 0},
      {"<Calendar><Month", 0},
      {"<Other><Month Number=\"1\"><Day Number=\"1\"><File path=\"a.mp3\"/></Day></Month></Other>", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    dir.Write("c.xml", c.xml);
    TCalendar cal;
    std::string error;
    // Every case fails, and the error text names the file.
    EXPECT_FALSE(cal.LoadFromFile(dir.File("c.xml"), "D:\\W", &error)) << c.xml;
    EXPECT_NE(error.find("c.xml"), std::string::npos) << error;
    // Days read before the fault stay: in the first case, 2 January is kept although the month
    // after it has no Number.
    EXPECT_EQ(cal.CountUsedDays(), c.usedDays) << c.xml;
    // Saving over a file that failed to load first keeps the broken content aside.
    ASSERT_TRUE(cal.SaveToFile(dir.File("c.xml"), "D:\\W"));
    // Every backup is kept: each takes the next free name.
    EXPECT_EQ(dir.Read(n == 0 ? "c.xml.bak" : "c.xml." + std::to_string(n) + ".bak"), c.xml);
    ++n;
  }
  // The failed loads showed at least one warning.
  EXPECT_TRUE(sink.Contains(TMsgKind::Warning));
}
