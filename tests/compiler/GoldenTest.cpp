// The sample program folder (examples/program) compiled with the program's
// own script service and fonts, compared file by file with the trees kept in
// tests/compiler/golden/: the colour format without and with cache mode and
// format 03 in its three modes. The sounds are stand-ins of fixed bytes
// (the real ones are spoken at set-up time and differ between speech
// versions); "data.nfo", which holds the time of the compile, is compared by
// its size and group count only. RE_UPDATE_GOLDEN=1 rewrites the trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CompilerFixture.h"
#include "boards/ScriptService.h"
#include "compiler/Compiler.h"
#include "compiler/SmartDir.h"
#include "model/BusStopsDB.h"
#include "model/Calendar.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/PlayList.h"
#include "model/Project.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadNative(e.path());
  return files;
}

// The files of a produced tree; "data.nfo" (which holds the time of its
// compile) by its size alone.
std::map<std::string, std::string> MediumTree(const std::string& out) {
  auto t = Tree(fsys::NativePath(out));
  if (t.count("data.nfo")) t["data.nfo"] = "present, " + std::to_string(t["data.nfo"].size()) + " bytes";
  return t;
}

// Copies the sample program folder and puts stand-in sounds where the
// speech script would put spoken ones.
void MakeSample(const fs::path& to) {
  CopySampleProgram(to);
  fs::path sounds = to / "WorkDir" / "Sounds";
  std::ifstream list(sounds / "sounds.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::string stem = line.substr(0, line.find('|'));
    if (stem.empty()) continue;
    std::ofstream(sounds / (stem + ".mp3"), std::ios::binary) << "ID3 stand-in " << stem;
  }
}

const std::string kFonts = "KAVROSYS/Fonts.dat";

// Replaces the first "from" in a file (call with ASSERT_NO_FATAL_FAILURE).
void ReplaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadNative(file);
  auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Runs a compile in a child process that ends itself at the killAt'th step
// of the compile's progress, as a program killed there stops. The child's
// exit code: 0 when it was ended there, 1 when the compile ended before
// that step; -1 when no child ran or it ended otherwise.
int CompileKilledAt(int killAt, const std::function<void(std::function<void(TCompiler&)>)>& compile) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    int k = 0;
    try {
      compile([&](TCompiler&) {
        if (++k == killAt) ::_exit(0);
      });
    } catch (...) {
    }
    ::_exit(1);  // not killed: the compile ended before that step
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The records of a folder's index ("name" and what it vouches for), or
// one that tells the index is malformed.
std::set<std::string> IndexRecords(const std::string& index) {
  constexpr std::size_t kTail = 17;  // mark, size, CRC, line end
  std::set<std::string> records;
  for (std::size_t at = 0; at < index.size();) {
    const std::size_t n = 1 + static_cast<unsigned char>(index[at]) + kTail;
    if (index.size() - at < n) return {"malformed"};
    records.insert(index.substr(at, n));
    at += n;
  }
  return records;
}

struct TGoldenCase {
  const char* name;
  int code;
  bool cache;
};

}  // namespace

// The sample program folder loaded as at start-up, ready to compile: the
// options, the settings, the dated sound messages, the stop database, the
// project, the script service with the sample's fonts and the calendar.
class TSampleWorld {
 public:
  // Call with ASSERT_NO_FATAL_FAILURE.
  void Load(const std::string& prog, int code, bool cache) {
    prog_ = prog;
    code_ = code;
    InitOptions(prog);
    UseDisplay = cache;  // cache mode; no video
    UseVideo = false;
    // As at start-up with this device code in "Tablo.ini": format 03 zone
    // records carry the driving direction.
    UseCourse = code != kDeviceColour;
    ::Setup = std::make_unique<TSetup>(prog);
    // The dated sound messages as start-up reads them: the sample has no
    // "SoundMessages.cfg", so an empty list that plays at departures.
    InitSoundMessages();
    ASSERT_TRUE(SoundMessages);
    db_ = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db");
    project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GroupCount(), 2);
    service_.StartDir = prog;
    service_.LoadFonts();
    ASSERT_EQ(service_.FontsLib.Count(), 12);
    previous_ = SetCompilerScripts(&scripts_);
    loaded_ = true;
    // The schedule as the main window attaches it when the calendar option
    // is on ("Tablo.ini" of the sample sets it; there is no "Calendar.xml",
    // so no day has sounds and the day sounds play at departures).
    if (UseCalendar) {
      ASSERT_TRUE(calendar_.LoadFromFile(::Setup->WorkDir + "\\Calendar.xml", ::Setup->WorkDir));
    }
  }
  ~TSampleWorld() {
    if (!loaded_) return;
    SetCompilerScripts(previous_);
    SoundMessages.reset();
    ::Setup.reset();
    ResetOptions();
  }

  // The compiler for an output folder, with the writer given (the program's
  // one unless set).
  std::unique_ptr<TCompiler> Compiler(const std::string& out, TSmartDir* writer = nullptr) {
    auto c = std::make_unique<TCompiler>(::Setup->WorkDir, project.get(), out);
    c->StopsDB = db_.get();
    c->ProgramDir = prog_;
    if (writer) c->Writer = writer;
    if (UseCalendar) c->Calendar = &calendar_;
    return c;
  }
  int Code() const { return code_; }
  TBusStopsDB& Db() { return *db_; }
  // The stop database read from its file again, as a new run of the program
  // reads it.
  void ReloadStops() { db_ = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db"); }
  TScriptService& Service() { return service_; }

  std::unique_ptr<TProject> project;

 private:
  std::string prog_;
  int code_ = kDeviceColour;
  bool loaded_ = false;
  std::unique_ptr<TBusStopsDB> db_;
  TScriptService service_;
  TScriptServiceScripts scripts_{service_};
  ICompilerScripts* previous_ = nullptr;
  TCalendar calendar_;
};

class GoldenTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenTest, SampleProjectCompilesToTheKeptTree) {
  const TGoldenCase& c = GetParam();
  TTempDir tmp;
  fs::path progNative = tmp.Native() / "program";
  MakeSample(progNative);
  const std::string prog = fsys::ProgramPath(progNative);
  const std::string out = tmp.File("out");
  fsys::ForceDirectories(out);

  TRecordingSink sink;
  TSampleWorld world;
  ASSERT_NO_FATAL_FAILURE(world.Load(prog, c.code, c.cache));
  auto compiler = world.Compiler(out);
  compiler->Compile(c.code);
  EXPECT_TRUE(compiler->MissingFiles().empty());
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);

  auto got = Tree(tmp.Native() / "out");
  if (c.cache) {
    ASSERT_EQ(got.count("data.nfo"), 1u);
    EXPECT_EQ(got["data.nfo"].size(), 18u);
    EXPECT_EQ(got["data.nfo"][16], 2);
    EXPECT_EQ(got["data.nfo"][17], c.code == kDeviceColour && UseCalendar ? 1 : 0);
    got.erase("data.nfo");
  }
  fs::path golden = SourceDir() / "tests" / "compiler" / "golden" / c.name;
  if (const char* u = std::getenv("RE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    fs::remove_all(golden);
    for (const auto& [rel, bytes] : got) {
      if (rel == kFonts && std::string(c.name) != "colour") continue;
      fs::create_directories((golden / rel).parent_path());
      std::ofstream(golden / rel, std::ios::binary) << bytes;
    }
  }
  auto want = Tree(golden);
  // The fonts file is the same in every tree; it is kept once.
  if (got.count(kFonts) && !want.count(kFonts))
    want[kFonts] = ReadNative(golden.parent_path() / "colour" / kFonts);
  std::vector<std::string> gotNames, wantNames;
  for (const auto& [k, v] : got) gotNames.push_back(k);
  for (const auto& [k, v] : want) wantNames.push_back(k);
  ASSERT_EQ(gotNames, wantNames);
  for (const auto& [rel, bytes] : want) EXPECT_TRUE(got[rel] == bytes) << rel << " differs";
}

INSTANTIATE_TEST_SUITE_P(Sample, GoldenTest,
                         ::testing::Values(TGoldenCase{"colour", kDeviceColour, false},
                                           TGoldenCase{"colour-cache", kDeviceColour, true},
                                           TGoldenCase{"f03", kDevice03, false},
                                           TGoldenCase{"f03-texts", kDevice03Texts, false},
                                           TGoldenCase{"f03-stoplists", kDevice03StopLists, false}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// A copy of the sample program folder loaded for the colour format in
// cache mode, with a sink that records every message.
class TSampleInCacheMode : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSample(progNative);
    ASSERT_NO_FATAL_FAILURE(world.Load(fsys::ProgramPath(progNative), kDeviceColour, true));
  }

  TTempDir tmp;
  fs::path progNative = tmp.Native() / "program";
  TRecordingSink sink;
  TSampleWorld world;
};
class SampleKilled : public TSampleInCacheMode {
 protected:
  // A compile by a new run of the program (a writer of its own).
  void Compile(const std::string& out, std::function<void(TCompiler&)> progress = {}) {
    TSmartDir writer;
    auto c = world.Compiler(out, &writer);
    c->OnProgress = std::move(progress);
    c->Compile(kDeviceColour);
  }
  // The tree a compile into out makes; *steps gets the steps of its progress.
  std::map<std::string, std::string> CompiledTree(const std::string& out, int* steps) {
    *steps = 0;
    Compile(out, [steps](TCompiler&) { ++*steps; });
    return MediumTree(out);
  }
};
class SampleWarm : public TSampleInCacheMode {
 protected:
  // A compile by a new run of the program; the routes it passed over.
  int compile(const std::string& out) {
    TSmartDir writer;
    auto c = world.Compiler(out, &writer);
    c->Compile(kDeviceColour);
    return c->RoutesPassedOver();
  }
};

