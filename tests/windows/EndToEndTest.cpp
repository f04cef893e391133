// The whole program on the offscreen platform, through the start-up the
// program itself runs, on a copy of the sample program folder: open the
// sample project, edit a route in the route editor that the main window
// opens (a new name in the route parameters, a stop picked in the stop
// database window, the board scripts generated, the route saved), save the
// project, compile into an empty folder, read back what was saved and what
// was compiled (the latter with the readers of the device's files), compile
// again (only the system folder and "data.nfo" are written again), and close
// without a save question. The dialog service's fake answers every box and
// plays the user in every modal window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/compiled/DeviceFiles.h"
#include "support/qt/FakeDialogService.h"
#include "windows/BusNumForm.h"
#include "windows/BusStopsDBForm.h"
#include "windows/MainProj.h"
#include "windows/RouteEditor.h"
#include "windows/StartUp.h"
#include "windows/WindowCalls.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;
using namespace devfiles;

namespace {

std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }
QString Native(const std::string& programPath) {
  return QString::fromStdString(fsys::NativePath(programPath).string());
}

// The sample program folder with stand-in sounds where the speech script
// would put spoken ones (their bytes do not matter here).
void MakeSample(const fs::path& to) {
  CopySampleProgram(to);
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

// The 32-byte records of a group, route or passage list.
std::vector<std::string> Records(const std::string& bytes) {
  Need(bytes.size() % 32 == 0, "list of whole 32-byte records");
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes.size(); at += 32) records.push_back(bytes.substr(at, 32));
  return records;
}

// A record's text: what stands before its "\r".
std::string RecordText(const std::string& record) { return record.substr(0, record.find('\r')); }

// What the compiled tree says, read with the device files' readers; the
// reading throws EBad at the first thing the device would not take.
struct TCompiledTree {
  std::vector<std::string> groups;                         // the group records' texts
  std::map<std::string, std::vector<std::string>> routes;  // group folder -> route records' texts
  std::set<std::string> shownStops;                        // first text lines of the events, trimmed
};

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

