// The colour-format compile of a generated project: 300 routes of 2 passages
// of 60 stops, 10,000 short sound files, in cache mode. Cold: an empty output
// folder and no sound cache; the reference is "cp -r" of the produced tree
// plus "cksum" of the sounds. Warm: the same compile again with nothing
// changed. Counters: files written/copied/deleted by the writer, sound files
// read for their CRC, bytes of the tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compiler/Compiler.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/SmartDir.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoutes = 300, kStops = 60, kSounds = 10000;

class TQuietSink : public IMessageSink {
 public:
  void Show(TMsgKind, const std::string&, const std::string&) override {}
  TMsgResult Ask(TMsgKind, const std::string&, const std::string&, TMsgButtons) override {
    return TMsgResult::Ok;
  }
};

// Board programs without the script service: one program per board 0 that
// is the same at every stop, one per board 1 that changes at each stop.
class TFixedScripts : public ICompilerScripts {
 public:
  void ResetUsedFonts() override {}
  void CompileScripts(const std::string& xml, TBoardPrograms& p) override {
    for (auto& e : p)
      for (auto& b : e) b.clear();
    for (int e = 0; e < 3; ++e) p[e][0] = "\x10\x42\xFF route \x43\xFA";
    p[2][1] = "\x0C\x42\xFF" + xml.substr(0, 40) + "\x43\xFA";
  }
  std::string BuildFontsData() override { return std::string(3000, 'f'); }
  void WriteUnusedFonts() override {}
};

struct TWorld {
  fs::path root;
  std::string work, out, prog;
  TBusStopsDB db;
  TProject project;
  TFixedScripts scripts;
  TQuietSink sink;

  TWorld() {
    root = fs::temp_directory_path() / "re_compile_bench";
    fs::remove_all(root);
    fs::create_directories(root / "work" / "snd");
    fs::create_directories(root / "prog");
    work = fsys::ProgramPath(root / "work");
    out = fsys::ProgramPath(root / "out");
    prog = fsys::ProgramPath(root / "prog");
    SetMessageSink(&sink);
    SetCompilerScripts(&scripts);
    ResetOptions();
    UseDisplay = true;
    Setup = std::make_unique<TSetup>(prog);
    Setup->SetWorkDir(work);
    std::string bytes(2000, 's');
    for (int i = 0; i < kSounds; ++i) {
      std::ofstream f(root / "work" / "snd" / ("s" + std::to_string(i) + ".mp3"), std::ios::binary);
      f << i << bytes;
    }
    for (int i = 0; i < 600; ++i) {
      auto d = TBusStopDescription::Create();
      d->SetName(0, "Остановка "_cp + std::to_string(i));
      d->SetPointComment(0, "p");
      d->SetLat(0, 55 + i * 0.001);
      d->SetLon(0, 37);
      d->SetSize(0, 40);
      d->SetExtraSize(0, 150);
      db.Add(d);
    }
    project.AddGroup("Группа"_cp);
    int sound = 0;
    for (int r = 0; r < kRoutes; ++r) {
      TRoute route;
      route.SetNumber(std::to_string(r));
      route.SetName("Маршрут"_cp);
      for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kStops; ++i) {
          auto stop = TBusStop::CreateEmpty();
          stop->SetDescription(db.GetItem((r * 7 + p * 60 + i) % 600));
          stop->SelectPoint(0);
          for (int e = 0; e < 3; ++e)
            stop->Events().GetPlayList(e)->AddFile(".\\snd\\s" + std::to_string(sound++ % kSounds) + ".mp3");
          stop->SetScript("<TabloScripts>" + std::to_string(i) + "</TabloScripts>");
          route.InsertBusStop(p, i, std::move(stop));
        }
      std::string path = fsys::Join(work, "r" + std::to_string(r) + ".bus");
      route.SaveToFile(path);
      project.GetGroup(0)->AddItem(std::make_unique<TProjectItem>(path, route.GetNumber(), route.GetName()));
    }
  }

  long long Compile(benchmark::State& state) {
    TCompiler c(work, &project, out);
    c.StopsDB = &db;
    c.ProgramDir = prog;
    TSmartDir& w = GlobalSmartDir();
    long long written = w.Written(), deleted = w.Deleted();
    c.Compile(kDeviceColour);
    state.counters["written_or_copied"] = static_cast<double>(w.Written() - written);
    state.counters["deleted"] = static_cast<double>(w.Deleted() - deleted);
    state.counters["sounds_read"] = static_cast<double>(c.SoundList()->FilesRead());
    return 0;
  }

  void Cold() {
    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    fs::remove(root / "work" / "Sounds.inf");
  }

  double TreeBytes() {
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root / "out"))
      if (e.is_regular_file()) n += e.file_size();
    return static_cast<double>(n);
  }
};

TWorld& World() {
  static TWorld* w = new TWorld;
  return *w;
}

void BM_ColdCompile(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    state.PauseTiming();
    w.Cold();
    state.ResumeTiming();
    w.Compile(state);
  }
  state.counters["bytes"] = w.TreeBytes();
}

void BM_CopyTreeAndCksumSounds(benchmark::State& state) {
  TWorld& w = World();
  std::string cmd = "rm -rf '" + (w.root / "copy").string() + "' && cp -r '" + (w.root / "out").string() +
                    "' '" + (w.root / "copy").string() + "' && cksum '" + (w.root / "work" / "snd").string() +
                    "'/*.mp3 > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
}

void BM_WarmCompile(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.Compile(state);
  state.counters["bytes"] = w.TreeBytes();
}

}  // namespace

BENCHMARK(BM_ColdCompile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyTreeAndCksumSounds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WarmCompile)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
