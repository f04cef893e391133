// The colour format: records, event files, zone tables and board program
// files worked out by hand from small routes; the files a compile no longer
// produces; the output folder refusals; the missing-files report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "CompilerFixture.h"
#include "boards/MyFont.h"
#include "compiler/CodeTable.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/SmartDir.h"
#include "model/BoardText.h"
#include "model/Calendar.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

namespace {

// Builds n zero bytes, the padding that the expected records below end with or put between their
// fields.
std::string Z(int n) { return std::string(static_cast<std::size_t>(n), '\0'); }
// Seventeen 0xFF bytes: the zone field that the first record of a passage's .dir file carries.
std::string Ff17() { return std::string(17, '\xFF'); }
// Gives the UTF-16LE bytes of a cp1251 string, the form the .dnf files are compared in.
std::string Wide(const std::string& cp1251) { return enc::ToUtf16LeBytes(cp1251, true); }

}  // namespace

// Adds two helpers to the shared compiler fixture, so that expected bytes can be built from the
// same sound names and program frames the compiler uses.
class ColourTest : public CompilerTest {
 protected:
  // Opens a sound list over the working folder without cache mode and asks it for the device name
  // of the file. The first two characters of the relative name (the ".\\" prefix) are dropped
  // before it is joined to the folder.
  std::string Id(const std::string& soundRel) {
    TCompilerSoundList list(work, false);
    return list.DeviceName(fsys::Join(work, soundRel.substr(2)));
  }
  // A frame is a header of the given length, then the payload, then a two-byte CRC. Taking the
  // last two bytes gives the CRC that event files repeat after a program file's name.
  std::string Crc2(const std::string& program) {
    std::string f = FrameWithCrc16(program, 2);
    return f.substr(f.size() - 2);
  }
};

