// Format 03: a reader of the route files checks offsets, tables and CRCs;
// the events and zones of small routes worked out by hand; the three modes;
// folders emptied at each compile; the dated sound messages file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "CompilerFixture.h"
#include "compiler/CompilerKavro03.h"
#include "compiler/CompilerSoundList.h"
#include "model/BoardText.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"

namespace {

// Reads n bytes starting at offset at as a little-endian number by folding from the last byte
// down, so bytes 0x02 0x00 give 2. It throws out_of_range when the field runs past the end, which
// makes a truncated file fail the test instead of reading garbage.
std::uint32_t U(const std::string& s, std::size_t at, int n) {
  if (at + n > s.size()) throw std::out_of_range("past the end");
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// One zone entry as read back: a 17-byte zone record followed by two 16-bit fields. In these tests
// each field holds either an event index or 0xFFFF for none.
struct TZone {
  std::string zone;
  std::uint16_t first, second;
};
// One passage as parsed from a route file: the next-passage byte, the destination text, the zone
// entries, the event texts in table order, and the programs in table order.
struct TPassageData {
  int next = 0;
  std::string destination;
  std::vector<TZone> zones;
  std::vector<std::string> events;
  std::vector<std::string> programs;
};

// Reads a route file, checking every offset against where the data lies.
std::vector<TPassageData> ReadDat(const std::string& d) {
  std::vector<TPassageData> out;
  // The file starts with the passage count and a header table of 16 bytes per passage, holding
  // four 4-byte offsets: block, zones, events and programs. Passage data therefore begins at 2 +
  // 16·P, so P = 2 puts it at byte 34.
  int P = static_cast<int>(U(d, 0, 2));
  EXPECT_TRUE(P == 1 || P == 2);
  std::size_t at = 2 + 16 * static_cast<std::size_t>(P);
  for (int p = 0; p < P; ++p) {
    TPassageData pd;
    std::size_t block = U(d, 2 + 16 * p, 4), zoneAt = U(d, 6 + 16 * p, 4), eventAt = U(d, 10 + 16 * p, 4),
                progAt = U(d, 14 + 16 * p, 4);
    // Each passage block must start exactly where the previous one ended, or right after the
    // header for the first one, so there can be no gaps or overlaps.
    EXPECT_EQ(block, at);
    // The block begins with the next-passage byte and a length byte, followed by a destination
    // string of that length. The zone table must start right after that string.
    pd.next = static_cast<unsigned char>(d.at(block));
    std::size_t len = static_cast<unsigned char>(d.at(block + 1));
    pd.destination = d.substr(block + 2, len);
    EXPECT_EQ(zoneAt, block + 2 + len);
    std::size_t nz = U(d, zoneAt, 2);
    for (std::size_t i = 0; i < nz; ++i) {
      // Each zone record is 21 bytes: the 17-byte zone, then the two 16-bit fields at +17 and +19.
      std::size_t r = zoneAt + 2 + 21 * i;
      pd.zones.push_back({d.substr(r, 17), static_cast<std::uint16_t>(U(d, r + 17, 2)),
                          static_cast<std::uint16_t>(U(d, r + 19, 2))});
    }
    EXPECT_EQ(eventAt, zoneAt + 2 + 21 * nz);
    // The event table holds a count, then 6-byte entries: a 4-byte offset counted from eventAt and
    // a 2-byte length. Texts start after the table, so with ne = 4 the first offset must be 26.
    // Each later offset must equal the previous one plus its length, so texts are packed end to
    // end.
    std::size_t ne = U(d, eventAt, 2), expected = ne * 6 + 2;
    for (std::size_t i = 0; i < ne; ++i) {
      std::size_t off = U(d, eventAt + 2 + 6 * i, 4), n = U(d, eventAt + 6 + 6 * i, 2);
      EXPECT_EQ(off, expected);
      pd.events.push_back(d.substr(eventAt + off, n));
      expected += n;
    }
    // The program table must follow the last event text directly.
    EXPECT_EQ(progAt, eventAt + expected);
    std::size_t np = U(d, progAt, 2);
    // Program entries are 8 bytes each: offset, length, and a 16-bit CRC. As with events, the
    // first program starts just past the table and the programs are packed without gaps.
    expected = np * 8 + 2;
    for (std::size_t i = 0; i < np; ++i) {
      std::size_t off = U(d, progAt + 2 + 8 * i, 4), n = U(d, progAt + 6 + 8 * i, 2);
      std::uint16_t crc = static_cast<std::uint16_t>(U(d, progAt + 8 + 8 * i, 2));
      EXPECT_EQ(off, expected);
      std::string prog = d.substr(progAt + off, n);
      // The program's CRC is the one its device frame ends with.
      std::string frame = FrameWithCrc16(prog, 2);
      EXPECT_EQ(crc, U(frame, frame.size() - 2, 2));
      pd.programs.push_back(prog);
      expected += n;
    }
    // The next passage must begin right after this passage's last program.
    at = progAt + expected;
    out.push_back(pd);
  }
  // Every byte of the file must belong to some passage; trailing data fails here.
  EXPECT_EQ(at, d.size());
  return out;
}

}  // namespace

class Kavro03Test : public CompilerTest {
 protected:
  // Maps a sound path to the name the compiler gives it on the device. It drops the path's
  // two-character prefix, joins the rest to the work folder, and asks a fresh sound list for that
  // file.
  std::string Id(const std::string& soundRel) {
    TCompilerSoundList list(work, false);
    return list.DeviceName(fsys::Join(work, soundRel.substr(2)));
  }
  // Every call also runs all of ReadDat's offset checks on the named output file.
  std::vector<TPassageData> Dat(const std::string& rel) { return ReadDat(ReadOut(rel)); }
};

TEST_F(Kavro03Test, TwoStopRouteByHand) {
  std::string b = Sound("b.mp3", "BBBB");
  std::string x = Script({{0, 0, "X"}, {1, 0, "X"}, {2, 0, "X"}});
  TStopSpec alpha{"Альфа"_cp, {{{}, {}, {b}}}, x};
  TStopSpec beta{"Бета"_cp, {}, Script({{0, 0, "X"}, {1, 0, "Y"}, {2, 0, "Y"}})};
  AddRouteToGroup(0, MakeRoute("r7.bus", "7", "Тест"_cp, {alpha, beta}, {}));
  NewCompiler()->Compile(kDevice03);

  // The group file is the three-digit group number, then the group name padded with spaces to 28
  // characters, then a CR.
  EXPECT_EQ(ReadOut("KAVROSYS\\Groups.inf"), "001" + FitString("Группа 1"_cp, 28, false, ' ') + "\r");
  // The route line is the route index 000, then "7-Тест" padded to 27 characters, then two bytes.
  EXPECT_EQ(ReadOut("001\\Routes.inf"), "000" + FitString("7-Тест"_cp, 27, false, ' ') + "\x01\x02");
  auto d = Dat("001\\000.dat");
  ASSERT_EQ(d.size(), 1u);  // no backward stops
  const auto& p = d[0];
  EXPECT_EQ(p.next, 0);
  EXPECT_EQ(p.destination, "Бета"_cp);
  // Alpha runs program X throughout, while Beta switches to Y from its event 1 on. Only changes
  // add entries, which gives two programs.
  EXPECT_EQ(p.programs, (std::vector<std::string>{"X", "Y"}));
  // This header is repeated in every event text that carries a stop block.
  const std::string header = "D00" + "7 "_cp + FitString("Бета"_cp, 18, true, ' ') + "\r";
  const std::string tx = "T00000\r", ty = "T00001\r";
  // Emitted: A0 (start), A2, B1 (program changed), B2. The first completion
  // goes before the pending text.
  ASSERT_EQ(p.events.size(), 4u);
  EXPECT_EQ(p.events[0], StopTextBlock("Альфа"_cp) + header + DefaultEventTexts[2] + tx);
  EXPECT_EQ(p.events[1], tx + "P" + Id(b) + "\r" + StopTextBlock("Бета"_cp) + header + DefaultEventTexts[1]);
  EXPECT_EQ(p.events[2], ty + StopTextBlock("Бета"_cp) + header + DefaultEventTexts[2]);
  EXPECT_EQ(p.events[3], ty + DefaultEventTexts[3]);
  auto route = TRoute::CreateFromFile(fsys::Join(work, "r7.bus"), &db);
  const std::string ff(17, '\xFF');
  // The zone records are checked against those the route file itself yields for Alpha's second
  // record and both of Beta's.
  std::string a2 = route->GetBusStop(0, 0)->GetZoneRecord2();
  std::string b1 = route->GetBusStop(0, 1)->GetZoneRecord1(), b2 = route->GetBusStop(0, 1)->GetZoneRecord2();
  ASSERT_EQ(p.zones.size(), 4u);
  auto eq = [](const TZone& z, const std::string& zone, int f, int s) {
    EXPECT_EQ(z.zone, zone);
    EXPECT_EQ(z.first, f);
    EXPECT_EQ(z.second, s);
  };
  eq(p.zones[0], ff, 0xFFFF, 0);  // the first event: no zone, its own index
  // For an emitted event, the first field holds the event's index and the second holds 0xFFFF.
  eq(p.zones[1], a2, 1, 0xFFFF);
  eq(p.zones[2], b1, 2, 0xFFFF);
  eq(p.zones[3], b2, 3, 0xFFFF);
  // Mode 0 writes no texts; no calendar folder; sound messages file with no messages.
  EXPECT_EQ(ListOut("001"), (std::vector<std::string>{"000.dat", "Routes.inf"}));
  // With no sound messages the file is just these two bytes.
  EXPECT_EQ(ReadOut("KAVROSYS\\SndMsgs.dat"), std::string("\x40\x00", 2));
}

TEST_F(Kavro03Test, EveryEmittedEventHasOneEntry) {
  // No programs and no sounds anywhere: the first stop's events 0 and 2 are
  // emitted with empty pending texts; they still get their entries.
  AddRouteToGroup(0, MakeRoute("r.bus", "3", "N", {{"S1", {}, ""}, {"S2", {}, ""}, {"S3", {}, ""}},
                               {{"S3", {}, ""}, {"S1", {}, ""}}));
  NewCompiler()->Compile(kDevice03);
  auto d = Dat("001\\000.dat");
  ASSERT_EQ(d.size(), 2u);
  // Next links passage 0 to passage 1 and passage 1 back to 0.
  EXPECT_EQ(d[0].next, 1);
  EXPECT_EQ(d[1].next, 0);
  // The number of events must equal the highest index any zone names plus one. Every table entry
  // is then reachable, and no zone points past the table.
  for (const auto& p : d) {
    int maxIndex = -1;
    for (const auto& z : p.zones)
      for (int v : {z.first, z.second})
        if (v != 0xFFFF) maxIndex = std::max(maxIndex, v);
    EXPECT_EQ(static_cast<int>(p.events.size()), maxIndex + 1);
  }
  // Passage 0: S1 events 0 and 2, then S2 2, S3 2.
  ASSERT_EQ(d[0].events.size(), 4u);
  EXPECT_EQ(d[0].events[0].substr(0, 3), "D10");
  EXPECT_EQ(d[0].events[3], DefaultEventTexts[3]);
}

TEST_F(Kavro03Test, ProgramsABAGetThreeEntries) {
  auto s = [](const std::string& n, const char* prog) {
    return TStopSpec{n, {}, Script({{0, 1, prog}, {1, 1, prog}, {2, 1, prog}})};
  };
  // S3 repeats A after B. The table keeps one entry per program change, so A is stored twice
  // rather than once.
  AddRouteToGroup(0, MakeRoute("r.bus", "1", "N", {s("S1", "A"), s("S2", "B"), s("S3", "A")}, {}));
  NewCompiler()->Compile(kDevice03);
  EXPECT_EQ(Dat("001\\000.dat")[0].programs, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(Kavro03Test, ModesWriteTheirTexts) {
  AddStop("Ключевая"_cp, 55.9, 37.5, true);
  std::string r = MakeRoute("r.bus", "42", "N", {{"S1", {}, ""}, {"Ключевая"_cp, {}, ""}, {"S3", {}, ""}},
                            {{"S3", {}, ""}, {"S1", {}, ""}});
  AddRouteToGroup(0, r);
  NewCompiler()->Compile(kDevice03Texts);
  EXPECT_EQ(ListOut("001"), (std::vector<std::string>{"000.dat", "000.td0", "000.td1", "Routes.inf"}));
  EXPECT_EQ(ReadOut("001\\000.td0"),
            enc::ToUtf16LeBytes("00\n42\nS1\nS3\nS1\n*Ключевая\n*S3"_cp, true));

  NewCompiler()->Compile(kDevice03StopLists);
  // The group folder was emptied: the mode 1 texts are gone.
  EXPECT_EQ(ListOut("001"), (std::vector<std::string>{"000.0.dnf", "000.1.dnf", "000.dat", "Routes.inf"}));
  // This is passage 1's stop list in UTF-16LE: the route number, then each stop name followed by a
  // NUL and a marker, with CRLF after each line.
  EXPECT_EQ(ReadOut("001\\000.1.dnf"),
            enc::ToUtf16LeBytes("42\r\nS3" + std::string(1, '\0') + "-.\r\nS1" + std::string(1, '\0') + ".\r\n", true));
}

TEST_F(Kavro03Test, FoldersAreEmptiedButNothingOutsideIsTouched) {
  AddRouteToGroup(0, MakeRoute("r.bus", "1", "N", {{"S1", {}, ""}}, {}));
  fsys::ForceDirectories(tmp.File("elsewhere"));
  tmp.Write("elsewhere/keep.txt", "keep");
  fsys::ForceDirectories(Out("001\\sub"));
  tmp.Write("out/001/sub/old.txt", "old");
  fsys::ForceDirectories(Out("Sounds"));
  fsys::ForceDirectories(Out("KAVROSYS"));
  tmp.Write("out/Sounds/old.mp3", "old");
  tmp.Write("out/KAVROSYS/old.dat", "old");
  // A link inside the output folder points to a folder outside it. After the compile the link is
  // gone from the listing, yet keep.txt survives, so emptying must remove the link without
  // entering it.
  std::filesystem::create_directory_symlink(tmp.Native() / "elsewhere", tmp.Native() / "out" / "001" / "link");
  ASSERT_TRUE(OutExists("Sounds\\old.mp3"));
  ASSERT_TRUE(OutExists("KAVROSYS\\old.dat"));
  ASSERT_TRUE(OutExists("001\\link\\keep.txt"));
  NewCompiler()->Compile(kDevice03);
  EXPECT_EQ(ListOut("001"), (std::vector<std::string>{"000.dat", "Routes.inf"}));
  EXPECT_FALSE(fsys::PathExists(Out("001\\sub")));
  EXPECT_FALSE(OutExists("Sounds\\old.mp3"));
  EXPECT_FALSE(OutExists("KAVROSYS\\old.dat"));
  EXPECT_EQ(tmp.Read("elsewhere/keep.txt"), "keep");
}

TEST_F(Kavro03Test, SoundMessagesFileAndMLines) {
  std::string a = Sound("a.mp3", "AAAA");
  // The global messages object is replaced by one built from a config file that does not exist, so
  // only the settings below apply.
  SoundMessages = std::make_unique<TSoundMessages>(fsys::Join(work, "none.cfg"));
  SoundMessages->Skip = 3;
  SoundMessages->Event = 2;
  std::vector<TSoundMessageLine> lines(1);
  lines[0].Message = std::make_unique<TSoundMessage>();
  lines[0].Message->StartDay = 1;
  lines[0].Message->StartMonth = 3;
  lines[0].Message->EndDay = 15;
  lines[0].Message->EndMonth = 4;
  lines[0].Message->PlayList.AddFile(a);
  // This file does not exist; it must be reported as missing and left out of the message.
  lines[0].Message->PlayList.AddFile(".\\gone.mp3");
  SoundMessages->AssignFromListBox(lines);
  AddRouteToGroup(0, MakeRoute("r.bus", "1", "N", {{"S1", {}, ""}, {"S2", {}, ""}}, {}));
  auto c = NewCompiler();
  c->Compile(kDevice03);
  std::string id = Id(a);
  EXPECT_EQ(ReadOut("KAVROSYS\\SndMsgs.dat"),
            std::string("\x43\x01\x01\x03\x0F\x04\x02", 7) + static_cast<char>(id.size()) + id + std::string(1, '\0'));
  // The missing message sound is reported.
  EXPECT_EQ(c->MissingFiles(), (std::vector<std::string>{fsys::Join(work, "gone.mp3")}));
  auto d = Dat("001\\000.dat");
  ASSERT_EQ(d[0].events.size(), 3u);  // S1 0 and 2, S2 2
  // S1's event 2 opens with an M line.
  EXPECT_EQ(d[0].events[1].substr(0, 2), "M\r");
}

TEST_F(Kavro03Test, CacheModeWritesArchiveAndDataNfo) {
  // Server mode makes the compiler write a packed archive and data.nfo.
  Server = true;  // cache mode, stored archives
  AddRouteToGroup(0, MakeRoute("r.bus", "1", "N", {{"S1", {}, ""}}, {}));
  NewCompiler()->Compile(kDevice03);
  EXPECT_TRUE(OutExists("KAVROSYS.pak"));
  std::string nfo = ReadOut("data.nfo");
  // Of the 18 bytes in data.nfo, only the last two are checked here.
  ASSERT_EQ(nfo.size(), 18u);
  EXPECT_EQ(nfo[16], 1);
  EXPECT_EQ(nfo[17], 0);
}
