// One keystroke in the stop database window's filter over 20,000 stops (the
// core filter over the cached upper-case names), next to a plain scan of the
// same upper-cased names, held in one vector, for the same key and hits.
#include <benchmark/benchmark.h>

#include <random>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/StopDatabaseRules.h"

namespace {

constexpr int kStops = 20000;

struct TFixture {
  TBusStopsDB db;
  std::vector<std::string> names;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    std::mt19937 rng(7);
    const std::string syllables[] = {"Ново"_cp, "Сокол"_cp, "парк"_cp, "Лес"_cp, "ул. "_cp,
                                     "Вокзал"_cp, "school"_cp, "Мира"_cp, "Ёлки"_cp, "пр-т"_cp};
    for (int i = 0; i < kStops; ++i) {
      auto d = TBusStopDescription::Create();
      std::string name;
      for (int k = 0; k < 3; ++k) name += syllables[rng() % 10];
      d->SetName(0, name + " " + std::to_string(i));
      db.Add(d);
    }
    for (const auto& d : db.Items()) names.push_back(AnsiUpperCase(d->GetName(0)));
    FilterStops(db, StopFilterKey("x"));  // the window's first showing fills the cache
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_FilterKeystroke(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string typed = "вокз"_cp;
  for (auto _ : state) {
    auto listed = FilterStops(f.db, StopFilterKey(typed));
    benchmark::DoNotOptimize(listed.data());
  }
  state.SetItemsProcessed(state.iterations() * kStops);
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PlainNameScan(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string key = "ВОКЗ"_cp;
  for (auto _ : state) {
    std::vector<int> hits;
    for (int i = 0; i < kStops; ++i)
      if (f.names[i].find(key) != std::string::npos) hits.push_back(i);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * kStops);
}
BENCHMARK(BM_PlainNameScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
