// The sample program folder (examples/program) compiled with the program's
// own script service and fonts, compared file by file with the trees kept in
// tests/compiler/golden/: the colour format without and with cache mode and
// format 03 in its three modes. The sounds are stand-ins of fixed bytes
// (the real ones are spoken at set-up time and differ between speech
// versions); "data.nfo", which holds the time of the compile, is compared by
// its size and group count only. RE_UPDATE_GOLDEN=1 rewrites the trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "boards/ScriptService.h"
#include "compiler/Compiler.h"
#include "compiler/SmartDir.h"
#include "model/BusStopsDB.h"
#include "model/Calendar.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadNative(e.path());
  return files;
}

// Copies the sample program folder and puts stand-in sounds where the
// speech script would put spoken ones.
void MakeSample(const fs::path& to) {
  fs::copy(SourceDir() / "examples" / "program", to, fs::copy_options::recursive);
  fs::path sounds = to / "WorkDir" / "Sounds";
  std::ifstream list(sounds / "sounds.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::string stem = line.substr(0, line.find('|'));
    if (stem.empty()) continue;
    std::ofstream(sounds / (stem + ".mp3"), std::ios::binary) << "ID3 stand-in " << stem;
  }
}

const std::string kFonts = "KAVROSYS/Fonts.dat";

struct TGoldenCase {
  const char* name;
  int code;
  bool cache;
};

}  // namespace

class GoldenTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenTest, SampleProjectCompilesToTheKeptTree) {
  const TGoldenCase& c = GetParam();
  TTempDir tmp;
  fs::path progNative = tmp.Native() / "program";
  MakeSample(progNative);
  const std::string prog = fsys::ProgramPath(progNative);
  const std::string out = tmp.File("out");
  fsys::ForceDirectories(out);

  TRecordingSink sink;
  InitOptions(prog);
  UseDisplay = c.cache;  // cache mode; no video
  UseVideo = false;
  // As at start-up with this device code in "Tablo.ini": format 03 zone
  // records carry the driving direction.
  UseCourse = c.code != kDeviceColour;
  ::Setup = std::make_unique<TSetup>(prog);
  // The dated sound messages as start-up reads them: the sample has no
  // "SoundMessages.cfg", so an empty list that plays at departures.
  InitSoundMessages();
  ASSERT_TRUE(SoundMessages);
  TBusStopsDB db(::Setup->WorkDir + "\\BusStops.db");
  auto project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
  ASSERT_TRUE(project);
  ASSERT_EQ(project->GroupCount(), 2);
  TScriptService service;
  service.StartDir = prog;
  service.LoadFonts();
  ASSERT_EQ(service.FontsLib.Count(), 12);
  TScriptServiceScripts scripts(service);
  ICompilerScripts* previous = SetCompilerScripts(&scripts);

  TCompiler compiler(::Setup->WorkDir, project.get(), out);
  compiler.StopsDB = &db;
  compiler.ProgramDir = prog;
  // The schedule as the main window attaches it when the calendar option is
  // on ("Tablo.ini" of the sample sets it; there is no "Calendar.xml", so no
  // day has sounds and the day sounds play at departures).
  TCalendar calendar;
  if (UseCalendar) {
    ASSERT_TRUE(calendar.LoadFromFile(::Setup->WorkDir + "\\Calendar.xml", ::Setup->WorkDir));
    compiler.Calendar = &calendar;
  }
  compiler.Compile(c.code);
  EXPECT_TRUE(compiler.MissingFiles().empty());
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);

  auto got = Tree(tmp.Native() / "out");
  if (c.cache) {
    ASSERT_EQ(got.count("data.nfo"), 1u);
    EXPECT_EQ(got["data.nfo"].size(), 18u);
    EXPECT_EQ(got["data.nfo"][16], 2);
    EXPECT_EQ(got["data.nfo"][17], c.code == kDeviceColour && UseCalendar ? 1 : 0);
    got.erase("data.nfo");
  }
  fs::path golden = SourceDir() / "tests" / "compiler" / "golden" / c.name;
  if (const char* u = std::getenv("RE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    fs::remove_all(golden);
    for (const auto& [rel, bytes] : got) {
      if (rel == kFonts && std::string(c.name) != "colour") continue;
      fs::create_directories((golden / rel).parent_path());
      std::ofstream(golden / rel, std::ios::binary) << bytes;
    }
  }
  auto want = Tree(golden);
  // The fonts file is the same in every tree; it is kept once.
  if (got.count(kFonts) && !want.count(kFonts))
    want[kFonts] = ReadNative(golden.parent_path() / "colour" / kFonts);
  std::vector<std::string> gotNames, wantNames;
  for (const auto& [k, v] : got) gotNames.push_back(k);
  for (const auto& [k, v] : want) wantNames.push_back(k);
  ASSERT_EQ(gotNames, wantNames);
  for (const auto& [rel, bytes] : want) EXPECT_TRUE(got[rel] == bytes) << rel << " differs";

  SetCompilerScripts(previous);
  SoundMessages.reset();
  ::Setup.reset();
  ResetOptions();
}

INSTANTIATE_TEST_SUITE_P(Sample, GoldenTest,
                         ::testing::Values(TGoldenCase{"colour", kDeviceColour, false},
                                           TGoldenCase{"colour-cache", kDeviceColour, true},
                                           TGoldenCase{"f03", kDevice03, false},
                                           TGoldenCase{"f03-texts", kDevice03Texts, false},
                                           TGoldenCase{"f03-stoplists", kDevice03StopLists, false}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// The set-up script speaks the sample's sounds (where espeak-ng is installed).
TEST(SampleSounds, SpeechScriptMakesEverySound) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1 && command -v lame >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "espeak-ng or lame is not installed";
  TTempDir tmp;
  fs::create_directories(tmp.Native() / "Sounds");
  fs::copy_file(SourceDir() / "examples" / "program" / "WorkDir" / "Sounds" / "sounds.txt",
                tmp.Native() / "Sounds" / "sounds.txt");
  std::string cmd = "bash '" + (SourceDir() / "tools" / "make-sample-sounds.sh").string() + "' '" +
                    tmp.Native().string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream list(tmp.Native() / "Sounds" / "sounds.txt");
  std::string line;
  int n = 0;
  while (std::getline(list, line)) {
    fs::path mp3 = tmp.Native() / "Sounds" / (line.substr(0, line.find('|')) + ".mp3");
    EXPECT_TRUE(fs::exists(mp3) && fs::file_size(mp3) > 100) << mp3;
    ++n;
  }
  EXPECT_GE(n, 5);
}
