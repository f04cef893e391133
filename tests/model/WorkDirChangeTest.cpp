/*
 * Tests that ChangeWorkDir keeps the new work folder only when the new instance actually runs. The
 * new folder is first written to Peltrano.ini and then the starter is called. If saving fails the
 * starter is never called and an error is shown. If the starter fails the old folder comes back,
 * both in the setup and in the file.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/TabloOptions.h"
#include "model/WorkDirChange.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"

namespace {

// Reads Dirs/WorkDir from Peltrano.ini in the folder, or "" when it is absent.
std::string IniWorkDir(const TTempDir& dir) {
  return TIniFile(dir.File("Peltrano.ini")).ReadString("Dirs", "WorkDir", "");
}

}  // namespace

TEST(WorkDirChange, TheOldFolderComesBackUnlessTheNewInstanceRuns) {
  struct {
    const char* what;
    bool started;
    bool iniBlocked;
    TWorkDirChange result;
    bool starterCalled;
    bool moved;
  } cases[] = {
      {"restart", true, false, TWorkDirChange::Restarting, true, true},
      {"the new instance does not start", false, false, TWorkDirChange::NotStarted, true, false},
      {"Peltrano.ini cannot be written", true, true, TWorkDirChange::NotSaved, false, false},
  };
  for (const auto& c : cases) {
    TRecordingSink sink;
    TTempDir dir;
    // The setup reads the global options, so each row starts from the defaults.
    ResetOptions();
    fsys::ForceDirectories(dir.File("WorkDir"));
    fsys::ForceDirectories(dir.File("Other"));
    TSetup setup(dir.Path());
    // Writes the first Peltrano.ini, so the old folder is on disk before the change.
    ASSERT_TRUE(setup.Save(false));
    const std::string old = setup.WorkDir;
    // Putting a folder in place of the file makes Peltrano.ini impossible to write.
    if (c.iniBlocked) {
      fsys::DeleteFile(dir.File("Peltrano.ini"));
      fsys::ForceDirectories(dir.File("Peltrano.ini\\x"));  // a folder where the file goes
    }
    bool called = false;
    // The starter records that it ran, checks the file already holds the new folder, and reports
    // the row's outcome.
    TWorkDirChange r = ChangeWorkDir(setup, dir.File("Other"), [&] {
      called = true;
      // The new instance reads the new folder from the file.
      EXPECT_EQ(IniWorkDir(dir), dir.File("Other")) << c.what;
      return c.started;
    });
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(called, c.starterCalled) << c.what;
    const std::string expected = c.moved ? dir.File("Other") : old;
    EXPECT_EQ(setup.WorkDir, expected) << c.what;
    // The flip script path moves with the work folder, so it is checked against the same expected
    // folder.
    EXPECT_EQ(setup.FlipScriptFile, expected + "\\flip.prg") << c.what;
    // When the file was replaced by a folder it cannot be read back, so the file check is skipped.
    if (!c.iniBlocked) {
      EXPECT_EQ(IniWorkDir(dir), expected) << c.what;
    }
    EXPECT_EQ(sink.Contains(TMsgKind::Error), c.iniBlocked) << c.what;
  }
  // Leaves the global options at their defaults for the tests that follow.
  ResetOptions();
}
