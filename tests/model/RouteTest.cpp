/*
 * Checks reading and writing route files and the rules of route editing. Version 0 files have a
 * "Bus" root, while versions 1 and 2 use a "Route" root with a version attribute. The checks cover
 * which attributes each version reads, how values are cut, that a failure leaves the route and the
 * stop database untouched with exactly one error message, and that a save writes the whole file or
 * keeps the old one. Scripts kept in the parsed file, and bytes copied from it, must save exactly
 * as their plain text would.
 */
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/SoundTemplate.h"
#include "model/Xml.h"
#include "model/XmlCanonical.h"
#include "support/TestSupport.h"

namespace {

// The station's GUID: a version 1 or 2 stop naming it loads with the database's own description.
const char* const kGuidA = "{11111111-2222-3333-4444-555555555555}";

struct TRouteFixture {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db;
  TBusStopDescriptionPtr station;
  TRouteFixture() {
    // Slot 0 of the station holds position 37.5, 55.7, a comment and size 30. It is the database's
    // first entry, id 0, which version 0 files name by ID.
    station = TBusStopDescription::Create(kGuidA);
    station->SetName(0, "Вокзал"_cp);
    station->SetLon(0, 37.5);
    station->SetLat(0, 55.7);
    station->SetPointComment(0, "Север"_cp);
    station->SetSize(0, 30);
    db.Add(station);  // id 0
  }
  // The text is UTF-8; a file declared as windows-1251 is written in that code page.
  std::unique_ptr<TRoute> Load(const std::string& utf8) {
    // Only a file declaring windows-1251 is converted, so UTF-8 declarations and snippets without
    // a declaration are written as given.
    dir.Write("r.bus", utf8.find("windows-1251") != std::string::npos ? enc::FromUtf8(utf8) : utf8);
    return TRoute::CreateFromFile(dir.File("r.bus"), &db);
  }
};

// A name only, with no points, so the stop's point stays unchosen.
std::unique_ptr<TBusStop> NamedStop(const std::string& name) {
  auto s = TBusStop::CreateEmpty();
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  s->SetDescription(d);
  return s;
}

}  // namespace

TEST(RouteFile, Version0) {
  TRouteFixture f;
  // In version 0, i is the passage counted from 1 and j the place. The stop with j 0 is not taken
  // and the one with j 9 lands after "Вокзал". Event i 3 is event 2. BSFL0, BSFL1 and BSFL2 give
  // the first name, the last name and the first name's second language.
  auto r = f.Load(R"(<?xml version="1.0" encoding="windows-1251"?>
<Bus BusName="Вокзал - Парк" BusNum="12А" BSFL0="Вокзал" BSFL1="Парк" BSFL2="Station" Color0="3" Color1="7">
  <BusStops>
    <S i="1" j="1" ID="0" Name="Вокзал" BusStopPoint="0"><Events><E i="3"><F>%0a.mp3</F></E></Events></S>
    <S i="2" j="1" Name="Парк"/>
    <S i="1" j="0" Name="Пропуск"/>
    <S i="1" j="9" Name="Конец"/>
  </BusStops>
</Bus>)");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Modified);
  EXPECT_EQ(r->GetName(), "Вокзал - Парк"_cp);
  EXPECT_EQ(r->GetNumber(), "12А"_cp);
  EXPECT_EQ(r->GetEndStopName(0, 0, 0), "Вокзал"_cp);
  EXPECT_EQ(r->GetEndStopName(0, 1, 0), "Парк"_cp);
  EXPECT_EQ(r->GetEndStopName(0, 0, 1), "Station");
  EXPECT_EQ(r->GetEndStopName(1, 0, 0), "");
  EXPECT_EQ(r->GetColor(0), 3);
  EXPECT_EQ(r->GetColor(1), 7);
  ASSERT_EQ(r->GetBusStopCount(0), 2);
  EXPECT_EQ(r->GetBusStopDescription(0, 0), f.station.get());
  EXPECT_EQ(r->GetBusStopPoint(0, 0), 0);
  EXPECT_EQ(r->GetBusStopEvent(0, 0, 2)->ToTexts(), std::vector<std::string>{"%0a.mp3"});
  EXPECT_EQ(r->GetBusStopName(0, 1), "Конец"_cp);
  EXPECT_EQ(r->GetBusStopName(1, 0), "Парк"_cp);
  // Delay is absent from the file, so it keeps its default, 10.
  EXPECT_EQ(r->Delay, 10);

  // A stop in passage 3 ends the load with a message: no route comes back.
  EXPECT_FALSE(f.Load("<Bus><BusStops><S i=\"3\" j=\"1\"/></BusStops></Bus>"));
  EXPECT_TRUE(f.sink.Contains(TMsgKind::Error));
}

TEST(RouteFile, Version1) {
  TRouteFixture f;
  // Version 1 does not read Delay, SpCity, route messages, azimuth or extra sounds, so these stay
  // at their defaults. The Script element's unescaped text becomes the script. Event numbers count
  // from 0, unlike version 0's i.
  auto r = f.Load(std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Route number="7" name="Кольцевой" version="1" Color0="1" Color1="2" Delay="50" SpCity="x">
  <Passages>
    <Passage>
      <BusStopNames><First><Lang0 value="Вокзал"/></First><Last><Lang1 value="Park"/></Last></BusStopNames>
      <BusStops>
        <BusStop id="5" name="Вокзал" guid=")") + kGuidA + R"(">
          <Events><Event number="1"><File value="%11"/></Event></Events>
          <Script>&lt;TabloScripts/&gt;</Script>
          <Coord x="37.5" y="55.7" size="10" azimuth="90"/>
        </BusStop>
      </BusStops>
      <ExtSounds><File value="%0ext.mp3"/></ExtSounds>
    </Passage>
    <Passage><BusStopNames><First><Lang0 value="Обратно"/></First></BusStopNames><BusStops/></Passage>
  </Passages>
  <Messages><Message Value="m"/></Messages>
</Route>)");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetNumber(), "7");
  EXPECT_EQ(r->GetColor(1), 2);
  EXPECT_EQ(r->Delay, 10);  // not read in version 1
  EXPECT_EQ(r->SpCity, "");
  EXPECT_TRUE(r->GetMessages().empty());
  EXPECT_EQ(r->GetBusStopDescription(0, 0), f.station.get());
  // The stop gets the station through its guid, and point 0, whose position the Coord repeats.
  EXPECT_EQ(r->GetBusStopPoint(0, 0), 0);
  EXPECT_EQ(r->GetBusStop(0, 0)->GetAzimuth(), 0);
  EXPECT_EQ(r->GetBusStopScript(0, 0), "<TabloScripts/>");
  EXPECT_EQ(r->GetBusStopEvent(0, 0, 1)->ToTexts(), std::vector<std::string>{"%11"});
  EXPECT_EQ(r->GetEndStopName(0, 1, 1), "Park");
  EXPECT_EQ(r->GetExtSounds(0).Count(), 0);  // no extra sounds in version 1
  // An empty passage keeps its end-stop names in version 1.
  EXPECT_EQ(r->GetEndStopName(1, 0, 0), "Обратно"_cp);
}

