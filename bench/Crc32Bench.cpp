// CRC-32 of a 64 MiB file in the page cache, next to `cksum` on the same
// file (the same polynomial, most significant bit first).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/Crc.h"
#include "model/FileSys.h"

namespace {

// 64 << 20 is 67,108,864 bytes, a multiple of 8, so the fill loop below writes whole 8-byte words
// and never runs past the end of the string.
constexpr std::size_t kSize = 64 << 20;

struct TData {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "re_bench_crc";
  std::filesystem::path file = dir / "sound.mp3";
  // The generator has a fixed seed, so every run checksums the same bytes; each 64-bit draw is
  // stored low byte first.
  TData() {
    std::filesystem::create_directories(dir);
    std::mt19937_64 rng(3);
    std::string s(kSize, '\0');
    for (std::size_t i = 0; i < kSize; i += 8) {
      std::uint64_t v = rng();
      for (int k = 0; k < 8; ++k) s[i + k] = static_cast<char>(v >> (8 * k));
    }
    std::ofstream(file, std::ios::binary) << s;
  }
  ~TData() { std::filesystem::remove_all(dir); }
};

// A function-local static, so the file is written on first use, before timing starts, and removed
// at exit.
TData& Data() {
  static TData d;
  return d;
}

void BM_FileCrc32(benchmark::State& state) {
  std::string path = fsys::ProgramPath(Data().file);
  for (auto _ : state) benchmark::DoNotOptimize(TCrc::FileCrc32(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void BM_Cksum(benchmark::State& state) {
  // The path is single-quoted for the shell, and the output is discarded so the checksum line
  // costs no terminal output.
  std::string cmd = "cksum '" + Data().file.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cksum failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

}  // namespace

// Real time, because cksum's work is done in a child process whose CPU time this process does not
// count.
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cksum)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