// A compile of the sample killed at points along its way, over an older
// tree, over nothing, after a compile whose flush failed, and over an older
// tree on a disk that loses what the killed compile writes (its flushes
// fail, but it is killed before it learns of it): the medium never carries
// "data.nfo" unless whole, and the next compile (a new run of the program,
// with a writer of its own) makes the tree a clean compile makes, byte for
// byte, on the disk too (after a failed flush the system's cache reads
// right files the disk may not hold: TRunThatFailedToFlush).
TEST_F(SampleKilled, NextCompileMakesTheWholeTree) {
  int n = 0;
  for (bool cache : {true, false}) {
    UseDisplay = cache;
    int steps = 0;
    const auto clean = CompiledTree(tmp.File("clean" + std::to_string(cache)), &steps);
    ASSERT_EQ(clean.count("data.nfo"), cache ? 1u : 0u);
    ASSERT_GT(steps, 20);

    // The older tree: the project without its second group, another brightness.
    auto older = [&](const std::string& out) {
      auto whole = std::move(world.project);
      world.project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
      world.project->DeleteGroup(1);
      ::Setup->BrightnessTab.Speed = 9;
      Compile(out);
      ::Setup->BrightnessTab.Speed = 1;
      world.project = std::move(whole);
    };
    enum class TBefore { Nothing, OlderTree, FailedFlush, OlderTreeOnADiskLosingWrites };
    for (TBefore before :
         {TBefore::Nothing, TBefore::OlderTree, TBefore::FailedFlush, TBefore::OlderTreeOnADiskLosingWrites}) {
      for (int killAt : {1, steps / 4, steps / 2, 3 * steps / 4, steps - 1}) {
        SCOPED_TRACE(std::string(cache ? "cache mode, " : "") +
                     (before == TBefore::OlderTree     ? "over an older tree"
                      : before == TBefore::FailedFlush ? "after a failed flush"
                      : before == TBefore::OlderTreeOnADiskLosingWrites
                          ? "over an older tree on a disk losing the writes"
                          : "cold") +
                     ", killed at step " + std::to_string(killAt) + " of " + std::to_string(steps));
        const std::string out = tmp.File("out" + std::to_string(++n));
        fsys::ForceDirectories(out);
        std::optional<TRunThatFailedToFlush> failed;
        if (before == TBefore::OlderTree || before == TBefore::OlderTreeOnADiskLosingWrites) {
          older(out);
          ASSERT_EQ(fsys::FileExists(fsys::Join(out, "data.nfo")), cache);
        } else if (before == TBefore::FailedFlush) {
          failed.emplace(fsys::NativePath(out));
          {
            TFlushesFailing failing(nullptr, FailedFlush);
            EXPECT_THROW(Compile(out), EMediumError);
          }
          failed->Ended();
        }
        if (before == TBefore::OlderTreeOnADiskLosingWrites) {
          // The killed compile's own flushes fail (those made as it goes
          // too); the program folder's disk takes its files.
          failed.emplace(fsys::NativePath(out));
          TFlushesFailing failing(nullptr, FailedFlush);
          ASSERT_EQ(CompileKilledAt(killAt, [&](auto progress) { Compile(out, std::move(progress)); }), 0);
          failed->Ended();
        } else {
          ASSERT_EQ(CompileKilledAt(killAt, [&](auto progress) { Compile(out, std::move(progress)); }), 0);
        }
        EXPECT_FALSE(fsys::PathExists(fsys::Join(out, "data.nfo"))) << "a medium cut short marked complete";
        Compile(out);
        if (failed) failed->LookAtTheDisk();
        ExpectSameTree(MediumTree(out), clean);
      }
    }
  }
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);
}

// A warm compile (over the tree of the compile before, passing over the
// routes nothing changed for) killed at each step along its way, for
// changes of three kinds, made and undone in turn: a route after an
// unchanged one in its group, a group's name, the system folder. The
// medium is never marked complete meanwhile, and the next compile makes
// the tree a clean compile makes, every index included.
TEST_F(SampleKilled, NextCompileAfterAKilledWarmOneMakesTheWholeTree) {
  const fs::path work = progNative / "WorkDir";
  auto compile = [&](const std::string& out, std::function<void(TCompiler&)> progress = {}) {
    TSmartDir writer;  // what a new run of the program starts with
    auto c = world.Compiler(out, &writer);
    c->OnProgress = std::move(progress);
    c->Compile(kDeviceColour);
    return c->RoutesPassedOver();
  };
  auto cleanTree = [&](const std::string& name) {
    const std::string out = tmp.File(name);
    fsys::ForceDirectories(out);
    compile(out);
    return MediumTree(out);
  };
  const std::string groupName = world.project->GetGroup(0)->Name();
  const int speed = ::Setup->BrightnessTab.Speed;
  struct TChange {
    const char* what;
    std::function<void()> make, undo;
  };
  const TChange changes[] = {
      {"a route after an unchanged one in its group",
       [&] { ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\""); },
       [&] { ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\""); }},
      {"a group's name", [&] { world.project->GetGroup(0)->SetName(groupName + "2"); },
       [&] { world.project->GetGroup(0)->SetName(groupName); }},
      {"the system folder", [&] { ::Setup->BrightnessTab.Speed = speed + 1; },
       [&] { ::Setup->BrightnessTab.Speed = speed; }},
  };
  const auto unchanged = cleanTree("clean");
  ASSERT_EQ(unchanged.count("data.nfo"), 1u);
  const std::string out = tmp.File("out");
  fsys::ForceDirectories(out);
  int n = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_NO_FATAL_FAILURE(change.make());
    const auto changed = cleanTree("clean" + std::to_string(++n));
    ASSERT_NO_FATAL_FAILURE(change.undo());
    // The records of the routes are those of this folder again.
    compile(out);
    ASSERT_EQ(compile(out), 3) << "the unchanged sample is not passed over";
    // Step by step, the change made or undone by a compile killed there.
    bool made = false;
    int kills = 0;
    for (int killAt = 1;; ++killAt) {
      SCOPED_TRACE(std::string(made ? "undone" : "made") + ", killed at step " + std::to_string(killAt));
      ASSERT_NO_FATAL_FAILURE(made ? change.undo() : change.make());
      made = !made;
      const int exit = CompileKilledAt(killAt, [&](auto progress) { compile(out, std::move(progress)); });
      ASSERT_GE(exit, 0);
      if (exit != 0) break;  // the compile ended before that step
      ++kills;
      EXPECT_FALSE(fsys::PathExists(fsys::Join(out, "data.nfo"))) << "a medium cut short marked complete";
      compile(out);
      const auto& clean = made ? changed : unchanged;
      ExpectSameTree(MediumTree(out), clean);
    }
    EXPECT_GT(kills, 30);
    if (made) {
      ASSERT_NO_FATAL_FAILURE(change.undo());
    }
  }
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);
}

