// The sound templates of the stop events: four template playlists
// (departure towards the stop, approach, at the stop, at the final stop)
// whose placeholders stand for the current and the next stop's name sounds.
// Applying them to a stop rebuilds its three event playlists.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/PlayList.h"

class TBusStop;

class TSoundTemplatesForEvents {
 public:
  static constexpr int kCount = 4;
  int Count() const { return kCount; }
  // Outside 0..3 the assertion "TSoundTemplatesForEvents - Incorect Index".
  TPlayList& GetPlayList(int i);
  const TPlayList& GetPlayList(int i) const;
  // Event e of the stop := template e resolved for the stop and the next one
  // (the final-stop template for event 2 when there is no next stop); names
  // of sound files that do not exist go to missing.
  void Apply(TBusStop& stop, const TBusStop* nextStop, const std::string& soundDir,
             std::vector<std::string>& missing) const;

 private:
  std::array<TPlayList, kCount> lists_;
};
