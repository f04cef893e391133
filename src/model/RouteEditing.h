// What the route editor does with its route apart from showing it: the
// route and its file, adding and replacing stops, and the caption.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/BusStopDescription.h"
#include "model/Passage.h"

class TBusStopsDB;
class TRoute;


// Inserts a new stop referring to the description (the entry itself, not a
// copy) before stop I of passage P, or at the end from past the last stop.
// Returns its index; nothing, and no change, when the passage is full, P is
// not a passage or there is no description.
std::optional<int> AddRouteStop(TRoute& route, int P, int I, TBusStopDescriptionPtr description);
// Puts a new stop referring to the description in place of stop I of
// passage P, keeping what the route keeps on a replace. A full passage may
// have its stops replaced: that adds none. Nothing, and no change, without a
// stop at (P, I) or without a description.
std::optional<int> ReplaceRouteStop(TRoute& route, int P, int I,
                                    TBusStopDescriptionPtr description);

// A stop as messages name it: "остановка N "name"".
std::string StopPlace(const TRoute& route, int P, int I);
// The k-th stop of the route counting the forward passage's stops first, as
// the route's scripts are generated; the backward passage says so.
std::string StopPlaceInRoute(const TRoute& route, int k);
// How a message names the stop, among the first count stops of passage P,
// whose board script is script: its number and name; "" when none is.
std::string StopOfScript(const TRoute& route, int P, int count, const std::string& script);

// The route being edited and its file.
class TRouteDocument {
 public:
  TRouteDocument();
  ~TRouteDocument();

  // Null when no route is loaded.
  TRoute* Route() const { return route_.get(); }
  // Empty for a route never saved.
  const std::string& FileName() const { return fileName_; }
  bool Modified() const;

  // A new empty route without a file name.
  TRoute& New();
  // Reads the route file. When it cannot be read (the reader told the user)
  // the route and file name open before stay, and false is returned.
  bool Load(const std::string& fileName, TBusStopsDB* db);
  // Writes the route to its file; false without a route, without a file
  // name (ask for one and call SaveAs) or while it stays modified.
  bool Save();
  // Takes the file name and writes the route to it.
  bool SaveAs(const std::string& fileName);
  // No route any more.
  void Close();

  // title, then " - ", the file name without its folder and " ", then "*"
  // while modified; the title alone without a route.
  std::string Caption(const std::string& title) const;

 private:
  std::unique_ptr<TRoute> route_;
  std::string fileName_;
};
