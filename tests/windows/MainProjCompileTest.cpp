// The main window's compile of the sample project: what the user is told at
// its end, a close asked for while it runs, and the window system's events
// taken meanwhile.
#include <QWindow>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SampleFixture.h"
#include "WindowTestSupport.h"
#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "windows/MainProj.h"

namespace fs = std::filesystem;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class MainProjCompile : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    // The compile writes its lists into the current folder, the program's.
    current = std::make_unique<TCurrentDir>(tmp.Native() / "program");
    ScriptService().StartDir = prog;  // the fonts and the list of unused ones
    ScriptService().Start();
    fs::create_directories(tmp.Native() / "out");
    window = std::make_unique<TfrmMainProj>();
    dialogs.ChosenFiles = {QString::fromStdString((WorkNative() / "Sample.prj").string())};
    window->actFileOpen->trigger();
    ASSERT_EQ(window->Project().GroupCount(), 2);
    dialogs.ChosenFolder = QString::fromStdString((tmp.Native() / "out").string());
  }
  void TearDown() override {
    window.reset();
    current.reset();
    SampleProgram::TearDown();
  }
  // Stand-ins for the sounds the speech script would make.
  void MakeSounds() {
    const fs::path sounds = WorkNative() / "Sounds";
    std::ifstream list(sounds / "sounds.txt");
    std::string line;
    while (std::getline(list, line)) {
      const std::string stem = line.substr(0, line.find('|'));
      if (!stem.empty()) std::ofstream(sounds / (stem + ".mp3"), std::ios::binary) << "ID3 " << stem;
    }
  }
  static int OutFiles(const fs::path& folder) {
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      files += !e.is_directory();
    return files;
  }
  std::vector<QString> BoxTexts() const {
    std::vector<QString> texts;
    for (const auto& box : dialogs.Boxes) texts.push_back(box.Text);
    return texts;
  }

  std::unique_ptr<TCurrentDir> current;
  std::unique_ptr<TfrmMainProj> window;
};

}  // namespace

TEST_F(MainProjCompile, SaysThatItHasFinishedUnlessItShowedMissingFiles) {
  const struct {
    const char* name;
    bool sounds;
    const char* folder;
    bool done;
    bool again;  // the same compile again: as many files, fewer written
  } cases[] = {
      {"sounds missing", false, "out", false, false},
      {"every sound there, a new folder", true, "new", true, false},
      {"nothing changed since", true, "new", true, true},
  };
  int written = 0;
  // Every file of the working folder with its time of change.
  auto workFiles = [&] {
    std::map<std::string, fs::file_time_type> files;
    for (const auto& e : fs::recursive_directory_iterator(WorkNative()))
      if (!e.is_directory()) files[e.path().string()] = e.last_write_time();
    return files;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sounds) MakeSounds();
    const auto workBefore = workFiles();
    const fs::path folder = tmp.Native() / c.folder;
    fs::create_directories(folder);
    const QString shown = QString::fromStdString(folder.string());
    dialogs.ChosenFolder = shown;
    dialogs.Boxes.clear();
    sink.Messages.clear();
    dialogs.Answers = {TMsgResult::Yes};  // to use a folder that is not empty
    window->actCompile->trigger();
    bool missingShown = false;
    for (const auto& m : sink.Messages)
      missingShown |= enc::ToUtf8(m.Text).rfind("Не найдены файлы", 0) == 0;
    EXPECT_EQ(missingShown, !c.sounds);
    std::vector<QString> said;
    for (const auto& box : dialogs.Boxes)
      if (box.Kind == TMsgKind::Info) {
        EXPECT_EQ(box.Caption, Q("Информация"));
        said.push_back(box.Text);
      }
    ASSERT_EQ(said.size(), c.done ? 1u : 0u);
    if (!c.done) continue;
    // The files the folder holds, whether this compile wrote them or found
    // them ready, and of those how many it wrote.
    const QString start = Q("Файлы для записи подготовлены: 3 маршрута; в папке ") + shown + Q(" ");
    const QString middle = Q("; записано в этот раз: ");
    const int at = said[0].indexOf(middle);
    ASSERT_TRUE(said[0].startsWith(start) && at > 0) << said[0].toStdString();
    const QString files = said[0].mid(start.size(), at - start.size());
    EXPECT_EQ(files.section(u' ', 0, 0).toInt(), OutFiles(folder)) << said[0].toStdString();
    const int wrote = said[0].mid(at + middle.size()).toInt();
    if (c.again) {
      EXPECT_LT(wrote, written) << said[0].toStdString();
      // A compile that changes nothing changes nothing in the working folder.
      EXPECT_EQ(workFiles(), workBefore);
    } else {
      // Into a new folder every file is the compile's own.
      EXPECT_EQ(wrote, OutFiles(folder)) << said[0].toStdString();
      written = wrote;
    }
  }
}

