#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compiler/CompilerSoundList.h"
#include "compiler/CompilerVideoList.h"
#include "compiler/SmartDir.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/VideoPlayList.h"
#include "support/TestSupport.h"

namespace {

namespace stdfs = std::filesystem;

std::string CacheRecord(const std::string& name, const std::string& device, double date,
                        std::uint32_t crc) {
  std::string r(1, static_cast<char>(name.size()));
  r += name;
  r += static_cast<char>(device.size());
  r += device;
  char d[8];
  std::memcpy(d, &date, 8);
  r.append(d, 8);
  for (int i = 0; i < 4; ++i) r += static_cast<char>((crc >> (8 * i)) & 0xFF);
  return r + '\x0D';
}

// A working folder with a few sound files, one of them in a subfolder.
struct TSounds {
  TTempDir work;
  TSounds() {
    fsys::ForceDirectories(work.File("sub"));
    Put("a.mp3", "aaa");
    Put("Stop one.mp3", "stop");
    Put("sub\\Щука.mp3"_cp, "pike");
    Put("Ёж.MP3"_cp, "hedgehog");
    Put("notes.txt", "not a sound");
  }
  void Put(const std::string& name, const std::string& bytes) const { work.Write(name, bytes); }
  std::string File(const std::string& name) const { return work.File(name); }
  std::map<std::string, std::string> Ids(const TCompilerSoundList& list) const {
    std::map<std::string, std::string> ids;
    for (int i = 0; i < list.Count(); ++i) ids[list.Item(i).name] = list.Item(i).id;
    return ids;
  }
};

void Touch(const TTempDir& dir, const std::string& name, const std::string& bytes) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dir.Write(name, bytes);
}

}  // namespace

TEST(SoundList, DeviceIds) {
  TSounds s;
  TCompilerSoundList list(s.work.Path(), true);
  list.Rescan();
  std::map<std::string, std::string> expected = {
      {".\\a.mp3", "a___TQ01"},                // short name padded with "_"
      {".\\Stop one.mp3", "StopNXP0"},         // cut to four characters
      {".\\sub\\Щука.mp3"_cp, "WUKA2031"},     // transliterated, name relative to the folder
      {".\\Ёж.MP3"_cp, "EZ__7YK0"},            // the scan ignores the case of the extension
  };
  EXPECT_EQ(s.Ids(list), expected);
  EXPECT_EQ(list.DeviceName(s.File("a.mp3")), "a___TQ01.mp3");
  EXPECT_EQ(list.DeviceName(s.File("A.MP3")), "a___TQ01.mp3");  // the same file in another case
  EXPECT_EQ(list.DeviceName(s.File("gone.mp3")), "");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Item(list.IndexOf(".\\a.mp3")).crc, TCrc::Crc32Str("aaa", 0xFFFFFFFF));
}

TEST(SoundList, IdsAreUniqueWithoutRegardToCase) {
  TSounds s;
  // The cache gives another file the id that a.mp3 would get, in capitals.
  s.Put("other.mp3", "o");
  s.Put("Sounds.inf", CacheRecord(".\\other.mp3", "A___TQ01", 1.0, 1));
  TCompilerSoundList list(s.work.Path(), true);
  EXPECT_EQ(list.DeviceName(s.File("other.mp3")), "A___TQ01.mp3");  // kept from the cache
  EXPECT_EQ(list.DeviceName(s.File("a.mp3")), "a___TQ02.mp3");      // digits counted up

  // A cache that already gives two files one name (ignoring case) keeps the
  // first; the other file gets a new id.
  s.Put("Sounds.inf", CacheRecord(".\\a.mp3", "a___TQ01", 1.0, 1) +
                          CacheRecord(".\\other.mp3", "A___TQ01", 1.0, 1));
  TCompilerSoundList again(s.work.Path(), true);
  EXPECT_EQ(again.Count(), 1);
  EXPECT_EQ(again.DeviceName(s.File("other.mp3")).size(), 12u);
  EXPECT_NE(again.DeviceName(s.File("other.mp3")), "A___TQ01.mp3");
}

TEST(SoundList, CacheRoundTripAndStaleEntries) {
  TSounds s;
  {
    TCompilerSoundList list(s.work.Path(), true);
    list.Rescan();
    EXPECT_EQ(list.FilesRead(), 4);
  }
  TCompilerSoundList cached(s.work.Path(), true);
  EXPECT_EQ(cached.Count(), 4);
  cached.Rescan();
  EXPECT_EQ(cached.FilesRead(), 0);  // nothing changed, nothing read

  Touch(s.work, "a.mp3", "AAA");
  stdfs::remove(s.work.Native() / "Stop one.mp3");
  TCompilerSoundList next(s.work.Path(), true);
  EXPECT_EQ(next.Count(), 3);  // the deleted sound is dropped
  EXPECT_EQ(next.IndexOf(".\\Stop one.mp3"), -1);
  next.Rescan();
  EXPECT_EQ(next.FilesRead(), 1);
  EXPECT_EQ(next.Item(next.IndexOf(".\\a.mp3")).crc, TCrc::Crc32Str("AAA", 0xFFFFFFFF));
  EXPECT_EQ(next.Item(next.IndexOf(".\\a.mp3")).id, "a___TQ01");  // ids stay
}

