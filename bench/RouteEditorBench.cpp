// The route editor window on a route of 2 x 255 stops: opening it (load,
// the grid model, the first paint of the grid, the current stop's panels)
// next to reading the route file alone, and generating every stop's board
// scripts through the window (progress bar shown and painted) next to the
// same core calls made directly. Argument 0 of the generation: lists of the
// remaining stops in one running line; 1: lists also scrolled a stop an item,
// in two languages (about 29 MB of scripts, growing with the square of the
// stops). Then the preview of the passage's last stop: the time from
// "Старт" until every board plays.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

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
  // Arguments 1: the long lists.
  TStopScriptOptions listOpt;
  TRouteScriptSettings listSettings;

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
    // The long lists: the end stop first, then the list scrolled a stop an
    // item, the time after it (board 4); the list in one running line after
    // the end stop (boards 1, 5 and 7), both languages.
    listOpt = opt;
    listSettings = settings;
    listSettings.Templates[4].Options = 1 | 2 | 8;
    listSettings.Templates[5].Options = 1 | 8;
    for (int b : {1, 7}) {
      listSettings.Templates[b].Type = 4;
      listSettings.Templates[b].Options = 1 | 8;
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

const TStopScriptOptions& Options(const TFixture& f, const benchmark::State& state) {
  return state.range(0) == 1 ? f.listOpt : f.opt;
}
const TRouteScriptSettings& Settings(const TFixture& f, const benchmark::State& state) {
  return state.range(0) == 1 ? f.listSettings : f.settings;
}

std::int64_t ScriptBytes(const TRoute& route) {
  std::int64_t bytes = 0;
  for (int P = 0; P < route.PassageCount(); ++P)
    for (int I = 0; I < route.GetBusStopCount(P); ++I) bytes += route.GetBusStopScript(P, I).size();
  return bytes;
}

void BM_GenerateAllScriptsCore(benchmark::State& state) {
  TFixture& f = Fixture();
  auto route = TRoute::CreateFromFile(f.file, BusStopsDB.get());
  TScriptServiceRouteScripts service(f.svc, Options(f, state));
  for (auto _ : state) benchmark::DoNotOptimize(GenerateAllScripts(*route, service, Settings(f, state)));
  state.SetBytesProcessed(state.iterations() * ScriptBytes(*route));
  state.counters["script_MB"] = static_cast<double>(ScriptBytes(*route)) / 1e6;
}
BENCHMARK(BM_GenerateAllScriptsCore)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

void BM_GenerateAllScriptsWindow(benchmark::State& state) {
  TFixture& f = Fixture();
  TScriptServiceRouteScripts service(f.svc, Options(f, state));
  TfrmMain form(nullptr, TRouteEditorCalls{});
  form.UseScriptService(&service, Settings(f, state));
  form.show();
  form.LoadRoute(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(form.GenerateAllScripts());
  state.SetBytesProcessed(state.iterations() * ScriptBytes(*form.Route()));
}
BENCHMARK(BM_GenerateAllScriptsWindow)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// "Старт" at the last stop of the first passage of a generated route, on the
// page of the stop event: from the click until every board plays. Each
// iteration starts from a route whose scripts were just read from its file,
// so nothing an earlier play kept is reused.
void BM_PreviewStartAtLastStop(benchmark::State& state) {
  TFixture& f = Fixture();
  TScriptServiceRouteScripts service(f.svc, Options(f, state));
  TfrmMain form(nullptr, TRouteEditorCalls{});
  form.UseScriptService(&service, Settings(f, state));
  form.show();
  form.LoadRoute(f.file);
  form.GenerateAllScripts();
  const auto dir = std::filesystem::temp_directory_path() / "re_bench_route_editor";
  const std::string generated = fsys::Join(fsys::ProgramPath(dir), "generated.bus");
  form.Route()->SaveToFile(generated);
  const int last = form.Route()->GetBusStopCount(0) - 1;
  for (auto _ : state) {
    state.PauseTiming();
    form.LoadRoute(generated);
    form.SelectStop(0, last);
    form.PageControl->setCurrentIndex(2);
    state.ResumeTiming();
    form.btnPlay->click();
    state.PauseTiming();
    form.btnStop->click();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreviewStartAtLastStop)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
