// The script editor and the font manager on large inputs: selecting every
// node of a script of 3 events x 8 boards x 100 items (what the window asks
// of the core for each selection), starting the preview of a 100-item
// board, and adding a glyph with the re-sort to a 254-glyph 32 x 64 font.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFonts.h"
#include "boards/FontEditing.h"
#include "boards/ScriptEditing.h"
#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/TabloOptions.h"

namespace {

struct TScript {
  TScriptService svc;
  std::vector<TStrNode*> nodes;

  TScript() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    ResetOptions();
    for (int b = 0; b < kBoardCount; ++b) TabloLength[b] = static_cast<std::uint8_t>(8 + 2 * b);
    AddFixedFonts(svc);
    svc.CreateDefaultScript();
    const std::string text = "/C0700/F001" + "Центральный рынок"_cp;
    for (int e = 0; e < 3; ++e) {
      TStrNode* ev = svc.Root().GetChild(e);
      for (int i = 0; i < ev->Count(); ++i)
        for (int k = 0; k < 100; ++k)
          svc.AddTextItem(ev->GetChild(i), text, 0x12, EffectCodes[k % kEffectCount], 0x0150,
                          "0700", 1);
    }
    Collect(&svc.Root());
  }
  void Collect(TStrNode* n) {
    nodes.push_back(n);
    for (int i = 0; i < n->Count(); ++i) Collect(n->GetChild(i));
  }
};

TScript& Script() {
  static TScript s;
  return s;
}

void BM_SelectEveryNode(benchmark::State& state) {
  TScript& s = Script();
  for (auto _ : state)
    for (TStrNode* n : s.nodes) {
      ApplyNodeGeometry(s.svc, n);
      benchmark::DoNotOptimize(DescribeNode(*n));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(s.nodes.size()));
}
BENCHMARK(BM_SelectEveryNode)->Unit(benchmark::kMillisecond);

void BM_StartBoardPreview(benchmark::State& state) {
  TScript& s = Script();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "re_bench_preview";
  std::filesystem::create_directories(dir);
  const std::string folder = fsys::ProgramPath(dir);
  TStrNode* board = s.svc.Root().GetChild(0)->GetChild(7);
  for (auto _ : state) benchmark::DoNotOptimize(PreviewProgram(s.svc, board, folder));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartBoardPreview)->Unit(benchmark::kMillisecond);

void BM_AddGlyphAt254(benchmark::State& state) {
  TMyFont base(32, 64);
  for (int c = 1; base.Count() < 254; ++c) base.AddChar(static_cast<std::uint8_t>(c), c % 2);
  base.Sort(0, 2);
  for (auto _ : state) {
    state.PauseTiming();
    TMyFont f = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(AddOrSelectGlyph(f, 0xFF, 1));
  }
}
BENCHMARK(BM_AddGlyphAt254)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
