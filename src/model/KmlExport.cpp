/*
 * Builds the KML text of a route by string appends in code page 1251 and converts it to UTF-8 only
 * at the end. BuildRouteKml writes the header, an optional LookAt on the first stop and the two
 * shared styles, then one folder per passage. AppendStop writes each stop's folder with its point
 * and two AppendZone polygons. Names go through KmlEscape, while the coordinate, zone ring and
 * direction texts from TGoogleData are inserted as they stand. The zones refer, through styleUrl,
 * to the style ids that AppendStyles writes.
 */
#include "model/KmlExport.h"

#include "model/BusStop.h"
#include "model/CoordsList.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/Values.h"

namespace {

// Two styles, one for stop zones and one for approach zones; each sets a line width of 3 and
// colours for the line and the fill.
void AppendStyles(std::string& k) {
  k += "   <Style id=\"sn_ylw-inzone\">\r\n"
       "     <LineStyle>\r\n"
       "     <width>3</width>\r\n"
       "     <color>a000ff00</color>\r\n"
       "   </LineStyle>\r\n"
       "   <PolyStyle>\r\n"
       "     <color>5000ff00</color>\r\n"
       "     </PolyStyle>\r\n"
       "   </Style>\r\n";
  k += "  <Style id=\"sn_ylw-outzone\">\r\n"
       "\t  <LineStyle>\r\n"
       "\t   \t<width>3</width>\r\n"
       "\t\t  <color>A000ffff</color>\r\n"
       "\t  </LineStyle>\r\n"
       "\t  <PolyStyle>\r\n"
       "\t   \t<color>5000ffff</color>\r\n"
       "\t  </PolyStyle>\r\n"
       "  </Style>\r\n";
}

void AppendZone(std::string& k, const std::string& name, const char* style, bool drawOrder,
                const std::string& ring, bool breakAfterRing) {
  k += "\t\t\t<Placemark>\r\n\t\t\t\t<name>" + KmlEscape(name) + "</name>\r\n";
  k += std::string("\t\t\t\t<styleUrl>#") + style + "</styleUrl>\r\n";
  k += "\t\t\t\t<Polygon>\r\n\t\t\t\t\t<tessellate>1</tessellate>\r\n";
  // Only the stop zone passes drawOrder, which puts it in draw order 1.
  if (drawOrder) k += "         <gx:drawOrder>1</gx:drawOrder>\r\n";
  k += "\t\t\t\t\t<outerBoundaryIs>\r\n\t\t\t\t\t\t<LinearRing>\r\n\t\t\t\t\t\t\t<coordinates>\r\n";
  // The ring text is already KML coordinate text and is not escaped; without the break it runs
  // straight into the indentation of the closing tag.
  k += "\t\t\t\t\t\t\t\t" + ring + (breakAfterRing ? "\r\n" : "");
  k += "\t\t\t\t\t\t\t</coordinates>\r\n\t\t\t\t\t\t</LinearRing>\r\n\t\t\t\t\t</outerBoundaryIs>\r\n";
  k += "\t\t\t\t</Polygon>\r\n\t\t\t</Placemark>\r\n";
}

void AppendStop(std::string& k, const TGoogleData& g, const std::string& stopZoneName,
                const std::string& approachZoneName) {
  std::string name = KmlEscape(g.Name);
  k += "\t\t<Folder>\r\n\t\t\t<name>" + name + "</name>\r\n";
  k += "\t\t\t<Placemark>\r\n\t\t\t\t<name>" + name + "</name>\r\n\t\t\t\t<Point>\r\n";
  // Coords gets a fixed altitude of 0 appended.
  k += "\t\t\t\t\t<coordinates>" + g.Coords + ",0</coordinates>\r\n";
  k += "\t\t\t\t</Point>\r\n\t\t\t</Placemark>\r\n";
  AppendZone(k, stopZoneName, "sn_ylw-inzone", true, g.Zone, true);
  // The approach ring is followed by no line break, as the stop zone's is.
  AppendZone(k, approachZoneName, "sn_ylw-outzone", false, g.ExtraZone, false);
  // The direction text goes in raw, ahead of the folder's closing tag.
  k += g.Direction + "\t\t</Folder>\r\n";
}

}  // namespace

std::string KmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Works byte by byte, so code page 1251 letters pass through unchanged and only the five markup
  // characters are replaced: "A&B" becomes "A&amp;B".
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string BuildRouteKml(const TRoute& route, const std::string& stopZoneName,
                          const std::string& approachZoneName) {
  std::string k = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  k += "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
       "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n";
  k += "<Document><Style id=\"course\"><IconStyle><scale>1.2</scale></IconStyle><BalloonStyle>"
       "</BalloonStyle><LineStyle><color>ffffffff</color><width>4</width></LineStyle></Style>\r\n";
  k += " <name>" + KmlEscape(route.GetNumber()) + "</name>\r\n";
  // LookAt is written only when passage 0 has stops, and it is centred on the first of them.
  if (route.GetBusStopCount(0) > 0) {
    const TBusStop* first = route.GetBusStop(0, 0);
    std::string lon, lat;
    // An unset longitude leaves both coordinate elements empty; only X is tested.
    if (first->GetX() != kUnsetCoord) {
      lon = val::FloatToStr(first->GetX());
      lat = val::FloatToStr(first->GetY());
    }
    k += "\t<LookAt>\r\n\t\t<longitude>" + lon + "</longitude>\r\n\t\t<latitude>" + lat +
         "</latitude>\r\n\t\t<range>10000</range>\r\n\t</LookAt>\r\n";
  }
  AppendStyles(k);
  // Passages 0 and 1 become folders named "1" and "2".
  for (int p = 0; p < 2; ++p) {
    k += "\t<Folder>\r\n\t\t<name>" + val::IntToStr(p + 1) + "</name>\r\n";
    for (int i = 0; i < route.GetBusStopCount(p); ++i)
      AppendStop(k, route.GetBusStop(p, i)->GetGoogleData(), stopZoneName, approachZoneName);
    k += "\t</Folder>\r\n";
  }
  k += "</Document>\r\n</kml>\r\n";
  // The whole text, escaped names and zone names included, is converted here in one step.
  return enc::ToUtf8(k);
}
