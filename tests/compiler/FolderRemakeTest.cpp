// A folder of the medium built again with what it holds: the same tree,
// every folder new, nothing copied; a remake stopped at any step is
// completed by the next one; links and mounts are left alone.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "support/TestSupport.h"
#include "compiler/FolderRemake.h"
#include "compiler/MediumFile.h"
#include "model/Encoding.h"
#include "model/FileSys.h"

namespace fs = std::filesystem;

namespace {

struct TNode {
  std::string what;  // the bytes of a file, "link to ..." or "folder 0755"
  ino_t ino = 0;
  bool operator==(const TNode&) const = default;
};

// Every entry under root by relative path, links not followed.
std::map<std::string, TNode> Tree(const fs::path& root) {
  std::map<std::string, TNode> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    TNode node{{}, st.st_ino};
    if (S_ISLNK(st.st_mode)) {
      node.what = "link to " + fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      std::ostringstream mode;
      mode << "folder " << std::oct << (st.st_mode & 07777);
      node.what = mode.str();
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      node.what = ss.str();
    }
    out[fs::relative(it->path(), root).generic_string()] = node;
  }
  return out;
}

std::map<std::string, std::string> Contents(const std::map<std::string, TNode>& tree) {
  std::map<std::string, std::string> out;
  for (const auto& [rel, node] : tree) out[rel] = node.what;
  return out;
}

bool IsFolderEntry(const TNode& node) { return node.what.rfind("folder ", 0) == 0; }

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class FolderRemake : public ::testing::Test {
 protected:
  void SetUp() override {
    out = tmp.Native() / "out";
    // A group folder as a compile leaves it, with what a user may have put
    // there: a folder of their own, a link to a file and one to a folder
    // outside, an empty folder, a folder only its owner may enter, a name
    // in Cyrillic.
    Put(out / "001" / "Routes.inf", "routes");
    Put(out / "001" / "000" / "Dir.inf", "dir");
    Put(out / "001" / "000" / "0000.evt", "evt");
    Put(out / "001" / "000.lzw", "archive");
    Put(out / "001" / "mine" / "deeper" / "note.txt", "mine");
    Put(tmp.Native() / "outside" / "kept.txt", "outside");
    fs::create_symlink("Routes.inf", out / "001" / "link.inf");
    fs::create_symlink(tmp.Native() / "outside", out / "001" / "outside");
    fs::create_directories(out / "001" / "empty");
    fs::create_directories(out / "001" / "private");
    ::chmod((out / "001" / "private").c_str(), 0700);
    Put(out / "001" / enc::ToUtf8("\xCC\xE0\xF0\xF8\xF0\xF3\xF2.txt"), "route");
    Put(out / "Sounds" / "0001.mp3", "sound");
  }

  std::string Parent() const { return fsys::ProgramPath(out); }

  TTempDir tmp;
  fs::path out;
};

struct TStopped {};
int g_steps = 0, g_stopAt = 0;
void CountStep() {
  if (++g_steps == g_stopAt) throw TStopped{};
}

struct TCountingSteps {
  explicit TCountingSteps(int stopAt) {
    g_steps = 0;
    g_stopAt = stopAt;
    medium::SetRemakeStepCall(CountStep);
  }
  ~TCountingSteps() { medium::SetRemakeStepCall(nullptr); }
};

bool Any(std::string_view) { return true; }

}  // namespace

// The tree reads as it did, every folder in it is a new one, every file and
// link the one it was (moved, not copied), nothing outside is touched and
// nothing of the remake is left beside it.
TEST_F(FolderRemake, BuildsEveryFolderAnewWithTheSameEntries) {
  const auto before = Tree(out);
  const auto outsideBefore = Tree(tmp.Native() / "outside");
  ASSERT_TRUE(medium::RemakeFolder(Parent(), "001"));
  const auto after = Tree(out);
  EXPECT_EQ(Contents(after), Contents(before));
  for (const auto& [rel, node] : before) {
    if (rel.rfind("001", 0) != 0) {
      EXPECT_EQ(after.at(rel), node) << rel << ": not in the folder remade";
    } else if (IsFolderEntry(node)) {
      EXPECT_NE(after.at(rel).ino, node.ino) << rel << ": the same folder";
    } else {
      EXPECT_EQ(after.at(rel).ino, node.ino) << rel << ": copied";
    }
  }
  EXPECT_EQ(Tree(tmp.Native() / "outside"), outsideBefore);
}

