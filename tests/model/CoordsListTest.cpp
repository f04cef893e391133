// GPS points, zone records and KML texts. Expected record bytes were worked
// out by hand from the zone formula (edges in 1/65536 arc-minute, little-endian).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/CoordsList.h"
#include "model/Encoding.h"
#include "model/TabloOptions.h"

namespace {

// Two lower-case hex digits per byte, high half first, so records compare and print as text.
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Sets the global UseCourse for one scope and puts back the old value when the guard is destroyed,
// so a failing case cannot carry its setting into later ones.
struct TCourseGuard {
  explicit TCourseGuard(bool on) : saved(UseCourse) { UseCourse = on; }
  ~TCourseGuard() { UseCourse = saved; }
  bool saved;
};

// An unnamed stop at this longitude and latitude, with its azimuth set.
TBusStopCoord Point(double lon, double lat, int azimuth = 0) {
  TBusStopCoord p("", lon, lat);
  p.SetAzimuth(azimuth);
  return p;
}

}  // namespace

TEST(ZoneRecord, GoldenBytes) {
  struct {
    const char* what;
    double lon, lat, radius;
    int azimuth;
    bool course;
    const char* hex;
  } cases[] = {
      // lonMax passes 180 and wraps to the west: straddle, flag bit 0.
      {"straddle", 179.9995, 10, 100, 0, false, "0130f25702d00d58024fea2f2a5506d0d5"},
      {"radius 0", 37, 55, 0, 0, false, "000000e40c0000e40c0000ac080000ac08"},
      {"azimuth 1", 37.6, 55.75, 50, 1, true, "0218f9100de806110dbef3cf08420cd008"},
      {"azimuth 2", 37.6, 55.75, 50, 2, true, "0218f9100de806110dbef3cf08420cd008"},
      {"azimuth 359", 37.6, 55.75, 50, 359, true, "f018f9100de806110dbef3cf08420cd008"},
      {"azimuth 719 from a file", 37.6, 55.75, 50, 719, true, "f018f9100de806110dbef3cf08420cd008"},
      {"course off", 37.6, 55.75, 50, 359, false, "0018f9100de806110dbef3cf08420cd008"},
      {"azimuth 0", 37.6, 55.75, 50, 0, true, "0018f9100de806110dbef3cf08420cd008"},
      // 1/524288 degree is 7.5 units (rounds to 8), 3/524288 is 22.5 (to 22).
      {"ties to even", 3.0 / 524288, 1.0 / 524288, 0, 0, false,
       "0008000000080000001600000016000000"},
  };
  // Azimuths 1 and 2 give the same bytes, 719 gives the same as 359, and course off gives the same
  // as azimuth 0. The azimuth only differs from the plain record while UseCourse is on.
  for (const auto& c : cases) {
    TCourseGuard g(c.course);
    EXPECT_EQ(Hex(Point(c.lon, c.lat, c.azimuth).GetZoneRecord(c.radius)), c.hex) << c.what;
  }
}

TEST(ZoneRecord, UnsetAndOversizedZonesGiveTheMissingRecord) {
  TBusStopCoord unset;
  // An unset point gives 17 bytes of 0xFF and no KML.
  EXPECT_EQ(unset.GetZoneRecord(50), std::string(17, '\xFF'));
  EXPECT_EQ(unset.GetZoneKml(50), "");
  TCoordList list;
  // Slot 0 of an empty list holds an unset point; index 8 lies past the slots and gives an empty
  // string instead.
  EXPECT_EQ(list.GetZoneRecord(0), std::string(17, '\xFF'));
  EXPECT_EQ(list.GetZoneRecord(8), "");
  // A zone whose edges do not fit in 32 bits is not written as garbage.
  TBusStopCoord p = Point(37.6, 55.75);
  EXPECT_EQ(p.GetZoneRecord(2000000000), std::string(17, '\xFF'));
  EXPECT_EQ(p.GetZoneKml(2000000000), "");
  // TCoordZone takes the radius, then the latitude, then the longitude; a 5000 zone close to the
  // pole and to 180 degrees still fits.
  EXPECT_FALSE(TCoordZone(2000000000, 55.75, 37.6).Fits());
  EXPECT_TRUE(TCoordZone(5000, 89.9, 179.9).Fits());
}

TEST(ZoneKml, RingAndDirection) {
  TCourseGuard g(true);
  TBusStopCoord p = Point(37.6, 55.75);
  // The ring starts at the south-west corner, runs counter-clockwise and ends on its first point
  // again, as lon,lat,0 with six decimals. At this latitude, 50 is about ±0.000798 in longitude
  // and ±0.00045 in latitude.
  EXPECT_EQ(p.GetZoneKml(50),
            "37.599202,55.749550,0,37.600798,55.749550,0,37.600798,55.750450,0,"
            "37.599202,55.750450,0,37.599202,55.749550,0");
  // Radius 0 collapses the ring into five copies of the point.
  EXPECT_EQ(Point(37, 55).GetZoneKml(0),
            "37.000000,55.000000,0,37.000000,55.000000,0,37.000000,55.000000,0,"
            "37.000000,55.000000,0,37.000000,55.000000,0");
  EXPECT_EQ(p.GetDirectionKml(), "");  // azimuth 0
  p.SetAzimuth(90);
  p.SetSize(50);
  // At azimuth 90 the line runs due east from the point with five decimals, and size 50 moves its
  // end by 0.00072 in longitude.
  EXPECT_EQ(p.GetDirectionKml(),
            "<Placemark><name>Направление</name><styleUrl>#course</styleUrl><LineString>"
            "<coordinates>37.60000,55.75000,0,37.60072,55.75000,0</coordinates></LineString>"
            "</Placemark>"_cp);
  // With the course off, no line is written even for a set azimuth; the guard puts the flag back
  // afterwards.
  UseCourse = false;
  EXPECT_EQ(p.GetDirectionKml(), "");
}

