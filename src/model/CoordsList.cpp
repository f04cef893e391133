/*
 * Turns stop coordinates into the device's zone records and into KML text. TBusStopCoord holds one
 * point, where kUnsetCoord in either coordinate means "no point". TCoordZone turns a point and a
 * radius in metres into a box in degrees, then into a record of a flag byte and four little-endian
 * 32-bit edges. TCoordList is a fixed array of kCoordCount points; out-of-range indices yield 0 or
 * empty text and setters ignore them. MergeFrom fills a list's empty slots from another list.
 */
#include "model/CoordsList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>

#include "model/Assert.h"
#include "model/Tr.h"
#include "model/Encoding.h"
#include "model/LangStrings.h"
#include "model/TabloOptions.h"
#include "model/Values.h"

namespace {

constexpr double kDuplicateTolerance = 1.0 / 36000;  // 0.1 arc-second

// Edge of a zone in 1/65536 arc-minute, or nothing when it does not fit.
std::optional<std::int32_t> EdgeUnits(double degrees) {
  // One degree is 60 × 65536 = 3,932,160 units, so an edge fits only within about ±546°.
  double units = degrees * 60.0 * 65536.0;
  if (!std::isfinite(units) || units > std::numeric_limits<std::int32_t>::max() + 0.5 ||
      units < std::numeric_limits<std::int32_t>::min() - 0.5)
    return std::nullopt;
  // Checked again after rounding, because a value within 0.5 of a limit can round past it.
  long long r = val::RoundHalfEven(units);
  if (r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(r);
}

bool NearUnset(double v) { return std::fabs(v - kUnsetCoord) < kDuplicateTolerance; }

}  // namespace

std::string FormatFixed(double v, int digits) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// A point without coordinates is written as kZoneRecordSize bytes of 0xFF.
std::string MissingZoneRecord() { return std::string(kZoneRecordSize, '\xFF'); }

std::string Int32ToBytesLE(std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  // The lowest byte goes first: 258 gives 02 01 00 00, and -1 gives four 0xFF bytes.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}

// --- TCoordZone ---

TCoordZone::TCoordZone(double radius, double lat, double lon) {
  // Half-widths of the box in degrees; the east-west one grows as the latitude moves away from the
  // equator.
  double dLat = radius / kMetersPerDegLat;
  double dLon = radius / MetersPerDegLon(lat);
  latMin = lat - dLat;
  latMax = lat + dLat;
  // Brings a longitude pushed past ±180 back into range, e.g. 180.0009 → -179.9991.
  auto wrap = [](double v) {
    if (v > 180) v -= 360;
    if (v < -180) v += 360;
    return v;
  };
  lonMin = wrap(lon - dLon);
  lonMax = wrap(lon + dLon);
  // Opposite signs give true whether the box spans 180° or the 0° meridian.
  straddle = lonMin * lonMax < 0;
}

double TCoordZone::MetersPerDegLon(double lat) {
  constexpr double pi = std::numbers::pi;
  double rad = lat * pi / 180;
  // Example: at latitude 0 the result is π/180 × 6,378,000 ≈ 111,317 m. At 60° it is about 55,657
  // m, since cos is 0.5 and the radius shrinks by about 122 m.
  return std::cos(rad) * pi / 180 * (6378000 - 21000 * std::fabs(rad) / 180);
}

bool TCoordZone::Fits() const {
  return EdgeUnits(latMin) && EdgeUnits(latMax) && EdgeUnits(lonMin) && EdgeUnits(lonMax);
}

std::string TCoordZone::GetRecord() const {
  auto a = EdgeUnits(latMin), b = EdgeUnits(latMax), c = EdgeUnits(lonMin), d = EdgeUnits(lonMax);
  if (!a || !b || !c || !d) return MissingZoneRecord();
  std::uint8_t flag = straddle ? 1 : 0;
  // An azimuth read from a file may be any number: only its direction counts.
  int az = ((azimuth % 360) + 360) % 360;
  // The direction is packed above bit 0, e.g. az 90 → (30 + 1) × 2 = 62; the largest, az 359,
  // gives 240, which still fits in a byte. Before that step, -90 becomes 270.
  if (UseCourse && az > 0) flag |= static_cast<std::uint8_t>((az / 3 + 1) * 2);
  std::string out(1, static_cast<char>(flag));
  // The edges are written in the order latMin, latMax, lonMin, lonMax.
  out += Int32ToBytesLE(*a);
  out += Int32ToBytesLE(*b);
  out += Int32ToBytesLE(*c);
  out += Int32ToBytesLE(*d);
  return out;
}

std::string TCoordZone::GetKml() const {
  // Gives a closed ring of five "lon,lat,0" corners, starting and ending at the south-west corner.
  if (!Fits()) return "";
  auto corner = [](double lon, double lat) {
    return FormatFixed(lon, 6) + "," + FormatFixed(lat, 6) + ",0";
  };
  return corner(lonMin, latMin) + "," + corner(lonMax, latMin) + "," + corner(lonMax, latMax) +
         "," + corner(lonMin, latMax) + "," + corner(lonMin, latMin);
}

// Reads the first two points of a KML coordinates string and yields the larger of their east-west
// and north-south distances in metres. Example: "30,60,0 30.001,60,0" gives dx ≈ 0.001 × 55,657 ≈
// 56. Each point needs a comma after its latitude, or take throws.
int TCoordZone::KmlLineRadius(const std::optional<std::string>& coords) {
  if (!coords) return 0;
  std::string s = *coords;
  auto take = [&s]() {
    auto p = s.find(',');
    if (p == std::string::npos)
      throw EConvertError(TrFormat(Tr("Линия KML: после числа нет запятой: \"%s\""), {s}));
    double v = VarTextToFloat(s.substr(0, p));
    s.erase(0, p + 1);
    return v;
  };
  double lon1 = take();
  double lat1 = take();
  auto blank = std::find_if(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ';
  });
  if (blank == s.end()) throw EConvertError(Tr("Линия KML: в линии только одна точка"));
  // Skips the first point's altitude up to the first blank, then any run of blanks.
  s.erase(s.begin(), blank);
  while (!s.empty() && static_cast<unsigned char>(s[0]) <= ' ') s.erase(0, 1);
  double lon2 = take();
  double lat2 = take();
  double dx = std::fabs(lon1 - lon2) * MetersPerDegLon(lat1);
  double dy = std::fabs(lat1 - lat2) * kMetersPerDegLat;
  double m = std::max(dx, dy);
  if (!std::isfinite(m) || m > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(Tr("Линия KML: линия слишком длинная"));
  return static_cast<int>(val::RoundHalfEven(m));
}

// --- TBusStopCoord ---

TBusStopCoord::TBusStopCoord(const std::string& comment, double lon, double lat)
    : lon_(lon), lat_(lat), comment_(comment) {
  // Both coordinates must lie inside the open ranges, unless both are exactly kUnsetCoord.
  bool bad = !(std::fabs(lon) < 180) || !(std::fabs(lat) < 90);
  if (bad && (lon != kUnsetCoord || lat != kUnsetCoord))
    throw EAssertion("CoordsList", "TBusStopCoord - wrong coordinates");
}

void TBusStopCoord::Reset() {
  lon_ = lat_ = kUnsetCoord;
  comment_.clear();
  size_ = 50;
  extraSize_ = 0;
}

void TBusStopCoord::Assign(const TBusStopCoord* source) {
  if (!source) {
    Reset();
    return;
  }
  *this = *source;
}

// A value out of range stores kUnsetCoord instead of throwing.
void TBusStopCoord::SetLon(double v) { lon_ = std::fabs(v) < 180 ? v : kUnsetCoord; }
void TBusStopCoord::SetLat(double v) { lat_ = std::fabs(v) < 90 ? v : kUnsetCoord; }

std::string TBusStopCoord::GetZoneRecord(double radius) const {
  if (lon_ == kUnsetCoord || lat_ == kUnsetCoord) return MissingZoneRecord();
  TCoordZone z(radius, lat_, lon_);
  z.SetAzimuth(azimuth_);
  return z.GetRecord();
}

std::string TBusStopCoord::GetZoneKml(double radius) const {
  if (lon_ == kUnsetCoord || lat_ == kUnsetCoord) return "";
  return TCoordZone(radius, lat_, lon_).GetKml();
}

std::string TBusStopCoord::GetDirectionKml() const {
  if (azimuth_ == 0 || !UseCourse || lon_ == kUnsetCoord || lat_ == kUnsetCoord) return "";
  double a = azimuth_ * std::numbers::pi / 180;
  // The line runs 0.9 × size metres from the point. Azimuth 0 points north, and sin gives the
  // eastward part.
  double dLon = size_ / TCoordZone::MetersPerDegLon(lat_) * 0.9;
  double dLat = size_ / kMetersPerDegLat * 0.9;
  double lon2 = lon_ + std::sin(a) * dLon;
  double lat2 = lat_ + std::cos(a) * dLat;
  return "<Placemark><name>"_cp + "Направление"_cp +
         "</name><styleUrl>#course</styleUrl><LineString><coordinates>" + FormatFixed(lon_, 5) +
         "," + FormatFixed(lat_, 5) + ",0," + FormatFixed(lon2, 5) + "," + FormatFixed(lat2, 5) +
         ",0</coordinates></LineString></Placemark>";
}

// --- TCoordList ---

void TCoordList::Assign(const TCoordList* source) {
  // A null source clears the list.
  if (!source) {
    Clear();
    return;
  }
  points_ = source->points_;
}

void TCoordList::Clear() {
  // The slots are reset, not removed; the list always has kCoordCount of them.
  for (auto& p : points_) p.Reset();
}

TBusStopCoord* TCoordList::GetPoint(int i) {
  return i >= 0 && i < kCoordCount ? &points_[i] : nullptr;
}
const TBusStopCoord* TCoordList::GetPoint(int i) const {
  return i >= 0 && i < kCoordCount ? &points_[i] : nullptr;
}

double TCoordList::GetLon(int i) const { return GetPoint(i) ? points_[i].GetLon() : 0; }
double TCoordList::GetLat(int i) const { return GetPoint(i) ? points_[i].GetLat() : 0; }
std::string TCoordList::GetComment(int i) const {
  return GetPoint(i) ? points_[i].GetComment() : std::string();
}
std::int32_t TCoordList::GetSize(int i) const { return GetPoint(i) ? points_[i].GetSize() : 0; }
std::int32_t TCoordList::GetExtraSize(int i) const {
  return GetPoint(i) ? points_[i].GetExtraSize() : 0;
}
std::int32_t TCoordList::GetAzimuth(int i) const {
  return GetPoint(i) ? points_[i].GetAzimuth() : 0;
}
void TCoordList::SetLon(int i, double v) {
  if (auto* p = GetPoint(i)) p->SetLon(v);
}
void TCoordList::SetLat(int i, double v) {
  if (auto* p = GetPoint(i)) p->SetLat(v);
}
void TCoordList::SetComment(int i, const std::string& v) {
  if (auto* p = GetPoint(i)) p->SetComment(v);
}
void TCoordList::SetSize(int i, std::int32_t v) {
  if (auto* p = GetPoint(i)) p->SetSize(v);
}
void TCoordList::SetExtraSize(int i, std::int32_t v) {
  if (auto* p = GetPoint(i)) p->SetExtraSize(v);
}
void TCoordList::SetAzimuth(int i, std::int32_t v) {
  if (auto* p = GetPoint(i)) p->SetAzimuth(v);
}

std::string TCoordList::GetZoneRecord(int i) const {
  auto* p = GetPoint(i);
  // The main zone uses the point's size and the extra zone its extra size.
  return p ? p->GetZoneRecord(p->GetSize()) : std::string();
}
std::string TCoordList::GetZoneKml(int i) const {
  auto* p = GetPoint(i);
  return p ? p->GetZoneKml(p->GetSize()) : std::string();
}
std::string TCoordList::GetExtraZoneRecord(int i) const {
  auto* p = GetPoint(i);
  return p ? p->GetZoneRecord(p->GetExtraSize()) : std::string();
}
std::string TCoordList::GetExtraZoneKml(int i) const {
  auto* p = GetPoint(i);
  return p ? p->GetZoneKml(p->GetExtraSize()) : std::string();
}
std::string TCoordList::GetDirectionKml(int i) const {
  auto* p = GetPoint(i);
  return p ? p->GetDirectionKml() : std::string();
}

void TCoordList::MergeFrom(const TCoordList* other) {
  if (!other) {
    Clear();
    return;
  }
  int free = 0;
  while (free < kCoordCount && !NearUnset(points_[free].GetLon())) ++free;
  for (int k = 0; k < kCoordCount && free < kCoordCount; ++k) {
    const TBusStopCoord& o = other->points_[k];
    // The other list is read only up to its first unset point.
    if (NearUnset(o.GetLon())) break;
    // A point within 0.1 arc-second of any slot in both longitude and latitude is skipped.
    bool duplicate = std::any_of(points_.begin(), points_.end(), [&o](const TBusStopCoord& p) {
      return std::fabs(p.GetLon() - o.GetLon()) < kDuplicateTolerance &&
             std::fabs(p.GetLat() - o.GetLat()) < kDuplicateTolerance;
    });
    if (duplicate) continue;
    points_[free++] = o;
  }
}
