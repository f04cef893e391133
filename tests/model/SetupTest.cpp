/*
 * Tests how TSetup builds the program's settings from built-in defaults, the folders named in
 * Peltrano.ini, and either the XML Setup.cfg in the working folder (when the INI says version 2)
 * or the older INI sections. Global options such as TabloIsInner, SoundCond and UseDisplay change
 * what is read and written, so the fixture resets them around each test. Reading reports each bad
 * entry once through the recording sink and keeps everything else. The next save first copies an
 * unreadable file to a backup that is never overwritten. InitSetup and InitSoundMessages fill
 * process-wide objects, which the start-up test clears again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/MessageDB.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "support/TestSupport.h"

namespace {

// Each test gets a fresh temporary application folder with an existing Work subfolder, and a sink
// that records the messages reported while the test runs.
struct TSetupFixture : ::testing::Test {
  void SetUp() override {
    // ResetOptions runs both before and after each test because several tests set the global board
    // and feature options. A leftover value would change how the next test reads templates and
    // folders.
    ResetOptions();
    // The Work folder is created on disk because the INI written by WithCfg names it as WorkDir,
    // and the tests expect TSetup to take it.
    work = app.Path() + "\\Work";
    fsys::ForceDirectories(work);
  }
  void TearDown() override { ResetOptions(); }

  // "Peltrano.ini" at version 2 naming the working folder, and the given "Setup.cfg".
  std::unique_ptr<TSetup> WithCfg(const std::string& cfg) {
    // Version=2 is what makes TSetup read Setup.cfg at all; without it the older INI form applies
    // (see OlderIniForm).
    app.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=" + work + "\r\n");
    app.Write("Work/Setup.cfg", cfg);
    // TSetup reads everything in its constructor, so the returned object already holds the file's
    // values and any errors are already in sink.
    return std::make_unique<TSetup>(app.Path());
  }

  TTempDir app;
  std::string work;
  TRecordingSink sink;
};

// Checks the older form's values when nothing is given: boards 0 to 2 of type 1, and inner board 3
// of type 0 filled with the built-in lines at time 20. Every brightness level is 70 with all
// controls off, the language and calendar values are zero and the colours are empty. Version-2
// reading gives different values (see Version2WithoutTemplatesAndCalendar).
void ExpectOlderDefaults(const TSetup& s) {
  for (int b = 0; b < 3; ++b) EXPECT_EQ(s.Templates[b].Type, 1) << b;
  EXPECT_EQ(s.Templates[3].Type, 0);
  for (int e = 0; e < kTemplateEvents; ++e)
    for (int l = 0; l < 3; ++l)
      for (int slot = 0; slot < kTemplateSlots; ++slot) {
        EXPECT_EQ(s.Templates[3].Str[e][l][slot].Time, 20);
        EXPECT_EQ(s.Templates[3].Str[e][l][slot].S, DefaultTemplateLine(e, l, slot));
      }
  for (auto v : s.BrightnessTab.Light) EXPECT_EQ(v, 70);
  for (auto v : s.BrightnessTab.Clock) EXPECT_EQ(v, 70);
  for (auto v : s.BrightnessTab.Control) EXPECT_EQ(v, 0);
  EXPECT_EQ(s.BrightnessTab.Speed, 1);
  EXPECT_EQ(s.BrightnessTab.FixedValue, 70);
  EXPECT_EQ(s.MaxLangs, 0);
  EXPECT_EQ(s.LangPause, 0);
  EXPECT_EQ(s.CalendarSkip, 0);
  EXPECT_EQ(s.Templates[0].NumberColor, "");
}

}  // namespace

// With no INI at all, the working folder is the WorkDir subfolder of the application folder, and
// the output, video and image folders sit beside it in the application folder.
TEST_F(TSetupFixture, DefaultsWithoutFiles) {
  TSetup s(app.Path());
  EXPECT_EQ(s.AppDir, app.Path());
  EXPECT_EQ(s.WorkDir, app.Path() + "\\WorkDir");
  EXPECT_EQ(s.FlipScriptFile, app.Path() + "\\WorkDir\\flip.prg");
  EXPECT_EQ(s.StopScriptFile, app.Path() + "\\WorkDir\\stop.prg");
  EXPECT_EQ(s.OutDir, app.Path() + "\\Out");
  EXPECT_EQ(s.VideoDir, app.Path() + "\\Video");
  EXPECT_EQ(s.ImagesDir, app.Path() + "\\Images");
  ExpectOlderDefaults(s);
  EXPECT_EQ(DefaultTemplateLine(0, 0, 0)[0], 'C');  // a Latin capital C
  // DefaultTemplateLine(event, language, slot) gives built-in text only for some combinations;
  // event 1, language 1 and slot 5 below all give an empty string.
  EXPECT_EQ(DefaultTemplateLine(2, 0, 1), "Остановка - %stop%. Следующая - %next_stop%"_cp);
  EXPECT_EQ(DefaultTemplateLine(0, 0, 2), "%time%  %date%");
  EXPECT_EQ(DefaultTemplateLine(3, 0, 0), "Остановка - %stop%, конечная."_cp);
  EXPECT_EQ(DefaultTemplateLine(1, 0, 0), "");
  EXPECT_EQ(DefaultTemplateLine(0, 1, 0), "");
  EXPECT_EQ(DefaultTemplateLine(0, 0, 5), "");
  // Sound playlists 0 to 3 start empty.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.SoundTemplates.GetPlayList(i).Empty());
  // A missing file is not an error, so nothing is reported.
  EXPECT_TRUE(sink.Messages.empty());
}

// The INI names a WorkDir outside the test's temporary folder that the test never creates, so
// TSetup keeps its default working folder and finds no Setup.cfg there, despite Version=2.
TEST_F(TSetupFixture, WorkingFolderOfAnotherSystemFallsBack) {
  app.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=D:\\Route\\Work\r\n");
  TSetup s(app.Path());
  EXPECT_EQ(s.WorkDir, app.Path() + "\\WorkDir");
  ExpectOlderDefaults(s);  // no "Setup.cfg" there: the older form applies
}

TEST_F(TSetupFixture, PathTable) {
  TSetup s(app.Path());
  // WorkDir is set directly; the paths in the table need not exist.
  s.WorkDir = "D:\\W";
  // GetFullPath expands a leading ".\" against WorkDir, and GetRelativePath turns a path under
  // WorkDir into ".\..." while comparing the folder without regard to case. With WorkDir "D:\W",
  // "d:\w\Sounds\x.mp3" becomes ".\Sounds\x.mp3", but "D:\Work\x.mp3" stays whole because the
  // prefix does not end at a separator.
  struct {
    const char* path;
    const char* full;
    const char* relative;
  } cases[] = {
      {".\\x.mp3", "D:\\W\\x.mp3", ".\\x.mp3"},
      {"d:\\w\\Sounds\\x.mp3", "d:\\w\\Sounds\\x.mp3", ".\\Sounds\\x.mp3"},
      {"E:\\W\\x.mp3", "E:\\W\\x.mp3", "E:\\W\\x.mp3"},
      {"D:\\Work\\x.mp3", "D:\\Work\\x.mp3", "D:\\Work\\x.mp3"},  // not inside D:\W
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.GetFullPath(c.path), c.full) << c.path;
    EXPECT_EQ(s.GetRelativePath(c.path), c.relative) << c.path;
  }
  // Case folding also covers Cyrillic letters in the _cp-encoded form.
  s.WorkDir = "D:\\Рабочая"_cp;
  EXPECT_EQ(s.GetRelativePath("d:\\РАБОЧАЯ\\a.mp3"_cp), ".\\a.mp3");
}

// GetBytes lays the table out as a fixed block: bytes 0-15 Light, 16 Speed, 17 FixedValue, 18 and
// 19 the Control values as bit masks, 20-43 Clock, and 44-47 zero.
TEST_F(TSetupFixture, BrightnessBlock) {
  TBrightnessTab t;
  // A default-constructed table is all zero, unlike the values TSetup fills in.
  for (auto b : t.GetBytes()) EXPECT_EQ(b, 0);
  for (int i = 0; i < 16; ++i) t.Light[i] = static_cast<std::uint8_t>(i + 1);
  for (int i = 0; i < 24; ++i) t.Clock[i] = static_cast<std::uint8_t>(100 + i);
  t.Speed = 7;
  t.FixedValue = 9;
  t.Control = {1, 2, 0, 1, 0, 0, 2, 0};
  auto b = t.GetBytes();
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[15], 16);
  EXPECT_EQ(b[16], 7);
  EXPECT_EQ(b[17], 9);
  // Byte 18 has bit i set where Control[i] is 1, and byte 19 where it is 2. With
  // {1,2,0,1,0,0,2,0}, controls 0 and 3 give 0x09 and controls 1 and 6 give 0x42; a control of 0
  // sets neither.
  EXPECT_EQ(b[18], 0x09);
  EXPECT_EQ(b[19], 0x42);
  EXPECT_EQ(b[20], 100);
  EXPECT_EQ(b[43], 123);
  for (int i = 44; i < 48; ++i) EXPECT_EQ(b[i], 0);
}

// A version-2 Setup.cfg that only names an output folder. Its relative path resolves against the
// working folder, and the language and calendar values take their version-2 defaults of 1, 3 and
// 10 instead of the older zeros.
TEST_F(TSetupFixture, Version2WithoutTemplatesAndCalendar) {
  auto s = WithCfg("<Setup><OutDir Path=\".\\Out\"/></Setup>");
  EXPECT_EQ(s->WorkDir, work);
  EXPECT_EQ(s->OutDir, work + "\\Out");
  EXPECT_EQ(s->MaxLangs, 1);
  EXPECT_EQ(s->LangPause, 3);
  EXPECT_EQ(s->CalendarSkip, 10);
  // Inner board 3 keeps its kind and gets the built-in lines; the others no template.
  EXPECT_EQ(s->Templates[0].Type, 0);
  EXPECT_EQ(s->Templates[3].Str[2][0][1].S, DefaultTemplateLine(2, 0, 1));
  EXPECT_EQ(s->Templates[3].Str[2][0][1].Time, 20);
  // Colours default to "0700", even for boards without a template.
  EXPECT_EQ(s->Templates[5].StopColor, "0700");
  EXPECT_EQ(s->BrightnessTab.FixedValue, 70);
  EXPECT_TRUE(sink.Messages.empty());
}

// Lines read for one event and language are stored from slot 0 in file order, whatever their text
// says, and the remaining slots of that language are cleared.
TEST_F(TSetupFixture, TemplateLinesArePackedFromSlot0) {
  auto s = WithCfg(
      "<Setup><TabloTemplates MaxLangs=\"2\" LangPause=\"\">"
      "<Tablo Index=\"3\" Type=\"2\" Options=\"255\" StopColor=\"0102\">"
      "<StrTemplates><Event Index=\"1\"><Language Index=\"2\">"
      "<TemplateStr time=\"5\" string=\"slot 2\"/><TemplateStr time=\"7\" string=\"slot 5\"/>"
      "</Language></Event></StrTemplates></Tablo></TabloTemplates></Setup>");
  EXPECT_EQ(s->MaxLangs, 2);
  EXPECT_EQ(s->LangPause, 3);  // an empty value gives the default
  const auto& t = s->Templates[3];
  EXPECT_EQ(t.Type, 2);
  // Options keeps only its low five bits, so 255 becomes 0x1F.
  EXPECT_EQ(t.Options, 0x1F);
  EXPECT_EQ(t.StopColor, "0102");
  // NumberColor is absent from the element and takes the default.
  EXPECT_EQ(t.NumberColor, "0700");
  EXPECT_EQ(t.Str[1][2][0], (TTemplateStr{"slot 2", 5}));
  EXPECT_EQ(t.Str[1][2][1], (TTemplateStr{"slot 5", 7}));
  for (int slot = 2; slot < kTemplateSlots; ++slot) EXPECT_EQ(t.Str[1][2][slot], TTemplateStr{});
  // Languages not in the file keep the defaults.
  EXPECT_EQ(t.Str[0][0][0].S, DefaultTemplateLine(0, 0, 0));
}

// Saves every kind of setting with Save(true), then reads it back with a new TSetup. Board 5 is
// made inner, and the sound-condition and display options are switched on first. With those
// options off, the video folder and SoundCond entries would not be written (see
// OptionsOffDropFolders).
TEST_F(TSetupFixture, CfgRoundTrip) {
  TabloIsInner[5] = true;
  SoundCond = true;
  UseDisplay = true;
  auto s = WithCfg("<Setup/>");
  s->OutDir = "E:\\Out";
  s->VideoDir = work + "\\Video";
  s->ImagesDir = "F:\\Img";
  // A file under the working folder is stored as "%0" plus its path relative to that folder. "%11"
  // is kept as written, and a path elsewhere keeps its full form after "%0".
  s->SoundTemplates.GetPlayList(0).AddText(work + "\\Звуки\\a.mp3"_cp);
  s->SoundTemplates.GetPlayList(0).AddText("%11");
  s->SoundTemplates.GetPlayList(3).AddText("D:\\b.mp3");
  s->Templates[1].Type = 3;
  s->Templates[1].Options = 0x15;
  s->Templates[1].ListColor = "0305";
  auto& t5 = s->Templates[5];
  // Clearing the language first drops its built-in lines, so only the lines set below remain.
  t5.Str[0][0] = {};
  t5.Str[0][0][0] = {"first", 10};
  t5.Str[0][0][1] = {"no time", 0};  // a line with time 0 is not kept
  t5.Str[0][0][2] = {"", 30};         // nor an empty one
  t5.Str[0][0][3] = {"third", 30};
  t5.Str[3][2][9] = {"last", 1};
  s->BrightnessTab.Control = {1, 2, 0, 1, 0, 0, 2, 0};
  s->BrightnessTab.Light[15] = 3;
  s->BrightnessTab.Clock[23] = 4;
  s->BrightnessTab.Speed = 5;
  s->BrightnessTab.FixedValue = 6;
  s->SoundCondFiles[1] = work + "\\one.mp3";
  s->SoundCondFiles[3] = "D:\\three.mp3";
  s->MaxLangs = 3;
  s->LangPause = 12;
  s->CalendarSkip = 4;
  ASSERT_TRUE(s->Save(true));

  const std::string text = app.Read("Work/Setup.cfg");
  // The file is UTF-8 XML indented with tabs and begins with the OutDir element and the first
  // playlist. The Cyrillic folder name appears here as plain UTF-8, while the in-memory string is
  // _cp-encoded.
  EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setup>\n\t<OutDir Path=\"E:\\Out\" />\n"
                      "\t<SoundTemplates>\n\t\t<Playlist Index=\"0\">\n"
                      "\t\t\t<Element Value=\"%0.\\Звуки\\a.mp3\" />"),
            0u)
      << text;
  // Board 0 has no template (type 0) but is still written in full, with default colours and an
  // empty StrTemplates.
  EXPECT_NE(text.find("<Tablo Index=\"0\" Type=\"0\" Options=\"0\" NumberColor=\"0700\" StopColor=\"0700\" "
                      "ListColor=\"0700\">\n\t\t\t<StrTemplates />"),
            std::string::npos);
  // Sound-condition files under the working folder are saved relative to it.
  EXPECT_NE(text.find("<SoundFile Index=\"1\" Path=\".\\one.mp3\" />"), std::string::npos);
  EXPECT_EQ(text.find("no time"), std::string::npos);

  // Reads back through the same Peltrano.ini and Setup.cfg.
  TSetup r(app.Path());
  EXPECT_EQ(r.OutDir, "E:\\Out");
  EXPECT_EQ(r.VideoDir, work + "\\Video");
  EXPECT_EQ(r.ImagesDir, "F:\\Img");
  EXPECT_EQ(r.SoundTemplates.GetPlayList(0).ToTexts(),
            (std::vector<std::string>{"%0.\\Звуки\\a.mp3"_cp, "%11"}));
  EXPECT_EQ(r.SoundTemplates.GetPlayList(3).ToTexts(), std::vector<std::string>{"%0D:\\b.mp3"});
  EXPECT_EQ(r.Templates[1], s->Templates[1]);
  // The built-in lines come back; the empty lines of the inner board come back as (empty, 0).
  for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(r.Templates[3].Str[2][0][slot], s->Templates[3].Str[2][0][slot]);
  EXPECT_EQ(r.Templates[3].Str[1][0][0], TTemplateStr{});
  EXPECT_EQ(r.Templates[3].StopColor, "0700");
  // Board 5's lines come back packed: the dropped time-0 and empty lines leave "third" in slot 1.
  EXPECT_EQ(r.Templates[5].Str[0][0][0], (TTemplateStr{"first", 10}));
  EXPECT_EQ(r.Templates[5].Str[0][0][1], (TTemplateStr{"third", 30}));
  EXPECT_EQ(r.Templates[5].Str[0][0][2], TTemplateStr{});
  // The line from the last slot of event 3, language 2, returns in slot 0.
  EXPECT_EQ(r.Templates[5].Str[3][2][0], (TTemplateStr{"last", 1}));
  EXPECT_EQ(r.BrightnessTab, s->BrightnessTab);
  EXPECT_EQ(r.SoundCondFiles[1], work + "\\one.mp3");
  // Index 2 was never set and comes back empty.
  EXPECT_EQ(r.SoundCondFiles[2], "");
  EXPECT_EQ(r.SoundCondFiles[3], "D:\\three.mp3");
  EXPECT_EQ(r.MaxLangs, 3);
  EXPECT_EQ(r.LangPause, 12);
  EXPECT_EQ(r.CalendarSkip, 4);
  EXPECT_TRUE(sink.Messages.empty());
}

// The video and image folders are read while UseDisplay is on. Saving with it off, and with
// SoundCond off after ResetOptions, leaves those elements out, so a new read gives the defaults in
// the application folder.
TEST_F(TSetupFixture, OptionsOffDropFolders) {
  UseDisplay = true;
  auto s = WithCfg("<Setup><VideoDir Path=\"V:\\\"/><ImagesDir Path=\"I:\\\"/></Setup>");
  EXPECT_EQ(s->VideoDir, "V:\\");
  UseDisplay = false;
  ASSERT_TRUE(s->SaveCfg());
  EXPECT_EQ(app.Read("Work/Setup.cfg").find("VideoDir"), std::string::npos);
  EXPECT_EQ(app.Read("Work/Setup.cfg").find("SoundCond"), std::string::npos);
  TSetup r(app.Path());
  EXPECT_EQ(r.VideoDir, app.Path() + "\\Video");
  EXPECT_EQ(r.ImagesDir, app.Path() + "\\Images");
}

TEST_F(TSetupFixture, BadEntriesAreSkippedAndTheFileKept) {
  SoundCond = true;
  UseDisplay = true;
  struct {
    const char* cfg;
    const char* problem;
    int innerType = 0;  // the inner board's type read (0: its entry was skipped)
  } cases[] = {
      {"<Setup><TabloTemplates><Tablo Index=\"x\" Type=\"5\"/></TabloTemplates><Calendar Skip=\"2\"/></Setup>", "x"},
      {"<Setup><TabloTemplates><Tablo Index=\"8\" Type=\"5\"/></TabloTemplates><Calendar Skip=\"2\"/></Setup>",
       "Index=\"8\""},
      {"<Setup><TabloTemplates><Tablo Type=\"5\"/></TabloTemplates><Calendar Skip=\"2\"/></Setup>", "Index"},
      {"<Setup><TabloTemplates><Tablo Index=\"3\" Type=\"5\"><StrTemplates><Event Index=\"4\"/></StrTemplates>"
       "</Tablo></TabloTemplates><Calendar Skip=\"2\"/></Setup>",
       "Index=\"4\"", 5},
      {"<Setup><TabloTemplates><Tablo Index=\"3\" Type=\"5\"><StrTemplates><Event Index=\"0\">"
       "<Language Index=\"3\"/></Event></StrTemplates></Tablo></TabloTemplates><Calendar Skip=\"2\"/></Setup>",
       "Index=\"3\"", 5},
      {"<Setup><SoundTemplates><Playlist Index=\"4\"><Element Value=\"a.mp3\"/></Playlist></SoundTemplates>"
       "<Calendar Skip=\"2\"/></Setup>",
       "Index=\"4\""},
      {"<Setup><SoundCond><SoundFile Index=\"0\" Path=\"a\"/></SoundCond><Calendar Skip=\"2\"/></Setup>", "Index=\"0\""},
      {"<Setup><VideoDir/><Calendar Skip=\"2\"/></Setup>", "VideoDir"},
      {"<Setup><BrightnessTab Speed=\"fast\"/><Calendar Skip=\"2\"/></Setup>", "fast"},
  };
  for (const auto& c : cases) {
    sink.Messages.clear();
    // Backups are never overwritten, so the previous case's backup is removed to keep this one
    // under the plain .bak name.
    std::filesystem::remove(app.Native() / "Work" / "Setup.cfg.bak");
    auto s = WithCfg(c.cfg);
    ASSERT_EQ(sink.Messages.size(), 1u) << c.cfg;
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    EXPECT_NE(sink.Messages[0].Text.find(c.problem), std::string::npos) << sink.Messages[0].Text;
    EXPECT_EQ(s->CalendarSkip, 2) << c.cfg;  // the rest of the file is read
    // A bad Tablo index drops the whole board entry, while a bad event or language inside it still
    // leaves the board's type of 5.
    EXPECT_EQ(s->Templates[3].Type, c.innerType) << c.cfg;
    // Speed stays at its default of 1 in every case, including the unreadable "fast".
    EXPECT_EQ(s->BrightnessTab.Speed, 1) << c.cfg;
    ASSERT_TRUE(s->SaveCfg());
    EXPECT_EQ(app.Read("Work/Setup.cfg.bak"), c.cfg);
    EXPECT_TRUE(sink.Contains(TMsgKind::Warning));
  }
}

// XML that cannot be parsed is reported once and none of it is used, so the older defaults apply
// as if there were no file. It is still backed up on the first save.
TEST_F(TSetupFixture, BrokenCfgFallsBackToTheOlderForm) {
  auto s = WithCfg("<Setup><OutDir");
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
  ExpectOlderDefaults(*s);
  ASSERT_TRUE(s->SaveCfg());
  EXPECT_EQ(app.Read("Work/Setup.cfg.bak"), "<Setup><OutDir");

  // A file of another kind is told about and kept the same way.
  sink.Messages.clear();
  // A well-formed file whose root element is not Setup.
  auto rootless = WithCfg("<Other/>");
  ASSERT_EQ(sink.Messages.size(), 1u);
  ExpectOlderDefaults(*rootless);
  ASSERT_TRUE(rootless->SaveCfg());
  // The first backup is never overwritten: the second one takes the next name.
  EXPECT_EQ(app.Read("Work/Setup.cfg.bak"), "<Setup><OutDir");
  EXPECT_EQ(app.Read("Work/Setup.cfg.1.bak"), "<Other/>");
  EXPECT_NE(sink.Messages.back().Text.find("Setup.cfg.1.bak"), std::string::npos);
}

// Without a Version key, every setting comes from INI sections. [TemplPL1] to [TemplPL4] fill
// playlists 0 to 3, and [ScriptType], the [LangTemplates...] sections, [Brightness], [Langs] and
// [Calendar] supply the rest.
TEST_F(TSetupFixture, OlderIniForm) {
  app.Write("Peltrano.ini",
            "[Dirs]\r\nWorkDir=" + work + "\r\nOutDir=E:\\Out\r\n"
            "[TemplPL1]\r\nCount=2\r\nEl0=%12\r\nEl1=.\\a.mp3\r\n[TemplPL4]\r\nCount=1\r\n"
            "[ScriptType]\r\nType0=3\r\nOptions0=255\r\nType2=0\r\n"
            "[LangTemplates]\r\nPause=15\r\n[LangTemplates_evt1]\r\ntempl23=line\r\n"
            "[LangTemplates_pause1]\r\ntempl23=9\r\n"
            "[Brightness]\r\nLight0=300\r\nClock23=5\r\nControl3=2\r\nControl4=2\r\nSpeed=4\r\nFixedValue=8\r\n"
            "[Langs]\r\nMaxLangs=2\r\nLangPause=6\r\n[Calendar]\r\nSkip=3\r\n");
  // A "Setup.cfg" is not read without version 2.
  app.Write("Work/Setup.cfg", "<Setup><Calendar Skip=\"7\"/></Setup>");
  TSetup s(app.Path());
  EXPECT_EQ(s.WorkDir, work);
  EXPECT_EQ(s.OutDir, "E:\\Out");
  // ".\a.mp3" gets the "%0" file prefix, while "%12" is kept as it is.
  EXPECT_EQ(s.SoundTemplates.GetPlayList(0).ToTexts(), (std::vector<std::string>{"%12", "%0.\\a.mp3"}));
  // Count=1 with no El0 key gives one empty element.
  EXPECT_EQ(s.SoundTemplates.GetPlayList(3).ToTexts(), std::vector<std::string>{""});
  EXPECT_EQ(s.Templates[0].Type, 3);
  // In this form Options keeps only the low three bits, so 255 becomes 0x07.
  EXPECT_EQ(s.Templates[0].Options, 0x07);
  // Board 1 has no key and keeps the default type 1, while Type2=0 overrides board 2's type.
  EXPECT_EQ(s.Templates[1].Type, 1);
  EXPECT_EQ(s.Templates[2].Type, 0);
  // templ23 in [LangTemplates_evt1] is read as language 2, slot 3 of event 1, and takes its time
  // from the same key in [LangTemplates_pause1].
  EXPECT_EQ(s.Templates[3].Str[1][2][3], (TTemplateStr{"line", 9}));
  // Pause=15 becomes the time of every line not given its own, whether that line is built-in or
  // empty.
  EXPECT_EQ(s.Templates[3].Str[1][0][0], (TTemplateStr{"", 15}));
  EXPECT_EQ(s.Templates[3].Str[0][0][0], (TTemplateStr{DefaultTemplateLine(0, 0, 0), 15}));
  EXPECT_EQ(s.BrightnessTab.Light[0], 44);  // low 8 bits of 300
  EXPECT_EQ(s.BrightnessTab.Light[1], 70);
  EXPECT_EQ(s.BrightnessTab.Clock[23], 5);
  EXPECT_EQ(s.BrightnessTab.Control[3], 2);
  EXPECT_EQ(s.BrightnessTab.Control[4], 0);  // only controls 0..3 are in the older form
  EXPECT_EQ(s.BrightnessTab.Speed, 4);
  EXPECT_EQ(s.BrightnessTab.FixedValue, 8);
  EXPECT_EQ(s.MaxLangs, 2);
  EXPECT_EQ(s.LangPause, 6);
  EXPECT_EQ(s.CalendarSkip, 3);
  EXPECT_EQ(s.Templates[3].NumberColor, "");
}

// Save(false) rewrites Peltrano.ini only. Keys already there keep their places, [Version]
// Version=2 is appended, and no Setup.cfg is written.
TEST_F(TSetupFixture, SavingPeltranoIniKeepsItsOtherKeys) {
  app.Write("Peltrano.ini", "[Dirs]\r\nWorkDir=" + work + "\r\nOutDir=E:\\Out\r\n[Langs]\r\nMaxLangs=2\r\n");
  TSetup s(app.Path());
  ASSERT_TRUE(s.Save(false));
  EXPECT_FALSE(fsys::FileExists(work + "\\Setup.cfg"));
  TIniFile ini(app.File("Peltrano.ini"));
  EXPECT_EQ(ini.ReadInteger("Version", "Version", 0), 2);
  EXPECT_EQ(ini.ReadString("Dirs", "WorkDir", ""), work);
  EXPECT_EQ(ini.ReadString("Dirs", "OutDir", ""), "E:\\Out");
  EXPECT_EQ(ini.ReadInteger("Langs", "MaxLangs", 0), 2);
  // The program's INI form: Key=Value, CR LF, code page 1251, no blank lines.
  EXPECT_EQ(app.Read("Peltrano.ini"), "[Dirs]\r\nWorkDir=" + work + "\r\nOutDir=E:\\Out\r\n[Langs]\r\nMaxLangs=2\r\n"
                                      "[Version]\r\nVersion=2\r\n");
  // A Cyrillic folder name is written into the INI in the _cp encoding, byte for byte.
  const std::string cyrillic = app.Path() + "\\Рабочая"_cp;
  fsys::ForceDirectories(cyrillic);
  s.WorkDir = cyrillic;
  ASSERT_TRUE(s.Save(false));
  EXPECT_NE(app.Read("Peltrano.ini").find("\r\nWorkDir=" + cyrillic + "\r\n"), std::string::npos);
  s.WorkDir = work;
  ASSERT_TRUE(s.Save(false));

  // SetOutDir stores the folder by itself. The new TSetup sees Version=2 but still no Setup.cfg,
  // so MaxLangs comes from [Langs] and CalendarSkip keeps the older default of 0.
  ASSERT_TRUE(s.SetOutDir("G:\\Medium"));
  TSetup r(app.Path());
  EXPECT_EQ(r.OutDir, "G:\\Medium");
  EXPECT_EQ(r.MaxLangs, 2);
  EXPECT_EQ(r.CalendarSkip, 0);
}

// InitSetup builds the global ::Setup from the application folder. It reads the Tablo.ini options
// before the settings and loads messages.db from the working folder into the default message
// database.
TEST_F(TSetupFixture, StartUp) {
  app.Write("Tablo.ini", "[Version]\r\nVersion=2\r\n[Tablo5]\r\nIsInner=1\r\n");
  app.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=" + work + "\r\n");
  app.Write("Work/Setup.cfg", "<Setup/>");
  app.Write("Work/SoundMessages.cfg", "<SoundMessages><Skip value=\"3\"/></SoundMessages>");
  app.Write("Work/messages.db",
            "<MessagesDB><Message GUID=\"{11111111-2222-3333-4444-555555555555}\" Text=\"m\"/></MessagesDB>");
  // The default database is shared by the whole process, so it is emptied before and after use.
  TMessageDB::GetDefault().Clear();
  InitSetup(app.Path());
  // The working folder's message database is the program's one.
  EXPECT_EQ(TMessageDB::GetDefault().Count(), 1);
  TMessageDB::GetDefault().Clear();
  EXPECT_TRUE(sink.Messages.empty());
  // The options are read first, so board 5 is read as an inner board.
  EXPECT_TRUE(TabloIsInner[5]);
  // As an inner board, board 5 receives the built-in lines at time 20.
  EXPECT_EQ(::Setup->Templates[5].Str[0][0][0], (TTemplateStr{DefaultTemplateLine(0, 0, 0), 20}));
  // InitSoundMessages takes SoundMessages.cfg from the working folder that InitSetup set up.
  InitSoundMessages();
  EXPECT_EQ(SoundMessages->FileName, work + "\\SoundMessages.cfg");
  EXPECT_EQ(SoundMessages->Skip, 3);
  EXPECT_TRUE(sink.Messages.empty());

  app.Write("Work/SoundMessages.cfg", "<SoundMessages><Skip value=\"many\"/></SoundMessages>");
  // A second call rereads the file and reports its non-numeric Skip once.
  InitSoundMessages();
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_NE(sink.Messages[0].Text.find("many"), std::string::npos);
  SoundMessages.reset();

  // A message database that cannot be read in full is told about.
  sink.Messages.clear();
  // A GUID that is not a GUID leaves the database load incomplete, which is reported once, naming
  // the file.
  app.Write("Work/messages.db", "<MessagesDB><Message GUID=\"bad\"/></MessagesDB>");
  InitSetup(app.Path());
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_NE(sink.Messages[0].Text.find("messages.db"), std::string::npos);
  TMessageDB::GetDefault().Clear();
  ::Setup.reset();
}

// One out-of-range event or language of an inner board costs only itself: the
// board's other lines, written by the user, are kept, and the user is told once.
TEST_F(TSetupFixture, BadTemplateElementKeepsEveryOtherLineOfTheBoard) {
  // Each bad element sits between two good events of inner board 3.
  struct {
    const char* bad;
    const char* problem;
  } cases[] = {
      {"<Event Index=\"7\"><Language Index=\"0\"><L string=\"lost\" time=\"1\"/></Language></Event>", "Index=\"7\""},
      {"<Event Index=\"4\"/>", "Index=\"4\""},
      {"<Event Index=\"-1\"/>", "Index=\"-1\""},
      {"<Event><Language Index=\"0\"/></Event>", "Index"},
      {"<Event Index=\"2\"><Language Index=\"5\"><L string=\"lost\" time=\"1\"/></Language>"
       "<Language Index=\"1\"><L string=\"kept\" time=\"7\"/></Language></Event>",
       "Index=\"5\""},
      {"<Event Index=\"2\"><Language Index=\"3\"/><Language Index=\"1\"><L string=\"kept\" time=\"7\"/></Language>"
       "</Event>",
       "Index=\"3\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    sink.Messages.clear();
    std::filesystem::remove(app.Native() / "Work" / "Setup.cfg.bak");
    // The line elements here are named L rather than TemplateStr, and they are still read.
    auto s = WithCfg(std::string("<Setup><TabloTemplates><Tablo Index=\"3\" Type=\"2\"><StrTemplates>"
                                 "<Event Index=\"0\"><Language Index=\"0\"><L string=\"mine\" time=\"9\"/></Language>"
                                 "</Event>") +
                     c.bad +
                     "<Event Index=\"1\"><Language Index=\"2\"><L string=\"also mine\" time=\"8\"/></Language>"
                     "</Event></StrTemplates></Tablo></TabloTemplates></Setup>");
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    EXPECT_NE(sink.Messages[0].Text.find(c.problem), std::string::npos) << sink.Messages[0].Text;
    const TScriptTemplate& t = s->Templates[3];
    EXPECT_EQ(t.Type, 2);
    EXPECT_EQ(t.Str[0][0][0], (TTemplateStr{"mine", 9}));
    // The file's single line fills slot 0, and slot 1 of that language is left empty.
    EXPECT_EQ(t.Str[0][0][1], TTemplateStr{});
    EXPECT_EQ(t.Str[1][2][0], (TTemplateStr{"also mine", 8}));
    // A language not in the file keeps the built-in line.
    EXPECT_EQ(t.Str[3][0][0].S, DefaultTemplateLine(3, 0, 0));
    // A valid language after the bad one in the same event still has its line read.
    if (std::string(c.bad).find("kept") != std::string::npos) {
      EXPECT_EQ(t.Str[2][1][0], (TTemplateStr{"kept", 7}));
    }
    // No line inside a rejected event or language is stored in any slot.
    for (int e = 0; e < kTemplateEvents; ++e)
      for (int l = 0; l < 3; ++l)
        for (int slot = 0; slot < kTemplateSlots; ++slot) EXPECT_NE(t.Str[e][l][slot].S, "lost");
  }
}
