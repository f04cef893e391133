// A small world for the compiler tests: a program folder, a working folder
// with sounds, a stop database, route files, a project, the options and the
// settings, and a script service whose "compiled programs" are read straight
// from a tiny script document: <TabloScripts><P e="0" b="1">bytes</P>...
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/TestSupport.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerScripts.h"
#include "model/BusStopsDB.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/SafeFile.h"

class TFakeScripts : public ICompilerScripts {
 public:
  void ResetUsedFonts() override { ++resets; }
  void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override;
  std::string BuildFontsData() override { return fontsBlock; }
  void WriteUnusedFonts() override { ++unusedWritten; }

  std::string fontsBlock = std::string("\x03\x00\x00\x01\x02\x03", 6);
  int resets = 0, unusedWritten = 0, compiles = 0;
};

// A script document giving board b the program text for event e.
std::string Script(const std::vector<std::tuple<int, int, std::string>>& programs);

struct TStopSpec {
  std::string name;        // code page 1251
  std::array<std::vector<std::string>, 3> sounds;  // plain file items per event
  std::string script;      // Script(...) or ""
};

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stop of the database with one point (so it has zone records).
  TBusStopDescriptionPtr AddStop(const std::string& name, double lat, double lon, bool key = false);
  // Writes a route file into the working folder; returns its path.
  std::string MakeRoute(const std::string& file, const std::string& number, const std::string& name,
                        const std::vector<TStopSpec>& forward, const std::vector<TStopSpec>& backward,
                        std::uint8_t colour0 = 1, std::uint8_t colour1 = 2);
  void AddRouteToGroup(int group, const std::string& path);
  // A sound file in the working folder.
  std::string Sound(const std::string& name, const std::string& bytes = "ID3 sound");

  std::unique_ptr<TCompiler> NewCompiler(const std::string& out = "");
  std::string Out(const std::string& rel) const;  // program path in the output folder
  std::string ReadOut(const std::string& rel) const;
  bool OutExists(const std::string& rel) const;
  std::vector<std::string> ListOut(const std::string& rel) const;  // sorted file names

  TTempDir tmp;
  std::string prog, work, out;
  TFakeScripts scripts;
  TBusStopsDB db;
  TProject project;
  TRecordingSink sink;
  ICompilerScripts* previousScripts = nullptr;
};

// Fails naming each file of want (bytes by relative path) that got lacks or
// holds with other bytes, and each file got has over.
void ExpectSameTree(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want);

// What tells a file from the one that stood at its path before: a file
// written again through a temporary file is another one, a file written
// in place has another time.
struct TFileIdentity {
  ino_t ino = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};
// The regular files under root by relative path ("/" separators).
std::map<std::string, TFileIdentity> FileIdentities(const std::filesystem::path& root);
// The paths whose files differ between two looks at a tree (made or replaced).
std::set<std::string> ReplacedFiles(const std::map<std::string, TFileIdentity>& before,
                                    const std::map<std::string, TFileIdentity>& after);

// The folders under root by relative path ("/" separators), root itself
// as "".
std::map<std::string, TFileIdentity> FolderIdentities(const std::filesystem::path& root);

// A run whose flush failed: what it wrote may not be on the disk, while
// the system's cache still reads it right. The disk is looked at later
// (as after the medium was taken out and put back): each file that run
// wrote that still stands as it left it holds bytes the disk did not get;
// each folder whose entries it changed has lost them, unless it was made
// anew since (a file system writes a folder's block again only when an
// entry in that block changes; its index blocks stay lost). The output
// folder itself, of a few entries in one block, is written again whenever
// an entry changes.
class TRunThatFailedToFlush {
 public:
  explicit TRunThatFailedToFlush(std::filesystem::path root);
  ~TRunThatFailedToFlush();
  TRunThatFailedToFlush(const TRunThatFailedToFlush&) = delete;
  TRunThatFailedToFlush& operator=(const TRunThatFailedToFlush&) = delete;
  // Call once the run is over.
  void Ended();
  // Puts on the "disk" what it holds of that run's files and folders.
  void LookAtTheDisk() const;

 private:
  std::filesystem::path root_;
  std::map<std::string, TFileIdentity> before_, after_, foldersBefore_, foldersAfter_;
  // The folders whose entries the run changed, held open: a folder made
  // anew since cannot get the number of one still held.
  std::map<std::string, int> changedFolders_;
};

// The flushes of a card that fails: which calls fail is told by a plain
// function (the seam takes no state); the system's calls come back at the
// end of the scope.
struct TFlushesFailing {
  TFlushesFailing(fsys::TFlushCall fsyncCall, fsys::TFlushCall syncfsCall) {
    fsys::SetFlushCalls(fsyncCall, syncfsCall);
  }
  ~TFlushesFailing() { fsys::SetFlushCalls(nullptr, nullptr); }
};
// A flush that fails as a failing disk's does (EIO).
int FailedFlush(int fd);
