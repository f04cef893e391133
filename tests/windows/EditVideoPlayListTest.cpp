/*
 * Tests for the video playlist editor window, run on the four-line list that each test's fixture
 * builds. Some tests drive a form directly through Execute and read List() back. Others go through
 * EditVideoPlayList, where the dialog fake's OnExec hook plays the user inside the modal window.
 * File choosers are replaced through the form's ChooseFiles hook or the fake's ChosenFiles. The
 * fake records every message box in Boxes, so tests can count and read the messages.
 */
#include <QListWidget>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleFixture.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "windows/CustomOpenFile.h"
#include "windows/EditVideoPlayList.h"
#include "windows/KmlExportAction.h"

namespace {

// Fixture with a four-line playlist; one of the lines is a slide (c.jpg).
class VideoList : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    // Every test starts from these lines in this order, rows 0 to 3.
    for (const char* line : {"a.avi", "b.avi", "c.jpg", "d.avi"}) list.Add(line);
  }
  // Clears the selection before marking the given rows, so each call leaves exactly those rows
  // selected.
  static void Select(TfrmEditVideoPlayList& form, std::initializer_list<int> rows) {
    form.lbPlaylist->clearSelection();
    for (int row : rows) form.lbPlaylist->item(row)->setSelected(true);
  }
  TVideoPlayList list;
};

// The first and fourth cases leave the list as it was because a selected line is already at the
// edge in the direction of the move. The other cases show the expected order for their selection.
// For example, rows 1 and 2 moved up give b, c, a, d.
TEST_F(VideoList, BlockMovesStopAtTheEdges) {
  struct TCase {
    std::initializer_list<int> Selected;
    // A pointer to a member lets each case choose which button of the fresh form gets clicked.
    QPushButton* TfrmEditVideoPlayList::*Button;
    std::vector<std::string> Lines;
  } cases[] = {
      {{0, 1}, &TfrmEditVideoPlayList::btnMoveUp, {"a.avi", "b.avi", "c.jpg", "d.avi"}},
      {{1, 2}, &TfrmEditVideoPlayList::btnMoveUp, {"b.avi", "c.jpg", "a.avi", "d.avi"}},
      {{2, 3}, &TfrmEditVideoPlayList::btnMoveDown, {"a.avi", "b.avi", "c.jpg", "d.avi"}},
      {{1, 3}, &TfrmEditVideoPlayList::btnMoveDown, {"a.avi", "c.jpg", "b.avi", "d.avi"}},
      {{0, 2}, &TfrmEditVideoPlayList::btnMoveDown, {"b.avi", "a.avi", "c.jpg", "d.avi"}},
  };
  for (const TCase& c : cases) {
    // Each case gets a new form on the untouched fixture list, so one case's moves cannot carry
    // into the next.
    TfrmEditVideoPlayList form;
    form.Execute(list, false);
    Select(form, c.Selected);
    (form.*c.Button)->click();
    EXPECT_EQ(form.List().Lines(), c.Lines);
    // The two selected lines stay selected after the move, even when nothing moves.
    EXPECT_EQ(form.lbPlaylist->selectedItems().size(), 2);
  }
}

// Each pass deletes rows 0 and 2 and then adds three chosen files. One file is inside the video
// folder, one is outside it, and gone.avi is never written. Only the two files that exist are
// added, which is why the count is 4.
TEST_F(VideoList, DeleteAndAddForRouteAndStop) {
  const std::string videoDir = ::Setup->VideoDir;
  ASSERT_TRUE(fsys::ForceDirectories(videoDir));
  fsys::WriteFileAtomic(videoDir + "\\new.avi", "x", nullptr);
  const std::string outside = tmp.File("far.avi");
  fsys::WriteFileAtomic(outside, "x", nullptr);
  for (bool stop : {false, true}) {
    // Each pass edits its own copy, so the stop pass starts again from the fixture's four lines.
    TVideoPlayList edited = list;
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TfrmEditVideoPlayList>(d);
      Select(form, {0, 2});
      form.btnDel->click();
      form.ChooseFiles = [&](QWidget*, const std::string& root) {
        // The chooser is rooted at the settings' video folder.
        EXPECT_EQ(root, videoDir);
        return std::vector<std::string>{videoDir + "\\new.avi", outside, videoDir + "\\gone.avi"};
      };
      form.btnAddVideo->click();
      EXPECT_EQ(form.lbPlaylist->count(), 4);
      // The file outside the video folder is shown by its name alone, while the saved line keeps
      // its full path (see the expectation below).
      EXPECT_EQ(form.lbPlaylist->item(3)->text(), "far.avi");
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditVideoPlayList(nullptr, edited, stop));
    // In the stop pass, only the lines added in this pass carry the suffix; b.avi and d.avi, which
    // were already in the list, keep their plain text.
    const std::string schedule = stop ? "!01011231(00002400:1)" : "";
    EXPECT_EQ(edited.Lines(), (std::vector<std::string>{"b.avi", "d.avi", "new.avi" + schedule,
                                                        outside + schedule}));
  }
}

