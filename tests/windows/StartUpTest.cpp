// The program's start-up on a small program folder: "Merge.db" is merged
// into the stop database before the main window is shown, a broken
// "locale\lang.txt" does not stop the program, and the screenshot mode
// saves the main window and ends the loop.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/MainProj.h"
#include "windows/StartUp.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

void WriteStops(const std::string& file, const std::vector<const char*>& names) {
  TBusStopsDB db;
  db.Open(file);
  for (const char* name : names) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, enc::FromUtf8(name));
    db.Add(d);
  }
  ASSERT_TRUE(db.Save());
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("RE_AUDIO_SINK", "fakesink", 1);
    fs::create_directories(tmp.Native() / "WorkDir");
    fs::create_directories(tmp.Native() / "locale");
  }
  void TearDown() override {
    BusStopsDB.reset();
    ::Setup.reset();
  }
  std::string Work(const char* name) const { return tmp.File(std::string("WorkDir\\") + name); }

  TTempDir tmp;
  TFakeDialogService dialogs;
};

}  // namespace

TEST_F(StartUpTest, MergeDbIsMergedBeforeTheWindowIsShown) {
  WriteStops(Work("BusStops.db"), {"Вокзал"});
  WriteStops(Work("Merge.db"), {"Рынок", "Парк"});
  tmp.Write("locale\\lang.txt", "\n");  // an empty language code: the built-in texts
  TCurrentDir current(tmp.Native());
  TProgram program;
  EXPECT_FALSE(program.frmMainProj()->isVisible());
  ASSERT_TRUE(BusStopsDB);
  EXPECT_EQ(BusStopsDB->Count(), 3);
  TBusStopsDB written;
  written.Open(Work("BusStops.db"));
  EXPECT_EQ(written.Count(), 3);
  EXPECT_EQ(program.frmMainProj()->actFileNew->text(), QString::fromUtf8("&Новый проект"));
  // Qt's own texts and the widgets' month names and numbers: Russian too.
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
}

TEST_F(StartUpTest, ScreenshotModeSavesTheMainWindowAndEnds) {
  const std::string shot = (tmp.Native() / "main.png").string();
  setenv("RE_SCREENSHOT", shot.c_str(), 1);
  TCurrentDir current(tmp.Native());
  TProgram program;
  EXPECT_EQ(program.Run(), 0);
  unsetenv("RE_SCREENSHOT");
  QImage image(QString::fromStdString(shot));
  EXPECT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), program.frmMainProj()->size());
}
