// Compiling the board scripts of one stop (three events on four boards, as
// the stop script generator makes them) with a full set of twelve fonts; the
// device compiler does this for every stop of every route. Next to it the
// fonts block, which a compile of a project builds once.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "BenchFonts.h"
#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/TabloOptions.h"

namespace {

struct TFixture {
  TScriptService svc;
  std::string script;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    ResetOptions();
    TabloLength[0] = 16;
    TabloLength[1] = 12;
    TabloLength[2] = 4;
    TabloLength[3] = 20;
    TabloSofitWidth[0] = 2;
    AddFixedFonts(svc);

    svc.CreateDefaultScript();
    const std::string name = "Центральный рынок"_cp;
    const std::string next = "ул. Ленина"_cp;
    for (int e = 0; e < 3; ++e) {
      TStrNode* ev = svc.Root().GetChild(e);
      for (int i = 0; i < ev->Count(); ++i) {
        TStrNode* board = ev->GetChild(i);
        svc.AddTextItem(board, "/C0300/F00312", 0x12, 40, 0, "0300", 0);
        TStrNode* block = board->AddChild(BlockCaption(), "");
        block->Pause = 256;
        block->Value = 16;
        block->Speed = 2;
        block->Strs = 18;
        std::string shown = std::string("/C0700/F001") += TScriptService::EditorTextToScript(name);
        svc.AddTextItem(block, shown, 0x12, 4, 0x0300, "0700", 1);
        std::string running = ((std::string("/C0700/F000") += next) += "/C1500/T00:/T01");
        svc.AddTextItem(block, running, 0x11, 5, 0, "0700", 0);
        std::string both = (((std::string("/C2100/F002") += name) += " - ") += next);
        svc.AddTextItem(block, both, 0x21, 6, 0x0150, "2100", 2);
        svc.AddTextItem(board, "", 0x12, 39, 0, "0700", 0);
      }
    }
    svc.SaveScripts("", script);
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_CompileStopScripts(benchmark::State& state) {
  TFixture& f = Fixture();
  TBoardPrograms programs;
  for (auto _ : state) {
    f.svc.CompileScripts(f.script, false, programs);
    benchmark::DoNotOptimize(programs);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompileStopScripts);

void BM_BuildFontsBlock(benchmark::State& state) {
  TFixture& f = Fixture();
  std::string block;
  for (auto _ : state) {
    f.svc.BuildFontsData(false, false, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_BuildFontsBlock);

}  // namespace

BENCHMARK_MAIN();
