// The sound messages window offscreen: the period pickers (a period into the
// next year, February 29 in any year, no period), add and delete, the list
// text of an emptied playlist, the controls without a selection, and OK
// against Cancel.
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Encoding.h"
#include "windows/PlayListEditor.h"
#include "windows/SoundMessagesWindow.h"
#include "WindowTestSupport.h"

namespace {

// Builds one sound message with the given start and end month and day, each narrowed to
// std::uint8_t. Only a non-empty file name is added to the playlist, so passing "" leaves it
// empty. For example, Message(12, 1, 1, 31) is December 1 to January 31 with a.mp3.
std::unique_ptr<TSoundMessage> Message(int startMonth, int startDay, int endMonth, int endDay,
                                       const char* file = "a.mp3") {
  auto m = std::make_unique<TSoundMessage>();
  m->StartMonth = std::uint8_t(startMonth);
  m->StartDay = std::uint8_t(startDay);
  m->EndMonth = std::uint8_t(endMonth);
  m->EndDay = std::uint8_t(endDay);
  if (*file) m->PlayList.AddFile(file);
  return m;
}

}  // namespace

// Window fixture whose message store is read from SoundMessages.cfg in the work folder. TearDown
// resets the store before the base teardown, in the reverse of the order SetUp built them.
class SoundMessagesWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    // The tests read what the window stored back from SoundMessages after each run.
    SoundMessages = std::make_unique<TSoundMessages>(Work("SoundMessages.cfg"));
  }
  void TearDown() override {
    SoundMessages.reset();
    TWindowTest::TearDown();
  }
  // Pairs each message with its list text before moving it into the line. This works because a
  // braced list is evaluated left to right, so GetText runs before the pointer is moved from.
  void Store(std::vector<std::unique_ptr<TSoundMessage>> messages) {
    TSoundMessageLines lines;
    for (auto& m : messages) lines.push_back({m->GetText(), std::move(m)});
    SoundMessages->AssignFromListBox(lines);
  }
  // Runs the window; during runs inside it, then OK or Cancel.
  bool Run(const std::function<void()>& during, bool ok) {
    // The fake service calls OnExec in place of the modal loop, so during runs with the window
    // filled. The lambda captures during and ok by reference, which holds because Execute returns
    // before Run does.
    dialogs.OnExec = [&](QDialog&) {
      during();
      return ok ? QDialog::Accepted : QDialog::Rejected;
    };
    // OK lets a test see changes stored; Cancel lets it see them dropped.
    return form.Execute();
  }

  TfrmSoundMessages form;
};

// December to January shows the end picker in the year after the start picker's year. The two
// pickers therefore hold an ordered range and not an end before the start.
TEST_F(SoundMessagesWindowTest, APeriodIntoTheNextYearEndsInTheNextYear) {
  Store({});
  std::vector<std::unique_ptr<TSoundMessage>> list;
  list.push_back(Message(12, 1, 1, 31));
  Store(std::move(list));
  Run([&] {
    EXPECT_TRUE(form.rbInterval->isChecked());
    EXPECT_EQ(form.dtpStart->date().month(), 12);
    EXPECT_EQ(form.dtpEnd->date().month(), 1);
    EXPECT_EQ(form.dtpEnd->date().year(), form.dtpStart->date().year() + 1);
  }, false);
}

// A day of 29 in February means the start picker's year is a leap year. After the end moves from
// March 1 to March 2, OK writes back 2/29 and 3/2.
TEST_F(SoundMessagesWindowTest, FebruaryTwentyNinthIsShownAndKept) {
  std::vector<std::unique_ptr<TSoundMessage>> list;
  list.push_back(Message(2, 29, 3, 1));
  Store(std::move(list));
  Run([&] {
    EXPECT_EQ(form.dtpStart->date().month(), 2);
    EXPECT_EQ(form.dtpStart->date().day(), 29);
    // A one-day change gives OK something to write, so the kept February 29 is a stored value and
    // not an untouched one.
    form.dtpEnd->setDate(form.dtpEnd->date().addDays(1));  // March 2
  }, true);
  const TSoundMessage* m = SoundMessages->GetItem(0);
  EXPECT_EQ(m->StartMonth, 2);
  EXPECT_EQ(m->StartDay, 29);
  EXPECT_EQ(m->EndMonth, 3);
  EXPECT_EQ(m->EndDay, 2);
}

