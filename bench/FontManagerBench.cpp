// The font manager window on a 255-glyph 32 x 64 font, offscreen: the glyph
// list painted at every scroll position, and the glyph editor opened on a
// glyph (made, filled and painted).
#include <QApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "boards/ui/FontManager.h"
#include "boards/ui/GlyphDialogs.h"
#include "controls/DialogService.h"
#include "controls/VisBtn.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"

namespace {

// Answers every box at once (a font that cannot be read would ask).
class TQuietDialogs : public TQtDialogService {
 public:
  TQuietDialogs() { SetDialogService(this); }
  TMsgResult Message(QWidget*, TMsgKind, const QString&, const QString&, TMsgButtons) override {
    return TMsgResult::Cancel;
  }
};

std::string BigFontFile() {
  static std::string file = [] {
    const auto dir = std::filesystem::temp_directory_path() / "re_bench_fontman";
    std::filesystem::create_directories(dir);
    std::string path = fsys::ProgramPath(dir / "big.fnt");
    TMyFont f(32, 64);
    f.SetName("Big");
    for (int c = 1; f.Count() < 255; ++c) f.AddChar(static_cast<std::uint8_t>(c), 0);
    for (int i = 0; i < f.Count(); ++i)
      f.SetGlyphBits(i, std::vector<std::uint8_t>(f.GlyphSize(), static_cast<std::uint8_t>(i)));
    f.SaveToFile(path);
    return path;
  }();
  return file;
}

void BM_FontListScrolledThrough(benchmark::State& state) {
  TMainForm form;
  if (!form.LoadFont(BigFontFile())) state.SkipWithError("the font was not read");
  form.show();
  QWidget* list = form.Image2;
  const int max = form.VisScrollBar1->Max();
  for (auto _ : state)
    for (int p = 0; p <= max; ++p) {
      form.VisScrollBar1->SetPosition(p);
      benchmark::DoNotOptimize(list->grab());
    }
  state.SetItemsProcessed(state.iterations() * (max + 1));
}
BENCHMARK(BM_FontListScrolledThrough)->Unit(benchmark::kMillisecond);

void BM_GlyphEditorOpened(benchmark::State& state) {
  TMainForm form;
  if (!form.LoadFont(BigFontFile())) state.SkipWithError("the font was not read");
  const TMyChar* g = form.Font().Glyph(100);
  for (auto _ : state) {
    TEditForm editor;
    editor.SetGlyph(g->Bits, 32, 64, QStringLiteral("A"));
    benchmark::DoNotOptimize(editor.grab());
  }
}
BENCHMARK(BM_GlyphEditorOpened)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static TQuietSink quiet;
  SetMessageSink(&quiet);
  QApplication app(argc, argv);
  // No box may wait for an answer in a benchmark.
  static TQuietDialogs dialogs;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
