/*
 * Holds one stop's description: its ID, names and sound files per language, a key flag, a list of
 * coordinate points and a GUID. It also caches a sort key and an upper-case form of the first
 * name. Every change to the first name, whether from SetName(0), Assign, Clear or MergeFrom, marks
 * both caches stale. The per-point accessors assert that the index is within kCoordCount.
 * ImportKmlFolder reads a KML folder into a copy and commits it only when every point folder reads
 * without error.
 */
#include "model/BusStopDescription.h"

#include <cmath>
#include <optional>
#include <utility>

#include "model/Assert.h"
#include "model/Tr.h"
#include "model/Encoding.h"
#include "model/LocaleText.h"

namespace {

const char* const kUnit = "BusStopDescription";

bool IsElement(const pugi::xml_node& n, const char* name) {
  return n.type() == pugi::node_element && SameText(n.name(), name);
}

std::string ChildText(const pugi::xml_node& n, const char* name) {
  return enc::FromUtf8(n.child(name).child_value());
}

// Leading control characters and blanks go, as long as two characters remain.
std::string TrimCoords(std::string s) {
  std::size_t i = 0;
  while (s.size() - i > 2 && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

}  // namespace

TBusStopDescription::TBusStopDescription(const std::string& guidText) {
  auto g = StringToGuid(guidText);
  // Text that is not a GUID, including empty text, gets a freshly generated GUID.
  guid_ = g ? *g : NewGuid();
}

TBusStopDescriptionPtr TBusStopDescription::Create(const std::string& guidText) {
  return std::make_shared<TBusStopDescription>(guidText);
}

TBusStopDescriptionPtr TBusStopDescription::CreateFull(std::uint16_t id, const TLangStrings& names,
                                                       const TLangStrings& soundFiles, bool key,
                                                       const TCoordList& points,
                                                       const std::string& guidText) {
  auto d = Create(guidText);
  d->id_ = id;
  d->names_ = names;
  d->soundFiles_ = soundFiles;
  d->key_ = key;
  d->points_ = points;
  return d;
}

TBusStopDescriptionPtr TBusStopDescription::CreateCopy(const TBusStopDescription& source) {
  auto d = Create();
  d->Assign(&source);
  // The copy keeps the source's GUID through Assign but gets no stop ID.
  d->id_ = kNoStopId;
  return d;
}

void TBusStopDescription::Assign(const TBusStopDescription* source) {
  // A null source clears this description, including a new GUID.
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  id_ = source->id_;
  names_ = source->names_;
  soundFiles_ = source->soundFiles_;
  key_ = source->key_;
  points_ = source->points_;
  guid_ = source->guid_;
  // The first name may have changed, so both cached forms are rebuilt on next use.
  nameKeyValid_ = upperNameValid_ = false;
}

void TBusStopDescription::AssignCoords(const TBusStopDescription& source) {
  points_.Assign(&source.points_);
}

void TBusStopDescription::Clear() {
  id_ = kNoStopId;
  names_.Clear();
  soundFiles_.Clear();
  key_ = false;
  points_.Clear();
  // A cleared description gets a fresh GUID rather than keeping the old identity.
  guid_ = NewGuid();
  nameKeyValid_ = upperNameValid_ = false;
}

int TBusStopDescription::CompareNames(const TBusStopDescription& other) const {
  int r = NameKey().compare(other.NameKey());
  // The string comparison is reduced to -1, 0 or 1.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

const std::string& TBusStopDescription::NameKey() const {
  if (!nameKeyValid_) {
    // The key is built only on demand and reused until the first name changes.
    nameKey_ = AnsiSortKey(names_.GetStr(0));
    nameKeyValid_ = true;
  }
  return nameKey_;
}

const std::string& TBusStopDescription::UpperName() const {
  if (!upperNameValid_) {
    upperName_ = AnsiUpperCase(names_.GetStr(0));
    upperNameValid_ = true;
  }
  return upperName_;
}

std::string TBusStopDescription::GuidText() const { return GuidToString(guid_); }

void TBusStopDescription::SetName(int i, const std::string& text) {
  names_.SetStr(i, text);
  // Only the first name feeds the caches, so other languages leave them valid.
  if (i == 0) nameKeyValid_ = upperNameValid_ = false;
}

double TBusStopDescription::GetLon(int i) const {
  // Out-of-range indices return the unset coordinate instead of asserting as Point does.
  return i >= 0 && i < kCoordCount ? points_.GetLon(i) : kUnsetCoord;
}
double TBusStopDescription::GetLat(int i) const {
  return i >= 0 && i < kCoordCount ? points_.GetLat(i) : kUnsetCoord;
}

const TBusStopCoord& TBusStopDescription::Point(int i) const {
  Assert(i >= 0 && i < kCoordCount, kUnit, "TCoordList - Pos>=Total");
  return *points_.GetPoint(i);
}
TBusStopCoord& TBusStopDescription::Point(int i) {
  Assert(i >= 0 && i < kCoordCount, kUnit, "TCoordList - Pos>=Total");
  return *points_.GetPoint(i);
}

std::string TBusStopDescription::GetPointComment(int i) const { return Point(i).GetComment(); }
void TBusStopDescription::SetPointComment(int i, const std::string& v) { Point(i).SetComment(v); }
std::int32_t TBusStopDescription::GetSize(int i) const { return Point(i).GetSize(); }
void TBusStopDescription::SetSize(int i, std::int32_t v) { Point(i).SetSize(v); }
std::int32_t TBusStopDescription::GetExtraSize(int i) const { return Point(i).GetExtraSize(); }
void TBusStopDescription::SetExtraSize(int i, std::int32_t v) { Point(i).SetExtraSize(v); }
std::int32_t TBusStopDescription::GetAzimuth(int i) const { return Point(i).GetAzimuth(); }
void TBusStopDescription::SetAzimuth(int i, std::int32_t v) { Point(i).SetAzimuth(v); }
void TBusStopDescription::SetLon(int i, double v) { Point(i).SetLon(v); }
void TBusStopDescription::SetLat(int i, double v) { Point(i).SetLat(v); }
std::string TBusStopDescription::GetZoneRecord(int i) const {
  // Called only for its range assertion, before the list builds the record.
  Point(i);
  return points_.GetZoneRecord(i);
}
std::string TBusStopDescription::GetExtraZoneRecord(int i) const {
  Point(i);
  return points_.GetExtraZoneRecord(i);
}
std::string TBusStopDescription::GetZoneKml(int i) const {
  Point(i);
  return points_.GetZoneKml(i);
}
std::string TBusStopDescription::GetExtraZoneKml(int i) const {
  Point(i);
  return points_.GetExtraZoneKml(i);
}
std::string TBusStopDescription::GetDirectionKml(int i) const {
  return Point(i).GetDirectionKml();
}

void TBusStopDescription::MergeFrom(const TBusStopDescription* other) {
  if (!other) {
    Clear();
    return;
  }
  if (other == this) return;
  // The description's own values win. Only a missing ID and empty names or sound files are filled
  // in from other, and the key flag is set if either has it. The GUID is never taken from other.
  if (id_ == kNoStopId) id_ = other->id_;
  names_.FillEmptyFrom(&other->names_);
  soundFiles_.FillEmptyFrom(&other->soundFiles_);
  key_ = key_ || other->key_;
  points_.MergeFrom(&other->points_);
  nameKeyValid_ = upperNameValid_ = false;
}

bool TBusStopDescription::SameAs(const TBusStopDescription& o) const {
  // The GUID takes part, so two descriptions with equal content but different GUIDs differ.
  return id_ == o.id_ && key_ == o.key_ && names_ == o.names_ && soundFiles_ == o.soundFiles_ &&
         points_ == o.points_ && guid_ == o.guid_;
}

void TBusStopDescription::ImportKmlPoint(int slot, const pugi::xml_node& folder) {
  TBusStopCoord& p = Point(slot);  // a ninth folder fails here
  std::string comment = ChildText(folder, "name");
  double lon = kUnsetCoord, lat = kUnsetCoord;
  std::int32_t size = 0, extraSize = 0;
  for (pugi::xml_node pm : folder.children()) {
    if (!IsElement(pm, "Placemark")) continue;
    if (pugi::xml_node point = pm.child("Point")) {
      std::string s = TrimCoords(ChildText(point, "coordinates"));
      // The text must hold longitude, latitude and altitude separated by commas. For
      // "30.5,59.9,0", c1 is 4 and c2 is 9, giving lon 30.5 and lat 59.9; fewer than two commas
      // raises.
      auto c1 = s.find(',');
      auto c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
      if (c2 == std::string::npos)
        throw EConvertError(
            TrFormat(Tr("Точка KML: ожидались долгота, широта и высота через запятую: \"%s\""), {s}));
      lon = VarTextToFloat(s.substr(0, c1));
      lat = VarTextToFloat(s.substr(c1 + 1, c2 - c1 - 1));
    }
    if (pugi::xml_node line = pm.child("LineString")) {
      int metres = TCoordZone::KmlLineRadius(TrimCoords(ChildText(line, "coordinates")));
      // A LineString placemark named "0" gives the size, and any other name gives the extra size.
      // A later placemark overwrites an earlier one of the same kind.
      if (ChildText(pm, "name") == "0")
        size = metres;
      else
        extraSize = metres;
    }
  }
  // A point is either valid or fully unset.
  if (!(std::fabs(lon) < 180) || !(std::fabs(lat) < 90)) lon = lat = kUnsetCoord;
  p.SetLon(lon);
  p.SetLat(lat);
  p.SetComment(comment);
  p.SetSize(size);
  p.SetExtraSize(extraSize);
}

bool TBusStopDescription::ImportKmlFolder(const pugi::xml_node& node) {
  if (!IsElement(node, "folder")) return false;
  // Read into a copy: a folder that fails part-way changes nothing.
  TBusStopDescription work = *this;
  work.SetName(0, ChildText(node, "name"));
  int slot = 0;
  try {
    for (pugi::xml_node f : node.children()) {
      if (!IsElement(f, "folder")) continue;
      // Each nested folder fills the next point slot in order. A slot past the list's end makes
      // Point assert, which fails the import.
      work.ImportKmlPoint(slot++, f);
    }
  } catch (const EAssertion&) {
    return false;
  } catch (const EConvertError&) {
    return false;
  }
  *this = std::move(work);
  return true;
}
