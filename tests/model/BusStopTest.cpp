/*
 * Tests TBusStop, which refers to a TBusStopDescription. The description is found in a TBusStopsDB
 * by GUID, by name, or by ID in version 0. The tests cover choosing a point from file coordinates,
 * reading older script layouts, writing the XML element and reading it back, and copying. They
 * also cover sound templates that fill event playlists from a stop and the next one, and
 * TGuidFinder, which must answer as the database does. Read parses XML text and calls
 * TBusStop::Create with a file version, an optional notes list and an optional shared finder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/SoundTemplate.h"
#include "model/Xml.h"
#include "support/TestSupport.h"

namespace {

const char* const kGuidA = "{11111111-2222-3333-4444-555555555555}";
const char* const kGuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// A database with one description: GUID kGuidA, named "Вокзал", point 0 at 37.5, 55.7 with a
// comment, size 30 and extra size 100. The tests read its id back as 0 after Add.
struct TDbFixture {
  TBusStopsDB db;
  TBusStopDescriptionPtr station;
  TDbFixture() {
    station = TBusStopDescription::Create(kGuidA);
    station->SetName(0, "Вокзал"_cp);
    station->SetSoundFile(0, ".\\vokzal.mp3");
    station->SetLon(0, 37.5);
    station->SetLat(0, 55.7);
    station->SetPointComment(0, "Север"_cp);
    station->SetSize(0, 30);
    station->SetExtraSize(0, 100);
    db.Add(station);
  }
};

pugi::xml_document Parse(const std::string& utf8) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(utf8.c_str())) << utf8;
  return doc;
}

// With no notes list, a note goes to the message sink instead, as OlderScriptsLayout checks.
std::unique_ptr<TBusStop> Read(const std::string& utf8, int version, TBusStopsDB* db,
                               TLoadNotes* notes = nullptr, TGuidFinder* finder = nullptr) {
  auto doc = Parse(utf8);
  return TBusStop::Create(doc.document_element(), version, db, notes, finder);
}


}  // namespace

TEST(BusStop, DescriptionLookup) {
  TDbFixture f;
  struct {
    std::string attrs;
    bool fromDb;
    const char* guid;  // expected GUID of a new description, or nullptr
  } cases[] = {
      {std::string("guid=\"") + kGuidA + "\" name=\"Другое\"", true, nullptr},
      {std::string("guid=\"") + kGuidB + "\" name=\"вокзал\"", true, nullptr},
      {"name=\"Вокзал\"", false, nullptr},  // no GUID: never the database's entry
      {std::string("guid=\"") + kGuidB + "\" name=\"Нет такой\"", false, kGuidB},
  };
  // A known GUID wins over a different name, and an unknown GUID still finds the entry by a name
  // that differs only in case. Without a GUID a new description is made, and an unmatched one
  // keeps the file's GUID.
  for (const auto& c : cases) {
    auto stop = Read("<BusStop " + c.attrs + "/>", 2, &f.db);
    // Description() is compared by pointer, so fromDb means the very entry held by the database.
    EXPECT_EQ(stop->Description() == f.station, c.fromDb) << c.attrs;
    if (!c.fromDb) {
      // A description made by the lookup has no ID, which reads 65535.
      EXPECT_EQ(stop->Description()->GetID(), 65535) << c.attrs;
    }
    if (c.guid) {
      EXPECT_EQ(stop->Description()->GuidText(), c.guid);
    }
  }
  EXPECT_EQ(f.db.Count(), 1);  // lookups add nothing to the database
}

TEST(BusStop, ChosenPointFromCoordinates) {
  TDbFixture f;
  std::string head = std::string("<BusStop guid=\"") + kGuidA + "\" name=\"x\">";
  // Coordinates equal to point 0 choose that point; its values then come from the description, so
  // the file's size 5 is not used.
  auto stop = Read(head + "<Coord x=\"37.5\" y=\"55.7\" size=\"5\"/></BusStop>", 2, &f.db);
  EXPECT_EQ(stop->GetPointIndex(), 0);
  EXPECT_EQ(stop->GetSize(), 30);  // the description's point, not the file's size
  // Longitude -1000 means no point, and 255 is the index for none.
  stop = Read(head + "<Coord x=\"-1000\" y=\"55.7\" size=\"40\"/></BusStop>", 2, &f.db);
  EXPECT_EQ(stop->GetPointIndex(), 255);
  // Coordinates that match no point, given with size 0, choose nothing and add no point.
  stop = Read(head + "<Coord x=\"38\" y=\"56\" size=\"0\"/></BusStop>", 2, &f.db);
  EXPECT_EQ(stop->GetPointIndex(), 255);
  EXPECT_EQ(f.station->GetLon(1), -1000);
  // Coordinates that match no point, given with a size, add a new point to the database entry at
  // index 1, with comment "Координата" and the file's azimuth.
  stop = Read(head + "<Coord x=\"38\" y=\"56\" size=\"40\" extraSize=\"90\" azimuth=\"45\"/></BusStop>",
              2, &f.db);
  EXPECT_EQ(stop->GetPointIndex(), 1);
  // The point is written into the database entry.
  EXPECT_EQ(f.station->GetLon(1), 38);
  EXPECT_EQ(f.station->GetPointComment(1), "Координата"_cp);
  EXPECT_EQ(f.station->GetAzimuth(1), 45);
  // Version 1 has no azimuth.
  stop = Read(head + "<Coord x=\"39\" y=\"56\" size=\"40\" azimuth=\"45\"/></BusStop>", 1, &f.db);
  EXPECT_EQ(stop->GetAzimuth(), 0);

  TBusStop none;
  // A stop without a description has 17 bytes of 0xFF as its zone record and -1000 as X, and
  // GetName asserts.
  EXPECT_EQ(none.GetZoneRecord1(), std::string(17, '\xFF'));
  EXPECT_EQ(none.GetX(), -1000);
  EXPECT_THROW(none.GetName(), EAssertion);
  none.SetDescription(f.station);
  // Point 3 has no comment, so the choice is refused and the index stays 255.
  none.SelectPoint(3);  // a point without a comment cannot be chosen
  EXPECT_EQ(none.GetPointIndex(), 255);
  none.SelectPoint(0);
  EXPECT_EQ(none.GetPointIndex(), 0);
  // Record 1 is the extra zone and record 2 is the zone of the chosen point.
  EXPECT_EQ(none.GetZoneRecord1(), f.station->GetExtraZoneRecord(0));
  EXPECT_EQ(none.GetZoneRecord2(), f.station->GetZoneRecord(0));
  TGoogleData g = none.GetGoogleData();
  EXPECT_EQ(g.Name, "Вокзал"_cp);
  // Longitude comes first, then latitude, each with six decimals.
  EXPECT_EQ(g.Coords, "37.500000,55.700000");
  EXPECT_EQ(g.Zone, f.station->GetZoneKml(0));
  EXPECT_EQ(g.ExtraZone, f.station->GetExtraZoneKml(0));
  // SetMessage tells whether the value changed: repeating a value gives false, and index 3 lies
  // outside the three messages.
  EXPECT_TRUE(none.SetMessage(1, "m"));
  EXPECT_FALSE(none.SetMessage(1, "m"));
  EXPECT_FALSE(none.SetMessage(3, "m"));
  EXPECT_EQ(none.GetMessage(3), "");
}

TEST(BusStop, ScriptSubTreeRoundTrip) {
  TDbFixture f;
  // The Script element's child is kept as XML text, and the escaped "&amp;" stays escaped in that
  // text.
  auto stop = Read(std::string("<BusStop guid=\"") + kGuidA +
                       "\" name=\"Вокзал\"><Script><TabloScripts><Event n=\"1\">Текст &amp; "
                       "•</Event></TabloScripts></Script></BusStop>",
                   2, &f.db);
  EXPECT_EQ(stop->GetScript(), "<TabloScripts><Event n=\"1\">Текст &amp; •</Event></TabloScripts>"_cp);
  pugi::xml_document out;
  stop->SaveToXml(out.append_child("BusStops"));
  // BusStops first, then the BusStop element written into it.
  auto again = TBusStop::Create(out.first_child().first_child(), 2, &f.db);
  EXPECT_EQ(again->GetScript(), stop->GetScript());
  // The document element is written, not the declaration or a comment.
  stop->SetScript("<?xml version=\"1.0\"?><!-- c --><TabloScripts/>");
  pugi::xml_document out2;
  stop->SaveToXml(out2.append_child("BusStops"));
  EXPECT_STREQ(out2.first_child().first_child().child("Script").first_child().name(),
               "TabloScripts");
  // A script that is not XML fails the save and writes nothing.
  stop->SetScript("<TabloScripts><Event>");
  pugi::xml_document out3;
  pugi::xml_node parent = out3.append_child("BusStops");
  EXPECT_THROW(stop->SaveToXml(parent), std::runtime_error);
  EXPECT_FALSE(parent.first_child());
}

TEST(BusStop, OlderScriptsLayout) {
  // Collects messages sent to the sink while it lives; only the last read here, which has no notes
  // list, should add one.
  TRecordingSink sink;
  // Each older script: fonts, then events whose first event holds the boards.
  auto doc = [](const char* board) {
    return std::string("<Doc><Fonts f=\"1\"/><Events><Event><Board n=\"") + board +
           "\"/></Event></Events></Doc>";
  };
  // The merged result: the fonts of the first script, and the boards of each script's first event
  // gathered in order into one event under TabloScripts.
  const std::string expected =
      "<TabloScripts><Fonts f=\"1\" /><Events><Event><Board n=\"0\" /><Board n=\"1\" />"
      "<Board n=\"2\" /></Event></Events></TabloScripts>";
  // Version 1 holds each script as escaped text, so '<' and '>' become entities.
  auto escape = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
    return out;
  };
  // The third script lacks the expected fonts and events.
  std::string v2 = "<BusStop name=\"a\"><Scripts><S>" + doc("0") + "</S><S>" + doc("1") +
                   "</S><S><Short/></S><S>" + doc("2") + "</S></Scripts></BusStop>";
  // Besides the odd script, the version 1 list has an empty script and a text that is not XML; all
  // of these together add only one note.
  std::string v1 = "<BusStop name=\"a\"><Scripts><S>" + escape(doc("0")) + "</S><S></S><S>" +
                   escape(doc("1")) + "</S><S>not xml &lt;</S><S>" + escape(doc("2")) +
                   "</S></Scripts></BusStop>";
  for (auto [xmlText, version] : {std::pair{v2, 2}, std::pair{v1, 1}}) {
    TLoadNotes notes;
    auto stop = Read(xmlText, version, nullptr, &notes);
    pugi::xml_document got;
    // Both sides are loaded and written again before comparing, so formatting differences in the
    // stored text do not count.
    ASSERT_TRUE(xml::LoadCp1251(stop->GetScript(), got)) << version;
    EXPECT_EQ(xml::NodeToCp1251(got.document_element()), xml::NodeToCp1251([&] {
                // Static so that the node outlives the lambda; a local document would be destroyed
                // on return and leave the node dangling.
                static pugi::xml_document e;
                e.load_string(expected.c_str());
                return e.document_element();
              }()))
        << version;
    EXPECT_EQ(notes.size(), 1u) << version;  // the odd script, skipped with a note
  }
  // A first script without its two parts is skipped; the next one serves.
  auto stop = Read("<BusStop name=\"a\"><Scripts><S><Doc><Only/></Doc></S><S>" + doc("5") +
                       "</S></Scripts></BusStop>",
                   2, nullptr);
  EXPECT_NE(stop->GetScript().find("<Board n=\"5\""), std::string::npos);
  EXPECT_EQ(sink.Messages.size(), 1u);  // without a notes list the note is shown
}

TEST(BusStop, Version0) {
  TDbFixture f;
  // Version 0 uses other names: ID, Name, an escaped Script attribute, BusStopPoint, and events E
  // holding F items.
  auto stop = Read(
      "<S ID=\"0\" Name=\"x\" Script=\"&lt;TabloScripts/&gt;\" BusStopPoint=\"0\"><Events>"
      "<E i=\"0\"><F>%0a.mp3</F></E><E i=\"1\"><F>%0lost.mp3</F></E><E i=\"2\"><F>%11</F></E>"
      "<E i=\"3\"><F>%0c.mp3</F><F>%21</F></E><E i=\"7\"><F>%0x.mp3</F></E></Events></S>",
      0, &f.db);
  EXPECT_EQ(stop->Description(), f.station);  // found by id
  EXPECT_EQ(stop->GetScript(), "<TabloScripts/>");
  EXPECT_EQ(stop->GetPointIndex(), 0);
  // Old events 0, 2 and 3 go to playlists 0, 1 and 2, and events 1 and 7 are not taken.
  EXPECT_EQ(stop->Events().GetPlayList(0)->ToTexts(), (std::vector<std::string>{"%0a.mp3"}));
  EXPECT_EQ(stop->Events().GetPlayList(1)->ToTexts(), (std::vector<std::string>{"%11"}));
  EXPECT_EQ(stop->Events().GetPlayList(2)->ToTexts(), (std::vector<std::string>{"%0c.mp3", "%21"}));
  // An unknown ID gives a new description named from the file, with no ID.
  auto unknown = Read("<S ID=\"99\" Name=\"Новая\"/>", 0, &f.db);
  EXPECT_EQ(unknown->GetName(), "Новая"_cp);
  EXPECT_EQ(unknown->Description()->GetID(), 65535);
  // Version 3 is refused, and an ID that is not a number fails conversion.
  EXPECT_THROW(Read("<S/>", 3, &f.db), std::runtime_error);
  EXPECT_THROW(Read("<S ID=\"x\"/>", 0, &f.db), EConvertError);
}

TEST(BusStop, WrittenElement) {
  TDbFixture f;
  TBusStop stop;
  stop.SetDescription(f.station);
  // Only event 1 gets an item, so only it is written.
  stop.Events().GetPlayList(1)->AddText("%0a.mp3");
  stop.VideoPlayList().Add("v.avi!01011231");
  pugi::xml_document doc;
  stop.SaveToXml(doc.append_child("BusStops"));
  pugi::xml_node e = doc.first_child().child("BusStop");
  // The first description added to the database has id 0.
  EXPECT_STREQ(e.attribute("id").value(), "0");
  EXPECT_STREQ(e.attribute("guid").value(), kGuidA);
  EXPECT_FALSE(e.child("Coord"));  // no chosen point
  EXPECT_EQ(xml::ElementCount(e.child("Events")), 1);
  EXPECT_STREQ(e.child("Events").first_child().attribute("number").value(), "1");
  // All three messages are written, each with a Value attribute even when it is empty.
  EXPECT_EQ(xml::ElementCount(e.child("Messages")), 3);
  EXPECT_STREQ(e.child("Messages").first_child().attribute("Value").value(), "");
  EXPECT_TRUE(e.child("Messages").first_child().attribute("Value"));
  EXPECT_STREQ(e.child("VideoPlayList").first_child().attribute("Value").value(), "v.avi!01011231");
  EXPECT_TRUE(e.child("Script"));
  // A stop without a script writes an empty Script element.
  EXPECT_FALSE(e.child("Script").first_child());

  auto back = TBusStop::Create(e, 2, &f.db);
  EXPECT_EQ(back->Events(), stop.Events());
  EXPECT_EQ(back->VideoPlayList().Lines(), stop.VideoPlayList().Lines());
  EXPECT_EQ(back->Description(), f.station);

  // The copy shares the description, while its video items are objects separate from the
  // original's.
  auto copy = TBusStop::CreateCopy(stop);
  EXPECT_EQ(copy->Description(), stop.Description());
  EXPECT_EQ(copy->Events().GetPlayList(1)->Item(0), stop.Events().GetPlayList(1)->Item(0));
  EXPECT_NE(copy->VideoPlayList().GetItem(0), stop.VideoPlayList().GetItem(0));
}

TEST(BusStop, VideoLinesReadInARowAreEachTheirOwnItem) {
  // Stops read one after another, the same lines again and again and others
  // between them: each stop holds what its lines give, in items of its own.
  TDbFixture f;
  // Lines repeat across stops and within one stop; the loop decides from TVideoPlayList::Add
  // itself whether a stop's lines are valid.
  const std::vector<std::vector<std::string>> stops = {
      {"v.avi!01011231(08001000:2;12001300)"},
      {"v.avi!01011231(08001000:2;12001300)", "v.avi!01011231(08001000:2;12001300)"},
      {"w.avi", "v.avi!01011231(08001000:2;12001300)"},
      {"v.avi!01011231(08001000:3;12001300)"},
      {"v.avi!01011231(08001000:2;12001300)", "bad.avi!01011231(08001000:x)"},
      {"v.avi!01011231(08001000:2;12001300)", "", "v.avi"},
  };
  std::vector<std::unique_ptr<TBusStop>> read;
  // One finder serves all reads, so any state it keeps from one read to the next is exercised.
  TGuidFinder finder(&f.db);  // shared, as by the stops of one file
  for (const auto& lines : stops) {
    std::string xml = "<BusStop><VideoPlayList>";
    for (const auto& l : lines) xml += "<Item Value=\"" + l + "\"/>";
    xml += "</VideoPlayList></BusStop>";
    TVideoPlayList expected;
    bool bad = false;
    try {
      // The expected list is built with the same Add; if Add throws, reading the stop must throw
      // the same EConvertError.
      for (const auto& l : lines) expected.Add(l);
    } catch (const EConvertError&) {
      bad = true;
    }
    if (bad) {
      EXPECT_THROW(Read(xml, 2, &f.db, nullptr, &finder), EConvertError) << xml;
      continue;
    }
    read.push_back(Read(xml, 2, &f.db, nullptr, &finder));
    const TVideoPlayList& got = read.back()->VideoPlayList();
    EXPECT_EQ(got.Lines(), expected.Lines()) << xml;
    ASSERT_EQ(got.Count(), expected.Count()) << xml;
    for (int i = 0; i < got.Count(); ++i) {
      // Each item's day count and schedule text must also match, so the parsed content is compared
      // and not only the text.
      EXPECT_EQ(got.GetItem(i)->Days.size(), expected.GetItem(i)->Days.size()) << xml;
      EXPECT_EQ(got.GetItem(i)->GetScheduleText(), expected.GetItem(i)->GetScheduleText()) << xml;
    }
  }
  // A change to one stop's item is no change to another's.
  read[0]->VideoPlayList().GetItem(0)->FileName = "changed.avi";
  EXPECT_EQ(read[1]->VideoPlayList().GetItem(0)->FileName, "v.avi");
  EXPECT_EQ(read[1]->VideoPlayList().GetItem(1)->FileName, "v.avi");
  EXPECT_NE(read[1]->VideoPlayList().GetItem(0), read[1]->VideoPlayList().GetItem(1));
}

TEST(SoundTemplates, MiddleAndLastStop) {
  TTempDir dir;
  // Every file except gone.mp3 exists in dir, so only that one can be reported missing.
  for (const char* f : {"dep.mp3", "app.mp3", "at.mp3", "final.mp3", "a.mp3", "b.mp3"})
    dir.Write(f, "x");
  auto descA = TBusStopDescription::Create();
  descA->SetSoundFile(0, ".\\a.mp3");
  auto descB = TBusStopDescription::Create();
  descB->SetSoundFile(0, ".\\b.mp3");
  TBusStop a, b;
  a.SetDescription(descA);
  b.SetDescription(descB);
  // Stale content that Apply must replace.
  b.Events().GetPlayList(2)->AddText("%0old.mp3");

  TSoundTemplatesForEvents t;
  // Templates exist for indices 0 to 3 only.
  EXPECT_THROW(t.GetPlayList(4), EAssertion);
  // Items with %0 name files. In the results "%11" becomes the stop's own sound file and "%21" the
  // next stop's.
  t.GetPlayList(0).AddText("%0.\\dep.mp3");
  t.GetPlayList(0).AddText("%11");
  t.GetPlayList(1).AddText("%0.\\app.mp3");
  t.GetPlayList(1).AddText("%21");
  t.GetPlayList(1).AddText("%0.\\gone.mp3");
  t.GetPlayList(2).AddText("%0.\\at.mp3");
  t.GetPlayList(2).AddText("%21");
  std::vector<std::string> missing;
  // Templates 0, 1 and 2 fill events 0, 1 and 2 of a, with b as the next stop. Files not found in
  // dir are left out and listed in missing.
  t.Apply(a, &b, dir.Path(), missing);
  using V = std::vector<std::string>;
  EXPECT_EQ(a.Events().GetPlayList(0)->ToTexts(), (V{"%0.\\dep.mp3", "%0.\\a.mp3"}));
  EXPECT_EQ(a.Events().GetPlayList(1)->ToTexts(), (V{"%0.\\app.mp3", "%0.\\b.mp3"}));
  EXPECT_EQ(a.Events().GetPlayList(2)->ToTexts(), (V{"%0.\\at.mp3", "%0.\\b.mp3"}));
  EXPECT_EQ(missing, V{".\\gone.mp3"});
  // The last stop: template 3 (empty here) for event 2, next-stop items vanish.
  missing.clear();
  t.Apply(b, nullptr, dir.Path(), missing);
  // "%21" has no next stop to name, so it is dropped.
  EXPECT_EQ(b.Events().GetPlayList(1)->ToTexts(), (V{"%0.\\app.mp3"}));
  EXPECT_EQ(b.Events().GetPlayList(2)->Count(), 0);
  EXPECT_EQ(missing, V{".\\gone.mp3"});
  t.GetPlayList(3).AddText("%0.\\final.mp3");
  t.Apply(b, nullptr, dir.Path(), missing);
  EXPECT_EQ(b.Events().GetPlayList(2)->ToTexts(), (V{"%0.\\final.mp3"}));
  TSoundTemplatesForEvents empty;
  // Empty templates empty every event, replacing what earlier Apply calls put there.
  empty.Apply(a, &b, dir.Path(), missing);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(a.Events().GetPlayList(e)->Count(), 0);
}

TEST(BusStop, GuidFinderFindsWhatTheDatabaseFinds) {
  // Past its first searches the finder answers from an index; for every GUID,
  // present once, present twice (the first in the database's order counts)
  // or absent, it gives the database's own answer.
  TBusStopsDB db;
  std::vector<TGUID> guids;
  // Forty descriptions with fresh GUIDs.
  for (int i = 0; i < 40; ++i) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, "Остановка "_cp + std::to_string(i));
    guids.push_back(d->GetGuid());
    db.Add(d);
  }
  // A second description with the GUID of number 7, added last, so the database's first match is
  // number 7.
  auto twin = TBusStopDescription::Create(GuidToString(guids[7]));
  twin->SetName(0, "Близнец"_cp);
  db.Add(twin);
  guids.push_back(NewGuid());  // in no description
  TGuidFinder finder(&db);
  // Three rounds over every GUID, so the finder's later answers, given after its first searches,
  // are compared too.
  for (int round = 0; round < 3; ++round)
    for (const TGUID& g : guids) {
      // Both start at -2, so the two searches must also set the index in the same way.
      int expected = -2, found = -2;
      bool inDb = db.FindByGuid(g, expected);
      EXPECT_EQ(finder.Find(g, found), inDb);
      EXPECT_EQ(found, expected);
    }
  int index = 0;
  // Without a database nothing is found, and the index is set to -1.
  TGuidFinder none(nullptr);
  EXPECT_FALSE(none.Find(guids[0], index));
  EXPECT_EQ(index, -1);
}