// A file of a route folder that cannot be written (a folder stands in its
// place) stops the compile with a message naming it, while the next route
// is being made, and the medium is not marked complete; once the obstacle
// is gone, the next compile makes the clean tree.
TEST_F(SampleKilled, FileThatCannotBeWrittenStopsTheCompile) {
  auto compile = [&](const std::string& out) {
    TSmartDir writer;
    auto c = world.Compiler(out, &writer);
    c->Compile(kDeviceColour);
  };
  const std::string cleanOut = tmp.File("clean");
  compile(cleanOut);
  const auto clean = MediumTree(cleanOut);
  ASSERT_TRUE(clean.count("001/000/Dir.inf"));
  const std::string out = tmp.File("out");
  const fs::path obstacle = tmp.Native() / "out" / "001" / "000" / "Dir.inf";
  fs::create_directories(obstacle);
  try {
    compile(out);
    ADD_FAILURE() << "no error";
  } catch (const EMediumError& e) {
    EXPECT_NE(std::string(e.what()).find("Dir.inf"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fsys::PathExists(fsys::Join(out, "data.nfo")));
  fs::remove(obstacle);
  compile(out);
  EXPECT_EQ(MediumTree(out), clean);
}

// A compile in non-cache mode over a tree a compile in cache mode left,
// with a route changed, killed at points along its way: "data.nfo" never
// stands beside the tree being rewritten, and the next compile makes the
// tree the compile not killed makes (but for the cache mode's indexes).
TEST_F(SampleKilled, ANonCacheCompileAfterACacheOne) {
  const fs::path work = progNative / "WorkDir";
  auto compile = [&](const std::string& out, bool cache, std::function<void(TCompiler&)> progress = {}) {
    UseDisplay = cache;
    Compile(out, std::move(progress));
  };
  auto change = [&] { ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\""); };
  auto undo = [&] { ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\""); };
  const std::string wholeOut = tmp.File("whole");
  compile(wholeOut, true);
  ASSERT_NO_FATAL_FAILURE(change());
  UseDisplay = false;
  int steps = 0;
  const auto whole = CompiledTree(wholeOut, &steps);
  ASSERT_NO_FATAL_FAILURE(undo());
  ASSERT_EQ(whole.count("data.nfo"), 0u);
  int n = 0;
  for (int killAt : {1, steps / 4, steps / 2, 3 * steps / 4, steps - 1}) {
    SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of " + std::to_string(steps));
    const std::string out = tmp.File("out" + std::to_string(++n));
    compile(out, true);
    ASSERT_TRUE(fsys::FileExists(fsys::Join(out, "data.nfo")));
    ASSERT_NO_FATAL_FAILURE(change());
    ASSERT_EQ(CompileKilledAt(killAt, [&](auto progress) { compile(out, false, std::move(progress)); }), 0);
    EXPECT_FALSE(fsys::PathExists(fsys::Join(out, "data.nfo"))) << "the mark of the tree before left";
    compile(out, false);
    // The compile after a kill trusts nothing it finds and writes each
    // folder again: an index the cache mode left there is taken away, or
    // keeps only the records this compile can vouch for. Every record of
    // an index that stands is one the compile not killed left.
    auto got = MediumTree(out), want = whole;
    for (auto it = want.begin(); it != want.end();) {
      if (fs::path(it->first).filename() != TSmartDir::kIndexName) {
        ++it;
        continue;
      }
      if (got.count(it->first)) {
        const auto kept = IndexRecords(got.at(it->first)), all = IndexRecords(it->second);
        EXPECT_TRUE(std::includes(all.begin(), all.end(), kept.begin(), kept.end())) << it->first;
        got.erase(it->first);
      }
      it = want.erase(it);
    }
    ExpectSameTree(got, want);
    ASSERT_NO_FATAL_FAILURE(undo());
  }
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);
}