TEST(RouteFile, Version2) {
  TRouteFixture f;
  // Version 2 reads everything version 1 skips, and here the Script element's child elements, not
  // its text, become the script.
  auto r = f.Load(std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Route number="12345" name="Очень длинное название маршрута" version="2" Color0="4" Color1="5" Delay="300" SpCity="Город">
	<Passages>
		<Passage>
			<BusStopNames><First><Lang0 value="Вокзал"/></First><Last/></BusStopNames>
			<BusStops>
				<BusStop id="0" name="Вокзал" guid=")") + kGuidA + R"~(">
					<Events><Event number="0"><File value="%0a.mp3"/></Event><Event number="5"><File value="%0x.mp3"/></Event></Events>
					<Script><TabloScripts><Event/></TabloScripts></Script>
					<Coord x="37.5" y="55.7" size="30" extraSize="0" azimuth="0"/>
					<VideoPlayList><Item Value="v.avi!01011231(00002400:1)"/></VideoPlayList>
					<Messages><Message Value="a"/><Message Value=""/><Message Value="c"/><Message Value="d"/></Messages>
				</BusStop>
			</BusStops>
			<ExtSounds><File value="%0ext.mp3"/></ExtSounds>
		</Passage>
		<Passage><BusStopNames><First><Lang0 value="Обратно"/></First></BusStopNames><BusStops/><ExtSounds><File value="%0e.mp3"/></ExtSounds></Passage>
	</Passages>
	<Messages><Message Value="{11111111-2222-3333-4444-555555555555} текст"/></Messages>
	<VideoPlayList><Item Value="route.avi"/></VideoPlayList>
	<Colors/>
</Route>)~");
  ASSERT_TRUE(r);
  // The number is cut to four characters, 12345 to 1234, and the name to 22, as "Очень длинное
  // название" shows.
  EXPECT_EQ(r->GetNumber(), "1234");
  EXPECT_EQ(r->GetName(), "Очень длинное название"_cp);
  EXPECT_EQ(r->Delay, 44);  // 300 mod 256
  EXPECT_EQ(r->SpCity, "Город"_cp);
  EXPECT_EQ(r->GetMessages(), std::vector<std::string>{"{11111111-2222-3333-4444-555555555555} текст"_cp});
  EXPECT_EQ(r->VideoPlayList().Lines(), std::vector<std::string>{"route.avi"});
  EXPECT_EQ(r->GetBusStopScript(0, 0), "<TabloScripts><Event/></TabloScripts>");
  // Stop messages keep their places, the empty second one included, so index 2 is "c".
  EXPECT_EQ(r->GetBusStopMessage(0, 0, 2), "c");
  EXPECT_EQ(r->GetBusStop(0, 0)->VideoPlayList().Lines(),
            std::vector<std::string>{"v.avi!01011231(00002400:1)"});
  EXPECT_EQ(r->GetExtSounds(0).ToTexts(), std::vector<std::string>{"%0ext.mp3"});
  // A passage without stops keeps its names and extra sounds: saved and read
  // again, the route has not lost them.
  EXPECT_EQ(r->GetEndStopName(1, 0, 0), "Обратно"_cp);
  EXPECT_EQ(r->GetExtSounds(1).ToTexts(), std::vector<std::string>{"%0e.mp3"});
  // The saved bytes, read again, must save to the same bytes, so a save loses or changes nothing
  // the file held.
  f.dir.Write("again.bus", r->SaveToBytes());
  auto again = TRoute::CreateFromFile(f.dir.File("again.bus"), &f.db);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->SaveToBytes(), r->SaveToBytes());

  // An empty Delay counts as absent and gives 10, while a Message without a Value fails the whole
  // load.
  auto empty = f.Load("<Route version=\"2\" Delay=\"\"/>");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Delay, 10);
  EXPECT_FALSE(f.Load("<Route version=\"2\"><Messages><Message/></Messages></Route>"));
}

TEST(RouteFile, UnreadableFilesAreReportedAsFailures) {
  struct {
    const char* what;
    std::string content;
    const char* caption;
  } cases[] = {
      {"version 3", "<Route version=\"3\" name=\"x\"><Passages/></Route>", "Ошибка"},
      {"version 258", "<Route version=\"258\"/>", "Ошибка"},
      {"no root", "<Other/>", "Ошибка"},
      {"broken XML", "<Route version=\"2\"><Passages>", "Ошибка"},
      {"not a number", "<Route version=\"2\" Color0=\"red\"/>", "Ошибка"},
  };
  // Each case starts from a route named "keep" with one stop. A failed LoadFromFile must leave
  // both, show exactly one message with the error caption, and CreateFromFile must give no route.
  // Version 258 is refused although 258 mod 256 is 2, so the version is not cut to a byte as Delay
  // is.
  for (const auto& c : cases) {
    TRouteFixture f;
    TRoute route;
    route.SetName("keep");
    route.InsertBusStop(0, 0, NamedStop("A"));
    route.Modified = false;
    f.dir.Write("r.bus", c.content);
    EXPECT_FALSE(route.LoadFromFile(f.dir.File("r.bus"), &f.db)) << c.what;
    EXPECT_EQ(route.GetName(), "keep") << c.what;  // nothing of the file was taken
    EXPECT_EQ(route.GetBusStopCount(0), 1) << c.what;
    ASSERT_EQ(f.sink.Messages.size(), 1u) << c.what;
    // The caption is compared in its code page form, hence enc::FromUtf8 on the UTF-8 literal.
    EXPECT_EQ(f.sink.Messages[0].Caption, enc::FromUtf8(c.caption)) << c.what;
    EXPECT_FALSE(TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db)) << c.what;
  }
  TRouteFixture f;
  // A file that does not exist gives no route.
  EXPECT_FALSE(TRoute::CreateFromFile(f.dir.File("missing.bus"), &f.db));
  // "Bus" without a version is version 0.
  auto r = f.Load("<Bus BusName=\"Старый\"/>");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetName(), "Старый"_cp);
}

