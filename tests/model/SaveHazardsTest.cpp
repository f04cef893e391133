// The user's files under the hazards a real working folder has: a file that
// is a symbolic link to a shared one, a link whose target is gone, a second
// partial read while an earlier backup is still there, and temporary files
// left by a save that was killed. Every file kind the program saves goes
// through the same table, and the bytes of every file are checked afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageDB.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/SafeFile.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"

namespace {

namespace stdfs = std::filesystem;

struct TFileKind {
  const char* name;  // the file's name in the working folder
  // Content the program writes itself; and one it reads only in part ("" when
  // the kind has no partial read: such a file is refused whole).
  std::string good, partial;
  // Loads the file and saves it again, as the program does; true when saved.
  std::function<bool(const std::string& appDir, const std::string& path)> loadAndSave;
};

const char* kGuid = "{11111111-2222-3333-4444-555555555555}";

std::vector<TFileKind> Kinds() {
  return {
      {"BusStops.db",
       "<BusStopsDB version=\"2\" LastID=\"3\"><BusStopDesc id=\"3\" guid=\"" + std::string(kGuid) +
           "\"><Name><Lang0 value=\"A\"/></Name></BusStopDesc></BusStopsDB>",
       "<BusStopsDB version=\"2\" LastID=\"3\"><BusStopDesc id=\"3\" guid=\"" + std::string(kGuid) +
           "\"><Name><Lang0 value=\"A\"/></Name></BusStopDesc><BusStopDesc/></BusStopsDB>",
       [](const std::string&, const std::string& path) {
         TBusStopsDB db(path);
         return db.Save();
       }},
      {"messages.db",
       "<MessagesDB><Message GUID=\"" + std::string(kGuid) + "\" Text=\"one\"/></MessagesDB>",
       "<MessagesDB><Message GUID=\"{bad}\" Text=\"x\"/><Message GUID=\"" + std::string(kGuid) +
           "\" Text=\"one\"/></MessagesDB>",
       [](const std::string&, const std::string& path) {
         TMessageDB& db = TMessageDB::GetDefault();
         db.LoadFromFile(path);
         bool saved = db.SaveToFile(path);
         db.Clear();
         return saved;
       }},
      {"route.xml", "<Route version=\"2\" BusNum=\"7\" BusName=\"R\"/>", "",
       [](const std::string&, const std::string& path) {
         TRoute route;
         route.LoadFromFile(path, nullptr);
         return route.SaveToFile(path);
       }},
      {"project.txt", "Group\r\n> note\r\n", "",
       [](const std::string& appDir, const std::string& path) {
         auto project = TProject::CreateFromFile(path, appDir);
         if (!project) project = std::make_unique<TProject>();
         return project->SaveToFile(path, appDir);
       }},
      {"Setup.cfg", "<Setup><Calendar Skip=\"4\"/></Setup>",
       "<Setup><BrightnessTab Speed=\"fast\"/><Calendar Skip=\"4\"/></Setup>",
       [](const std::string& appDir, const std::string&) {
         TSetup setup(appDir);
         return setup.SaveCfg();
       }},
  };
}

// Every file under a folder: its bytes, or "-> target" for a link.
std::map<std::string, std::string> Snapshot(const stdfs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      out[rel] = "-> " + stdfs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) {
      std::string data;
      fsys::ReadFile(fsys::ProgramPath(it->path()), data);
      out[rel] = data;
    }
  }
  return out;
}

class SaveHazards : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    kind = Kinds()[GetParam()];
    stdfs::create_directories(app.Native() / "Work");
    stdfs::create_directories(app.Native() / "Shared");
    app.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=" + app.Path() + "\\Work\r\n");
    path = app.Path() + "\\Work\\" + kind.name;
    file = std::string("Work/") + kind.name;
  }
  void TearDown() override { TMessageDB::GetDefault().Clear(); }

  // What a plain load and save of the content leaves in the file (and its
  // backup, for a partial read), found by doing it; the folder is then emptied.
  std::map<std::string, std::string> PlainResult(const std::string& content) {
    app.Write(file, content);
    EXPECT_TRUE(kind.loadAndSave(app.Path(), path));
    auto result = Snapshot(app.Native() / "Work");
    stdfs::remove_all(app.Native() / "Work");
    stdfs::create_directories(app.Native() / "Work");
    sink.Messages.clear();
    return result;
  }

  TFileKind kind;
  TTempDir app;
  TRecordingSink sink;
  std::string path, file;
};

