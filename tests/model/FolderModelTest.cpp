// The choosers' folder model on a temporary folder: the lazy tree, the mask
// rules, the list a folder shows and the selection limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/FileSys.h"
#include "model/FolderModel.h"
#include "support/TestSupport.h"

namespace {

class FolderModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Mkdir("Sounds");
    Mkdir("Sounds\\Deep");
    Mkdir("Sounds\\Deep\\Deeper");
    Mkdir("alpha");
    Mkdir(".hidden");
    for (const char* f : {"b.MP3", "a.mp3", "c.wav", "list.pls", "noext", ".secret.mp3", "XAB1.avi",
                          "cab.mpg", "a_b.avi"})
      tmp.Write(f, "x");
  }
  void Mkdir(const std::string& name) { fsys::ForceDirectories(tmp.File(name)); }

  std::vector<std::string> Lines(TDir& dir, const std::vector<std::string>& masks,
                                 const std::string& filter = "") {
    std::vector<std::string> out;
    for (const TFolderEntry& e : ListFolder(dir, masks, filter)) out.push_back(e.Name);
    return out;
  }

  TTempDir tmp;
};

using Names = std::vector<std::string>;

// The root was built with a null parent, so it gets no ".." line. Folders come before files. Each
// group is in case-blind order: "alpha" precedes "Sounds" and "a.mp3" precedes "b.MP3". Dot-named
// entries are listed, not hidden. "b.MP3" passes "*.mp3" despite its case.
TEST_F(FolderModelTest, RootListsNoUpAndFoldersBeforeFilesInUpperCaseOrder) {
  TDir root(tmp.Path(), 0, nullptr);
  EXPECT_EQ(Lines(root, {"*.mp3"}),
            (Names{".hidden", "alpha", "Sounds", ".secret.mp3", "a.mp3", "b.MP3"}));
  // Index 2 rests on the order checked just above.
  TDir* sounds = root.Dirs[2].get();
  ASSERT_EQ(sounds->Name, "Sounds");
  // Sounds' own subfolders are read only when its parent rescans its children. Without this call
  // the list below would lack Deep.
  root.RescanChildren();  // as opening the root's node does
  // Sounds holds no files, so its list is just the up line and its one subfolder.
  EXPECT_EQ(Lines(*sounds, {"*.*"}), (Names{"..", "Deep"}));
  // The ".." entry carries the parent TDir in its Dir field, here the root.
  EXPECT_EQ(ListFolder(*sounds, {"*.*"}, "").front().Dir, &root);
}

TEST_F(FolderModelTest, ScansOneLevelAheadAndRescansOnExpand) {
  TDir root(tmp.Path(), 0, nullptr);
  TDir* sounds = root.Dirs[2].get();
  // Building the root reads its direct subfolders but not theirs.
  ASSERT_EQ(sounds->Dirs.size(), 0u);  // not read before its parent's node opens
  root.RescanChildren();
  // After the rescan Sounds knows Deep, but Deep's own children stay unread, so the tree keeps one
  // level ahead of what is open.
  ASSERT_EQ(sounds->Dirs.size(), 1u);
  EXPECT_EQ(sounds->Dirs[0]->FullName, tmp.File("Sounds\\Deep"));
  EXPECT_EQ(sounds->Dirs[0]->Dirs.size(), 0u);

  Mkdir("Sounds\\New");
  std::filesystem::remove_all(fsys::NativePath(tmp.File("Sounds\\Deep")));
  // A rescan rebuilds the child list from disk. The removed Deep drops out and New comes in, so
  // the count stays 1 with a different name.
  root.RescanChildren();
  ASSERT_EQ(sounds->Dirs.size(), 1u);
  EXPECT_EQ(sounds->Dirs[0]->Name, "New");
}

TEST(FolderModel, MaskTable) {
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"a.mp3", "*.mp3", true},   {"A.MP3", "*.mp3", true},    {"a.mp3x", "*.mp3", false},
      {"a.mp3.wav", "*.mp3", false}, {"noext", "*.*", true},   {"a.b.c", "*.*", true},
      {"noext", "*.mp3", false},  {"ab", "a?", true},          {"a", "a?", false},
      {"abc", "a*c", true},       {"ac", "a*c", true},         {"abd", "a*c", false},
      {"name", "name.*", true},   {"Песня.MP3", "*.mp3", true}, {"x", "*", true},
  };
  // Case is ignored. "*.*" also takes names with no dot, and "name.*" takes "name" itself. "*.mp3"
  // needs the name to end in ".mp3", not merely contain it. "?" takes exactly one character while
  // "*" may take none, so "ac" fits "a*c".
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST_F(FolderModelTest, NameFilterTakesFilesOnlyAndIgnoresCase) {
  TDir root(tmp.Path(), 0, nullptr);
  // The filter never hides folders. It keeps files whose names contain "ab" in any case: "cab.mpg"
  // and "XAB1.avi", but not "a_b.avi", whose letters are split.
  EXPECT_EQ(Lines(root, {"*.*"}, "ab"), (Names{".hidden", "alpha", "Sounds", "cab.mpg", "XAB1.avi"}));
  EXPECT_EQ(Lines(root, {"*.*"}, "AB"), Lines(root, {"*.*"}, "ab"));
  // The sound chooser's two masks: its sound kind and its playlists.
  EXPECT_EQ(Lines(root, {"*.wav", "*.pls"}), (Names{".hidden", "alpha", "Sounds", "c.wav", "list.pls"}));
}

