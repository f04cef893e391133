/*
 * Helpers for editing one route, and a holder for the open route. The helpers add or replace a
 * stop from a stop description and name a stop's place for messages. TRouteDocument owns the route
 * and its file name, and New, Load, SaveAs and Close keep the two in step.
 */
#include "model/RouteEditing.h"

#include <algorithm>
#include <utility>

#include "model/BusStop.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/Tr.h"
#include "model/Values.h"

namespace {

// A new empty stop holding the given description.
std::unique_ptr<TBusStop> StopFor(TBusStopDescriptionPtr description) {
  auto stop = TBusStop::CreateEmpty();
  stop->SetDescription(std::move(description));
  return stop;
}

}  // namespace

std::optional<int> AddRouteStop(TRoute& route, int P, int I, TBusStopDescriptionPtr description) {
  if (!description || P < 0 || P >= route.PassageCount() || I < 0) return std::nullopt;
  if (route.GetBusStopCount(P) >= kMaxPassageStops) return std::nullopt;
  return route.InsertBusStop(P, I, StopFor(std::move(description)));
}

std::optional<int> ReplaceRouteStop(TRoute& route, int P, int I,
                                    TBusStopDescriptionPtr description) {
  // GetBusStop gives nullptr for a bad P or I, so nothing is replaced then.
  if (!description || !route.GetBusStop(P, I)) return std::nullopt;
  return route.ReplaceBusStop(P, I, StopFor(std::move(description)));
}

std::string StopPlace(const TRoute& route, int P, int I) {
  return TrFormat(Tr("остановка %s \"%s\""), {val::IntToStr(I + 1), route.GetBusStopName(P, I)});
}

// Only the first count stops are searched; "" when none holds the script.
std::string StopOfScript(const TRoute& route, int P, int count, const std::string& script) {
  count = std::min(count, route.GetBusStopCount(P));
  for (int I = 0; I < count; ++I) {
    const TBusStop* stop = route.GetBusStop(P, I);
    if (stop && stop->GetScript() == script) return StopPlace(route, P, I);
  }
  return "";
}

// k counts over both passages: with 5 stops forward, k = 7 is index 2 backward. "" past the last
// stop.
std::string StopPlaceInRoute(const TRoute& route, int k) {
  for (int P = 0; P < route.PassageCount(); ++P) {
    const int count = route.GetBusStopCount(P);
    if (k < count)
      return P == 0 ? StopPlace(route, P, k)
                    : TrFormat(Tr("%s, обратное направление"), {StopPlace(route, P, k)});
    k -= count;
  }
  return "";
}

TRouteDocument::TRouteDocument() = default;
TRouteDocument::~TRouteDocument() = default;

bool TRouteDocument::Modified() const { return route_ && route_->Modified; }

TRoute& TRouteDocument::New() {
  route_ = std::make_unique<TRoute>();
  fileName_.clear();
  return *route_;
}

bool TRouteDocument::Load(const std::string& fileName, TBusStopsDB* db) {
  route_ = TRoute::CreateFromFile(fileName, db);
  // A failed load leaves neither a route nor a file name.
  fileName_ = route_ ? fileName : std::string();
  return route_ != nullptr;
}

bool TRouteDocument::Save() {
  if (!route_ || fileName_.empty()) return false;
  // True only when written and Modified was cleared.
  return route_->SaveToFile(fileName_) && !route_->Modified;
}

bool TRouteDocument::SaveAs(const std::string& fileName) {
  if (!route_ || fileName.empty()) return false;
  fileName_ = fileName;
  return Save();
}

void TRouteDocument::Close() {
  route_.reset();
  fileName_.clear();
}

std::string TRouteDocument::Caption(const std::string& title) const {
  if (!route_) return title;
  return title + " - " + fsys::ExtractFileName(fileName_) + " " + (route_->Modified ? "*" : "");
}
