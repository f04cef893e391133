/*
 * Tests the path and string helpers of FileRoutines: relative and resolved paths, base names,
 * Latin file names made from Cyrillic, base-36 numbers, binary search, writing integers as bytes,
 * and reading whole files. Each test gives fixed inputs and compares the results. Only the Files
 * test uses the disk, through a TTempDir.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "support/TestSupport.h"

TEST(FileRoutines, RelativePaths) {
  struct {
    const char* path;
    const char* base;
    const char* relative;
  } cases[] = {
      {"D:\\Work\\a.mp3", "D:\\Work", ".\\a.mp3"},
      {"d:\\WORK\\snd\\a.mp3", "D:\\Work", ".\\snd\\a.mp3"},
      {"D:\\Work\\a.mp3", "D:\\Work\\", ".\\a.mp3"},
      {"D:\\Work", "D:\\Work", "."},
      {"D:\\Work\\x", "D:\\W", "D:\\Work\\x"},  // only at a folder boundary
      {"E:\\Other\\a.mp3", "D:\\Work", "E:\\Other\\a.mp3"},
      {"a.mp3", "", "a.mp3"},
  };
  // Case and a trailing backslash on the base are ignored. A base that is not a whole folder of
  // the path, or is on another drive, leaves the path unchanged.
  for (const auto& c : cases) EXPECT_EQ(MakeRelativePath(c.path, c.base), c.relative) << c.path;
  // Case is ignored for Cyrillic too.
  EXPECT_EQ(MakeRelativePath("\\work\\Звуки\\a.mp3"_cp, "\\WORK\\звуки"_cp), ".\\a.mp3");
  EXPECT_EQ(ResolveRelativePath(".\\a.mp3", "\\work"), "\\work\\a.mp3");
  // A path that does not start with ".\" is returned as it is.
  EXPECT_EQ(ResolveRelativePath("\\x\\a.mp3", "\\work"), "\\x\\a.mp3");
}

TEST(FileRoutines, Names) {
  // The extension is cut at the last dot of the name only, so a dot in a folder name does not
  // count.
  EXPECT_EQ(ExtractFileBaseName("\\snd\\stop.mp3"), "stop");
  EXPECT_EQ(ExtractFileBaseName("\\snd.v2\\stop"), "stop");
  EXPECT_EQ(ExtractFileBaseName("a.b.c"), "a.b");
  // Each Cyrillic letter becomes upper-case Latin, such as Щ to W and Ч to 4, and the space
  // becomes "_".
  EXPECT_EQ(SafeFileName("Щука Чай"_cp), "WUKA_4AJ");
  EXPECT_EQ(SafeFileName("Ёлка ёж"_cp), "ELKA_EZ");
  // Each listed punctuation character becomes "_", while "#" and "~" are kept.
  EXPECT_EQ(SafeFileName("a!\"*+,./:;<=>?[]\\|#~b"), "a_________________#~b");
  // Ъ becomes "^", and № becomes "_" like the space.
  EXPECT_EQ(SafeFileName("Объявление №5"_cp), "OB^AVLENIE__5");
  // The width pads with leading zeros. With the last flag set, the digits come lowest first: 71 =
  // 1*36 + 35 is "1Z", padded to "001Z" and turned round to "Z100".
  EXPECT_EQ(IntToBase36(0, 0, false), "0");
  EXPECT_EQ(IntToBase36(36, 3, false), "010");
  EXPECT_EQ(IntToBase36(36, 3, true), "010");
  EXPECT_EQ(IntToBase36(37, 0, true), "11");
  EXPECT_EQ(IntToBase36(71, 4, true), "Z100");
  // Adding one carries like a counter: Z rolls over to 10, ZZ to 100, and an empty string counts
  // as 0.
  EXPECT_EQ(IncBase36("Z"), "10");
  EXPECT_EQ(IncBase36("A9"), "AA");
  EXPECT_EQ(IncBase36("ZZ"), "100");
  EXPECT_EQ(IncBase36(""), "1");
  EXPECT_EQ(IntToStrZero(7, 3), "007");
  EXPECT_EQ(IntToStrZero(1234, 3), "1234");
  // Case is ignored, so "Ленина" matches all six of its letters.
  EXPECT_EQ(LongestCommonSubstrLen("Площадь Ленина"_cp, "ленина"_cp), 6);
  EXPECT_EQ(LongestCommonSubstrLen("abc", "xyz"), 0);
}

TEST(FileRoutines, BinarySearchAndBytes) {
  std::vector<std::string> list = {"b", "d", "f"};
  int index = -1;
  // On a miss, index is the place to insert: 0 in an empty list, 2 for "e" between "d" and "f",
  // and 3 past the end.
  EXPECT_FALSE(TStringsBinarySearch("a", {}, index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(TStringsBinarySearch("d", list, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(TStringsBinarySearch("e", list, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(TStringsBinarySearch("z", list, index));
  EXPECT_EQ(index, 3);

  std::string out;
  // true writes the low byte first. false writes the chosen number of low bytes high first, so 2
  // bytes of 0x11223344 are 33 44.
  EXPECT_EQ(WriteIntBytes(out, 0x11223344, 4, true), 4);
  EXPECT_EQ(WriteIntBytes(out, 0x11223344, 2, false), 2);
  EXPECT_EQ(WriteIntBytes(out, 0x11223344, 9, false), 4);  // clamped to 4
  EXPECT_EQ(out, std::string("\x44\x33\x22\x11\x33\x44\x11\x22\x33\x44"));
}

TEST(FileRoutines, Files) {
  TTempDir dir;
  dir.Write("a.txt", "abc");
  EXPECT_EQ(ReadFileToString(dir.File("a.txt")), "abc");
  // A missing file reads as empty, and its date as 0.
  EXPECT_EQ(ReadFileToString(dir.File("none.txt")), "");
  EXPECT_GT(FileDateTime(dir.File("a.txt")), 40000.0);  // after the year 2009
  EXPECT_EQ(FileDateTime(dir.File("none.txt")), 0.0);
}
