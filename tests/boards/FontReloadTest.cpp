// Reloading one font of a set while board previews play it; run under
// ThreadSanitizer too (the previews read the set from their own threads).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "boards/VisString.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// "B" enters from the right at the highest speed, for ever.
std::string Endless() { return Bytes({0x00, 6, 4, 1, 2, 0, 2, 0xFF, 0xFA}); }

void WriteFont(const std::string& path, std::uint8_t column) {
  TMyFont f(2, 8);
  f.SetName("R");
  f.AddChar('A', 0);
  f.AddChar('B', 0);
  f.SetGlyphBits(1, {column, column});
  ASSERT_TRUE(f.SaveToFile(path));
}

TEST(FontReloadTest, PlayingPreviewsStopForTheSwapAndPlayAgain) {
  TTempDir dir;
  TRecordingSink sink;
  const std::string path = fsys::Join(dir.Path(), "r.fnt");
  WriteFont(path, 0x0F);
  TFontsLib lib;
  lib.AddFont(path);
  ASSERT_EQ(lib.Count(), 1);

  TVisStringPreview a, b, idle;
  for (TVisStringPreview* v : {&a, &b, &idle}) {
    v->SetFontsLib(&lib);
    v->SetProg(Endless());
  }
  a.Start();
  b.Start();
  std::this_thread::sleep_for(20ms);

  for (int round = 0; round < 5; ++round) {
    WriteFont(path, static_cast<std::uint8_t>(0x10 + round));
    std::string error;
    ASSERT_TRUE(lib.ReloadFont(0, &error)) << error;
    EXPECT_EQ(lib.GetFont(0).Glyph(1)->Bits[0], 0x10 + round);
    EXPECT_TRUE(a.Playing());
    EXPECT_TRUE(b.Playing());
    EXPECT_FALSE(idle.Playing());
    std::this_thread::sleep_for(5ms);
  }

  // A file that cannot be read keeps the old font.
  ASSERT_TRUE(fsys::WriteFileAtomic(path, "\x05"));
  std::string error;
  EXPECT_FALSE(lib.ReloadFont(0, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(lib.GetFont(0).Glyph(1)->Bits[0], 0x14);
  EXPECT_TRUE(a.Playing());
  EXPECT_FALSE(lib.ReloadFont(3, &error));
}

TEST(FontReloadTest, APreviewThatGoesNoLongerTakesPart) {
  TTempDir dir;
  TRecordingSink sink;
  const std::string path = fsys::Join(dir.Path(), "r.fnt");
  WriteFont(path, 1);
  TFontsLib lib;
  lib.AddFont(path);
  {
    TVisStringPreview gone;
    gone.SetFontsLib(&lib);
    gone.SetProg(Endless());
    gone.Start();
  }
  TVisStringPreview moved;
  moved.SetFontsLib(&lib);
  moved.SetFontsLib(nullptr);  // unregistered: a reload does not start it
  moved.SetProg(Endless());
  EXPECT_TRUE(lib.ReloadFont(0));
  EXPECT_FALSE(moved.Playing());
}

}  // namespace
