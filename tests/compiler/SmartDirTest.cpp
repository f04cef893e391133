#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "compiler/LZW.h"
#include "compiler/SmartDir.h"
#include "model/Crc.h"
#include "model/FileSys.h"
#include "model/SafeFile.h"
#include "support/TestSupport.h"

namespace {

namespace stdfs = std::filesystem;

std::string Record(const std::string& name, double mark, std::uint32_t size, std::uint32_t crc) {
  std::string r(1, static_cast<char>(name.size()));
  r += name;
  char m[8];
  std::memcpy(m, &mark, 8);
  r.append(m, 8);
  for (int i = 0; i < 4; ++i) r += static_cast<char>((size >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) r += static_cast<char>((crc >> (8 * i)) & 0xFF);
  return r + '\x0D';
}

std::string Record(const std::string& name, const std::string& content) {
  return Record(name, 1.0, static_cast<std::uint32_t>(content.size()),
                TCrc::Crc32Str(content, 0xFFFFFFFF));
}

// A medium folder "m" inside a temporary folder, and a writer that does not
// share its state with the program-wide one.
struct TMedium {
  TTempDir tmp;
  TSmartDir writer;
  TMedium() { stdfs::create_directory(tmp.Native() / "m"); }
  std::string Dir() const { return tmp.File("m"); }
  std::string File(const std::string& name) const { return fsys::Join(Dir(), name); }
  void Put(const std::string& name, const std::string& bytes) const { tmp.Write("m/" + name, bytes); }
  std::string Get(const std::string& name) const { return tmp.Read("m/" + name); }
  bool Has(const std::string& name) const { return stdfs::exists(tmp.Native() / "m" / name); }
  // Leaves the folder and comes back, as the next compile does.
  void Reenter() {
    writer.SetFolder(tmp.Path());
    writer.SetFolder(Dir());
  }
};

}  // namespace

TEST(SmartDir, WritesOnlyWhatChanged) {
  TMedium m;
  auto& w = m.writer;
  w.WriteTextIfChanged(m.File("1.evt"), "data");
  w.WriteTextIfChanged(m.File("1.evt"), "data");
  EXPECT_EQ(w.Written(), 1);
  w.WriteTextIfChanged(m.File("1.evt"), "dato");
  EXPECT_EQ(w.Written(), 2);
  EXPECT_EQ(m.Get("1.evt"), "dato");
  // A name that differs only in case is the same record and the same file.
  w.WriteTextIfChanged(m.File("1.EVT"), "dato");
  EXPECT_EQ(w.Written(), 2);
  EXPECT_EQ(w.Count(), 1);
  w.WriteWideTextIfChanged(m.File("0.dnf"), u"\u041C1");
  EXPECT_EQ(m.Get("0.dnf"), std::string("\xFF\xFE\x1C\x04" "1\0", 6));
  EXPECT_EQ(w.Find("0.dnf")->crc, TCrc::Crc32WideStr(u"\u041C1", 0xFFFFFFFF));
  w.WriteWideTextIfChanged(m.File("0.dnf"), u"\u041C1");
  EXPECT_EQ(w.Written(), 3);

  // Empty content deletes the file and its record.
  w.WriteTextIfChanged(m.File("1.evt"), "");
  w.WriteWideTextIfChanged(m.File("0.dnf"), u"");
  EXPECT_FALSE(m.Has("1.evt"));
  EXPECT_FALSE(m.Has("0.dnf"));
  EXPECT_EQ(w.Count(), 0);
  EXPECT_EQ(w.Deleted(), 2);
  w.WriteTextIfChanged(m.File("never.evt"), "");
  EXPECT_EQ(w.Deleted(), 2);
  w.SaveDirInfo();
  EXPECT_EQ(m.Get(".nfo"), "");
}

TEST(SmartDir, IndexFileRoundTrip) {
  TMedium m;
  m.writer.WriteTextIfChanged(m.File("b.txt"), "bb");
  m.writer.WriteTextIfChanged(m.File("a.txt"), "a");
  m.writer.WriteTextIfChanged(m.File("z.dat"), "zzz");
  m.writer.SaveDirInfo();
  // Sorted by extension, then by name.
  EXPECT_EQ(m.Get(".nfo"), Record("z.dat", "zzz") + Record("a.txt", "a") + Record("b.txt", "bb"));

  TSmartDir next;  // the next compile
  next.WriteTextIfChanged(m.File("a.txt"), "a");
  next.WriteTextIfChanged(m.File("Z.DAT"), "zzz");
  next.WriteTextIfChanged(m.File("b.txt"), "b!");
  EXPECT_EQ(next.Written(), 1);
}

TEST(SmartDir, ReadsIndexesDefensively) {
  struct Case {
    const char* what;
    std::string index;
    int writes;  // of a.txt, b.txt and c.txt with their recorded content
  };
  std::string a = Record("a.txt", "A"), b = Record("b.txt", "BB"), c = Record("c.txt", "CCC");
  Case cases[] = {
      {"sorted", a + b + c, 0},
      {"unsorted", c + a + b, 0},
      {"names in another case", Record("A.TXT", "A") + b + c, 0},
      {"record of a missing file", a + b + c + Record("gone.txt", "x"), 0},
      {"wrong size", Record("a.txt", 1.0, 5, TCrc::Crc32Str("A", 0xFFFFFFFF)) + b + c, 1},
      {"truncated", a + b + c.substr(0, c.size() - 3), 3},
      {"bad separator", a + b.substr(0, b.size() - 1) + "X" + c, 3},
      {"empty name", a + Record("", "") + c, 3},
      {"name with a folder", a + Record("..\\b.txt", "BB") + c, 3},
      {"one file twice", a + b + c + Record("B.txt", "BB"), 3},
      {"no index", "", 3},
  };
  for (const auto& cs : cases) {
    TMedium m;
    m.Put("a.txt", "A");
    m.Put("b.txt", "BB");
    m.Put("c.txt", "CCC");
    if (!cs.index.empty()) m.Put(".nfo", cs.index);
    m.writer.WriteTextIfChanged(m.File("a.txt"), "A");
    m.writer.WriteTextIfChanged(m.File("b.txt"), "BB");
    m.writer.WriteTextIfChanged(m.File("c.txt"), "CCC");
    EXPECT_EQ(m.writer.Written(), cs.writes) << cs.what;
    EXPECT_EQ(m.writer.Find("gone.txt"), nullptr) << cs.what;
  }
}

TEST(SmartDir, UnknownMarkTakesTheFilesCrc) {
  TMedium m;
  m.Put("a.txt", "real");
  m.Put(".nfo", Record("a.txt", 0.0, 4, 12345));
  m.writer.SetFolder(m.Dir());
  ASSERT_EQ(m.writer.Count(), 1);
  EXPECT_EQ(m.writer.Info(0).mark, 1.0);
  EXPECT_EQ(m.writer.Info(0).crc, TCrc::Crc32Str("real", 0xFFFFFFFF));
  m.writer.WriteTextIfChanged(m.File("a.txt"), "real");
  EXPECT_EQ(m.writer.Written(), 0);
}

TEST(SmartDir, CopiesAgainWhatTheMediumLost) {
  TMedium m;
  m.tmp.Write("src.mp3", "sound");
  std::string src = m.tmp.File("src.mp3");
  m.writer.CopyIfChanged(src, m.File("S1.mp3"));
  m.writer.CopyIfChanged(src, m.File("S1.mp3"));
  EXPECT_EQ(m.writer.Written(), 1);
  EXPECT_EQ(m.Get("S1.mp3"), "sound");
  m.writer.SaveDirInfo();

  // Deleted between two compiles.
  stdfs::remove(m.tmp.Native() / "m" / "S1.mp3");
  m.Reenter();
  m.writer.CopyIfChanged(src, m.File("S1.mp3"), TCrc::FileCrc32(src));
  EXPECT_EQ(m.writer.Written(), 2);

  // Deleted while the writer is in the folder.
  stdfs::remove(m.tmp.Native() / "m" / "S1.mp3");
  m.writer.CopyIfChanged(src, m.File("S1.mp3"));
  m.writer.WriteTextIfChanged(m.File("x.evt"), "x");
  stdfs::remove(m.tmp.Native() / "m" / "x.evt");
  m.writer.WriteTextIfChanged(m.File("x.evt"), "x");
  EXPECT_EQ(m.writer.Written(), 5);
  EXPECT_EQ(m.Get("x.evt"), "x");
}

// A copy reads its source to the end whatever its size against the copy
// buffer: the copied bytes and the recorded CRC are the source's.
TEST(SmartDir, CopiesWholeFilesOfEverySize) {
  TMedium m;
  TTempDir src;
  const std::size_t block = 1 << 18;
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), block - 1, block, block + 1,
                           3 * block + 7}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + size);
    const std::string name = "s" + std::to_string(size) + ".mp3";
    src.Write(name, bytes);
    m.writer.CopyIfChanged(src.File(name), m.File(name));
    EXPECT_EQ(m.Get(name), bytes) << size;
    ASSERT_NE(m.writer.Find(name), nullptr) << size;
    EXPECT_EQ(m.writer.Find(name)->crc, TCrc::Crc32Str(bytes, 0xFFFFFFFFu)) << size;
    EXPECT_EQ(m.writer.Find(name)->size, size);
  }
}

