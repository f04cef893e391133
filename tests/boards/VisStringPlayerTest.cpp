#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "boards/VisStringPlayer.h"

using namespace player_test;

namespace {

constexpr int kText = 1, kBack = 2, kText2 = 3, kBack2 = 4;  // picker-grid positions

class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() : player_([this] { return now_; }, waits_.Wait()) {
    FillFonts(lib_);
    player_.SetFontsLib(&lib_);
    player_.SetWidthDots(8);
    player_.SetOnDraw([this] { ++draws_; });
    player_.Stop();  // the first step restarts, as the preview does
  }
  // Steps until a restart is requested (the program reached FA) or a step
  // fails; the number of steps, negative when a step failed.
  int RunToRestart(int limit = 10000) {
    for (int i = 1; i <= limit; ++i) {
      if (!player_.Step()) return -i;
      if (player_.RestartRequested()) return i;
    }
    return 0;
  }
  // Front dots of one band over the first n columns.
  std::vector<int> FrontBand(int band, int n = 8) const {
    std::vector<int> v;
    for (int c = 0; c < n; ++c) v.push_back(player_.FrontDots()[c][band]);
    return v;
  }
  std::vector<int> BackBand(int band, int n = 8) const {
    std::vector<int> v;
    for (int c = 0; c < n; ++c) v.push_back(player_.BackDots()[c][band]);
    return v;
  }

  TClockTime now_{2026, 12, 13, 7, 5, 9, 0};  // a Sunday
  TRecordedWaits waits_;
  TFontsLib lib_;
  TVisStringPlayer player_;
  int draws_ = 0;
};

TEST_F(PlayerTest, InstantTextFromItsColumnThenRestart) {
  ASSERT_NE(GridColor(kText), GridColor(kText2));
  ASSERT_NE(GridColor(kBack), GridColor(kBack2));
  // block: instant, speed 2, colours, X 3; colour switch; "A" "B"; end; restart
  player_.SetProg(Bytes({0x00, 4, 2, kText, kBack, 3, 0xFC, kText2, kBack2, 1, 2, 0xFF, 0xFA}));
  EXPECT_EQ(RunToRestart(), 6);
  EXPECT_EQ(FrontBand(0), (std::vector<int>{0, 0, 0, 0x01, 0x80, 0xFF, 0x00, 0}));
  // Glyph columns take the colour switch's colours, the rest of the block the header's.
  EXPECT_EQ(player_.FrontOn()[3][0], GridColor(kText2));
  EXPECT_EQ(player_.FrontOff()[6][0], GridColor(kBack2));
  EXPECT_EQ(player_.FrontOn()[7][0], GridColor(kText));
  EXPECT_EQ(player_.FrontOff()[0][0], GridColor(kBack));
  EXPECT_EQ(player_.FrontOff()[511][0], GridColor(kBack));
  EXPECT_EQ(player_.FrontOff()[0][1], 0u);  // outside the window
  EXPECT_EQ(player_.Column(), 7);
  EXPECT_EQ(player_.BlockBackColor(), GetPalette().ColorAtPosition(kBack));
  EXPECT_TRUE(waits_.Delays.empty());

  // The next step restarts: everything cleared, the program runs again.
  ASSERT_TRUE(player_.Step());
  EXPECT_EQ(player_.ProgramCounter(), 7);
  EXPECT_EQ(FrontBand(0), std::vector<int>(8, 0));
  EXPECT_EQ(player_.Window(), 0x11);
  EXPECT_EQ(player_.TextColor(), 0);
}

struct EffectCase {
  const char* name;
  std::string prog;
  std::vector<int> delays;     // the waits of one pass
  std::vector<int> frontBand0; // columns 0..7 at the restart
};

