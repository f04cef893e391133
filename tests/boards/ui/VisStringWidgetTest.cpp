#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boards/PlayerTestSupport.h"
#include "boards/ui/BoardsUiSupport.h"
#include "boards/ui/VisStringWidget.h"
#include "support/TestSupport.h"

using namespace player_test;

namespace {

// "B" entering from the right at the highest speed, for ever.
std::string Endless() { return Bytes({0x00, 6, 4, 1, 2, 0, 2, 0xFF, 0xFA}); }
// "B" at once, then a byte outside the command set.
std::string Broken() { return Bytes({0x00, 4, 0, 1, 2, 0, 2, 0xFF, 0x77}); }

TEST(VisStringWidget, SizesFollowTheCore) {
  TVisString v;
  EXPECT_EQ(v.size(), QSize(198, 22));
  v.SetSymbWidth(4);
  v.SetSymbHeight(2);
  v.SetLargeDisplay(true);
  EXPECT_EQ(v.size(), QSize(134, 70));
  v.show();
  v.resize(160, 70);
  EXPECT_EQ(v.SymbWidth(), 5);
  EXPECT_EQ(v.width(), 166);
}

TEST(VisStringWidget, StartStopRestartAndDestroyWhilePlaying) {
  TFontsLib lib;
  FillFonts(lib);
  TPreviewRefresher refresher;
  auto v = std::make_unique<TVisString>();
  v->SetFontsLib(&lib);
  refresher.Watch(v.get());
  v->show();  // so that the ticks paint while the player runs
  v->SetProg(Endless());
  v->Start();
  EXPECT_TRUE(boards_ui_test::WaitFor([&] { return v->Playing() && !v->NeedToRefresh(); }));
  QTest::qWait(30);
  v->Stop();
  EXPECT_FALSE(v->Playing());
  v->Start();
  v->Start();
  EXPECT_TRUE(v->Playing());
  QTest::qWait(20);
  v.reset();  // destroyed while playing; the refresher forgets it
  EXPECT_FALSE(refresher.Tick());
  EXPECT_FALSE(refresher.Timer().isActive());
}

// The repaint timer wakes the program only while a preview plays.
TEST(VisStringWidget, TheRefresherTicksOnlyWhileAPreviewPlays) {
  TFontsLib lib;
  FillFonts(lib);
  TPreviewRefresher refresher;
  TVisString a, b;
  for (TVisString* v : {&a, &b}) {
    v->SetFontsLib(&lib);
    v->SetProg(Endless());
    refresher.Watch(v);
  }
  EXPECT_FALSE(refresher.Timer().isActive());
  a.Start();
  b.Start();
  EXPECT_TRUE(refresher.Timer().isActive());
  a.Stop();
  QTest::qWait(10);
  EXPECT_TRUE(refresher.Timer().isActive());  // b still plays
  b.Stop();
  EXPECT_TRUE(boards_ui_test::WaitFor([&] { return !refresher.Timer().isActive(); }));
  // A program that fails stops the timer too, after its message.
  TRecordingSink sink;
  a.SetProg(Broken());
  a.Start();
  EXPECT_TRUE(boards_ui_test::WaitFor([&] { return !sink.Messages.empty() && !refresher.Timer().isActive(); }));
  EXPECT_EQ(sink.Messages.size(), 1u);
}

TEST(VisStringWidget, ABadProgramGivesOneMessageFromTheWindowThread) {
  TRecordingSink sink;
  TFontsLib lib;
  FillFonts(lib);
  TPreviewRefresher refresher;
  TVisString v;
  v.SetFontsLib(&lib);
  refresher.Watch(&v);
  v.SetProg(Broken());
  v.Start();
  ASSERT_TRUE(boards_ui_test::WaitFor([&] { return !sink.Messages.empty(); }));
  QTest::qWait(30);
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Text, BadProgramMessage());
  EXPECT_FALSE(v.Playing());
  // A restart plays it again and fails once more.
  v.Start();
  ASSERT_TRUE(boards_ui_test::WaitFor([&] { return sink.Messages.size() == 2; }));
}

TEST(VisStringWidget, SnapshotWithoutTheFrame) {
  TTempDir dir;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Native().string())));
  TVisString v;
  v.SetSymbWidth(4);
  QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(10, 10));
  QImage saved(QString::fromStdString((dir.Native() / "SnapShot.bmp").string()));
  QDir::setCurrent(before);
  EXPECT_EQ(saved.size(), QSize(64, 16));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(64, 16));
  // The frame is cut off: the saved picture starts with the dots.
  EXPECT_EQ(v.Picture().pixelColor(0, 0), QColor(255, 255, 0));
  EXPECT_EQ(saved.pixelColor(0, 0), QColor(0, 0, 0));
}

TEST(VisStringWidget, AFailedSnapshotSaveIsReported) {
  TRecordingSink sink;
  const QString before = QDir::currentPath();
  std::filesystem::path gone;
  {
    TTempDir dir;
    gone = dir.Native() / "gone";
    std::filesystem::create_directory(gone);
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(gone.string())));
  }  // the current folder is removed
  TVisString v;
  v.SnapshotClick();
  QDir::setCurrent(before);
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
  EXPECT_FALSE(std::filesystem::exists(gone / "SnapShot.bmp"));
}

}  // namespace