// Two stops share one script that has program "X" on board 0 for events 0 to 2. Every event file
// therefore refers to the single program file 00000 with X's CRC. The stops' sounds are placed so
// that event files 0001 and 0002 each play one sound.
TEST_F(ColourTest, TwoStopRouteByHand) {
  std::string a = Sound("a.mp3", "AAAA"), b = Sound("b.mp3", "BBBB"), c = Sound("c.mp3", "CCCC");
  std::string x = Script({{0, 0, "X"}, {1, 0, "X"}, {2, 0, "X"}});
  TStopSpec alpha{"Альфа"_cp, {{{a}, {}, {b}}}, x};
  TStopSpec beta{"Бета"_cp, {{{}, {c}, {}}}, x};
  AddRouteToGroup(0, MakeRoute("r7.bus", "7", "Тест"_cp, {alpha, beta}, {}));
  project.GetGroup(0)->SetName("Городские маршруты"_cp);  // longer than 16

  NewCompiler()->Compile(kDeviceColour);

  // The group name is cut to 16 characters, then followed by "\r" and 12 zero bytes.
  EXPECT_EQ(ReadOut("KAVROSYS\\Groups.inf"), "001" + "Городские маршру"_cp + "\r" + Z(12));
  // A route record is the three-digit index, the number and name joined by "-" and fitted to 20
  // characters, a blank and "\r". Then come the two sofit colour bytes (1 and 2 by default, since
  // MakeRoute is given no colours) and five zero bytes.
  EXPECT_EQ(ReadOut("001\\Routes.inf"),
            "000" + FitString("7-Тест"_cp, 20, false, ' ') + " \r\x01\x02" + Z(5));
  const std::string R = "001\\000\\";
  EXPECT_EQ(ReadOut(R + "00000"), FrameWithCrc16("X", 2));
  const std::string refs = "T00000" + Crc2("X") + "\r";
  const std::string header = "D00" + FitString("7 Бета"_cp, 20, false, ' ') + "\r";
  const std::string blockA = "D10" + FitString("Альфа"_cp, 20, true, ' ') + "\rD20" + std::string(20, ' ') + "\r";
  const std::string blockB = "D10" + FitString("Бета"_cp, 20, true, ' ') + "\rD20" + std::string(20, ' ') + "\r";
  // The first completion puts the text before the pending content.
  EXPECT_EQ(ReadOut(R + "0000.evt"), blockA + header + DefaultEventTexts[2] + refs + "W\r");
  EXPECT_EQ(ReadOut(R + "0001.evt"),
            refs + "P" + Id(b) + "\r" + blockB + header + DefaultEventTexts[1] + "W\r");
  EXPECT_EQ(ReadOut(R + "0002.evt"),
            refs + "P" + Id(c) + "\r" + blockB + header + DefaultEventTexts[2] + "W\r");
  EXPECT_EQ(ReadOut(R + "0003.evt"), refs + DefaultEventTexts[3] + "W\r");
  EXPECT_FALSE(OutExists(R + "0004.evt"));

  auto route = TRoute::CreateFromFile(fsys::Join(work, "r7.bus"), &db);
  std::string zA2 = route->GetBusStop(0, 0)->GetZoneRecord2();
  std::string zB1 = route->GetBusStop(0, 1)->GetZoneRecord1();
  std::string zB2 = route->GetBusStop(0, 1)->GetZoneRecord2();
  ASSERT_NE(zA2, Ff17());
  auto rec = [](const std::string& z, const std::string& first, const std::string& second) {
    return z + Z(1) + first + Z(1) + second + Z(5);
  };
  // Each .dir record is 32 bytes: a 17-byte zone, a zero byte, a 4-character event, a zero byte, a
  // second 4-character event and five zero bytes. "----" marks an absent event. The first record
  // is the all-0xFF zone leading to 0000. After it come the zones of stop A's departure and stop
  // B's arrival and departure.
  EXPECT_EQ(ReadOut(R + "0.dir"), rec(Ff17(), "----", "0000") + rec(zA2, "0001", "----") +
                                      rec(zB1, "0002", "----") + rec(zB2, "0003", "----"));
  // Each stop name is followed by a zero byte and "-.", under a first line holding the route
  // number.
  EXPECT_EQ(ReadOut(R + "0.dnf"), Wide("7\r\n" + "Альфа"_cp + Z(1) + "-.\r\n" + "Бета"_cp + Z(1) + "-.\r\n"));
  // The .di3 is framed like a program file. It gives each stop three tab-separated names and the
  // events it owns: Альфа owns 0000 and 0001, Бета owns 0002 and 0003.
  EXPECT_EQ(ReadOut(R + "0.di3"),
            FrameWithCrc16("7\r\n" + "Альфа\tАльфа-2\tАльфа-3\t0000;0001;\r\n"_cp +
                               "Бета\tБета-2\tБета-3\t0002;0003;\r\n"_cp,
                           2));
  // A Dir.inf passage record is 32 bytes. Its 4-character field starts at offset 25 (1 + 2 + 20 +
  // 1 + 1). Here it is "0030": the last digit gives next passage 0, since there is only one
  // passage.
  EXPECT_EQ(ReadOut(R + "Dir.inf"), "0" + Z(2) + FitString("Бета"_cp, 20, false, ' ') + " \r0030" + Z(3));
  // The first stop's departure sound never reaches an event file (it is
  // still listed, so it is copied with the others).
  EXPECT_EQ(ReadOut(R + "0000.evt").find("P" + Id(a)), std::string::npos);
  // The sound folder holds its index ".nfo" and the device names of all three listed sounds, a
  // included.
  EXPECT_EQ(ListOut("Sounds"), (std::vector<std::string>{".nfo", Id(a), Id(b), Id(c)}));
  EXPECT_EQ(ReadOut("Sounds\\" + Id(c)), "CCCC");
  // Not in cache mode: no archives, no data.nfo.
  EXPECT_FALSE(OutExists("001\\000.lzw"));
  EXPECT_FALSE(OutExists("data.nfo"));
  // The fixture's scripts object counts calls. One compile resets it once and writes its list of
  // unused fonts once.
  EXPECT_EQ(scripts.resets, 1);
  EXPECT_EQ(scripts.unusedWritten, 1);
}

