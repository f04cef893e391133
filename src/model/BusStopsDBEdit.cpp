// The stop database's edits from the windows: the stop editor's OK, renames
// and deletions, each keeping the list sorted by name with unique names.
#include <cstdint>
#include <string>

#include "model/BusStopsDB.h"

TBusStopDescriptionPtr TBusStopsDB::Detach(int i) {
  TBusStopDescriptionPtr d = Delete(i);
  if (d) d->SetID(kNoStopId);
  return d;
}

TBusStopDescriptionPtr TBusStopsDB::ApplyEdit(const TBusStopDescriptionPtr& edited,
                                              const TBusStopDescription& work) {
  int index = -1;
  if (work.GetID() == kNoStopId || !FindByGuid(work.GetGuid(), index)) {
    int at = Add(TBusStopDescription::CreateCopy(work));
    if (at >= 0) return GetItem(at);
    if (edited) edited->Assign(&work);
    return edited;
  }
  // Out of the list while its name changes, so the sorted places stay right.
  TBusStopDescriptionPtr entry = Delete(index);
  int other;
  if (FindByName(work.GetName(0), other)) {
    TBusStopDescriptionPtr target = GetItem(other);
    target->MergeFrom(&work);
    entry->Assign(&work);
    entry->SetID(kNoStopId);
    return target;
  }
  std::uint16_t id = entry->GetID();
  entry->Assign(&work);
  entry->SetID(id);
  Add(entry);
  return entry;
}

TBusStopDescriptionPtr TBusStopsDB::Rename(const TBusStopDescriptionPtr& entry,
                                           const std::string& name) {
  if (!entry) return entry;
  TBusStopDescription work;
  work.Assign(entry.get());
  work.SetName(0, name);
  return ApplyEdit(entry, work);
}