TEST_F(FolderModelTest, ListShowsTheDiskAsItIsNow) {
  TDir root(tmp.Path(), 0, nullptr);
  tmp.Write("d.mp3", "x");
  std::filesystem::remove(fsys::NativePath(tmp.File("a.mp3")));
  // The TDir was built before these changes, yet the list shows them: files are read from disk on
  // each ListFolder call, not kept in the tree.
  EXPECT_EQ(Lines(root, {"*.mp3"}), (Names{".hidden", "alpha", "Sounds", ".secret.mp3", "b.MP3", "d.mp3"}));
}

TEST(FolderModel, SelectionLimits) {
  std::vector<TFolderEntry> entries;
  for (int i = 0; i < 150; ++i) entries.push_back({TFolderEntryKind::File, "f", "\\d\\f" + std::to_string(i), nullptr});
  std::vector<const TFolderEntry*> selected;
  // `selected` holds pointers into `entries`, which is complete before the first pointer is taken,
  // so no later push_back can move the elements under them.
  for (const auto& e : entries) selected.push_back(&e);

  TFileSelection sel;
  SelectEntries(selected, sel, false);
  // With 150 selected, FileCount stops at 99 while Files keeps 100 paths, f0 to f99, so the count
  // is one less than the list length.
  EXPECT_EQ(sel.FileCount, 99);
  ASSERT_EQ(sel.Files.size(), 100u);
  EXPECT_EQ(sel.Files[99], "\\d\\f99");
  // FileName is the first selected file's path.
  EXPECT_EQ(sel.FileName, "\\d\\f0");

  SelectEntries({}, sel, false);  // nothing selected: nothing to take
  EXPECT_EQ(sel.FileCount, 0);
  EXPECT_TRUE(sel.Files.empty());
  // An empty selection clears Files and the count but leaves FileName as it was.
  EXPECT_EQ(sel.FileName, "\\d\\f0");
}

TEST(FolderModel, SelectionWithFolders) {
  TFolderEntry dir{TFolderEntryKind::Dir, "d", "\\x\\d", nullptr};
  TFolderEntry file{TFolderEntryKind::File, "f", "\\x\\f", nullptr};
  TFileSelection sel;
  SelectEntries({&file, &dir}, sel, false);
  EXPECT_EQ(sel.Files, (std::vector<std::string>{"\\x\\f", "\\x\\d"}));  // the caller drops non-files
  EXPECT_EQ(sel.FileCount, 2);
  // The last argument set to true drops folders from both Files and the count.
  SelectEntries({&file, &dir}, sel, true);
  EXPECT_EQ(sel.Files, (std::vector<std::string>{"\\x\\f"}));
  EXPECT_EQ(sel.FileCount, 1);

}

// A highlight that starts at ".." or at a folder (Ctrl+A, or a drag from the
// top) is taken like any other.
TEST(FolderModel, SelectionStartingAtUpOrAFolder) {
  TFolderEntry up{TFolderEntryKind::Up, "..", "\\x", nullptr};
  TFolderEntry dir{TFolderEntryKind::Dir, "d", "\\x\\y\\d", nullptr};
  TFolderEntry f1{TFolderEntryKind::File, "f1", "\\x\\y\\f1", nullptr};
  TFolderEntry f2{TFolderEntryKind::File, "f2", "\\x\\y\\f2", nullptr};
  struct {
    std::vector<const TFolderEntry*> Lines;
    bool FilesOnly;
    std::vector<std::string> Files;
    std::string FileName;
  } cases[] = {
      {{&up, &dir, &f1, &f2}, true, {"\\x\\y\\f1", "\\x\\y\\f2"}, "\\x\\y\\f1"},
      {{&dir, &f2}, true, {"\\x\\y\\f2"}, "\\x\\y\\f2"},
      {{&up, &dir, &f1}, false, {"\\x\\y\\d", "\\x\\y\\f1"}, "\\x\\y\\f1"},
      {{&up, &dir}, true, {}, "earlier"},  // no file: nothing to take, the file stays
  };
  // Each case starts from a selection already holding "earlier", so the last case can show that an
  // empty take keeps it.
  for (const auto& c : cases) {
    TFileSelection sel{"earlier", {"earlier"}, 1};
    SelectEntries(c.Lines, sel, c.FilesOnly);
    EXPECT_EQ(sel.Files, c.Files);
    EXPECT_EQ(sel.FileCount, static_cast<int>(c.Files.size()));
    // FileName is the first file taken, not the first path. In the third case Files begins with
    // the folder d, yet FileName is f1. The up line is dropped even when folders are kept.
    EXPECT_EQ(sel.FileName, c.FileName);
  }
}

}  // namespace
