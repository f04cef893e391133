// Writes the seed inputs of the harnesses with the program's own writers:
//   make_fuzz_seeds <fuzz/corpus folder>
// Each seed goes to <folder>/<harness>/seed-<name>. Text inputs that no
// writer of ours produces (older file versions) are kept as files of their own.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "boards/MarkedText.h"
#include "boards/MyFont.h"
#include "boards/ScriptService.h"
#include "boards/StrNode.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/CompilerVideoList.h"
#include "compiler/SmartDir.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/Route.h"
#include "model/VideoPlayList.h"
#include "model/Xml.h"

namespace {

// Set once by main from its single argument; every Seed call writes below it, so it must be set
// before any of the seed functions below runs.
std::filesystem::path gOut;

// Writes in binary mode, so the seed holds the bytes exactly as given with no newline translation;
// the harness folder is created on demand and a seed of the same name is overwritten.
void Seed(const std::string& harness, const std::string& name, const std::string& bytes) {
  auto dir = gOut / harness;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / ("seed-" + name), std::ios::binary) << bytes;
}

// Reads back a file that one of the program's own writers produced, so the seed is that writer's
// output byte for byte.
std::string Read(const std::string& programPath) {
  std::string s;
  fsys::ReadFile(programPath, s);
  return s;
}

// Builds a description with two points: point 1 lies 0.001 east of point 0, its size is 31 against
// 30 and its azimuth is 90 against 0. The language-1 name is the name with "Stop " in front.
TBusStopDescriptionPtr Stop(const char* guid, const std::string& name, double lon, double lat) {
  auto d = TBusStopDescription::Create(guid);
  d->SetName(0, name);
  d->SetName(1, "Stop " + name);
  d->SetSoundFile(0, ".\\names\\" + name + ".mp3");
  // The key flag is set only for stops east of 38 degrees: Station at 37.5 gets false and Park at
  // 38.5 gets true.
  d->SetKey(lon > 38);
  for (int p = 0; p < 2; ++p) {
    d->SetLon(p, lon + p * 0.001);
    d->SetLat(p, lat);
    d->SetPointComment(p, p ? "South" : "North");
    d->SetSize(p, 30 + p);
    d->SetExtraSize(p, 80);
    d->SetAzimuth(p, 90 * p);
  }
  return d;
}

