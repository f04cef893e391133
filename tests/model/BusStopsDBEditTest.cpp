// The stop editor's OK, renames and deletions on the database, and a route's
// stops following the entry they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/FileSys.h"
#include "model/StopDatabaseRules.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"

namespace {

class StopEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"Вокзал", "Парк", "Рынок"}) {
      auto d = TBusStopDescription::Create();
      d->SetName(0, enc::FromUtf8(n));
      db.Add(d);
    }
  }
  TBusStopDescriptionPtr Entry(const char* utf8) {
    int i;
    return db.FindByName(enc::FromUtf8(utf8), i) ? db.GetItem(i) : nullptr;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& d : db.Items()) out.push_back(enc::ToUtf8(d->GetName(0)));
    return out;
  }
  // The editor's working copy of a description, renamed.
  static TBusStopDescription Work(const TBusStopDescriptionPtr& d, const char* utf8Name) {
    TBusStopDescription w;
    w.Assign(d.get());
    w.SetName(0, enc::FromUtf8(utf8Name));
    return w;
  }
  // A route whose stops in both passages share the description.
  static void Use(TRoute& r, const TBusStopDescriptionPtr& d) {
    for (int p = 0; p < 2; ++p) {
      auto s = TBusStop::CreateEmpty();
      s->SetDescription(d);
      r.InsertBusStop(p, 0, std::move(s));
    }
  }

  TRecordingSink sink;
  TBusStopsDB db;
  using Names_ = std::vector<std::string>;
};

TEST_F(StopEdits, RenameOntoAFreeNameKeepsTheListSorted) {
  auto park = Entry("Парк");
  std::uint16_t id = park->GetID();
  auto now = db.ApplyEdit(park, Work(park, "Аэропорт"));
  EXPECT_EQ(now, park);  // the same shared object, renamed in place
  EXPECT_EQ(park->GetID(), id);
  EXPECT_EQ(Names(), (Names_{"Аэропорт", "Вокзал", "Рынок"}));
  int i;
  EXPECT_TRUE(db.FindByName("Аэропорт"_cp, i));
  EXPECT_EQ(i, 0);
}

TEST_F(StopEdits, RenameOntoAnExistingNameMergesAndRoutesFollow) {
  auto park = Entry("Парк"), market = Entry("Рынок");
  TBusStopDescription w = Work(park, "рынок");
  w.SetSoundFile(1, "park2.mp3");
  TRoute a, b;
  Use(a, park);
  Use(b, park);

  auto now = db.ApplyEdit(park, w);
  EXPECT_EQ(now, market);
  EXPECT_EQ(Names(), (Names_{"Вокзал", "Рынок"}));
  EXPECT_EQ(market->GetSoundFile(1), "park2.mp3");  // merged in what the entry lacked
  EXPECT_EQ(park->GetID(), kNoStopId);               // left the database

  for (TRoute* r : {&a, &b}) {
    EXPECT_EQ(r->ReplaceDescription(park.get(), now), 2);
    EXPECT_EQ(r->GetBusStop(0, 0)->Description(), market);
    EXPECT_EQ(r->GetBusStop(1, 0)->Description(), market);
    EXPECT_TRUE(r->Modified);
  }
}

TEST_F(StopEdits, OnlyTheCaseChangedStaysOneEntry) {
  auto park = Entry("Парк");
  EXPECT_EQ(db.ApplyEdit(park, Work(park, "ПАРК")), park);
  EXPECT_EQ(Names(), (Names_{"Вокзал", "ПАРК", "Рынок"}));
}

TEST_F(StopEdits, DescriptionNotInTheDatabaseIsAdded) {
  auto detached = db.Detach(1);  // "Парк", still held by a route
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->GetID(), kNoStopId);
  EXPECT_EQ(db.Count(), 2);
  TRoute r;
  Use(r, detached);

  auto now = db.ApplyEdit(detached, Work(detached, "Парк 2"));
  EXPECT_NE(now, detached);  // the database holds its own entry...
  EXPECT_NE(now->GetID(), kNoStopId);
  EXPECT_EQ(Names(), (Names_{"Вокзал", "Парк 2", "Рынок"}));
  EXPECT_EQ(r.ReplaceDescription(detached.get(), now), 2);  // ...which the route's stops share
  EXPECT_EQ(r.GetBusStop(1, 0)->Description(), now);

  // A new stop of an existing name merges into that entry.
  TBusStopDescription fresh;
  fresh.SetName(0, "вокзал"_cp);
  EXPECT_EQ(db.ApplyEdit(nullptr, fresh), Entry("Вокзал"));
  EXPECT_EQ(db.Count(), 3);
}

TEST_F(StopEdits, ReplaceDescriptionLeavesOtherStopsAlone) {
  TRoute r;
  Use(r, Entry("Вокзал"));
  r.Modified = false;
  EXPECT_EQ(r.ReplaceDescription(Entry("Парк").get(), Entry("Рынок")), 0);
  EXPECT_FALSE(r.Modified);
}

