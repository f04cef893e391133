// The whole program on the offscreen platform, through the start-up the
// program itself runs, on a copy of the sample program folder: open the
// sample project, edit a route and add a stop from the stop database (the
// test stands in for the route editor, which the main window reaches through
// its plugged-in call), generate every route's board scripts, save, compile
// into an empty folder, read back what was saved and compiled, compile again
// (only the system folder, the slides' archive and "data.nfo" are written
// again), and close without a save question. The dialog service's fake answers every box.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/RouteEditing.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/MainProj.h"
#include "windows/StartUp.h"
#include "windows/WindowCalls.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }
QString Native(const std::string& programPath) {
  return QString::fromStdString(fsys::NativePath(programPath).string());
}

std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample program folder with stand-in sounds where the speech script
// would put spoken ones (their bytes do not matter here).
void MakeSample(const fs::path& to) {
  fs::copy(SourceDir() / "examples" / "program", to, fs::copy_options::recursive);
  const fs::path sounds = to / "WorkDir" / "Sounds";
  std::ifstream list(sounds / "sounds.txt");
  std::string line;
  while (std::getline(list, line)) {
    const std::string stem = line.substr(0, line.find('|'));
    if (!stem.empty()) std::ofstream(sounds / (stem + ".mp3"), std::ios::binary) << "ID3 " << stem;
  }
}

using TTimes = std::map<std::string, fs::file_time_type>;
TTimes Times(const fs::path& root) {
  TTimes times;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) times[fs::relative(e.path(), root).generic_string()] = e.last_write_time();
  return times;
}

// The 32-byte records of a group or route list.
std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) records.push_back(bytes.substr(at, 32));
  return records;
}

}  // namespace