TEST_F(ColourTest, SystemFolderFiles) {
  ::Setup->BrightnessTab.Light[0] = 7;
  AddRouteToGroup(0, MakeRoute("r1.bus", "1", "A", {{"S1", {}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  std::string fonts = ReadOut("KAVROSYS\\Fonts.dat");
  EXPECT_EQ(fonts, FrameWithCrc16(CodeTableEncode(scripts.fontsBlock), 3));
  // Stripping the 3-byte header and 2-byte CRC (size - 5) and decoding gives back the fonts block.
  // This shows the frame holds the code-table form.
  EXPECT_EQ(CodeTableDecode(fonts.substr(3, fonts.size() - 5)), scripts.fontsBlock);
  auto bright = ::Setup->BrightnessTab.GetBytes();
  EXPECT_EQ(ReadOut("KAVROSYS\\Brigh.dat"), FrameWithCrc16(std::string(bright.begin(), bright.end()), 2));
  // 52 bytes: the 2-byte header, a 48-byte brightness table and the CRC.
  EXPECT_EQ(ReadOut("KAVROSYS\\Brigh.dat").size(), 2u + 48 + 2);
}

// The backward passage has one stop, S3. It gets event file 1000 (passage digit, then event
// number) and no 1001, and its event holds only the default text for event 3.
TEST_F(ColourTest, OneStopNoProgramsNoSoundsInBackwardPassage) {
  AddRouteToGroup(0, MakeRoute("r1.bus", "12", "Круг"_cp, {{"S1", {}, ""}, {"S2", {}, ""}}, {{"S3", {}, ""}}));
  NewCompiler()->Compile(kDeviceColour);
  const std::string R = "001\\000\\";
  EXPECT_EQ(ReadOut(R + "1000.evt"), DefaultEventTexts[3] + "W\r");
  EXPECT_FALSE(OutExists(R + "1001.evt"));
  auto route = TRoute::CreateFromFile(fsys::Join(work, "r1.bus"), &db);
  // The single record of passage 1 starts from the stop's second zone record and leads to event
  // 1000.
  EXPECT_EQ(ReadOut(R + "1.dir"), route->GetBusStop(1, 0)->GetZoneRecord2() + Z(1) + "1000" + Z(1) + "----" + Z(5));
  std::string dir = ReadOut(R + "Dir.inf");
  // Two passages give two 32-byte records.
  ASSERT_EQ(dir.size(), 64u);
  EXPECT_EQ(dir.substr(25, 4), "0011");  // passage 0: events 0000, 0001, next passage 1
  EXPECT_EQ(dir.substr(32 + 25, 4), "0000");  // passage 1: one event, next 0
  // Passage 0 without programs: 0000.evt (S1 at the stop) completed by S2's event 2.
  EXPECT_EQ(ReadOut(R + "0000.evt"), StopTextBlock("S2") + "D00" + FitString("12 S2", 20, false, ' ') + "\r" +
                                         DefaultEventTexts[2] + "W\r");
}

// The three stops carry programs A, B, A on board 1. Files 01000, 01001 and 01002 are written, one
// per program, even though the third repeats the first.
TEST_F(ColourTest, ProgramsABAGetThreeFilesAndHeaderIsCut) {
  auto s = [](const std::string& n, const char* prog) {
    return TStopSpec{n, {}, Script({{0, 1, prog}, {1, 1, prog}, {2, 1, prog}})};
  };
  AddRouteToGroup(0, MakeRoute("r.bus", "123", "N", {s("S1", "A"), s("S2", "B"), s("Остановочный пункт 3"_cp, "A")}, {}));
  NewCompiler()->Compile(kDeviceColour);
  const std::string R = "001\\000\\";
  EXPECT_EQ(ReadOut(R + "01000"), FrameWithCrc16("A", 2));
  EXPECT_EQ(ReadOut(R + "01001"), FrameWithCrc16("B", 2));
  EXPECT_EQ(ReadOut(R + "01002"), FrameWithCrc16("A", 2));
  EXPECT_FALSE(OutExists(R + "01003"));
  // Header: number, blank, destination of 20 characters, cut to 20.
  std::string evt = ReadOut(R + "0000.evt");
  // "123 " plus the 20-character name is 24 characters. Cut to 20, it leaves 16 characters of the
  // name.
  EXPECT_NE(evt.find("D00" + ("123 Остановочный пун"_cp) + "\r"), std::string::npos);
  // Event 0 of S2 is emitted because board 1 changed to B.
  EXPECT_EQ(ReadOut(R + "0002.evt").substr(0, 7), "T01001" + Crc2("B").substr(0, 1));
}

TEST_F(ColourTest, StaleScriptsStopTheCompile) {
  // The first stop has no programs, the second has one for board 2.
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {}, Script({{2, 2, "Q"}})}}, {}));
  // FAIL runs only when Compile returns, so reaching the catch is the proof that the route was
  // refused.
  try {
    NewCompiler()->Compile(kDeviceColour);
    FAIL() << "no error";
  } catch (const ECompileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Маршрут 5 содержит ошибки, перегенерируйте сценарии табло."_cp);
  }
}