TEST_P(SaveHazards, ThroughALinkTheSharedFileIsSavedAndTheLinkStays) {
  const std::string saved = PlainResult(kind.good).at(kind.name);
  app.Write(std::string("Shared/") + kind.name, kind.good);
  stdfs::create_symlink(stdfs::path("..") / "Shared" / kind.name, app.Native() / file);
  ASSERT_TRUE(kind.loadAndSave(app.Path(), path));
  std::map<std::string, std::string> expected = {
      {std::string("Shared/") + kind.name, saved},
      {file, "-> ../Shared/" + std::string(kind.name)},
  };
  auto after = Snapshot(app.Native());
  after.erase("Peltrano.ini");
  EXPECT_EQ(after, expected);
}

TEST_P(SaveHazards, ALinkToAMissingFileIsReportedAndNeverReplaced) {
  stdfs::create_symlink(stdfs::path("..") / "Shared" / kind.name, app.Native() / file);
  EXPECT_FALSE(kind.loadAndSave(app.Path(), path));
  EXPECT_FALSE(sink.Messages.empty());
  auto after = Snapshot(app.Native());
  after.erase("Peltrano.ini");
  EXPECT_EQ(after, (std::map<std::string, std::string>{{file, "-> ../Shared/" + std::string(kind.name)}}));
}

// The kinds read in part (a route or a project is refused whole when damaged).
class PartialReadHazards : public SaveHazards {};

TEST_P(PartialReadHazards, ASecondPartialReadKeepsTheEarlierBackup) {
  auto plain = PlainResult(kind.partial);
  const std::string saved = plain.at(kind.name);
  ASSERT_EQ(plain.at(std::string(kind.name) + ".bak"), kind.partial);
  app.Write(file, kind.partial);
  app.Write(file + ".bak", "the first backup");
  ASSERT_TRUE(kind.loadAndSave(app.Path(), path));
  const std::string second = std::string(kind.name) + ".1.bak";
  EXPECT_EQ(Snapshot(app.Native() / "Work"), (std::map<std::string, std::string>{
                                                  {kind.name, saved},
                                                  {std::string(kind.name) + ".bak", "the first backup"},
                                                  {second, kind.partial},
                                              }));
  bool named = false;
  for (const auto& m : sink.Messages) named = named || m.Text.find(second) != std::string::npos;
  EXPECT_TRUE(named) << "the user is told which backup was written";
}

TEST_P(SaveHazards, TemporaryFilesOfAKilledSaveAreRemoved) {
  const std::string saved = PlainResult(kind.good).at(kind.name);
  app.Write(file, kind.good);
  const std::string stale = std::string("Work/.") + kind.name + ".Ab3dE9";
  app.Write(stale, std::string(1000, 'x'));
  // Names of another form are the user's and stay.
  app.Write(std::string("Work/.") + kind.name + ".Ab3dE9x", "keep");
  app.Write(std::string("Work/") + kind.name + ".tmp", "keep");
  ASSERT_TRUE(kind.loadAndSave(app.Path(), path));
  EXPECT_EQ(Snapshot(app.Native() / "Work"), (std::map<std::string, std::string>{
                                                  {kind.name, saved},
                                                  {std::string(".") + kind.name + ".Ab3dE9x", "keep"},
                                                  {std::string(kind.name) + ".tmp", "keep"},
                                              }));
}