// A chosen file whose name a list line cannot hold is refused with a message
// naming the character; the others of the choice are added. Before, "!" in a
// stop's list threw out of the click and ended the program.
TEST_F(VideoList, ANameWithAnExclamationMarkIsRefused) {
  const std::string videoDir = ::Setup->VideoDir;
  ASSERT_TRUE(fsys::ForceDirectories(videoDir));
  for (const char* name : {"\\Promo!.mp4", "\\ok.avi"}) fsys::WriteFileAtomic(videoDir + name, "x", nullptr);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "route");
    // Clearing the recorded boxes on each pass makes the one-box check count only this pass's
    // message.
    dialogs.Boxes.clear();
    TVideoPlayList edited = list;
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TfrmEditVideoPlayList>(d);
      form.ChooseFiles = [&](QWidget*, const std::string&) {
        return std::vector<std::string>{videoDir + "\\Promo!.mp4", videoDir + "\\ok.avi"};
      };
      form.btnAddVideo->click();
      // 5 is the four fixture lines plus ok.avi; the refused file adds nothing.
      EXPECT_EQ(form.lbPlaylist->count(), 5);
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditVideoPlayList(nullptr, edited, stop));
    std::vector<std::string> lines = list.Lines();
    lines.push_back(stop ? "ok.avi!01011231(00002400:1)" : "ok.avi");
    EXPECT_EQ(edited.Lines(), lines);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QString::fromUtf8("Promo!.mp4")));
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QString::fromUtf8("знак \"!\"")))
        << dialogs.Boxes[0].Text.toStdString();
  }
}

// The add buttons run the window's own chooser, rooted at the video folder
// for a video and at the image folder for a slide; the user clicks a file in
// each. The one chooser goes from the video folder, where a file is still
// highlighted, to the image folder: it lists that folder's lines with
// nothing highlighted (before, it read the video folder's freed lines).
TEST_F(VideoList, AddThroughTheChooser) {
  ASSERT_TRUE(fsys::ForceDirectories(::Setup->VideoDir));
  ASSERT_TRUE(fsys::ForceDirectories(::Setup->ImagesDir));
  fsys::WriteFileAtomic(::Setup->VideoDir + "\\x.avi", "x", nullptr);
  fsys::WriteFileAtomic(::Setup->ImagesDir + "\\y.jpg", "x", nullptr);
  std::vector<std::string> roots;
  std::vector<QStringList> shown;
  dialogs.OnExec = [&](QDialog& d) {
    // One hook serves both modal windows: the chooser opened by each add button, and otherwise the
    // editor form itself.
    if (auto* chooser = dynamic_cast<TCustomOpenFile*>(&d)) {
      roots.push_back(chooser->GetRootPath());
      QStringList names;
      for (int i = 0; i < chooser->ListView->topLevelItemCount(); ++i)
        names << chooser->ListView->topLevelItem(i)->text(0);
      shown.push_back(names);
      // Neither chooser opens with a line already highlighted.
      EXPECT_TRUE(chooser->ListView->selectedItems().isEmpty());
      // The chooser is shown so that its list has on-screen geometry for the click. If the folder
      // listed nothing, names.value(0) is empty, no item matches, and no click is made.
      chooser->show();
      const auto lines = chooser->ListView->findItems(names.value(0), Qt::MatchExactly);
      if (!lines.isEmpty())
        QTest::mouseClick(chooser->ListView->viewport(), Qt::LeftButton, {},
                          chooser->ListView->visualItemRect(lines.front()).center());
      chooser->hide();
      return int(QDialog::Accepted);
    }
    auto& form = FormOf<TfrmEditVideoPlayList>(d);
    form.btnAddVideo->click();
    form.btnAddSlide->click();
    return int(QDialog::Accepted);
  };
  TVideoPlayList edited;
  ASSERT_TRUE(EditVideoPlayList(nullptr, edited, false));
  // Each chooser lists exactly the one file written into its folder: x.avi first, then y.jpg.
  EXPECT_EQ(shown, (std::vector<QStringList>{{"x.avi"}, {"y.jpg"}}));
  EXPECT_EQ(edited.Lines(), (std::vector<std::string>{"x.avi", "y.jpg"}));
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_TRUE(AnsiSameText(roots[1], ::Setup->ImagesDir)) << roots[1];
}

