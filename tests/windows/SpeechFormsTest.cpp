// The speech dialog with a fake speech call, and the extra sounds dialog.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/QtString.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/ExtSoundForm.h"
#include "windows/PlayListEditor.h"
#include "windows/TtsForm.h"
#include "WindowTestSupport.h"

namespace {

// Swaps in a fake speech function that notes its thread and counts its calls. It reports "no
// voice" for the text "fail" and otherwise writes "spoken " plus the text to the given file.
// TearDown restores the saved function.
class SpeechFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = TTTSForm::SpeakFunction();
    TTTSForm::SpeakFunction() = [this](const std::string& text, const std::string& file,
                                       std::string& error) {
      // Atomics, because nothing here fixes which thread the call runs on.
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

  // The form's constructor is given the folder with a trailing backslash.
  std::string Folder() const { return fsys::IncludeTrailingBackslash(tmp.Path()); }
  // Names are sorted so that comparing them against a vector does not depend on directory order.
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Native()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Polls while processing events, so work the form queued can finish; the test fails after 5000
  // ms.
  static void WaitIdle(TTTSForm& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.Busy(), 5000); }

  TTempDir tmp;
  TFakeDialogService dialogs;
  TSpeakFn previous;
  std::atomic<bool> offWindowThread{false};
  std::atomic<int> calls{0};
};

// With an empty file name, the form speaks at once and names the file after the text, "Stop.mp3".
// Save then returns the full path, and that file is all the folder holds, so no draft is left.
TEST_F(SpeechFormTest, SpeaksAtOnceOnTheWindowThreadAndSavesTheResult) {
  TTTSForm form(Folder());
  dialogs.OnExec = [&](QDialog&) {
    // Generate is never usable while a call is in flight.
    EXPECT_FALSE(form.BtnGenerate->isEnabled() && form.Busy());
    WaitIdle(form);
    EXPECT_EQ(form.EditFileName->text(), "Stop.mp3");
    EXPECT_TRUE(form.BtnSave->isEnabled());
    form.BtnSave->click();
    return form.result();
  };
  std::string result;
  ASSERT_TRUE(form.Execute("Stop", "", result));
  EXPECT_FALSE(offWindowThread);
  EXPECT_EQ(result, tmp.File("Stop.mp3"));
  EXPECT_EQ(tmp.Read("Stop.mp3"), "spoken Stop");
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"Stop.mp3"});
}

// Changing the name disables Save until Generate runs again. The second call appends .mp3, giving
// "other.wav.mp3", and keeps a single draft.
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

// Cancel clears result to "" and leaves the user's file alone. Saving over an existing file asks
// first: No keeps both the dialog and the file, and Yes overwrites the file with the spoken text.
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
  // These are the answers to the two Save clicks below, in order.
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

// A failed call shows one "Ошибка" box with the function's error text, keeps Save disabled and
// writes nothing.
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
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Ошибка");
  EXPECT_EQ(dialogs.Boxes[0].Text, "no voice");
  EXPECT_TRUE(FolderFiles().empty());
}

// The real speech call with a speech program of the test's own in the
// program folder: one that hangs, one that fails without a word.
class SpeechProgramTest : public ::testing::Test {
 protected:
  // The function is saved for TearDown and left unchanged, so these tests use the real call.
  void SetUp() override {
    previous = TTTSForm::SpeakFunction();
    TTTSForm::SpeakFunction() = previous;  // the real call
  }
  void TearDown() override { TTTSForm::SpeakFunction() = previous; }
  // Writes a bash script named Tts.exe and adds owner permissions so it can run. Each test makes
  // the program folder current with TCurrentDir.
  void InstallTts(const std::string& body) {
    prog.Write("Tts.exe", "#!/bin/bash\n" + body + "\n");
    std::filesystem::permissions(prog.Native() / "Tts.exe", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  // Reads the state letter two characters past the last ')', since the name in parentheses may
  // itself hold ')' or spaces. A missing file counts as gone, and 'Z' counts as dead. For example,
  // atoi("123\n") is 123, and "123 (Tts.exe) S …" gives 'S', which counts as alive.
  static bool Alive(const std::string& pidText) {
    const std::string proc = "/proc/" + std::to_string(std::atoi(pidText.c_str())) + "/stat";
    std::ifstream stat(proc);
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto p = line.rfind(')');
    return p != std::string::npos && p + 2 < line.size() && line[p + 2] != 'Z';
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out.Native()))
      names.push_back(e.path().filename().string());
    return names;
  }

  TTempDir prog, out;
  TFakeDialogService dialogs;
  TSpeakFn previous;
};

