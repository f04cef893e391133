#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/Encoding.h"
#include "support/TestSupport.h"

namespace {

const char* const kGuidA = "{11111111-2222-3333-4444-555555555555}";
const char* const kGuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// Version 2 as the program writes it; "Вокзал" comes before "Аэропорт".
std::string V2File() {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<BusStopsDB version="2" LastID="12">
	<BusStopDesc id="7" guid="{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}">
		<Name><Lang0 value="Вокзал"/><Lang2 value="Station"/></Name>
		<SoundFile><Lang0 value=".\snd\vokzal.mp3"/></SoundFile>
		<AdSoundFile/><AdText/>
		<Coords>
			<Coord5 x="37.5" y="55.7" value="Север" size="40" extraSize="120" azimuth="90"/>
		</Coords>
	</BusStopDesc>
	<BusStopDesc id="20" key="True" guid="{11111111-2222-3333-4444-555555555555}">
		<Name><Lang0 value="Аэропорт"/></Name>
		<Coords>
			<Coord0 x="37.1" y="55.1" value="" size="" extraSize="0" azimuth="0"/>
			<Coord1 x="37.2" y="55.2"/>
		</Coords>
	</BusStopDesc>
	<BusStopDesc guid="{22222222-2222-3333-4444-555555555555}"><Name><Lang0 value="Без номера"/></Name></BusStopDesc>
</BusStopsDB>
)");
}

std::string V1File() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<BusStopsDB version="1" LastID="3">
	<Stop ID="3" Name="Рынок" Name2="Market" Filename=".\rynok.mp3" Key="True"
	      X1="37.5" Y1="55.7" X2="37.6" Text2="" X3="37.7" Y3="55.9" Text3="Угол"/>
	<Stop Name="Без номера"/>
	<Stop ID="1" Name="Парк" X4="37.8" Y4="56"/>
</BusStopsDB>
)";
}

std::vector<std::string> Names(const TBusStopsDB& db) {
  std::vector<std::string> out;
  for (const auto& d : db.Items()) out.push_back(enc::ToUtf8(d->GetName(0)));
  return out;
}

TBusStopDescriptionPtr Stop(const std::string& utf8Name, std::uint16_t id = 65535) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, enc::FromUtf8(utf8Name));
  d->SetID(id);
  return d;
}

}  // namespace

TEST(BusStopsDB, ReadsVersion2) {
  TRecordingSink sink;
  TTempDir dir;
  dir.Write("BusStops.db", V2File());
  TBusStopsDB db(dir.File("BusStops.db"));
  ASSERT_EQ(Names(db), (std::vector<std::string>{"Аэропорт", "Вокзал"}));
  EXPECT_EQ(db.LastID, 20);  // at least the largest id in the file
  EXPECT_TRUE(db.PartlyRead());  // the entry without "id" was skipped
  EXPECT_EQ(sink.Messages.size(), 1u);

  const auto& air = db.GetItem(0);
  EXPECT_EQ(air->GuidText(), kGuidA);
  EXPECT_EQ(air->GetID(), 20);
  EXPECT_TRUE(air->GetKey());
  EXPECT_EQ(air->GetSize(0), 0);  // empty "size" reads as 0
  EXPECT_EQ(air->GetLat(1), 55.2);
  const auto& st = db.GetItem(1);
  EXPECT_EQ(st->GetID(), 7);
  EXPECT_FALSE(st->GetKey());
  EXPECT_EQ(st->GetName(2), "Station");
  EXPECT_EQ(st->GetSoundFile(0), ".\\snd\\vokzal.mp3");
  // Points fill the slots by position, whatever the element names.
  EXPECT_EQ(st->GetLon(0), 37.5);
  EXPECT_EQ(st->GetPointComment(0), "Север"_cp);
  EXPECT_EQ(st->GetExtraSize(0), 120);
  EXPECT_EQ(st->GetAzimuth(0), 90);
  EXPECT_EQ(st->GetLon(5), -1000);
}