TEST_F(MainProjCompile, ACloseAskedForDuringTheCompileIsAnsweredAfterIt) {
  MakeSounds();
  window->show();
  window->AddGroupNode("Unsaved", false);
  bool asked = false;
  std::size_t boxesAtClose = 99;
  window->OnBarsPainted = [&] {
    if (asked) return;
    asked = true;
    window->windowHandle()->close();  // as the window manager asks
    boxesAtClose = dialogs.Boxes.size();
  };
  dialogs.Answers = {TMsgResult::Ok, TMsgResult::No};  // finished; do not save
  window->actCompile->trigger();
  EXPECT_EQ(boxesAtClose, 0u);  // nothing asked in the middle of the compile
  ASSERT_EQ(dialogs.Boxes.size(), 2u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Info);  // the compile went through
  EXPECT_EQ(dialogs.Boxes[1].Text,
            Q("Изменения не сохранены! Вы хотите сохранить изменения перед продолжением?"));
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainProjCompile, TheWindowTakesTheWindowSystemsEventsWhileTheCompileRuns) {
  window->resize(500, 560);
  window->show();
  QCoreApplication::processEvents();
  QSize asked, later;
  window->OnBarsPainted = [&] {
    if (asked.isEmpty()) {
      // As a window manager resizes the window: the window system tells the
      // window its new size and what to paint.
      window->windowHandle()->resize(640, 600);
      asked = window->size();
      // The next step is due for a paint.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    } else if (later.isEmpty()) {
      later = window->size();
    }
  };
  window->actCompile->trigger();
  EXPECT_EQ(later, QSize(640, 600));
  EXPECT_TRUE(window->prTotal->isHidden());
}

namespace {

// The sample without its "Fonts" folder: every font its templates name is
// missing.
class MainProjWithoutFonts : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    fs::remove_all(tmp.Native() / "program" / "Fonts");
    TFontsLib& fonts = ScriptService().FontsLib;
    {
      const auto lock = fonts.EditLock();
      fonts.Fonts().Clear();
    }
    fonts.SetFontsList({});
    ScriptService().StartDir = prog;
    ScriptService().Start();
    window = std::make_unique<TfrmMainProj>();
    dialogs.ChosenFiles = {QString::fromStdString((WorkNative() / "Sample.prj").string())};
    window->actFileOpen->trigger();
    ASSERT_EQ(window->Project().GroupCount(), 2);
  }
  void TearDown() override {
    window.reset();
    SampleProgram::TearDown();
  }
  std::unique_ptr<TfrmMainProj> window;
};

}  // namespace

// "Применить шаблоны табло" tells the missing fonts once for the whole run,
// in one box, naming the route files (as the user's system writes their
// paths) whose scripts name them, after the run (before, one box for every
// stop of every route).
TEST_F(MainProjWithoutFonts, ApplyingTheTemplatesTellsTheMissingFontsOnce) {
  dialogs.Answers = {TMsgResult::Yes};
  window->actScriptsExecute->trigger();
  std::vector<std::string> told;
  for (const auto& m : sink.Messages)
    if (m.Text.find(enc::FromUtf8("подключен")) != std::string::npos) told.push_back(m.Text);
  ASSERT_EQ(told.size(), 1u);
  bool named = false;
  for (const char* route : {"Route1.bus", "Route12.bus", "Route3K.bus"})
    named |= told[0].find(errtext::ShownNativePath(WorkNative() / route)) != std::string::npos;
  EXPECT_TRUE(named) << enc::ToUtf8(told[0]);
  EXPECT_EQ(told[0].find('\\'), std::string::npos) << enc::ToUtf8(told[0]);
  EXPECT_TRUE(window->prTotal->isHidden());
}
