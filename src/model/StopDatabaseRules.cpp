#include "model/StopDatabaseRules.h"

#include <algorithm>

#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/uSetup.h"

std::string StopFilterKey(const std::string& text) { return AnsiUpperCase(text); }

std::vector<int> FilterStops(const TBusStopsDB& db, const std::string& filterKey) {
  std::vector<int> out;
  out.reserve(db.Count());
  const auto& items = db.Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (filterKey.empty() || items[i]->UpperName().find(filterKey) != std::string::npos)
      out.push_back(i);
  return out;
}

int FindListedName(const TBusStopsDB& db, const std::vector<int>& listed, const std::string& name) {
  // The cached upper-case names rule out nearly every entry without copying
  // its name; only an entry equal in them is compared exactly.
  const std::string upper = AnsiUpperCase(name);
  for (int k = 0; k < static_cast<int>(listed.size()); ++k) {
    const TBusStopDescriptionPtr& d = db.GetItem(listed[k]);
    if (d->UpperName() == upper && d->GetName(0) == name) return k;
  }
  return -1;
}

int ImportSoundFolder(TBusStopsDB& db, const std::string& folder, const TSetup& setup) {
  std::vector<std::string> names;
  for (const fsys::TDirEntry& e : fsys::ListDir(folder)) {
    std::string ext = fsys::ExtractFileExt(e.Name);
    if (!e.IsDir && (AnsiSameText(ext, ".mp3") || AnsiSameText(ext, ".wav"))) names.push_back(e.Name);
  }
  std::sort(names.begin(), names.end());  // the same stops, ids and order on every run
  int added = 0;
  for (const std::string& name : names)
    if (db.AddFromPath(setup.GetRelativePath(fsys::Join(folder, name)))) ++added;
  return added;
}

std::vector<TBusStopDescriptionPtr> StripLeadingAsterisk(
    TBusStopsDB& db, const std::vector<TBusStopDescriptionPtr>& entries) {
  std::vector<TBusStopDescriptionPtr> out;
  for (const auto& e : entries) {
    std::string name = e ? e->GetName(0) : std::string();
    out.push_back(name.size() > 1 && name[0] == '*' ? db.Rename(e, name.substr(1)) : e);
  }
  return out;
}