TEST(RouteFile, SaveThenLoadIsTheSameRoute) {
  TRouteFixture f;
  TRoute r;
  r.SetNumber("12А"_cp);
  r.SetName("Вокзал - Парк"_cp);
  r.SetColor(0, 9);
  r.Delay = 200;
  r.SpCity = "Город"_cp;
  r.SetMessages({"{11111111-2222-3333-4444-555555555555} текст"_cp, ""});
  r.VideoPlayList().Add("r.avi!06010831(08001000:2)");
  auto stop = TBusStop::CreateEmpty();
  stop->SetDescription(f.station);
  stop->SelectPoint(0);
  stop->SetScript("<TabloScripts><Event n=\"0\">Текст •</Event></TabloScripts>"_cp);
  stop->Events().GetPlayList(2)->AddText("%0.\\snd\\a.mp3");
  stop->Events().GetPlayList(0)->AddText("%12");
  stop->VideoPlayList().Add("s.avi");
  stop->SetMessage(1, "сообщение"_cp);
  r.InsertBusStop(0, 0, std::move(stop));
  r.InsertBusStop(0, 1, NamedStop("Парк"_cp));
  r.InsertBusStop(1, 0, NamedStop("Парк"_cp));
  r.SetEndStopName(0, 0, 2, "Station");
  r.GetExtSounds(0).AddText("%0ext.mp3");
  // A successful save clears Modified.
  ASSERT_TRUE(r.SaveToFile(f.dir.File("r.bus")));
  EXPECT_FALSE(r.Modified);
  EXPECT_NE(f.dir.Read("r.bus").find("\n\t<Passages>"), std::string::npos);  // TAB indentation

  auto back = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
  ASSERT_TRUE(back);
  // A round trip must give equal bytes, the same database description through the guid, and Delay
  // 200 whole, since it is below 256, all with no message shown.
  EXPECT_EQ(back->SaveToBytes(), r.SaveToBytes());
  EXPECT_EQ(back->GetBusStopDescription(0, 0), f.station.get());
  EXPECT_EQ(back->GetBusStopPoint(0, 0), 0);
  EXPECT_EQ(back->Delay, 200);
  EXPECT_TRUE(f.sink.Messages.empty());
}

TEST(RouteFile, LongCyrillicScriptsAndNamesRoundTripByteForByte) {
  // Texts far longer than the XML printer's buffer, in Cyrillic and with the
  // code page's three-byte characters, so that conversions meet cut pieces.
  TRouteFixture f;
  TRoute r;
  r.SetNumber("777Ф"_cp);
  r.SetName("Железнодорожный вокзал - Северный микрорайон"_cp);
  r.SpCity = "Санкт-Петербург"_cp;
  std::string phrase = "Следующая остановка № 12 «Площадь Победы» • пересадка — €, ™ "_cp;
  // Stop i's text is 40 + 23·i phrases, from 40 for stop 0 to 293 for stop 11. Stops alternate
  // passages, so stop 11 sits at passage 1, place 5, the longest script compared below.
  for (int i = 0; i < 12; ++i) {
    std::string text;
    for (int k = 0; k < 40 + 23 * i; ++k) text += phrase;
    std::string script = "<TabloScripts><Fonts/><Events><Event n=\"0\"><Board n=\"0\">"
                         "<Block effect=\"5\" time=\"768\"><Text>" + text +
                         "</Text></Block></Board></Event></Events></TabloScripts>";
    auto stop = NamedStop("Остановка "_cp + text.substr(0, 30 + i));
    stop->SetScript(script);
    stop->SetMessage(0, text.substr(0, 200 + i));
    stop->Events().GetPlayList(0)->AddText("%0.\\звуки\\"_cp + text.substr(0, 50) + ".mp3");
    r.InsertBusStop(i % 2, i / 2, std::move(stop));
  }
  r.SetEndStopName(0, 0, 0, phrase + phrase);
  ASSERT_TRUE(r.SaveToFile(f.dir.File("r.bus")));
  std::string saved = f.dir.Read("r.bus");

  auto back = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetBusStopScript(1, 5), r.GetBusStopScript(1, 5));
  EXPECT_EQ(back->GetBusStopName(0, 3), r.GetBusStopName(0, 3));
  ASSERT_TRUE(back->SaveToFile(f.dir.File("again.bus")));
  // The file saved from the loaded route must equal the first save byte for byte.
  EXPECT_EQ(f.dir.Read("again.bus"), saved);
  EXPECT_TRUE(f.sink.Messages.empty());
}

TEST(RouteFile, BrokenScriptFailsTheSave) {
  TRouteFixture f;
  TRoute r;
  r.InsertBusStop(0, 0, NamedStop("A"));
  r.SetBusStopScript(0, 0, "<TabloScripts><Event>");
  ASSERT_TRUE(r.Modified);
  f.dir.Write("r.bus", "old");
  // An unclosed element cannot be printed, so the save fails: Modified stays set, the file keeps
  // "old" and an Error is shown.
  EXPECT_FALSE(r.SaveToFile(f.dir.File("r.bus")));
  EXPECT_TRUE(r.Modified);
  EXPECT_EQ(f.dir.Read("r.bus"), "old");
  EXPECT_TRUE(f.sink.Contains(TMsgKind::Error));
}