TEST(BusStopsDB, ReadsVersion1) {
  TRecordingSink sink;
  TTempDir dir;
  dir.Write("old.db", V1File());
  TBusStopsDB db(dir.File("old.db"));
  ASSERT_EQ(Names(db), (std::vector<std::string>{"Парк", "Рынок"}));
  const auto& r = db.GetItem(1);
  EXPECT_EQ(r->GetID(), 3);
  EXPECT_EQ(r->GetName(1), "Market");
  EXPECT_EQ(r->GetSoundFile(0), ".\\rynok.mp3");
  EXPECT_TRUE(r->GetKey());
  EXPECT_EQ(r->GetPointComment(0), "0");  // no text attribute: "0"
  EXPECT_EQ(r->GetPointComment(1), "2");  // empty text: the point number
  EXPECT_EQ(r->GetLat(1), 0);             // no latitude: 0
  EXPECT_EQ(r->GetPointComment(2), "Угол"_cp);
  EXPECT_EQ(r->GetSize(2), 25);
  EXPECT_EQ(db.GetItem(0)->GetLon(3), 37.8);
  EXPECT_FALSE(db.GetItem(0)->GuidText().empty());
  EXPECT_TRUE(db.PartlyRead());
}

TEST(BusStopsDB, EqualNamesMergeAndIdsAreHandedOut) {
  TRecordingSink sink;
  TBusStopsDB db;
  db.LastID = 41;
  EXPECT_EQ(db.Add(Stop("Остановка")), 0);
  EXPECT_EQ(db.GetItem(0)->GetID(), 42);
  EXPECT_EQ(db.LastID, 42);

  auto same = Stop("остановка");
  same->SetName(1, "Stop");
  same->SetKey(true);
  EXPECT_EQ(db.Add(same), 0);  // merged, not inserted
  EXPECT_EQ(db.Count(), 1);
  EXPECT_EQ(db.LastID, 42);
  EXPECT_EQ(same->GetID(), 65535);  // no id for what was merged
  EXPECT_EQ(db.GetItem(0)->GetName(0), "Остановка"_cp);
  EXPECT_EQ(db.GetItem(0)->GetName(1), "Stop");
  EXPECT_TRUE(db.GetItem(0)->GetKey());

  EXPECT_EQ(db.Add(Stop("Парк", 43)), 1);  // a read id stays, LastID too
  EXPECT_EQ(db.LastID, 42);
  EXPECT_EQ(db.Add(Stop("Аллея")), 0);
  EXPECT_EQ(db.GetItem(0)->GetID(), 44);  // 43 is in use
  db.LastID = 65534;
  EXPECT_EQ(db.Add(Stop("Яр")), 3);
  EXPECT_EQ(db.GetItem(3)->GetID(), 0);  // never 65535: wraps to the first free id
  EXPECT_EQ(db.Add(nullptr), -1);
  EXPECT_TRUE(sink.Messages.empty());

  int index = -1;
  EXPECT_TRUE(db.FindByName("ПАРК"_cp, index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(db.FindByID(44, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(db.FindByID(7, index));
  std::string guid = db.GetItem(1)->GuidText();
  EXPECT_TRUE(db.FindByGuid(guid, index));
  EXPECT_EQ(index, 1);
  std::string lower = guid;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_FALSE(db.FindByGuid(lower, index));  // the text must match exactly
  int result = 0;
  EXPECT_EQ(db.FindPosition(*Stop("Б"), result), 1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(db.FindPosition(*Stop("Ящик"), result), -1);
  EXPECT_EQ(result, 1);
}

TEST(BusStopsDB, RefusesToAddWhenNoIdIsFree) {
  TRecordingSink sink;
  TBusStopsDB db;
  for (int id = 0; id < 65535; ++id) {
    auto d = TBusStopDescription::Create();
    char name[16];
    std::snprintf(name, sizeof name, "s%05d", id);
    d->SetName(0, name);
    d->SetID(static_cast<std::uint16_t>(id));
    ASSERT_EQ(db.Add(d), id);
  }
  EXPECT_EQ(db.Add(Stop("zzz")), -1);
  EXPECT_EQ(db.Count(), 65535);
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
}

TEST(BusStopsDB, FilesThatFailToLoadAreNeverSavedOver) {
  struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"unsupported version", "<BusStopsDB version=\"3\" LastID=\"1\"><BusStopDesc id=\"1\"/></BusStopsDB>"},
      {"version 258", "<BusStopsDB version=\"258\" LastID=\"1\"/>"},
      {"no root", "<Other/>"},
      {"broken XML", "<BusStopsDB version=\"2\"><BusStopDesc"},
  };
  for (const auto& c : cases) {
    TRecordingSink sink;
    TTempDir dir;
    dir.Write("BusStops.db", c.content);
    TBusStopsDB db(dir.File("BusStops.db"));
    EXPECT_TRUE(db.LoadFailed()) << c.what;
    EXPECT_EQ(db.Count(), 0) << c.what;
    EXPECT_EQ(sink.Messages.size(), 1u) << c.what;
    db.Add(Stop("Новая"));
    EXPECT_FALSE(db.Save()) << c.what;
    TBusStopsDB merge;
    merge.Add(Stop("Из слияния"));
    db.MergeFrom(merge);  // merging saves, and must not overwrite either
    EXPECT_EQ(dir.Read("BusStops.db"), c.content) << c.what;
    EXPECT_TRUE(sink.Contains(TMsgKind::Error)) << c.what;
  }
}

TEST(BusStopsDB, PartlyReadFileIsKeptAsBackupBeforeTheFirstSave) {
  TRecordingSink sink;
  TTempDir dir;
  dir.Write("BusStops.db", V2File());
  TBusStopsDB db(dir.File("BusStops.db"));
  ASSERT_TRUE(db.PartlyRead());
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(dir.Read("BusStops.db.bak"), V2File());
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(dir.Read("BusStops.db.bak"), V2File());  // only once
}

TEST(BusStopsDB, SaveThenLoadGivesTheSameEntries) {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db(dir.File("sub\\BusStops.db"));  // missing: an empty file is written
  EXPECT_TRUE(fsys::FileExists(dir.File("sub\\BusStops.db")));
  auto a = Stop("Вокзал \"Северный\" & <ж/д>");
  a->SetName(2, "Station");
  a->SetSoundFile(0, ".\\snd\\a.mp3");
  a->SetKey(true);
  a->SetLon(3, 37.123456789012);
  a->SetLat(3, -55.5);
  a->SetPointComment(3, "Угол"_cp);
  a->SetSize(3, 40);
  a->SetExtraSize(3, 150);
  a->SetAzimuth(3, 270);
  db.Add(a);
  db.Add(Stop("Аэропорт"));
  ASSERT_TRUE(db.Save());
  TBusStopsDB back(dir.File("sub\\BusStops.db"));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.LastID, db.LastID);
  EXPECT_FALSE(back.PartlyRead());
  // Points are read by position, so the unset points before slot 3 are
  // written too: the point comes back in its own slot, where route stops
  // that chose it look for it.
  EXPECT_EQ(back.GetItem(1)->GetLon(3), 37.123456789012);
  EXPECT_EQ(back.GetItem(1)->GetLon(0), -1000);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(back.GetItem(i)->SameAs(*db.GetItem(i))) << i;
  EXPECT_TRUE(sink.Messages.empty());
}

// A database far larger than the part a save hands to the disk at a time:
// written whole, and a save the disk stops midway leaves the old file and
// nothing beside it.
TEST(BusStopsDB, LargeDatabaseIsWrittenInPartsAndAFailureKeepsTheOldFile) {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db(dir.File("BusStops.db"));
  for (int i = 0; i < 5000; ++i) {
    auto d = Stop("Остановка " + std::to_string(i));
    d->SetSoundFile(0, ".\\snd\\stop" + std::to_string(i) + ".mp3");
    d->SetLon(0, 37 + i / 10000.0);
    d->SetLat(0, 55 + i / 10000.0);
    db.Add(d);
  }
  ASSERT_TRUE(db.Save());
  TBusStopsDB back(dir.File("BusStops.db"));  // numbered now
  EXPECT_EQ(back.Count(), 5000);
  ASSERT_TRUE(back.Save());
  const std::string saved = dir.Read("BusStops.db");
  ASSERT_GT(saved.size(), 3u * 512 * 1024);
  TBusStopsDB again(dir.File("BusStops.db"));
  ASSERT_TRUE(again.Save());
  EXPECT_TRUE(dir.Read("BusStops.db") == saved);

  EXPECT_TRUE(FailsOnAFullDisk([&] { return db.Save(); }, 1024 * 1024));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Native())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"BusStops.db"});
  EXPECT_TRUE(dir.Read("BusStops.db") == saved);
}

