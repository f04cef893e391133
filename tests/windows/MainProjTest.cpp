// The main project window on the offscreen platform: the save question on
// every road that leaves the open project, the menu entries each option
// shows, deleting nodes, group names, the compile's folder question, and the
// working-folder change that cannot restart.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boards/ScriptService.h"
#include "controls/MessageBoxSink.h"
#include "controls/QtString.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/Project.h"
#include "model/Route.h"
#include "windows/MainProj.h"
#include "windows/RouteEditor.h"
#include "windows/WindowCalls.h"
#include "WindowTestSupport.h"

namespace {

// Q builds QStrings from UTF-8 literals. Cp converts a literal into the narrow encoding
// enc::FromUtf8 gives, which is how project names are compared.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }

const QString kSaveQuestion =
    Q("Изменения не сохранены! Вы хотите сохранить изменения перед продолжением?");

// Counts boxes whose text equals the given one exactly, so the same question shown twice counts 2.
int CountBoxes(const TFakeDialogService& dialogs, const QString& text) {
  int n = 0;
  for (const auto& box : dialogs.Boxes) n += box.Text == text;
  return n;
}

}  // namespace

class MainProjTest : public TWindowTest {
 protected:
  // Each test gets a fresh window. TearDown destroys it before the base class cleans up.
  void SetUp() override {
    TWindowTest::SetUp();
    window = std::make_unique<TfrmMainProj>();
  }
  void TearDown() override {
    window.reset();
    TWindowTest::TearDown();
  }
  // Gives the project a file, then changes it again.
  void SaveUnder(const std::string& name) {
    // The save dialog is answered with the file. Clearing ChosenFiles afterwards makes a later
    // save dialog count as cancelled, and clearing FileParams leaves only later dialogs recorded.
    dialogs.ChosenFiles = {Native(Work(name))};
    ASSERT_TRUE(window->SaveProjectAs());
    dialogs.ChosenFiles.clear();
    dialogs.FileParams.clear();
  }
  // ReadFile's result is ignored, so a file that is missing reads as "" and contains no "Changed".
  std::string FileText(const std::string& name) {
    std::string text;
    fsys::ReadFile(Work(name), text);
    return text;
  }
  TProjectGroup* Group(int i) { return window->Project().GetGroup(i); }
  // A route file of the working folder.
  std::string RouteFile(const std::string& name, const std::string& number = "1") {
    TRoute route;
    route.SetNumber(number);
    route.SetName("N");
    EXPECT_TRUE(route.SaveToFile(Work(name)));
    return Work(name);
  }
  std::vector<QString> TopTexts() const {
    std::vector<QString> texts;
    for (int i = 0; i < window->TreeView->topLevelItemCount(); ++i)
      texts.push_back(window->TreeView->topLevelItem(i)->text(0));
    return texts;
  }

  std::unique_ptr<TfrmMainProj> window;
};

// ---- the save question -----------------------------------------------------

enum class TLeave { Close, New, Open, FolderChange };

// Each case sets whether the project is modified, whether it already has a file, the answer to the
// save question, the save dialog's file, and the expected results: whether it saved and whether it
// left.
struct TSaveCase {
  const char* name;
  bool modified;
  bool hasFile;
  TMsgResult answer;
  const char* saveDialogFile;  // "" = the save dialog is cancelled
  bool saved;
  bool goesOn;
};

const TSaveCase kSaveCases[] = {
    {"not modified: no question", false, false, TMsgResult::Cancel, "", false, true},
    {"Yes with a file name saves and goes on", true, true, TMsgResult::Yes, "", true, true},
    {"Yes without a name asks for one", true, false, TMsgResult::Yes, "named.prj", true, true},
    {"Yes, save dialog cancelled: stays", true, false, TMsgResult::Yes, "", false, false},
    {"No goes on without saving", true, true, TMsgResult::No, "", false, true},
    {"Cancel stays", true, true, TMsgResult::Cancel, "", false, false},
};

