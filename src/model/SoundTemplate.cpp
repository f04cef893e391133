/*
 * Resolves the four template playlists into a stop's event playlists, switching to the final-stop
 * template when there is no next stop.
 */
#include "model/SoundTemplate.h"

#include "model/Assert.h"
#include "model/BusStop.h"

TPlayList& TSoundTemplatesForEvents::GetPlayList(int i) {
  Assert(i >= 0 && i < kCount, "SoundTemplate", "TSoundTemplatesForEvents - Incorect Index");
  return lists_[i];
}

const TPlayList& TSoundTemplatesForEvents::GetPlayList(int i) const {
  Assert(i >= 0 && i < kCount, "SoundTemplate", "TSoundTemplatesForEvents - Incorect Index");
  return lists_[i];
}

void TSoundTemplatesForEvents::Apply(TBusStop& stop, const TBusStop* nextStop,
                                     const std::string& soundDir,
                                     std::vector<std::string>& missing) const {
  const TBusStopDescription* current = stop.Description().get();
  const TBusStopDescription* next = nextStop ? nextStop->Description().get() : nullptr;
  // Only kCount - 1 events are written. The last template never fills an event of its own; it only
  // replaces template kCount - 2 when nextStop is null.
  for (int e = 0; e < kCount - 1; ++e) {
    const TPlayList& t = !nextStop && e == kCount - 2 ? lists_[kCount - 1] : lists_[e];
    stop.Events().SetPlayList(e, t.Resolve(current, next, missing, soundDir));
  }
}
