// A "*.bus" route file, read against a small stop database. A route that was
// read is walked as the route editor and the compiler walk it, saved and read
// back; a route that could not be read must be left exactly as it was.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "model/BusStopsDB.h"
#include "model/Route.h"
#include "model/XmlCanonical.h"

namespace {

// A fresh database for every input: reading a route adds the points of its
// stops to their database entries.
std::unique_ptr<TBusStopsDB> MakeDatabase() {
  auto d = std::make_unique<TBusStopsDB>();
  const char* guids[] = {"{11111111-2222-3333-4444-555555555555}", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"};
  for (int i = 0; i < 2; ++i) {
    auto s = TBusStopDescription::Create(guids[i]);
    s->SetName(0, i == 0 ? "Station" : "Park");
    s->SetLon(0, 37.5 + i);
    s->SetLat(0, 55.7);
    s->SetSize(0, 30);
    s->SetExtraSize(0, 80);
    s->SetAzimuth(0, 90);
    d->Add(s);
  }
  return d;
}

// Whether a stop outside the database bears the name of an entry: saved with
// its GUID, it is read back as that entry (a stop of an older file, or one
// without a GUID, is not looked up by its name).
bool FindsEntryWhenReadBack(const TRoute& r, const TBusStopsDB& db) {
  for (int P = 0; P < r.PassageCount(); ++P)
    for (int I = 0; I < r.GetBusStopCount(P); ++I) {
      const TBusStopDescription* d = r.GetBusStopDescription(P, I);
      int index = -1;
      if (!db.FindByGuid(d->GetGuid(), index) && db.FindByName(d->GetName(0), index)) return true;
    }
  return false;
}

constexpr std::string_view kSaveFailed = "save failed: ";

// The saved bytes, or the message that refused the save.
std::string SavedOrError(const TRoute& r) {
  try {
    return r.SaveToBytes();
  } catch (const std::exception& e) {
    return std::string(kSaveFailed) + e.what();
  }
}

void Walk(const TRoute& r) {
  for (int P = 0; P < r.PassageCount(); ++P) {
    for (int which = 0; which < 2; ++which)
      for (int L = 0; L < 3; ++L) r.GetEndStopName(P, which, L);
    for (int I = 0; I < r.GetBusStopCount(P); ++I) {
      TBusStop* s = r.GetBusStop(P, I);
      FUZZ_CHECK(s != nullptr, "a counted stop is missing");
      FUZZ_CHECK(s->Description() != nullptr, "a stop without a description");
      r.GetBusStopName(P, I);
      r.GetBusStopScript(P, I);
      for (int L = 0; L < 3; ++L) r.GetBusStopMessage(P, I, L);
      for (int E = 0; E < 3; ++E) FUZZ_CHECK(r.GetBusStopEvent(P, I, E) != nullptr, "a stop event is missing");
      s->GetZoneRecord1();
      s->GetZoneRecord2();
      s->GetGoogleData();
      s->VideoPlayList().GetText();
    }
  }
  r.VideoPlayList().GetText();
  r.GetMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string path = WriteScratchFile("r.bus", data, size);
  auto db = MakeDatabase();
  TRoute route;
  route.SetNumber("7");
  route.SetName("Before");
  const std::string before = route.SaveToBytes();
  if (!route.LoadFromFile(path, db.get())) {
    FUZZ_CHECK(route.SaveToBytes() == before, "a route that was not read has changed");
    return 0;
  }
  Walk(route);
  // Scripts are copied from the file's bytes where those are what the
  // printer writes: printed from the parsed file, the route saves the same
  // (or fails the same).
  std::string saved = SavedOrError(route);
  xml::SetPrintedBytesReuse(false);
  const std::string printed = SavedOrError(route);
  xml::SetPrintedBytesReuse(true);
  FuzzShowDiff(printed, saved);
  FUZZ_CHECK(saved == printed, "scripts copied from the file save otherwise than printed");
  // A stop script that is not XML fails the save with a message; nothing more to walk.
  if (saved.starts_with(kSaveFailed)) return 0;
  // The scripts are printed straight from the parsed file where that gives
  // the bytes their texts give: with every script given again as text, the
  // route saves the same.
  for (int P = 0; P < route.PassageCount(); ++P)
    for (int I = 0; I < route.GetBusStopCount(P); ++I) {
      TBusStop* s = route.GetBusStop(P, I);
      const std::string text = s->GetScript();
      s->SetScript(text);
    }
  FuzzShowDiff(saved, route.SaveToBytes());
  FUZZ_CHECK(route.SaveToBytes() == saved, "scripts kept in the file save otherwise than their texts");
  auto reread = TRoute::CreateFromFile(WriteScratchFile("again.bus", saved), db.get());
  FUZZ_CHECK(reread != nullptr, "a saved route cannot be read back");
  Walk(*reread);
  if (FindsEntryWhenReadBack(route, *db)) {
    // Linked to the entry now: from here on the file must stay as it is.
    saved = reread->SaveToBytes();
    reread = TRoute::CreateFromFile(WriteScratchFile("again.bus", saved), db.get());
    FUZZ_CHECK(reread != nullptr, "a saved route cannot be read back");
  }
  FuzzShowDiff(saved, reread->SaveToBytes());
  FUZZ_CHECK(reread->SaveToBytes() == saved, "a saved route reads back differently");
  return 0;
}
