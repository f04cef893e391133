// Both file choosers on a temporary folder: the lazy tree, the list and its
// filters, double clicks, the selection the callers read, the sound
// chooser's stop-name choices and Cancel.
#include <QComboBox>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "controls/QtString.h"
#include "model/FileSys.h"
#include "support/qt/FakeDialogService.h"
#include "windows/CustomOpenFile.h"
#include "windows/OpenSoundFile.h"
#include "windows/TtsForm.h"

namespace {

// Reads column 0 of each top-level row in display order, so the expected lists below check the
// list's sort as well as its content, with "..", folders and files all counted.
QStringList ListNames(const TFileChooserBase& c) {
  QStringList names;
  for (int i = 0; i < c.ListView->topLevelItemCount(); ++i)
    names << c.ListView->topLevelItem(i)->text(0);
  return names;
}

// Exact, case-sensitive match on column 0. It returns null when no row has the name, and the first
// match if several do.
QTreeWidgetItem* ListItem(const TFileChooserBase& c, const QString& name) {
  auto found = c.ListView->findItems(name, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

// Clicks the centre of the row's visual rectangle on the viewport, so the chooser reacts through
// its own mouse handling. Shift extends the selection from the current row and Ctrl toggles one
// row. A failed ASSERT here only leaves this helper; the calling test carries on.
void ClickLine(TFileChooserBase& c, const QString& name,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTreeWidgetItem* item = ListItem(c, name);
  ASSERT_NE(item, nullptr) << name.toStdString();
  QTest::mouseClick(c.ListView->viewport(), Qt::LeftButton, mods,
                    c.ListView->visualItemRect(item).center());
}

// A single click comes before the double click, as with a real mouse, so the row is current when
// the double click arrives. The row must be laid out in the viewport for its rectangle to be hit.
void DoubleClickLine(TFileChooserBase& c, const QString& name) {
  QTreeWidgetItem* item = ListItem(c, name);
  ASSERT_NE(item, nullptr) << name.toStdString();
  const QPoint at = c.ListView->visualItemRect(item).center();
  QTest::mouseClick(c.ListView->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(c.ListView->viewport(), Qt::LeftButton, {}, at);
}

class FileChoosersTest : public ::testing::Test {
 protected:
  // Builds the root with folders Sounds (holding Inner and s1.mp3) and an empty Video, plus root
  // files whose names and extensions mix letter case. Paths are given in the program's backslash
  // form.
  void SetUp() override {
    for (const char* d : {"Sounds", "Sounds\\Inner", "Video"}) fsys::CreateDir(tmp.File(d));
    for (const char* f : {"XAB1.avi", "cab.mpg", "a_b.avi", "one.mp3", "two.WAV", "list.pls",
                          "Sounds\\s1.mp3"})
      tmp.Write(f, "x");
  }
  TTempDir tmp;
  TFakeDialogService dialogs;
};

// Folders come first, then files in case-insensitive order, which is why XAB1.avi is last. The
// filter "ab" keeps cab.mpg and XAB1.avi but not a_b.avi, and folders stay whatever the filters
// say. The extension filter "*.AVI" matches the lower-case ".avi" files.
TEST_F(FileChoosersTest, CustomChooserListsFoldersThenFilesAndFiltersByName) {
  TCustomOpenFile c;
  c.resize(782, 430);
  c.show();
  c.SetRootDir(tmp.Path());
  EXPECT_EQ(c.GetRootPath(), tmp.Path());
  EXPECT_EQ(ListNames(c), QStringList({"Sounds", "Video", "a_b.avi", "cab.mpg", "list.pls",
                                       "one.mp3", "two.WAV", "XAB1.avi"}));
  // Typing one character at a time refilters after each key; only the list after "ab" is checked.
  QTest::keyClicks(c.edFilter, "ab");
  EXPECT_EQ(ListNames(c), QStringList({"Sounds", "Video", "cab.mpg", "XAB1.avi"}));
  c.edFilter->clear();
  c.cbExtFilter->addItem("*.AVI");
  c.cbExtFilter->setCurrentText("*.AVI");
  EXPECT_EQ(ListNames(c), QStringList({"Sounds", "Video", "a_b.avi", "XAB1.avi"}));
}

// Opening a folder puts ".." first and shows its subfolders before its files. Going back up to the
// root shows no "..", since the root is the top of the tree.
TEST_F(FileChoosersTest, DoubleClicksWalkTheTreeAndAFileClosesWithOk) {
  TCustomOpenFile c;
  c.show();
  c.SetRootDir(tmp.Path());
  DoubleClickLine(c, "Sounds");
  EXPECT_EQ(c.ShownFolder()->FullName, tmp.File("Sounds"));
  EXPECT_EQ(ListNames(c), QStringList({"..", "Inner", "s1.mp3"}));
  DoubleClickLine(c, "..");
  EXPECT_EQ(c.ShownFolder()->FullName, tmp.Path());
  EXPECT_FALSE(ListNames(c).contains(".."));

  // OnExec stands in for the modal run. A double click on a file accepts the dialog, so d.result()
  // is Accepted and Execute returns true.
  dialogs.OnExec = [&](QDialog& d) {
    DoubleClickLine(c, "one.mp3");
    return d.result();
  };
  EXPECT_TRUE(c.Execute(false));
  EXPECT_EQ(c.Selection().FileName, tmp.File("one.mp3"));
  // The chosen file as the system writes it, not in the program's "\" form.
  EXPECT_EQ(c.lblSel->text(),
            " Выбран файл: " + QString::fromStdString(fsys::NativePath(tmp.File("one.mp3")).string()));

  // A rejected run clears the previous selection rather than keeping one.mp3.
  dialogs.OnExec = [](QDialog&) { return int(QDialog::Rejected); };
  EXPECT_FALSE(c.Execute(false));
  EXPECT_EQ(c.Selection().FileName, "");
}

// The tree is read lazily and one level ahead. The root's two nodes are Sounds and Video, and
// Sounds already knows Inner. Expanding Sounds rereads the disk, so Added appears and Inner gains
// a node for Deep. Collapsing and re-expanding the root rebuilds its nodes, and the folder shown
// must be found again among the new ones.
TEST_F(FileChoosersTest, ExpandingANodeShowsTheSubFoldersOnDiskNow) {
  TCustomOpenFile c;
  c.show();
  c.SetRootDir(tmp.Path());
  QTreeWidgetItem* root = c.TreeView->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  QTreeWidgetItem* sounds = root->child(0);
  EXPECT_EQ(sounds->childCount(), 1);  // one level ahead of what is open
  fsys::CreateDir(tmp.File("Sounds\\Added"));
  fsys::CreateDir(tmp.File("Sounds\\Inner\\Deep"));
  c.TreeView->setCurrentItem(sounds);
  sounds->setExpanded(true);
  ASSERT_EQ(sounds->childCount(), 2);
  EXPECT_EQ(sounds->child(0)->text(0), "Added");
  EXPECT_EQ(sounds->child(1)->childCount(), 1);  // Inner learnt about Deep
  EXPECT_EQ(ListNames(c), QStringList({"..", "Added", "Inner", "s1.mp3"}));
  // Expanding the root again finds the folder shown among the new nodes.
  fsys::CreateDir(tmp.File("Sounds\\Later"));
  // Collapsing first makes the following expand a real change of state, so the reread runs again.
  root->setExpanded(false);
  root->setExpanded(true);
  ASSERT_NE(c.ShownFolder(), nullptr);
  EXPECT_EQ(c.ShownFolder()->FullName, tmp.File("Sounds"));
  EXPECT_EQ(ListNames(c), QStringList({"..", "Added", "Inner", "Later", "s1.mp3"}));
}

// With all 150 files selected, the chooser keeps 100 paths in Files while FileCount and the label
// report 99. The key press on the list happens inside the modal run, before Accepted is returned.
TEST_F(FileChoosersTest, ASelectionOf150FilesGives99NamesOutOf100Paths) {
  for (int i = 0; i < 150; ++i) tmp.Write("Video\\f" + std::to_string(1000 + i) + ".avi", "x");
  TCustomOpenFile c;
  c.show();
  c.SetRootDir(fsys::Join(tmp.Path(), "Video"));
  dialogs.OnExec = [&](QDialog&) {
    c.ListView->selectAll();
    QTest::keyClick(c.ListView, Qt::Key_Shift);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(c.Execute(true));
  EXPECT_EQ(c.Selection().FileCount, 99);
  EXPECT_EQ(c.Selection().Files.size(), 100u);
  EXPECT_EQ(c.lblSel->text(), " Выбрано файлов:99");
}

TEST_F(FileChoosersTest, SoundChooserListsPlaylistsAndOffersStopNames) {
  TOpenSoundFile c;
  c.show();
  c.SetRootDir(tmp.Path());
  EXPECT_EQ(ListNames(c), QStringList({"Sounds", "Video", "list.pls", "one.mp3"}));
  c.cbExtFilter->setCurrentText("*.wav");
  EXPECT_EQ(ListNames(c), QStringList({"Sounds", "Video", "list.pls", "two.WAV"}));

  // Execute(true, false, false) offers the current stop but not the next one, so rb[1] is shown
  // and rb[2] hidden. Ticking rb[3] after clicking a file makes the choice ":C2" instead of the
  // file, and the label names the stop.
  dialogs.OnExec = [&](QDialog&) {
    EXPECT_TRUE(c.ChoicePanel->isVisibleTo(&c));
    EXPECT_TRUE(c.rb[1]->isVisibleTo(&c));   // current stop
    EXPECT_FALSE(c.rb[2]->isVisibleTo(&c));  // next stop: not allowed
    ClickLine(c, "two.WAV");
    c.rb[3]->click();  // current stop, second language
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(c.Execute(true, false, false));
  ASSERT_EQ(c.FileCount(), 1);
  EXPECT_EQ(c.Files()[0], ":C2");
  EXPECT_EQ(c.lblSel->text(), " Текущая остановка");

  // A caller that offers only the next stop does not get the current one.
  dialogs.OnExec = [&](QDialog&) {
    // Here the current stop, which rb[3] belongs to, is not offered, so the tick left from the
    // previous run falls back to rb[0], the file.
    EXPECT_TRUE(c.rb[0]->isChecked());
    return int(QDialog::Rejected);
  };
  // Only the check inside OnExec matters; the result of the cancelled run is not looked at.
  c.Execute(false, true, false);

  // Back to the file: the file is the choice again, not the stop name.
  dialogs.OnExec = [&](QDialog&) {
    // Ticking rb[0] after rb[3] returns to the file: Files holds the path set by SetFileName, not
    // a stop name.
    c.SetFileName(tmp.File("two.WAV"));
    c.rb[3]->click();
    c.rb[0]->click();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(c.Execute(true, true, false));
  EXPECT_EQ(c.Files(), std::vector<std::string>{tmp.File("two.WAV")});
  EXPECT_EQ(c.FileCount(), 1);

  // With nothing offered the choice panel is hidden and the file is ticked. Cancel then leaves
  // FileName empty.
  dialogs.OnExec = [&](QDialog&) {
    EXPECT_FALSE(c.ChoicePanel->isVisibleTo(&c));
    EXPECT_TRUE(c.rb[0]->isChecked());
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(c.Execute(false, false, false));
  EXPECT_EQ(c.FileName(), "");
}

TEST_F(FileChoosersTest, TheSpeechButtonMakesItsFileTheChoice) {
  // SpeakFunction is a static hook. It is swapped for one that only writes "x" to the requested
  // file, and the previous one is put back right after the run.
  const TSpeakFn previous = TTTSForm::SpeakFunction();
  TTTSForm::SpeakFunction() = [](const std::string&, const std::string& file, std::string&) {
    fsys::WriteFileAtomic(file, "x");
  };
  TOpenSoundFile c;
  c.show();
  c.SetRootDir(tmp.Path());
  c.TreeView->setCurrentItem(c.TreeView->topLevelItem(0)->child(0));  // Sounds
  c.SetFileName(tmp.File("Sounds\\s1.mp3"));
  // btnGenerate opens the speech form modally. Its file-name box starts with the current file's
  // name, and the text box starts empty.
  dialogs.OnExec = [&](QDialog& d) -> int {
    auto& tts = dynamic_cast<TTTSForm&>(d);
    EXPECT_EQ(tts.EditText->text(), "");
    EXPECT_EQ(tts.EditFileName->text(), "s1.mp3");
    tts.EditText->setText("Hello");
    tts.EditFileName->setText("hello");
    tts.BtnGenerate->click();
    // Generation finishes asynchronously. The wait polls Busy every 20 ms for at most 250 polls,
    // about 5 seconds, before Save is clicked.
    for (int i = 0; i < 250 && tts.Busy(); ++i) QTest::qWait(20);
    tts.BtnSave->click();
    return d.result();
  };
  c.btnGenerate->click();
  // Restored before the checks, so the hook is back whatever they find.
  TTTSForm::SpeakFunction() = previous;
  // The form's name "hello" becomes hello.mp3 in the folder selected in the tree. That file
  // becomes the single choice and is added to the list.
  EXPECT_EQ(c.FileName(), tmp.File("Sounds\\hello.mp3"));
  EXPECT_EQ(c.Files(), std::vector<std::string>{c.FileName()});
  EXPECT_EQ(c.FileCount(), 1);
  EXPECT_TRUE(ListNames(c).contains("hello.mp3"));
}

// What OK gives is what the list highlights (files only), wherever the
// highlight starts, or the stop name that is ticked.
TEST_F(FileChoosersTest, SoundChooserGivesWhatIsHighlightedOrTicked) {
  // A second file in Sounds lets the cases tell a selection of both files from one.
  tmp.Write("Sounds\\s2.mp3", "x");
  const std::string s1 = tmp.File("Sounds\\s1.mp3"), s2 = tmp.File("Sounds\\s2.mp3");
  struct TCase {
    const char* Name;
    std::function<void(TOpenSoundFile&)> User;
    std::vector<std::string> Files;
  } cases[] = {
      {"Ctrl+A over the lines from \"..\" on",
       [](TOpenSoundFile& c) { QTest::keyClick(c.ListView, Qt::Key_A, Qt::ControlModifier); },
       {s1, s2}},
      {"a drag from \"..\" to the last file",
       [](TOpenSoundFile& c) {
         ClickLine(c, "..");
         ClickLine(c, "s2.mp3", Qt::ShiftModifier);
       },
       {s1, s2}},
      {"a folder and a file",
       [](TOpenSoundFile& c) {
         ClickLine(c, "Inner");
         ClickLine(c, "s2.mp3", Qt::ControlModifier);
       },
       {s2}},
      {"Enter in the filter that hides the file clicked",
       [](TOpenSoundFile& c) {
         ClickLine(c, "s1.mp3");
         QTest::keyClicks(c.edFilter, "2");
         QTest::keyClick(c.edFilter, Qt::Key_Return);
       },
       {}},
      {"Enter in the filter that keeps the file clicked",
       [](TOpenSoundFile& c) {
         ClickLine(c, "s1.mp3");
         QTest::keyClicks(c.edFilter, "1");
         QTest::keyClick(c.edFilter, Qt::Key_Return);
       },
       {s1}},
      {"a stop name ticked after a file",
       [](TOpenSoundFile& c) {
         ClickLine(c, "s1.mp3");
         c.rb[1]->click();
       },
       {":C"}},
  };
  // Each case gets a fresh chooser showing Sounds, so no selection or tick carries over from the
  // previous case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpenSoundFile chooser;
    chooser.show();
    chooser.SetRootDir(tmp.Path());
    chooser.TreeView->setCurrentItem(chooser.TreeView->topLevelItem(0)->child(0));  // Sounds
    dialogs.OnExec = [&](QDialog& d) {
      c.User(chooser);
      // Enter in the filter can close the dialog by itself. OK is clicked only when the dialog is
      // still open, and either way its result is returned.
      if (d.isVisible()) chooser.btnOk->click();
      return d.result();
    };
    ASSERT_TRUE(chooser.Execute(true, false, true));
    // Only the first FileCount paths count as the choice; taking the smaller of the two sizes
    // keeps the slice inside Files.
    const auto n = std::min<std::size_t>(chooser.FileCount(), chooser.Files().size());
    EXPECT_EQ(std::vector<std::string>(chooser.Files().begin(), chooser.Files().begin() + n), c.Files);
  }
}

// A stop name ticked at the last visit is still ticked, and is what OK gives,
// when a playlist frame opens the chooser again.
TEST_F(FileChoosersTest, ATickedStopNameOutlivesTheVisit) {
  // The tick on rb[1] must survive the end of a run. SetFileName("") between visits clears only
  // the file, not the stop choice.
  TOpenSoundFile c;
  c.show();
  c.SetRootDir(tmp.Path());
  dialogs.OnExec = [&](QDialog&) {
    c.rb[1]->click();
    c.btnOk->click();
    // The result is read from the chooser after btnOk has closed it, so Accepted is returned.
    return c.result();
  };
  ASSERT_TRUE(c.Execute(true, false, true));
  ASSERT_EQ(c.FileCount(), 1);
  EXPECT_EQ(c.Files()[0], ":C");
  c.SetFileName("");  // as the frame starts every visit
  dialogs.OnExec = [&](QDialog&) {
    EXPECT_TRUE(c.rb[1]->isChecked());
    c.btnOk->click();
    return c.result();
  };
  ASSERT_TRUE(c.Execute(true, false, true));
  ASSERT_EQ(c.FileCount(), 1);
  EXPECT_EQ(c.Files()[0], ":C");
}

}  // namespace