TCompiledTree ReadCompiledTree(const fs::path& root) {
  TCompiledTree tree;
  // Every folder index lists its folder's files with their sizes and CRCs;
  // the slides' archive and the medium's "data.nfo" are written after the
  // indexes.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() == ".nfo")
      VerifyIndex(e.path().parent_path(), {"Images.itr", "data.nfo"});
  // The slides' archive (of the empty image folder) stores its entries.
  Need(DecodeArchive(ReadNative(root / "Images.itr"), false).empty(),
       "slides in the archive of an empty folder");
  // The archives beside the folders unpack to the folders' files.
  std::map<std::string, std::string> systemFiles;  // the system folder's archive
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".lzw") continue;
    const fs::path dir = e.path().parent_path() / e.path().stem();
    Need(fs::is_directory(dir), "no folder beside " + e.path().filename().string());
    for (const TArchiveEntry& entry : DecodeArchive(ReadNative(e.path()), true)) {
      if (fs::exists(dir / entry.name))
        Need(ReadNative(dir / entry.name) == entry.data, "archived " + entry.name + " differs from its file");
      if (e.path().stem() == "KAVROSYS") systemFiles[entry.name] = entry.data;
    }
  }
  const fs::path fontsFile = root / "KAVROSYS" / "Fonts.dat";
  const std::vector<TFontInfo> fonts =
      DecodeFonts(fs::exists(fontsFile) ? ReadNative(fontsFile) : systemFiles.at("Fonts.dat"));

  for (const std::string& group : Records(ReadNative(root / "KAVROSYS" / "Groups.inf"))) {
    tree.groups.push_back(RecordText(group));
    const std::string groupDir = group.substr(0, 3);
    if (!fs::exists(root / groupDir / "Routes.inf")) continue;
    for (const std::string& route : Records(ReadNative(root / groupDir / "Routes.inf"))) {
      tree.routes[groupDir].push_back(RecordText(route));
      const fs::path routeDir = root / groupDir / route.substr(0, 3);
      for (const std::string& passage : Records(ReadNative(routeDir / "Dir.inf"))) {
        const int p = passage[0] - '0';
        for (int k = 0;; ++k) {
          const fs::path event = routeDir / (Zero(p * 1000 + k, 4) + ".evt");
          if (!fs::exists(event)) break;
          const std::string where = fs::relative(event, root).generic_string() + ": ";
          const TEventText ev = DecodeEventText(ReadNative(event), 7, true, 'S');
          for (const std::string& ref : ev.refs) {
            // "T", passage, board, program number, the program's CRC bytes.
            const fs::path program = routeDir / ref.substr(0, 5);
            Need(fs::exists(program), where + "reference to a missing program " + ref.substr(0, 5));
            const std::string bytes = ReadNative(program);
            Need(ref.substr(5) == bytes.substr(bytes.size() - 2), where + "reference CRC of " + ref.substr(0, 5));
            try {
              DecodeBoardRecord(Unframe(bytes, 2), TabloLength.at(ref[1] - '0'), fonts);
            } catch (const EBad& e) {
              throw EBad(fs::relative(program, root).generic_string() + ": " + e.what());
            }
          }
          for (const std::string& sound : ev.sounds)
            Need(fs::exists(root / "Sounds" / sound), where + "sound not on the medium: " + sound);
          if (!ev.d10.empty()) tree.shownStops.insert(Trim(ev.d10));
        }
      }
    }
  }
  return tree;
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

  // Edit a route: the main window opens the route editor on it. There the
  // user adds "Школа" from the stop database window at the end of the first
  // passage, generates the board scripts (naming the route anew in the
  // parameters dialog that comes first), saves and closes.
  const std::string addedName = Cp("Школа");
  std::string editedFile;
  std::vector<std::string> modal;  // the classes of the modal windows, in order
  dialogs.OnExec = [&](QDialog& d) -> int {
    modal.push_back(d.metaObject()->className());
    if (auto* editor = qobject_cast<TfrmMain*>(&d)) {
      editedFile = editor->FileName();
      TRoute& route = *editor->Route();
      const int stops = route.GetBusStopCount(0);
      editor->SetGridCell(stops + 1, 1);  // the empty row below the first passage
      editor->actBusStopAdd->trigger();
      EXPECT_EQ(route.GetBusStopCount(0), stops + 1);
      EXPECT_EQ(route.GetBusStopName(0, stops), addedName);
      EXPECT_TRUE(route.GetBusStopScript(0, stops).empty());
      dialogs.Answers = {TMsgResult::Yes};  // replace every script
      editor->actBusFormScripts->trigger();
      EXPECT_TRUE(dialogs.Answers.empty());
      EXPECT_FALSE(route.GetBusStopScript(0, stops).empty());
      editor->actFileSave->trigger();
      EXPECT_FALSE(route.Modified);
      editor->show();
      editor->actFileExit->trigger();  // saved: no question
      EXPECT_FALSE(editor->isVisible());
      return editor->result();
    }
    if (auto* params = qobject_cast<TfrmBusNum*>(&d)) {
      params->edName->setText(QString::fromUtf8("Изменённый"));
      return int(QDialog::Accepted);
    }
    if (auto* stopsWindow = qobject_cast<TfrmBusStopsDB*>(&d)) {
      const int row = stopsWindow->Model->RowOf(addedName);
      EXPECT_GE(row, 0);
      stopsWindow->ListBox->setCurrentIndex(stopsWindow->Model->index(row));
      return int(QDialog::Accepted);
    }
    ADD_FAILURE() << "unexpected modal window " << d.metaObject()->className();
    return int(QDialog::Rejected);
  };
  window.TreeView->setCurrentItem(cityNode->child(0));
  dialogs.Boxes.clear();
  window.actPrjEditBus->trigger();
  dialogs.OnExec = nullptr;
  EXPECT_EQ(modal, (std::vector<std::string>{"TfrmMain", "TfrmBusStopsDB", "TfrmBusNum"}));
  ASSERT_FALSE(editedFile.empty());
  ASSERT_EQ(dialogs.Boxes.size(), 1u);  // the question before the scripts are replaced
  EXPECT_EQ(dialogs.Boxes[0].Caption, QString::fromUtf8("Подтверждение"));
  bool renamed = false;
  for (int i = 0; i < cityNode->childCount(); ++i)
    renamed |= cityNode->child(i)->text(0).endsWith(QString::fromUtf8("-Изменённый"));
  EXPECT_TRUE(renamed);

  // Save the project (a new group first, so there is something to save).
  window.actPrjAddNewGroup->trigger();
  ASSERT_EQ(window.TreeView->topLevelItemCount(), 3);
  ASSERT_TRUE(window.Project().Modified);
  window.actFileSave->trigger();
  EXPECT_FALSE(window.Project().Modified);

  // Compile into an empty folder: no question.
  dialogs.Boxes.clear();
  dialogs.ChosenFolder = QString::fromStdString(outNative.string());
  window.actCompile->trigger();
  // Only the word that it has finished, naming the folder as the system writes it.
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Info);
  EXPECT_TRUE(dialogs.Boxes[0].Text.startsWith(
      QString::fromUtf8("Файлы для записи подготовлены: 3 маршрута; в папке ") +
      QString::fromStdString(outNative.string()) + " "))
      << dialogs.Boxes[0].Text.toStdString();
  EXPECT_TRUE(window.prTotal->isHidden());
  EXPECT_TRUE(window.prBus->isHidden());

  // The saved project and route, read back.
  auto project = TProject::CreateFromFile(fsys::Join(work, "Sample.prj"), work);
  ASSERT_TRUE(project);
  ASSERT_EQ(project->GroupCount(), 3);
  const std::string newGroup = project->GetGroup(2)->Name();
  EXPECT_EQ(enc::ToUtf8(newGroup).rfind("Группа", 0), 0u) << enc::ToUtf8(newGroup);
  EXPECT_EQ(project->GetGroup(0)->ItemCount(), 2);
  EXPECT_EQ(project->GetGroup(1)->ItemCount(), 1);
  auto route = TRoute::CreateFromFile(editedFile, BusStopsDB.get());
  ASSERT_TRUE(route);
  EXPECT_EQ(route->GetName(), Cp("Изменённый"));
  const TPassage& passage = route->GetPassage(0);
  ASSERT_GT(passage.Count(), 1);
  EXPECT_EQ(passage.GetBusStopName(passage.Count() - 1), addedName);
  EXPECT_FALSE(passage.GetBusStopScript(passage.Count() - 1).empty());

  // The compiled tree: a record per group (the new one too), the edited
  // route's name in its group's list, the added stop named by an event.
  TCompiledTree tree;
  try {
    tree = ReadCompiledTree(outNative);
  } catch (const std::exception& e) {
    FAIL() << "the compiled tree: " << e.what();
  }
  ASSERT_EQ(tree.groups.size(), 3u);
  EXPECT_EQ(tree.groups[0], "001" + Fit(Cp("Городские"), 16, false));
  EXPECT_EQ(tree.groups[2], "003" + Fit(newGroup, 16, false));
  ASSERT_EQ(tree.routes["001"].size(), 2u);
  bool listed = false;
  for (const std::string& r : tree.routes["001"]) listed |= r.find(Cp("-Изменённый")) != std::string::npos;
  EXPECT_TRUE(listed);
  EXPECT_EQ(tree.routes["002"].size(), 1u);
  EXPECT_EQ(tree.shownStops.count(addedName), 1u);
  EXPECT_TRUE(fs::exists(outNative / "data.nfo"));

  // Compile again: no route file or sound written again. The system folder
  // and the slides' archive are packed anew, and "data.nfo" carries the time
  // of the compile.
  const TTimes first = Times(outNative);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dialogs.Boxes.clear();
  dialogs.Answers = {TMsgResult::Yes};  // the folder is not empty now
  window.actCompile->trigger();
  EXPECT_EQ(dialogs.Boxes.size(), 2u);  // the question, then the word that it has finished
  for (const auto& [file, time] : Times(outNative))
    if (!first.count(file) || first.at(file) != time) {
      EXPECT_TRUE(file.rfind("KAVROSYS", 0) == 0 || file == "data.nfo" || file == "Images.itr") << file;
    }

  // Close: everything is saved, so no question.
  dialogs.Boxes.clear();
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(dialogs.Boxes.empty());
  WindowCalls() = {};
  BusStopsDB.reset();
  ::Setup.reset();
}
