// The map export document: the exact text of a small route, and that a map
// application's XML reader takes it whatever the stop names hold.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/KmlExport.h"
#include "model/Route.h"

namespace {

// StopAt builds a stop whose description has a single point 0 with name, coordinates, comment and
// size. Only when `choose` is set is that point selected; the golden test shows an unselected stop
// exported with an empty name and coordinates.
std::unique_ptr<TBusStop> StopAt(const std::string& name, double lat, double lon, bool choose) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetLat(0, lat);
  d->SetLon(0, lon);
  d->SetPointComment(0, "P");
  d->SetSize(0, 30);
  auto s = TBusStop::CreateEmpty();
  s->SetDescription(d);
  if (choose) s->SelectPoint(0);
  return s;
}

// The two zone captions go in through _cp and come out as the names of each stop's two polygon
// placemarks.
std::string Kml(const TRoute& r) { return BuildRouteKml(r, "Зона остановки"_cp, "Зона приближения"_cp); }

// kHead and kStyles are the fixed prolog and zone styles. They end lines with CRLF, and their
// spaces and tabs must match byte for byte, because the golden test compares the whole text
// exactly.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
    "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n"
    "<Document><Style id=\"course\"><IconStyle><scale>1.2</scale></IconStyle><BalloonStyle>"
    "</BalloonStyle><LineStyle><color>ffffffff</color><width>4</width></LineStyle></Style>\r\n";

const char* const kStyles =
    "   <Style id=\"sn_ylw-inzone\">\r\n     <LineStyle>\r\n     <width>3</width>\r\n"
    "     <color>a000ff00</color>\r\n   </LineStyle>\r\n   <PolyStyle>\r\n"
    "     <color>5000ff00</color>\r\n     </PolyStyle>\r\n   </Style>\r\n"
    "  <Style id=\"sn_ylw-outzone\">\r\n\t  <LineStyle>\r\n\t   \t<width>3</width>\r\n"
    "\t\t  <color>A000ffff</color>\r\n\t  </LineStyle>\r\n\t  <PolyStyle>\r\n"
    "\t   \t<color>5000ffff</color>\r\n\t  </PolyStyle>\r\n  </Style>\r\n";

// One stop's folder holds a point placemark, then the stop-zone and approach-zone polygons. Their
// rings are empty text here, and `coords` is empty where the stop has no usable point.
std::string StopBlock(const std::string& name, const std::string& coords) {
  return "\t\t<Folder>\r\n\t\t\t<name>" + name + "</name>\r\n" +
         "\t\t\t<Placemark>\r\n\t\t\t\t<name>" + name + "</name>\r\n\t\t\t\t<Point>\r\n" +
         "\t\t\t\t\t<coordinates>" + coords + ",0</coordinates>\r\n\t\t\t\t</Point>\r\n\t\t\t</Placemark>\r\n" +
         "\t\t\t<Placemark>\r\n\t\t\t\t<name>Зона остановки</name>\r\n"
         "\t\t\t\t<styleUrl>#sn_ylw-inzone</styleUrl>\r\n\t\t\t\t<Polygon>\r\n"
         "\t\t\t\t\t<tessellate>1</tessellate>\r\n         <gx:drawOrder>1</gx:drawOrder>\r\n"
         "\t\t\t\t\t<outerBoundaryIs>\r\n\t\t\t\t\t\t<LinearRing>\r\n\t\t\t\t\t\t\t<coordinates>\r\n"
         "\t\t\t\t\t\t\t\t\r\n\t\t\t\t\t\t\t</coordinates>\r\n\t\t\t\t\t\t</LinearRing>\r\n"
         "\t\t\t\t\t</outerBoundaryIs>\r\n\t\t\t\t</Polygon>\r\n\t\t\t</Placemark>\r\n"
         "\t\t\t<Placemark>\r\n\t\t\t\t<name>Зона приближения</name>\r\n"
         "\t\t\t\t<styleUrl>#sn_ylw-outzone</styleUrl>\r\n\t\t\t\t<Polygon>\r\n"
         "\t\t\t\t\t<tessellate>1</tessellate>\r\n"
         "\t\t\t\t\t<outerBoundaryIs>\r\n\t\t\t\t\t\t<LinearRing>\r\n\t\t\t\t\t\t\t<coordinates>\r\n"
         "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t</coordinates>\r\n\t\t\t\t\t\t</LinearRing>\r\n"
         "\t\t\t\t\t</outerBoundaryIs>\r\n\t\t\t\t</Polygon>\r\n\t\t\t</Placemark>\r\n"
         "\t\t</Folder>\r\n";
}