TEST(BusStopsDB, MergeByGuidByNameAndAsNew) {
  TRecordingSink sink;
  TTempDir dir;
  dir.Write("BusStops.db", V2File());
  TBusStopsDB db(dir.File("BusStops.db"));
  std::string merge = R"(<?xml version="1.0" encoding="UTF-8"?>
<BusStopsDB version="2" LastID="3">
	<BusStopDesc id="1" guid="{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"><Name><Lang0 value="Другое имя"/></Name></BusStopDesc>
	<BusStopDesc id="2" guid="{33333333-2222-3333-4444-555555555555}"><Name><Lang0 value="аэропорт"/><Lang1 value="Airport"/></Name></BusStopDesc>
	<BusStopDesc id="20" guid="{44444444-2222-3333-4444-555555555555}"><Name><Lang0 value="Новая"/></Name></BusStopDesc>
</BusStopsDB>
)";
  dir.Write("Merge.db", merge);
  db.ImportFile(dir.File("Merge.db"));
  ASSERT_EQ(Names(db), (std::vector<std::string>{"Аэропорт", "Вокзал", "Новая"}));
  EXPECT_EQ(db.GetItem(0)->GetName(1), "Airport");
  EXPECT_EQ(db.GetItem(0)->GuidText(), kGuidA);
  EXPECT_EQ(db.GetItem(2)->GetID(), 21);  // a new id, not the one from Merge.db
  EXPECT_EQ(dir.Read("Merge.db"), merge);  // left in place
  // Saved at once; merging again adds nothing.
  TBusStopsDB again(dir.File("BusStops.db"));
  again.ImportFile(dir.File("Merge.db"));
  EXPECT_EQ(again.Count(), 3);
  EXPECT_EQ(again.LastID, 21);
}