// Every road is tried with every case, 24 runs, each on a fresh window with both project files
// deleted. The road counts as taken as follows. Close counts when close() returns true. New counts
// when the project is back to one group; the modified one has two. Open counts when one dialog had
// no default extension, which is the open dialog rather than the save dialog's "prj". A folder
// change counts when one new instance was started.
TEST_F(MainProjTest, SaveQuestionOnEveryRoadAway) {
  for (TLeave leave : {TLeave::Close, TLeave::New, TLeave::Open, TLeave::FolderChange})
    for (const TSaveCase& c : kSaveCases) {
      SCOPED_TRACE(testing::Message() << "road " << int(leave) << ": " << c.name);
      window = std::make_unique<TfrmMainProj>();
      window->show();
      dialogs.Boxes.clear();
      dialogs.FileParams.clear();
      fsys::DeleteFile(Work("project.prj"));
      fsys::DeleteFile(Work("named.prj"));
      if (c.hasFile) SaveUnder("project.prj");
      if (c.modified) window->AddGroupNode("Changed", false);
      dialogs.Answers = {c.answer};
      dialogs.ChosenFiles.clear();
      if (*c.saveDialogFile) dialogs.ChosenFiles = {Native(Work(c.saveDialogFile))};
      int starts = 0;
      // The start reports failure, so the folder change never ends this window, but each call is
      // counted.
      window->StartNewInstance = [&] {
        ++starts;
        return false;
      };
      fsys::ForceDirectories(tmp.File("Other"));
      dialogs.ChosenFolder = Native(tmp.File("Other"));

      bool wentOn = false;
      switch (leave) {
        case TLeave::Close:
          wentOn = window->close();
          break;
        case TLeave::New:
          window->actFileNew->trigger();
          wentOn = window->Project().GroupCount() == 1;
          break;
        case TLeave::Open: {
          window->actFileOpen->trigger();
          int opens = 0;
          for (const auto& p : dialogs.FileParams) opens += p.DefaultExt.isEmpty();
          wentOn = opens == 1;
          break;
        }
        case TLeave::FolderChange:
          window->actSetupWorkDir->trigger();
          wentOn = starts == 1;
          break;
      }
      EXPECT_EQ(CountBoxes(dialogs, kSaveQuestion), c.modified ? 1 : 0);
      EXPECT_EQ(wentOn, c.goesOn);
      // Without an earlier file the save can only have gone to named.prj, so that is the file
      // checked.
      const std::string file = c.hasFile ? "project.prj" : "named.prj";
      EXPECT_EQ(FileText(file).find("Changed") != std::string::npos, c.saved);
    }
}

// After New the file name is forgotten. Save then shows a save dialog with the "prj" extension,
// which is cancelled because no file is chosen, and old.prj keeps "Kept".
TEST_F(MainProjTest, NewProjectForgetsTheFileSoTheNextSaveAsksForOne) {
  SaveUnder("old.prj");
  window->AddGroupNode("Kept", false);
  window->actFileSave->trigger();
  ASSERT_NE(FileText("old.prj").find("Kept"), std::string::npos);
  dialogs.Answers = {TMsgResult::No};
  window->actFileNew->trigger();
  EXPECT_TRUE(window->FileName().empty());
  window->actFileSave->trigger();  // the save dialog is cancelled
  EXPECT_EQ(dialogs.FileParams.size(), 1u);
  EXPECT_EQ(dialogs.FileParams.back().DefaultExt, "prj");
  EXPECT_NE(FileText("old.prj").find("Kept"), std::string::npos);
}

// The missing file fails to open. The two groups, their tree nodes and the old file name stay, and
// a message reaches the sink.
TEST_F(MainProjTest, OpenThatFailsKeepsTheProjectAndItsFile) {
  SaveUnder("good.prj");
  window->AddGroupNode("Mine", false);
  dialogs.Answers = {TMsgResult::No};
  dialogs.ChosenFiles = {Native(Work("missing.prj"))};
  window->actFileOpen->trigger();
  EXPECT_EQ(window->FileName(), Work("good.prj"));
  EXPECT_EQ(window->Project().GroupCount(), 2);
  EXPECT_EQ(window->TreeView->topLevelItemCount(), 2);
  EXPECT_FALSE(sink.Messages.empty());  // the user was told
}

TEST_F(MainProjTest, OpenWithARouteThatCannotBeReadKeepsTheProject) {
  RouteFile("good.bus");
  std::string whole;
  ASSERT_TRUE(fsys::ReadFile(Work("good.bus"), whole));
  // The three broken versions are: text that is not XML, XML with another root, and the saved
  // route cut at half its length.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not XML", "not a route"},
      {"no route root", "<?xml version=\"1.0\"?><Other/>"},
      {"cut short", whole.substr(0, whole.size() / 2)},
  };
  SaveUnder("mine.prj");
  window->AddGroupNode("Mine", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.Write("WorkDir/broken.bus", c.bytes);
    // A project file is a group-name line followed by "- " lines with routes relative to the
    // working folder, all ending in CRLF.
    tmp.Write("WorkDir/other.prj", "Other\r\n- .\\good.bus\r\n- .\\broken.bus\r\n");
    sink.Messages.clear();
    dialogs.Answers = {TMsgResult::No};
    dialogs.ChosenFiles = {Native(Work("other.prj"))};
    window->actFileOpen->trigger();
    EXPECT_EQ(window->FileName(), Work("mine.prj"));
    EXPECT_TRUE(window->Project().Modified);
    ASSERT_EQ(window->Project().GroupCount(), 2);
    EXPECT_EQ(Group(1)->Name(), "Mine");
    EXPECT_EQ(TopTexts(), (std::vector<QString>{Q("Группа 1"), Q("Mine")}));  // sorted as in Russian
    // The route reader's reason, then the project's refusal naming the route.
    ASSERT_EQ(sink.Messages.size(), 2u);
    // The second message, the project's refusal, names the route that failed.
    EXPECT_NE(sink.Messages[1].Text.find(errtext::ShownPath(Work("broken.bus"))), std::string::npos);
  }
}

