// Every window of the script editor fits a 1366 x 768 screen less its panel:
// its least size, and the size it opens at, within 1366 x 720.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScriptEditor.h"
#include "boards/ui/ScrollingDialogs.h"
#include "boards/ui/VisEdit.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"

namespace {

constexpr QSize kScreen(1366, 720);

TEST(WindowSizes, EveryWindowFitsTheScreen) {
  ResetOptions();
  TTempDir copy;
  CopySampleProgram(copy.Native());
  const std::string program = copy.Path();
  InitOptions(program);
  TScriptService svc;
  svc.StartDir = program;
  svc.LoadFonts();
  ASSERT_GT(svc.FontsLib.Count(), 0);
  // The glyph picker of the sample's largest font.
  int largest = 0;
  for (int i = 0; i < svc.FontsLib.Count(); ++i)
    if (svc.FontsLib.GetFont(static_cast<std::uint16_t>(i)).GetHeight() >
        svc.FontsLib.GetFont(static_cast<std::uint16_t>(largest)).GetHeight())
      largest = i;

  using TMake = std::function<std::unique_ptr<QWidget>()>;
  const std::pair<const char*, TMake> windows[] = {
      {"script editor", [&] { return std::make_unique<TfrmTabMain>(svc); }},
      {"font manager", [] { return std::make_unique<TMainForm>(); }},
      {"effect speeds", [] { return std::make_unique<TfrmConfig>(); }},
      {"scrolling text", [] { return std::make_unique<TfrmScrolling>(); }},
      {"block parameters", [] { return std::make_unique<TfrmBlockParams>(); }},
      {"save prompt", [] { return std::make_unique<TSaveForm>(); }},
      {"glyph editor", [] { return std::make_unique<TEditForm>(); }},
      {"new glyph", [] { return std::make_unique<TNewCharForm>(); }},
      {"font size", [] { return std::make_unique<TSizeForm>(); }},
      {"colour picker", [] { return std::make_unique<TColorSelectorForm>(); }},
      {"colour word", [] { return std::make_unique<TColorSelector2Form>(); }},
      {"glyph picker",
       [&] { return std::make_unique<TfrmCharSelect>(svc.FontsLib.GetFont(static_cast<std::uint16_t>(largest))); }},
  };
  for (const auto& [name, make] : windows) {
    SCOPED_TRACE(name);
    std::unique_ptr<QWidget> w = make();
    w->show();
    QApplication::processEvents();
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    EXPECT_LE(least.width(), kScreen.width());
    EXPECT_LE(least.height(), kScreen.height());
    EXPECT_LE(w->frameGeometry().width(), kScreen.width());
    EXPECT_LE(w->frameGeometry().height(), kScreen.height());
    w->hide();
  }
  ResetOptions();
}

}  // namespace