TEST(SmartDir, FolderMadeAgainIsForgotten) {
  TMedium m;
  m.writer.WriteTextIfChanged(m.File("a.dat"), "a");
  m.writer.WriteTextIfChanged(m.File("b.dat"), "b");
  m.writer.SaveDirInfo();
  stdfs::remove_all(m.tmp.Native() / "m");
  stdfs::create_directory(m.tmp.Native() / "m");
  m.Put("b.dat", "B");  // same size, other content, made by other means
  m.writer.WriteTextIfChanged(m.File("a.dat"), "a");
  EXPECT_EQ(m.writer.Count(), 1);
  m.writer.WriteTextIfChanged(m.File("b.dat"), "b");
  EXPECT_EQ(m.Get("b.dat"), "b");
  EXPECT_EQ(m.writer.Written(), 4);
}

TEST(SmartDir, ChangedBehindTheWritersBack) {
  TMedium m;
  m.writer.WriteTextIfChanged(m.File("a.dat"), "one");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("a.dat", "two");  // same size, written by other means
  m.writer.WriteTextIfChanged(m.File("a.dat"), "one");
  EXPECT_EQ(m.Get("a.dat"), "one");
  m.writer.SaveDirInfo();

  // After the index was saved: the next compile does not trust the record.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("a.dat", "two");
  TSmartDir next;
  next.WriteTextIfChanged(m.File("a.dat"), "one");
  EXPECT_EQ(m.Get("a.dat"), "one");
  EXPECT_EQ(next.Written(), 1);
}