TEST_F(ColourTest, SofitColoursAndBadColour) {
  UseSofits = 2;
  // The last two MakeRoute arguments are the sofit colours, 1 and 2.
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}, 1, 2));
  NewCompiler()->Compile(kDeviceColour);
  // Offset 25 of the route record lies after the index, the 20-character name, the blank and "\r".
  // Colours 1 and 2 come out as bytes 0x02 and 0x08.
  EXPECT_EQ(ReadOut("001\\Routes.inf").substr(25, 2), std::string("\x02\x08", 2));

  // Colour 8 makes the whole compile throw, and the message names the route by its number.
  AddRouteToGroup(0, MakeRoute("r9.bus", "9", "Bad", {{"S1", {}, ""}}, {}, 8, 0));
  try {
    NewCompiler()->Compile(kDeviceColour);
    FAIL() << "no error";
  } catch (const ECompileError& e) {
    EXPECT_NE(std::string(e.what()).find("Маршрут 9"_cp), std::string::npos);
  }
}

TEST_F(ColourTest, FilesNoLongerProducedAreDeleted) {
  // The script places program P on board 3 for event 0, so each stop's event 0 refers to file
  // 03000.
  std::string x = Script({{0, 3, "P"}});
  tmp.Write("prog/info.isp", "info");
  ::Setup->StopScriptFile = fsys::Join(work, "stop.prg");
  // The STOP script has programs for boards 1 and 4. They become KAVROSYS\1.dat and 4.dat.
  tmp.Write("work/stop.prg", Script({{0, 1, "S"}, {0, 4, "T"}}));
  UseStopScript = true;
  std::string route = MakeRoute("r.bus", "5", "N", {{"S1", {}, x}, {"S2", {}, x}, {"S3", {}, x}}, {});
  AddRouteToGroup(0, route);
  NewCompiler()->Compile(kDeviceColour);
  const std::string R = "001\\000\\";
  EXPECT_TRUE(OutExists(R + "0003.evt"));
  EXPECT_TRUE(OutExists("KAVROSYS\\Info.isp"));
  EXPECT_EQ(ReadOut("KAVROSYS\\1.dat"), FrameWithCrc16("S", 2));
  EXPECT_TRUE(OutExists("KAVROSYS\\4.dat"));
  // A file that no compile produced is placed in the route folder. The listing after the second
  // compile shows it removed too.
  tmp.Write("out/001/000/stray.txt", "old");

  // Shorter route, no info.isp, board 4 without a program.
  MakeRoute("r.bus", "5", "N", {{"S1", {}, x}}, {});
  fsys::DeleteFile(fsys::Join(prog, "info.isp"));
  tmp.Write("work/stop.prg", Script({{0, 1, "S"}}));
  NewCompiler()->Compile(kDeviceColour);
  // One stop leaves event files 0000 and 0001 and the single board-3 program. The earlier 0002 and
  // 0003 files are gone, and so is stray.txt.
  EXPECT_EQ(ListOut("001\\000"), (std::vector<std::string>{"0.di3", "0.dir", "0.dnf", "0000.evt", "0001.evt", "03000", "Dir.inf"}));
  EXPECT_FALSE(OutExists("KAVROSYS\\Info.isp"));
  EXPECT_TRUE(OutExists("KAVROSYS\\1.dat"));
  EXPECT_FALSE(OutExists("KAVROSYS\\4.dat"));
}