TEST_F(StopEdits, StripAsteriskKeepsOrderUniquenessAndNames) {
  std::vector<TBusStopDescriptionPtr> picked;
  for (const char* n : {"*Школа", "*Вокзал", "*", "*Ёлка"}) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, enc::FromUtf8(n));
    db.Add(d);
    picked.push_back(d);
  }
  picked.push_back(Entry("Парк"));
  auto vokzal = Entry("Вокзал");

  auto now = StripLeadingAsterisk(db, picked);
  ASSERT_EQ(now.size(), picked.size());
  EXPECT_EQ(now[1], vokzal);  // merged into the entry of that name
  EXPECT_EQ(now[2], picked[2]);
  EXPECT_EQ(Names(), (Names_{"*", "Вокзал", "Ёлка", "Парк", "Рынок", "Школа"}));
  for (int i = 1; i < db.Count(); ++i) EXPECT_LT(db.GetItem(i - 1)->NameKey(), db.GetItem(i)->NameKey());
}

// The names taking the "*" off would share with another stop, asked about
// before anything changes; without leave to merge those entries keep "*".
TEST_F(StopEdits, AsteriskMergesAreFoundBeforeAndCanBeLeftOut) {
  struct TCase {
    std::vector<const char*> Picked;
    std::vector<std::string> Merges;
    Names_ KeptOut;  // the names with merge false
  } cases[] = {
      {{"*Школа"}, {}, {"Вокзал", "Парк", "Рынок", "Школа"}},
      {{"*Вокзал"}, {"Вокзал"}, {"*Вокзал", "Вокзал", "Парк", "Рынок"}},
      {{"*ПАРК", "*Школа"}, {"ПАРК"}, {"*ПАРК", "Вокзал", "Парк", "Рынок", "Школа"}},
      // The first would merge into the second before that one is renamed.
      {{"**Школа", "*Школа"}, {"*Школа"}, {"**Школа", "Вокзал", "Парк", "Рынок", "Школа"}},
      // A name freed by an earlier rename is free.
      {{"*Сад", "**Сад"}, {}, {"*Сад", "Вокзал", "Парк", "Рынок", "Сад"}},
      // Nothing would be left of these: no rename, no merge.
      {{"*", "* "}, {}, {"*", "* ", "Вокзал", "Парк", "Рынок"}},
  };
  for (const TCase& c : cases) {
    db.Clear();
    SetUp();
    std::vector<TBusStopDescriptionPtr> picked;
    for (const char* n : c.Picked) {
      auto d = TBusStopDescription::Create();
      d->SetName(0, enc::FromUtf8(n));
      db.Add(d);
      picked.push_back(d);
    }
    std::vector<std::string> merges;
    for (const std::string& n : AsteriskMerges(db, picked)) merges.push_back(enc::ToUtf8(n));
    EXPECT_EQ(merges, c.Merges) << c.Picked[0];
    StripLeadingAsterisk(db, picked, false);
    EXPECT_EQ(Names(), c.KeptOut) << c.Picked[0];
  }
}

TEST_F(StopEdits, FilterIgnoresCaseInCyrillic) {
  struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"Вокзал", "Парк", "Рынок"}},
      {"ок", {"Вокзал", "Рынок"}},
      {"ОК", {"Вокзал", "Рынок"}},
      {"вОкЗ", {"Вокзал"}},
      {"x", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (int i : FilterStops(db, StopFilterKey(enc::FromUtf8(c.text)))) got.push_back(enc::ToUtf8(db.GetItem(i)->GetName(0)));
    EXPECT_EQ(got, c.names) << c.text;
  }
  // The cached upper-case name follows a rename.
  Entry("Парк")->SetName(0, "Сквер"_cp);
  EXPECT_EQ(FilterStops(db, StopFilterKey("сквер"_cp)), std::vector<int>{1});

  std::vector<int> listed = FilterStops(db, StopFilterKey("ок"_cp));
  EXPECT_EQ(FindListedName(db, listed, "Рынок"_cp), 1);
  EXPECT_EQ(FindListedName(db, listed, "рынок"_cp), -1);  // exact names only
  EXPECT_EQ(FindListedName(db, listed, "Сквер"_cp), -1);  // filtered out
}

TEST_F(StopEdits, FolderImportTakesSoundFilesOnly) {
  TTempDir work;
  fsys::ForceDirectories(work.File("snd\\sub"));
  for (const char* f : {"snd\\Мост.mp3", "snd\\Сад.WAV", "snd\\readme.txt", "snd\\sub\\deep.mp3"})
    work.Write(enc::FromUtf8(f), "x");
  TSetup setup(work.Path());
  setup.SetWorkDir(work.Path());

  EXPECT_EQ(ImportSoundFolder(db, work.File("snd"), setup), 2);
  EXPECT_EQ(Names(), (Names_{"*Мост", "*Сад", "Вокзал", "Парк", "Рынок"}));
  EXPECT_EQ(db.GetItem(1)->GetSoundFile(0), ".\\snd\\Сад.WAV"_cp);
  EXPECT_EQ(ImportSoundFolder(db, work.File("snd"), setup), 0);  // their sounds are used now
}

}  // namespace