// A scan that finds the files as the cache records them leaves "Sounds.inf"
// as it is (a warm compile writes nothing but "data.nfo"); one that finds a
// change writes it again.
TEST(SoundList, CacheIsWrittenOnlyWhenItChanges) {
  TSounds s;
  auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat((s.work.Native() / "Sounds.inf").c_str(), &st), 0);
    return st.st_ino;
  };
  {
    TCompilerSoundList list(s.work.Path(), true);
    list.Rescan();
  }
  const auto first = inode();
  const std::string bytes = s.work.Read("Sounds.inf");
  {
    TCompilerSoundList list(s.work.Path(), false);
    list.Load(false);
    list.Rescan();
  }
  EXPECT_EQ(inode(), first);
  Touch(s.work, "a.mp3", "AAA");
  {
    TCompilerSoundList list(s.work.Path(), false);
    list.Load(false);
    list.Rescan();
  }
  EXPECT_NE(inode(), first);
  EXPECT_NE(s.work.Read("Sounds.inf"), bytes);
}

// The list's ids and the "Sounds.inf" it saves after loading the given
// cache (looking at each record's file or taking them on trust) and a scan.
static std::pair<std::map<std::string, std::string>, std::string> LoadCacheAndScan(
    TSounds& s, const std::string& cache, bool checkFiles) {
  s.Put("Sounds.inf", cache);
  TCompilerSoundList list(s.work.Path(), false);
  list.Load(checkFiles);
  list.Rescan();
  return std::make_pair(s.Ids(list), s.work.Read("Sounds.inf"));
}

// A compile takes the cache's records on trust until its scan: the list and
// "Sounds.inf" come out as from the load that looks at each record's file.
// A record of a file that is gone is dropped, and the id it held goes to a
// new file that would take it.
TEST(SoundList, RecordsTakenOnTrustUntilTheScan) {
  TSounds s;
  s.Put("kept.mp3", "k");
  const std::string cache = CacheRecord(".\\gone.mp3", "a___TQ01", 1.0, 1) +
                            CacheRecord(".\\kept.mp3", "kept0000", 1.0, 1) +
                            CacheRecord(".\\x\\gone2.mp3", "StopNXP0", 1.0, 1);
  auto checked = LoadCacheAndScan(s, cache, true);
  EXPECT_EQ(LoadCacheAndScan(s, cache, false), checked);
  std::map<std::string, std::string> expected = {
      {".\\a.mp3", "a___TQ01"},      {".\\kept.mp3", "kept0000"}, {".\\Stop one.mp3", "StopNXP0"},
      {".\\sub\\Щука.mp3"_cp, "WUKA2031"}, {".\\Ёж.MP3"_cp, "EZ__7YK0"},
  };
  EXPECT_EQ(checked.first, expected);
}

// Records that claim one device name (in another case) are not taken on
// trust: the list comes out as from the load that looks at each record, one
// of them named anew.
TEST(SoundList, RecordsClaimingOneDeviceNameAreNotTakenOnTrust) {
  TSounds s;
  s.Put("kept.mp3", "k");
  const std::string cache =
      CacheRecord(".\\a.mp3", "a___TQ01", 1.0, 1) + CacheRecord(".\\kept.mp3", "A___tq01", 1.0, 1);
  auto checked = LoadCacheAndScan(s, cache, true);
  EXPECT_EQ(LoadCacheAndScan(s, cache, false), checked);
  std::set<std::string> upper;
  for (const auto& [name, id] : checked.first) EXPECT_TRUE(upper.insert(UpperCaseAscii(id)).second) << id;
  EXPECT_EQ(checked.first.at(".\\a.mp3"), "a___TQ01");
}