// A compile in cache mode passes over the routes that nothing they depend
// on has changed for since the last one, while their folders are as that
// compile left them. Each change below must make the routes it reaches
// compile again: the tree is then the one a clean compile makes of the
// changed sample, byte for byte.
TEST_F(SampleWarm, WhatMakesARouteCompileAgain) {
  const fs::path work = progNative / "WorkDir";
  const std::string out = tmp.File("out");
  auto routeFolder = [&](const char* rel) { return fsys::NativePath(out) / rel; };
  std::string savedBytes;
  TMyChar savedGlyph;
  // The records of the last compile, damaged where they keep the lines of
  // the first group's "Routes.inf" (its two routes' 32-byte lines).
  auto damageLines = [&](const std::function<void(std::string&, std::size_t, std::size_t)>& damage) {
    const fs::path f = work / "CompiledRoutes.inf";
    std::string records = ReadNative(f);
    const std::string lines = ReadNative(routeFolder("001") / "Routes.inf");
    ASSERT_EQ(lines.size(), 64u);
    const std::size_t first = records.find(lines.substr(0, 32)), second = records.find(lines.substr(32));
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    damage(records, first, second);
    std::ofstream(f, std::ios::binary | std::ios::trunc) << records;
  };

  struct TCase {
    const char* what;
    int maxPassedOver;  // of the sample's three routes
    std::function<void()> change, undo;
    // The copy of a sound that is gone stays in "Sounds" (and in its
    // index): the sound folder of the medium is compared apart.
    bool soundGone = false;
  };
  const TCase cases[] = {
      {"nothing", 3, [] {}, [] {}},
      {"a route file", 2,
       [&] { ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\""); },
       [&] { ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\""); }},
      {"a route file rewritten as it was", 2,
       [&] { std::ofstream(work / "Route3K.bus", std::ios::binary | std::ios::app); fs::last_write_time(work / "Route3K.bus", fs::file_time_type::clock::now()); },
       [] {}},
      {"a sound a route uses, gone", 2,
       [&] {
         savedBytes = ReadNative(work / "Sounds" / "rynok.mp3");
         fs::remove(work / "Sounds" / "rynok.mp3");
       },
       [&] { std::ofstream(work / "Sounds" / "rynok.mp3", std::ios::binary) << savedBytes; }, true},
      {"a sound a route uses, other bytes", 3,
       [&] { std::ofstream(work / "Sounds" / "shkola.mp3", std::ios::binary | std::ios::app) << "more"; },
       [] {}},
      {"the settings", 0, [] { ::Setup->CalendarSkip += 1; }, [] { ::Setup->CalendarSkip -= 1; }},
      {"an option", 0, [] { UseSofits = 2; }, [] { UseSofits = 1; }},
      {"the board options", 0, [] { TabloLength[2] += 2; }, [] { TabloLength[2] -= 2; }},
      {"a font of the script service", 0,
       [&] {
         TMyFont* f = world.Service().FontsLib.Fonts().Item(0);
         savedGlyph = *f->Glyph(40);
         auto bits = savedGlyph.Bits;
         bits[0] ^= 0xFF;
         ASSERT_TRUE(f->SetGlyphBits(40, bits));
       },
       [&] { ASSERT_TRUE(world.Service().FontsLib.Fonts().Item(0)->SetGlyphBits(40, savedGlyph.Bits)); }},
      {"a stop of the database", 0,
       [&] {
         int i = -1;
         ASSERT_TRUE(world.Db().FindByGuid("{B82CB319-1A06-4E29-909B-4569A7401EA9}", i));
         savedBytes = world.Db().GetItem(i)->GetName(0);
         world.Db().GetItem(i)->SetName(0, savedBytes + "X");
       },
       [&] {
         int i = -1;
         ASSERT_TRUE(world.Db().FindByGuid("{B82CB319-1A06-4E29-909B-4569A7401EA9}", i));
         world.Db().GetItem(i)->SetName(0, savedBytes);
       }},
      {"a file of a route folder, gone", 2, [&] { fs::remove(routeFolder("001/000/0.dir")); }, [] {}},
      {"a file of a route folder, other bytes of the same size", 2,
       [&] {
         fs::path f = routeFolder("002/000/Dir.inf");
         std::string bytes = ReadNative(f);
         bytes[0] ^= 1;
         std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
       },
       [] {}},
      {"a file left in a route folder", 2,
       [&] { std::ofstream(routeFolder("001/001/stray.txt")) << "stray"; }, [] {}},
      {"the records cut short", 0,
       [&] {
         fs::path f = work / "CompiledRoutes.inf";
         fs::resize_file(f, fs::file_size(f) / 2);
       },
       [] {}},
      {"a route's line of \"Routes.inf\" in the records, a bit flipped", 2,
       [&] { damageLines([](std::string& r, std::size_t first, std::size_t) { r[first + 4] ^= 0x02; }); }, [] {}},
      {"two routes' lines of \"Routes.inf\" in the records, swapped", 1,
       [&] {
         damageLines([](std::string& r, std::size_t first, std::size_t second) {
           std::swap_ranges(r.begin() + first, r.begin() + first + 32, r.begin() + second);
         });
       },
       [] {}},
      {"a route archive, other bytes", 2,
       [&] { std::ofstream(routeFolder("001/001.lzw"), std::ios::binary | std::ios::app) << "x"; }, [] {}},
      // As a compile cut short (or whose index write failed) leaves it: the
      // group folder's index records the archive of the route passed over
      // before the changed one all the same.
      {"the group folder's index gone, and a route after an unchanged one", 2,
       [&] {
         fs::remove(routeFolder("001/.nfo"));
         ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\"");
       },
       [&] { ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\""); }},
      // The same after a compile whose write of that index failed (a folder
      // in its way from the third route on): the compile says so.
      {"the group folder's index not written once, and a route after an unchanged one", 2,
       [&] {
         ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\"");
         const fs::path obstacle = routeFolder("001/.nfo");
         TSmartDir writer;
         auto c = world.Compiler(out, &writer);
         c->OnProgress = [&](TCompiler& at) {
           if (at.RoutesDone() == 3) fs::create_directories(obstacle / "in the way");
         };
         EXPECT_THROW(c->Compile(kDeviceColour), EMediumError);
         EXPECT_FALSE(fsys::PathExists(fsys::Join(out, "data.nfo")));
         fs::remove_all(obstacle);
       },
       [&] { ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\""); }},
  };
  // A route folder mended by a compile without records (the last compile
  // went to another folder) repacks its archive with the same bytes after
  // the group folder's index was written; the next compile passes over it
  // all the same.
  {
    compile(out);
    ASSERT_EQ(compile(out), 3);
    fs::remove(routeFolder("001/000/0.dir"));
    compile(tmp.File("other"));
    EXPECT_EQ(compile(out), 0);
    EXPECT_EQ(compile(out), 3);
  }
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    compile(out);  // records of this folder (the clean compile left its own)
    ASSERT_EQ(compile(out), 3) << "the sample is not passed over when unchanged";
    ASSERT_NO_FATAL_FAILURE(c.change());
    int passed = compile(out);
    EXPECT_LE(passed, c.maxPassedOver);
    const std::string clean = tmp.File("clean" + std::to_string(++n));
    fsys::ForceDirectories(clean);
    EXPECT_EQ(compile(clean), 0);
    auto got = MediumTree(out), want = MediumTree(clean);
    if (c.soundGone) {
      for (auto* t : {&got, &want})
        for (auto it = t->begin(); it != t->end();)
          it = it->first.rfind("Sounds/", 0) == 0 ? t->erase(it) : std::next(it);
    }
    ExpectSameTree(got, want);
    ASSERT_NO_FATAL_FAILURE(c.undo());
  }
}