// A route far larger than the part the save hands to the disk at a time.
// Its text is written as it is made: the file is the bytes SaveToBytes
// gives, and a save that fails after parts were written (a stop that cannot
// be printed, the disk refusing more) leaves the old file and nothing else.
TEST(RouteFile, LargeRouteIsWrittenInPartsAndAFailureKeepsTheOldFile) {
  TRouteFixture f;
  TRoute r;
  std::string text;
  for (int k = 0; k < 100; ++k) text += "Следующая остановка «Площадь» "_cp;
  // 400 stops, 200 per passage, each with a script of 100 phrases, make a file over 1.5 MB, the
  // size asserted below.
  for (int i = 0; i < 2 * 200; ++i) {
    auto stop = NamedStop("Остановка "_cp + std::to_string(i));
    stop->SetScript("<TabloScripts><Events><Event n=\"0\"><Board n=\"0\"><Block><Text>" + text +
                    std::to_string(i) + "</Text></Block></Board></Event></Events></TabloScripts>");
    stop->Events().GetPlayList(0)->AddText("%0.\\snd\\gong.mp3");
    r.InsertBusStop(i % 2, i / 2, std::move(stop));
  }
  const std::string bytes = r.SaveToBytes();
  ASSERT_GT(bytes.size(), 3u * 512 * 1024);
  ASSERT_TRUE(r.SaveToFile(f.dir.File("r.bus")));
  EXPECT_TRUE(f.dir.Read("r.bus") == bytes);

  // The directory must hold r.bus alone, with its old bytes, so no temporary or partial file is
  // left behind.
  auto onlyTheOldFile = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.dir.Native()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"r.bus"});
    EXPECT_EQ(f.dir.Read("r.bus"), "old");
  };
  f.dir.Write("r.bus", "old");
  {
    SCOPED_TRACE("the last stop cannot be printed");
    // The failure comes at the final stop, after the earlier parts were written.
    r.SetBusStopScript(1, 199, "<TabloScripts><Event>");
    EXPECT_FALSE(r.SaveToFile(f.dir.File("r.bus")));
    EXPECT_TRUE(f.sink.Contains(TMsgKind::Error));
    onlyTheOldFile();
    // An empty script lets the next save print again.
    r.SetBusStopScript(1, 199, "");
  }
  {
    SCOPED_TRACE("the disk takes no more than 1 MB");
    // The 1 MB limit falls inside a file larger than 1.5 MB, so the save must fail part way.
    EXPECT_TRUE(FailsOnAFullDisk([&] { return r.SaveToFile(f.dir.File("r.bus")); }, 1024 * 1024));
    onlyTheOldFile();
  }
}

TEST(Route, ModifiedRules) {
  TSoundTemplatesForEvents templates;
  std::vector<std::string> missing;
  TPlayList playlist;
  struct {
    const char* what;
    std::function<void(TRoute&)> op;
    bool modified;
  } cases[] = {
      {"same number", [](TRoute& r) { r.SetNumber("12"); }, false},
      {"number cut to the same", [](TRoute& r) { r.SetNumber("12"); r.Modified = false; r.SetNumber("12"); }, false},
      {"new number", [](TRoute& r) { r.SetNumber("13"); }, true},
      {"colour", [](TRoute& r) { r.SetColor(1, 5); }, false},
      {"swap passages", [](TRoute& r) { r.SwapPassages(); }, false},
      {"move to the same place", [](TRoute& r) { EXPECT_EQ(r.MoveBusStop(0, 2, 2), 2); }, false},
      {"move", [](TRoute& r) { r.MoveBusStop(0, 0, 2); }, true},
      {"replace past the end", [](TRoute& r) { EXPECT_EQ(r.ReplaceBusStop(0, 9, NamedStop("X")), -1); }, true},
      {"delete past the end", [](TRoute& r) { r.DeleteBusStop(0, 9); }, true},
      {"copy passage to a bad index", [](TRoute& r) { r.CopyPassage(0, 2); }, false},
      {"copy passage", [](TRoute& r) { r.CopyPassage(0, 1); }, true},
      {"set passage at a bad index", [](TRoute& r) { r.SetPassage(5, TPassage()); }, true},
      {"same script", [](TRoute& r) { r.SetBusStopScript(0, 0, ""); }, false},
      {"script of a missing stop", [](TRoute& r) { r.SetBusStopScript(0, 9, "x"); }, false},
      {"new script", [](TRoute& r) { r.SetBusStopScript(0, 0, "<S/>"); }, true},
      {"same point", [](TRoute& r) { r.SelectBusStopPoint(0, 0, 255); }, false},
      {"same message", [](TRoute& r) { r.SetBusStopMessage(0, 0, 0, ""); }, false},
      {"new message", [](TRoute& r) { r.SetBusStopMessage(0, 0, 0, "m"); }, true},
      {"extra sounds asked for", [](TRoute& r) { r.GetExtSounds(1); }, true},
      {"templates on a bad passage", [&](TRoute& r) { r.ApplySoundTemplates(2, templates, "", missing); }, false},
      {"templates", [&](TRoute& r) { r.ApplySoundTemplates(1, templates, "", missing); }, true},
      {"event of a bad passage", [&](TRoute& r) { r.AssignBusStopEvent(7, 0, playlist, 0); }, true},
      {"end-stop name", [](TRoute& r) { r.SetEndStopName(1, 0, 0, "x"); }, true},
      {"messages", [](TRoute& r) { r.SetMessages({}); }, true},
      {"clear", [](TRoute& r) { r.Clear(); }, true},
  };
  // Each case gets a fresh route, so the flag shows that operation alone. Equal values, colours,
  // passage swaps and copies or templates at a bad passage leave it clear. Replace or delete past
  // the end, SetPassage and AssignBusStopEvent at a bad index, and merely asking for extra sounds
  // all set it.
  for (const auto& c : cases) {
    TRoute r;
    r.SetNumber("12");
    // Index 9 lies past the end each time, so the stops are appended as A, B, C, and the moves and
    // indexes of the cases count from that.
    for (const char* n : {"A", "B", "C"}) r.InsertBusStop(0, 9, NamedStop(n));
    r.Modified = false;
    c.op(r);
    EXPECT_EQ(r.Modified, c.modified) << c.what;
  }
  TRoute r;
  // Bad passages differ by accessor. Point, stop and name give 255, null and "". Count, insert and
  // message access throw EAssertion. A missing stop of a valid passage gives an empty message.
  EXPECT_EQ(r.GetBusStopPoint(2, 0), 255);
  EXPECT_EQ(r.GetBusStop(-1, 0), nullptr);
  EXPECT_EQ(r.GetBusStopName(2, 0), "");
  EXPECT_THROW(r.GetBusStopCount(2), EAssertion);
  EXPECT_THROW(r.InsertBusStop(2, 0, NamedStop("X")), EAssertion);
  EXPECT_THROW(r.GetBusStopMessage(-1, 0, 0), EAssertion);
  EXPECT_EQ(r.GetBusStopMessage(0, 5, 0), "");
  r.SetName(std::string(30, 'x'));
  // Names are cut to 22 characters, as in version 2 files.
  EXPECT_EQ(r.GetName(), std::string(22, 'x'));
  EXPECT_EQ(r.GetColor(2), 0);
  r.InsertBusStop(1, 0, NamedStop("Z"));
  r.InsertBusStop(0, 0, NamedStop("Y"));
  // Inserting at 0 puts X before Y; SwapPassages then brings Z into passage 0.
  r.InsertBusStop(0, 0, NamedStop("X"));
  EXPECT_EQ(r.GetTotalBusStopCount(), 3);
  r.SwapPassages();
  EXPECT_EQ(r.GetBusStopName(0, 0), "Z");
  r.Clear();
  EXPECT_EQ(r.GetTotalBusStopCount(), 0);
}