// Builds a route of two passages of two stops each and saves it with the current writer. It saves
// the route again after replacing two stop scripts, then adds two older layouts typed by hand.
void RouteSeeds() {
  TBusStopsDB db;
  db.Add(Stop("{11111111-2222-3333-4444-555555555555}", "Station", 37.5, 55.7));
  db.Add(Stop("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "Park", 38.5, 55.7));
  TRoute r;
  r.SetNumber("12A");
  r.SetName("Station - Park");
  r.SetColor(0, 3);
  r.SetColor(1, 7);
  r.SpCity = "City";
  r.SetMessages({"{01234567-89AB-CDEF-0123-456789ABCDEF} Hello"});
  r.VideoPlayList().Add(".\\Video\\a.avi!01010131(08001200:3;13001400)");
  for (int P = 0; P < 2; ++P) {
    for (int I = 0; I < 2; ++I) {
      auto s = TBusStop::CreateEmpty();
      s->SetDescription(db.GetItem((P + I) % 2));
      s->SelectPoint(I);
      s->Events().GetPlayList(0)->AddText("%0.\\a.mp3");
      s->Events().GetPlayList(2)->AddText("%10");
      s->Events().GetPlayList(2)->AddText("%21");
      s->SetMessage(0, "Text /C0700/F000message");
      s->VideoPlayList().Add("b.mp4");
      s->SetScript("<TabloScripts><FontsList/><Script><Element Type=\"0\" Command=\"x\"/></Script></TabloScripts>");
      r.InsertBusStop(P, I, std::move(s));
    }
    r.SetEndStopName(P, 0, 0, "Station");
    r.SetEndStopName(P, 1, 0, "Park");
    r.GetExtSounds(P).AddText("%0.\\ext.mp3");
  }
  Seed("fuzz_route", "v2.bus", r.SaveToBytes());
  // Scripts with every form a save copies from the file's bytes as they stand.
  r.SetBusStopScript(0, 0, "<TabloScripts><Fonts><Font Name=\"Стандартный 8x8\" Number=\"0\" /></Fonts><Events>"
                           "<Event n=\"0\" v=\"&amp;&lt;&quot;>'&#9;&#1;\"><Board n=\"1\"><Text>Остановка № 5 • "
                           "&amp; &lt; &gt; \"' Ёё</Text><Empty /></Board>lead<B />tail</Event></Events></TabloScripts>"_cp);
  r.SetBusStopScript(1, 1, "<TabloScripts><Text>line\n\tnext&#1;</Text><E a=\"\" /></TabloScripts>");
  // Saved after the two scripts above are set, so this seed differs from v2.bus only in those
  // scripts.
  Seed("fuzz_route", "v2-scripts.bus", r.SaveToBytes());
  // The older versions are read only; these are typed as those files look.
  Seed("fuzz_route", "v1.bus", R"(<?xml version="1.0" encoding="UTF-8"?>
<Route number="7" name="Ring" version="1" Color0="1" Color1="2">
  <Passages>
    <Passage>
      <BusStopNames><First><Lang0 value="Station"/></First><Last><Lang1 value="Park"/></Last></BusStopNames>
      <BusStops>
        <BusStop id="5" name="Station" guid="{11111111-2222-3333-4444-555555555555}">
          <Events><Event number="1"><File value="%11"/></Event></Events>
          <Script>&lt;TabloScripts/&gt;</Script>
          <Coord x="37.5" y="55.7" size="10" azimuth="90"/>
        </BusStop>
        <BusStop name="Elsewhere"/>
      </BusStops>
      <ExtSounds><File value="%0ext.mp3"/></ExtSounds>
    </Passage>
    <Passage><BusStopNames><First><Lang0 value="Back"/></First></BusStopNames><BusStops/></Passage>
  </Passages>
</Route>
)");
  // The oldest layout keeps the route in attributes of a Bus element and declares windows-1251
  // rather than UTF-8.
  Seed("fuzz_route", "v0.bus", R"(<?xml version="1.0" encoding="windows-1251"?>
<Bus BusName="Station - Park" BusNum="12A" BSFL0="Station" BSFL1="Park" BSFL2="S" Color0="3" Color1="7">
  <BusStops>
    <S i="1" j="1" ID="0" Name="Station" BusStopPoint="0"><Events><E i="3"><F>%0a.mp3</F></E></Events></S>
    <S i="2" j="1" Name="Park"/>
    <S i="1" j="2" Name="End"/>
  </BusStops>
</Bus>
)");
}

// Saves two databases to a scratch folder. The merge database repeats Station under the same guid,
// has "park" in lower case under a new guid, and adds Bridge. Both are then read back from disk as
// bytes.
void DatabaseSeeds() {
  const std::string dir = FreshScratchFolder("seed-db");
  TBusStopsDB db;
  db.FileName = fsys::Join(dir, "BusStops.db");
  db.Add(Stop("{11111111-2222-3333-4444-555555555555}", "Station", 37.5, 55.7));
  db.Add(Stop("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "Park", 38.5, 55.7));
  db.Add(Stop("", "Square", 37.6, 55.8));
  db.Save();
  const std::string main = Read(db.FileName);
  TBusStopsDB merge;
  merge.FileName = fsys::Join(dir, "Merge.db");
  merge.Add(Stop("{11111111-2222-3333-4444-555555555555}", "Station", 37.5, 55.7));
  merge.Add(Stop("{22222222-2222-3333-4444-555555555555}", "park", 38.5, 55.7));
  merge.Add(Stop("{33333333-2222-3333-4444-555555555555}", "Bridge", 37.7, 55.9));
  merge.Save();
  Seed("fuzz_bus_stops_db", "one.db", main);
  // Typed by hand: one stop has X2 without Y2, one has no ID, and one has only its fourth point.
  Seed("fuzz_bus_stops_db", "v1.db", R"(<?xml version="1.0" encoding="UTF-8"?>
<BusStopsDB version="1" LastID="3">
	<Stop ID="3" Name="Market" Name2="Rynok" Filename=".\rynok.mp3" Key="True"
	      X1="37.5" Y1="55.7" X2="37.6" Text2="" X3="37.7" Y3="55.9" Text3="Corner"/>
	<Stop Name="No id"/>
	<Stop ID="1" Name="Park" X4="37.8" Y4="56"/>
</BusStopsDB>
)");
  // One input holding two documents: the main database, a newline and an XML comment naming
  // Merge.db, then the merge database's bytes.
  Seed("fuzz_bus_stops_db", "merge.db", main + "\n<!--Merge.db-->\n" + Read(merge.FileName));
}

// The first ini holds keys across many sections with Version 1 and an absolute WorkDir. The second
// holds only Version 2 and a relative WorkDir.
void PeltranoSeeds() {
  const std::string dir = FreshScratchFolder("seed-ini");
  TIniFile ini(fsys::Join(dir, "Peltrano.ini"));
  ini.WriteInteger("Version", "Version", 1);
  ini.WriteString("Dirs", "WorkDir", dir);
  ini.WriteString("Dirs", "OutDir", "D:\\Out");
  ini.WriteInteger("TemplPL1", "Count", 2);
  ini.WriteString("TemplPL1", "El0", "%10");
  ini.WriteString("TemplPL1", "El1", "%0.\\ding.mp3");
  ini.WriteInteger("ScriptType", "Type0", 2);
  ini.WriteInteger("ScriptType", "Options0", 5);
  ini.WriteInteger("LangTemplates", "Pause", 15);
  ini.WriteString("LangTemplates_evt0", "templ00", "Route %num%");
  ini.WriteInteger("LangTemplates_pause0", "templ00", 9);
  ini.WriteInteger("Brightness", "Light0", 10);
  ini.WriteInteger("Brightness", "Clock23", 90);
  ini.WriteInteger("Brightness", "Control1", 2);
  ini.WriteInteger("Brightness", "Speed", 3);
  ini.WriteInteger("Langs", "MaxLangs", 2);
  ini.WriteInteger("Langs", "LangPause", 4);
  ini.WriteInteger("Calendar", "Skip", 5);
  // Written to disk here, because the seed is taken from the file and not from the object.
  ini.UpdateFile();
  Seed("fuzz_peltrano_ini", "older.ini", Read(ini.FileName()));
  TIniFile v2(fsys::Join(dir, "v2.ini"));
  v2.WriteInteger("Version", "Version", 2);
  v2.WriteString("Dirs", "WorkDir", ".\\WorkDir");
  v2.UpdateFile();
  Seed("fuzz_peltrano_ini", "v2.ini", Read(v2.FileName()));
}

// Each text is read and printed again, so the seed lines are in the printed form. They are
// separated by "\n", as fuzz_video_item splits its input.
void VideoItemSeeds() {
  std::string lines;
  for (const char* text : {"a.avi", ".\\Video\\b.mp4!01010131", "c.avi!03010331(08001200:3;13001400),06010831(00002400)",
                           "d.avi!12011231(0900:2)"}) {
    TVideoPlaylistItem item(text);
    lines += item.GetText() + "\n";
  }
  Seed("fuzz_video_item", "items.txt", lines);
}

void KmlSeeds() {
  // A stop as a map application draws it: a folder per point with the point
  // and the two zone rings of our own KML text.
  auto d = Stop("{11111111-2222-3333-4444-555555555555}", "Station", 37.5, 55.7);
  pugi::xml_document doc;
  pugi::xml_node folder = doc.append_child("kml").append_child("Document").append_child("Folder");
  folder.append_child("name").text().set("Station");
  for (int p = 0; p < 2; ++p) {
    pugi::xml_node f = folder.append_child("Folder");
    f.append_child("name").text().set(p ? "South" : "North");
    pugi::xml_node pm = f.append_child("Placemark");
    char coords[64];
    // Each point is written as " lon,lat,0" with six decimals and a leading blank.
    std::snprintf(coords, sizeof coords, " %.6f,%.6f,0", d->GetLon(p), d->GetLat(p));
    pm.append_child("Point").append_child("coordinates").text().set(coords);
    for (int z = 0; z < 2; ++z) {
      pugi::xml_node line = f.append_child("Placemark");
      // Placemark "0" carries the zone ring and placemark "1" the extra zone ring.
      line.append_child("name").text().set(z ? "1" : "0");
      std::string ring = z ? d->GetExtraZoneKml(p) : d->GetZoneKml(p);
      // The ring's points, blank-separated as in a drawn line.
      int commas = 0;
      // Every third comma becomes a blank; for example "1,2,0,3,4,0" turns into "1,2,0 3,4,0".
      for (auto& c : ring)
        if (c == ',' && ++commas % 3 == 0) c = ' ';
      line.append_child("LineString").append_child("coordinates").text().set(ring.c_str());
    }
  }
  // Saved with tab indentation.
  Seed("fuzz_kml_import", "stop.kml", xml::SaveToBytes(doc, xml::TIndent::Tab));
}

// The first font is given the ends of the digit and letter ranges, a blank, plus, minus and slash,
// all with flag 0. It also gets 'A' again with flag 1, one special, and distinct bits for glyph 2.
// The 40, 8 font holds a single character.
void FontSeeds() {
  TMyFont f(6, 16);
  f.SetName("Seed 6x16");
  for (char c : std::string("09AZaz +-/")) f.AddChar(static_cast<std::uint8_t>(c), 0);
  f.AddChar('A', 1);
  f.AddSpecial(211);
  std::vector<std::uint8_t> bits(f.GlyphSize());
  // The bytes are i * 37 cut to 8 bits: 0, 37, 74, 111, 148, 185, 222, then 3 for i = 7 (259 -
  // 256).
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 37);
  f.SetGlyphBits(2, bits);
  Seed("fuzz_font_file", "6x16.fnt", f.FontFileBytes());
  TMyFont wide(40, 8);
  wide.AddChar('W', 0);
  Seed("fuzz_font_file", "40x8.fnt", wide.FontFileBytes());
}

// Builds root, event, board, block, item, plus a block nested in the block with one item of its
// own. The board, block and item are each saved as text.
void StrNodeSeeds() {
  auto root = TStrNode::CreateRoot();
  TStrNode* event = root->AddChild(EventCaption(), "");
  TStrNode* board = event->AddChild(BoardCaption(), "");
  board->Value = 3;
  TStrNode* block = board->AddChild(BlockCaption(), "");
  // 2 << 8 is 512: the high byte 2 is what CompileNode writes as a block's pause.
  block->Pause = 2 << 8;
  TStrNode* item = block->AddChild("Бегущая строка:"_cp, "/C0700/F001Station /T00");
  item->Type = 1;
  item->Value = 5;
  item->Strs = 0x12;
  item->Speed = 2;
  // 818 is 0x0332: CompileNode writes an item's pause as the high byte 3, then the low byte 50.
  item->Pause = (3 << 8) | 50;
  TStrNode* inner = block->AddChild(BlockCaption(), "");
  TStrNode* still = inner->AddChild("Мгновенно:"_cp, "/#001//");
  still->Type = 1;
  still->Value = 4;
  Seed("fuzz_script_tree_text", "board.txt", board->ToText());
  Seed("fuzz_script_tree_text", "block.txt", block->ToText());
  // The item seed ends with one NUL byte after its text.
  Seed("fuzz_script_tree_text", "item.txt", item->ToText() + std::string(1, '\0'));
}

void MarkedTextSeeds() {
  // Five control bytes (lines, caret, selection end, edit flags, value), then the text.
  const std::string texts[] = {"/C0700/F000Station /EA /#012 /T03 // end", "/c1203/f128Two/F000 lines",
                               "plain text"};
  int k = 0;
  for (const auto& t : texts) {
    // The bytes for k = 0, 1 and 2 are (1,3,7,0,65), (2,3,7,37,65) and (3,3,7,74,65).
    std::string control = {static_cast<char>(1 + k), 3, 7, static_cast<char>(k * 37), 65};
    Seed("fuzz_marked_text", "text" + std::to_string(k++) + ".txt", control + NormalizeMarkup(t, 2));
  }
}

// Writes three cache files from real folders: the TSmartDir .nfo index, Sounds.inf after a rescan
// of sound files, and Video.nfo after a rescan of video files. The video names are the same four
// that fuzz_video_nfo uses.
void MediumSeeds() {
  const std::string dir = FreshScratchFolder("seed-medium");
  TSmartDir w;
  w.WriteTextIfChanged(fsys::Join(dir, "a.txt"), "alpha");
  w.WriteTextIfChanged(fsys::Join(dir, "B.MP3"), "bravo bravo");
  w.WriteTextIfChanged(fsys::Join(dir, "gone.txt"), "x");
  w.SaveDirInfo();
  Seed("fuzz_nfo", "index.nfo", Read(fsys::Join(dir, ".nfo")));

  const std::string sounds = FreshScratchFolder("seed-sounds");
  // The names include subfolders, the name a.mp3 in two folders, an upper-case extension and
  // blanks.
  for (const char* f : {"a.mp3", "Sub\\b.MP3", "Sub\\Deep\\a.mp3", "long name here.mp3"}) {
    // The subfolder of each file is created first, because the atomic write only writes the file
    // itself.
    fsys::ForceDirectories(fsys::ExtractFileDir(fsys::Join(sounds, f)));
    fsys::WriteFileAtomic(fsys::Join(sounds, f), f);
  }
  TCompilerSoundList list(sounds, false);
  list.Rescan();
  Seed("fuzz_sounds_inf", "Sounds.inf", Read(fsys::Join(sounds, TCompilerSoundList::kCacheName)));

  const std::string video = FreshScratchFolder("seed-video");
  for (const char* f : {"clip.avi", "Clip.AVI.mp4", "\xD0\xEE\xEB\xE8\xEA.mp4", "noext"})
    fsys::WriteFileAtomic(fsys::Join(video, f), f);
  TCompilerVideoList videos(video, false);
  videos.Rescan();
  Seed("fuzz_video_nfo", "Video.nfo", Read(fsys::Join(video, TCompilerVideoList::kCacheName)));
}

void PlayerSeeds() {
  // Board 0 (16 x 8 columns, 2 rows) with text items of several effects, a
  // repeated block and a live field, compiled by the script service with a
  // small font of its own; the player takes the program without the record's
  // length byte and trailer. A seed starts with the board width in units of
  // 8 columns and an empty font map.
  ResetOptions();
  // All lengths are zeroed so that only board 0 is compiled; CompileTree skips any board whose
  // length is 0.
  TabloLength.fill(0);
  TabloLength[0] = 16;
  TabloHeight[0] = 2;
  TScriptService& service = ScriptService();
  auto font = std::make_unique<TMyFont>(6, 8);
  // Characters 32 to 126 each get one glyph. The glyph index is stored in each glyph's middle
  // byte, so no two glyphs have the same bits.
  for (char c = ' '; c < 127; ++c) font->AddChar(static_cast<std::uint8_t>(c), 0);
  for (int i = 0; i < font->Count(); ++i)
    font->SetGlyphBits(i, std::vector<std::uint8_t>{0x7E, 0x11, static_cast<std::uint8_t>(i), 0x11, 0x7E, 0});
  service.FontsLib.Fonts().Add(std::move(font));
  service.SetIdentityFontMap();
  // The index (k * 5 + i) % 14 walks the list: k = 0 uses entries 0 to 4, k = 1 uses 5 to 9, and k
  // = 2 uses 10 to 13 and then 0 again.
  const std::int32_t effects[] = {5, 51, 4, 6, 7, 8, 9, 10, 11, 12, 13, 41, 40, 39};
  for (int k = 0; k < 3; ++k) {
    service.CreateDefaultScript();
    TStrNode* board = service.Root().GetChild(0)->GetChild(0);
    TStrNode* block = board->AddChild(BlockCaption(), "");
    block->Value = 16;
    block->Pause = 2 << 8;
    for (int i = 0; i < 5; ++i)
      service.AddTextItem(i % 2 ? block : board, i == 3 ? "/T00:/T01" : "AB 12", static_cast<std::uint8_t>(0x11 + (i % 2) * 0x10),
                          effects[(k * 5 + i) % 14], 0x0150, i % 2 ? "1203" : "0700", static_cast<std::uint8_t>(i % 3));
    std::string xml;
    service.SaveScripts("", xml);
    TBoardPrograms programs;
    service.CompileScripts(xml, false, programs);
    // Event 0, board 0: the only board with a nonzero length.
    const std::string& record = programs[0][0];
    // Skipped when the record holds nothing beyond its length byte and trailer.
    if (record.size() <= 1 + kRecordTrailer.size()) continue;
    std::string prog = record.substr(1, record.size() - 1 - kRecordTrailer.size());
    // std::string{16, 0} is a two-byte string, 16 then 0, not sixteen NULs. The 16 matches
    // TabloLength[0] and the first byte CompileTree puts in the record.
    Seed("fuzz_board_program", "board" + std::to_string(k) + ".bin", std::string{16, 0} + prog);
  }
}

}  // namespace

// Exactly one argument is required; otherwise it prints the usage and returns 2. Messages are
// silenced before any writer runs.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <fuzz/corpus folder>\n");
    return 2;
  }
  gOut = argv[1];
  SilenceMessages();
  RouteSeeds();
  DatabaseSeeds();
  PeltranoSeeds();
  VideoItemSeeds();
  KmlSeeds();
  FontSeeds();
  StrNodeSeeds();
  MarkedTextSeeds();
  MediumSeeds();
  PlayerSeeds();
  return 0;
}