TEST(SoundList, BrokenCacheIsThrownAway) {
  std::string good = CacheRecord(".\\a.mp3", "a___TQ01", 1.0, 1);
  struct Case {
    const char* what;
    std::string cache;
    int count;
  } cases[] = {
      {"good", good, 1},
      {"truncated", good.substr(0, good.size() - 2), 0},
      {"bad separator", good.substr(0, good.size() - 1) + "\n", 0},
      {"id leaving its folder", CacheRecord(".\\a.mp3", "..\\..\\x", 1.0, 1), 0},
      {"id with a dot", CacheRecord(".\\a.mp3", "a.b", 1.0, 1), 0},
      {"empty id", CacheRecord(".\\a.mp3", "", 1.0, 1), 0},
      {"one name twice", good + CacheRecord(".\\a.mp3", "zzzz0000", 1.0, 1), 0},
      {"unsorted", CacheRecord(".\\b.mp3", "b___LU01", 1.0, 1) + good, 2},
  };
  for (const auto& c : cases) {
    TSounds s;
    s.Put("b.mp3", "b");
    s.Put("Sounds.inf", c.cache);
    TCompilerSoundList list(s.work.Path(), true);
    EXPECT_EQ(list.Count(), c.count) << c.what;
    if (c.count == 2) {
      EXPECT_EQ(list.IndexOf(".\\a.mp3"), 0);
      EXPECT_EQ(list.IndexOf(".\\b.mp3"), 1);
    }
  }
}

TEST(SoundList, CopyToTheMedium) {
  TSounds s;
  TTempDir medium;
  fsys::ForceDirectories(medium.File("Sounds"));
  TSmartDir writer;
  std::vector<int> progress;
  TCompilerSoundList list(s.work.Path(), true);
  list.Writer = &writer;
  list.Rescan();
  list.OnProgress = [&](int p) { progress.push_back(p); };
  list.CopyTo(medium.File("Sounds"));
  EXPECT_EQ(writer.Written(), 4);
  EXPECT_EQ(medium.Read("Sounds/WUKA2031.mp3"), "pike");
  EXPECT_EQ(progress, (std::vector<int>{2500, 5000, 7500, 10000}));
  // Outside a compile the copy is a run of its own, ended with its index.
  EXPECT_NE(medium.Read("Sounds/.nfo"), "");
  EXPECT_FALSE(writer.Deferring());
  EXPECT_EQ(writer.PendingIndexes(), 0);

  // Not in cache mode: only what the compile asks for, copied again only
  // when changed.
  TCompilerSoundList asked(s.work.Path(), false);
  asked.Writer = &writer;
  EXPECT_EQ(asked.DeviceName(s.File("a.mp3")), "a___TQ01.mp3");
  asked.CopyTo(medium.File("Sounds"));
  EXPECT_EQ(writer.Written(), 4);
  EXPECT_EQ(asked.FilesRead(), 1);

  // In a compile's run the copy leaves the index to the end of the run.
  s.Put("new.mp3", "new");
  list.Rescan();
  writer.DeferIndexes();
  list.CopyTo(medium.File("Sounds"));
  EXPECT_TRUE(writer.Deferring());
  EXPECT_EQ(writer.PendingIndexes(), 1);
  writer.CommitIndexes();
  EXPECT_EQ(writer.Written(), 5);
  EXPECT_NE(medium.Read("Sounds/.nfo").find("new_"), std::string::npos);
}

// In a compile a new or changed sound is read once, by its copy: the scan
// leaves "Sounds.inf" as it was (its records still hold if the compile
// stops there), and the copy saves the records a reading scan would make.
// A sound changed between the scan and the copy is recorded with the
// scan's date, so the next scan reads it again.
TEST(SoundList, CrcTakenFromTheCopy) {
  TSounds s;
  TTempDir medium;
  fsys::ForceDirectories(medium.File("Sounds"));
  TSmartDir writer;
  auto copied = [&](bool copy) {
    TCompilerSoundList list(s.work.Path(), false);
    list.Writer = &writer;
    list.Load(false);
    list.Rescan(true);
    EXPECT_EQ(list.FilesRead(), 0);
    if (copy) list.CopyTo(medium.File("Sounds"));
    return list.FilesRead();
  };
  EXPECT_EQ(copied(false), 0);
  EXPECT_FALSE(fsys::FileExists(s.File("Sounds.inf")));
  EXPECT_EQ(copied(true), 4);
  EXPECT_EQ(writer.Written(), 4);
  EXPECT_EQ(medium.Read("Sounds/WUKA2031.mp3"), "pike");
  const std::string fromCopy = s.work.Read("Sounds.inf");
  stdfs::remove(s.work.Native() / "Sounds.inf");
  {
    TCompilerSoundList reading(s.work.Path(), true);
    reading.Rescan();
    EXPECT_EQ(reading.FilesRead(), 4);
  }
  EXPECT_EQ(s.work.Read("Sounds.inf"), fromCopy);

  // Stopped after the scan: the records of the last copy stay.
  Touch(s.work, "a.mp3", "AAA");
  EXPECT_EQ(copied(false), 0);
  EXPECT_EQ(s.work.Read("Sounds.inf"), fromCopy);

  // Changed again after the scan, before the copy.
  {
    TCompilerSoundList list(s.work.Path(), false);
    list.Writer = &writer;
    list.Load(false);
    list.Rescan(true);
    Touch(s.work, "a.mp3", "BBBB");
    list.CopyTo(medium.File("Sounds"));
    EXPECT_EQ(list.FilesRead(), 1);
  }
  EXPECT_EQ(medium.Read("Sounds/a___TQ01.mp3"), "BBBB");
  TCompilerSoundList next(s.work.Path(), false);
  next.Load(false);
  next.Rescan();
  EXPECT_EQ(next.FilesRead(), 1);
  EXPECT_EQ(next.Item(next.IndexOf(".\\a.mp3")).crc, TCrc::Crc32Str("BBBB", 0xFFFFFFFF));
}

