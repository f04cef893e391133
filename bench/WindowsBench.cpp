// The program's windows on the offscreen platform. Start-up to the shown
// main window (the program's own start-up) on the sample program folder and
// on the same folder with a 20,000-stop database, next to the core's
// start-up alone (settings, sound messages, stop database, fonts). And the
// warm compile of the compile benchmark's generated project (300 routes of
// 2 x 60 stops, 10,000 sounds, cache mode) through the main window, which
// paints its two bars and takes the window system's events (the whole
// window's painting) at most every 50 ms, and ends with the word that the
// files are prepared, next to TCompiler::Compile alone; the counter
// "bar_paints" says how often the window was painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "GeneratedProject.h"
#include "boards/ScriptService.h"
#include "controls/DialogService.h"
#include "model/MessageSink.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "windows/MainProj.h"
#include "windows/StartUp.h"

namespace fs = std::filesystem;

namespace {

// Nobody answers boxes in a benchmark: every box gets its default.
class TSilentDialogs : public IDialogService {
 public:
  TMsgResult Message(QWidget*, TMsgKind, const QString&, const QString&,
                     TMsgButtons buttons) override {
    return buttons == TMsgButtons::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
  }
  QStringList OpenFiles(QWidget*, const TFileDialogParams&, bool) override { return {}; }
  QString SaveFile(QWidget*, const TFileDialogParams&) override { return {}; }
  QString ChooseFolder(QWidget*, const QString&, const QString&, bool) override { return {}; }
  int Exec(QDialog&) override { return 0; }
};

fs::path Root() {
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("re_windows_bench." + std::to_string(::getpid()));
    fs::remove_all(r);
    fs::create_directories(r);
    return r;
  }();
  return root;
}

// The sample program folder; with a 20,000-stop database when big.
fs::path ProgramFolder(bool big) {
  const fs::path dir = Root() / (big ? "big" : "sample");
  if (fs::exists(dir)) return dir;
  fs::copy(fs::path(RE_SOURCE_DIR) / "examples" / "program", dir, fs::copy_options::recursive);
  if (big) {
    TBusStopsDB db;
    db.Open(fsys::ProgramPath(dir / "WorkDir" / "BusStops.db"));
    bench::MakeStops(db, 20000);
    db.Save();
  }
  return dir;
}

void BM_StartUpToShownWindow(benchmark::State& state, bool big) {
  const fs::path dir = ProgramFolder(big);
  fs::current_path(dir);
  for (auto _ : state) {
    TProgram program;
    program.frmMainProj()->show();
    QCoreApplication::processEvents();
  }
  state.counters["stops"] = BusStopsDB ? BusStopsDB->Count() : 0;
}

void BM_CoreStartUp(benchmark::State& state, bool big) {
  const fs::path dir = ProgramFolder(big);
  fs::current_path(dir);
  const std::string program = fsys::ProgramPath(dir);
  for (auto _ : state) {
    InitSetup(program);
    InitSoundMessages();
    BusStopsDB = std::make_unique<TBusStopsDB>();
    BusStopsDB->Open(fsys::Join(Setup->WorkDir, "BusStops.db"));
    BusStopsDB->ImportFile(fsys::Join(Setup->WorkDir, "Merge.db"));
    ScriptService().StartDir = program;
    ScriptService().Start();
  }
}

struct TCompileWorld {
  std::string work, out;
  bench::TFixedScripts scripts;
  std::unique_ptr<TfrmMainProj> window;

  TCompileWorld() {
    const fs::path root = Root() / "compile";
    fs::create_directories(root / "prog" / "Video");
    fs::create_directories(root / "out");
    fs::current_path(root / "prog");
    work = fsys::ProgramPath(root / "work");
    out = fsys::ProgramPath(root / "out");
    ResetOptions();
    UseDisplay = UseVideo = true;  // cache mode, as the compile benchmark
    Setup = std::make_unique<TSetup>(fsys::ProgramPath(root / "prog"));
    Setup->SetWorkDir(work);
    SetCompilerScripts(&scripts);
    BusStopsDB = std::make_unique<TBusStopsDB>();
    bench::MakeStops(*BusStopsDB);
    bench::MakeSounds(root / "work" / "snd", 10000);
    window = std::make_unique<TfrmMainProj>();
    window->resize(480, 560);
    window->show();
    bench::MakeRoutes(work, *BusStopsDB, window->Project(), 300, 60, 10000);
    TCompiler(work, &window->Project(), out).Compile(kDeviceColour);  // the cold one
  }
};

TCompileWorld& CompileWorld() {
  static TCompileWorld* world = new TCompileWorld;
  return *world;
}

void BM_CompileAlone(benchmark::State& state) {
  TCompileWorld& w = CompileWorld();
  for (auto _ : state) {
    TCompiler compiler(w.work, &w.window->Project(), w.out);
    compiler.Compile(kDeviceColour);
  }
}

void BM_CompileThroughWindow(benchmark::State& state) {
  TCompileWorld& w = CompileWorld();
  int paints = 0;
  w.window->OnBarsPainted = [&paints] { ++paints; };
  for (auto _ : state) w.window->CompileProject(w.out);
  state.counters["bar_paints"] = paints;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("RE_AUDIO_SINK", "fakesink", 0);
  QApplication app(argc, argv);
  TSilentDialogs dialogs;
  SetDialogService(&dialogs);
  TQuietSink sink;
  SetMessageSink(&sink);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("BM_StartUpToShownWindow/sample", BM_StartUpToShownWindow, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CoreStartUp/sample", BM_CoreStartUp, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StartUpToShownWindow/stops20000", BM_StartUpToShownWindow, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CoreStartUp/stops20000", BM_CoreStartUp, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CompileAlone", BM_CompileAlone)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("BM_CompileThroughWindow", BM_CompileThroughWindow)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetDialogService(nullptr);
  std::error_code ec;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(Root(), ec);
  return 0;
}