TEST_F(ColourTest, CalendarDaysNoLongerScheduledAreDeleted) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  TCalendar cal;
  TPlayList day;
  day.AddFile(fsys::Join(work, "a.mp3"));
  day.AddFile(fsys::Join(work, "gone.mp3"));
  // SetDay takes month then day. The folder names below are day then month: 3/1 becomes "0103" and
  // 12/25 becomes "2512".
  cal.SetDay(3, 1, &day);
  cal.SetDay(12, 25, &day);
  auto c = NewCompiler();
  c->Calendar = &cal;
  c->Compile(kDeviceColour);
  EXPECT_EQ(ListOut("Calendar"), (std::vector<std::string>{"0103", "2512"}));
  // The day's file holds the bytes of a.mp3, the day's one existing sound.
  EXPECT_EQ(ReadOut("Calendar\\0103"), "AAAA");
  // The sound missing from the day is reported.
  EXPECT_EQ(c->MissingFiles(), (std::vector<std::string>{fsys::Join(work, "gone.mp3")}));

  // Clearing 25 December removes its file at the next compile. A compile with no calendar at all
  // leaves the folder empty.
  cal.SetDay(12, 25, nullptr);
  c = NewCompiler();
  c->Calendar = &cal;
  c->Compile(kDeviceColour);
  EXPECT_EQ(ListOut("Calendar"), (std::vector<std::string>{"0103"}));
  c = NewCompiler();
  c->Compile(kDeviceColour);
  EXPECT_TRUE(ListOut("Calendar").empty());
}

TEST_F(ColourTest, CalendarLinesFollowTheSkipCount) {
  ::Setup->CalendarSkip = 1;
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {}, ""}, {"S3", {}, ""}, {"S4", {}, ""}}, {}));
  TCalendar cal;
  cal.Event = 2;
  TPlayList day;
  day.AddFile(Sound("d.mp3"));
  cal.SetDay(1, 1, &day);
  auto c = NewCompiler();
  c->Calendar = &cal;
  c->Compile(kDeviceColour);
  // Counter starts at 100: S1 plays (counter 0), S2 skips (1), S3 plays, S4 skips.
  auto hasS = [&](const std::string& f) { return ReadOut("001\\000\\" + f).substr(0, 2) == "S\r" ||
                                                 ReadOut("001\\000\\" + f).find("\rS\r") != std::string::npos; };
  EXPECT_TRUE(hasS("0000.evt"));
  EXPECT_FALSE(hasS("0001.evt"));
  EXPECT_TRUE(hasS("0002.evt"));
  EXPECT_FALSE(hasS("0003.evt"));
}

