// Copying a tree of 2,000 generated sound files onto the medium through the
// sound list and the incremental writer, next to `cp -r` of the same tree
// followed by `sync`. Cold: no "Sounds.inf", an empty medium. Warm: the next
// compile, which must copy nothing and read no sound file (its counters say
// so; a run that does either is reported as an error).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "compiler/CompilerSoundList.h"
#include "compiler/SmartDir.h"
#include "model/FileSys.h"

namespace {

namespace stdfs = std::filesystem;

// 20 folders of 100 files each: 2,000 sound files.
constexpr int kFolders = 20, kPerFolder = 100;

// Every file holds between 8,192 and 8,192 + 32,767 = 40,959 random bytes. The fixed seed 9 gives
// the same tree on every run. bytes sums the file sizes for the throughput figure.
struct TTree {
  stdfs::path root = stdfs::temp_directory_path() / "re_bench_sounds";
  stdfs::path work = root / "work";
  stdfs::path medium = root / "medium";
  std::uint64_t bytes = 0;
  TTree() {
    // Clears anything left in the folder first, so an earlier run adds no extra files.
    stdfs::remove_all(root);
    std::mt19937 rng(9);
    for (int f = 0; f < kFolders; ++f) {
      stdfs::path dir = work / ("route" + std::to_string(f));
      stdfs::create_directories(dir);
      for (int i = 0; i < kPerFolder; ++i) {
        std::string data(8192 + rng() % 32768, '\0');
        for (auto& c : data) c = static_cast<char>(rng() & 0xFF);
        bytes += data.size();
        std::ofstream(dir / ("stop" + std::to_string(i) + ".mp3"), std::ios::binary) << data;
      }
    }
  }
  ~TTree() { stdfs::remove_all(root); }
  std::string Work() const { return fsys::ProgramPath(work); }
  std::string Sounds() const { return fsys::ProgramPath(medium / "Sounds"); }
  // Removing the medium and "Sounds.inf", then making an empty Sounds folder again, makes the next
  // Compile a cold one.
  void EmptyMedium() const {
    stdfs::remove_all(medium);
    stdfs::remove(work / "Sounds.inf");
    stdfs::create_directories(medium / "Sounds");
  }
};

// Built on first call and shared by all three benchmarks; in BM_WriterCold that call falls inside
// paused timing.
TTree& Tree() {
  static TTree t;
  return t;
}

struct TRun {
  long long written, read;
};

// Each call makes its own writer and list. It returns the files the writer wrote and the sound
// files the list read.
TRun Compile() {
  TSmartDir writer;
  TCompilerSoundList list(Tree().Work(), true);
  list.Writer = &writer;
  list.Rescan();
  list.CopyTo(Tree().Sounds());
  return {writer.Written(), list.FilesRead()};
}

// The medium is emptied with timing paused, so each iteration times a full cold copy. The counters
// keep the last iteration's figures.
void BM_WriterCold(benchmark::State& state) {
  TRun run{};
  for (auto _ : state) {
    state.PauseTiming();
    Tree().EmptyMedium();
    state.ResumeTiming();
    run = Compile();
  }
  state.counters["copied"] = static_cast<double>(run.written);
  state.counters["read"] = static_cast<double>(run.read);
  // Iterations times the total generated bytes, so the throughput can be set against BM_CpAndSync.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Tree().bytes));
}

void BM_CpAndSync(benchmark::State& state) {
  // The copy goes under root, so the tree's destructor also removes it.
  std::string target = (Tree().root / "cp").string();
  std::string cmd = "cp -r '" + Tree().work.string() + "' '" + target + "' && sync";
  for (auto _ : state) {
    state.PauseTiming();
    stdfs::remove_all(target);
    state.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  }
  stdfs::remove_all(target);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Tree().bytes));
}

void BM_WriterWarm(benchmark::State& state) {
  // One untimed compile fills the medium and writes "Sounds.inf", so every timed iteration is
  // warm.
  Tree().EmptyMedium();
  Compile();
  TRun run{};
  for (auto _ : state) {
    run = Compile();
    if (run.written != 0 || run.read != 0) state.SkipWithError("a warm compile copied or read sounds");
  }
  state.counters["copied"] = static_cast<double>(run.written);
  state.counters["read"] = static_cast<double>(run.read);
}

}  // namespace

BENCHMARK(BM_WriterCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriterWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
