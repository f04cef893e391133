// Generating the board scripts of a whole route: two passages of 60 stops,
// eight boards (route number, start and end stops, end stop, stop lists in
// both forms, an inner board with template lines), with a full set of twelve
// fonts. The route editor does this in one go when the user asks for it;
// GenerateAllScripts also compiles every stop's script to remove the board
// programs that repeat, here on a route of two passages of 255 stops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFonts.h"
#include "boards/RouteScripts.h"
#include "boards/ScriptService.h"
#include "boards/StopScripts.h"
#include "model/BusStop.h"
#include "model/Route.h"
#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/TabloOptions.h"

namespace {

struct TFixture {
  TScriptService svc;
  TStopScriptOptions opt;
  std::array<TScriptTemplate, kBoardCount> templates{};
  std::vector<std::unique_ptr<TBusStop>> owned;
  std::array<std::vector<const TBusStop*>, 2> passages;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    ResetOptions();
    AddFixedFonts(svc);

    struct Board {
      int length, height, type, options;
      bool inner;
    } boards[kBoardCount] = {
        {16, 2, 1, 16, false}, {12, 2, 2, 16, false}, {4, 1, 3, 0, false},  {20, 1, 0, 0, true},
        {24, 8, 4, 1 | 8, false}, {16, 5, 4, 2 | 4 | 8, false}, {12, 4, 9, 16, false}, {16, 2, 2, 0, false},
    };
    for (int b = 0; b < kBoardCount; ++b) {
      opt.Length[b] = static_cast<std::uint8_t>(boards[b].length);
      opt.Height[b] = static_cast<std::uint8_t>(boards[b].height);
      opt.IsInner[b] = boards[b].inner;
      opt.NumberColor[b] = "0300";
      opt.StopColor[b] = "1100";
      opt.ListColor[b] = "1200";
      templates[b].Type = static_cast<std::uint8_t>(boards[b].inner ? 1 : boards[b].type);
      templates[b].Options = static_cast<std::uint8_t>(boards[b].options);
    }
    opt.SofitWidth[0] = 2;
    opt.NumberSofit[0] = true;
    opt.Color[3] = true;
    opt.MaxLangs = 2;
    opt.LangPause = 3;
    for (int te = 0; te < 4; ++te) {
      templates[3].Str[te][0][0] = {"%num% %stop%", 50};
      templates[3].Str[te][0][1] = {"%1-%%r%Следующая: %next_stop%"_cp, 30};
      templates[3].Str[te][0][2] = {"%time% %date% %t_out%", 20};
      templates[3].Str[te][1][0] = {"%stop%", 40};
    }
    TabloLength = opt.Length;
    TabloHeight = opt.Height;
    TabloIsInner = opt.IsInner;

    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 60; ++i) {
        auto stop = std::make_unique<TBusStop>();
        stop->SetDescription(TBusStopDescription::Create());
        stop->Description()->SetName(0, "Остановка номер "_cp + std::to_string(i) + (i % 3 ? " улица"_cp : ""));
        stop->Description()->SetName(1, "Stop " + std::to_string(i));
        stop->Description()->SetKey(i % 7 == 0);
        passages[p].push_back(stop.get());
        owned.push_back(std::move(stop));
      }
  }
};

void BM_GenerateRouteScripts(benchmark::State& state) {
  TFixture f;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& stops : f.passages) {
      std::array<std::string, 3> start = {stops.front()->Description()->GetName(0),
                                          stops.front()->Description()->GetName(1), ""};
      std::array<std::string, 3> end = {stops.back()->Description()->GetName(0),
                                        stops.back()->Description()->GetName(1), ""};
      for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
        std::string result;
        GenerateStopScripts(f.svc, f.opt, stops, i, "12А"_cp, f.templates, start, end, result);
        bytes += result.size();
      }
    }
  }
  state.counters["stops/s"] = benchmark::Counter(120.0 * state.iterations(), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_GenerateRouteScripts)->Unit(benchmark::kMillisecond);

// The whole route as the route editor generates it: templates of kinds 1 to
// 3 only at each passage's first stop, repeats removed.
void BM_GenerateAllScripts(benchmark::State& state) {
  TFixture f;
  TRoute route;
  route.SetNumber("12А"_cp);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 255; ++i) {
      auto stop = TBusStop::CreateEmpty();
      stop->SetDescription(f.passages[p][i % f.passages[p].size()]->Description());
      route.InsertBusStop(p, i, std::move(stop));
    }
  TScriptServiceRouteScripts service(f.svc, f.opt);
  TRouteScriptSettings settings;
  settings.Templates = f.templates;
  for (auto _ : state) benchmark::DoNotOptimize(GenerateAllScripts(route, service, settings));
  state.counters["stops/s"] = benchmark::Counter(510.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateAllScripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