std::string KindName(const ::testing::TestParamInfo<int>& info) {
  std::string name = Kinds()[info.param].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::vector<int> PartlyReadKinds() {
  std::vector<int> out;
  for (std::size_t i = 0; i < Kinds().size(); ++i)
    if (!Kinds()[i].partial.empty()) out.push_back(static_cast<int>(i));
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryFileKind, SaveHazards, ::testing::Range(0, static_cast<int>(Kinds().size())), KindName);
INSTANTIATE_TEST_SUITE_P(EveryFileKind, PartialReadHazards, ::testing::ValuesIn(PartlyReadKinds()), KindName);

// A save killed at each step inside the writer leaves the old file or the
// new one whole, and the next save leaves no temporary file behind.
TEST(SafeFileKill, KilledAtEveryStepLeavesTheOldOrTheNewFile) {
  using S = fsys::TSafeFileStep;
  struct {
    S step;
    bool renamed;
  } cases[] = {{S::Created, false}, {S::Written, false}, {S::Flushed, false}, {S::Renamed, true},
               {S::FolderFlushed, true}};
  const std::string oldData(300000, 'o');
  const std::string newData(500000, 'n');
  static S killAt;
  // Each step for a content written whole, then for one written in parts as it is made.
  for (std::size_t round = 0; round < 2 * std::size(cases); ++round) {
    const auto& c = cases[round % std::size(cases)];
    const bool inParts = round >= std::size(cases);
    SCOPED_TRACE(static_cast<int>(c.step));
    SCOPED_TRACE(inParts ? "written in parts" : "written whole");
    TTempDir dir;
    dir.Write("BusStops.db", oldData);
    killAt = c.step;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      fsys::SetSafeFileHook([](S step) {
        if (step == killAt) ::raise(SIGKILL);
      });
      if (inParts) {
        fsys::WriteFileSafely(
            dir.Native() / "BusStops.db", "BusStops.db",
            [&](const fsys::TWritePart& part) {
              for (std::size_t at = 0; at < 400000; at += 100000) part(std::string_view(newData).substr(at, 100000));
              return newData.substr(400000);
            },
            fsys::TSafeFileOptions{}, nullptr);
      } else {
        fsys::WriteFileAtomic(dir.File("BusStops.db"), newData);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(dir.Read("BusStops.db"), c.renamed ? newData : oldData);
    ASSERT_TRUE(fsys::WriteFileAtomic(dir.File("BusStops.db"), "third"));
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir.Native())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"BusStops.db"});
    EXPECT_EQ(dir.Read("BusStops.db"), "third");
  }
}

// Parts of every size come out in the order they were made, and a maker
// that fails after parts were written leaves the old file and nothing else.
TEST(SafeFileParts, ComeOutInOrderAndAFailingMakerLeavesTheOldFile) {
  TTempDir dir;
  dir.Write("big.db", std::string(2 << 20, 'o'));  // large enough to be let go aside
  std::string expected;
  auto make = [&](bool fail) {
    return [&expected, fail](const fsys::TWritePart& part) {
      expected.clear();
      for (std::size_t i = 0; i < 300; ++i) {
        std::string piece(i * 97 % 5000, static_cast<char>('a' + i % 26));
        expected += piece;
        part(piece);
        if (fail && i == 150) throw std::runtime_error("broken");
      }
      expected += "end";
      return std::string("end");
    };
  };
  std::string error;
  EXPECT_THROW(fsys::WriteFileSafely(dir.Native() / "big.db", "big.db", make(true), fsys::TSafeFileOptions{}, &error),
               std::runtime_error);
  EXPECT_EQ(dir.Read("big.db"), std::string(2 << 20, 'o'));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(fsys::WriteFileSafely(dir.Native() / "big.db", "big.db", make(false), fsys::TSafeFileOptions{}, &error))
        << error;
    EXPECT_EQ(dir.Read("big.db"), expected);
  }
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(dir.Native())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"big.db"});
}

// The writer keeps the mode of the file it replaces and gives a new file the
// mode the umask allows, without changing the umask.
TEST(SafeFile, ModeOfTheReplacedFileIsKept) {
  TTempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(fsys::WriteFileAtomic(dir.File("new.txt"), "a"));
  EXPECT_EQ(stdfs::status(dir.Native() / "new.txt").permissions(), stdfs::perms(0644));
  stdfs::permissions(dir.Native() / "new.txt", stdfs::perms(0640));
  ASSERT_TRUE(fsys::WriteFileAtomic(dir.File("new.txt"), "b"));
  EXPECT_EQ(stdfs::status(dir.Native() / "new.txt").permissions(), stdfs::perms(0640));
  EXPECT_EQ(::umask(mask), 022);
  EXPECT_EQ(dir.Read("new.txt"), "b");
}

}  // namespace
