// The speech dialog with a fake speech call, and the extra sounds dialog.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "controls/QtString.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/ExtSoundForm.h"
#include "windows/PlayListEditor.h"
#include "windows/TtsForm.h"

namespace {

class SpeechFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = TTTSForm::SpeakFunction();
    TTTSForm::SpeakFunction() = [this](const std::string& text, const std::string& file,
                                       std::string& error) {
      offWindowThread = QThread::currentThread() != qApp->thread();
      ++calls;
      if (text == "fail") {
        error = "no voice";
        return;
      }
      fsys::WriteFileAtomic(file, "spoken " + text);
    };
  }
  void TearDown() override { TTTSForm::SpeakFunction() = previous; }

  std::string Folder() const { return fsys::IncludeTrailingBackslash(tmp.Path()); }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Native()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void WaitIdle(TTTSForm& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.Busy(), 5000); }

  TTempDir tmp;
  TFakeDialogService dialogs;
  TSpeakFn previous;
  std::atomic<bool> offWindowThread{false};
  std::atomic<int> calls{0};
};

TEST_F(SpeechFormTest, SpeaksAtOnceOffTheWindowThreadAndSavesTheResult) {
  TTTSForm form(Folder());
  dialogs.OnExec = [&](QDialog&) {
    EXPECT_FALSE(form.BtnGenerate->isEnabled() && form.Busy());
    WaitIdle(form);
    EXPECT_EQ(form.EditFileName->text(), "Stop.mp3");
    EXPECT_TRUE(form.BtnSave->isEnabled());
    form.BtnSave->click();
    return form.result();
  };
  std::string result;
  ASSERT_TRUE(form.Execute("Stop", "", result));
  EXPECT_TRUE(offWindowThread);
  EXPECT_EQ(result, tmp.File("Stop.mp3"));
  EXPECT_EQ(tmp.Read("Stop.mp3"), "spoken Stop");
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"Stop.mp3"});
}

TEST_F(SpeechFormTest, ARenameNeedsANewGenerateAndDropsTheEarlierDraft) {
  TTTSForm form(Folder());
  dialogs.OnExec = [&](QDialog&) {
    WaitIdle(form);
    form.EditFileName->setText("other.wav");
    EXPECT_FALSE(form.BtnSave->isEnabled());
    form.BtnGenerate->click();
    WaitIdle(form);
    EXPECT_EQ(form.EditFileName->text(), "other.wav.mp3");
    EXPECT_EQ(FolderFiles().size(), 1u);  // one draft
    form.BtnSave->click();
    return form.result();
  };
  std::string result;
  ASSERT_TRUE(form.Execute("Stop", "first.mp3", result));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"other.wav.mp3"});
}

TEST_F(SpeechFormTest, CancelRemovesOnlyTheDraftAndAUsersFileIsKeptUnlessConfirmed) {
  tmp.Write("mine.mp3", "recorded by the user");
  {
    TTTSForm form(Folder());
    dialogs.OnExec = [&](QDialog&) {
      WaitIdle(form);
      form.BtnCancel->click();
      return form.result();
    };
    std::string result = "old";
    EXPECT_FALSE(form.Execute("Stop", "mine.mp3", result));
    EXPECT_EQ(result, "");
  }
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"mine.mp3"});
  EXPECT_EQ(tmp.Read("mine.mp3"), "recorded by the user");

  TTTSForm form(Folder());
  dialogs.Answers = {TMsgResult::No, TMsgResult::Yes};
  dialogs.OnExec = [&](QDialog&) {
    WaitIdle(form);
    form.BtnSave->click();  // No: the dialog stays, the file too
    EXPECT_EQ(tmp.Read("mine.mp3"), "recorded by the user");
    form.BtnSave->click();  // Yes
    return form.result();
  };
  std::string result;
  ASSERT_TRUE(form.Execute("Stop", "mine.mp3", result));
  EXPECT_EQ(tmp.Read("mine.mp3"), "spoken Stop");
  ASSERT_EQ(dialogs.Boxes.size(), 2u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Подтверждение");
}

TEST_F(SpeechFormTest, AFailedCallIsShownAndLeavesNothingToSave) {
  TTTSForm form(Folder());
  dialogs.OnExec = [&](QDialog&) {
    WaitIdle(form);
    EXPECT_FALSE(form.BtnSave->isEnabled());
    return int(QDialog::Rejected);
  };
  std::string result;
  EXPECT_FALSE(form.Execute("fail", "", result));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
  EXPECT_EQ(dialogs.Boxes[0].Text, "no voice");
  EXPECT_TRUE(FolderFiles().empty());
}

TEST(ExtSoundForm, OkTakesTheFramesListsAndCancelNothing) {
  TFakeDialogService dialogs;
  TfrmExtSound form;
  TPlayList forward, backward;
  forward.AddText("%0.\\a.mp3");
  dialogs.OnExec = [&](QDialog&) {
    form.fPlayListEditor0->actDel();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(form.Execute(forward, backward));
  EXPECT_EQ(forward.Count(), 1);
  dialogs.OnExec = [&](QDialog&) {
    form.fPlayListEditor0->actDel();
    TPlayList list;
    list.AddText("%0.\\b.mp3");
    form.fPlayListEditor1->SetList(list);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(form.Execute(forward, backward));
  EXPECT_EQ(forward.Count(), 0);
  EXPECT_EQ(backward.ToTexts(), std::vector<std::string>{"%0.\\b.mp3"});
}

}  // namespace
