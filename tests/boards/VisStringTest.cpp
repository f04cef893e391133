#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PlayerTestSupport.h"
#include "boards/VisString.h"

using namespace player_test;
using namespace std::chrono_literals;

namespace {

// Polls cond for up to five seconds.
template <class F>
bool Eventually(F cond) {
  auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return cond();
}

// An endless animation: "B" enters from the right at the highest speed.
std::string Endless() { return Bytes({0x00, 6, 4, 1, 2, 0, 2, 0xFF, 0xFA}); }

TEST(VisStringPreview, SizeRules) {
  TVisStringPreview v;
  EXPECT_EQ(v.Width(), 198);
  EXPECT_EQ(v.Height(), 22);
  EXPECT_EQ(v.SymbWidth(), 12);
  EXPECT_EQ(v.SymbHeight(), 1);
  EXPECT_EQ(v.Player().GetWidthDots(), 96);

  struct Case {
    const char* name;
    std::function<void(TVisStringPreview&)> change;
    int width, height, units, bands, dots;
  } cases[] = {
      {"width 0 is one unit", [](auto& p) { p.SetSymbWidth(0); }, 22, 22, 1, 1, 8},
      {"height 0 is one band", [](auto& p) { p.SetSymbHeight(0); }, 198, 22, 12, 1, 96},
      {"large dots", [](auto& p) { p.SetSymbWidth(4); p.SetSymbHeight(2); p.SetLargeDisplay(true); },
       134, 70, 4, 2, 32},
      {"resize snaps to whole units", [](auto& p) { p.Resize(100, 50); }, 86, 38, 5, 2, 40},
      {"resize to nothing keeps one unit", [](auto& p) { p.Resize(3, -5); }, 22, 22, 1, 1, 8},
      {"large resize", [](auto& p) { p.SetLargeDisplay(true); p.Resize(200, 100); }, 198, 70, 6, 2, 48},
      {"large units count the frame", [](auto& p) { p.SetLargeDisplay(true); p.Resize(160, 70); },
       166, 70, 5, 2, 40},
      {"large dots off again", [](auto& p) { p.SetLargeDisplay(true); p.SetLargeDisplay(false); },
       198, 22, 12, 1, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVisStringPreview p;
    c.change(p);
    EXPECT_EQ(p.Width(), c.width);
    EXPECT_EQ(p.Height(), c.height);
    EXPECT_EQ(p.SymbWidth(), c.units);
    EXPECT_EQ(p.SymbHeight(), c.bands);
    EXPECT_EQ(p.Player().GetWidthDots(), c.dots);
  }
}

TEST(VisStringPreview, PaintFrameAndDots) {
  TFontsLib lib;
  FillFonts(lib);
  TVisStringPreview v;
  v.SetFontsLib(&lib);
  v.SetSymbWidth(1);
  v.Player().Stop();
  v.Player().SetProg(Bytes({0x00, 4, 0, 1, 2, 0, 0xFC, 3, 4, 1, 0xFF, 0xFA}));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(v.Player().Step());

  std::vector<std::uint16_t> bmp;
  v.Paint(bmp);
  const int w = v.Width(), h = v.Height();
  ASSERT_EQ(bmp.size(), static_cast<std::size_t>(w * h));
  auto at = [&](int x, int y) { return bmp[y * w + x]; };
  EXPECT_EQ(at(5, 0), 0xFFE0);      // top: outer yellow
  EXPECT_EQ(at(5, 1), 0x7BE0);      // inner olive
  EXPECT_EQ(at(0, 5), 0xFFE0);      // left
  EXPECT_EQ(at(1, 5), 0x7BE0);
  EXPECT_EQ(at(5, h - 1), 0x7BE0);  // bottom: outer olive
  EXPECT_EQ(at(5, h - 2), 0xFFE0);  // inner yellow
  EXPECT_EQ(at(w - 1, 5), 0x7BE0);  // right
  EXPECT_EQ(at(w - 2, 5), 0xFFE0);
  EXPECT_EQ(at(2, 5), 0);           // black between frame and dots
  EXPECT_EQ(at(3, 3), static_cast<std::uint16_t>(GridColor(3)));  // the lit top dot of column 0
  EXPECT_EQ(at(4, 4), static_cast<std::uint16_t>(GridColor(3)));
  EXPECT_EQ(at(3, 5), static_cast<std::uint16_t>(GridColor(4)));
}

TEST(VisStringThread, StartStopAndFreeze) {
  TVisStringPreview v;
  v.SetProg(Endless());
  EXPECT_FALSE(v.Playing());
  v.Start();
  EXPECT_TRUE(v.Playing());
  ASSERT_TRUE(Eventually([&] { return v.NeedToRefresh(); }));
  v.Stop();
  EXPECT_FALSE(v.Playing());
  std::vector<std::uint16_t> a, b;
  v.Paint(a);
  std::this_thread::sleep_for(20ms);
  v.Paint(b);
  EXPECT_EQ(a, b);  // frozen where it was
  v.Stop();         // stopping twice is harmless

  // A new program stops the preview; Start plays it again.
  v.Start();
  v.SetProg(Endless());
  EXPECT_FALSE(v.Playing());
  v.SetNeedToRefresh(false);
  v.Start();
  ASSERT_TRUE(Eventually([&] { return v.NeedToRefresh(); }));
  EXPECT_FALSE(v.TakeFailure());
}

TEST(VisStringThread, FailedStepStopsAndStartReplaysFromTheFirstByte) {
  TFontsLib lib;
  FillFonts(lib);
  TVisStringPreview v;
  v.SetFontsLib(&lib);
  // Shows "B" at once, then a byte outside the command set.
  v.SetProg(Bytes({0x00, 4, 0, 1, 2, 0, 2, 0xFF, 0x77}));
  v.Start();
  ASSERT_TRUE(Eventually([&] { return v.TakeFailure(); }));
  EXPECT_TRUE(Eventually([&] { return !v.Playing(); }));
  v.Stop();
  EXPECT_EQ(v.Player().FrontDots()[0][0], 0xFF);  // the last picture stays
  EXPECT_EQ(v.Player().ProgramCounter(), 9);
  EXPECT_FALSE(v.TakeFailure());

  v.Start();
  ASSERT_TRUE(Eventually([&] { return v.TakeFailure(); }));
  v.Stop();
  EXPECT_EQ(v.Player().ProgramCounter(), 9);
  EXPECT_EQ(v.Player().FrontDots()[0][0], 0xFF);
}

TEST(VisStringThread, RapidRestartsAndDestruction) {
  for (int i = 0; i < 30; ++i) {
    TVisStringPreview v;
    v.SetProg(Endless());
    v.Start();
    if (i % 3 == 0) std::this_thread::sleep_for(1ms);
    v.Start();  // restart
    if (i % 2 == 0) v.Stop();
    std::vector<std::uint16_t> bmp;
    v.Paint(bmp);  // painting while the player runs
  }  // destroyed while playing or stopped
  TVisStringPreview never;  // never started
}

// The font manager edits glyphs while previews play: the players see each
// font before or after an edit, never half of one (the thread checker of
// the sanitizer build watches this test).
TEST(VisStringThread, FontsEditedWhilePreviewsPlay) {
  TFontsLib lib;
  FillFonts(lib);
  TVisStringPreview a, b;
  for (TVisStringPreview* v : {&a, &b}) {
    v->SetFontsLib(&lib);
    v->SetProg(Endless());
    v->Start();
  }
  const auto until = std::chrono::steady_clock::now() + 200ms;
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    {
      auto edit = lib.EditLock();
      TMyFont& font = *lib.Fonts().Item(0);
      const std::uint8_t n = font.AddChar('Z', 0);
      font.SetGlyphBits(1, {static_cast<std::uint8_t>(i), 0});
      font.SetWidth(i % 2 ? 3 : 2);
      font.DeleteGlyph(n - 1);
    }
    std::this_thread::yield();
  }
  EXPECT_TRUE(a.Playing());
  EXPECT_TRUE(b.Playing());
  std::vector<std::uint16_t> bmp;
  a.Paint(bmp);
}

TEST(VisStringThread, LongPauseEndsAtOnceOnStop) {
  TVisStringPreview v;
  v.SetProg(Bytes({0x00, 3, 255, 0, 0xFA}));  // a 255-second pause
  v.Start();
  std::this_thread::sleep_for(5ms);
  auto t0 = std::chrono::steady_clock::now();
  v.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  v.Start();
  std::this_thread::sleep_for(5ms);
}  // destruction during the pause

}  // namespace
