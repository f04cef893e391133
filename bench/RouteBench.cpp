// Loading and saving a route of 2 x 255 stops with full event playlists,
// board scripts, video playlists and messages, next to pugixml's own parse of
// the same file and, for the save, the crash-safe write of its bytes alone.
// And the same route opened in stop databases of 200 and of 20,000 stops:
// finding its stops costs no more in the large one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Route.h"

namespace {

constexpr int kStopsPerPassage = 255;

// A board script of eight boards for the three events.
std::string Script(int n) {
  std::string s = "<TabloScripts><Fonts/><Events>";
  for (int e = 0; e < 3; ++e) {
    s += "<Event n=\"" + std::to_string(e) + "\">";
    for (int b = 0; b < 8; ++b)
      s += "<Board n=\"" + std::to_string(b) + "\"><Block effect=\"5\" time=\"768\"><Text>" +
           "Остановка № "_cp + std::to_string(n) + " /C0700 •А</Text></Block></Board>";
    s += "</Event>";
  }
  return s + "</Events></TabloScripts>";
}

// A stop database of n stops. The large ones get their names in order and
// their ids given, so that making them takes no time of its own.
void MakeStops(TBusStopsDB& db, int n, bool large) {
  for (int i = 0; i < n; ++i) {
    auto d = TBusStopDescription::Create();
    std::string number = std::to_string(i);
    if (large) number = std::string(5 - number.size(), '0') + number;
    d->SetName(0, "Остановка "_cp + number);
    d->SetSoundFile(0, ".\\snd\\stop" + std::to_string(i) + ".mp3");
    d->SetLon(0, 37 + i / (large ? 100000.0 : 10000.0));
    d->SetLat(0, 55 + i / (large ? 100000.0 : 10000.0));
    d->SetPointComment(0, "Точка"_cp);
    d->SetSize(0, 40);
    if (large) d->SetID(static_cast<std::uint16_t>(i));
    db.Add(d);
  }
  if (large) db.LastID = n - 1;
}

// The route of 2 x 255 stops, the stops taken from the database in turn.
std::unique_ptr<TRoute> MakeRoute(TBusStopsDB& db) {
  auto made = std::make_unique<TRoute>();
  TRoute& route = *made;
  route.SetNumber("123");
  route.SetName("Вокзал - Аэропорт"_cp);
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kStopsPerPassage; ++i) {
      auto stop = TBusStop::CreateEmpty();
      stop->SetDescription(db.GetItem((p * kStopsPerPassage + i) * 3 % db.Count()));
      stop->SelectPoint(0);
      for (int e = 0; e < 3; ++e) {
        TPlayList* list = stop->Events().GetPlayList(e);
        list->AddText("%0.\\snd\\gong.mp3");
        list->AddText("%11");
        list->AddText("%0.\\snd\\next.mp3");
        list->AddText("%21");
        list->AddText("%22");
      }
      stop->SetScript(Script(i));
      stop->VideoPlayList().Add("clip.avi!01011231(08001000:2;12001300)");
      for (int m = 0; m < 3; ++m) stop->SetMessage(m, "{11111111-2222-3333-4444-555555555555} x");
      route.InsertBusStop(p, i, std::move(stop));
    }
  }
  return made;
}

struct TFixture {
  std::string file;
  std::string bytes;
  TBusStopsDB db;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    auto dir = std::filesystem::temp_directory_path() / "re_bench_route";
    std::filesystem::create_directories(dir);
    file = fsys::Join(fsys::ProgramPath(dir), "route.bus");
    // A stop database of 2,000 stops, the route's among them.
    MakeStops(db, 2000, false);
    auto made = MakeRoute(db);
    TRoute& route = *made;
    route.SaveToFile(file);
    fsys::ReadFile(file, bytes);
    // The file is written a part at a time; it must be the whole text. Making
    // the whole text once also leaves the allocator as any earlier large text
    // leaves it (its threshold for mapping blocks of their own raised above
    // the text's size), on which the timing of pugixml's copy of the file
    // depends: the reference does not change with the way the route is saved.
    if (route.SaveToBytes() != bytes) std::abort();
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_PugiParseRoute(benchmark::State& state) {
  auto& f = Fixture();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(f.bytes.data(), f.bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_RouteLoad(benchmark::State& state) {
  auto& f = Fixture();
  for (auto _ : state) {
    auto r = TRoute::CreateFromFile(f.file, &f.db);
    if (!r || r->GetTotalBusStopCount() != 2 * kStopsPerPassage) state.SkipWithError("load failed");
  }
}

void BM_RouteSave(benchmark::State& state) {
  auto& f = Fixture();
  auto r = TRoute::CreateFromFile(f.file, &f.db);
  std::string out = fsys::ChangeFileExt(f.file, ".out");
  for (auto _ : state)
    if (!r->SaveToFile(out)) state.SkipWithError("save failed");
}

// The first save of a route just read: nothing is known yet about its
// stops' bytes in the file (later saves of the same route know it).
void BM_RouteFirstSave(benchmark::State& state) {
  auto& f = Fixture();
  std::string out = fsys::ChangeFileExt(f.file, ".first");
  for (auto _ : state) {
    state.PauseTiming();
    auto r = TRoute::CreateFromFile(f.file, &f.db);
    state.ResumeTiming();
    if (!r->SaveToFile(out)) state.SkipWithError("save failed");
    state.PauseTiming();
    r.reset();
    state.ResumeTiming();
  }
}

// The save's bytes alone, without the write.
void BM_RouteSaveBytes(benchmark::State& state) {
  auto& f = Fixture();
  auto r = TRoute::CreateFromFile(f.file, &f.db);
  for (auto _ : state) benchmark::DoNotOptimize(r->SaveToBytes());
}

// The crash-safe write of the same bytes alone (temporary file, flushed to
// the disk, renamed over the old one): what any save of the route costs.
void BM_SafeWriteRoute(benchmark::State& state) {
  auto& f = Fixture();
  std::string out = fsys::ChangeFileExt(f.file, ".raw");
  for (auto _ : state)
    if (!fsys::WriteFileAtomic(out, f.bytes)) state.SkipWithError("write failed");
}

// The route opened in a database of state.range(0) stops.
void BM_RouteLoadInDb(benchmark::State& state) {
  struct TDb {
    TBusStopsDB db;
    std::string file;
  };
  static std::map<int, std::unique_ptr<TDb>> made;
  const int n = static_cast<int>(state.range(0));
  auto& slot = made[n];
  if (!slot) {
    slot = std::make_unique<TDb>();
    MakeStops(slot->db, n, true);
    slot->file = fsys::ChangeFileExt(Fixture().file, "") + std::to_string(n) + ".bus";
    MakeRoute(slot->db)->SaveToFile(slot->file);
  }
  for (auto _ : state) {
    auto r = TRoute::CreateFromFile(slot->file, &slot->db);
    if (!r || r->GetTotalBusStopCount() != 2 * kStopsPerPassage) state.SkipWithError("load failed");
  }
}

}  // namespace

BENCHMARK(BM_RouteLoadInDb)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiParseRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteFirstSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteSaveBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWriteRoute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
