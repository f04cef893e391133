// The rules of the stop editor that need no window: the "latitude,longitude"
// text of a point, the degree labels, the placemark texts and KML documents a
// map application puts on the clipboard, the compass of the azimuth, and the
// merge question on OK. Numbers use "." whatever the user's locale.
#pragma once

#include <optional>
#include <string>

#include "model/BusStopDescription.h"

class TBusStopsDB;

// Stores the edit's text into point i: "latitude,longitude" (split at the
// first comma, blanks around each number allowed) sets both through SetLat
// and SetLon (which unset a value out of range); an empty text, one without a
// comma or one that does not convert unsets both. True when both were stored.
bool ApplyCoordText(TBusStopDescription& d, int point, const std::string& text);
// "latitude,longitude" of point i in the shortest exact form; "" when unset.
std::string CoordText(const TBusStopDescription& d, int point);

// "Долгота: 37°37'6.30" в.д." and "Широта: ...", or "Долгота: -" and
// "Широта: -" when either value is unset.
struct TDegreeLabels {
  std::string Lon;
  std::string Lat;
};
TDegreeLabels DegreeLabels(double lat, double lon);

// What the point tab shows of point i. Showing an unset point resets its
// zone radius to 50, as the editor always has.
struct TPointView {
  TDegreeLabels Labels;
  std::string Coord;  // "" when unset
  std::string Comment;
  int Size = 0, ExtraSize = 0, Azimuth = 0;
  bool IsSet = false;
};
TPointView ShowPoint(TBusStopDescription& d, int point);

// A placemark text copied from a map application (case ignored): the name
// (the point comment) and the "latitude,longitude" text for the coordinate
// edit. Nothing without "<PLACEMARK>"; Coord stays unset without a comma in
// the coordinates.
struct TPlacemarkText {
  std::string Name;
  std::optional<std::string> Coord;
};
std::optional<TPlacemarkText> ParsePlacemarkText(const std::string& text);

enum class TKmlClipboardResult {
  NotKml,      // not a "kml" document with a "Document" (nothing changed)
  Nothing,     // neither a folder nor a placemark in it
  Stop,        // a "Folder": the whole stop was imported
  Point,       // a "Placemark": its point went into the current point
  BadPoint,    // a placemark whose coordinates did not convert (reported)
  BadFolder,   // a folder that could not be imported (nothing changed)
};
// The stop editor's import of the clipboard's KML text (UTF-8) into the
// working copy at the current point.
TKmlClipboardResult ImportKmlClipboard(const std::string& utf8, TBusStopDescription& d,
                                       int point);
// The stop database window's import: every stop folder of the document's
// "Folder" goes through AddFromNode. The number of stops changed, or -1 when
// the text is not such a document.
int ImportKmlStops(const std::string& utf8, TBusStopsDB& db);

// The compass of the azimuth, a circle of this size around its centre.
constexpr int kCompassSize = 35;
constexpr int kCompassCentre = 17;
// The azimuth of a click at (x, y), 1..360 (0 degrees is up, clockwise; up
// itself gives 1, as 0 means "no azimuth"); none for the centre.
std::optional<int> AzimuthFromClick(int x, int y);
// The far end of the line drawn from the centre for an azimuth; none for 0.
struct TCompassPoint {
  int X = 0, Y = 0;
};
std::optional<TCompassPoint> AzimuthLineEnd(int azimuth);

// A stop is known by its first-language name, and two stops without one
// would be taken for the same stop: a name must hold more than blanks.
bool IsUsableStopName(const std::string& name);

// True when OK must ask whether to merge: the first-language name differs
// (case ignored) from the one the editor started with and the database
// holds an entry of the new name.
bool MergeQuestionNeeded(const TBusStopsDB& db, const std::string& startName,
                         const std::string& newName);
