/*
 * Tests that InitOptions reads Tablo.ini from a folder into global board and program settings.
 * Every test works on the same globals, so the fixture resets them before and after each test, and
 * Load writes a fresh file into the temporary folder before reading it. The tables expect each
 * Load to yield the values of its own file, so a case never depends on the one before it. Files
 * with a [Version] section of 2 use the newer per-board sections. Files without one are read by
 * the older layout, which skips the derived rules.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/Encoding.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"

namespace {

struct TOptionsFixture : ::testing::Test {
  // The options are process-wide globals, so they are reset on both sides of a test to keep values
  // from leaking between tests.
  void SetUp() override { ResetOptions(); }
  void TearDown() override { ResetOptions(); }
  // Writes the text as Tablo.ini and then reads the folder. Calling it again replaces the file
  // before the next read.
  void Load(const std::string& ini) {
    dir.Write("Tablo.ini", ini);
    InitOptions(dir.Path());
  }
  TTempDir dir;
};

}  // namespace

TEST_F(TOptionsFixture, DefaultsWithoutAFile) {
  // No Tablo.ini exists here, so every value asserted below is a built-in default.
  InitOptions(dir.Path());
  EXPECT_EQ(Device, 2);
  EXPECT_FALSE(UseCourse);
  for (int i = 0; i < kBoardCount; ++i) EXPECT_EQ(TabloLength[i], 0);
  EXPECT_TRUE(TabloIsInner[3]);
  EXPECT_FALSE(TabloIsInner[0]);
  EXPECT_TRUE(TabloNumberSofit[0]);
  EXPECT_EQ(TabloHeight[0], 2);
  EXPECT_EQ(TabloHeight[7], 1);
  EXPECT_EQ(TabloName[0], "Лобовое табло"_cp);
  EXPECT_EQ(PreferedFont[5], -1);
}

// Each row gives the file, the board it checks and the values expected after loading. Device=31
// turns UseCourse on and Device=4 leaves it off. Height=0 drops a Length of 20 to 0. Length=300 is
// held at 44, and a non-number reads as 0. NumberSofit and SofitWidth only count with UseSofits=1,
// and the width is kept only where NumberSofit is 0.
TEST_F(TOptionsFixture, Version2Cases) {
  struct {
    const char* ini;
    int board;
    int length, sofitWidth;
    bool numberSofit, useCourse;
  } cases[] = {
      {"[Version]\nVersion=2\n[Settings]\nDevice=31\n", 0, 0, 0, false, true},
      {"[Version]\nVersion=2\n[Settings]\nDevice=4\n", 0, 0, 0, false, false},
      {"[Version]\nVersion=2\n[Tablo2]\nHeight=0\nLength=20\n", 2, 0, 0, false, false},
      {"[Version]\nVersion=2\n[Tablo0]\nLength=20\nNumberSofit=1\nSofitWidth=12\n", 0, 20, 0, false, false},
      {"[Version]\nVersion=2\n[Settings]\nUseSofits=1\n[Tablo0]\nNumberSofit=1\nSofitWidth=12\n", 0, 0, 0, true, false},
      {"[Version]\nVersion=2\n[Settings]\nUseSofits=1\n[Tablo1]\nNumberSofit=0\nSofitWidth=12\n", 1, 0, 12, false, false},
      {"[Version]\nVersion=2\n[Settings]\nUseSofits=1\n[Tablo0]\nLength=4\n", 0, 4, 0, false, false},
      {"[Version]\nVersion=2\n[Tablo0]\nLength=300\n", 0, 44, 0, false, false},
      {"[Version]\nVersion=2\n[Tablo0]\nLength=abc\n", 0, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    Load(c.ini);
    // The file text goes into every failure message so the failing row can be found.
    EXPECT_EQ(TabloLength[c.board], c.length) << c.ini;
    EXPECT_EQ(TabloSofitWidth[c.board], c.sofitWidth) << c.ini;
    EXPECT_EQ(TabloNumberSofit[c.board], c.numberSofit) << c.ini;
    EXPECT_EQ(UseCourse, c.useCourse) << c.ini;
  }
}

TEST_F(TOptionsFixture, Version2ProgramOptions) {
  // Section and key names here differ in case from the other tests but are still read.
  // PreferedFont16 lands in index 1. The Name value is raw code-page bytes compared with the _cp
  // literal.
  Load("[VERSION]\nversion=2\n[settings]\nUseDisplay=1\nServer=1\nPreferedFont16=5\nUseSpCity=7\n"
       "[Tablo3]\nName=\xD1\xE0\xEB\xEE\xED\nColor=1\nIsInner=0\n");
  EXPECT_TRUE(UseDisplay);
  // UseVideo is not in the file; it follows from UseDisplay=1.
  EXPECT_TRUE(UseVideo);
  EXPECT_TRUE(Server);
  EXPECT_TRUE(UseSpCity);
  EXPECT_EQ(PreferedFont[1], 5);
  EXPECT_EQ(PreferedFont[0], -1);
  EXPECT_EQ(TabloName[3], "Салон"_cp);
  EXPECT_TRUE(TabloColor[3]);
  EXPECT_FALSE(TabloIsInner[3]);
}

TEST_F(TOptionsFixture, OlderLayout) {
  // Without a [Version] section, Front=10 gives board 0 a length of 20, and Inner and ClrInner set
  // board 3. Device and UseDisplay are not taken from this layout at all.
  Load("[Settings]\nFront=10\nInner=6\nClrInner=1\nDevice=31\nUseDisplay=1\n");
  EXPECT_EQ(TabloLength[0], 20);
  EXPECT_EQ(TabloLength[1], 0);
  EXPECT_EQ(TabloLength[3], 6);
  EXPECT_TRUE(TabloColor[3]);
  EXPECT_EQ(Device, 2);
  EXPECT_FALSE(UseCourse);
  EXPECT_FALSE(UseDisplay);
  EXPECT_TRUE(TabloNumberSofit[0]);  // the derived rules are not applied
}