TEST(VideoList, DeviceNames) {
  TTempDir video;
  fsys::ForceDirectories(video.File("sub"));
  video.Write("Центр.avi"_cp, "v1");
  video.Write("clip.a;b", "v2");
  video.Write("old.nfo", "index");
  video.Write("CAPS.NFO", "listed");
  video.Write("sub\\deep.avi", "v3");
  TCompilerVideoList list(video.Path(), true);
  list.Rescan();
  std::map<std::string, std::string> names;
  for (int i = 0; i < list.Count(); ++i) names[list.Item(i).name] = list.Item(i).id;
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names[".\\Центр.avi"_cp], "CENTR_E9D0.avi");
  EXPECT_EQ(names[".\\clip.a;b"], "clip_V880.a_b");  // the extension is made safe too
  EXPECT_EQ(names.count(".\\old.nfo"), 0u);
  EXPECT_EQ(names.count(".\\Video.nfo"), 0u);
  EXPECT_EQ(names.count(".\\CAPS.NFO"), 1u);
  EXPECT_EQ(names.count(".\\sub\\deep.avi"), 0u);  // subfolders are not scanned

  // A playlist naming a file of a subfolder adds it, after the cache was written.
  std::string deep = list.GetDeviceName(video.File("sub\\deep.avi"));
  EXPECT_EQ(deep.substr(0, 5), "deep_");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetDeviceName(video.File("missing.avi")), "");
  TCompilerVideoList cached(video.Path(), true);
  EXPECT_EQ(cached.Count(), 3);
  EXPECT_EQ(cached.GetDeviceName(video.File("Центр.avi"_cp)), "CENTR_E9D0.avi");
}

TEST(VideoList, NamesAreUniqueWithoutRegardToCase) {
  TTempDir video;
  video.Write("Центр.avi"_cp, "v1");
  video.Write("other.avi", "v2");
  video.Write("Video.nfo", CacheRecord(".\\other.avi", "centr_E9D0.AVI", 1.0, 1));
  TCompilerVideoList list(video.Path(), true);
  list.Rescan();
  EXPECT_EQ(list.GetDeviceName(video.File("other.avi")), "centr_E9D0.AVI");
  EXPECT_EQ(list.GetDeviceName(video.File("Центр.avi"_cp)), "CENTR_E9D1.avi");
  // A cache whose device name would leave the folder is not used.
  video.Write("Video.nfo", CacheRecord(".\\other.avi", "..\\x.avi", 1.0, 1));
  TCompilerVideoList broken(video.Path(), true);
  EXPECT_EQ(broken.Count(), 0);
}

TEST(VideoList, CopyAndCache) {
  TTempDir video, medium;
  fsys::ForceDirectories(medium.File("Video"));
  video.Write("a.avi", "first");
  video.Write("b.mp4", "second");
  TSmartDir writer;
  {
    TCompilerVideoList list(video.Path(), true);
    list.Writer = &writer;
    list.Rescan();
    list.CopyTo(medium.File("Video"));
    EXPECT_EQ(writer.Written(), 2);
    EXPECT_EQ(list.FilesRead(), 2);
  }
  Touch(video, "b.mp4", "changed");
  TCompilerVideoList list(video.Path(), true);
  list.Writer = &writer;
  list.Rescan();
  EXPECT_EQ(list.FilesRead(), 1);
  list.CopyTo(medium.File("Video"));
  EXPECT_EQ(writer.Written(), 3);
  EXPECT_EQ(medium.Read("Video/" + list.GetDeviceName(video.File("b.mp4"))), "changed");
}

TEST(VideoList, NamesThePlaylistsFiles) {
  TTempDir video;
  video.Write("Центр.avi"_cp, "v1");
  TCompilerVideoList list(video.Path(), true);
  list.Rescan();
  TVideoPlayList playlist;
  playlist.Add("Центр.avi!01011231(00002400:1)"_cp);
  playlist.Add("missing.avi");
  EXPECT_EQ(playlist.GetText(video.Path() + "\\", &list),
            "CENTR_E9D0.avi!01011231(00002400:1)\r\n\r\n");
}