// In a run a folder's index is kept in memory and made again at each save of
// the folder; a file changed by other means after one save, before the next,
// must not be vouched for by the index read back in the run or written at
// its end, though that index is newer than the change.
TEST(SmartDir, ChangedBehindTheWritersBackInARun) {
  for (bool readBack : {false, true}) {
    SCOPED_TRACE(readBack ? "index read back in the run" : "index written at the end");
    TMedium m;
    m.tmp.Write("one.src", "one");
    m.tmp.Write("b.src", "b");
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    m.writer.DeferIndexes();
    m.writer.CopyIfChanged(m.tmp.File("one.src"), m.File("a.dat"));
    m.writer.SaveDirInfo();
    pause();
    m.Put("a.dat", "two");  // same size
    pause();
    m.writer.CopyIfChanged(m.tmp.File("b.src"), m.File("b.dat"));
    m.writer.SaveDirInfo();
    if (readBack) {
      m.writer.SetFolder(m.tmp.Path());
      pause();
      m.Put("c.txt", "c");  // the folder changed: its kept index is read again
      m.writer.CopyIfChanged(m.tmp.File("one.src"), m.File("a.dat"));
      EXPECT_EQ(m.writer.Written(), 3);
      EXPECT_EQ(m.Get("a.dat"), "one");
      m.writer.SaveDirInfo();
      pause();
      m.Put("a.dat", "two");
    }
    m.writer.CommitIndexes();
    TSmartDir next;
    next.CopyIfChanged(m.tmp.File("one.src"), m.File("a.dat"));
    EXPECT_EQ(next.Written(), 1);
    EXPECT_EQ(m.Get("a.dat"), "one");
  }
}

// A compile that changes a folder and stops before saving its index must not
// leave the old index behind to vouch for files it no longer describes.
TEST(SmartDir, IndexNeverOutlivesAChange) {
  TMedium m;
  m.writer.WriteTextIfChanged(m.File("a.dat"), "old");
  m.writer.SaveDirInfo();
  ASSERT_TRUE(m.Has(".nfo"));

  TSmartDir aborted;
  aborted.WriteTextIfChanged(m.File("a.dat"), "new");
  EXPECT_FALSE(m.Has(".nfo"));
  aborted.SetFolder(m.tmp.Path());  // leaves without saving

  TSmartDir next;
  next.WriteTextIfChanged(m.File("a.dat"), "old");
  EXPECT_EQ(next.Written(), 1);
  EXPECT_EQ(m.Get("a.dat"), "old");

  // Unchanged files leave the index in place.
  next.SaveDirInfo();
  TSmartDir quiet;
  quiet.WriteTextIfChanged(m.File("a.dat"), "old");
  quiet.RecordFile(m.File("a.dat"));
  EXPECT_TRUE(m.Has(".nfo"));
}