TEST(BusStopCoord, RangesAndReset) {
  // Out-of-range values throw EAssertion, but -1000 for both axes is the unset marker and is
  // accepted.
  EXPECT_THROW(TBusStopCoord("", 200, 10), EAssertion);
  EXPECT_THROW(TBusStopCoord("", -1000, 10), EAssertion);
  EXPECT_NO_THROW(TBusStopCoord("", -1000, -1000));
  TBusStopCoord p = Point(37, 55, 45);
  // The setters do not throw on a bad value but store the unset -1000: 90 is rejected while 89.999
  // is kept, and so is -180 for longitude.
  p.SetLat(90);
  EXPECT_EQ(p.GetLat(), -1000);
  p.SetLat(89.999);
  EXPECT_EQ(p.GetLat(), 89.999);
  p.SetLon(-180);
  EXPECT_EQ(p.GetLon(), -1000);
  // Reset puts the size back to its default of 50.
  p.Reset();
  EXPECT_EQ(p.GetSize(), 50);
  EXPECT_EQ(p.GetAzimuth(), 45);  // the azimuth survives a reset
  TCoordList list;
  // An empty list reads -1000 in slot 0 but 0 past the last slot, and a negative index gives no
  // point.
  EXPECT_EQ(list.GetLon(0), -1000);
  EXPECT_EQ(list.GetLon(8), 0);
  EXPECT_EQ(list.GetSize(0), 0);
  EXPECT_EQ(list.GetPoint(-1), nullptr);
  list.SetSize(8, 5);  // ignored
}

TEST(KmlLineRadius, Lines) {
  // Two space-separated lon,lat,alt points give a radius of 19. No text gives 0, while a single
  // point, a semicolon in place of a comma, or a non-number throws EConvertError.
  EXPECT_EQ(TCoordZone::KmlLineRadius("37.5,55.7,0 37.5003,55.7001,0"), 19);
  EXPECT_EQ(TCoordZone::KmlLineRadius(std::nullopt), 0);
  EXPECT_THROW(TCoordZone::KmlLineRadius("37.5,55.7,0"), EConvertError);
  EXPECT_THROW(TCoordZone::KmlLineRadius("37.5;55.7,0 1,2,0"), EConvertError);
  EXPECT_THROW(TCoordZone::KmlLineRadius("x,55.7,0 1,2,0"), EConvertError);
}

namespace {

// A list with the given set points in slots 0, 1, ...
TCoordList List(std::initializer_list<std::pair<double, double>> points) {
  // Each point also gets the comment "p" plus its slot, which shows later which point landed in
  // which slot.
  TCoordList l;
  int i = 0;
  for (auto [lon, lat] : points) {
    l.SetLon(i, lon);
    l.SetLat(i, lat);
    l.SetComment(i, "p" + std::to_string(i));
    ++i;
  }
  return l;
}

}  // namespace

TEST(CoordList, MergeTable) {
  const double as = 1.0 / 3600;  // one arc-second
  struct {
    const char* what;
    TCoordList own, other;
    std::vector<double> lons;  // longitudes of the slots after the merge, up to the last set one
  } cases[] = {
      {"adds new points after own ones", List({{10, 10}}), List({{20, 20}, {30, 30}}),
       {10, 20, 30}},
      {"other's first point unset adds nothing", List({{10, 10}}), TCoordList(), {10}},
      {"stops at other's first unset point", List({}), [] {
         // Slot 1 stays unset between the points in slots 0 and 2.
         TCoordList l = List({{20, 20}});
         l.SetLon(2, 30);
         l.SetLat(2, 30);
         return l;
       }(),
       {20}},
      {"0.05 arc-second away is a duplicate", List({{10, 10}}),
       List({{10 + 0.05 * as, 10 + 0.05 * as}}), {10}},
      {"0.2 arc-second away in one axis is copied", List({{10, 10}}),
       List({{10 + 0.2 * as, 10}}), {10, 10 + 0.2 * as}},
      {"full list takes nothing", List({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}),
       List({{20, 20}}), {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  // A point within 0.05 arc-second of an own point in both axes counts as the same. A point 0.2
  // arc-second away in one axis is new and goes into the next free slot.
  for (auto& c : cases) {
    c.own.MergeFrom(&c.other);
    std::vector<double> lons;
    for (int i = 0; i < 8; ++i)
      if (c.own.GetLon(i) != -1000) lons.push_back(c.own.GetLon(i));
    EXPECT_EQ(lons, c.lons) << c.what;
  }
  // A set point after the first free slot can be overwritten.
  TCoordList own = List({{10, 10}});
  // Slot 1 is free while slot 2 already holds a point.
  own.SetLon(2, 30);
  own.SetLat(2, 30);
  TCoordList other = List({{20, 20}, {21, 21}});
  // The merge writes 20 into slot 1 and then 21 over slot 2, with its comment "p1". After the
  // first free slot, it takes each following slot whatever it holds.
  own.MergeFrom(&other);
  EXPECT_EQ(own.GetLon(1), 20);
  EXPECT_EQ(own.GetLon(2), 21);
  EXPECT_EQ(own.GetComment(2), "p1");
  // A null list to merge from clears this one: slot 0 reads unset afterwards.
  own.MergeFrom(nullptr);
  EXPECT_EQ(own.GetLon(0), -1000);
}
