/*
 * Converts between the stop editor's texts and a stop description's point data without any window.
 * ApplyCoordText and CoordText translate the "lat,lon" edit text in both directions, with
 * kUnsetCoord marking an unset value, and DegreeLabels and ShowPoint build what the point tab
 * shows. Clipboard text is read in two ways: as loose placemark text, found by case-insensitive
 * tag search, or as a KML document loaded through pugixml. Both ways swap the source's
 * "longitude,latitude" order. The compass helpers map click positions to azimuths around
 * kCompassCentre and back.
 */
#include "model/StopEditorRules.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "model/BusStopsDB.h"
#include "model/CoordsList.h"
#include "model/Encoding.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Values.h"
#include "model/Tr.h"

namespace {

// Any byte at or below the space code counts as blank, control characters included, and an
// all-blank text gives an empty string.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

// A number with "." as its separator (a "," would have split the text already).
std::optional<double> ParseCoord(std::string_view s) {
  std::string t = Trim(s);
  // After a split at the first comma, "55.7,37.6,0" leaves "37.6,0" as the second part; this check
  // refuses that part instead of reading only some of it.
  if (t.empty() || t.find(',') != std::string::npos) return std::nullopt;
  auto v = val::ParseFloat(t);
  // Infinities and NaN are refused whatever ParseFloat returns for them.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string DegreeText(const std::string& pattern, double v, const std::string& plus,
                       const std::string& minus) {
  std::string hemisphere = v >= 0 ? plus : minus;
  // Counted in the hundredths of a second that are shown: a tenth of a
  // degree held in binary just short of itself would otherwise show as
  // 17'60.00" instead of 18'0.00".
  const auto hundredths = static_cast<long long>(std::llround(std::fabs(v) * 360000));
  // For 37.6184: 37.6184 * 360000 = 13542624 hundredths. Dividing by 360000 gives 37 degrees, and
  // the remainder 222624 / 6000 gives 37 minutes. 13542624 % 6000 = 624, so the seconds are 6.24.
  const long long degrees = hundredths / 360000;
  const long long minutes = hundredths % 360000 / 6000;
  const double seconds = static_cast<double>(hundredths % 6000) / 100;
  return pattern + val::IntToStr(degrees) + "\xB0" + val::IntToStr(minutes) + "'" +
         FormatFixed(seconds, 2) + "\" " + hemisphere;
}

// The text between the open and close tag in the upper-cased copy, taken
// from the original; none when either tag is missing.
std::optional<std::string> Between(const std::string& text, const std::string& upper,
                                   std::size_t from, const char* open, const char* close) {
  // The search starts at from, so tags before the placemark are ignored. Positions found in upper
  // are applied to text, so the two strings must match in length byte for byte.
  std::size_t b = upper.find(open, from);
  if (b == std::string::npos) return std::nullopt;
  b += std::char_traits<char>::length(open);
  std::size_t e = upper.find(close, b);
  if (e == std::string::npos) return std::nullopt;
  return text.substr(b, e - b);
}

pugi::xml_node KmlDocument(const std::string& utf8, pugi::xml_document& doc) {
  // A parse failure gives a null node, and so does a document without kml/Document, because
  // child() of a null node is null; callers need only one test.
  if (!doc.load_buffer(utf8.data(), utf8.size())) return {};
  return doc.child("kml").child("Document");
}

}  // namespace

bool ApplyCoordText(TBusStopDescription& d, int point, const std::string& text) {
  // Only the first comma splits the text. Any further comma stays in the longitude part, and
  // ParseCoord then refuses that part.
  std::size_t comma = text.find(',');
  std::optional<double> lat, lon;
  if (comma != std::string::npos) {
    lat = ParseCoord(std::string_view(text).substr(0, comma));
    lon = ParseCoord(std::string_view(text).substr(comma + 1));
  }
  // Any failure unsets both values, so a point never keeps only half of a coordinate.
  if (!lat || !lon) {
    d.SetLat(point, kUnsetCoord);
    d.SetLon(point, kUnsetCoord);
    return false;
  }
  d.SetLat(point, *lat);
  d.SetLon(point, *lon);
  return true;
}

std::string CoordText(const TBusStopDescription& d, int point) {
  double lat = d.GetLat(point), lon = d.GetLon(point);
  if (lat == kUnsetCoord || lon == kUnsetCoord) return "";
  return val::FloatToStr(lat) + "," + val::FloatToStr(lon);
}

TDegreeLabels DegreeLabels(double lat, double lon) {
  // The braces fill Lon first and Lat second, following the member order of TDegreeLabels.
  if (lat == kUnsetCoord || lon == kUnsetCoord) return {"Долгота: -"_cp, "Широта: -"_cp};
  return {DegreeText("Долгота: "_cp, lon, "в.д."_cp, "з.д."_cp),
          DegreeText("Широта: "_cp, lat, "с.ш."_cp, "ю.ш."_cp)};
}

TPointView ShowPoint(TBusStopDescription& d, int point) {
  TPointView v;
  v.Comment = d.GetPointComment(point);
  v.Labels = DegreeLabels(d.GetLat(point), d.GetLon(point));
  v.IsSet = d.GetLat(point) != kUnsetCoord && d.GetLon(point) != kUnsetCoord;
  // Showing an unset point writes to d: its size becomes 50, so ShowPoint is not a pure read.
  if (!v.IsSet) {
    d.SetSize(point, 50);
    v.Size = 50;
    return v;
  }
  v.Coord = CoordText(d, point);
  v.Size = d.GetSize(point);
  v.ExtraSize = d.GetExtraSize(point);
  v.Azimuth = d.GetAzimuth(point);
  return v;
}