TEST_F(PlayerTest, EffectsStepsAndDelays) {
  auto block = [](int effect, int speed, std::initializer_list<int> text) {
    std::string s = Bytes({0x00, effect, speed, kText, kBack, 0});
    s += Bytes(text);
    return s + Bytes({0xFF, 0xFA});
  };
  std::vector<int> entered = {0xFF, 0x00, 0x01, 0x80, 0, 0, 0, 0};
  const EffectCase cases[] = {
      {"enter from the right", block(6, 0, {2, 1}), std::vector<int>(8, 7), entered},
      {"enter from the left", block(7, 1, {2, 1}), std::vector<int>(8, 6), entered},
      {"enter from the top", block(8, 0, {2, 1}), std::vector<int>(8, 60), entered},
      {"enter from the bottom", block(9, 4, {2, 1}), std::vector<int>(8, 20), entered},
      // two glyphs of two columns scroll in, then 8 steps scroll the board out
      {"running text", block(5, 2, {2, 1}), std::vector<int>(12, 20), std::vector<int>(8, 0)},
      {"curtain shows nothing", block(10, 0, {2}), {}, std::vector<int>(8, 0)},
      {"pause", Bytes({0x00, 3, 2, 5, 0xFA}), {2050}, std::vector<int>(8, 0)},
      {"speed above 4 as 4", block(6, 9, {2}), std::vector<int>(8, 2),
       {0xFF, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    waits_.Delays.clear();
    player_.Stop();
    player_.SetProg(c.prog);
    EXPECT_GT(RunToRestart(), 0);
    EXPECT_EQ(waits_.Delays, c.delays);
    EXPECT_EQ(FrontBand(0), c.frontBand0);
  }
}

TEST_F(PlayerTest, RunningTextScrollsInFromTheRightEdge) {
  player_.SetProg(Bytes({0x00, 5, 0, kText, kBack, 0, 0xFC, kText2, kBack2, 2, 1, 0xFF, 0xFA}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(player_.Step());  // header, colours, "B"
  EXPECT_EQ(FrontBand(0), (std::vector<int>{0, 0, 0, 0, 0, 0, 0xFF, 0x00}));
  EXPECT_EQ(player_.FrontOn()[6][0], GridColor(kText2));
  ASSERT_TRUE(player_.Step());  // "A"
  EXPECT_EQ(FrontBand(0), (std::vector<int>{0, 0, 0, 0, 0xFF, 0x00, 0x01, 0x80}));
  EXPECT_EQ(player_.Column(), 0);  // the column does not move while scrolling
  EXPECT_EQ(waits_.Delays.size(), 4u);
}

TEST_F(PlayerTest, VerticalEntryAcrossTwoBands) {
  // Window of bands 1-2, the 16-dot font: 16 one-dot steps.
  player_.SetProg(Bytes({0xFD, 0x12, 0x00, 8, 0, kText, kBack, 0, 0xFB, 1, 1, 0xFF, 0xFA}));
  player_.SetFontMap(Bytes({0, 1}));
  std::vector<std::vector<int>> seen;
  waits_.OnWait = [&](int) { seen.push_back({player_.FrontDots()[0][0], player_.FrontDots()[0][1]}); };
  EXPECT_GT(RunToRestart(), 0);
  ASSERT_EQ(waits_.Delays.size(), 16u);
  EXPECT_EQ(seen[0], (std::vector<int>{0x01, 0x00}));  // the bottom dot enters first, at the top
  EXPECT_EQ(seen[15], (std::vector<int>{0x0F, 0xF0}));
  EXPECT_EQ(player_.FrontDots()[1][0], 0);
}

TEST_F(PlayerTest, FixedTextKeepsLaterBlocksToItsRight) {
  // fix "B" at X 1, then an instant "A" at X 0 of the area after it, then unfix
  player_.SetProg(Bytes({0x00, 0x28, 0, kText, kBack, 1, 2, 0xFF, 0x00, 4, 0, kText, kBack, 0, 1, 0xFF,
                         0x00, 0x27, 0xFA}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(player_.Step());
  EXPECT_EQ(player_.BlockStart(), 3);
  EXPECT_EQ(RunToRestart(), 5);
  EXPECT_EQ(FrontBand(0), (std::vector<int>{0, 0xFF, 0, 0x01, 0x80, 0, 0, 0}));
  EXPECT_EQ(player_.BlockStart(), 0);  // released by 27
}

TEST_F(PlayerTest, Loops) {
  // B 2 { pause 10 ms } C
  player_.SetProg(Bytes({0x42, 2, 0x00, 3, 0, 1, 0x43, 0xFA}));
  EXPECT_EQ(RunToRestart(), 6);
  EXPECT_EQ(waits_.Delays, (std::vector<int>{10, 10}));
  EXPECT_EQ(player_.LoopDepth(), 0);

  // B 0 runs without end; a restart drops the loop.
  waits_.Delays.clear();
  player_.Stop();
  player_.SetProg(Bytes({0x42, 0, 0x00, 3, 0, 1, 0x43, 0xFA}));
  EXPECT_EQ(RunToRestart(2001), 0);
  EXPECT_EQ(waits_.Delays.size(), 1000u);
  EXPECT_EQ(player_.LoopDepth(), 1);
  player_.Stop();
  ASSERT_TRUE(player_.Step());
  EXPECT_EQ(player_.LoopDepth(), 1);  // the restart dropped the old one, B pushed anew
  EXPECT_EQ(player_.ProgramCounter(), 3);
}

TEST_F(PlayerTest, WindowSlotsAndDirtyBands) {
  player_.SetProg(Bytes({0xFD, 0x12, 0xFD, 0x11, 0xFD, 0x12, 0xFD, 0x35, 0xFD, 0x84, 0xFD, 0x01, 0xFA}));
  ASSERT_TRUE(player_.Step());
  EXPECT_EQ(player_.WindowSlot(0), 3);
  EXPECT_EQ(player_.WindowSlot(1), 3);
  int before = draws_;
  ASSERT_TRUE(player_.Step());  // band 1 alone: the old window's slots are cleared
  EXPECT_EQ(player_.WindowSlot(0), 1);
  EXPECT_EQ(player_.WindowSlot(1), 0);
  EXPECT_TRUE(player_.DirtyBand(0));
  EXPECT_TRUE(player_.DirtyBand(1));
  EXPECT_EQ(draws_, before + 1);

  player_.Stop();
  player_.SetProg(Bytes({0xFD, 0x11, 0xFD, 0x12, 0xFD, 0x35, 0xFD, 0x84, 0xFD, 0x01, 0xFA}));
  ASSERT_TRUE(player_.Step());  // restart, then 11
  ASSERT_TRUE(player_.Step());  // 11 in force, now 12: nothing dirty
  EXPECT_FALSE(player_.DirtyBand(0));
  EXPECT_FALSE(player_.DirtyBand(1));
  EXPECT_EQ(player_.WindowSlot(1), 3);
  ASSERT_TRUE(player_.Step());  // five bands from band 3
  for (int k = 2; k < 7; ++k) EXPECT_EQ(player_.WindowSlot(k), 0x7C) << k;
  EXPECT_EQ(player_.WindowSlot(7), 0);
  ASSERT_TRUE(player_.Step());  // from the eighth band, four bands: only the eighth exists
  EXPECT_EQ(player_.WindowSlot(7), 0x80);
  ASSERT_TRUE(player_.Step());  // band 0: claims nothing
  EXPECT_EQ(player_.WindowSlot(0), 3);
}

TEST_F(PlayerTest, DirtyBandsAreBlankedAtTheNextBlockStart) {
  // Show "B" on two bands, narrow the window to band 1, start a block.
  player_.SetProg(Bytes({0xFD, 0x12, 0x00, 4, 0, kText, kBack, 0, 0xFB, 1, 1, 0xFF, 0xFD, 0x11, 0x00, 4, 0,
                         kText2, kBack2, 4, 0xFF, 0xFA}));
  player_.SetFontMap(Bytes({0, 1}));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(player_.Step());
  EXPECT_EQ(player_.FrontDots()[0][1], 0xF0);
  ASSERT_TRUE(player_.Step());  // window 11
  ASSERT_TRUE(player_.Step());  // block start blanks both bands
  EXPECT_EQ(player_.FrontDots()[0][0], 0);
  EXPECT_EQ(player_.FrontDots()[0][1], 0);
  EXPECT_EQ(player_.FrontOff()[0][1], GridColor(kBack2));
  EXPECT_FALSE(player_.DirtyBand(1));
}

TEST_F(PlayerTest, MalformedPrograms) {
  const std::string head = Bytes({0x00, 4, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::string prog;
    int failingStep;  // 1-based
    int pc;           // program counter after the failure
  } cases[] = {
      {"empty program", "", 1, 2},
      {"byte outside the command set", Bytes({0x77}), 1, 1},
      {"no effect byte", Bytes({0x00}), 1, 2},
      {"header cut short", Bytes({0x00, 4, 0, 0, 0}), 1, 3},
      {"pause cut short", Bytes({0x00, 3, 1, 0}), 1, 3},
      {"window without operand", Bytes({0xFD}), 1, 2},
      {"loop without count", Bytes({0x42}), 1, 2},
      {"loop end without a loop", Bytes({0x43, 0xFA}), 1, 1},
      {"font without operand", head + Bytes({0xFB}), 2, 8},
      {"colour pair cut short", head + Bytes({0xFC, 1}), 2, 8},
      {"live field cut short", head + Bytes({0xFE, 0, 1, 2}), 2, 8},
      {"block running off the end", head + Bytes({1}), 3, 8},
      {"no restart at the end", head + Bytes({0xFF}), 3, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player_.Stop();
    player_.SetProg(c.prog);
    EXPECT_EQ(RunToRestart(), -c.failingStep);
    EXPECT_EQ(player_.ProgramCounter(), c.pc);
  }
  // Loop records beyond the limit.
  std::string deep;
  for (int i = 0; i <= TVisStringPlayer::kMaxLoopDepth; ++i) deep += Bytes({0x42, 1});
  player_.Stop();
  player_.SetProg(deep + Bytes({0xFA}));
  EXPECT_EQ(RunToRestart(), -(TVisStringPlayer::kMaxLoopDepth + 1));

  // After a failure a restart request plays the program from its first byte.
  player_.Stop();
  player_.SetProg(head + Bytes({2, 0xFF, 0xFA}));
  EXPECT_EQ(RunToRestart(), 4);
  EXPECT_EQ(FrontBand(0)[0], 0xFF);
}

TEST_F(PlayerTest, NothingIsIndexedOutsideTheBuffers) {
  player_.SetWidthDots(4000);
  EXPECT_EQ(player_.GetWidthDots(), kPlayerColumns);
  // A glyph outside the font is blank but takes its width and colours.
  player_.SetProg(Bytes({0x00, 4, 0, kText, kBack, 0, 200, 0, 2, 0xFF, 0xFA}));
  ASSERT_GT(RunToRestart(), 0);
  EXPECT_EQ(FrontBand(0, 6), (std::vector<int>{0, 0, 0, 0, 0xFF, 0}));
  EXPECT_EQ(player_.Column(), 6);

  struct Case {
    const char* name;
    std::string prog;
  } cases[] = {
      {"window whose band is 0", Bytes({0xFD, 0x01, 0x00, 6, 0, kText, kBack, 0, 2, 0xFF, 0xFA})},
      {"window past the eighth band", Bytes({0xFD, 0xF8, 0x00, 8, 0, kText, kBack, 0, 0xFB, 1, 1, 0xFF, 0xFA})},
      {"window band 8 with a tall font", Bytes({0xFD, 0x81, 0x00, 9, 0, kText, kBack, 0, 0xFB, 1, 1, 0xFF, 0xFA})},
      {"text past column 511", Bytes({0x00, 0x28, 0, kText, kBack, 255, 2, 2, 2, 0xFF, 0x00, 0x28, 0, kText, kBack,
                                      255, 2, 2, 0xFF, 0x00, 6, 0, kText, kBack, 255, 2, 0xFF, 0xFA})},
      {"running text on the widest board", Bytes({0x00, 5, 0, kText, kBack, 0, 2, 0xFF, 0xFA})},
      {"font number past the map", Bytes({0x00, 4, 0, kText, kBack, 0, 0xFB, 0xFF, 2, 0xFF, 0xFA})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player_.Stop();
    player_.SetProg(c.prog);
    EXPECT_GT(RunToRestart(), 0);
  }
  EXPECT_EQ(player_.Font(), 0xFF);  // a font past the map keeps its own number

  // A window whose first band is 0 draws nothing.
  player_.Stop();
  player_.SetWidthDots(8);
  player_.SetProg(Bytes({0xFD, 0x01, 0x00, 4, 0, kText, kBack, 0, 2, 0xFF, 0xFA}));
  ASSERT_GT(RunToRestart(), 0);
  for (int k = 0; k < kPlayerBands; ++k) EXPECT_EQ(player_.FrontDots()[0][k], 0) << k;
}

TEST_F(PlayerTest, WithoutFontsGlyphsAreBlank) {
  TVisStringPlayer bare([this] { return now_; }, waits_.Wait());
  bare.SetWidthDots(8);
  bare.Stop();
  bare.SetProg(Bytes({0x00, 4, 0, kText, kBack, 0, 1, 0xFE, 0, 1, 2, 3, 0xFF, 0xFA}));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(bare.Step());
  EXPECT_EQ(bare.Column(), 24);  // three glyphs of the blank 8-column font
  EXPECT_EQ(bare.FrontDots()[0][0], 0);
}

TEST(LiveFields, Texts) {
  const TClockTime t{2013, 2, 10, 7, 5, 9, 0};  // a Sunday, three days after the counter's start
  struct Case {
    int field;
    std::string text;
  } cases[] = {
      {0, "07"}, {1, "05"}, {2, "09"}, {3, "10"}, {4, "02"}, {5, "13"}, {6, "-12"}, {7, "95"}, {8, "003"},
      {9, "+22"}, {11, "+23"}, {12, "+24"}, {10, ""}, {13, ""}, {64, "\x01"}, {65, "\x02"},
  };
  for (const auto& c : cases) EXPECT_EQ(LiveFieldText(static_cast<std::uint8_t>(c.field), t), c.text) << c.field;
  EXPECT_EQ(LiveFieldText(8, {2026, 12, 13}), "5057");
  EXPECT_EQ(LiveFieldText(5, {2100, 1, 1}), "00");
}

TEST_F(PlayerTest, LiveFieldsDrawTheirGlyphs) {
  // Hour "07" by character, then field 64 (weekday, by glyph number): Sunday = glyph 1.
  player_.SetProg(Bytes({0x00, 4, 0, kText, kBack, 0, 0xFE, 0, 13, 14, 3, 0xFE, 64, 13, 14, 3, 0xFF, 0xFA}));
  EXPECT_GT(RunToRestart(), 0);
  EXPECT_EQ(FrontBand(0), (std::vector<int>{1, 0, 8, 0, 0x01, 0x80, 0, 0}));
}

TEST_F(PlayerTest, StopDuringALiveFieldEndsItWithoutFailure) {
  // Running text: the first digit of the year scrolls in; a stop comes during its first step.
  player_.SetProg(Bytes({0x00, 5, 0, kText, kBack, 0, 0xFE, 5, 13, 14, 3, 0xFF, 0xFA}));
  ASSERT_TRUE(player_.Step());
  waits_.OnWait = [&](int) { player_.Stop(); };
  EXPECT_TRUE(player_.Step());
  EXPECT_EQ(waits_.Delays.size(), 1u);  // the second digit never started
  EXPECT_EQ(FrontBand(0)[7], 3);        // "2" of "26" had its first column in
  waits_.OnWait = nullptr;
  ASSERT_TRUE(player_.Step());  // the restart
  EXPECT_EQ(player_.ProgramCounter(), 7);
  EXPECT_EQ(FrontBand(0)[7], 0);
}

TEST_F(PlayerTest, StopEndsEveryWaitingLoop) {
  struct Case {
    const char* name;
    int effect;
  } cases[] = {{"running", 5}, {"right", 6}, {"left", 7}, {"top", 8}, {"bottom", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player_.Stop();
    waits_.Delays.clear();
    waits_.OnWait = [&](int n) {
      if (n == 2) {
        player_.Stop();
      }
    };
    player_.SetProg(Bytes({0x00, c.effect, 0, kText, kBack, 0, 2, 0xFF, 0xFA}));
    ASSERT_TRUE(player_.Step());
    ASSERT_TRUE(player_.Step());
    if (c.effect != 5) {
      ASSERT_TRUE(player_.Step());
    }
    EXPECT_EQ(waits_.Delays.size(), 2u);
    EXPECT_TRUE(player_.RestartRequested());
  }
  waits_.OnWait = nullptr;
}

TEST(PlayerDelay, AStopBeforeTheResetStillEndsTheWait) {
  TVisStringPlayer p;  // the real wait on the event
  p.Stop();
  auto t0 = std::chrono::steady_clock::now();
  p.Delay(60000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(PlayerDelay, ManualResetEvent) {
  TManualResetEvent e;
  EXPECT_FALSE(e.WaitFor(1));
  e.Set();
  EXPECT_TRUE(e.WaitFor(60000));
  EXPECT_TRUE(e.IsSet());  // stays signalled
  e.Reset();
  EXPECT_FALSE(e.IsSet());
}

TEST(PlayerDelay, SpeedTable) {
  struct Case {
    int effect, speed, ms;
  } cases[] = {{5, 0, 30}, {51, 4, 10}, {6, 3, 3}, {7, 1, 6}, {8, 2, 40}, {9, 4, 20}, {41, 0, 90}, {41, 4, 90},
               {4, 0, 0},  {10, 2, 0},  {5, 200, 10}};
  for (const auto& c : cases)
    EXPECT_EQ(SpeedDelay(static_cast<std::uint8_t>(c.effect), static_cast<std::uint8_t>(c.speed)), c.ms)
        << c.effect << " " << c.speed;
}

TEST_F(PlayerTest, RenderSmallAndLargeDots) {
  player_.SetProg(Bytes({0x00, 4, 0, kText, kBack, 0, 0xFC, kText2, kBack2, 1, 0xFF, 0xFA}));
  ASSERT_GT(RunToRestart(), 0);
  const auto on = static_cast<std::uint16_t>(GridColor(kText2));
  const auto off = static_cast<std::uint16_t>(GridColor(kBack2));
  const auto blockOff = static_cast<std::uint16_t>(GridColor(kBack));

  std::vector<std::uint16_t> small(20 * 20, 0xABCD);
  player_.Render(small.data(), 20, 8, 3, false);
  EXPECT_EQ(small[0], on);            // column 0, top dot lit
  EXPECT_EQ(small[1 * 20 + 1], on);   // 2 x 2
  EXPECT_EQ(small[2 * 20 + 0], off);  // column 0, dot 1 unlit
  EXPECT_EQ(small[14 * 20 + 2], on);  // column 1, bottom dot lit
  EXPECT_EQ(small[0 * 20 + 4], blockOff);
  EXPECT_EQ(small[0 * 20 + 6], 0xABCD);   // past the columns asked for
  EXPECT_EQ(small[16 * 20 + 0], 0xABCD);  // past the rows

  std::vector<std::uint16_t> large(40 * 40, 0xABCD);
  player_.Render(large.data(), 40, 8, 2, true);
  EXPECT_EQ(large[0], 0);            // top row of the cell is black
  EXPECT_EQ(large[1 * 40 + 0], on);
  EXPECT_EQ(large[3 * 40 + 2], on);
  EXPECT_EQ(large[1 * 40 + 3], 0);   // right column black
  EXPECT_EQ(large[5 * 40 + 0], off);
}

}  // namespace
