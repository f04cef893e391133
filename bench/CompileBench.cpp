// The colour-format compile of a generated project: 300 routes of 2 passages
// of 60 stops, 10,000 short sound files, in cache mode. Cold: an empty output
// folder and no sound cache; the reference is "cp -r" of the produced tree
// plus "cksum" of the sounds. Warm: the same compile again with nothing
// changed; its reference is a walk that looks at every file the warm compile
// must look at (each file of the output tree, the working folder's route
// files and the sound folder's files), "stat" only. Counters: files
// written/copied/deleted by the writer, sound files read for their CRC,
// routes passed over as unchanged, bytes of the tree, files the walk looked
// at.
//
// Every run works in a folder of its own, so two runs at once do not meet,
// and each cold compile writes into a new, empty output folder: nothing is
// deleted just before a timed step. A file system without a journal (ext4)
// passes over inodes freed in the last minute when it makes files, so right
// after a mass deletion it creates files slowly, which the reference would
// not pay: the run removes its tree at the end and earlier runs' trees at
// the start, syncs the disk and notes the time in a stamp file, and waits,
// before the first timed step, until that time is a minute and a few
// seconds old.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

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
#include "GeneratedProject.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoutes = 300, kStops = 60, kSounds = 10000;
constexpr std::string_view kRootName = "re_compile_bench";
constexpr std::string_view kFreedName = "re_compile_bench_freed";
constexpr auto kSettle = std::chrono::seconds(65);

// Syncs the disk after a mass deletion and notes its time.
void NoteFreed() {
  ::sync();
  std::ofstream(fs::temp_directory_path() / kFreedName) << "freed\n";
}

// Waits until the last noted mass deletion is kSettle old.
void WaitForFreedInodes() {
  std::error_code ec;
  auto stamp = fs::last_write_time(fs::temp_directory_path() / kFreedName, ec);
  if (ec) return;
  auto age = fs::file_time_type::clock::now() - stamp;
  if (age >= kSettle || age < decltype(age)::zero()) return;
  auto wait = std::chrono::duration_cast<std::chrono::seconds>(kSettle - age) + std::chrono::seconds(1);
  std::fprintf(stderr, "waiting %d s for the file system to reuse the inodes freed %d s ago\n",
               static_cast<int>(wait.count()),
               static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(age).count()));
  std::this_thread::sleep_for(wait);
}

// Removes the folders of runs that are over (their process is gone) and
// syncs the disk, then names this run's folder.
fs::path RunRoot() {
  fs::path tmp = fs::temp_directory_path();
  std::error_code ec;
  std::vector<fs::path> stale;
  for (const auto& e : fs::directory_iterator(tmp, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(kRootName, 0) != 0 || name == kFreedName) continue;
    std::string pid = name.substr(kRootName.size());
    if (!pid.empty() && pid[0] == '.') {
      long id = std::strtol(pid.c_str() + 1, nullptr, 10);
      if (id > 0 && (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM)) continue;
    } else if (!pid.empty()) {
      continue;
    }
    stale.push_back(e.path());
  }
  for (const auto& p : stale) fs::remove_all(p, ec);
  if (!stale.empty()) NoteFreed();
  return tmp / (std::string(kRootName) + "." + std::to_string(::getpid()));
}

struct TWorld {
  fs::path root;
  std::string work, out, prog;
  int coldRuns = 0;
  TBusStopsDB db;
  TProject project;
  bench::TFixedScripts scripts;
  TQuietSink sink;

  TWorld() {
    root = RunRoot();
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
    bench::MakeSounds(root / "work" / "snd", kSounds);
    bench::MakeStops(db);
    bench::MakeRoutes(work, db, project, kRoutes, kStops, kSounds);
    WaitForFreedInodes();
  }

  // Compiles into the current output folder; the counters go to state when
  // given.
  void Compile(benchmark::State* state) {
    TCompiler c(work, &project, out);
    c.StopsDB = &db;
    c.ProgramDir = prog;
    TSmartDir& w = GlobalSmartDir();
    long long written = w.Written(), deleted = w.Deleted();
    c.Compile(kDeviceColour);
    if (!state) return;
    state->counters["written_or_copied"] = static_cast<double>(w.Written() - written);
    state->counters["deleted"] = static_cast<double>(w.Deleted() - deleted);
    state->counters["sounds_read"] = static_cast<double>(c.SoundList()->FilesRead());
    state->counters["routes_passed_over"] = static_cast<double>(c.RoutesPassedOver());
  }

  // A produced tree for the steps that need one, when no cold compile ran.
  void EnsureCompiled() {
    if (coldRuns > 0) return;
    Cold();
    Compile(nullptr);
  }

  // A new, empty output folder and no sound cache.
  void Cold() {
    fs::path dir = root / ("out" + std::to_string(++coldRuns));
    fs::create_directories(dir);
    out = fsys::ProgramPath(dir);
    fs::remove(root / "work" / "Sounds.inf");
    fs::remove(root / "work" / "CompiledRoutes.inf");
  }

  double TreeBytes() {
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(fsys::NativePath(out)))
      if (e.is_regular_file()) n += e.file_size();
    return static_cast<double>(n);
  }
};

// Looks at every entry under a folder with one stat each, as "find" does;
// returns the number of entries looked at.
long long StatTree(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  long long n = 0;
  std::vector<std::string> subdirs;
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++n;
    if (S_ISDIR(st.st_mode)) subdirs.push_back(e->d_name);
  }
  ::closedir(d);
  for (const auto& s : subdirs) n += StatTree(dir / s);
  return n;
}

TWorld* gWorld = nullptr;

TWorld& World() {
  if (!gWorld) gWorld = new TWorld;
  return *gWorld;
}

void BM_ColdCompile(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    state.PauseTiming();
    w.Cold();
    state.ResumeTiming();
    w.Compile(&state);
  }
  state.counters["bytes"] = w.TreeBytes();
}

// Copies the tree the last cold compile produced (one is made first when
// none ran) into a folder that does not exist yet.
void BM_CopyTreeAndCksumSounds(benchmark::State& state) {
  TWorld& w = World();
  w.EnsureCompiled();
  int copies = 0;
  for (auto _ : state) {
    std::string copy = (w.root / ("copy" + std::to_string(++copies))).string();
    std::string cmd = "cp -r '" + fsys::NativePath(w.out).string() + "' '" + copy + "' && cksum '" +
                      (w.root / "work" / "snd").string() + "'/*.mp3 > /dev/null";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  }
}

void BM_WarmCompile(benchmark::State& state) {
  TWorld& w = World();
  w.EnsureCompiled();
  for (auto _ : state) w.Compile(&state);
  state.counters["bytes"] = w.TreeBytes();
}

// The floor of the warm compile: each file of the output tree, of the
// working folder (its routes) and of the sound folder, looked at once.
void BM_StatWalk(benchmark::State& state) {
  TWorld& w = World();
  w.EnsureCompiled();
  long long files = 0;
  for (auto _ : state)
    files = StatTree(fsys::NativePath(w.out)) + StatTree(fsys::NativePath(w.work));
  state.counters["files"] = static_cast<double>(files);
}

}  // namespace

BENCHMARK(BM_ColdCompile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyTreeAndCksumSounds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WarmCompile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gWorld) {
    std::error_code ec;
    fs::remove_all(gWorld->root, ec);
    NoteFreed();
  }
  return 0;
}