// Choosing no period stores a start day of 0. Reopening shows the no-period button checked and the
// start picker disabled. A second store read from the cfg file also sees 0, so OK wrote the file.
TEST_F(SoundMessagesWindowTest, NoPeriodIsStoredAndShownAgain) {
  std::vector<std::unique_ptr<TSoundMessage>> list;
  list.push_back(Message(5, 1, 5, 31));
  Store(std::move(list));
  Run([&] { form.rbNoInterval->setChecked(true); }, true);
  EXPECT_EQ(SoundMessages->GetItem(0)->StartDay, 0);
  Run([&] {
    EXPECT_TRUE(form.rbNoInterval->isChecked());
    EXPECT_FALSE(form.dtpStart->isEnabled());
  }, false);
  // The file holds it too.
  TSoundMessages read(Work("SoundMessages.cfg"));
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.GetItem(0)->StartDay, 0);
}

// Selecting the second row moves the pickers from a November-to-February message to a no-period
// one. OK must still leave both messages as they were.
TEST_F(SoundMessagesWindowTest, OpeningChangesNoMessage) {
  std::vector<std::unique_ptr<TSoundMessage>> list;
  list.push_back(Message(11, 15, 2, 10));
  list.push_back(Message(0, 0, 0, 0));
  Store(std::move(list));
  Run([&] { form.ListBox->setCurrentRow(1); }, true);
  // Comparing against a freshly built message's date code keeps the test free of how the code is
  // formed.
  EXPECT_EQ(SoundMessages->GetItem(0)->GetDateCode(), Message(11, 15, 2, 10)->GetDateCode());
  EXPECT_EQ(SoundMessages->GetItem(1)->StartDay, 0);
}

// The window shows 1 + 2 - 1 = 2 rows, yet Cancel keeps the store's single one.mp3 message and
// Skip of 3, and writes no cfg file.
TEST_F(SoundMessagesWindowTest, CancelAfterAddingAndDeletingChangesNothing) {
  std::vector<std::unique_ptr<TSoundMessage>> list;
  list.push_back(Message(1, 1, 1, 2, "one.mp3"));
  Store(std::move(list));
  SoundMessages->Skip = 3;
  Run([&] {
    form.actAdd();
    form.actAdd();
    form.ListBox->setCurrentRow(0);
    form.actDel();
    form.seSkip->setValue(9);
    EXPECT_EQ(form.ListBox->count(), 2);
  }, false);
  ASSERT_EQ(SoundMessages->Count(), 1);
  EXPECT_EQ(SoundMessages->GetItem(0)->PlayList.Items()[0]->GetFileName(), "one.mp3");
  EXPECT_EQ(SoundMessages->Skip, 3);
  EXPECT_FALSE(fsys::FileExists(Work("SoundMessages.cfg")));
}

// The interval group is enabled only once a message is selected. A message with an empty playlist
// is listed as "Сообщение", and its row text follows the playlist after each OnChange.
TEST_F(SoundMessagesWindowTest, AddedMessagesAndTheirPlaylistsAreListed) {
  Run([&] {
    EXPECT_FALSE(form.gbInterval->isEnabled());  // no message, no selection
    form.actAdd();
    EXPECT_TRUE(form.gbInterval->isEnabled());
    EXPECT_EQ(form.ListBox->item(0)->text(), QString::fromUtf8("Сообщение"));
    TPlayList list;
    list.AddFile("x.mp3");
    form.fPlayListEditor->SetList(list);
    // The row text is checked only after OnChange, which is what the editor's change reaches.
    form.fPlayListEditor->OnChange();
    EXPECT_NE(form.ListBox->item(0)->text(), QString::fromUtf8("Сообщение"));
    form.fPlayListEditor->SetList(TPlayList());
    form.fPlayListEditor->OnChange();
    EXPECT_EQ(form.ListBox->item(0)->text(), QString::fromUtf8("Сообщение"));
    form.seSkip->setValue(2);
    form.rbStop->setChecked(true);
  }, true);
  ASSERT_EQ(SoundMessages->Count(), 1);
  EXPECT_EQ(SoundMessages->Skip, 2);
  // The stop button checked gives an Event of 2.
  EXPECT_EQ(SoundMessages->Event, 2);
  EXPECT_TRUE(fsys::FileExists(Work("SoundMessages.cfg")));
}
