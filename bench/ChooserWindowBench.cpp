// The sound chooser window on a folder of 10,000 sound files: showing the
// folder in the list and one keystroke of the name filter (each reads the
// folder again and refills the list), next to a plain listing of the folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/FileSys.h"
#include "windows/OpenSoundFile.h"
#include "QtBenchMain.h"

namespace {

constexpr int kFiles = 10000;

const std::string& Folder() {
  static const std::string dir = [] {
    auto native = std::filesystem::temp_directory_path() / "re_bench_chooser_window";
    std::filesystem::remove_all(native);
    std::filesystem::create_directories(native / "sub");
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(native / ("stop" + std::to_string(i) + (i % 2 ? ".mp3" : ".wav")));
    return fsys::ProgramPath(native);
  }();
  return dir;
}

TOpenSoundFile& Chooser() {
  static TOpenSoundFile* chooser = [] {
    auto* c = new TOpenSoundFile;
    c->resize(782, 470);
    c->show();
    c->SetRootDir(Folder());
    return c;
  }();
  return *chooser;
}

void BM_WindowShowFolder(benchmark::State& state) {
  TOpenSoundFile& c = Chooser();
  c.edFilter->clear();
  for (auto _ : state) c.ShowFolder();
}
BENCHMARK(BM_WindowShowFolder)->Unit(benchmark::kMillisecond);

void BM_WindowFilterKeystroke(benchmark::State& state) {
  TOpenSoundFile& c = Chooser();
  c.edFilter->setText("1");
  bool second = false;
  // Each change is one keystroke: "1" -> "12" -> "1" -> ...
  for (auto _ : state) {
    c.edFilter->setText(second ? "1" : "12");
    second = !second;
  }
}
BENCHMARK(BM_WindowFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_PlainListing(benchmark::State& state) {
  const std::string dir = Folder();
  for (auto _ : state) {
    auto entries = fsys::ListDir(dir);
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(argc, argv, [] { delete &Chooser(); });
}