// Stopped before any one of its steps (a kill there leaves the tree so)
// and finished by FinishRemakes, the remake leaves the tree as it was and
// the next one goes through.
TEST_F(FolderRemake, StoppedAtAnyStepItIsFinishedByTheNext) {
  const auto contents = Contents(Tree(out));
  int steps = 0;
  {
    TCountingSteps counting(0);
    ASSERT_TRUE(medium::RemakeFolder(Parent(), "001"));
    steps = g_steps;
  }
  ASSERT_GT(steps, 10);
  for (int stopAt = 1; stopAt <= steps; ++stopAt) {
    SCOPED_TRACE("stopped at step " + std::to_string(stopAt) + " of " + std::to_string(steps));
    {
      TCountingSteps counting(stopAt);
      EXPECT_THROW(medium::RemakeFolder(Parent(), "001"), TStopped);
    }
    medium::FinishRemakes(Parent(), Any);
    EXPECT_EQ(Contents(Tree(out)), contents);
    ASSERT_TRUE(medium::RemakeFolder(Parent(), "001"));
    EXPECT_EQ(Contents(Tree(out)), contents);
  }
}

// A remake left unfinished is completed only for the folders named, and
// never for a name that would stand for the parent itself.
TEST_F(FolderRemake, FinishingTakesOnlyTheFoldersNamed) {
  Put(out / medium::RemakeName("mine") / "a.txt", "a");
  Put(out / "mine" / "b.txt", "b");
  Put(out / medium::RemakeName(".") / "c.txt", "c");
  Put(out / medium::RemakeName("..") / "d.txt", "d");
  const auto before = Contents(Tree(out));
  medium::FinishRemakes(Parent(), [](std::string_view name) { return name != "mine"; });
  EXPECT_EQ(Contents(Tree(out)), before);
  medium::FinishRemakes(Parent(), Any);
  auto want = before;
  want.erase(medium::RemakeName("mine"));
  want.erase(medium::RemakeName("mine") + "/a.txt");
  want["mine/a.txt"] = "a";
  EXPECT_EQ(Contents(Tree(out)), want);
}

// A link to a folder is not followed, and a folder with another file
// system, or the same one bound, mounted in its tree is left as it is (no
// entry of a mount can be moved out of it). Needs the right to mount.
TEST_F(FolderRemake, LinksAndMountsAreLeftAsTheyAre) {
  fs::create_symlink(tmp.Native() / "outside", out / "Video");
  auto before = Tree(out);
  EXPECT_FALSE(medium::RemakeFolder(Parent(), "Video"));
  EXPECT_FALSE(medium::RemakeFolder(Parent(), "absent"));
  EXPECT_EQ(Tree(out), before);

  const struct {
    const char* what;
    const char* source;
    const char* type;
    unsigned long flags;
  } mounts[] = {
      {"another file system", "tmpfs", "tmpfs", 0},
      {"a folder of the same one bound", nullptr, nullptr, MS_BIND},
  };
  for (const auto& m : mounts) {
    SCOPED_TRACE(m.what);
    const fs::path at = out / "001" / "mine" / "deeper";
    const std::string source = m.source ? m.source : (tmp.Native() / "outside").string();
    if (::mount(source.c_str(), at.c_str(), m.type, m.flags, nullptr) != 0)
      GTEST_SKIP() << "no right to mount a file system here";
    struct TUnmount {
      fs::path at;
      ~TUnmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{at};
    before = Tree(out);
    bool remade = true;
    EXPECT_NO_THROW(remade = medium::RemakeFolder(Parent(), "001"));
    EXPECT_FALSE(remade);
    EXPECT_EQ(Tree(out), before);
  }
}