TEST(SmartDir, FailuresAreNotRecorded) {
  TMedium m;
  TTempDir other;
  // A copy whose source is gone.
  EXPECT_THROW(m.writer.CopyIfChanged(other.File("gone.mp3"), m.File("S.mp3"), 77), EMediumError);
  EXPECT_EQ(m.writer.Find("S.mp3"), nullptr);
  EXPECT_FALSE(m.Has("S.mp3"));
  // A write whose target cannot be replaced (a folder stands there).
  stdfs::create_directory(m.tmp.Native() / "m" / "busy.dat");
  try {
    m.writer.WriteTextIfChanged(m.File("busy.dat"), "x");
    ADD_FAILURE() << "no error";
  } catch (const EMediumError& e) {
    EXPECT_NE(std::string(e.what()).find("busy.dat"), std::string::npos) << e.what();
  }
  EXPECT_EQ(m.writer.Find("busy.dat"), nullptr);
  // A recorded file whose rewrite fails loses its record.
  other.Write("s.mp3", "v1");
  m.writer.CopyIfChanged(other.File("s.mp3"), m.File("T.mp3"));
  ASSERT_NE(m.writer.Find("T.mp3"), nullptr);
  stdfs::remove(other.Native() / "s.mp3");
  EXPECT_THROW(m.writer.CopyIfChanged(other.File("s.mp3"), m.File("T.mp3"), 5), EMediumError);
  EXPECT_EQ(m.writer.Find("T.mp3"), nullptr);
  EXPECT_EQ(m.Get("T.mp3"), "v1");  // the old file is untouched
  m.writer.SaveDirInfo();
  EXPECT_EQ(m.Get(".nfo"), "");
  // Names that do not fit the index are refused, never cut.
  std::string longName(256, 'n');
  EXPECT_THROW(m.writer.WriteTextIfChanged(m.File(longName), "x"), EMediumError);
  EXPECT_THROW(m.writer.WriteTextIfChanged(m.Dir() + "\\", "x"), EMediumError);
}

TEST(SmartDir, RecordFile) {
  TMedium m;
  m.Put("made.mp3", "concatenated");
  m.writer.RecordFile(m.File("made.mp3"));
  ASSERT_NE(m.writer.Find("made.mp3"), nullptr);
  EXPECT_EQ(m.writer.Find("made.mp3")->crc, TCrc::Crc32Str("concatenated", 0xFFFFFFFF));
  EXPECT_EQ(m.writer.Find("made.mp3")->size, 12u);
  m.writer.RecordFile(m.File("missing.mp3"));
  EXPECT_EQ(m.writer.Find("missing.mp3")->mark, 0.0);
  m.writer.SaveDirInfo();
  EXPECT_EQ(m.Get(".nfo"), Record("made.mp3", "concatenated") + Record("missing.mp3", 0.0, 0, 0));
  EXPECT_EQ(TSmartDir::FileSize(m.File("made.mp3")), 12u);
  EXPECT_EQ(TSmartDir::FileSize(m.File("missing.mp3")), 0u);
}

TEST(SmartDir, PackDir) {
  TMedium m;
  stdfs::create_directory(m.tmp.Native() / "m" / "KAVROSYS");
  std::string sys = m.File("KAVROSYS");
  m.writer.WriteTextIfChanged(fsys::Join(sys, "Groups.inf"), "groups");
  m.writer.WriteTextIfChanged(fsys::Join(sys, "Brigh.dat"), "bright");
  m.tmp.Write("m/KAVROSYS/stray.txt", "not recorded");
  m.writer.SaveDirInfo();
  m.writer.PackDir(true);
  EXPECT_EQ(m.writer.Folder(), m.Dir());
  ASSERT_TRUE(m.Has("KAVROSYS.lzw"));
  std::string archive = m.Get("KAVROSYS.lzw");
  EXPECT_EQ(archive.substr(0, 4), std::string("\x02\0\0\0", 4));
  EXPECT_NE(archive.find("Brigh.dat"), std::string::npos);
  EXPECT_NE(archive.find("Groups.inf"), std::string::npos);
  EXPECT_EQ(archive.find("stray.txt"), std::string::npos);
  EXPECT_EQ(m.Get(".nfo"), Record("KAVROSYS.lzw", archive));

  m.writer.SetFolder(sys);
  m.writer.PackTo(m.File("Images.itr"));
  std::string stored = m.Get("Images.itr");
  EXPECT_NE(stored.find("bright"), std::string::npos);
  EXPECT_EQ(m.writer.Folder(), sys);
}

