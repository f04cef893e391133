// The file-system layer: program path forms, case-insensitive lookup and
// crash-safe writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

TEST(FileSys, PathPartsInProgramForm) {
  struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"\\work\\sounds\\a.mp3", "\\work\\sounds", "a.mp3", ".mp3"},
      {"\\a.mp3", "\\", "a.mp3", ".mp3"},
      {"D:\\a.mp3", "D:\\", "a.mp3", ".mp3"},
      {".\\dir.v2\\name", ".\\dir.v2", "name", ""},
      {"name", "", "name", ""},
  };
  // The directory keeps a root backslash or drive root, and a name without a dot has no extension
  // even when its folder's name has one.
  for (const auto& c : cases) {
    EXPECT_EQ(fsys::ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(fsys::ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(fsys::ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(fsys::ChangeFileExt(".\\dir.v2\\name", ".bus"), ".\\dir.v2\\name.bus");
  // Only the extension after the last dot of the name is replaced.
  EXPECT_EQ(fsys::ChangeFileExt("a.prj", ".bak"), "a.bak");
  // Join leaves exactly one backslash between the parts.
  EXPECT_EQ(fsys::Join("\\work\\", "\\x"), "\\work\\x");
  EXPECT_EQ(fsys::Join("\\work", "x"), "\\work\\x");
}

TEST(FileSys, FindsNamesWithoutRegardToCase) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Native() / "Sounds" / "Остановки");
  dir.Write("Sounds\\Остановки\\Ленина.MP3"_cp, "x");
  // Each part is written in a different case from the one on disk.
  std::string wanted = dir.Path() + "\\sounds\\ОСТАНОВКИ\\ленина.mp3"_cp;
  EXPECT_TRUE(fsys::FileExists(wanted));
  std::string data;
  ASSERT_TRUE(fsys::ReadFile(wanted, data));
  EXPECT_EQ(data, "x");
  // NativePath gives the spelling found on disk, not the one asked for.
  EXPECT_EQ(fsys::NativePath(wanted), dir.Native() / "Sounds" / "Остановки" / "Ленина.MP3");
  EXPECT_FALSE(fsys::FileExists(dir.Path() + "\\sounds\\missing.mp3"));
  // A missing last part keeps its own spelling under the found folders.
  EXPECT_EQ(fsys::NativePath(dir.Path() + "\\SOUNDS\\new.mp3"), dir.Native() / "Sounds" / "new.mp3");
  // Names without letters have one spelling; a missing one is taken as
  // written, and one with letters still finds its other spelling beside them.
  std::filesystem::create_directories(dir.Native() / "Sounds" / "001");
  dir.Write("Sounds\\001\\A-1.dat", "y");
  // Neither "002" nor "0.dir" exists, so both keep their own spelling under the found "Sounds".
  EXPECT_EQ(fsys::NativePath(dir.Path() + "\\sounds\\002\\0.dir"), dir.Native() / "Sounds" / "002" / "0.dir");
  EXPECT_EQ(fsys::NativePath(dir.Path() + "\\sounds\\001\\a-1.DAT"), dir.Native() / "Sounds" / "001" / "A-1.dat");
}

TEST(FileSys, AtomicWriteReplacesWholeOrLeavesTheOldFile) {
  TTempDir dir;
  std::string file = dir.File("data.xml");
  ASSERT_TRUE(fsys::WriteFileAtomic(file, "old"));
  ASSERT_TRUE(fsys::WriteFileAtomic(file, "new content"));
  EXPECT_EQ(dir.Read("data.xml"), "new content");

  // A write that fails part-way (here: the file-size limit, as a full disk
  // would) leaves the old file whole and no temporary file behind.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Ignoring SIGXFSZ makes a write over the limit fail with an error rather than end the process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // A four-byte limit lets the write start but not finish.
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  bool written = fsys::WriteFileAtomic(file, "this does not fit", &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.Read("data.xml"), "new content");
  int files = 0;
  // Counting regular files shows that no temporary file was left beside data.xml.
  for (auto& e : std::filesystem::directory_iterator(dir.Native())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(FileSys, FailedWriteIntoMissingFolderReportsAndLeavesNothing) {
  TTempDir dir;
  std::string error;
  // The missing folders are not created either, so the folder stays empty.
  EXPECT_FALSE(fsys::WriteFileAtomic(dir.Path() + "\\no\\such\\f.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Native()));
}

TEST(FileSys, ListAndRemoveTreeFollowNoLink) {
  TTempDir outside, dir;
  outside.Write("keep.txt", "keep");
  std::filesystem::create_directories(dir.Native() / "out" / "sub");
  dir.Write("out\\sub\\a.bin", "1234");
  // A link inside the tree points to the other temporary folder.
  std::filesystem::create_directory_symlink(outside.Native(), dir.Native() / "out" / "link");
  auto entries = fsys::ListDir(dir.Path() + "\\out");
  // The listing holds "sub" and the link itself, with nothing read through the link.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(fsys::RemoveTree(dir.Path() + "\\out"));
  // Removing the tree deletes the link but leaves the linked folder's file whole.
  EXPECT_EQ(outside.Read("keep.txt"), "keep");
  // FileSize gives -1 for a file that is gone.
  EXPECT_EQ(fsys::FileSize(dir.Path() + "\\out\\sub\\a.bin"), -1);
}

// A failed delete or folder creation gives its own reason through errno,
// never one an earlier call left there.
TEST(FileSys, FailuresTellTheirOwnReason) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Native() / "folder" / "inner");
  dir.Write("file", "x");
  const struct {
    const char* what;
    std::function<bool()> call;
    int reason;
  } cases[] = {
      {"deleting a folder", [&] { return fsys::DeleteFile(dir.File("folder")); }, EISDIR},
      {"deleting what is not there", [&] { return fsys::DeleteFile(dir.File("none")); }, ENOENT},
      {"making a folder that is there", [&] { return fsys::CreateDir(dir.File("folder")); }, EEXIST},
      {"making folders through a file", [&] { return fsys::ForceDirectories(dir.File("file\\a\\b")); }, ENOTDIR},
  };
  for (const auto& c : cases) {
    errno = EINVAL;  // left by an earlier call
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(errno, c.reason) << c.what;
  }
  // The failed delete of "folder" left it and its content in place.
  EXPECT_TRUE(std::filesystem::is_directory(dir.Native() / "folder" / "inner"));
}
