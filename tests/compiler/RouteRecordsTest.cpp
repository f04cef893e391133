// The file of route records: what is written is read back, and a file cut
// short or damaged anywhere is thrown away whole (every route is then
// compiled), never half read.
#include <gtest/gtest.h>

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