// A file chosen as a project that holds what no project text holds, or one
// of the program's XML files, is not read as one: the user is told which
// file it was, and the open project stays with its file. An empty project
// the program saved still opens.
TEST_F(MainProjTest, AFileThatIsNoProjectIsRefusedAndTheOpenProjectStays) {
  // The start of an MP3 file: its tag, then a frame of silence.
  static const char kSound[] = "ID3\x03\0\0\0\0\x01\x0ATIT2\0\0\0\x05\0\0\0Song\r\n\xFF\xFB\x90\x64";
  const struct {
    const char* name;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"a sound renamed", std::string(kSound, sizeof kSound - 1) + std::string(400, '\0'), false},
      {"control characters in a text", "Group\r\n\x1B[1mbold\x1B[0m\r\n", false},
      {"a route", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Route number=\"7\" version=\"2\">\n"
                  "\t<Passages/>\n</Route>\n", false},
      {"the stop program, an element first", "<TabloScripts><FontsList><Font Name=\"A\"/></FontsList></TabloScripts>",
       false},
      {"an empty project the program saved", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window = std::make_unique<TfrmMainProj>();
    window->show();
    // For the case that opens, other.prj is written by the program itself from the new project
    // before "Mine" is added.
    if (c.opens) SaveUnder("other.prj");  // the new project: one group, nothing else
    else tmp.Write("WorkDir/other.prj", c.bytes);
    const std::string otherBytes = FileText("other.prj");
    SaveUnder("mine.prj");
    window->AddGroupNode("Mine", false);
    const std::string mineBytes = FileText("mine.prj");
    sink.Messages.clear();
    dialogs.Answers = {TMsgResult::No};  // the save question: not saved
    dialogs.ChosenFiles = {Native(Work("other.prj"))};
    window->actFileOpen->trigger();
    if (c.opens) {
      EXPECT_EQ(window->FileName(), Work("other.prj"));
      EXPECT_EQ(TopTexts(), std::vector<QString>{Q("Группа 1")});
      EXPECT_TRUE(sink.Messages.empty());
    } else {
      EXPECT_EQ(window->FileName(), Work("mine.prj"));
      EXPECT_TRUE(window->Project().Modified);
      EXPECT_EQ(TopTexts(), (std::vector<QString>{Q("Группа 1"), Q("Mine")}));
      ASSERT_EQ(sink.Messages.size(), 1u);
      EXPECT_NE(sink.Messages[0].Text.find(errtext::ShownPath(Work("other.prj"))), std::string::npos)
          << enc::ToUtf8(sink.Messages[0].Text);
    }
    // Neither refusing nor opening rewrites either file: both keep their bytes.
    EXPECT_EQ(FileText("other.prj"), otherBytes);
    EXPECT_EQ(FileText("mine.prj"), mineBytes);
  }
}

