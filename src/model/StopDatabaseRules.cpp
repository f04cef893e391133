#include "model/StopDatabaseRules.h"

#include <algorithm>
#include <optional>

#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/StopEditorRules.h"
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

namespace {

// The name an entry would have without its leading "*"; none when it has no
// "*" or nothing that is a stop name would be left.
std::optional<std::string> WithoutAsterisk(const TBusStopDescriptionPtr& e) {
  if (!e) return std::nullopt;
  const std::string& name = e->GetName(0);
  if (name.empty() || name[0] != '*' || !IsUsableStopName(name.substr(1))) return std::nullopt;
  return name.substr(1);
}

bool HasSameText(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return AnsiSameText(n, name); });
}

}  // namespace

std::vector<std::string> AsteriskMerges(const TBusStopsDB& db,
                                        const std::vector<TBusStopDescriptionPtr>& entries) {
  // The renames are only played through: an entry renamed before has given
  // up its old name. (Names are unique, so no two entries are renamed alike.)
  std::vector<const TBusStopDescription*> renamed;
  std::vector<std::string> merges;
  for (const TBusStopDescriptionPtr& e : entries) {
    const std::optional<std::string> name = WithoutAsterisk(e);
    if (!name || std::find(renamed.begin(), renamed.end(), e.get()) != renamed.end()) continue;
    int index = -1;
    if (db.FindByName(*name, index) &&
        std::find(renamed.begin(), renamed.end(), db.GetItem(index).get()) == renamed.end() &&
        !HasSameText(merges, *name))
      merges.push_back(*name);
    renamed.push_back(e.get());
  }
  return merges;
}

std::vector<TBusStopDescriptionPtr> StripLeadingAsterisk(
    TBusStopsDB& db, const std::vector<TBusStopDescriptionPtr>& entries, bool merge) {
  std::vector<TBusStopDescriptionPtr> out;
  for (const auto& e : entries) {
    const std::optional<std::string> name = WithoutAsterisk(e);
    int index = -1;
    if (!name || (!merge && db.FindByName(*name, index)))
      out.push_back(e);
    else
      out.push_back(db.Rename(e, *name));
  }
  return out;
}
