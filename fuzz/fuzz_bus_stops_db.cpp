// "BusStops.db" and, after the separator line, "Merge.db" merged into it as
// at start-up. The database is then walked, saved and read back; a database
// that could not be read must refuse to save over its file.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"

namespace {

const std::string_view kSeparator = "\n<!--Merge.db-->\n";

void Walk(const TBusStopsDB& db) {
  for (int i = 0; i < db.Count(); ++i) {
    const auto& d = db.GetItem(i);
    FUZZ_CHECK(d != nullptr, "a null entry");
    if (i > 0) FUZZ_CHECK(db.GetItem(i - 1)->NameKey() <= d->NameKey(), "entries out of order");
    int index = -1;
    FUZZ_CHECK(db.FindByGuid(d->GetGuid(), index), "an entry is not found by its GUID");
    FUZZ_CHECK(db.FindByName(d->GetName(0), index), "an entry is not found by its name");
    for (int p = 0; p < d->PointCount(); ++p) {
      d->GetZoneRecord(p);
      d->GetExtraZoneRecord(p);
      d->GetZoneKml(p);
      d->GetDirectionKml(p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  TFuzzInput in(data, size);
  const std::string main = std::string(in.Until(kSeparator));
  const bool withMerge = !in.Empty();
  const std::string dir = FreshScratchFolder("db");
  const std::string file = fsys::Join(dir, "BusStops.db");
  fsys::WriteFileAtomic(file, main);
  if (withMerge) fsys::WriteFileAtomic(fsys::Join(dir, "Merge.db"), in.Rest());

  TBusStopsDB db(file);
  if (db.LoadFailed()) {
    std::string kept;
    fsys::ReadFile(file, kept);
    FUZZ_CHECK(!db.Save(), "a database that was not read saved over its file");
    std::string after;
    fsys::ReadFile(file, after);
    FUZZ_CHECK(after == kept, "an unread database file has changed");
  }
  if (withMerge) db.ImportFile(fsys::Join(dir, "Merge.db"));
  Walk(db);
  if (db.LoadFailed()) return 0;

  FUZZ_CHECK(db.Save(), "the database cannot be saved");
  TBusStopsDB reread(file);
  FUZZ_CHECK(!reread.LoadFailed() && !reread.PartlyRead(), "a saved database reads back broken");
  FUZZ_CHECK(reread.Count() == db.Count(), "a saved database reads back with another count");
  // Written again, the file must not change: nothing is lost or altered on the way.
  std::string first, second;
  fsys::ReadFile(file, first);
  reread.FileName = fsys::Join(fsys::ExtractFileDir(file), "again.db");
  FUZZ_CHECK(reread.Save(), "a database read back cannot be saved");
  fsys::ReadFile(reread.FileName, second);
  FuzzShowDiff(first, second);
  FUZZ_CHECK(first == second, "a saved database reads back differently");
  Walk(reread);
  return 0;
}
