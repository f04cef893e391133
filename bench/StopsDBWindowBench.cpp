// One keystroke in the stop database window over 20,000 stops, as the window
// takes it: the filter field's change runs the core filter, the list model's
// refill and the current-row search; then the same with the list's repaint,
// and the repaint alone (Qt's own share). The reference is a plain scan of
// the upper-cased names in one vector.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchStops.h"
#include "windows/BusStopsDBForm.h"
#include "QtBenchMain.h"

namespace {

// Two keys typed in turn, so every keystroke changes the filter.
const std::string kTyped[] = {"вокз"_cp, "вокза"_cp};

struct TWindow {
  TfrmBusStopsDB form{BenchStops().db};
  TWindow() {
    form.resize(518, 424);
    form.show();
    form.FillList({});
    QApplication::processEvents();
  }
};

// Made at the first benchmark that needs it and freed before the application
// goes: a widget must not outlive it.
std::unique_ptr<TWindow> gWindow;

TWindow& Window() {
  if (!gWindow) gWindow = std::make_unique<TWindow>();
  return *gWindow;
}

void Keystrokes(benchmark::State& state, bool paint, bool current = false) {
  TWindow& w = Window();
  w.form.edFilter->clear();
  w.form.FillList(current ? BenchStops().db.GetItem(kBenchStops - 1)->GetName(0) : std::string());
  int k = 0;
  for (auto _ : state) {
    w.form.edFilter->setText(QString::fromStdU16String(enc::ToUtf16(kTyped[k ^= 1])));
    if (paint) w.form.ListBox->viewport()->repaint();
    benchmark::DoNotOptimize(w.form.Model->rowCount());
  }
  state.SetItemsProcessed(state.iterations() * kBenchStops);
}

void BM_WindowKeystroke(benchmark::State& state) { Keystrokes(state, false); }
BENCHMARK(BM_WindowKeystroke)->Unit(benchmark::kMicrosecond);

// With a stop current, each refill looks for its name again.
void BM_WindowKeystrokeWithCurrent(benchmark::State& state) { Keystrokes(state, false, true); }
BENCHMARK(BM_WindowKeystrokeWithCurrent)->Unit(benchmark::kMicrosecond);

void BM_WindowKeystrokeAndPaint(benchmark::State& state) { Keystrokes(state, true); }
BENCHMARK(BM_WindowKeystrokeAndPaint)->Unit(benchmark::kMicrosecond);

void BM_RepaintOnly(benchmark::State& state) {
  TWindow& w = Window();
  for (auto _ : state) w.form.ListBox->viewport()->repaint();
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMicrosecond);

void BM_PlainNameScan(benchmark::State& state) {
  const std::string key = "ВОКЗ"_cp;
  for (auto _ : state) {
    auto hits = BenchStops().PlainScan(key);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * kBenchStops);
}
BENCHMARK(BM_PlainNameScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(argc, argv, [] { gWindow.reset(); });
}