TEST(Route, DeeplyNestedFileIsRefusedWithAMessage) {
  TRecordingSink sink;
  TTempDir dir;
  std::string deep = "<Route version=\"2\"><Passages><Passage><BusStops><BusStop><Scripts>";
  for (int i = 0; i < 20000; ++i) deep += "<TabloScripts>";
  for (int i = 0; i < 20000; ++i) deep += "</TabloScripts>";
  deep += "</Scripts></BusStop></BusStops></Passage></Passages></Route>";
  dir.Write("deep.xml", deep);
  TRoute route;
  // The 20000 levels lie far past the nesting the reader accepts. Even with no database the load
  // fails, with an Error whose text includes 64.
  EXPECT_FALSE(route.LoadFromFile(dir.File("deep.xml"), nullptr));
  ASSERT_TRUE(sink.Contains(TMsgKind::Error));
  EXPECT_NE(sink.Messages.back().Text.find("64"), std::string::npos) << sink.Messages.back().Text;
}

TEST(RouteFile, StopsWithTheSameOrNearlyTheSameEventsReadAsEachAlone) {
  // Each stop's events as read from the route, stop after stop, and as the
  // stop's element read alone gives them.
  const std::string events[] = {
      "<Events><Event number=\"0\"><File value=\"%0a.mp3\"/><File value=\"%11\"/></Event></Events>",
      "<Events><Event number=\"0\"><File value=\"%0a.mp3\"/><File value=\"%11\"/></Event></Events>",
      "<Events><Event number=\"0\"><File value=\"%0b.mp3\"/><File value=\"%11\"/></Event></Events>",
      "<Events><Event number='0'><File value='%0b.mp3'/><File value=\"%11\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0b.mp3\"/><File value=\"%11\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0b.mp3\"/><File value=\"%12\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0b.mp3\"/><File value=\"%12\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0b.mp3\"/><File value=\"%12\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0&#1074;.mp3\"/></Event></Events>",
      "<Events><Event number=\"1\"><File value=\"%0в.mp3\"/></Event></Events>",
      "<Events/>",
      "<Events><Event number=\"2\"><File value=\"%0a.mp3\"/></Event><Event number=\"0\"/></Events>",
  };
  // What follows the events: the next element, text, or nothing.
  const char* const after[] = {"<Script/>", "<Script/>", "x<Script/>", "", "<Script/>", "<Messages/>"};
  std::vector<std::string> stops;
  std::string text = "<Route version=\"2\"><Passages><Passage><BusStops>";
  for (std::size_t i = 0; i < std::size(events); ++i) {
    // Each stop's events are followed by after[i % 6], so equal or nearly equal events meet
    // different followers: an element, text or nothing.
    stops.push_back("<BusStop name=\"S" + std::to_string(i) + "\">" + events[i] + after[i % std::size(after)] +
                    "</BusStop>");
    text += stops.back();
  }
  // The second passage repeats stops 1, 0 and 1, so equal stops are read again after other stops.
  text += "</BusStops></Passage><Passage><BusStops>" + stops[1] + stops[0] + stops[1] +
          "</BusStops></Passage></Passages></Route>";
  TRouteFixture f;
  auto r = f.Load(text);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->GetBusStopCount(0), static_cast<int>(std::size(events)));
  auto alone = [](const std::string& stop) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(stop.c_str()));
    // A stop's element read alone, as version 2 with no database, gives the reference events.
    return TBusStop::Create(doc.document_element(), 2, nullptr);
  };
  for (std::size_t i = 0; i < std::size(events); ++i) {
    const TBusStop* got = r->GetBusStop(0, static_cast<int>(i));
    auto want = alone(stops[i]);
    EXPECT_EQ(got->Events(), want->Events()) << stops[i];
    for (int e = 0; e < kEventCount; ++e)
      EXPECT_EQ(got->Events().GetPlayList(e)->ToTexts(), want->Events().GetPlayList(e)->ToTexts()) << stops[i];
  }
  const std::size_t second[] = {1, 0, 1};
  for (std::size_t i = 0; i < std::size(second); ++i)
    for (int e = 0; e < kEventCount; ++e)
      EXPECT_EQ(r->GetBusStop(1, static_cast<int>(i))->Events().GetPlayList(e)->ToTexts(),
                alone(stops[second[i]])->Events().GetPlayList(e)->ToTexts())
          << i;
  // A stop's lists are its own: a change to one is no change to another.
  r->GetBusStop(0, 1)->Events().GetPlayList(0)->AddText("%0c.mp3");
  // Stops 0 and 1 have equal events, yet adding to stop 1's event 0 leaves stop 0 with its two
  // files, so the lists are not shared.
  EXPECT_EQ(r->GetBusStop(0, 0)->Events().GetPlayList(0)->Count(), 2);
}

