// GPS points of a stop and the rectangular zones around them: the 17-byte
// zone record of the device, the KML ring and direction texts of the map
// view, and the metre-per-degree rule every distance computation uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr double kUnsetCoord = -1000;
constexpr double kMetersPerDegLat = 111194.928;
constexpr int kCoordCount = 8;
// Size of a zone record; a missing zone is this many 0xFF bytes.
constexpr int kZoneRecordSize = 17;

// The zone record of "no zone": 17 bytes 0xFF.
std::string MissingZoneRecord();
// The four bytes of a 32-bit value, least significant first.
std::string Int32ToBytesLE(std::int32_t value);

class TCoordZone {
 public:
  // A square of side 2 * radius metres around the point.
  TCoordZone(double radius, double lat, double lon);
  void SetAzimuth(int degrees) { azimuth = degrees; }

  // False when an edge, in 1/65536 arc-minute, does not fit in 32 bits.
  bool Fits() const;
  // The 17-byte device record; the missing record when the zone does not fit.
  std::string GetRecord() const;
  // The closed KML ring of the four corners; empty when the zone does not fit.
  std::string GetKml() const;

  static double MetersPerDegLon(double lat);
  // Metres between the first two points of a KML coordinates text
  // ("lon,lat,alt lon,lat,alt ..."); an absent text gives 0. A missing or
  // malformed number raises EConvertError.
  static int KmlLineRadius(const std::optional<std::string>& coords);

  double lonMax = 0;
  double lonMin = 0;
  bool straddle = false;
  double latMax = 0;
  double latMin = 0;
  int azimuth = 0;
};

class TBusStopCoord {
 public:
  // Unset, size, extra size and azimuth 0.
  TBusStopCoord() = default;
  // Both coordinates in range, or both exactly -1000; anything else fails
  // the assertion "TBusStopCoord - wrong coordinates".
  TBusStopCoord(const std::string& comment, double lon, double lat);

  // Unset, comment empty, size 50, extra size 0; the azimuth stays.
  void Reset();
  void Assign(const TBusStopCoord* source);

  double GetLon() const { return lon_; }
  double GetLat() const { return lat_; }
  const std::string& GetComment() const { return comment_; }
  std::int32_t GetExtraSize() const { return extraSize_; }
  std::int32_t GetSize() const { return size_; }
  std::int32_t GetAzimuth() const { return azimuth_; }
  bool IsSet() const { return lon_ != kUnsetCoord; }

  // |lon| >= 180 (|lat| >= 90) stores -1000.
  void SetLon(double v);
  void SetLat(double v);
  void SetComment(const std::string& v) { comment_ = v; }
  void SetExtraSize(std::int32_t v) { extraSize_ = v; }
  void SetSize(std::int32_t v) { size_ = v; }
  void SetAzimuth(std::int32_t v) { azimuth_ = v; }

  // Zone record / KML ring of a zone of that radius around the point; the
  // missing record and an empty text for an unset point.
  std::string GetZoneRecord(double radius) const;
  std::string GetZoneKml(double radius) const;
  // The direction placemark, or "" (no azimuth, UseCourse off, unset point).
  std::string GetDirectionKml() const;

  friend bool operator==(const TBusStopCoord&, const TBusStopCoord&) = default;

 private:
  double lon_ = kUnsetCoord;
  double lat_ = kUnsetCoord;
  std::string comment_;
  std::int32_t extraSize_ = 0;
  std::int32_t size_ = 0;
  std::int32_t azimuth_ = 0;
};

class TCoordList {
 public:
  TCoordList() = default;  // eight unset points

  void Assign(const TCoordList* source);
  void Clear();  // resets all eight points
  int Count() const { return kCoordCount; }

  // The point of slot i, or nullptr outside 0..7.
  TBusStopCoord* GetPoint(int i);
  const TBusStopCoord* GetPoint(int i) const;

  // Outside 0..7 the getters give 0 or "" and the setters do nothing.
  double GetLon(int i) const;
  double GetLat(int i) const;
  std::string GetComment(int i) const;
  std::int32_t GetSize(int i) const;
  std::int32_t GetExtraSize(int i) const;
  std::int32_t GetAzimuth(int i) const;
  void SetLon(int i, double v);
  void SetLat(int i, double v);
  void SetComment(int i, const std::string& v);
  void SetSize(int i, std::int32_t v);
  void SetExtraSize(int i, std::int32_t v);
  void SetAzimuth(int i, std::int32_t v);

  // Stop zone (radius size) and approach zone (radius extraSize) of slot i;
  // "" outside 0..7.
  std::string GetZoneRecord(int i) const;
  std::string GetZoneKml(int i) const;
  std::string GetExtraZoneRecord(int i) const;
  std::string GetExtraZoneKml(int i) const;
  std::string GetDirectionKml(int i) const;

  // Copies the other list's set points that are not already here into the
  // free slots from the first unset one on; a null list clears this one.
  void MergeFrom(const TCoordList* other);

  friend bool operator==(const TCoordList&, const TCoordList&) = default;

 private:
  std::array<TBusStopCoord, kCoordCount> points_;
};

// A number in fixed notation with the given digits after ".", whatever the
// C locale ("%.6f").
std::string FormatFixed(double v, int digits);
