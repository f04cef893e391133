/*
 * Tests TSoundMessage, a playlist with an optional month-and-day period, and TSoundMessages, the
 * list saved as XML together with its Skip and Event values. The period is kept as one 32-bit date
 * code, and the list is copied to and from list-box lines. Reading a damaged file keeps the
 * messages that came before the fault. The list then counts as not fully read until the next save
 * backs the file up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/uSoundMessages.h"
#include "support/TestSupport.h"

namespace {

// Builds a message from playlist texts and the four period bytes; 0, 0, 0, 0 means no period.
std::unique_ptr<TSoundMessage> Message(std::initializer_list<std::string> files, std::uint8_t sm,
                                       std::uint8_t sd, std::uint8_t em, std::uint8_t ed) {
  auto m = std::make_unique<TSoundMessage>();
  for (const auto& f : files) m->PlayList.AddText(f);
  m->StartMonth = sm;
  m->StartDay = sd;
  m->EndMonth = em;
  m->EndDay = ed;
  return m;
}

}  // namespace

TEST(SoundMessages, DatePacking) {
  TSoundMessage m;
  m.StartMonth = 3, m.StartDay = 1, m.EndMonth = 4, m.EndDay = 15;
  // The bytes from high to low are StartMonth, StartDay, EndMonth and EndDay, so 3, 1, 4, 15 gives
  // 0x0301040F, which is 50398223.
  EXPECT_EQ(m.GetDateCode(), 50398223u);
  m.StartDay = 0;  // no period, whatever the other bytes hold
  EXPECT_EQ(m.GetDateCode(), 0u);
  m.StartMonth = 12, m.StartDay = 31, m.EndMonth = 12, m.EndDay = 31;
  EXPECT_EQ(m.GetDateCode(), 0x0C1F0C1Fu);

  // SetDateCode splits the code back into the four bytes.
  TSoundMessage r;
  r.SetDateCode(50398223u);
  EXPECT_EQ(r.StartMonth, 3);
  EXPECT_EQ(r.StartDay, 1);
  EXPECT_EQ(r.EndMonth, 4);
  EXPECT_EQ(r.EndDay, 15);
}

TEST(SoundMessages, Texts) {
  // A message with an empty playlist gets a fixed default text.
  EXPECT_EQ(TSoundMessage().GetText(), "Сообщение"_cp);
  auto m = Message({".\\snd\\a.mp3", "%12"}, 0, 0, 0, 0);
  // GetText joins the file name without its folder and the description of the "%12" placeholder,
  // each followed by a space.
  EXPECT_EQ(m->GetText(), "a.mp3 #Текущая остановка, язык №2 "_cp);
}

TEST(SoundMessages, DefaultsWithoutAFile) {
  TTempDir dir;
  // A missing file leaves the defaults Skip 1 and Event 0, and the list counts as fully read.
  TSoundMessages list(dir.File("SoundMessages.cfg"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Skip, 1);
  EXPECT_EQ(list.Event, 0);
  EXPECT_TRUE(list.FullyRead());
  // GetItem checks its index, so an empty list throws.
  EXPECT_THROW(list.GetItem(0), std::out_of_range);
}

TEST(SoundMessages, RoundTripThroughTheFile) {
  TTempDir dir;
  TRecordingSink sink;
  TSoundMessages list(dir.File("SoundMessages.cfg"));
  TSoundMessageLines lines;
  // Relative and full paths both go into the file with the "%0" prefix.
  lines.push_back({"", Message({".\\snd\\a.mp3", "D:\\b.mp3"}, 3, 1, 4, 15)});
  lines.push_back({"", Message({".\\Звуки\\c.mp3"_cp}, 0, 0, 0, 0)});
  list.AssignFromListBox(lines);
  list.Skip = 4;
  list.Event = 2;
  ASSERT_TRUE(list.SaveToFile());

  const std::string text = dir.Read("SoundMessages.cfg");
  // The file holds Skip and Event before List. Each message's date code is a decimal attribute,
  // and each playlist entry is a File element.
  EXPECT_NE(text.find("<SoundMessages>\n\t<Skip value=\"4\" />\n\t<Event value=\"2\" />\n\t<List>\n"
                      "\t\t<Message Date=\"50398223\">\n\t\t\t<File value=\"%0.\\snd\\a.mp3\" />"),
            std::string::npos)
      << text;
  // A message without a period is still saved, with Date 0.
  EXPECT_NE(text.find("<Message Date=\"0\">"), std::string::npos);

  // A second list reads the same file in its constructor.
  TSoundMessages again(list.FileName);
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Skip, 4);
  EXPECT_EQ(again.Event, 2);
  EXPECT_EQ(again.GetItem(0)->GetDateCode(), 50398223u);
  EXPECT_EQ(again.GetItem(0)->PlayList, list.GetItem(0)->PlayList);
  EXPECT_EQ(again.GetItem(1)->PlayList.ToTexts(), std::vector<std::string>{"%0.\\Звуки\\c.mp3"_cp});
  EXPECT_EQ(again.GetItem(1)->StartDay, 0);
  EXPECT_TRUE(sink.Messages.empty());
}

TEST(SoundMessages, ReadingOddFiles) {
  TTempDir dir;
  struct {
    const char* xml;
    int count, skip, event;
    std::uint32_t firstDate;
  } cases[] = {
      // A message without "Date" has no period; children of "List" count whatever their name.
      {"<SoundMessages><List><Message><File value=\"%0a.mp3\"/></Message><X/></List></SoundMessages>", 2, 1,
       0, 0},
      {"<SoundMessages><Skip/><Event/></SoundMessages>", 0, 1, 0, 0},
      {"<SoundMessages><Event value=\"2\"/><Skip value=\"3\"/></SoundMessages>", 0, 3, 2, 0},
      {"<SoundMessages><List><Message Date=\"50398223\"/></List></SoundMessages>", 1, 1, 0, 50398223u},
  };
  // Missing value attributes keep the defaults, and the order of Skip and Event does not matter.
  // None of these files counts as damaged.
  for (const auto& c : cases) {
    dir.Write("s.cfg", c.xml);
    TSoundMessages list(dir.File("s.cfg"));
    EXPECT_TRUE(list.FullyRead()) << c.xml;
    EXPECT_EQ(list.Count(), c.count) << c.xml;
    EXPECT_EQ(list.Skip, c.skip) << c.xml;
    EXPECT_EQ(list.Event, c.event) << c.xml;
    if (c.count > 0) {
      EXPECT_EQ(list.GetItem(0)->GetDateCode(), c.firstDate) << c.xml;
    }
  }
}

// A Date that is not a number stops reading at that message.
TEST(SoundMessages, BrokenFileIsKeptBeforeItIsReplaced) {
  TTempDir dir;
  TRecordingSink sink;
  const std::string broken =
      "<SoundMessages><List><Message Date=\"50398223\"><File value=\"%0a.mp3\"/></Message>"
      "<Message Date=\"soon\"/></List></SoundMessages>";
  dir.Write("s.cfg", broken);
  TSoundMessages list(dir.File("s.cfg"));
  std::string error;
  // LoadFromFile rereads the file and returns false, with an error that names it.
  EXPECT_FALSE(list.LoadFromFile(&error));
  EXPECT_NE(error.find("s.cfg"), std::string::npos);
  EXPECT_FALSE(list.FullyRead());
  ASSERT_EQ(list.Count(), 1);  // the messages before the fault stay
  EXPECT_EQ(list.GetItem(0)->GetDateCode(), 50398223u);

  // Saving first copies the damaged file to s.cfg.bak and warns, after which the list counts as
  // fully read.
  ASSERT_TRUE(list.SaveToFile());
  EXPECT_EQ(dir.Read("s.cfg.bak"), broken);
  EXPECT_TRUE(sink.Contains(TMsgKind::Warning));
  EXPECT_TRUE(list.FullyRead());

  // An unfinished document and one with another root both give an empty list that is not fully
  // read, and each is still backed up.
  for (const char* other : {"<SoundMessages><List>", "<Other><List><Message/></List></Other>"}) {
    // The previous case's backup is removed so that this one is written under t.cfg.bak.
    std::filesystem::remove(dir.Native() / "t.cfg.bak");
    dir.Write("t.cfg", other);
    TSoundMessages notOurs(dir.File("t.cfg"));
    EXPECT_FALSE(notOurs.FullyRead()) << other;
    EXPECT_EQ(notOurs.Count(), 0) << other;
    ASSERT_TRUE(notOurs.SaveToFile());
    EXPECT_EQ(dir.Read("t.cfg.bak"), other);
  }
}

TEST(SoundMessages, ListBoxCopies) {
  TTempDir dir;
  TSoundMessages list(dir.File("none.cfg"));
  TSoundMessageLines lines;
  lines.push_back({"", Message({".\\a.mp3", "%12", ".\\b.mp3"}, 1, 2, 3, 4)});
  lines.push_back({"", Message({}, 0, 0, 0, 0)});
  // A line without a message still becomes an item, with an empty playlist.
  lines.push_back({"", nullptr});
  list.AssignFromListBox(lines);
  ASSERT_EQ(list.Count(), 3);
  // Copies are made from file names: a placeholder becomes an empty item.
  EXPECT_EQ(list.GetItem(0)->PlayList.ToTexts(), (std::vector<std::string>{"%0.\\a.mp3", "", "%0.\\b.mp3"}));
  EXPECT_EQ(list.GetItem(0)->GetDateCode(), 0x01020304u);
  EXPECT_TRUE(list.GetItem(2)->PlayList.Empty());

  TSoundMessageLines shown;
  shown.push_back({"old", nullptr});
  // FillListBox replaces the lines with one per item, taking its text from GetText and holding a
  // copy of the message.
  list.FillListBox(shown);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].Text, "Сообщение"_cp);
  EXPECT_NE(shown[0].Message.get(), list.GetItem(0));  // the lines hold copies
  list.AssignFromListBox(shown);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->PlayList.ToTexts(), (std::vector<std::string>{"%0.\\a.mp3", "", "%0.\\b.mp3"}));
  EXPECT_EQ(list.GetItem(0)->GetDateCode(), 0x01020304u);
}