namespace {

// Nested "d" elements, levels deep, for the depth cases.
std::string Nest(int levels) { return NestedElements(levels, "d"); }

}  // namespace

TEST(RouteFile, NestingTooDeepIsRefusedWhereverItLiesBeforeTheDatabaseChanges) {
  // The root lies at depth 1, its parts at 2, a stop at 5, its script's root at 7. The
  // first stop stores its point in the database's entry when it is read.
  const std::string filling = std::string("<BusStop guid=\"") + kGuidA +
                              "\" name=\"x\"><Coord x=\"38\" y=\"56\" size=\"40\"/></BusStop>";
  // The first passage holds the filling stop and then the case's stop. The second passage starts
  // with an empty stop and then the case's second stops.
  auto route = [&](const std::string& attrs, const std::string& stop, const std::string& tail,
                   const std::string& second) {
    return "<Route" + attrs + "><Passages><Passage><BusStops>" + filling + stop +
           "</BusStops></Passage><Passage><BusStops><BusStop/>" + second +
           "</BusStops></Passage></Passages>" + tail + "</Route>";
  };
  // With Script at depth 6, Nest(kMaxDepth - 6) starts at 7 and ends at 7 + kMaxDepth - 7 =
  // kMaxDepth, the deepest accepted, and one level more is refused. Under Colors or Messages at
  // depth 2, Nest(kMaxDepth - 1) ends at kMaxDepth + 1, as does Nest(kMaxDepth) straight under the
  // root.
  struct {
    const char* where;
    const char* version;
    std::string stop, tail;
    bool tooDeep;
    std::string second = "";  // more stops of the second passage
  } cases[] = {
      {"in a script, at the bound", "2", "<BusStop><Script>" + Nest(xml::kMaxDepth - 6) + "</Script></BusStop>",
       "", false},
      {"in a script", "2", "<BusStop><Script>" + Nest(xml::kMaxDepth - 5) + "</Script></BusStop>", "", true},
      {"in an unread part of a stop", "2", "<BusStop><Other>" + Nest(xml::kMaxDepth - 5) + "</Other></BusStop>",
       "", true},
      {"after the passages", "2", "", "<Colors>" + Nest(xml::kMaxDepth - 1) + "</Colors>", true},
      {"in the messages", "2", "", "<Messages>" + Nest(xml::kMaxDepth - 1) + "</Messages>", true},
      {"in a file of an unknown version", "7", "", Nest(xml::kMaxDepth), true},
      {"after a malformed number", "2",
       "<BusStop><Coord x=\"abc\"/></BusStop><BusStop>" + Nest(xml::kMaxDepth) + "</BusStop>", "", true},
      {"in the second passage, at the bound", "2", "<BusStop/>", "", false,
       "<BusStop><Script>" + Nest(xml::kMaxDepth - 6) + "</Script></BusStop>"},
      {"in the second passage", "2", "<BusStop/>", "", true,
       "<BusStop><Script>" + Nest(xml::kMaxDepth - 5) + "</Script></BusStop>"},
  };
  for (const bool large : {false, true}) {
    // A large file is checked beside the reading, a small one before it.
    const std::string padding = large ? " SpCity=\"" + std::string(1024 * 1024, 'a') + "\"" : "";
    for (const auto& c : cases) {
      const std::string where = std::string(c.where) + (large ? " (large file)" : "");
      TRouteFixture f;
      const std::string text =
          route(std::string(" version=\"") + c.version + "\"" + padding, c.stop, c.tail, c.second);
      bool unsupported = false;
      f.dir.Write("r.bus", text);
      TRoute r;
      const bool loaded = r.LoadFromFile(f.dir.File("r.bus"), &f.db, &unsupported);
      EXPECT_EQ(loaded, !c.tooDeep) << where;
      // Even the version 7 file is refused for its depth, so unsupported stays false in every
      // case.
      EXPECT_FALSE(unsupported) << where;
      ASSERT_EQ(f.sink.Messages.size(), c.tooDeep ? 1u : 0u) << where;
      if (!c.tooDeep) {
        EXPECT_EQ(r.GetBusStopCount(0), 2) << where;
        // An accepted file has stored the filling stop's Coord in the station's slot 1, longitude
        // 38.
        EXPECT_EQ(f.station->GetLon(1), 38) << where;
        continue;
      }
      EXPECT_EQ(f.sink.Messages[0].Kind, TMsgKind::Error) << where;
      EXPECT_NE(f.sink.Messages[0].Text.find("вложены глубже"_cp), std::string::npos) << where;
      // Nothing of the refused file reaches the database.
      EXPECT_EQ(f.station->GetLon(1), -1000) << where;
      EXPECT_EQ(f.station->GetPointComment(1), "") << where;
    }
  }
}

