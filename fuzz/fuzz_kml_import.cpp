// KML from the clipboard, as the stop editor and the stop database window
// take it: under "kml" / "Document", the "Folder" is one stop for the stop
// editor, and each of its "Folder" children one stop for the database. A
// failed import leaves the edited stop as it was; the database that took the
// imports is walked, saved and read back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/Xml.h"

namespace {

void WalkPoints(const TBusStopDescription& d) {
  for (int p = 0; p < d.PointCount(); ++p) {
    d.GetZoneRecord(p);
    d.GetExtraZoneRecord(p);
    d.GetZoneKml(p);
    d.GetExtraZoneKml(p);
    d.GetDirectionKml(p);
  }
}

TBusStopDescriptionPtr Known(const char* name) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetName(1, std::string(name) + "-1");
  d->SetLon(0, 37.5);
  d->SetLat(0, 55.7);
  d->SetSize(0, 30);
  d->SetAzimuth(1, 45);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  pugi::xml_document doc;
  if (!xml::LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), doc)) return 0;
  pugi::xml_node folder = doc.child("kml").child("Document").child("Folder");
  if (!folder) folder = doc.document_element();  // a bare folder reaches the import too

  // The stop editor: the whole folder is the edited stop.
  auto edited = Known("Edited");
  auto before = TBusStopDescription::CreateCopy(*edited);
  before->SetID(edited->GetID());
  if (edited->ImportKmlFolder(folder))
    WalkPoints(*edited);
  else
    FUZZ_CHECK(edited->SameAs(*before), "a failed import changed the stop");

  // The stop database window: every point folder is a stop of its own.
  const std::string dir = FreshScratchFolder("kml");
  TBusStopsDB db;
  db.FileName = fsys::Join(dir, "BusStops.db");
  db.Add(Known("Station"));
  db.Add(Known("*Park"));
  for (pugi::xml_node f : folder.children("Folder")) db.AddFromNode(f);
  for (int i = 0; i < db.Count(); ++i) WalkPoints(*db.GetItem(i));
  FUZZ_CHECK(db.Save(), "the database cannot be saved");
  TBusStopsDB reread(db.FileName);
  FUZZ_CHECK(!reread.LoadFailed() && !reread.PartlyRead() && reread.Count() == db.Count(),
             "a saved database reads back differently");
  // Written again, the file must not change: nothing is lost or altered on the way.
  std::string first, second;
  fsys::ReadFile(db.FileName, first);
  reread.FileName = fsys::Join(fsys::ExtractFileDir(db.FileName), "again.db");
  FUZZ_CHECK(reread.Save(), "a database read back cannot be saved");
  fsys::ReadFile(reread.FileName, second);
  FuzzShowDiff(first, second);
  FUZZ_CHECK(first == second, "a saved database reads back differently");
  return 0;
}