// A compile that changes nothing, by the same run of the program or by a
// new one, leaves every file of the working folder (the records among them)
// as it found it, to its time stamp.
TEST_F(SampleWarm, ACompileThatChangesNothingLeavesTheWorkingFolderAsItWas) {
  struct TFile {
    std::string bytes;
    std::int64_t mtimeNs = 0;
    ino_t ino = 0;  // a file written again (temporary file, rename) is another one
    bool operator==(const TFile&) const = default;
  };
  auto snapshot = [&] {
    std::map<std::string, TFile> files;
    const fs::path work = progNative / "WorkDir";
    for (const auto& e : fs::recursive_directory_iterator(work)) {
      if (!e.is_regular_file()) continue;
      struct stat st {};
      EXPECT_EQ(::stat(e.path().c_str(), &st), 0);
      files[fs::relative(e.path(), work).generic_string()] = {
          ReadNative(e.path()), std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino};
    }
    return files;
  };
  const std::string out = tmp.File("out");
  EXPECT_EQ(compile(out), 0);
  ASSERT_TRUE(fs::exists(progNative / "WorkDir" / "CompiledRoutes.inf"));
  for (bool newRun : {false, true}) {
    SCOPED_TRACE(newRun ? "a new run" : "the same run");
    if (newRun) {
      world.ReloadStops();
      world.project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
    }
    const auto before = snapshot();
    EXPECT_EQ(compile(out), 3);
    const auto after = snapshot();
    if (after == before) continue;
    for (const auto& [rel, file] : before) {
      auto it = after.find(rel);
      EXPECT_TRUE(it != after.end() && it->second == file) << rel << " gone or written";
    }
    for (const auto& [rel, file] : after) EXPECT_TRUE(before.count(rel)) << rel << " made";
  }
}