// While the speech program runs, Cancel, Escape and the close box stop it at
// once, its draft goes, and the dialog closes without a file.
TEST_F(SpeechProgramTest, CancelEscapeAndTheCloseBoxStopAHangingSpeechProgram) {
  // The script saves its pid, takes the last line of the UTF-16 tts.txt as its target, writes
  // "half" there and sleeps 30 s. It is therefore still running when the timer fires.
  InstallTts("echo $$ > tts.pid; target=$(iconv -f UTF-16 -t UTF-8 tts.txt | tail -n 1); "
             "printf half > \"$target\"; sleep 30");
  const TCurrentDir programFolder(prog.Native());
  // Three ways to leave the dialog, each run on its own form.
  struct {
    const char* Name;
    std::function<void(TTTSForm&)> Leave;
  } cases[] = {
      {"Отмена", [](TTTSForm& f) { f.BtnCancel->click(); }},
      {"Escape", [](TTTSForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
      {"the close box", [](TTTSForm& f) { f.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deleting the old pid file makes sure the read below comes from this run's script.
    std::filesystem::remove(prog.Native() / "tts.pid");
    TTTSForm form(fsys::IncludeTrailingBackslash(out.Path()));
    bool busyAndCancellable = false;
    // Fires 300 ms into the run, while the script sleeps. It records that the form is busy, shown
    // and cancellable, then leaves.
    QTimer::singleShot(300, &form, [&] {
      busyAndCancellable = form.Busy() && form.isVisible() && form.BtnCancel->isEnabled();
      c.Leave(form);
    });
    QElapsedTimer clock;
    clock.start();
    std::string result = "old";
    EXPECT_FALSE(form.Execute("Stop", "stop.mp3", result));
    // Staying under 3000 ms, far short of the 30 s sleep, shows the script was stopped rather than
    // waited for.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(busyAndCancellable);
    EXPECT_EQ(result, "");
    // Leaving needs no modal run through the fake service and shows no message box.
    EXPECT_EQ(dialogs.ExecCount, 0);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(form.isVisible());
    const std::string pid = prog.Read("tts.pid");
    ASSERT_FALSE(pid.empty());
    // The process must be gone or a zombie.
    EXPECT_FALSE(Alive(pid));
    // This holds even though the script wrote "half" into its target.
    EXPECT_TRUE(OutFiles().empty());  // neither the draft nor stop.mp3
  }
}

// A speech program that ends without a sound file: the box names the file
// the user asked for, not the draft spoken in its place.
TEST_F(SpeechProgramTest, AFailureNamesTheFileAskedFor) {
  // The script exits 0 without writing a file; exactly one box follows and the out folder stays
  // empty.
  InstallTts("exit 0");
  const TCurrentDir programFolder(prog.Native());
  TTTSForm form(fsys::IncludeTrailingBackslash(out.Path()));
  dialogs.OnExec = [](QDialog&) { return int(QDialog::Rejected); };
  std::string result;
  EXPECT_FALSE(form.Execute("Stop", "stop.mp3", result));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  const QString text = dialogs.Boxes[0].Text;
  EXPECT_TRUE(text.contains("stop.mp3")) << text.toStdString();
  EXPECT_FALSE(text.contains("~tts_")) << text.toStdString();
  EXPECT_TRUE(OutFiles().empty());
}

// No speech program in the program folder: the box says so in Russian.
TEST_F(SpeechProgramTest, AMissingSpeechProgramIsToldInRussian) {
  // With no Tts.exe present, the box quotes the full path built from the current folder.
  const TCurrentDir programFolder(prog.Native());
  TTTSForm form(fsys::IncludeTrailingBackslash(out.Path()));
  dialogs.OnExec = [](QDialog&) { return int(QDialog::Rejected); };
  std::string result;
  EXPECT_FALSE(form.Execute("Stop", "stop.mp3", result));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Ошибка");
  const QString exe = QString::fromStdString((prog.Native() / "Tts.exe").string());
  EXPECT_EQ(dialogs.Boxes[0].Text, "Нет программы синтеза речи \"" + exe + "\"");
  EXPECT_TRUE(OutFiles().empty());
}

// The same form runs twice. Cancel leaves forward with its one entry, while OK copies the emptied
// first list and the second list set to b.mp3 back to the caller.
TEST(ExtSoundForm, OkTakesTheFramesListsAndCancelNothing) {
  TFakeDialogService dialogs;
  TfrmExtSound form;
  TPlayList forward, backward;
  forward.AddText("%0.\\a.mp3");
  dialogs.OnExec = [&](QDialog&) {
    // With nothing chosen, this still removes the single entry, as forward's count of 0 after OK
    // shows.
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