// The route editor opened on a route of the project: the project is changed
// only when the route's number or name is, and a route only looked at leaves
// nothing to save, the project file as it was.
TEST_F(MainProjTest, ARouteOnlyLookedAtInTheRouteEditorLeavesTheProjectUnchanged) {
  const struct {
    const char* name;
    const char* newNumber;  // saved in the route editor; nullptr: only looked at
    std::vector<QString> routes;  // the group's route nodes after
  } cases[] = {
      {"only looked at", nullptr, {Q("   1-N"), Q("   2-N")}},
      {"a new number saved", "7", {Q("   2-N"), Q("   7-N")}},
  };
  // The real route editor is plugged into WindowCalls so actPrjEditBus can open it. WindowCalls is
  // reset at the end.
  WindowCalls().EditRouteFile = [](QWidget* parent, const std::string& fileName) {
    ::EditRouteFile(parent, fileName);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window = std::make_unique<TfrmMainProj>();
    window->show();
    QTreeWidgetItem* groupNode = window->TreeView->topLevelItem(0);
    window->AddRouteNode(groupNode, RouteFile("r1.bus", "1"));
    window->AddRouteNode(groupNode, RouteFile("r2.bus", "2"));
    SaveUnder("routes.prj");
    const std::string saved = FileText("routes.prj");
    ASSERT_FALSE(window->Project().Modified);

    int editors = 0;
    // Only the route editor is counted; any other modal dialog is rejected. Saving a new number
    // and then exiting runs the editor's own close path.
    dialogs.OnExec = [&](QDialog& d) -> int {
      auto* editor = qobject_cast<TfrmMain*>(&d);
      if (!editor) return QDialog::Rejected;
      ++editors;
      if (c.newNumber) {
        editor->Route()->SetNumber(c.newNumber);
        editor->actFileSave->trigger();
      }
      editor->show();
      editor->actFileExit->trigger();
      return editor->result();
    };
    // The first route node, for r1.bus, is made current so the edit action opens that route.
    window->TreeView->setCurrentItem(groupNode->child(0));
    ASSERT_EQ(TfrmMainProj::NodeItem(groupNode->child(0))->FileName, Work("r1.bus"));
    dialogs.Boxes.clear();
    window->actPrjEditBus->trigger();
    dialogs.OnExec = nullptr;
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(dialogs.Boxes.empty());

    std::vector<QString> routes;
    for (int i = 0; i < groupNode->childCount(); ++i) routes.push_back(groupNode->child(i)->text(0));
    // The group's routes are ordered by number, so 7-N moves after 2-N. The current item follows
    // the edited node to its new place.
    EXPECT_EQ(routes, c.routes);
    EXPECT_EQ(window->Project().Modified, c.newNumber != nullptr);
    EXPECT_EQ(window->TreeView->currentItem()->text(0), Q(c.newNumber ? "   7-N" : "   1-N"));

    // Closing the program asks to save only what changed; saved, the routes
    // are listed in their new order.
    dialogs.Answers = {TMsgResult::Yes};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(CountBoxes(dialogs, kSaveQuestion), c.newNumber ? 1 : 0);
    // The saved project lists r2.bus before r1.bus, in the new order of the group.
    if (c.newNumber)
      EXPECT_EQ(FileText("routes.prj"), "Группа 1\r\n- .\\r2.bus\r\n- .\\r1.bus\r\n"_cp);
    else
      EXPECT_EQ(FileText("routes.prj"), saved);
  }
  WindowCalls() = {};
}