std::optional<TPlacemarkText> ParsePlacemarkText(const std::string& text) {
  std::string upper = AnsiUpperCase(text);
  std::size_t tag = upper.find("<PLACEMARK>");
  if (tag == std::string::npos) return std::nullopt;
  // 11 is the length of "<PLACEMARK>", so the name and coordinates are searched for only after the
  // opening tag.
  tag += 11;
  TPlacemarkText result;
  result.Name = Between(text, upper, tag, "<NAME>", "</NAME>").value_or("");
  if (auto coords = Between(text, upper, tag, "<COORDINATES>", "</COORDINATES>")) {
    std::size_t c1 = coords->find(',');
    if (c1 != std::string::npos) {
      // The coordinates come as "longitude,latitude[,altitude]", so "37.6,55.7,0" becomes
      // "55.7,37.6". The parts are only trimmed here and not checked as numbers.
      std::size_t c2 = coords->find(',', c1 + 1);
      std::string lon = Trim(std::string_view(*coords).substr(0, c1));
      std::string lat = Trim(std::string_view(*coords).substr(
          c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
      result.Coord = lat + "," + lon;
    }
  }
  return result;
}

TKmlClipboardResult ImportKmlClipboard(const std::string& utf8, TBusStopDescription& d,
                                       int point) {
  pugi::xml_document doc;
  pugi::xml_node document = KmlDocument(utf8, doc);
  if (!document) return TKmlClipboardResult::NotKml;
  // A Folder is tested first, so it wins when a Placemark is present as well.
  if (pugi::xml_node folder = document.child("Folder"))
    return d.ImportKmlFolder(folder) ? TKmlClipboardResult::Stop : TKmlClipboardResult::BadFolder;
  pugi::xml_node placemark = document.child("Placemark");
  if (!placemark) return TKmlClipboardResult::Nothing;
  std::string coords =
      Trim(enc::FromUtf8(placemark.child("Point").child("coordinates").child_value()));
  std::size_t c1 = coords.find(',');
  // Unlike the placemark text, this path needs two commas: "37.6,55.7" without an altitude ends as
  // BadPoint.
  std::size_t c2 = c1 == std::string::npos ? c1 : coords.find(',', c1 + 1);
  std::optional<double> lon, lat;
  if (c2 != std::string::npos) {
    lon = ParseCoord(std::string_view(coords).substr(0, c1));
    lat = ParseCoord(std::string_view(coords).substr(c1 + 1, c2 - c1 - 1));
  }
  if (!lon || !lat) {
    ShowError(TrFormat(Tr("Координаты метки не распознаны: \"%s\""), {coords}));
    return TKmlClipboardResult::BadPoint;
  }
  // Values are stored only after both have converted, so a bad point leaves the description
  // unchanged.
  d.SetLon(point, *lon);
  d.SetLat(point, *lat);
  return TKmlClipboardResult::Point;
}

int ImportKmlStops(const std::string& utf8, TBusStopsDB& db) {
  pugi::xml_document doc;
  pugi::xml_node folder = KmlDocument(utf8, doc).child("Folder");
  // The value -1 tells a text that is not a stop document apart from a valid document in which no
  // stop changed.
  if (!folder) return -1;
  int changed = 0;
  for (pugi::xml_node stop : folder.children("Folder"))
    if (db.AddFromNode(stop)) ++changed;
  return changed;
}

std::optional<int> AzimuthFromClick(int x, int y) {
  int dx = x - kCompassCentre, dy = y - kCompassCentre;
  if (dx == 0 && dy == 0) return std::nullopt;
  double r = std::hypot(dx, dy);
  // asin gives -90..90 degrees, growing downward because screen y grows down. Clicks left of the
  // centre are mirrored to 180 - t, and adding 90 makes up 0: straight right gives 90, down 180,
  // left 270, and up gives 0, which is reported as 1.
  int t = static_cast<int>(std::lround(std::asin(dy / r) * 180 / std::numbers::pi));
  if (x < kCompassCentre) t = 180 - t;
  int a = t + 90;
  if (a < 0) a += 360;
  return a == 0 ? 1 : a;
}

std::optional<TCompassPoint> AzimuthLineEnd(int azimuth) {
  if (azimuth == 0) return std::nullopt;
  // This is the inverse of the click mapping, with radius kCompassCentre: azimuth 90 gives (34,
  // 17), right of the centre, and 180 gives (17, 34), below it.
  double rad = (90 - azimuth) * std::numbers::pi / 180;
  return TCompassPoint{static_cast<int>(std::lround(kCompassCentre + kCompassCentre * std::cos(rad))),
                       static_cast<int>(std::lround(kCompassCentre - kCompassCentre * std::sin(rad)))};
}

bool IsUsableStopName(const std::string& name) {
  // 0xA0 is the code page's no-break space.
  return std::any_of(name.begin(), name.end(), [](char c) {
    // Bytes at or below the space code count as blanks, as in Trim. An empty name has no byte at
    // all and gives false.
    const auto u = static_cast<unsigned char>(c);
    return u > ' ' && u != 0xA0;
  });
}

bool MergeQuestionNeeded(const TBusStopsDB& db, const std::string& startName,
                         const std::string& newName) {
  int index;
  // FindByName runs only when the names differ with case ignored, so a rename that changes only
  // letter case never asks.
  return !AnsiSameText(startName, newName) && db.FindByName(newName, index);
}