// A route's sounds all found in the sound list as its scan left it are not
// asked for again while that list stays the same; a sound from elsewhere
// (outside the sound folder, so no scan sees it come) is asked for at every
// compile: while it is missing it stays on the missing list, and once it is
// there the route is compiled again.
TEST_F(SampleWarm, ASoundFromOutsideTheSoundFolderIsAskedForAtEveryCompile) {
  const fs::path work = progNative / "WorkDir";
  {
    std::string text = ReadNative(work / "Route12.bus");
    const std::string from = "%0.\\Sounds\\rynok.mp3";
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "%0.\\..\\elsewhere\\extra.mp3");
    std::ofstream(work / "Route12.bus", std::ios::binary | std::ios::trunc) << text;
  }
  const std::string out = tmp.File("out");
  auto compile = [&](std::vector<std::string>* missing) {
    TSmartDir writer;
    auto c = world.Compiler(out, &writer);
    c->Compile(kDeviceColour);
    *missing = c->MissingFiles();
    return c->RoutesPassedOver();
  };
  auto named = [](const std::vector<std::string>& paths, const std::string& name) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& p) { return p.find(name) != std::string::npos; });
  };
  std::vector<std::string> missing;
  EXPECT_EQ(compile(&missing), 0);
  EXPECT_TRUE(named(missing, "extra.mp3"));
  sink.Messages.clear();
  EXPECT_EQ(compile(&missing), 3);
  EXPECT_TRUE(named(missing, "extra.mp3")) << "a route passed over lost its missing sound";

  fs::create_directories(progNative / "elsewhere");
  std::ofstream(progNative / "elsewhere" / "extra.mp3", std::ios::binary) << "ID3 extra";
  EXPECT_LE(compile(&missing), 2);
  EXPECT_TRUE(missing.empty());
  const std::string clean = tmp.File("clean");
  fsys::ForceDirectories(clean);
  TSmartDir writer;
  world.Compiler(clean, &writer)->Compile(kDeviceColour);
  EXPECT_TRUE(MediumTree(out) == MediumTree(clean));
}

// A new run of the program reads the stop database without the points that
// loading the routes filled in; its first compile passes over the unchanged
// routes all the same (reading them fills those points in again), and the
// tree is the one a compile into an empty folder makes.
TEST_F(SampleWarm, FirstCompileOfANewRunPassesOverUnchangedRoutes) {
  const fs::path work = progNative / "WorkDir";
  // A stop whose point the routes fill in: "Вокзал" without its point.
  {
    std::string db = ReadNative(work / "BusStops.db");
    const std::string point = "<Coord0 x=\"40.1\" y=\"56.1\"";
    auto at = db.find(point);
    ASSERT_NE(at, std::string::npos);
    db.erase(at, db.find("/>", at) + 2 - at);
    std::ofstream(work / "BusStops.db", std::ios::binary | std::ios::trunc) << db;
  }
  world.ReloadStops();
  auto vokzal = [&]() -> const TBusStopCoord* {
    int i = -1;
    if (!world.Db().FindByGuid("{5E3600FD-F4B9-4E62-A410-E906014316DF}", i)) return nullptr;
    return world.Db().GetItem(i)->Points().GetPoint(0);
  };
  ASSERT_TRUE(vokzal());
  ASSERT_EQ(vokzal()->GetLat(), kUnsetCoord);

  const std::string out = tmp.File("out");
  EXPECT_EQ(compile(out), 0);
  EXPECT_NE(vokzal()->GetLat(), kUnsetCoord);  // filled in by the routes
  EXPECT_EQ(compile(out), 3);

  world.ReloadStops();
  world.project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
  ASSERT_EQ(vokzal()->GetLat(), kUnsetCoord);
  EXPECT_EQ(compile(out), 3);
  EXPECT_NE(vokzal()->GetLat(), kUnsetCoord);  // as a compile of every route leaves it
  const std::string clean = tmp.File("clean");
  fsys::ForceDirectories(clean);
  EXPECT_EQ(compile(clean), 0);
  EXPECT_TRUE(MediumTree(out) == MediumTree(clean));

  // A point the user changed is read by the routes that use it: they are
  // compiled again, the others passed over.
  int i = -1;
  ASSERT_TRUE(world.Db().FindByGuid("{5E3600FD-F4B9-4E62-A410-E906014316DF}", i));
  world.Db().GetItem(i)->SetSize(0, vokzal()->GetSize() + 10);
  const int passed = compile(out);
  EXPECT_LT(passed, 3);
  const std::string clean2 = tmp.File("clean2");
  fsys::ForceDirectories(clean2);
  compile(clean2);
  EXPECT_TRUE(MediumTree(out) == MediumTree(clean2));
}

// The sample with a schedule of day sounds and the closing sound in the
// program folder, as a program in use has them.
class SampleInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSample(progNative);
    std::ofstream(progNative / "close_d.mp3", std::ios::binary) << "ID3 closing";
    const std::string work = fsys::ProgramPath(progNative / "WorkDir");
    TCalendar schedule;
    TPlayList welcome, holiday;
    welcome.AddFile(work + "\\Sounds\\welcome.mp3");
    holiday.AddFile(work + "\\Sounds\\next.mp3");
    holiday.AddFile(work + "\\Sounds\\doors.mp3");
    schedule.SetDay(1, 1, &welcome);
    schedule.SetDay(3, 8, &holiday);
    schedule.SetDay(5, 9, &holiday);
    ASSERT_TRUE(schedule.SaveToFile(work + "\\Calendar.xml", work));
    ASSERT_NO_FATAL_FAILURE(world.Load(fsys::ProgramPath(progNative), kDeviceColour, true));
    ASSERT_TRUE(UseCalendar);
  }

  TTempDir tmp;
  fs::path progNative = tmp.Native() / "program";
  TRecordingSink sink;
  TSampleWorld world;
};