// What the user reads when a project's route is missing or broken: boxes
// in Russian, the file's name aside, whatever the process's language.
TEST_F(MainProjTest, ARouteMissingOrBrokenIsToldInRussian) {
  // TMessageBoxSink turns the core's messages into boxes that the dialog service records. The sink
  // that was there before is put back at the end.
  TMessageBoxSink boxes;  // the core's messages as the windows show them
  IMessageSink* const recording = SetMessageSink(&boxes);
  tmp.Write("WorkDir/broken.bus", "<?xml version=\"1.0\"?><Other/>");
  const QString missing = ToQString(errtext::ShownPath(Work("missing.bus")));
  const QString broken = ToQString(errtext::ShownPath(Work("broken.bus")));
  const struct {
    const char* name;
    const char* route;
    QString caption, text;  // of the first box
    QString path;
  } cases[] = {
      {"missing", "missing.bus", Q("Ошибка"), ToQString(TProject::MissingRouteQuestion(Work("missing.bus"))), missing},
      {"broken", "broken.bus", Q("Ошибка"),
       Q("Файл маршрута \"") + broken + Q("\" неверен или повреждён"), broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The project names one route, missing or broken, and each pass rewrites it before opening.
    tmp.Write("WorkDir/p.prj", std::string("G\r\n- .\\") + c.route + "\r\n");
    dialogs.Boxes.clear();
    dialogs.Answers = {TMsgResult::Ok};
    dialogs.ChosenFiles = {Native(Work("p.prj"))};
    window->actFileOpen->trigger();
    ASSERT_FALSE(dialogs.Boxes.empty());
    EXPECT_EQ(dialogs.Boxes[0].Caption, c.caption);
    EXPECT_EQ(dialogs.Boxes[0].Text, c.text);
    // No word of another language in any of them.
    for (const auto& box : dialogs.Boxes) {
      // The file paths may hold Latin letters, so they are removed before the check that no Latin
      // letter remains.
      QString words = box.Caption + u' ' + box.Text;
      words.remove(c.path).remove(ToQString(errtext::ShownPath(Work("p.prj"))));
      EXPECT_FALSE(words.contains(QRegularExpression("[A-Za-z]"))) << words.toStdString();
    }
  }
  SetMessageSink(recording);
}

TEST_F(MainProjTest, AddingOrReloadingARouteThatCannotBeReadChangesNothing) {
  // A readable route with number 7 gives the group one item.
  window->AddRouteNode(window->TreeView->topLevelItem(0), RouteFile("r.bus", "7"));
  ASSERT_EQ(Group(0)->ItemCount(), 1);
  tmp.Write("WorkDir/broken.bus", "not a route");
  // The unreadable file is not added, so the group still has one item.
  window->AddRouteNode(window->TreeView->topLevelItem(0), Work("broken.bus"));
  EXPECT_EQ(Group(0)->ItemCount(), 1);
  // The route was spoilt since it was added: its node stays as it was.
  tmp.Write("WorkDir/r.bus", "not a route");
  // Reloading from the spoilt file keeps the item's caption and its single tree node as they were.
  window->ReloadRouteNode(window->TreeView->topLevelItem(0)->child(0));
  ASSERT_EQ(Group(0)->ItemCount(), 1);
  EXPECT_EQ(Group(0)->GetItem(0)->Caption, "   7-N");
  ASSERT_EQ(window->TreeView->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(window->TreeView->topLevelItem(0)->child(0)->text(0), Q("   7-N"));
}

TEST_F(MainProjTest, GroupNamesOfAnOpenedProjectAreShownWhole) {
  RouteFile("r.bus");
  const std::string longName = Cp("Очень длинное имя группы маршрутов");
  tmp.Write("WorkDir/long.prj", longName + "\r\n- .\\r.bus\r\n");
  dialogs.ChosenFiles = {Native(Work("long.prj"))};
  window->actFileOpen->trigger();
  ASSERT_EQ(window->Project().GroupCount(), 1);
  EXPECT_EQ(Group(0)->Name(), longName);
  // A group name read from a file keeps its full length, unlike a name typed into the tree.
  EXPECT_EQ(TopTexts(), std::vector<QString>{Q("Очень длинное имя группы маршрутов")});
  // Deleting a route rebuilds the tree: still whole, and saved whole.
  window->TreeView->clearSelection();
  window->TreeView->topLevelItem(0)->child(0)->setSelected(true);
  window->actPrjDelBus->trigger();
  EXPECT_EQ(TopTexts(), std::vector<QString>{Q("Очень длинное имя группы маршрутов")});
  window->actFileSave->trigger();
  // Once its only route is deleted, the group is saved as its name line alone.
  EXPECT_EQ(FileText("long.prj"), longName + "\r\n");
}

// ---- menu entries by option ------------------------------------------------

struct TOptionCase {
  int device;
  bool calendar, video, display;
};

TEST_F(MainProjTest, MenuEntriesFollowTheOptions) {
  const TOptionCase cases[] = {
      {2, false, false, false}, {2, true, true, true}, {3, false, false, true},
      {31, true, false, false}, {32, false, true, false},
  };
  for (const TOptionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device);
    // The device and option globals are set before the window is built, which decides what its
    // menus show.
    Device = static_cast<std::uint8_t>(c.device);
    UseCalendar = c.calendar;
    UseVideo = c.video;
    UseDisplay = c.display;
    TfrmMainProj w;
    EXPECT_EQ(w.miCalendar->isVisible(), c.calendar);
    EXPECT_EQ(w.miSetupVideoDir->isVisible(), c.video);
    EXPECT_EQ(w.miSetupImagesDir->isVisible(), c.video);
    EXPECT_EQ(w.miMessages->isVisible(), c.display);
    // The sound-messages entry shows for every device in the table but 2.
    EXPECT_EQ(w.actSoundMessages->isVisible(), c.device != 2);
  }
}

TEST_F(MainProjTest, ActionsOfWindowsNotPluggedInAreDisabled) {
  // Actions whose WindowCalls entries are empty start disabled. UpdateActions rereads them once
  // entries are set.
  EXPECT_FALSE(window->actPrjNewBus->isEnabled());
  EXPECT_FALSE(window->actPrjEditBus->isEnabled());
  EXPECT_FALSE(window->actBSDB->isEnabled());
  WindowCalls().EditRouteFile = [](QWidget*, const std::string&) {};
  WindowCalls().ShowStopDatabase = [](QWidget*) {};
  window->UpdateActions();
  EXPECT_TRUE(window->actPrjEditBus->isEnabled());
  EXPECT_TRUE(window->actBSDB->isEnabled());
  WindowCalls() = {};
}

TEST_F(MainProjTest, ShortcutsAndCaption) {
  EXPECT_EQ(window->actFileNew->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(window->actFileOpen->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(window->actFileSave->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_TRUE(window->windowTitle().startsWith(Q("Редактор маршрутов v")));
}

// ---- the look and the keyboard ------------------------------------------------

TEST_F(MainProjTest, TheCompileHasAPictureOfItsOwn) {
  // At both 16 and 24 pixels the compile icon must render at exactly that size and differ from the
  // image of every other toolbar action except separators.
  const QList<QAction*> bar = window->ToolBar2->actions();
  for (int size : {16, 24}) {
    const QImage compile = window->actCompile->icon().pixmap(size).toImage();
    ASSERT_FALSE(compile.isNull());
    EXPECT_EQ(compile.size(), QSize(size, size));
    for (QAction* other : bar) {
      if (other == window->actCompile || other->isSeparator()) continue;
      EXPECT_NE(other->icon().pixmap(size).toImage(), compile) << other->objectName().toStdString();
    }
  }
}

TEST_F(MainProjTest, TheToolBarIsNamedAndCannotBeHiddenFromItsContextMenu) {
  window->show();
  EXPECT_EQ(window->ToolBar2->windowTitle(), Q("Панель инструментов"));
  // createPopupMenu may return null or an empty menu; either way the bar cannot be hidden from it.
  std::unique_ptr<QMenu> menu(window->createPopupMenu());
  EXPECT_TRUE(!menu || menu->isEmpty());
  // A right click on the bar opens nothing.
  const QPoint at = window->ToolBar2->rect().center();
  // A right click on the bar, sent as a context-menu event, must open no popup and leave the bar
  // shown.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, window->ToolBar2->mapToGlobal(at));
  QApplication::sendEvent(window->ToolBar2, &click);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(window->ToolBar2->isVisible());
}

TEST_F(MainProjTest, MenusOpenWithAltAndTheirLetter) {
  window->show();
  window->activateWindow();
  // Alt shortcuts reach menus only in the active window, so the test waits for activation first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const struct {
    char16_t letter;
    QMenu* TfrmMainProj::*menu;
    const char* caption;
  } cases[] = {
      {u'Ф', &TfrmMainProj::miFile, "Файл"},
      {u'П', &TfrmMainProj::miProject, "Проект"},
      {u'Н', &TfrmMainProj::miSetup, "Настройки"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    QMenu* menu = window.get()->*c.menu;
    // The caption shown is the text without the mark of its letter.
    EXPECT_EQ(menu->title().remove(u'&'), Q(c.caption));
    // The title marks its letter with "&", and the key sequence that mnemonic derives from it must
    // be Alt plus that letter.
    EXPECT_EQ(QKeySequence::mnemonic(menu->title()), QKeySequence(Qt::ALT | Qt::Key(c.letter)));
    for (QTest::KeyAction action : {QTest::Press, QTest::Release})
      QTest::sendKeyEvent(action, window.get(), Qt::Key(c.letter), QString(QChar(c.letter)),
                          Qt::AltModifier);
    EXPECT_TRUE(menu->isVisible());
    // The menu is hidden again so the next letter starts with no menu open.
    menu->hide();
  }
}

TEST_F(MainProjTest, FitsAScreenOf1366x720) {
  window->show();
  const QSize screen(1366, 720);
  // The window's size, its minimum size hint and its minimum size must all fit within 1366 by 720.
  for (const QSize size : {window->size(), window->minimumSizeHint(), window->minimumSize()}) {
    EXPECT_LE(size.width(), screen.width());
    EXPECT_LE(size.height(), screen.height());
  }
  // Made as small as it goes, every menu title and tool button is still there.
  window->resize(window->minimumSizeHint());
  // Events are processed so the toolbar is laid out again at the smaller size before its buttons
  // are checked.
  QCoreApplication::processEvents();
  for (QAction* a : window->ToolBar2->actions())
    if (!a->isSeparator()) {
      QWidget* button = window->ToolBar2->widgetForAction(a);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
    }
}

// ---- the tree ----------------------------------------------------------------

TEST_F(MainProjTest, DeletingTakesTheFirstHundredSelectedNodes) {
  // The 150 items are added to the model directly and shown by RebuildTree.
  for (int i = 0; i < 150; ++i)
    Group(0)->AddItem(std::make_unique<TProjectItem>("\\r" + std::to_string(i) + ".bus",
                                                     std::to_string(i), "N"));
  window->RebuildTree();
  QTreeWidgetItem* groupNode = window->TreeView->topLevelItem(0);
  ASSERT_EQ(groupNode->childCount(), 150);
  window->TreeView->clearSelection();
  std::vector<TProjectItem*> selected;
  for (int i = 0; i < 150; ++i) {
    groupNode->child(i)->setSelected(true);
    selected.push_back(TfrmMainProj::NodeItem(groupNode->child(i)));
  }
  std::vector<std::string> kept;
  for (int i = 100; i < 150; ++i) kept.push_back(selected[i]->FileName);
  // Only the first 100 selected nodes, in tree order, are deleted: 150 − 100 leaves the 50
  // numbered 100 to 149.
  window->actPrjDelBus->trigger();
  EXPECT_TRUE(dialogs.Boxes.empty());  // routes only: no question
  ASSERT_EQ(Group(0)->ItemCount(), 50);
  for (const std::string& file : kept) EXPECT_TRUE(Group(0)->ContainsFile(file)) << file;
  EXPECT_EQ(window->TreeView->topLevelItem(0)->childCount(), 50);
}

TEST_F(MainProjTest, DeletingEveryNodeLeavesTheFirstGroup) {
  window->AddGroupNode("Second", false);
  Group(1)->AddItem(std::make_unique<TProjectItem>("\\a.bus", "1", "A"));
  window->RebuildTree();
  // Select all takes in the group nodes too, so deleting asks for confirmation, and No deletes
  // nothing.
  window->TreeView->selectAll();
  dialogs.Answers = {TMsgResult::No};
  window->actPrjDelBus->trigger();
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, Q("Подтверждение"));
  EXPECT_EQ(dialogs.Boxes[0].Text, Q("Вы действительно хотите удалить группу?"));
  EXPECT_EQ(window->Project().GroupCount(), 2);

  window->TreeView->selectAll();
  dialogs.Answers = {TMsgResult::Yes};
  // Deleting every node still leaves one group, with the default name "Группа 1".
  window->actPrjDelBus->trigger();
  ASSERT_EQ(window->Project().GroupCount(), 1);
  EXPECT_EQ(Group(0)->Name(), Cp("Группа 1"));
  ASSERT_EQ(window->TreeView->topLevelItemCount(), 1);
  EXPECT_EQ(window->TreeView->topLevelItem(0)->text(0), Q("Группа 1"));
}

TEST_F(MainProjTest, GroupNamesAreCutToSixteenAndRoutesCannotBeRenamed) {
  QTreeWidgetItem* node = window->TreeView->topLevelItem(0);
  // Editing a group node's text is written to the model cut to 16 characters: "Очень", space,
  // "длинное", space and "им" make 5 + 1 + 7 + 1 + 2 = 16.
  node->setText(0, Q("Очень длинное имя группы маршрутов"));
  EXPECT_EQ(Group(0)->Name(), Cp("Очень длинное им"));
  EXPECT_EQ(node->text(0), Q("Очень длинное им"));
  window->AddRouteNode(node, RouteFile("x.bus"));
  EXPECT_FALSE(node->child(0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(node->flags() & Qt::ItemIsEditable);
}

TEST_F(MainProjTest, RoutesAddedOnceEachIntoTheSelectedGroup) {
  for (const char* name : {"a.bus", "b.bus", "c.bus"}) RouteFile(name);
  window->AddGroupNode("B", false);  // selected
  // a.bus is chosen twice but added once. The routes go to group B, which adding it left selected,
  // and the first group stays empty.
  dialogs.ChosenFiles = {Native(Work("a.bus")), Native(Work("b.bus")), Native(Work("a.bus"))};
  window->actPrjAddBus->trigger();
  EXPECT_EQ(Group(0)->ItemCount(), 0);
  EXPECT_EQ(Group(1)->ItemCount(), 2);
  // A route node selected adds to its group.
  dialogs.ChosenFiles = {Native(Work("c.bus"))};
  window->actPrjAddBus->trigger();
  EXPECT_EQ(Group(1)->ItemCount(), 3);
  EXPECT_EQ(dialogs.FileParams.back().Filter, Q("Файлы маршрутов (*.bus)|*.bus"));
}

// ---- the compile's folder ------------------------------------------------------

TEST_F(MainProjTest, CompileAsksAboutAFolderThatIsNotEmpty) {
  // Each case sets whether the folder holds a sub-folder, whether the folder chooser is cancelled,
  // the answer to the question, and the expected question and compile.
  struct TCase {
    const char* name;
    bool subFolder;
    bool chooserCancelled;
    TMsgResult answer;
    bool asked;
    bool compiles;
  };
  const TCase cases[] = {
      {"empty folder: no question", false, false, TMsgResult::No, false, true},
      {"only a sub-folder: asks, No", true, false, TMsgResult::No, true, false},
      {"only a sub-folder: asks, Yes", true, false, TMsgResult::Yes, true, true},
      {"chooser cancelled", false, true, TMsgResult::Yes, false, false},
  };
  // The compile's lists go to the program folder, the current one.
  const TCurrentDir programFolder(tmp.Native());
  // The compile reads its start folder from the script service, so it is pointed at the temporary
  // folder.
  ScriptService().StartDir = tmp.Path();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, out0 to out3, so nothing left from an earlier case makes a
    // folder non-empty.
    const std::string out = tmp.File("out" + std::to_string(n++));
    fsys::ForceDirectories(out);
    // A folder that holds only a sub-folder already counts as not empty and brings the
    // confirmation question.
    if (c.subFolder) fsys::ForceDirectories(fsys::Join(out, "sub"));
    const std::string before = ::Setup->OutDir;
    dialogs.Boxes.clear();
    dialogs.ChosenFolder = c.chooserCancelled ? QString() : Native(out);
    dialogs.Answers = {c.answer};
    window->actCompile->trigger();
    int questions = 0;
    for (const auto& box : dialogs.Boxes) questions += box.Caption == Q("Подтверждение");
    EXPECT_EQ(questions, c.asked ? 1 : 0);
    // OutDir becomes the chosen folder only when the compile goes on; otherwise the earlier value
    // stays.
    EXPECT_EQ(::Setup->OutDir == out, c.compiles) << ::Setup->OutDir;
    if (!c.compiles) {
      EXPECT_EQ(::Setup->OutDir, before);
    }
    // The progress bars are hidden at the end of every case, whether it compiled, was refused or
    // was cancelled.
    EXPECT_TRUE(window->prTotal->isHidden());
    EXPECT_TRUE(window->prBus->isHidden());
  }
}

TEST_F(MainProjTest, ARefusedCompileIsShownAndTheBarsHidden) {
  window->show();
  dialogs.ChosenFolder = Native(Work());  // the working folder itself is refused
  window->actCompile->trigger();
  bool error = false;
  for (const auto& box : dialogs.Boxes) error |= box.Kind == TMsgKind::Error;
  EXPECT_TRUE(error);
  EXPECT_TRUE(window->prTotal->isHidden());
  EXPECT_TRUE(window->prBus->isHidden());
}

// The working folder and its sound folder are refused as soon as they are
// chosen for a compile: no question about what they hold comes first, and
// the output folder kept in the settings stays the previous one.
TEST_F(MainProjTest, ARefusedOutputFolderIsRefusedBeforeTheQuestionAndNotKept) {
  fsys::ForceDirectories(Work("Sounds"));
  tmp.Write("WorkDir/Sounds/a.mp3", "ID3");
  const std::string previous = tmp.File("previous");
  fsys::ForceDirectories(previous);
  // A valid earlier output folder is stored first, so keeping or replacing it can be checked.
  ASSERT_TRUE(::Setup->SetOutDir(previous));
  const struct {
    const char* name;
    std::string folder;
  } cases[] = {
      {"the working folder", Work()},
      {"its sound folder", Work("Sounds")},
  };
  window->show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Boxes.clear();
    dialogs.ChosenFolder = Native(c.folder);
    // Answers are queued in case a question came, but a refused folder is turned down before any
    // question.
    dialogs.Answers = {TMsgResult::Yes, TMsgResult::Ok};  // were it asked: use it
    window->actCompile->trigger();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains(ToQString(errtext::ShownPath(c.folder))))
        << dialogs.Boxes[0].Text.toStdString();
    EXPECT_EQ(::Setup->OutDir, previous);
    // Read back from the settings' files: the next compile offers the
    // previous folder.
    TSetup reread(tmp.Path());
    EXPECT_EQ(reread.OutDir, previous);
    // No KAVROSYS folder is made in the refused folder.
    EXPECT_FALSE(fsys::DirectoryExists(fsys::Join(c.folder, "KAVROSYS")));
  }
}

// ---- the working folder ------------------------------------------------------

TEST_F(MainProjTest, FolderChangeThatCannotRestartKeepsTheOldFolder) {
  window->show();
  const std::string old = ::Setup->WorkDir;
  fsys::ForceDirectories(tmp.File("Other"));
  dialogs.ChosenFolder = Native(tmp.File("Other"));
  // Starting the new instance fails, so the folder is not switched: the old working folder stays,
  // the window stays open and an error box is shown.
  window->StartNewInstance = [] { return false; };
  window->actSetupWorkDir->trigger();
  EXPECT_EQ(::Setup->WorkDir, old);
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);

  // Started: this instance ends without asking about the project again.
  window->AddGroupNode("Unsaved", false);
  dialogs.Boxes.clear();
  dialogs.Answers = {TMsgResult::No};
  // With a successful start the working folder changes and the window closes. Exactly one box is
  // shown, the save question answered No, so closing does not ask again.
  window->StartNewInstance = [] { return true; };
  window->actSetupWorkDir->trigger();
  EXPECT_EQ(::Setup->WorkDir, tmp.File("Other"));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(dialogs.Boxes.size(), 1u);
}
