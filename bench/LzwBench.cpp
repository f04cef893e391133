// LZW coding of route-like text and of random data, next to `compress`
// (ncompress) on the same bytes. Both read the data from a file in the page
// cache; ours codes it with one archive's encoder, `compress` writes to
// /dev/null. Throughput is in bytes of input per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "compiler/LZW.h"
#include "model/Encoding.h"
#include "model/FileSys.h"

namespace {

// 4 << 20 is 4 MiB of input for each case.
constexpr std::size_t kSize = 4 << 20;

// Appends one of the eight lines picked at random plus "PSTOP<n>.mp3\r" with n in 0..399 until the
// text reaches n bytes; the last piece overshoots, so resize cuts it to exactly n.
std::string RouteText(std::size_t n) {
  const std::string lines[] = {
      "D10" + std::string("   Центральный рынок  "_cp) + "\r",
      "D20" + std::string("   Проспект Мира    "_cp) + "\r",
      "D00" + std::string("12 Вокзал - Школа №5 "_cp) + "\r",
      "D30Приближение к ост.\r"_cp,
      "D30     Остановка    \r"_cp,
      "T0100A\x13\r",
      "T0201\x7F\x2C\r",
      "W\r",
  };
  std::mt19937 rng(11);
  std::string s;
  while (s.size() < n) {
    s += lines[rng() % 8];
    s += "PSTOP";
    s += std::to_string(rng() % 400);
    s += ".mp3\r";
  }
  s.resize(n);
  return s;
}

// The low byte of each 32-bit draw gives data with hardly any repeats, a hard case for LZW.
std::string RandomBytes(std::size_t n) {
  std::mt19937 rng(5);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

struct TData {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "re_bench_lzw";
  std::string text, random;
  TData() {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "text.bin", std::ios::binary) << RouteText(kSize);
    std::ofstream(dir / "random.bin", std::ios::binary) << RandomBytes(kSize);
  }
  ~TData() { std::filesystem::remove_all(dir); }
};

TData& Data() {
  static TData d;
  return d;
}

// The file is read inside the loop, as compress reads it too, and a new encoder starts each pass
// with a fresh dictionary; Flush writes what Encode still holds.
void Ours(benchmark::State& state, const char* file) {
  std::string path = fsys::ProgramPath(Data().dir / file);
  std::string coded;
  for (auto _ : state) {
    std::string bytes;
    fsys::ReadFile(path, bytes);
    TLzwEncoder coder;
    coded.clear();
    coder.Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), coded);
    coder.Flush(coded);
    benchmark::DoNotOptimize(coded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
  // coded keeps the last pass's output, so ratio is coded bytes per input byte: 1 MiB coded from 4
  // MiB gives 0.25.
  state.counters["ratio"] = static_cast<double>(coded.size()) / kSize;
}

void Compress(benchmark::State& state, const char* file) {
  // -c writes to standard output and -f makes compress write output even when the data does not
  // shrink, as with the random file.
  std::string cmd = "compress -c -f < '" + (Data().dir / file).string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("compress failed (package ncompress)");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

}  // namespace

// Real time, so the child process of compress is measured the same way as our encoder.
BENCHMARK_CAPTURE(Ours, RouteText, "text.bin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compress, RouteText, "text.bin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, Random, "random.bin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compress, Random, "random.bin")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