TEST(BusStopsDB, AddFromPathAndKml) {
  TRecordingSink sink;
  TBusStopsDB db;
  EXPECT_TRUE(db.AddFromPath(".\\snd\\Рынок.mp3"_cp));
  EXPECT_FALSE(db.AddFromPath(".\\SND\\рынок.MP3"_cp));
  EXPECT_EQ(db.GetItem(0)->GetName(0), "*Рынок"_cp);

  pugi::xml_document kml;
  ASSERT_TRUE(kml.load_string(
      "<Folder><name>Парк</name><Folder><name>a</name><Placemark><Point>"
      "<coordinates>37.5,55.7,0</coordinates></Point></Placemark></Folder></Folder>"));
  EXPECT_TRUE(db.AddFromNode(kml.document_element()));
  EXPECT_EQ(db.GetItem(0)->GetName(0), "*Парк"_cp);
  auto park = Stop("Парк", 5);
  park->SetName(1, "Park");
  db.Add(park);
  EXPECT_TRUE(db.AddFromNode(kml.document_element()));
  int index;
  ASSERT_TRUE(db.FindByName("Парк"_cp, index));
  EXPECT_EQ(db.GetItem(index)->GetLon(0), 37.5);  // points replaced
  EXPECT_EQ(db.GetItem(index)->GetName(1), "Park");  // the rest stays
  EXPECT_EQ(db.GetItem(index)->GetID(), 5);
  pugi::xml_document doc;
  doc.load_string("<Document/>");
  EXPECT_FALSE(db.AddFromNode(doc.document_element()));
}

