// The playlist frame: its list actions and when it says it changed, adding
// through the sound chooser (".pls" lists expanded, names made relative),
// the double-click replacement, saving, and a playback chain through the
// program's player reaching the window thread on its own.
#include <QListWidget>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/PlaySound.h"
#include "model/FileSys.h"
#include "model/PlsFile.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/OpenSoundFile.h"
#include "windows/PlayListEditor.h"

namespace {

// A short silent mono WAV file.
std::string SilentWav(int samples) {
  auto put = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
  };
  std::string w = "RIFF";
  put(w, 36 + samples * 2, 4);
  w += "WAVEfmt ";
  put(w, 16, 4);
  put(w, 1, 2);
  put(w, 1, 2);
  put(w, 8000, 4);
  put(w, 16000, 4);
  put(w, 2, 2);
  put(w, 16, 2);
  w += "data";
  put(w, samples * 2, 4);
  return w + std::string(samples * 2, '\0');
}

class PlayListEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Setup = std::make_unique<TSetup>(tmp.Path());
    ::Setup->WorkDir = tmp.Path();
    OpenSoundFile().SetRootDir(tmp.Path());
    frame.OnChange = [this] { ++changes; };
  }
  void TearDown() override { ::Setup.reset(); }

  void Fill(std::initializer_list<const char*> texts) {
    TPlayList list;
    for (const char* t : texts) list.AddText(t);
    frame.SetList(list);
  }
  std::vector<std::string> Texts() const { return frame.GetList().ToTexts(); }
  // The user picks these names in the chooser and presses OK.
  void ChooseInSoundChooser(std::vector<std::string> names) {
    dialogs.OnExec = [names](QDialog& d) {
      auto& chooser = dynamic_cast<TOpenSoundFile&>(d);
      chooser.Selection().Files = names;
      chooser.Selection().FileCount = static_cast<int>(names.size());
      return int(QDialog::Accepted);
    };
  }

  TTempDir tmp;
  TFakeDialogService dialogs;
  TfPlayListEditor frame;
  int changes = 0;
};

TEST_F(PlayListEditorTest, FillingInCodeIsNoChangeOfTheUser) {
  Fill({"%0.\\a.mp3", "%11"});
  frame.SetList(TPlayList());
  EXPECT_EQ(changes, 0);
}

TEST_F(PlayListEditorTest, DeleteWithNothingSelectedDeletesTheFirstLine) {
  Fill({"%0.\\a.mp3", "%0.\\b.mp3", "%0.\\c.mp3"});
  frame.actDel();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"%0.\\b.mp3", "%0.\\c.mp3"}));
  frame.ListBox->item(0)->setSelected(true);
  frame.ListBox->item(1)->setSelected(true);
  frame.actDel();
  EXPECT_TRUE(Texts().empty());
  frame.actDel();  // nothing left: nothing happens, nothing said
  EXPECT_EQ(changes, 2);
}

TEST_F(PlayListEditorTest, UpAndDownMoveTheCurrentLineWithinTheList) {
  Fill({"%0.\\a.mp3", "%0.\\b.mp3", "%0.\\c.mp3"});
  frame.ListBox->setCurrentRow(0);
  frame.actUp();
  EXPECT_EQ(changes, 0);
  frame.actDown();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"%0.\\b.mp3", "%0.\\a.mp3", "%0.\\c.mp3"}));
  EXPECT_EQ(frame.ListBox->currentRow(), 1);
  frame.actDown();
  EXPECT_EQ(frame.ListBox->currentRow(), 2);
  frame.actDown();  // the last line stays
  EXPECT_EQ(Texts(), (std::vector<std::string>{"%0.\\b.mp3", "%0.\\c.mp3", "%0.\\a.mp3"}));
  frame.actUp();
  EXPECT_EQ(frame.ListBox->currentRow(), 1);
  EXPECT_EQ(changes, 3);
}

TEST_F(PlayListEditorTest, AddTakesTheChosenNamesExpandingPlaylists) {
  tmp.Write("inner.pls", "%0.\\b.mp3\r\n%21\r\n");
  tmp.Write("outer.pls", "%0.\\a.mp3\r\n%0inner.pls\r\n");
  tmp.Write("UPPER.PLS", "x");
  ChooseInSoundChooser({tmp.File("outer.pls"), tmp.File("UPPER.PLS"), ":N2"});
  frame.actAdd();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"%0.\\a.mp3", "%0.\\b.mp3", "%21", "%0.\\UPPER.PLS",
                                               "%22"}));
  EXPECT_EQ(changes, 1);

  dialogs.OnExec = [](QDialog&) { return int(QDialog::Accepted); };  // OK, nothing chosen
  frame.actAdd();
  EXPECT_EQ(Texts().size(), 5u);
}

TEST_F(PlayListEditorTest, AListThatNamesItselfIsExpandedOnceAndToldOnce) {
  tmp.Write("self.pls", "%0.\\a.mp3\r\n%0.\\self.pls\r\n");
  TRecordingSink sink;
  ChooseInSoundChooser({tmp.File("self.pls")});
  frame.actAdd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"%0.\\a.mp3"});
  EXPECT_EQ(sink.Messages.size(), 1u);
}