TEST_F(ColourTest, CacheModeSecondCompileCopiesNothing) {
  // Display use switches on cache mode, in which archives and data.nfo are written.
  UseDisplay = true;  // cache mode (and messages)
  std::string a = Sound("a.mp3", "AAAA"), b = Sound("b.mp3", "BBBB");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {{{}, {}, {a, b}}}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_TRUE(OutExists("001\\000.lzw"));
  EXPECT_TRUE(OutExists("KAVROSYS.lzw"));
  std::string nfo = ReadOut("data.nfo");
  // data.nfo is 18 bytes. Byte 16 counts groups and byte 17 is the calendar flag.
  ASSERT_EQ(nfo.size(), 18u);
  EXPECT_EQ(nfo[16], 1);  // one group
  EXPECT_EQ(nfo[17], 0);  // no calendar
  EXPECT_EQ(ListOut("Sounds").size(), 3u);  // two sounds and the index

  // The modification times of every file of the tree, by path.
  auto times = [&] {
    std::map<std::string, std::filesystem::file_time_type> t;
    for (const auto& e : std::filesystem::recursive_directory_iterator(fsys::NativePath(out)))
      if (e.is_regular_file()) t[e.path().string()] = e.last_write_time();
    return t;
  };
  auto changed = [](const auto& before, const auto& after) {
    std::vector<std::string> names;
    for (const auto& [path, time] : after)
      if (!before.count(path) || before.at(path) != time)
        names.push_back(std::filesystem::path(path).filename().string());
    return names;
  };
  TSmartDir& w = GlobalSmartDir();
  long long before = w.Written();
  auto first = times();
  // The pause lets a rewritten file show a write time different from the recorded one.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  NewCompiler()->Compile(kDeviceColour);
  // Nothing changed: no file is written again, the system folder's neither
  // (it keeps no index of its own: its files and archive are found with the
  // bytes wanted); only "data.nfo" carries the time of the compile.
  std::vector<std::string> again = changed(first, times());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, (std::vector<std::string>{"data.nfo"}));
  // The writer's counter bounds how many writes the warm compile made, on top of the unchanged
  // times.
  EXPECT_LE(w.Written() - before, 6);

  // One changed sound is the only sound copied again.
  tmp.Write("work/b.mp3", "BBBB2");
  // The source time is pushed five seconds ahead, so the scan sees the change even where file
  // times are coarse.
  std::filesystem::last_write_time(fsys::NativePath(fsys::Join(work, "b.mp3")),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  auto second = times();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  before = w.Written();
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_EQ(ReadOut("Sounds\\" + Id(b)), "BBBB2");
  std::vector<std::string> sounds;
  for (const auto& name : changed(second, times()))
    if (name.find(".mp3") != std::string::npos) sounds.push_back(name);
  EXPECT_EQ(sounds, std::vector<std::string>{Id(b)});
  // One more write than the warm compile is allowed: the changed sound.
  EXPECT_LE(w.Written() - before, 7);
}