// Names passed in through _cp come out as the plain literals in `expected`, with &, <, > and
// quotes escaped, and the route number "7&" becomes "7&amp;". Each passage becomes a folder
// numbered from 1, and the empty second passage still gets its folder.
TEST(KmlExport, GoldenDocument) {
  TRoute r;
  r.SetNumber("7&");
  // A first stop whose point has no longitude, then one without a chosen point.
  r.InsertBusStop(0, 0, StopAt("Вокзал & <Парк> \"Ы\""_cp, 55.5, -1000, true));
  r.InsertBusStop(0, 1, StopAt("Рынок"_cp, 55.5, 37.5, false));
  std::string expected = std::string(kHead) + " <name>7&amp;</name>\r\n" +
                         "\t<LookAt>\r\n\t\t<longitude></longitude>\r\n\t\t<latitude></latitude>\r\n"
                         "\t\t<range>10000</range>\r\n\t</LookAt>\r\n" +
                         kStyles + "\t<Folder>\r\n\t\t<name>1</name>\r\n" +
                         StopBlock("Вокзал &amp; &lt;Парк&gt; &quot;Ы&quot;", "") + StopBlock("", "") +
                         "\t</Folder>\r\n\t<Folder>\r\n\t\t<name>2</name>\r\n\t</Folder>\r\n"
                         "</Document>\r\n</kml>\r\n";
  EXPECT_EQ(Kml(r), expected);
}

TEST(KmlExport, EmptyFirstPassageHasNoLookAt) {
  TRoute r;
  r.InsertBusStop(1, 0, StopAt("A", 55.5, 37.5, true));
  std::string kml = Kml(r);
  // With the first passage empty, no LookAt is written at all, even though passage 2 has a stop.
  // Passage 1's folder still appears, empty.
  EXPECT_EQ(kml.find("<LookAt>"), std::string::npos);
  EXPECT_NE(kml.find("\t\t<name>1</name>\r\n\t</Folder>"), std::string::npos);
}

TEST(KmlExport, ParsesBackWithZonesAndNames) {
  TRoute r;
  r.SetNumber("12А"_cp);
  r.InsertBusStop(0, 0, StopAt("Школа №5 & <\"детсад\">"_cp, 55.75, 37.625, true));
  r.InsertBusStop(1, 0, StopAt("x'y", 55.5, 37.5, true));
  std::string kml = Kml(r);
  pugi::xml_document doc;
  // pugixml parsing the text back shows the escapes are valid XML, and the names return with &, <,
  // > and quotes restored.
  ASSERT_TRUE(doc.load_buffer(kml.data(), kml.size()));
  pugi::xml_node document = doc.child("kml").child("Document");
  EXPECT_STREQ(document.child_value("name"), "12А");
  // The LookAt takes the first stop's coordinates. The point itself is written longitude first,
  // with six decimals and a trailing altitude of 0.
  EXPECT_STREQ(document.child("LookAt").child_value("longitude"), "37.625");
  EXPECT_STREQ(document.child("LookAt").child_value("latitude"), "55.75");
  pugi::xml_node stop = document.child("Folder").child("Folder");
  EXPECT_STREQ(stop.child_value("name"), "Школа №5 & <\"детсад\">");
  EXPECT_STREQ(stop.child("Placemark").child("Point").child_value("coordinates"), "37.625000,55.750000,0");
  pugi::xml_node zone = stop.child("Placemark").next_sibling("Placemark");
  EXPECT_STREQ(zone.child_value("name"), "Зона остановки");
  std::string ring = zone.child("Polygon")
                         .child("outerBoundaryIs")
                         .child("LinearRing")
                         .child_value("coordinates");
  // Only part of the ring is checked: it holds a longitude near the stop's, so the zone is drawn
  // around the point.
  EXPECT_NE(ring.find("37.6"), std::string::npos);
  EXPECT_STREQ(document.child("Folder").next_sibling("Folder").child("Folder").child_value("name"), "x'y");
}

}  // namespace
