// The entry of a widget benchmark: one QApplication on the offscreen
// platform (unless another platform is asked for) around the benchmark run.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

// Runs the registered benchmarks; afterRun, when given, frees what they kept
// while the application still exists.
inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {}) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (afterRun) afterRun();
  return 0;
}
