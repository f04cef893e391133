// A "*.bus" route file, read against a small stop database. A route that was
// read is walked as the route editor and the compiler walk it, saved and read
// back; a route that could not be read must be left exactly as it was.
#include <memory>

#include "FuzzSupport.h"
#include "model/BusStopsDB.h"
#include "model/Route.h"
#include "model/Xml.h"

namespace {

TBusStopsDB& Database() {
  static TBusStopsDB db = [] {
    TBusStopsDB d;
    const char* guids[] = {"{11111111-2222-3333-4444-555555555555}",
                           "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"};
    for (int i = 0; i < 2; ++i) {
      auto s = TBusStopDescription::Create(guids[i]);
      s->SetName(0, i == 0 ? "Station" : "Park");
      s->SetLon(0, 37.5 + i);
      s->SetLat(0, 55.7);
      s->SetSize(0, 30);
      s->SetExtraSize(0, 80);
      s->SetAzimuth(0, 90);
      d.Add(s);
    }
    return d;
  }();
  return db;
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

// The route file without the stops' database references: a stop read by its
// name in an older file may find its database entry only once saved with the
// name and a GUID, and is then linked to it.
std::string WithoutReferences(const std::string& bytes) {
  pugi::xml_document doc;
  FUZZ_CHECK(xml::LoadBytes(bytes, doc), "a saved route is not XML");
  for (pugi::xml_node p : doc.child("Route").child("Passages").children())
    for (pugi::xml_node s : p.child("BusStops").children()) {
      s.remove_attribute("id");
      s.remove_attribute("guid");
    }
  return xml::SaveToBytes(doc, xml::TIndent::Tab);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string path = WriteScratchFile("r.bus", data, size);
  TRoute route;
  route.SetNumber("7");
  route.SetName("Before");
  const std::string before = route.SaveToBytes();
  if (!route.LoadFromFile(path, &Database())) {
    FUZZ_CHECK(route.SaveToBytes() == before, "a route that was not read has changed");
    return 0;
  }
  Walk(route);
  std::string saved;
  try {
    saved = route.SaveToBytes();
  } catch (const std::exception&) {
    // A stop script that is not XML fails the save with a message; nothing more to walk.
    return 0;
  }
  const std::string again = WriteScratchFile("again.bus", saved);
  auto reread = TRoute::CreateFromFile(again, &Database());
  FUZZ_CHECK(reread != nullptr, "a saved route cannot be read back");
  Walk(*reread);
  const std::string first = WithoutReferences(saved), second = WithoutReferences(reread->SaveToBytes());
  FuzzShowDiff(first, second);
  FUZZ_CHECK(first == second, "a saved route reads back differently");
  return 0;
}
