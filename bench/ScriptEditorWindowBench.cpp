// The script editor at rest: how often an idle program wakes up. The editor
// is made on the sample program folder's fonts and one stop's script, a text
// item selected, and the event loop left to run for a second with the editor
// hidden (as after "Выход"), shown with nothing playing, and shown with its
// preview playing. The figures are the wake-ups of the program's threads
// (the scheduler's count of times they were put on a processor, from
// /proc/self/task/*/schedstat) and the timer events the window thread
// delivered, each a second; the wall time is the second itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "QtBenchMain.h"
#include "boards/ScriptService.h"
#include "boards/ui/ScriptEditor.h"
#include "boards/ui/StrTree.h"
#include "boards/ui/VisStringWidget.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Route.h"
#include "model/TabloOptions.h"

namespace {

// The times the scheduler ran any thread of this process.
long long ThreadRuns() {
  long long runs = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "schedstat");
    long long onCpu = 0, waiting = 0, slices = 0;
    if (in >> onCpu >> waiting >> slices) runs += slices;
  }
  return runs;
}

class TTimerCount : public QObject {
 public:
  long long Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Timer) ++Count;
    return false;
  }
};

struct TIdleEditor {
  TScriptService svc;
  std::unique_ptr<TfrmTabMain> editor;
  TStrNode* item = nullptr;

  TIdleEditor() {
    const std::string program =
        fsys::ProgramPath(std::filesystem::path(RE_SOURCE_DIR) / "examples" / "program");
    InitOptions(program);
    svc.StartDir = program;
    svc.LoadFonts();
    TBusStopsDB db(program + "\\WorkDir\\BusStops.db");
    TRoute route;
    if (route.LoadFromFile(program + "\\WorkDir\\Route1.bus", &db))
      svc.LoadScripts("", route.GetBusStopScript(0, 1), true);
    editor = std::make_unique<TfrmTabMain>(svc);
    item = FirstItem(svc.Root());
  }
  static TStrNode* FirstItem(TStrNode& n) {
    if (n.Type == 1) return &n;
    for (int i = 0; i < n.Count(); ++i)
      if (TStrNode* f = FirstItem(*n.GetChild(i))) return f;
    return nullptr;
  }
};

// Argument: 0 hidden, 1 shown and idle, 2 shown with the preview playing.
void BM_ScriptEditorWakeupsPerSecond(benchmark::State& state) {
  const QString before = QDir::currentPath();
  QDir::setCurrent(QDir::tempPath());  // the preview writes "StrEd.tst" there
  TIdleEditor idle;
  TfrmTabMain& e = *idle.editor;
  e.show();
  if (idle.item) {
    e.stTree->SetSelected(idle.item);
    e.stTreeSelect();
  }
  if (state.range(0) == 0) e.hide();
  if (state.range(0) == 2) e.btnStartClick();
  QCoreApplication::processEvents();
  TTimerCount timers;
  qApp->installEventFilter(&timers);
  long long wakeups = 0;
  for (auto _ : state) {
    const long long runs = ThreadRuns();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    wakeups += ThreadRuns() - runs;
  }
  qApp->removeEventFilter(&timers);
  e.btnStopClick();
  e.hide();
  QDir::setCurrent(before);
  const double seconds = static_cast<double>(state.iterations());
  state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / seconds;
  state.counters["timer_events_per_s"] = static_cast<double>(timers.Count) / seconds;
}
BENCHMARK(BM_ScriptEditorWakeupsPerSecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  static TQuietSink quiet;
  SetMessageSink(&quiet);
  return RunWidgetBenchmarks(argc, argv);
}