TEST_F(ColourTest, OutputFolderRefusals) {
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  tmp.Write("prog/missingFiles.txt", "keep");
  fsys::ForceDirectories(fsys::Join(work, "out"));
  // Each case is an output folder the compiler must refuse. "why" labels the case in failure
  // traces.
  struct TCase {
    std::string output;
    const char* why;
  } cases[] = {
      {work, "the working folder"},
      {tmp.Path(), "holds the working folder"},
      {fsys::Join(work, "out"), "inside the sound folder"},
      {prog, "the program folder"},
      {::Setup->VideoDir, "the video folder"},
      {"", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto comp = NewCompiler(c.output);
    // The compiler is built directly so that its output folder really is empty.
    if (c.output.empty()) comp = std::make_unique<TCompiler>(work, &project, "");
    comp->ProgramDir = prog;
    // The window asks the same before the compile, when the folder is chosen.
    const std::string refusal = OutputFolderRefusal(*::Setup, c.output, work, prog);
    EXPECT_FALSE(refusal.empty());
    try {
      comp->Compile(kDeviceColour);
      ADD_FAILURE() << "not refused";
    } catch (const ECompileError& e) {
      // The exception text must equal the refusal the folder check gives on its own.
      EXPECT_EQ(e.what(), refusal);
    }
  }
  // The working folder's sound folder, with a trailing separator, is inside
  // the sound folder too; the output folder of the fixture is taken.
  EXPECT_NE(OutputFolderRefusal(*::Setup, fsys::Join(work, "Sounds\\"), work, prog).find(
                errtext::ShownPath(fsys::Join(work, "Sounds"))),
            std::string::npos);
  EXPECT_EQ(OutputFolderRefusal(*::Setup, out, work, prog), "");
  // No refused compile may create a KAVROSYS folder in any of these places, nor rewrite the
  // missing-files list.
  EXPECT_FALSE(fsys::DirectoryExists(fsys::Join(work, "KAVROSYS")));
  EXPECT_FALSE(fsys::DirectoryExists(fsys::Join(tmp.Path(), "KAVROSYS")));
  EXPECT_FALSE(fsys::DirectoryExists(fsys::Join(prog, "KAVROSYS")));
  EXPECT_EQ(tmp.Read("prog/missingFiles.txt"), "keep");
}

TEST_F(ColourTest, UnknownCodeWritesNothingAndEmptiesTheList) {
  tmp.Write("prog/missingFiles.txt", "old\r\n");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  // Device code 7 is not a known format. The compile writes no output, empties the missing-files
  // list and ends with a message naming the code.
  NewCompiler()->Compile(7);
  EXPECT_TRUE(ListOut("").empty());
  EXPECT_TRUE(fsys::ListDir(out).empty());
  EXPECT_EQ(tmp.Read("prog/missingFiles.txt"), "");
  ASSERT_FALSE(sink.Messages.empty());
  EXPECT_NE(sink.Messages.back().Text.find("7"), std::string::npos);
}

TEST_F(ColourTest, MissingFilesListAndMessage) {
  for (int n : {15, 16}) {
    SCOPED_TRACE(n);
    project.Clear();
    sink.Messages.clear();
    std::vector<std::string> sounds;
    // The names run from missing00.mp3 to missing15.mp3. The listed sounds do not exist, so every
    // one is reported.
    for (int i = 0; i < n; ++i) sounds.push_back(".\\missing" + IntToStrPadded(i, 2) + ".mp3");
    AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {{sounds, {}, {}}}, ""}}, {}));
    auto c = NewCompiler();
    c->Compile(kDeviceColour);
    auto missing = c->MissingFiles();
    ASSERT_EQ(missing.size(), static_cast<std::size_t>(n));
    std::string list;
    for (const auto& m : missing) list += m + "\r\n";
    // The list file holds all n paths, one per "\r\n" line, even when the message holds fewer.
    EXPECT_EQ(tmp.Read("prog/missingFiles.txt"), list);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Caption, "Ошибка"_cp);
    // A report, not a question: the compile is over whatever the answer.
    EXPECT_EQ(sink.Messages[0].Buttons, TMsgButtons::Ok);
    std::string expected = "Не найдены файлы:\r\n"_cp;
    // The list keeps the program's paths; the message shows the system's.
    for (int i = 0; i < 15; ++i) expected += errtext::ShownPath(missing[i]) + "\r\n";
    // The message shows at most 15 paths. With 16, a "..." line stands for the rest.
    if (n == 16) expected += "...\r\n";
    expected += "Остальные файлы для записи подготовлены."_cp;
    EXPECT_EQ(sink.Messages[0].Text, expected);
  }
}