// A file with more stops than there are ids: the user learns how many were
// left out, and the next save keeps the whole old file first.
TEST(BusStopsDB, FilePastTheIdRangeTellsHowManyStopsWereLeftOut) {
  TRecordingSink sink;
  TTempDir dir;
  std::string file = "<BusStopsDB version=\"2\" LastID=\"65534\">";
  char entry[128];
  for (int i = 0; i < 65537; ++i) {
    std::snprintf(entry, sizeof entry, "<BusStopDesc id=\"%d\"><Name><Lang0 value=\"s%05d\"/></Name></BusStopDesc>",
                  i < 65535 ? i : 65535, i);
    file += entry;
  }
  file += "</BusStopsDB>";
  dir.Write("BusStops.db", file);
  TBusStopsDB db(dir.File("BusStops.db"));
  EXPECT_EQ(db.Count(), 65535);
  EXPECT_TRUE(db.PartlyRead());
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_NE(sink.Messages[0].Text.find("Не загружено остановок: 2"_cp), std::string::npos) << sink.Messages[0].Text;
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(dir.Read("BusStops.db.bak"), file);
  EXPECT_NE(sink.Messages.back().Text.find("BusStops.db.bak"), std::string::npos);
}

// The search by GUID goes through a table kept with the list: after every
// kind of change it finds what a search of the whole list finds (the first
// entry with the GUID, or none).
TEST(BusStopsDB, GuidSearchAgreesWithTheListAfterEveryChange) {
  TTempDir tmp;
  auto linear = [](const TBusStopsDB& db, const TGUID& g) {
    for (int i = 0; i < db.Count(); ++i)
      if (db.GetItem(i)->GetGuid() == g) return i;
    return -1;
  };
  std::vector<TGUID> asked;  // every GUID the database ever held, and one it never did
  auto agrees = [&](const TBusStopsDB& db, const char* what) {
    for (int i = 0; i < db.Count(); ++i) asked.push_back(db.GetItem(i)->GetGuid());
    for (const TGUID& g : asked) {
      int index = -2;
      const int want = linear(db, g);
      EXPECT_EQ(db.FindByGuid(g, index), want >= 0) << what;
      EXPECT_EQ(index, want) << what;
    }
  };
  asked.push_back(NewGuid());
  auto stop = [](const std::string& name) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, name);
    return d;
  };

  tmp.Write("BusStops.db", V2File());
  TBusStopsDB db(tmp.File("BusStops.db"));
  agrees(db, "loaded");
  for (const char* n : {"Яблоня", "Берёза", "Дуб", "Клён"}) db.Add(stop(enc::FromUtf8(n)));
  agrees(db, "added at their places");
  db.Add(stop(enc::FromUtf8("Дуб")));  // merged into the entry of that name
  agrees(db, "merged by name");
  int index = -1;
  ASSERT_TRUE(db.FindByGuid(kGuidA, index));
  db.Delete(index);
  agrees(db, "deleted");
  ASSERT_TRUE(db.FindByGuid(kGuidB, index));
  db.Detach(index);
  agrees(db, "detached");
  {
    TBusStopDescription work;
    work.Assign(db.GetItem(2).get());
    work.SetName(0, enc::FromUtf8("Акация"));  // moves to the front
    db.ApplyEdit(db.GetItem(2), work);
  }
  agrees(db, "renamed");
  {
    // Two entries of one GUID (a file may hold them): the first in the
    // list's order is found, and the other once the first is gone.
    auto twin = stop(enc::FromUtf8("Ясень"));
    twin->SetGuid(db.GetItem(0)->GetGuid());
    db.Add(twin);
    agrees(db, "a second entry of one GUID");
    db.Delete(0);
    agrees(db, "the first of them deleted");
  }
  TBusStopsDB copy = db;
  agrees(copy, "copied");
  db.GetItem(1)->SetName(0, enc::FromUtf8("Ааа"));  // renamed in place: the list is out of order
  agrees(db, "renamed in place");
  {
    tmp.Write("Merge.db", V2File());
    TBusStopsDB other(tmp.File("Merge.db"));
    db.MergeFrom(other);
    agrees(db, "merged from another database");
    agrees(other, "the other database, left empty");
  }
  db.Clear();
  agrees(db, "cleared");
  ASSERT_TRUE(db.Load());
  agrees(db, "loaded again");
}
