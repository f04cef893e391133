// The tests' list of the sample program folder's own files against what the
// repository holds there, so that a file added to the sample reaches the
// tests' copies (checked in a git checkout only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

TEST(SampleProgramFiles, AreTheFilesTheRepositoryHolds) {
  const std::string command =
      "git -C '" + SourceDir().string() + "' ls-files -- examples/program 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> held;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    held.push_back(line.substr(std::string("examples/program/").size()));
    line.clear();
  }
  const int status = ::pclose(pipe);
  if (status != 0 || held.empty()) GTEST_SKIP() << "not a git checkout";
  std::vector<std::string> listed = SampleProgramFiles();
  std::sort(listed.begin(), listed.end());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(listed, held);
}

// A source tree where the program has been run: its copy for a test holds
// the sample's files and none of what the run left beside them.
TEST(SampleProgramFiles, ACopyLeavesOutWhatARunOfTheProgramLeft) {
  TTempDir source, copy;
  const std::filesystem::path sample = source.Native() / "examples" / "program";
  CopySampleProgram(sample);
  for (const char* left : {"WorkDir/Sounds/start.mp3", "WorkDir/Sounds/Sounds.inf", "fonts.txt",
                           "unusedFonts.txt", "missingFiles.txt", "WorkDir/Calendar.xml",
                           "Fonts/Mine.fnt"})
    std::ofstream(sample / left) << "left by a run";
  const char* before = std::getenv("RE_SOURCE_DIR");
  const std::string saved = before ? before : "";
  ::setenv("RE_SOURCE_DIR", source.Native().c_str(), 1);
  CopySampleProgram(copy.Native());
  if (before)
    ::setenv("RE_SOURCE_DIR", saved.c_str(), 1);
  else
    ::unsetenv("RE_SOURCE_DIR");
  std::vector<std::string> copied;
  for (const auto& e : std::filesystem::recursive_directory_iterator(copy.Native()))
    if (!e.is_directory()) copied.push_back(e.path().lexically_relative(copy.Native()).generic_string());
  std::vector<std::string> listed = SampleProgramFiles();
  std::sort(listed.begin(), listed.end());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, listed);
  // The speech script can still be started.
  EXPECT_NE(std::filesystem::status(copy.Native() / "Tts.exe").permissions() &
                std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
}