TEST(EndToEndTest, OpenEditGenerateSaveCompileAndCloseTheSample) {
  setenv("RE_AUDIO_SINK", "fakesink", 1);
  TTempDir tmp;
  const fs::path progNative = tmp.Native() / "program";
  MakeSample(progNative);
  // Cache mode (with video and messages), in which a compile writes only
  // what changed.
  {
    std::string ini = ReadNative(progNative / "Tablo.ini");
    const std::size_t at = ini.find("UseDisplay=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 12, "UseDisplay=1");
    std::ofstream(progNative / "Tablo.ini", std::ios::binary) << ini;
    // The settings' default video and image folders.
    fs::create_directories(progNative / "Video");
    fs::create_directories(progNative / "Images");
  }
  const fs::path outNative = tmp.Native() / "out";
  fs::create_directories(outNative);
  TCurrentDir current(progNative);
  TFakeDialogService dialogs;

  TProgram program;
  TfrmMainProj& window = *program.frmMainProj();
  window.show();
  const std::string work = ::Setup->WorkDir;
  ASSERT_EQ(work, fsys::Join(fsys::ProgramPath(progNative), "WorkDir"));
  ASSERT_GT(BusStopsDB->Count(), 0);

  // Open the sample project.
  dialogs.ChosenFiles = {Native(fsys::Join(work, "Sample.prj"))};
  window.actFileOpen->trigger();
  ASSERT_EQ(window.FileName(), fsys::Join(work, "Sample.prj"));
  ASSERT_EQ(window.Project().GroupCount(), 2);
  QTreeWidgetItem* cityNode = window.TreeView->topLevelItem(0);
  ASSERT_EQ(cityNode->text(0), QString::fromUtf8("Городские"));
  ASSERT_EQ(cityNode->childCount(), 2);

  // Edit a route: a new name and the database's first stop at the end of
  // passage 0, as the route editor would save it.
  const TBusStopDescriptionPtr added = BusStopsDB->GetItem(0);
  std::string editedFile;
  WindowCalls().EditRouteFile = [&](QWidget*, const std::string& fileName) {
    editedFile = fileName;
    auto route = TRoute::CreateFromFile(fileName, BusStopsDB.get());
    ASSERT_TRUE(route);
    route->SetName(Cp("Изменённый"));
    ASSERT_TRUE(AddRouteStop(*route, 0, route->GetPassage(0).Count(), added).has_value());
    ASSERT_TRUE(route->SaveToFile(fileName));
  };
  window.UpdateActions();
  window.TreeView->setCurrentItem(cityNode->child(0));
  window.actPrjEditBus->trigger();
  ASSERT_FALSE(editedFile.empty());
  bool renamed = false;
  for (int i = 0; i < cityNode->childCount(); ++i)
    renamed |= cityNode->child(i)->text(0).endsWith(QString::fromUtf8("-Изменённый"));
  EXPECT_TRUE(renamed);

  // Generate every route's scripts.
  dialogs.Answers = {TMsgResult::Yes};
  window.actScriptsExecute->trigger();
  EXPECT_TRUE(window.prTotal->isHidden());

  // Save (a change first, so there is something to save).
  window.AddGroupNode("Extra", false);
  window.actFileSave->trigger();
  EXPECT_FALSE(window.Project().Modified);

  // Compile into an empty folder: no question.
  dialogs.Boxes.clear();
  dialogs.ChosenFolder = QString::fromStdString(outNative.string());
  window.actCompile->trigger();
  for (const auto& box : dialogs.Boxes)
    ADD_FAILURE() << "box: " << box.Caption.toStdString() << ": " << box.Text.toStdString();
  EXPECT_TRUE(window.prTotal->isHidden());
  EXPECT_TRUE(window.prBus->isHidden());

  // The saved project and route, read back.
  auto project = TProject::CreateFromFile(fsys::Join(work, "Sample.prj"), work);
  ASSERT_TRUE(project);
  ASSERT_EQ(project->GroupCount(), 3);
  EXPECT_EQ(project->GetGroup(2)->Name(), "Extra");
  EXPECT_EQ(project->GetGroup(0)->ItemCount() + project->GetGroup(1)->ItemCount(), 3);
  auto route = TRoute::CreateFromFile(editedFile, BusStopsDB.get());
  ASSERT_TRUE(route);
  EXPECT_EQ(route->GetName(), Cp("Изменённый"));
  const TPassage& passage = route->GetPassage(0);
  ASSERT_GT(passage.Count(), 1);
  EXPECT_EQ(passage.GetBusStopName(passage.Count() - 1), added->GetName(0));
  EXPECT_FALSE(passage.GetBusStopScript(passage.Count() - 1).empty());

  // The compiled tree: a record per group, one per route of the group, the
  // edited route's name in its group's list and the added stop's name in the
  // route's events.
  const std::vector<std::string> groups = Records(ReadNative(outNative / "KAVROSYS" / "Groups.inf"));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].substr(0, 3), "001");
  EXPECT_NE(groups[0].find(Cp("Городские")), std::string::npos);
  const std::vector<std::string> cityRoutes = Records(ReadNative(outNative / "001" / "Routes.inf"));
  ASSERT_EQ(cityRoutes.size(), 2u);
  bool listed = false;
  for (const std::string& r : cityRoutes) listed |= r.find(Cp("Изменённый")) != std::string::npos;
  EXPECT_TRUE(listed);
  bool stopShown = false;
  for (const auto& e : fs::recursive_directory_iterator(outNative / "001"))
    if (e.path().extension() == ".evt")
      stopShown |= ReadNative(e.path()).find(added->GetName(0)) != std::string::npos;
  EXPECT_TRUE(stopShown);
  EXPECT_TRUE(fs::exists(outNative / "data.nfo"));
  EXPECT_TRUE(fs::exists(outNative / "Sounds"));

  // Compile again: no route file or sound written again. The system folder
  // and the slides' archive are packed anew, and "data.nfo" carries the
  // time of the compile.
  const TTimes first = Times(outNative);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dialogs.Answers = {TMsgResult::Yes};  // the folder is not empty now
  window.actCompile->trigger();
  for (const auto& [file, time] : Times(outNative))
    if (!first.count(file) || first.at(file) != time) {
      EXPECT_TRUE(file.rfind("KAVROSYS", 0) == 0 || file == "data.nfo" || file == "Images.itr")
          << file;
    }

  // Close: everything is saved, so no question.
  dialogs.Boxes.clear();
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(dialogs.Boxes.empty());
  WindowCalls() = {};
  BusStopsDB.reset();
  ::Setup.reset();
}