// Scripts naming fonts the program's font set lacks: each such font is told
// once per compile, in both formats, listing the route files and the STOP
// script that name it (before, once per script read: one box per stop).
TEST_F(ColourTest, AMissingFontIsToldOncePerCompileWithWhereItIsNamed) {
  TScriptService service;
  service.StartDir = prog;  // its list of unused fonts goes there, not to the current folder
  // The font set holds just one 8 by 8 font named A8. Every other font a script names is missing.
  auto font = std::make_unique<TMyFont>(8, 8);
  font->SetName("A8");
  service.FontsLib.Fonts().Add(std::move(font));
  TScriptServiceScripts real(service);
  SetCompilerScripts(&real);
  // Builds a script document whose font list names the given fonts, numbered in order, with a
  // single block inside a repeating block.
  auto script = [](std::initializer_list<const char*> fonts) {
    std::string list;
    int n = 0;
    for (const char* f : fonts) list += "<Font Name=\"" + std::string(f) + "\" Number=\"" + std::to_string(n++) + "\"/>";
    return "<TabloScripts><FontsList>" + list +
           "</FontsList><Script><Element Type=\"Block\" Command=\"x\" Text=\"\" Strs=\"18\" "
           "Reapeats=\"256\"><Element Type=\"Block\" Command=\"y\" Text=\"\" Strs=\"17\" "
           "Event=\"0\"/></Element></Script></TabloScripts>";
  };
  // both names A8, X1 and X2; one names X1; fine names only A8. r3 names no missing font and must
  // not be listed.
  const std::string both = script({"A8", "X1", "X2"}), one = script({"X1"}), fine = script({"A8"});
  const std::string r1 = MakeRoute("r1.bus", "1", "N", {{"S1", {}, both}, {"S2", {}, both}, {"S3", {}, one}},
                                   {{"S3", {}, both}});
  const std::string r2 = MakeRoute("r2.bus", "2", "N", {{"S1", {}, one}, {"S2", {}, fine}}, {});
  const std::string r3 = MakeRoute("r3.bus", "3", "N", {{"S1", {}, fine}}, {});
  for (const std::string& r : {r1, r2, r3}) AddRouteToGroup(0, r);
  UseStopScript = true;
  ::Setup->StopScriptFile = fsys::Join(work, "stop.prg");
  tmp.Write("work/stop.prg", one);  // ASCII: the same bytes in either encoding
  for (int code : {kDeviceColour, kDevice03}) {
    SCOPED_TRACE(code);
    sink.Messages.clear();
    // Removing the output folder makes each device code compile from an empty folder.
    fsys::RemoveTree(out);
    NewCompiler()->Compile(code);
    std::vector<std::string> told;
    for (const auto& m : sink.Messages)
      if (m.Text.find("подключен"_cp) != std::string::npos) told.push_back(m.Text);
    const std::string head = "Не подключены шрифты: X1, X2. Сценарии, в которых они выбраны:\n"_cp;
    // The files as the user's system writes them.
    const auto shown = [](const std::string& file) { return errtext::ShownPath(file); };
    // Only the colour format lists the STOP script among the files naming X1.
    const std::string stopPrg = code == kDeviceColour ? ", " + shown(::Setup->StopScriptFile) : "";
    EXPECT_EQ(told, (std::vector<std::string>{head + "X1: " + shown(r1) + ", " + shown(r2) +
                                              stopPrg + "\nX2: " + shown(r1)}));
    // Shown paths must carry no backslash.
    EXPECT_EQ(shown(r1).find('\\'), std::string::npos);
  }
  // Puts the fixture's own scripts object back, so that later compiles use it again.
  SetCompilerScripts(&scripts);

  // Read alone, a script tells its missing fonts at once, as before.
  sink.Messages.clear();
  TBoardPrograms programs;
  service.CompileScripts(both, false, programs);
  // A single script read outside a compile gives two messages, not the one combined message a
  // compile gives.
  EXPECT_EQ(sink.Messages.size(), 2u);
}

TEST_F(ColourTest, NoGroupsGivesEmptyGroupsFile) {
  // Cache mode is on, so data.nfo exists. Its group count at byte 16 is zero.
  UseDisplay = true;
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_FALSE(OutExists("KAVROSYS\\Groups.inf"));
  EXPECT_TRUE(OutExists("KAVROSYS\\Fonts.dat"));
  EXPECT_TRUE(OutExists("KAVROSYS\\Brigh.dat"));
  EXPECT_EQ(ReadOut("data.nfo")[16], 0);
  EXPECT_FALSE(fsys::DirectoryExists(Out("Calendar")));
}

TEST(CodeTable, IsAPermutationAndDecodes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // All 256 byte values are encoded. The sorted result must equal the sorted input, so the table
  // is a permutation. It must differ from the input, so it is not the identity, and decoding must
  // restore the input.
  std::string enc = CodeTableEncode(all);
  std::string sorted = enc;
  std::sort(sorted.begin(), sorted.end());
  std::string sortedAll = all;
  std::sort(sortedAll.begin(), sortedAll.end());
  EXPECT_EQ(sorted, sortedAll);
  EXPECT_NE(enc, all);
  EXPECT_EQ(CodeTableDecode(enc), all);
}
