// The route editor window on a route of 2 x 255 stops: opening it (load,
// the grid model, the first paint of the grid, the current stop's panels)
// next to reading the route file alone, and generating every stop's board
// scripts through the window (progress bar shown and painted) next to the
// same core calls made directly.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <filesystem>

#include "BenchFonts.h"
#include "boards/RouteScripts.h"
#include "boards/ScriptService.h"
#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "windows/RouteEditor.h"
#include "QtBenchMain.h"

namespace {

constexpr int kStopsPerPassage = 255;

struct TFixture {
  std::string file;
  TScriptService svc;
  TStopScriptOptions opt;
  TRouteScriptSettings settings;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    ResetOptions();
    auto dir = std::filesystem::temp_directory_path() / "re_bench_route_editor";
    std::filesystem::create_directories(dir);
    file = fsys::Join(fsys::ProgramPath(dir), "route.bus");
    // The program's stop database, without a file.
    BusStopsDB = std::make_unique<TBusStopsDB>();
    TBusStopsDB& db = *BusStopsDB;
    for (int i = 0; i < 400; ++i) {
      auto d = TBusStopDescription::Create();
      d->SetName(0, "Остановка "_cp + std::to_string(i) + (i % 3 ? " улица"_cp : ""));
      d->SetName(1, "Stop " + std::to_string(i));
      d->SetKey(i % 7 == 0);
      d->SetPointComment(0, "Точка"_cp);
      db.Add(d);
    }
    TRoute route;
    route.SetNumber("12А"_cp);
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < kStopsPerPassage; ++i) {
        auto stop = TBusStop::CreateEmpty();
        stop->SetDescription(db.GetItem((p * kStopsPerPassage + i) % db.Count()));
        if (i % 5) stop->SelectPoint(0);
        route.InsertBusStop(p, i, std::move(stop));
      }
    route.SaveToFile(file);

    // Eight boards: route number, start and end, end stop, an inner board
    // with lines of the stop and the next stop.
    AddFixedFonts(svc);
    const int kinds[kBoardCount] = {1, 2, 3, 1, 4, 4, 9, 2};
    for (int b = 0; b < kBoardCount; ++b) {
      opt.Length[b] = 16;
      opt.Height[b] = b == 4 ? 8 : 2;
      opt.NumberColor[b] = "0300";
      opt.StopColor[b] = "1100";
      opt.ListColor[b] = "1200";
      settings.Templates[b].Type = static_cast<std::uint8_t>(kinds[b]);
    }
    opt.IsInner[3] = true;
    for (int te = 0; te < 4; ++te) {
      settings.Templates[3].Str[te][0][0] = {"%num% %stop%", 50};
      settings.Templates[3].Str[te][0][1] = {"%1-%%r%Следующая: %next_stop%"_cp, 30};
    }
    TabloLength = opt.Length;
    TabloHeight = opt.Height;
    TabloIsInner = opt.IsInner;
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_CreateFromFile(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) benchmark::DoNotOptimize(TRoute::CreateFromFile(f.file, BusStopsDB.get()));
}
BENCHMARK(BM_CreateFromFile)->Unit(benchmark::kMillisecond);

// The window exists (it is made once and reused); opening a route loads
// it, resets the grid's model, selects the current stop and paints.
void BM_OpenInEditor(benchmark::State& state) {
  TFixture& f = Fixture();
  TfrmMain form(nullptr, TRouteEditorCalls{});
  form.show();
  for (auto _ : state) {
    if (!form.LoadRoute(f.file)) state.SkipWithError("the route did not load");
    benchmark::DoNotOptimize(form.sg->grab());
  }
}
BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond);

void BM_GenerateAllScriptsCore(benchmark::State& state) {
  TFixture& f = Fixture();
  auto route = TRoute::CreateFromFile(f.file, BusStopsDB.get());
  TScriptServiceRouteScripts service(f.svc, f.opt);
  for (auto _ : state) benchmark::DoNotOptimize(GenerateAllScripts(*route, service, f.settings));
}
BENCHMARK(BM_GenerateAllScriptsCore)->Unit(benchmark::kMillisecond);

void BM_GenerateAllScriptsWindow(benchmark::State& state) {
  TFixture& f = Fixture();
  TScriptServiceRouteScripts service(f.svc, f.opt);
  TfrmMain form(nullptr, TRouteEditorCalls{});
  form.UseScriptService(&service, f.settings);
  form.show();
  form.LoadRoute(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(form.GenerateAllScripts());
}
BENCHMARK(BM_GenerateAllScriptsWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
