// One keystroke in the stop database window's filter over 20,000 stops (the
// core filter over the cached upper-case names), next to a plain scan of the
// same upper-cased names, held in one vector, for the same key and hits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchStops.h"

namespace {

void BM_FilterKeystroke(benchmark::State& state) {
  TBenchStops& f = BenchStops();
  const std::string typed = "вокз"_cp;
  for (auto _ : state) {
    auto listed = FilterStops(f.db, StopFilterKey(typed));
    benchmark::DoNotOptimize(listed.data());
  }
  state.SetItemsProcessed(state.iterations() * kBenchStops);
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PlainNameScan(benchmark::State& state) {
  TBenchStops& f = BenchStops();
  const std::string key = "ВОКЗ"_cp;
  for (auto _ : state) {
    auto hits = f.PlainScan(key);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * kBenchStops);
}
BENCHMARK(BM_PlainNameScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
