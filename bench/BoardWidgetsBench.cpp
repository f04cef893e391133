// The board widgets on the offscreen platform: the route editor's eight
// board previews (one repaint tick, an idle tick, and the window thread's
// share of time while all eight play), the script tree control on a script
// of 3 events x 8 boards x 100 items (layout, one screen's paint, a scroll
// step, loading the script with the control attached against loading it
// alone), and the text editor typing at the end of a 500-item text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>
#include <QThread>
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFonts.h"
#include "BoardSample.h"
#include "boards/StrTreeLayout.h"
#include "controls/QtString.h"
#include "boards/ui/StrTree.h"
#include "boards/ui/VisEdit.h"
#include "boards/ui/VisStringWidget.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "QtBenchMain.h"

namespace {

// ---------------------------------------------------------------- previews

struct TPreviews {
  TScriptService svc;
  TBoardSample sample;
  QWidget window;
  std::vector<TVisString*> previews;
  TPreviewRefresher refresher;

  TPreviews() {
    sample = LoadBoardSample(svc, fsys::ProgramPath(std::filesystem::path(RE_SOURCE_DIR) / "examples" / "program"));
    int y = 0;
    for (int i = 0; i < kBoardCount; ++i) {
      auto* v = new TVisString(&window);
      v->SetFontsLib(&svc.FontsLib);
      v->SetFontMap(sample.FontMap);
      v->SetSymbWidth(16);
      v->SetSymbHeight(2);
      v->move(0, y);
      y += v->height() + 4;
      // The sample's boards in turn; a board without a program plays board 0's.
      std::string prog = sample.Preview(0, i);
      for (int b = 0; prog.empty() && b < kBoardCount; ++b) prog = sample.Preview(0, b);
      v->SetProg(prog);
      previews.push_back(v);
      refresher.Watch(v);
    }
    refresher.Timer().stop();  // the benchmarks tick themselves
    window.resize(300, y);
    window.show();
    // Painting reaches the widgets once the window is exposed.
    for (int i = 0; i < 20 && !window.windowHandle()->isExposed(); ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
  }
  void Start() {
    for (auto* v : previews) v->Start();
    refresher.Timer().stop();  // a start starts it; the benchmarks tick themselves
  }
  void Stop() {
    for (auto* v : previews) v->Stop();
  }
};

// Made on first use and freed by main while the application still exists:
// widgets left to static destruction would outlive it.
std::unique_ptr<TPreviews> previews;

TPreviews& Previews() {
  if (!previews) previews = std::make_unique<TPreviews>();
  return *previews;
}

void BM_PreviewRepaintTickOfEight(benchmark::State& state) {
  auto& p = Previews();
  p.Start();
  QThread::msleep(50);
  p.Stop();
  for (auto _ : state) {
    for (auto* v : p.previews) v->Core().SetNeedToRefresh(true);
    benchmark::DoNotOptimize(p.refresher.Tick());
  }
}
BENCHMARK(BM_PreviewRepaintTickOfEight)->Unit(benchmark::kMicrosecond);

void BM_PreviewIdleTick(benchmark::State& state) {
  auto& p = Previews();
  for (auto* v : p.previews) v->Core().SetNeedToRefresh(false);
  for (auto _ : state) benchmark::DoNotOptimize(p.refresher.Tick());
}
BENCHMARK(BM_PreviewIdleTick);

// A text entering from the right at the highest speed, for ever: the
// players' fastest step rate (a step every 2 ms).
std::string Fastest() {
  std::string s = {0x00, 6, 4, 1, 2, 0};
  for (int g = 20; g < 60; ++g) s += static_cast<char>(g);
  return s + "\xFF\xFA";
}

// All eight playing for 200 ms with the 1 ms timer: the share of the window
// thread's time spent in the ticks. Argument 0: the sample's programs;
// 1: every preview at the fastest step rate.
void BM_PreviewsPlayingWindowThreadShare(benchmark::State& state) {
  auto& p = Previews();
  std::vector<std::string> saved;
  for (auto* v : p.previews) {
    saved.push_back(v->Prog());
    if (state.range(0) == 1) v->SetProg(Fastest());
  }
  double busy = 0, wall = 0;
  for (auto _ : state) {
    p.Start();
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < 200) {
      QElapsedTimer t;
      t.start();
      p.refresher.Tick();
      busy += t.nsecsElapsed();
      QCoreApplication::processEvents();
      QThread::usleep(1000);
    }
    wall += all.nsecsElapsed();
    p.Stop();
  }
  for (std::size_t i = 0; i < saved.size(); ++i) p.previews[i]->SetProg(saved[i]);
  state.counters["window_thread_share"] = busy / wall;
}
BENCHMARK(BM_PreviewsPlayingWindowThreadShare)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

// ---------------------------------------------------------------- script tree

struct TTreeScript {
  TScriptService svc;
  std::string xml;
  explicit TTreeScript(int items) {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    ResetOptions();
    for (int b = 0; b < kBoardCount; ++b) TabloLength[b] = 16;
    AddFixedFonts(svc);
    svc.CreateDefaultScript();
    for (int e = 0; e < 3; ++e) {
      TStrNode* ev = svc.Root().GetChild(e);
      for (int b = 0; b < ev->Count(); ++b)
        for (int i = 0; i < items; ++i)
          svc.AddTextItem(ev->GetChild(b), "/C0300/F001" + std::to_string(i) + "/C1500 Stop /T00:/T01", 0x12, 4,
                          0x0300, "0300", 1);
    }
    svc.SaveScripts("", xml);
  }
};

// 3 events x 8 boards x `items` items.
TTreeScript& TreeScript(int items = 100) {
  static std::map<int, std::unique_ptr<TTreeScript>> scripts;
  auto& t = scripts[items];
  if (!t) t = std::make_unique<TTreeScript>(items);
  return *t;
}

void BM_StrTreeLayout(benchmark::State& state) {
  auto& t = TreeScript();
  TStrTree tree;
  tree.SetFontsLib(&t.svc.FontsLib);
  tree.Attach(&t.svc.Root());
  // Caption widths measured once each, as the control keeps them.
  const QFontMetrics fm(tree.font());
  std::map<std::string, int> widths;
  TStrTreeLayout layout;
  const TStrTreeLayout::TTextWidth width = [&](const std::string& s) {
    auto it = widths.find(s);
    return it != widths.end() ? it->second : widths[s] = fm.horizontalAdvance(ToQString(s));
  };
  for (auto _ : state) {
    layout.Build(t.svc.Root(), t.svc.FontsLib, width);
    benchmark::DoNotOptimize(layout.ContentHeight());
  }
  state.counters["rows"] = static_cast<double>(layout.Rows().size());
}
BENCHMARK(BM_StrTreeLayout)->Unit(benchmark::kMicrosecond);

struct TTreeView {
  TVisScrollBar h, v;
  TStrTree tree;
  explicit TTreeView(TTreeScript& t) {
    h.SetIsHotizontal(true);
    tree.SetFontsLib(&t.svc.FontsLib);
    tree.Attach(&t.svc.Root());
    tree.SetHorizontalScrollBar(&h);
    tree.SetVerticalScrollBar(&v);
    tree.resize(400, 600);
  }
};

void BM_StrTreePaintScreen(benchmark::State& state) {
  TTreeView view(TreeScript());
  view.v.SetPosition(view.v.Max() / 2);
  for (auto _ : state) benchmark::DoNotOptimize(view.tree.Picture());
}
BENCHMARK(BM_StrTreePaintScreen)->Unit(benchmark::kMicrosecond);

void BM_StrTreeScrollStep(benchmark::State& state) {
  TTreeView view(TreeScript());
  int y = 0;
  for (auto _ : state) {
    y = (y + 16) % std::max(view.v.Max(), 1);
    view.v.SetPosition(y);
    benchmark::DoNotOptimize(view.tree.Picture());
  }
}
BENCHMARK(BM_StrTreeScrollStep)->Unit(benchmark::kMicrosecond);

// Loading the script into the tree the control shows, then its first paint;
// 50 and 100 items a board, to see that the time grows with the script alone.
void BM_StrTreeLoadAttached(benchmark::State& state) {
  auto& t = TreeScript(static_cast<int>(state.range(0)));
  TTreeView view(t);
  for (auto _ : state) {
    t.svc.LoadScripts("", t.xml, true);
    benchmark::DoNotOptimize(view.tree.Picture());
  }
}
BENCHMARK(BM_StrTreeLoadAttached)->Unit(benchmark::kMillisecond)->Arg(50)->Arg(100);

// The reference: the same load with no control attached.
void BM_ScriptLoadAlone(benchmark::State& state) {
  auto& t = TreeScript(static_cast<int>(state.range(0)));
  for (auto _ : state) t.svc.LoadScripts("", t.xml, true);
}
BENCHMARK(BM_ScriptLoadAlone)->Unit(benchmark::kMillisecond)->Arg(50)->Arg(100);

// ---------------------------------------------------------------- text editor

void BM_VisEditTypingAtTheEnd(benchmark::State& state) {
  auto& t = TreeScript();
  TVisEdit edit;
  edit.SetFontsLib(&t.svc.FontsLib);
  edit.resize(16 * 40 + 4, 20);
  edit.show();
  std::string text;
  for (int i = 0; i < 500; ++i) text += (i % 50 == 0 ? "/C0" + std::to_string(i % 7) + "00" : std::string()) + "a";
  edit.SetText(text);
  edit.Model().MoveCaret(edit.Model().ItemCount(), false);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  for (auto _ : state) {
    QApplication::sendEvent(&edit, &press);
    benchmark::DoNotOptimize(edit.Picture());
    state.PauseTiming();
    QApplication::sendEvent(&edit, &back);
    state.ResumeTiming();
  }
  state.counters["items"] = edit.Model().ItemCount();
}
BENCHMARK(BM_VisEditTypingAtTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  static TQuietSink quiet;
  SetMessageSink(&quiet);
  return RunWidgetBenchmarks(argc, argv, [] { previews.reset(); });
}
