// The file of route records: what is written is read back; a file cut
// short or malformed is thrown away whole (every route is then compiled),
// never half read, and a record whose bytes were damaged, or that stands
// under another route's folder, is left out while the others stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "compiler/RouteRecords.h"
#include "support/TestSupport.h"

namespace {

routes::TRouteRecords Sample() {
  routes::TRouteRecords r;
  r.Key = "key";
  r.StopsDigest = "db0123";
  r.SoundList = "sounds4567";
  for (int i = 0; i < 2; ++i) {
    routes::TRouteRecord x;
    x.Folder = "C:\\out\\001\\00" + std::to_string(i);
    x.File = "C:\\work\\r" + std::to_string(i) + ".bus";
    x.FileStamp = {true, 0100644, 1234, 99, 1700000000123456789, 1700000000223456789};
    x.Record = std::string(32, static_cast<char>('a' + i));
    x.Stops = 120;
    x.Sounds.Add(".\\snd\\s10.mp3", "s10_ABCD.mp3");
    x.Sounds.Add(".\\snd\\s11.mp3", "");
    x.Sounds.Finish();
    x.SoundsFromList = i == 0;
    x.Videos.Finish();
    x.ExtSounds.push_back({"C:\\work\\ext.mp3", true, {}});
    x.Messages = {"{GUID} text", "plain"};
    x.MessagesCrc = 7;
    x.MessagesSize = 21;
    x.FontMarks = std::string("\1\0\1", 3);
    x.Archive = "00" + std::to_string(i) + ".lzw";
    x.ArchiveStamp = {true, 0100644, 5000, 100, 1, 2};
    x.Listing = "0123456789abcdef";
    r.Routes.push_back(std::move(x));
  }
  return r;
}

// A record alone, as the file holds it: two records compare by these.
std::string Alone(const routes::TRouteRecord& x) {
  routes::TRouteRecords r;
  r.Routes.push_back(x);
  return r.Bytes();
}

}  // namespace

TEST(RouteRecords, ReadBackAsWritten) {
  TTempDir tmp;
  const routes::TRouteRecords r = Sample();
  const std::string bytes = r.Bytes();
  tmp.Write("records", bytes);
  routes::TRouteRecords back = routes::TRouteRecords::Read(tmp.File("records"));
  EXPECT_EQ(back.Bytes(), bytes);
  ASSERT_EQ(back.Routes.size(), 2u);
  routes::TRouteRecord* x = back.Find("C:\\out\\001\\001");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->File, "C:\\work\\r1.bus");
  EXPECT_EQ(x->FileStamp, r.Routes[1].FileStamp);
  std::vector<std::string> names;
  x->Sounds.ForEach([&](const std::string& n) { names.push_back(n); });
  EXPECT_EQ(names, (std::vector<std::string>{".\\snd\\s10.mp3", ".\\snd\\s11.mp3"}));
  EXPECT_EQ(x->Sounds.Answers, r.Routes[1].Sounds.Answers);
  EXPECT_FALSE(x->SoundsFromList);
  EXPECT_TRUE(back.Find("C:\\out\\001\\000")->SoundsFromList);
  EXPECT_EQ(back.SoundList, "sounds4567");
  EXPECT_FALSE(back.Find("C:\\out\\001\\002"));
  EXPECT_TRUE(back.StoredAre(bytes));
  EXPECT_FALSE(back.StoredAre(bytes.substr(1)));
  std::string other = bytes;
  other[other.size() / 2] ^= 1;
  EXPECT_FALSE(back.StoredAre(other));
}

// A bit of any byte of the file flipped: every record read back is the one
// written for its folder, byte for byte (a flip inside a record drops that
// record alone, a flip elsewhere the file or nothing).
TEST(RouteRecords, NoDamagedRecordIsReadAsGood) {
  TTempDir tmp;
  const routes::TRouteRecords sample = Sample();
  const std::string bytes = sample.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int bit = static_cast<int>(i % 8);
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
    tmp.Write("records", damaged);
    routes::TRouteRecords back = routes::TRouteRecords::Read(tmp.File("records"));
    for (const auto& x : back.Routes) {
      auto same = std::find_if(sample.Routes.begin(), sample.Routes.end(),
                               [&](const routes::TRouteRecord& s) { return s.Folder == x.Folder; });
      ASSERT_TRUE(same != sample.Routes.end()) << "byte " << i << ", bit " << bit;
      EXPECT_EQ(Alone(x), Alone(*same)) << "byte " << i << ", bit " << bit;
    }
  }
}