TEST_F(VideoList, SaveLoadRoundTripAndABadFile) {
  const std::string saved = tmp.File("list.pls");
  // ChosenFiles answers both the save and the first load, so the list is saved and read back from
  // the same file.
  dialogs.ChosenFiles = {QString::fromStdString(fsys::NativePath(saved).string())};
  tmp.Write("bad.pls", "x.avi\r\ny.avi!01011231(00002400:z)\r\n");
  dialogs.OnExec = [&](QDialog& d) {
    auto& form = FormOf<TfrmEditVideoPlayList>(d);
    form.btnSave->click();
    // Deleting all four lines first shows that the load, not the old contents, brings the lines
    // back.
    Select(form, {0, 1, 2, 3});
    form.btnDel->click();
    form.btnLoad->click();
    EXPECT_EQ(form.List().Lines(), list.Lines());
    dialogs.ChosenFiles = {QString::fromStdString(tmp.Native().string() + "/bad.pls")};
    form.btnLoad->click();
    EXPECT_EQ(form.List().Lines(), list.Lines());  // the list stays as it was
    // Rejecting the dialog makes EditVideoPlayList return false, but the file saved during the
    // dialog stays on disk.
    return int(QDialog::Rejected);
  };
  TVideoPlayList edited = list;
  EXPECT_FALSE(EditVideoPlayList(nullptr, edited, false));
  // The list is saved one line per entry, each ending in CR LF.
  EXPECT_EQ(tmp.Read("list.pls"), "a.avi\r\nb.avi\r\nc.jpg\r\nd.avi\r\n");
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QString::fromUtf8("Строка 2")))
      << dialogs.Boxes[0].Text.toStdString();
}

// The dialog keeps at least 425 x 390 and opens within a 1366 x 720 screen
// less a title bar.
TEST_F(VideoList, TheWindowFitsASmallScreen) {
  TfrmEditVideoPlayList form;
  form.Execute(list, true);
  // The minimum size, the minimum size hint and the preferred size are each checked against the
  // screen limits.
  for (const QSize size : {form.minimumSize(), form.minimumSizeHint(), form.sizeHint()}) {
    EXPECT_LE(size.width(), 1366);
    EXPECT_LE(size.height(), 720 - 32);
  }
  EXPECT_EQ(form.minimumSize(), QSize(425, 390));
}

// The buttons open by Alt and a letter each; their captions read as before.
TEST_F(VideoList, ButtonsHaveOneMnemonicEach) {
  TfrmEditVideoPlayList form;
  const std::pair<QPushButton*, const char*> buttons[] = {
      {form.btnAddVideo, "Добавить видео"}, {form.btnAddSlide, "Добавить слайд"},
      {form.btnDel, "Удалить"},             {form.btnMoveUp, "Переместить вверх"},
      {form.btnMoveDown, "Переместить вниз"}, {form.btnPlay, "Проиграть"},
      {form.btnSave, "Сохранить как..."},   {form.btnLoad, "Открыть..."},
  };
  std::set<QKeySequence> keys;
  for (const auto& [button, caption] : buttons) {
    SCOPED_TRACE(caption);
    // Removing '&' compares the caption as displayed, whichever letter carries the mnemonic.
    EXPECT_EQ(QString(button->text()).remove('&'), QString::fromUtf8(caption));
    // mnemonic gives the Alt plus letter shortcut from the '&' in the text. It is empty when the
    // text has no '&'.
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    EXPECT_FALSE(key.isEmpty());
    // insert reports false for a key already taken, so two buttons sharing a letter fail here.
    EXPECT_TRUE(keys.insert(key).second);
  }
}

TEST_F(VideoList, PlayOpensTheCurrentLinesFileOnly) {
  ASSERT_TRUE(fsys::ForceDirectories(::Setup->ImagesDir));
  fsys::WriteFileAtomic(::Setup->ImagesDir + "\\c.jpg", "x", nullptr);
  TfrmEditVideoPlayList form;
  std::vector<std::string> opened;
  // The desktop opener is replaced so that files are recorded instead of opened. The previous
  // opener is restored before the check.
  const TDesktopOpen previous = SetDesktopOpen([&](const QUrl& url) {
    opened.push_back(fsys::ProgramPath(url.toLocalFile().toStdString()));
    return true;
  });
  form.Execute(list, false);
  form.btnPlay->click();              // no current line
  form.lbPlaylist->setCurrentRow(0);  // "a.avi" does not exist
  form.btnPlay->click();
  form.lbPlaylist->setCurrentRow(2);
  form.btnPlay->click();
  SetDesktopOpen(previous);
  // The two earlier clicks open nothing. The slide c.jpg resolves to the image folder, where the
  // test wrote it.
  EXPECT_EQ(opened, std::vector<std::string>{::Setup->ImagesDir + "\\c.jpg"});
}

}  // namespace
