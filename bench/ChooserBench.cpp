// The sound chooser on a folder of 10,000 sound files: showing the folder and
// one keystroke of the name filter (each scans the folder again), next to a
// plain listing of that folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/FileSys.h"
#include "model/FolderModel.h"

namespace {

constexpr int kFiles = 10000;

struct TFixture {
  std::string dir;
  TFixture() {
    auto native = std::filesystem::temp_directory_path() / "re_bench_chooser";
    std::filesystem::remove_all(native);
    std::filesystem::create_directories(native / "sub");
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(native / ("stop" + std::to_string(i) + (i % 2 ? ".mp3" : ".wav")));
    dir = fsys::ProgramPath(native);
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void Show(benchmark::State& state, const std::string& filter) {
  TDir root(Fixture().dir, 0, nullptr);
  for (auto _ : state) {
    auto lines = ListFolder(root, {"*.mp3", "*.pls"}, filter);
    benchmark::DoNotOptimize(lines.data());
  }
}

void BM_ShowFolder(benchmark::State& state) { Show(state, ""); }
BENCHMARK(BM_ShowFolder)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state) { Show(state, "12"); }
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_PlainListing(benchmark::State& state) {
  const std::string dir = Fixture().dir;
  for (auto _ : state) {
    auto entries = fsys::ListDir(dir);
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