// A compile that finds a folder as its index describes it leaves the index
// and the folder's archive as they are. A change makes both again, and so
// does an archive older than the folder's index: a compile stopped after
// saving the index and before packing.
TEST(SmartDir, UnchangedFolderKeepsItsIndexAndArchive) {
  TMedium m;
  stdfs::create_directory(m.tmp.Native() / "m" / "r");
  const std::string r = m.File("r");
  auto compile = [&](TSmartDir& w, const std::string& b, bool pack) {
    w.WriteTextIfChanged(fsys::Join(r, "a.evt"), "first");
    w.WriteTextIfChanged(fsys::Join(r, "b.evt"), b);
    w.SetFolder(r);
    w.SaveDirInfo();
    if (pack) w.PackDir(false);
  };
  auto inode = [&](const std::string& name) {
    struct stat st {};
    return ::stat((m.tmp.Native() / "m" / name).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  auto age = [&](const std::string& name) {  // as if made by an earlier compile
    auto p = m.tmp.Native() / "m" / name;
    stdfs::last_write_time(p, stdfs::last_write_time(p) - std::chrono::seconds(10));
  };

  TSmartDir first;
  compile(first, "second", true);
  ASSERT_TRUE(m.Has("r.pak"));
  const ino_t index = inode("r/.nfo"), archive = inode("r.pak"), parent = inode(".nfo");

  TSmartDir same;
  compile(same, "second", true);
  EXPECT_EQ(same.Written(), 0);
  EXPECT_EQ(inode("r/.nfo"), index);
  EXPECT_EQ(inode("r.pak"), archive);
  EXPECT_EQ(inode(".nfo"), parent);

  // Stopped before packing: the old archive does not hold the new file.
  age("r.pak");
  age(".nfo");
  TSmartDir stopped;
  compile(stopped, "SECOND", false);
  TSmartDir next;
  compile(next, "SECOND", true);
  EXPECT_EQ(next.Written(), 0);
  EXPECT_NE(m.Get("r.pak").find("SECOND"), std::string::npos);

  // A file changed behind the writer's back is written again, and packed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("r/a.evt", "FIRST");
  TSmartDir changed;
  compile(changed, "SECOND", true);
  EXPECT_EQ(changed.Written(), 1);
  std::string pak = m.Get("r.pak");
  EXPECT_NE(pak.find("first"), std::string::npos);
  EXPECT_EQ(pak.find("FIRST"), std::string::npos);
}

// A folder left with its index saved and found again is not read again when
// nothing was made or removed there; whatever changed meanwhile is still seen.
TEST(SmartDir, FolderLeftAndFoundAgain) {
  TMedium m;
  stdfs::create_directory(m.tmp.Native() / "m" / "a");
  const std::string a = m.File("a");
  auto& w = m.writer;
  w.WriteTextIfChanged(fsys::Join(a, "1.evt"), "one");
  w.WriteTextIfChanged(fsys::Join(a, "2.evt"), "two");
  w.SaveDirInfo();
  w.SetFolder(m.Dir());
  w.SetFolder(a);
  EXPECT_EQ(w.Count(), 2);
  w.WriteTextIfChanged(fsys::Join(a, "2.evt"), "two");
  EXPECT_EQ(w.Written(), 2);

  // Rewritten in place while the writer was away: no entry made.
  w.SetFolder(m.Dir());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("a/1.evt", "ONE");
  w.WriteTextIfChanged(fsys::Join(a, "1.evt"), "one");
  EXPECT_EQ(m.Get("a/1.evt"), "one");
  EXPECT_EQ(w.Written(), 3);
  w.SaveDirInfo();

  // Made there in another case while the writer was away.
  w.SetFolder(m.Dir());
  m.Put("a/3.EVT", "x");
  w.WriteTextIfChanged(fsys::Join(a, "3.evt"), "three");
  EXPECT_EQ(m.Get("a/3.EVT"), "three");
  EXPECT_FALSE(m.Has("a/3.evt"));
  EXPECT_EQ(w.Written(), 4);
  w.SaveDirInfo();

  // Its index rewritten while the writer was away: read again, and trusted.
  w.SetFolder(m.Dir());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("a/.nfo", m.Get("a/.nfo"));
  w.SetFolder(a);
  w.WriteTextIfChanged(fsys::Join(a, "2.evt"), "two");
  EXPECT_EQ(w.Written(), 4);
  EXPECT_EQ(w.Count(), 3);
}

// The archive holds the files as they are on the disk when it is made, also
// when something else changed or removed them after the writer wrote them.
TEST(SmartDir, PacksWhatIsOnTheDisk) {
  TMedium m;
  stdfs::create_directory(m.tmp.Native() / "m" / "r");
  const std::string r = m.File("r");
  m.writer.WriteTextIfChanged(fsys::Join(r, "a.evt"), "written");
  m.writer.WriteTextIfChanged(fsys::Join(r, "b.evt"), "kept");
  m.writer.WriteTextIfChanged(fsys::Join(r, "c.evt"), "removed");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("r/a.evt", "WRITTEN");
  stdfs::remove(m.tmp.Native() / "m" / "r" / "c.evt");
  m.writer.SetFolder(r);
  m.writer.PackDir(false);
  std::string pak = m.Get("r.pak");
  EXPECT_EQ(pak.substr(0, 4), std::string("\x02\0\0\0", 4));
  EXPECT_NE(pak.find("WRITTEN"), std::string::npos);
  EXPECT_EQ(pak.find("written"), std::string::npos);
  EXPECT_NE(pak.find("kept"), std::string::npos);
  EXPECT_EQ(pak.find("c.evt"), std::string::npos);
}

// Deferred indexes: kept in memory and read back while the run goes on,
// written once at the end with the time they were saved at.
TEST(SmartDir, DeferredIndexesAreWrittenTogetherAtTheEnd) {
  TMedium m;
  stdfs::create_directory(m.tmp.Native() / "m" / "sub");
  stdfs::create_directory(m.tmp.Native() / "gone");
  auto& w = m.writer;
  w.WriteTextIfChanged(m.File("a.dat"), "old");
  w.SaveDirInfo();
  ASSERT_TRUE(m.Has(".nfo"));

  w.DeferIndexes();
  w.WriteTextIfChanged(m.File("a.dat"), "new");
  w.WriteTextIfChanged(m.File("b.dat"), "bb");
  w.SaveDirInfo();
  EXPECT_FALSE(m.Has(".nfo"));  // the old one no longer describes the folder
  w.WriteTextIfChanged(fsys::Join(m.File("sub"), "c.dat"), "ccc");
  w.SaveDirInfo();
  w.WriteTextIfChanged(m.tmp.File("gone\\d.dat"), "d");
  w.SaveDirInfo();
  stdfs::remove_all(m.tmp.Native() / "gone");
  // Back in the folder, the kept index spares the rewrites.
  w.WriteTextIfChanged(m.File("a.dat"), "new");
  w.WriteTextIfChanged(m.File("b.dat"), "bb");
  EXPECT_EQ(w.Written(), 5);
  EXPECT_EQ(w.PendingIndexes(), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("b.dat", "BB");  // changed by other means before the end

  w.CommitIndexes();
  EXPECT_EQ(w.PendingIndexes(), 0);
  EXPECT_EQ(m.Get(".nfo"), Record("a.dat", "new") + Record("b.dat", "bb"));
  EXPECT_EQ(m.Get("sub/.nfo"), Record("c.dat", "ccc"));
  EXPECT_FALSE(stdfs::exists(m.tmp.Native() / "gone"));

  // The change made after the index was saved is newer than the index.
  TSmartDir next;
  next.WriteTextIfChanged(m.File("a.dat"), "new");
  next.WriteTextIfChanged(fsys::Join(m.File("sub"), "c.dat"), "ccc");
  EXPECT_EQ(next.Written(), 0);
  next.WriteTextIfChanged(m.File("b.dat"), "bb");
  EXPECT_EQ(next.Written(), 1);

  // Dropped indexes leave the folders without one: rewrites at most.
  TSmartDir cut;
  cut.DeferIndexes();
  cut.WriteTextIfChanged(m.File("a.dat"), "cut");
  cut.SaveDirInfo();
  cut.DropIndexes();
  EXPECT_FALSE(m.Has(".nfo"));
}

// In a run, a folder left before its index is saved keeps what was
// recorded there: an archive found in a folder without an index (as a run
// cut short leaves it) and recorded is in the index saved when the writer
// comes back, after other folders were entered and left meanwhile, also
// when an entry was made in the folder while the writer was away. Records
// of a folder made again since are gone with it, and a folder whose index
// is never saved gets none.
TEST(SmartDir, FolderLeftInARunBeforeItsIndexIsSaved) {
  struct TCase {
    const char* what;
    std::function<void(TMedium&)> whileAway;
    bool firstKept;
  };
  const TCase cases[] = {
      {"found again as left", [](TMedium&) {}, true},
      {"an entry made there meanwhile", [](TMedium& m) { m.Put("g/stray.txt", "stray"); }, true},
      {"made again meanwhile",
       [](TMedium& m) {
         stdfs::remove_all(m.tmp.Native() / "m" / "g");
         stdfs::create_directory(m.tmp.Native() / "m" / "g");
         m.Put("g/0.lzw", "another archive 0");
         m.Put("g/1.lzw", "archive 1");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMedium m;
    for (const char* dir : {"g", "r", "never"}) stdfs::create_directory(m.tmp.Native() / "m" / dir);
    m.Put("g/0.lzw", "archive 0");
    m.Put("g/1.lzw", "archive 1");
    const std::string g = m.File("g");
    auto& w = m.writer;
    w.DeferIndexes();
    w.RecordFile(fsys::Join(g, "0.lzw"));
    w.WriteTextIfChanged(fsys::Join(m.File("r"), "x.evt"), "x");
    w.WriteTextIfChanged(fsys::Join(m.File("never"), "y.evt"), "y");
    c.whileAway(m);
    w.RecordFile(fsys::Join(g, "1.lzw"));
    w.SaveDirInfo();
    w.SetFolder(m.File("r"));
    w.SaveDirInfo();
    w.CommitIndexes();
    EXPECT_EQ(m.Get("g/.nfo"), (c.firstKept ? Record("0.lzw", "archive 0") : "") + Record("1.lzw", "archive 1"));
    EXPECT_EQ(m.Get("r/.nfo"), Record("x.evt", "x"));
    EXPECT_FALSE(m.Has("never/.nfo"));
  }
}

// In a run, an archive is made on a thread of its own while the run goes
// on, and recorded in its folder once the writer comes back there; the
// indexes at the end hold every archive as it is on the disk. An archive
// that cannot be made is reported at the end, after the indexes kept so far
// are written, and leaves neither a record nor a temporary file.
TEST(SmartDir, ArchivesOfARunAreMadeAsItGoesOn) {
  TMedium m;
  for (const char* d : {"r1", "r2", "r3"}) stdfs::create_directory(m.tmp.Native() / "m" / d);
  auto& w = m.writer;
  auto route = [&](const std::string& dir, const std::string& bytes) {
    w.WriteTextIfChanged(fsys::Join(m.File(dir), "a.evt"), bytes);
    w.WriteTextIfChanged(fsys::Join(m.File(dir), "b.evt"), bytes + bytes);
    w.SaveDirInfo();
    w.PackDir(true);
  };
  w.DeferIndexes();
  route("r1", "one");
  route("r2", "two");
  w.SetFolder(m.Dir());
  ASSERT_NE(w.Find("r1.lzw"), nullptr);
  ASSERT_NE(w.Find("r2.lzw"), nullptr);
  EXPECT_EQ(w.Find("r2.lzw")->crc, TCrc::FileCrc32(m.File("r2.lzw")));
  w.CommitIndexes();
  EXPECT_EQ(m.Get(".nfo"), Record("r1.lzw", m.Get("r1.lzw")) + Record("r2.lzw", m.Get("r2.lzw")));
  EXPECT_NE(m.Get("r2.lzw").find("b.evt"), std::string::npos);

  // The next run finds them as it left them.
  TSmartDir next;
  next.DeferIndexes();
  next.WriteTextIfChanged(fsys::Join(m.File("r1"), "a.evt"), "one");
  next.WriteTextIfChanged(fsys::Join(m.File("r1"), "b.evt"), "oneone");
  next.SaveDirInfo();
  const std::string archive = m.Get("r1.lzw");
  next.PackDir(true);
  next.CommitIndexes();
  EXPECT_EQ(next.Written(), 0);
  EXPECT_EQ(m.Get("r1.lzw"), archive);

  // A folder where the archive should go: it cannot be put in place.
  stdfs::create_directory(m.tmp.Native() / "m" / "r3.lzw");
  TSmartDir failing;
  failing.DeferIndexes();
  failing.WriteTextIfChanged(fsys::Join(m.File("r3"), "a.evt"), "three");
  failing.SaveDirInfo();
  failing.PackDir(true);
  EXPECT_THROW(failing.CommitIndexes(), EMediumError);
  EXPECT_EQ(m.Get("r3/.nfo"), Record("a.evt", "three"));
  EXPECT_EQ(m.Get(".nfo"), Record("r1.lzw", m.Get("r1.lzw")) + Record("r2.lzw", m.Get("r2.lzw")));
  for (const auto& e : stdfs::directory_iterator(m.tmp.Native() / "m"))
    EXPECT_NE(e.path().filename().string().rfind(".r3.lzw.", 0), 0u) << e.path();
}

// A run that writes much has the disk work on it as it goes; the end of the
// run is as for any other.
TEST(SmartDir, LongRunIsFlushedAsItGoes) {
  TMedium m;
  auto& w = m.writer;
  w.DeferIndexes();
  const std::string block(512 * 1024, 'x');
  std::string index;
  for (int i = 0; i < 48; ++i) {  // 24 MB
    const std::string name = "f" + std::to_string(100 + i) + ".mp3";
    const std::string bytes = std::to_string(i) + block;
    w.WriteTextIfChanged(m.File(name), bytes);
    index += Record(name, bytes);
  }
  w.SaveDirInfo();
  w.CommitIndexes();
  EXPECT_EQ(m.Get(".nfo"), index);
  TSmartDir next;
  next.WriteTextIfChanged(m.File("f100.mp3"), "0" + block);
  EXPECT_EQ(next.Written(), 0);
}

namespace {

std::thread::id g_runThread;
std::atomic<bool> g_failedAside{false};

// Flushes of the file system fail on any thread but the run's.
int FailAside(int fd) {
  if (std::this_thread::get_id() == g_runThread) return ::syncfs(fd);
  g_failedAside = true;
  errno = EIO;
  return -1;
}

}  // namespace

// A flush the disk did not take while a long run went on fails the run's
// end, though the flush at the end goes through: what it covered may not
// be on the disk, and no index vouches for it.
TEST(SmartDir, AFlushThatFailedWhileTheRunWentOnIsReported) {
  TMedium m;
  auto& w = m.writer;
  g_runThread = std::this_thread::get_id();
  g_failedAside = false;
  struct TFailing {
    TFailing() { fsys::SetFlushCalls(nullptr, FailAside); }
    ~TFailing() { fsys::SetFlushCalls(nullptr, nullptr); }
  } failing;
  w.DeferIndexes();
  const std::string block(512 * 1024, 'x');
  for (int i = 0; i < 48; ++i)  // 24 MB: flushed as it goes
    w.WriteTextIfChanged(m.File("f" + std::to_string(100 + i) + ".mp3"), std::to_string(i) + block);
  w.SaveDirInfo();
  for (int wait = 0; wait < 500 && !g_failedAside; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(g_failedAside);
  try {
    w.CommitIndexes();
    ADD_FAILURE() << "no error";
  } catch (const EMediumFlushError& e) {
    EXPECT_EQ(e.Error(), EIO);
  }
  EXPECT_FALSE(stdfs::exists(m.tmp.Native() / "m" / ".nfo"));
}

// In a run the writer makes sure once that the folder it comes into is the
// one it loaded; the next run makes sure again.
TEST(SmartDir, EachRunLooksAgainAtTheFolderItIsIn) {
  TMedium m;
  auto& w = m.writer;
  w.DeferIndexes();
  w.WriteTextIfChanged(m.File("a.dat"), "a");
  w.WriteTextIfChanged(m.File("b.dat"), "b");
  w.SaveDirInfo();
  w.CommitIndexes();
  stdfs::remove_all(m.tmp.Native() / "m");
  stdfs::create_directory(m.tmp.Native() / "m");
  m.Put("b.dat", "B");  // same size, other content, made by other means
  w.DeferIndexes();
  w.WriteTextIfChanged(m.File("a.dat"), "a");
  w.WriteTextIfChanged(m.File("b.dat"), "b");
  w.SaveDirInfo();
  w.CommitIndexes();
  EXPECT_EQ(m.Get("a.dat"), "a");
  EXPECT_EQ(m.Get("b.dat"), "b");
  EXPECT_EQ(w.Written(), 4);
  EXPECT_EQ(m.Get(".nfo"), Record("a.dat", "a") + Record("b.dat", "b"));
}

// Between QueueWrites and Settle, new files are written by threads of their
// own: the records hold the times of the files as written (a change behind
// the writer's back is still found), a name written twice or deleted while
// its first write is under way ends as the last call said, and any other
// call of the writer settles first.
TEST(SmartDir, QueuedWritesOfARun) {
  TMedium m;
  auto& w = m.writer;
  w.DeferIndexes();
  w.QueueWrites();
  std::string index;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    w.WriteTextIfChanged(m.File(name), name + " bytes");
  }
  w.WriteTextIfChanged(m.File("f100.evt"), "again");  // written again before its first write is done
  w.WriteTextIfChanged(m.File("f101.evt"), "");       // deleted likewise
  w.WriteTextIfChanged(m.File("never.evt"), "");      // nothing to delete
  w.Settle();
  EXPECT_EQ(w.Written(), 101);
  EXPECT_EQ(w.Deleted(), 1);
  EXPECT_EQ(m.Get("f100.evt"), "again");
  EXPECT_FALSE(m.Has("f101.evt"));
  index += Record("f100.evt", "again");
  for (int i = 2; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    EXPECT_EQ(m.Get(name), name + " bytes");
    index += Record(name, name + " bytes");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m.Put("f150.evt", "f150.evt BYTES");  // same size, changed by other means
  w.SaveDirInfo();
  w.CommitIndexes();
  // Saved as unknown: the next compile takes the file's own CRC and so
  // writes it again.
  TSmartDir next;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    next.WriteTextIfChanged(m.File(name), i == 0 ? "again" : name + " bytes");
  }
  EXPECT_EQ(next.Written(), 2);  // f101.evt, deleted, and f150.evt
  EXPECT_EQ(m.Get("f150.evt"), "f150.evt bytes");
}

// A queued write that fails is reported by Settle naming its file; neither
// it nor a write not tried after it is recorded, and what was written is.
TEST(SmartDir, QueuedWriteThatFails) {
  TMedium m;
  auto& w = m.writer;
  stdfs::create_directory(m.tmp.Native() / "m" / "f150.evt");  // a folder stands there
  w.DeferIndexes();
  w.QueueWrites();
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    w.WriteTextIfChanged(m.File(name), name);
  }
  try {
    w.Settle();
    ADD_FAILURE() << "no error";
  } catch (const EMediumError& e) {
    EXPECT_NE(std::string(e.what()).find("f150.evt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(w.Find("f150.evt"), nullptr);
  int recorded = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    if (i == 50) continue;
    if (w.Find(name)) {
      ++recorded;
      EXPECT_EQ(m.Get(name), name);
    } else {
      EXPECT_FALSE(m.Has(name)) << name;  // not tried: nothing made
    }
  }
  EXPECT_GE(recorded, 50);
  EXPECT_EQ(w.Written(), recorded);
  w.SaveDirInfo();
  w.CommitIndexes();
  // The next compile writes what is missing, and only that.
  stdfs::remove(m.tmp.Native() / "m" / "f150.evt");
  TSmartDir next;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(100 + i) + ".evt";
    next.WriteTextIfChanged(m.File(name), name);
  }
  EXPECT_EQ(next.Written(), 100 - recorded);
}