namespace {

// A version 2 route file with a stop for each script in the first passage,
// each script the XML written inside the stop's "Script" element.
std::string RouteWithScripts(const std::vector<std::string>& scripts) {
  // Stop i's guid ends in the digit i, so the guids differ for up to ten scripts; every use here
  // passes two.
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<Route number=\"1\" name=\"R\" version=\"2\"><Passages><Passage><BusStops>";
  for (std::size_t i = 0; i < scripts.size(); ++i)
    s += "<BusStop id=\"0\" name=\"S" + std::to_string(i) +
         "\" guid=\"{00000000-0000-0000-0000-00000000000" + std::to_string(i) + "}\"><Script>" +
         scripts[i] + "</Script></BusStop>";
  return s + "</BusStops></Passage></Passages></Route>";
}

// Passage by passage, stop by stop.
std::vector<std::string> Scripts(const TRoute& r) {
  std::vector<std::string> out;
  for (int P = 0; P < r.PassageCount(); ++P)
    for (int I = 0; I < r.GetBusStopCount(P); ++I) out.push_back(r.GetBusStopScript(P, I));
  return out;
}

// Every stop's script given again as plain text, as a stop made in the
// editor holds it: the route then prints each script from its text.
void ScriptsAsText(TRoute& r) {
  for (int P = 0; P < r.PassageCount(); ++P)
    for (int I = 0; I < r.GetBusStopCount(P); ++I) {
      TBusStop* s = r.GetBusStop(P, I);
      const std::string text = s->GetScript();
      s->SetScript(text);
    }
}

// The file's bytes, or the message that refused them.
std::string SavedOrError(const TRoute& r) {
  // A refused save throws. Turning the exception into text lets a refusal be compared with another
  // save just as bytes are.
  try {
    return r.SaveToBytes();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// The long Cyrillic route of the round-trip test above, as file bytes.
std::string LongCyrillicRoute() {
  // The same text lengths as the round-trip test, without messages, sounds or end-stop names.
  TRoute r;
  r.SetName("Железнодорожный вокзал - Северный микрорайон"_cp);
  const std::string phrase = "Следующая остановка № 12 «Площадь Победы» • пересадка — €, ™ "_cp;
  for (int i = 0; i < 12; ++i) {
    std::string text;
    for (int k = 0; k < 40 + 23 * i; ++k) text += phrase;
    auto stop = NamedStop("Остановка "_cp + std::to_string(i));
    stop->SetScript("<TabloScripts><Fonts/><Events><Event n=\"0\"><Board n=\"0\"><Block effect=\"5\">"
                    "<Text>" + text + "</Text></Block></Board></Event></Events></TabloScripts>");
    r.InsertBusStop(i % 2, i / 2, std::move(stop));
  }
  return r.SaveToBytes();
}


// The sample routes and the long-Cyrillic route as they are, and routes
// whose scripts read back as another tree once turned into text (or are
// refused): each with what it is.
std::vector<std::pair<std::string, std::string>> RoutesWithOddScripts() {
  std::vector<std::pair<std::string, std::string>> cases;
  // The sample routes are read from the source tree; each must be non-empty.
  for (const char* name : {"Route1.bus", "Route12.bus", "Route3K.bus"}) {
    std::ifstream in(SourceDir() / "examples" / "program" / "WorkDir" / name, std::ios::binary);
    cases.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    EXPECT_FALSE(cases.back().second.empty()) << name;
  }
  cases.push_back({"long Cyrillic scripts", LongCyrillicRoute()});
  const std::pair<const char*, std::string> odd[] = {
      {"CR in a text", "<TabloScripts><Text>a&#13;b</Text></TabloScripts>"},
      {"blank text", "<TabloScripts><Text>&#32;&#9;</Text><Text>x</Text></TabloScripts>"},
      {"empty text", "<TabloScripts><Text>&#0;</Text><Text>a&#0;b</Text></TabloScripts>"},
      {"no code page form", "<TabloScripts><Text>Ω and 中</Text></TabloScripts>"},
      {"broken UTF-8", "<TabloScripts><Text>\xFF\xC0\xAF \xE0\x80\x80 \x90\x81</Text></TabloScripts>"},
      {"CDATA", "<TabloScripts><Text><![CDATA[a<b]]></Text></TabloScripts>"},
      {"controls in values", "<TabloScripts><Text a=\"x&#9;y&#13;z&#10;\" b='\"'>t</Text></TabloScripts>"},
      {"mixed content", "<TabloScripts><!-- c --><?pi x?> lead <B/> tail &amp; &lt;&gt;\"' </TabloScripts>"},
      {"name without a form", "<TabloScripts><TΩ/></TabloScripts>"},  // the save is refused
      {"blanks kept", "<TabloScripts>\n\t<Text>  Ёж  №  </Text>\n</TabloScripts>"},
      {"text first", "text first<TabloScripts/>"},
      {"two elements", "<A/><B/>"},
      {"no script", ""},
  };
  // Each odd script goes into two stops of a version 2 file.
  for (const auto& [what, script] : odd) cases.push_back({what, RouteWithScripts({script, script})});
  return cases;
}

}  // namespace

TEST(RouteFile, ScriptsReadFromTheFileAreTheTextsAndSaveAsTheTextsWould) {
  // Stops read from a file keep their scripts in the parsed file until one
  // is asked for. The same file with every script turned into text is the
  // reference: the texts and the saved bytes must not differ. The odd
  // scripts are those whose text reads back as another tree.
  for (const auto& c : RoutesWithOddScripts()) {
    SCOPED_TRACE(c.first);
    TRouteFixture f;
    f.dir.Write("r.bus", c.second);
    auto kept = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
    auto text = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
    ASSERT_TRUE(kept && text);
    ScriptsAsText(*text);
    // Saved before any script is looked at, then after.
    const std::string saved = SavedOrError(*text);
    // Saving once before Scripts reads every script and once after shows that looking at the
    // scripts does not change the saved bytes.
    EXPECT_EQ(SavedOrError(*kept), saved);
    EXPECT_EQ(Scripts(*kept), Scripts(*text));
    EXPECT_EQ(SavedOrError(*kept), saved);
  }
}

TEST(RouteFile, ScriptsKeptInTheFileYieldToEditsAndOutliveTheirRoute) {
  TRouteFixture f;
  f.dir.Write("r.bus", LongCyrillicRoute());
  auto route = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
  auto text = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
  ASSERT_TRUE(route && text);
  ScriptsAsText(*text);

  // A save first: what it found about the file's bytes is kept with the stops.
  EXPECT_EQ(route->SaveToBytes(), text->SaveToBytes());
  // A script set after the load and that save is the one read and written.
  const std::string edited = "<TabloScripts><Events><Event n=\"1\">Новый</Event></Events></TabloScripts>"_cp;
  route->SetBusStopScript(1, 2, edited);
  text->SetBusStopScript(1, 2, edited);
  EXPECT_EQ(route->GetBusStopScript(1, 2), edited);
  EXPECT_EQ(route->SaveToBytes(), text->SaveToBytes());

  // Copies of the stops keep their scripts once the route read from the
  // file is gone.
  TRoute copy, textCopy;
  for (int P = 0; P < 2; ++P) {
    // SetPassage copies each passage into a route that outlives route.reset(). These copies and
    // the CreateCopy stop must still give the same scripts.
    copy.SetPassage(P, route->GetPassage(P));
    textCopy.SetPassage(P, text->GetPassage(P));
  }
  auto stop = TBusStop::CreateCopy(*route->GetBusStop(0, 3));
  route.reset();
  EXPECT_EQ(copy.SaveToBytes(), textCopy.SaveToBytes());
  EXPECT_EQ(Scripts(copy), Scripts(*text));
  EXPECT_EQ(stop->GetScript(), text->GetBusStopScript(0, 3));
}

namespace {

// The route of the file read, then saved with the scripts copied from the
// file's bytes where that is allowed, and saved again with every script
// printed from the parsed file: the two results (the bytes, the message that
// refused the save, or "not read").
std::pair<std::string, std::string> SavedWithAndWithoutFileBytes(TRouteFixture& f, const std::string& bytes) {
  f.dir.Write("r.bus", bytes);
  auto r = TRoute::CreateFromFile(f.dir.File("r.bus"), &f.db);
  if (!r) return {"not read", "not read"};
  const std::string with = SavedOrError(*r);
  // With reuse off, every script is printed from the tree. Reuse is turned on again before
  // returning, and SavedOrError catches refusals, so the setting is restored on both paths.
  xml::SetPrintedBytesReuse(false);
  const std::string without = SavedOrError(*r);
  xml::SetPrintedBytesReuse(true);
  return {with, without};
}

}  // namespace

TEST(RouteFile, ScriptsCopiedFromTheFileSaveAsTheirTreesPrint) {
  TRouteFixture f;
  std::vector<std::pair<std::string, std::string>> cases;
  for (auto& c : RoutesWithOddScripts()) {
    cases.push_back(c);
    // And as the program writes it back.
    std::string again = SavedWithAndWithoutFileBytes(f, c.second).second;
    // Only a case that saved gives bytes starting with the XML declaration, and only those are
    // added again, in the form the program writes.
    if (again.starts_with("<?xml")) cases.push_back({c.first + ", written again", again});
  }
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Each case, the sample and its rewrite alike, must save the same with and without copied
    // bytes.
    const auto [with, without] = SavedWithAndWithoutFileBytes(f, bytes);
    EXPECT_EQ(with, without);
  }
}

TEST(RouteFile, ChangedScriptBytesSaveAsTheirTreesPrint) {
  // A script with every form the copy takes, written by the program; then
  // each byte of its stop's "Script" element changed in turn, and the forms
  // the copy must not take put in everywhere.
  TRouteFixture f;
  TRoute r;
  auto stop = NamedStop("Остановка"_cp);
  stop->SetScript(
      "<TabloScripts><Fonts><Font Name=\"Стандартный 8x8\" Number=\"0\" /></Fonts><Events>"
      "<Event n=\"0\" v=\"&amp;&lt;&quot;>'&#9;\"><Board n=\"1\"><Text>Остановка № 5 • &amp; &lt; &gt; \"'"
      "</Text><Empty /></Board>lead<B />tail</Event></Events></TabloScripts>"_cp);
  r.InsertBusStop(0, 0, std::move(stop));
  const std::string base = r.SaveToBytes();
  // `base` is the program's own save, so its script has the form the copy takes. The range
  // from..to covers the whole Script element, the 9 characters of "</Script>" included.
  const std::size_t from = base.find("<Script>"), to = base.find("</Script>") + 9;
  // The tab in the v attribute must be written as a character reference.
  ASSERT_NE(base.find("&#09;"), std::string::npos);
  {
    // The copy takes the script as written.
    f.dir.Write("base.bus", base);
    xml::TParsedFile file;
    // LoadFile fills both the tree and file.text, the bytes the copy is taken from.
    ASSERT_TRUE(xml::LoadFile(f.dir.File("base.bus"), file.doc, nullptr, &file.text));
    pugi::xml_node script = file.doc.select_node("//Script").node().first_child();
    // Bytes must come back for the untouched script at depth 6 with a tab indent, so the copy is
    // taken at all.
    EXPECT_FALSE(xml::PrintedBytes(file, script, "\t", 6).empty());
  }
  auto check = [&](const std::string& bytes, const std::string& what) {
    const auto [with, without] = SavedWithAndWithoutFileBytes(f, bytes);
    EXPECT_EQ(with, without) << what;
    // HasFailure sees any failure of the test so far, so after the first mismatch every later
    // check returns false and the loops stop.
    return !testing::Test::HasFailure();
  };
  ASSERT_TRUE(check(base, "as written"));
  const char changes[] = {'<', '>', '&', '"', '\'', '/', '=', ' ', '\t', '\n', '\r', 'x', '#',
                          ';', '\0', '\x7F', '\x80', '\xD0', '\xFF', '1'};
  const std::string inserts[] = {"<!-- c -->", "<![CDATA[x]]>", "<?pi x?>", "'", "&apos;", "&quot;",
                                 "&gt;", "&#13;", "&#09;", "&#10;", "&#32;", "&#00;", "&#x41;", "\r",
                                 "\r\n", " ", "\t", "\n", "Ω", "\xFF", "<X></X>", "<X />", "<Щ />", "x"};
  const std::size_t nc = std::size(changes), ni = std::size(inserts);
  for (std::size_t at = from; at < to; ++at) {
    // Four picks per byte, at, 7·at+3, 5·at+1 and 3·at+2 taken mod 20, spread the changes. At byte
    // 100 they are entries 0, 3, 1 and 2.
    for (std::size_t k : {at, at * 7 + 3, at * 5 + 1, at * 3 + 2}) {
      std::string changed = base;
      changed[at] = changes[k % nc];
      // A change equal to the byte already there would repeat the base, so it is skipped.
      if (changed != base && !check(changed, "byte " + std::to_string(at) + " as " +
                                                 std::to_string(static_cast<int>(changes[k % nc]))))
        return;
    }
    for (std::size_t k : {at, at * 7 + 3}) {
      std::string changed = base;
      // Two inserts per position, chosen by at and 7·at+3 mod 24.
      changed.insert(at, inserts[k % ni]);
      if (!check(changed, "\"" + inserts[k % ni] + "\" at " + std::to_string(at))) return;
    }
  }
}
