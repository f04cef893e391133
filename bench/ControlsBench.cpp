// The painted controls on the offscreen platform: a visible progress bar
// stepped through a long job (the compile sets Value after every step, in
// the window thread), and one paint of a scheme button.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "controls/QORButton.h"
#include "controls/QORProgressor.h"
#include "QtBenchMain.h"

namespace {

constexpr int kSteps = 10000;

void BM_ProgressorSteps(benchmark::State& state) {
  TQORProgressor bar;
  bar.SetCaption("Компиляция");
  bar.show();
  if (!QTest::qWaitForWindowExposed(&bar)) state.SkipWithError("the bar was not shown");
  for (auto _ : state) {
    bar.SetMax(kSteps);
    bar.SetValue(0);
    for (int i = 1; i <= kSteps; ++i) bar.SetValue(i);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_ProgressorSteps)->Unit(benchmark::kMillisecond);

// Reference: the same bar painted after every step, whatever it shows.
void BM_ProgressorRepaintEachStep(benchmark::State& state) {
  TQORProgressor bar;
  bar.SetCaption("Компиляция");
  bar.show();
  if (!QTest::qWaitForWindowExposed(&bar)) state.SkipWithError("the bar was not shown");
  for (auto _ : state) {
    bar.SetMax(kSteps);
    bar.SetValue(0);
    for (int i = 1; i <= kSteps; ++i) {
      bar.SetValue(i);
      bar.repaint();
    }
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_ProgressorRepaintEachStep)->Unit(benchmark::kMillisecond);

template <class Button>
void PaintOnce(benchmark::State& state, Button& button) {
  button.resize(200, 40);
  QImage target(button.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    button.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_QorBtnPaint(benchmark::State& state) {
  TQorBtn button;
  button.SetCaption("Применить");
  PaintOnce(state, button);
}
BENCHMARK(BM_QorBtnPaint)->Unit(benchmark::kMicrosecond);

// Reference: Qt's own push button of the same size and caption.
void BM_QPushButtonPaint(benchmark::State& state) {
  QPushButton button("Применить");
  PaintOnce(state, button);
}
BENCHMARK(BM_QPushButtonPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