// The files a compile tells it wrote are the files it made or replaced,
// counted as the folder's files are (indexes and "data.nfo" among them):
// all of them into an empty folder; none but "data.nfo", which carries the
// time of the compile, when nothing changed (the day files and the closing
// sound are not written again either); those of a changed route. In both
// modes.
TEST_F(SampleInUse, TheFilesWrittenAreTheFilesTheCompileMadeOrReplaced) {
  const fs::path work = progNative / "WorkDir";
  for (bool cache : {true, false}) {
    UseDisplay = cache;
    const std::string out = tmp.File(cache ? "cache" : "plain");
    const fs::path native = fsys::NativePath(out);
    const struct {
      const char* what;
      std::function<void()> change;
      bool cold, unchanged;
    } steps[] = {
        {"into an empty folder", [] {}, true, false},
        {"again, nothing changed", [] {}, false, true},
        {"a route changed", [&] { ReplaceIn(work / "Route12.bus", "number=\"12\"", "number=\"13\""); }, false,
         false},
        {"the closing sound changed",
         [&] { std::ofstream(progNative / "close_d.mp3", std::ios::binary) << "ID3 closing, longer"; }, false, false},
        {"again, nothing changed since", [] {}, false, true},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(cache ? "cache mode, " : "non-cache mode, ") + step.what);
      ASSERT_NO_FATAL_FAILURE(step.change());
      const auto before = FileIdentities(native);
      TSmartDir writer;
      auto c = world.Compiler(out, &writer);
      c->Compile(kDeviceColour);
      const std::set<std::string> made = ReplacedFiles(before, FileIdentities(native));
      EXPECT_EQ(c->FilesMade(), static_cast<long long>(made.size()));
      ASSERT_TRUE(made.count("Calendar/0803") || !step.cold);
      if (step.cold) {
        EXPECT_EQ(c->FilesMade(), c->MediumFiles());
      }
      if (step.unchanged) {
        std::set<std::string> expected;
        if (cache) expected.insert("data.nfo");
        EXPECT_EQ(made, expected);
      }
    }
    ReplaceIn(work / "Route12.bus", "number=\"13\"", "number=\"12\"");
  }
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);
}

// The set-up script speaks the sample's sounds (where espeak-ng is installed).
// The files a compile counts for its closing message are the files the
// output tree holds when it ends, whether it wrote them, found them ready
// or passed their routes over, the user's own among them.
TEST_F(SampleWarm, TheFilesCountedAreTheFilesTheFolderHolds) {
  const std::string out = tmp.File("out");
  const fs::path native = fsys::NativePath(out);
  const fs::path route = fsys::NativePath(world.project->GetGroup(0)->GetItem(0)->FileName);
  const struct {
    const char* what;
    std::function<void()> change;
    bool passedOver;  // some routes
  } steps[] = {
      {"into an empty folder", [] {}, false},
      {"again, nothing changed", [] {}, true},
      {"a route changed", [&] { fs::last_write_time(route, fs::file_time_type::clock::now()); }, true},
      {"files and a folder of the user's",
       [&] {
         std::ofstream(native / "notes.txt") << "mine";
         fs::create_directories(native / "mine" / "deeper");
         std::ofstream(native / "mine" / "deeper" / "a") << "a";
         std::ofstream(native / "001" / "mine.txt") << "mine";
       },
       true},
      {"a file of a route folder gone", [&] { fs::remove(native / "001" / "000" / "Dir.inf"); }, true},
      {"a route folder gone", [&] { fs::remove_all(native / "001" / "001"); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    TSmartDir writer;
    auto c = world.Compiler(out, &writer);
    c->Compile(kDeviceColour);
    long long held = 0;
    for (const auto& e : fs::recursive_directory_iterator(native)) held += !e.is_directory();
    EXPECT_EQ(c->MediumFiles(), held);
    EXPECT_EQ(c->RoutesPassedOver() > 0, step.passedOver);
  }
}

TEST(SampleSounds, SpeechScriptMakesEverySound) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1 && command -v lame >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "espeak-ng or lame is not installed";
  TTempDir tmp;
  fs::create_directories(tmp.Native() / "Sounds");
  fs::copy_file(SourceDir() / "examples" / "program" / "WorkDir" / "Sounds" / "sounds.txt",
                tmp.Native() / "Sounds" / "sounds.txt");
  std::string cmd = "bash '" + (SourceDir() / "tools" / "make-sample-sounds.sh").string() + "' '" +
                    tmp.Native().string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream list(tmp.Native() / "Sounds" / "sounds.txt");
  std::string line;
  int n = 0;
  while (std::getline(list, line)) {
    fs::path mp3 = tmp.Native() / "Sounds" / (line.substr(0, line.find('|')) + ".mp3");
    EXPECT_TRUE(fs::exists(mp3) && fs::file_size(mp3) > 100) << mp3;
    ++n;
  }
  EXPECT_GE(n, 5);
}
