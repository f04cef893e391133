// The map export of a route: a KML 2.2 document with one folder per passage
// and, per stop, its point, stop zone, approach zone and direction line.
#pragma once

#include <string>

class TRoute;

// Texts of the program in the markup ("&", "<", ">" and quotes escaped).
std::string KmlEscape(const std::string& text);

// The whole document as UTF-8 bytes, as its declaration says. The two zone
// names (code page 1251) come translated from the caller.
std::string BuildRouteKml(const TRoute& route, const std::string& stopZoneName,
                          const std::string& approachZoneName);