// A list beyond what an event holds adds nothing; the names chosen with it
// are added, and the user is told.
TEST_F(PlayListEditorTest, AListTooLargeAddsNothingAndIsTold) {
  std::string twice, sounds;
  for (int i = 0; i < 2; ++i) twice += "%0half.pls\r\n";
  for (std::size_t i = 0; i < kMaxPlsSounds / 2 + 1; ++i) sounds += "%0.\\s.mp3\r\n";
  tmp.Write("half.pls", sounds);
  tmp.Write("big.pls", twice);
  TRecordingSink sink;
  ChooseInSoundChooser({tmp.File("big.pls"), ":N2"});
  frame.actAdd();
  EXPECT_EQ(Texts(), std::vector<std::string>{"%22"});
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
  EXPECT_NE(sink.Messages[0].Text.find("big.pls"), std::string::npos);
}

// A chain of lists, each naming the next, deeper than the bound adds
// nothing and is told once; a list naming many lists that are missing gives
// one message naming them. The names chosen with them are added.
TEST_F(PlayListEditorTest, AChainTooDeepAndMissingListsAreToldOnce) {
  const struct {
    const char* what;
    std::size_t chain, missing;
    std::vector<std::string> added;
  } cases[] = {
      {"a chain of 60,000 lists", 60000, 0, {"%22"}},
      {"a list naming 3,000 missing lists", 1, 3000, {"%0.\\s0.mp3", "%22"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Outside the chooser's folder, which would list them all.
    TTempDir lists;
    const std::filesystem::path& dir = lists.Native();
    for (std::size_t i = 0; i < c.chain; ++i) {
      std::ofstream out(dir / ("l" + std::to_string(i) + ".pls"), std::ios::binary);
      if (i + 1 < c.chain) out << "l" << i + 1 << ".pls\r\n";
      else out << "%0.\\s" << i << ".mp3\r\n";
      for (std::size_t m = 0; m < c.missing; ++m) out << "gone" << m << ".pls\r\n";
    }
    frame.SetList(TPlayList());
    TRecordingSink sink;
    ChooseInSoundChooser({fsys::ProgramPath(dir / "l0.pls"), ":N2"});
    frame.actAdd();
    EXPECT_EQ(Texts(), c.added);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    EXPECT_NE(sink.Messages[0].Text.find(c.missing ? "gone0.pls" : "l0.pls"), std::string::npos);
  }
}

TEST_F(PlayListEditorTest, DoubleClickReplacesTheLineWithARelativeName) {
  Fill({"%0.\\a.mp3", "%0.\\b.mp3"});
  tmp.Write("new.mp3", "x");
  ChooseInSoundChooser({tmp.File("new.mp3")});
  QListWidgetItem* line = frame.ListBox->item(1);
  frame.show();
  const QPoint at = frame.ListBox->visualItemRect(line).center();
  QTest::mouseClick(frame.ListBox->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(frame.ListBox->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"%0.\\a.mp3", "%0.\\new.mp3"}));
  EXPECT_EQ(changes, 1);

  dialogs.OnExec = [](QDialog&) { return int(QDialog::Accepted); };  // OK without a choice
  frame.ReplaceLine(0);
  EXPECT_EQ(Texts()[0], "%0.\\a.mp3");
  EXPECT_EQ(changes, 1);
}

TEST_F(PlayListEditorTest, SaveWritesTheStoredFormsWithCrLf) {
  Fill({"%0.\\a.mp3", "%11"});
  dialogs.ChosenFiles = {QString::fromStdString(tmp.Native().string() + "/saved.pls")};
  frame.actSavePlaylist();
  EXPECT_EQ(tmp.Read("saved.pls"), "%0.\\a.mp3\r\n%11\r\n");
  ASSERT_EQ(dialogs.FileParams.size(), 1u);
  EXPECT_EQ(dialogs.FileParams[0].DefaultExt, "pls");
  EXPECT_EQ(changes, 0);
}

TEST_F(PlayListEditorTest, PlayChainsThroughTheListFromTheFirstLine) {
  CreatePlayer("fakesink sync=true");
  ConnectPlayerToWindowThread();
  tmp.Write("a.wav", SilentWav(400));
  tmp.Write("b.wav", SilentWav(400));
  Fill({"%0.\\a.wav", "%0.\\b.wav"});
  frame.ListBox->setCurrentRow(1);
  int ends = 0;
  frame.OnEnd = [&] { ++ends; };
  frame.actPlay();
  EXPECT_EQ(frame.ListBox->currentRow(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 10000);
  EXPECT_EQ(frame.ListBox->currentRow(), 1);
  EXPECT_FALSE(Player->OnComplete);

  // An item without a file ends the chain quietly.
  Fill({"%11", "%0.\\a.wav"});
  frame.actPlay();
  QTest::qWait(300);
  EXPECT_EQ(frame.ListBox->currentRow(), 0);
  EXPECT_EQ(ends, 1);
  frame.actStop();
  FreePlayer();
}

}  // namespace