// Damage that leaves a file well formed: the records it reaches are left
// out, the others read.
TEST(RouteRecords, RecordsThatFailTheirCheckAreLeftOut) {
  TTempDir tmp;
  const std::string bytes = Sample().Bytes();
  const std::string line0(32, 'a'), line1(32, 'b');
  const std::size_t at0 = bytes.find(line0), at1 = bytes.find(line1);
  ASSERT_NE(at0, std::string::npos);
  ASSERT_NE(at1, std::string::npos);
  const std::string folder0 = "C:\\out\\001\\000", folder1 = "C:\\out\\001\\001";
  auto swapped = [&](std::size_t a, std::size_t b, std::size_t n) {
    std::string s = bytes;
    std::swap_ranges(s.begin() + a, s.begin() + a + n, s.begin() + b);
    return s;
  };
  std::string flipped = bytes;
  flipped[at1 + 5] ^= 0x10;
  std::string older = bytes;
  older.replace(0, older.find('\n'), "RE compiled routes 3");
  struct TCase {
    const char* what;
    std::string file;
    std::vector<std::string> read;  // the folders of the records read
  } cases[] = {
      {"as written", bytes, {folder0, folder1}},
      {"a bit of a route's line flipped", flipped, {folder0}},
      {"two routes' lines swapped", swapped(at0, at1, 32), {}},
      {"two records' folders swapped", swapped(bytes.find(folder0), bytes.find(folder1), folder0.size()), {}},
      {"an older layout", older, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write("records", c.file);
    routes::TRouteRecords back = routes::TRouteRecords::Read(tmp.File("records"));
    std::vector<std::string> read;
    for (const auto& x : back.Routes) read.push_back(x.Folder);
    EXPECT_EQ(read, c.read);
  }
}

TEST(RouteRecords, DamagedFilesAreThrownAwayWhole) {
  TTempDir tmp;
  const std::string bytes = Sample().Bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    tmp.Write("records", bytes.substr(0, n));
    routes::TRouteRecords back = routes::TRouteRecords::Read(tmp.File("records"));
    EXPECT_TRUE(back.Routes.empty() && back.Key.empty()) << "cut at " << n;
  }
  // A length that claims more than the file holds, a byte too many, two
  // records of one folder.
  std::string huge = bytes;
  const std::size_t keyLength = std::string("RE compiled routes 1\n").size();
  huge[keyLength + 7] = '\x7F';
  routes::TRouteRecords twice = Sample();
  twice.Routes[1].Folder = twice.Routes[0].Folder;
  for (const std::string& damaged : {huge, bytes + "x", twice.Bytes()}) {
    tmp.Write("records", damaged);
    EXPECT_TRUE(routes::TRouteRecords::Read(tmp.File("records")).Routes.empty());
  }
}

// The listings taken ahead on threads are those of the folders asked for,
// in whatever order the compile asks; a folder not given, or asked for a
// second time, is looked at when asked; listings never asked for hold up
// nothing.
TEST(RouteRecords, ListingsTakenAheadAreThoseOfTheirFolders) {
  TTempDir tmp;
  std::vector<std::string> folders;
  for (int i = 0; i < 40; ++i) {
    std::string f = "f" + std::to_string(i);
    std::filesystem::create_directories(tmp.Native() / f);
    for (int k = 0; k <= i % 7; ++k) tmp.Write(f + "\\" + std::to_string(k), std::string(k + i, 'x'));
    folders.push_back(tmp.File(f));
  }
  std::vector<std::string> want;
  for (const auto& f : folders) want.push_back(routes::FolderDigest(f));
  ASSERT_NE(want[0], "");
  ASSERT_NE(want[0], want[1]);
  for (int threads : {0, 1, 3}) {
    SCOPED_TRACE(threads);
    routes::TListingsAhead ahead;
    ahead.Start(folders, threads);
    for (std::size_t i = 0; i < folders.size(); i += 2) EXPECT_EQ(ahead.Take(folders[i]), want[i]);
    for (std::size_t i = 1; i < folders.size(); i += 2) EXPECT_EQ(ahead.Take(folders[i]), want[i]);
    tmp.Write("f0\\new", "n");
    EXPECT_NE(ahead.Take(folders[0]), want[0]);
    tmp.Write("f1\\new", "n");
    EXPECT_EQ(ahead.Take(folders[1] + "\\"), routes::FolderDigest(folders[1]));
    std::filesystem::remove(tmp.Native() / "f0" / "new");
    std::filesystem::remove(tmp.Native() / "f1" / "new");
  }
  routes::TListingsAhead unused;
  unused.Start(folders, 2);
}
