// The stop editor's rules: the coordinate text, degree labels, clipboard
// placemarks and KML, the compass and the merge question.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/CoordsList.h"
#include "model/Encoding.h"
#include "model/StopEditorRules.h"
#include "support/TestSupport.h"

namespace {

// ApplyCoordText reads "latitude,longitude", with blanks allowed around each number. Each
// coordinate that SetLat or SetLon refuses becomes unset on its own. Text that does not split into
// exactly two numbers unsets both, so the earlier 10 and 20 never survive a failed read.
TEST(StopEditorRules, CoordinateTextTable) {
  struct {
    const char* text;
    double lat, lon;
  } cases[] = {
      {"55.75,37.62", 55.75, 37.62},
      {" 55.75 , -37.62 ", 55.75, -37.62},
      {"-89.9,179.9", -89.9, 179.9},
      {"90,37", kUnsetCoord, 37},     // SetLat refuses 90 and more
      {"55,-180", 55, kUnsetCoord},   // SetLon refuses 180 and more
      {"55.75", kUnsetCoord, kUnsetCoord},
      {"", kUnsetCoord, kUnsetCoord},
      {"55.75,", kUnsetCoord, kUnsetCoord},
      {"55.75,37,5", kUnsetCoord, kUnsetCoord},
      {"abc,37", kUnsetCoord, kUnsetCoord},
      {"55,75,37", kUnsetCoord, kUnsetCoord},
  };
  for (const auto& c : cases) {
    TBusStopDescription d;
    d.SetLat(3, 10);
    d.SetLon(3, 20);
    ApplyCoordText(d, 3, c.text);
    EXPECT_EQ(d.GetLat(3), c.lat) << c.text;
    EXPECT_EQ(d.GetLon(3), c.lon) << c.text;
  }
}

// An unset point gives empty text, and a set one comes back as it was written, nine decimals
// included.
TEST(StopEditorRules, CoordinateTextRoundTrip) {
  TBusStopDescription d;
  EXPECT_EQ(CoordText(d, 0), "");
  ASSERT_TRUE(ApplyCoordText(d, 0, "55.123456789,-37.1"));
  EXPECT_EQ(CoordText(d, 0), "55.123456789,-37.1");
}

// Labels show degrees, minutes and seconds to two decimals, with the hemisphere taken from the
// sign. For -151.2093, 0.2093 × 60 = 12.558 gives 12 minutes, and 0.558 × 60 = 33.48 seconds. If
// either coordinate is unset, both labels show a dash.
TEST(StopEditorRules, DegreeLabels) {
  struct {
    double lat, lon;
    const char* lonLabel;
    const char* latLabel;
  } cases[] = {
      {55.5, 37.25, "Долгота: 37°15'0.00\" в.д.", "Широта: 55°30'0.00\" с.ш."},
      {-33.8688, -151.2093, "Долгота: 151°12'33.48\" з.д.", "Широта: 33°52'7.68\" ю.ш."},
      {0, 0, "Долгота: 0°0'0.00\" в.д.", "Широта: 0°0'0.00\" с.ш."},
      // Tenths whose binary form falls just short: the seconds round to a
      // whole minute (or degree), never to 60.00.
      {55.3, 37.3, "Долгота: 37°18'0.00\" в.д.", "Широта: 55°18'0.00\" с.ш."},
      {56.7, -30.1, "Долгота: 30°6'0.00\" з.д.", "Широта: 56°42'0.00\" с.ш."},
      {55.99999999, 37.999999999, "Долгота: 38°0'0.00\" в.д.", "Широта: 56°0'0.00\" с.ш."},
      {55.0166666, 37.0002, "Долгота: 37°0'0.72\" в.д.", "Широта: 55°1'0.00\" с.ш."},
      {kUnsetCoord, 37, "Долгота: -", "Широта: -"},
      {55, kUnsetCoord, "Долгота: -", "Широта: -"},
  };
  for (const auto& c : cases) {
    TDegreeLabels l = DegreeLabels(c.lat, c.lon);
    // The labels are in the program's code page and are converted to UTF-8 to compare with the
    // literals.
    EXPECT_EQ(enc::ToUtf8(l.Lon), c.lonLabel);
    EXPECT_EQ(enc::ToUtf8(l.Lat), c.latLabel);
  }
}

// ShowPoint writes back into the description: an unset point's zone size is reset to 50.
TEST(StopEditorRules, ShowingAnUnsetPointResetsItsZone) {
  TBusStopDescription d;
  d.SetSize(1, 7);
  TPointView v = ShowPoint(d, 1);
  EXPECT_FALSE(v.IsSet);
  EXPECT_EQ(v.Size, 50);
  EXPECT_EQ(d.GetSize(1), 50);
  EXPECT_EQ(v.Coord, "");

  d.SetLat(2, 55.5);
  d.SetLon(2, 37.5);
  d.SetSize(2, 30);
  d.SetExtraSize(2, 120);
  d.SetAzimuth(2, 90);
  // A set point's view carries its coordinate text, zone sizes and azimuth unchanged.
  v = ShowPoint(d, 2);
  EXPECT_TRUE(v.IsSet);
  EXPECT_EQ(v.Coord, "55.5,37.5");
  EXPECT_EQ(v.Size, 30);
  EXPECT_EQ(v.ExtraSize, 120);
  EXPECT_EQ(v.Azimuth, 90);
}

// Tags match without regard to case, and a name before the placemark tag is ignored. KML gives
// longitude, latitude and an optional height, which become "latitude,longitude". A single number
// gives no coordinate, and text with no placemark gives no result.
TEST(StopEditorRules, PlacemarkTextTable) {
  struct {
    const char* text;
    bool found;
    const char* name;
    const char* coord;  // nullptr: none
  } cases[] = {
      {"<Placemark><name>Угол</name><Point><coordinates>37.6,55.7,0</coordinates></Point></Placemark>",
       true, "Угол", "55.7,37.6"},
      {"<PLACEMARK>\n<NAME>x</NAME><COORDINATES>\n  37.6,55.7\n</COORDINATES>", true, "x", "55.7,37.6"},
      {"<name>before</name><placemark><coordinates>1,2</coordinates>", true, "", "2,1"},
      {"<Placemark><name>n</name><coordinates>37.6</coordinates>", true, "n", nullptr},
      {"<Folder><name>n</name></Folder>", false, "", nullptr},
  };
  for (const auto& c : cases) {
    auto p = ParsePlacemarkText(enc::FromUtf8(c.text));
    ASSERT_EQ(p.has_value(), c.found) << c.text;
    if (!p) continue;
    EXPECT_EQ(enc::ToUtf8(p->Name), c.name);
    EXPECT_EQ(p->Coord.has_value(), c.coord != nullptr) << c.text;
    if (c.coord && p->Coord) {
      EXPECT_EQ(*p->Coord, c.coord);
    }
  }
}

const char* const kFolderKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Folder><name>Рынок</name>
 <Folder><name>Север</name><Placemark><name>p</name><Point><coordinates>37.5,55.5,0</coordinates></Point></Placemark></Folder>
</Folder></Document></kml>)";

TEST(StopEditorRules, KmlClipboardImport) {
  TRecordingSink sink;
  TBusStopDescription d;
  // Text that is not XML, or KML without a Document, gives NotKml; an empty Document gives
  // Nothing.
  EXPECT_EQ(ImportKmlClipboard("not xml", d, 0), TKmlClipboardResult::NotKml);
  EXPECT_EQ(ImportKmlClipboard("<kml/>", d, 0), TKmlClipboardResult::NotKml);
  EXPECT_EQ(ImportKmlClipboard("<kml><Document/></kml>", d, 0), TKmlClipboardResult::Nothing);

  // A lone placemark sets only the given point, from longitude 37.25 and latitude 55.5, ignoring
  // the leading blanks and the height.
  EXPECT_EQ(ImportKmlClipboard(
                "<kml><Document><Placemark><Point><coordinates>\n  37.25,55.5,0</coordinates></Point>"
                "</Placemark></Document></kml>",
                d, 4),
            TKmlClipboardResult::Point);
  EXPECT_EQ(d.GetLon(4), 37.25);
  EXPECT_EQ(d.GetLat(4), 55.5);
  EXPECT_TRUE(sink.Messages.empty());

  // No second comma, or a word: reported, the point unchanged.
  for (const char* coords : {"37.1,55.1", "x,55.1,0"}) {
    std::string kml = std::string("<kml><Document><Placemark><Point><coordinates>") + coords +
                      "</coordinates></Point></Placemark></Document></kml>";
    EXPECT_EQ(ImportKmlClipboard(kml, d, 4), TKmlClipboardResult::BadPoint) << coords;
    EXPECT_EQ(d.GetLon(4), 37.25);
  }
  // Each bad point was reported once.
  EXPECT_EQ(sink.Messages.size(), 2u);

  // A folder makes a stop: its name becomes the stop's name, and the nested placemark sets point
  // 0.
  EXPECT_EQ(ImportKmlClipboard(kFolderKml, d, 0), TKmlClipboardResult::Stop);
  EXPECT_EQ(enc::ToUtf8(d.GetName(0)), "Рынок");
  EXPECT_EQ(d.GetLat(0), 55.5);
}

TEST(StopEditorRules, KmlClipboardStopsIntoTheDatabase) {
  TRecordingSink sink;
  TBusStopsDB db;
  // ImportKmlStops gives -1 for a document without stops, and otherwise the number added. Here the
  // two folders inside the outer one each become a stop, B without any point.
  EXPECT_EQ(ImportKmlStops("<kml><Document/></kml>", db), -1);
  std::string doc = std::string("<kml><Document><Folder><name>all</name>") +
                    "<Folder><name>A</name><Folder><name>p</name><Placemark><Point><coordinates>37,55,0"
                    "</coordinates></Point></Placemark></Folder></Folder>" +
                    "<Folder><name>B</name></Folder></Folder></Document></kml>";
  EXPECT_EQ(ImportKmlStops(doc, db), 2);
  ASSERT_EQ(db.Count(), 2);
  EXPECT_EQ(db.GetItem(0)->GetName(0), "*A");
}

// The compass spans 0 to 34 on each axis, centred on (17, 17). The azimuth runs clockwise from up
// in whole degrees, so one pixel right of the top centre gives atan(1/17) ≈ 3.4, hence 3, and one
// pixel left gives 357. The centre itself has no direction.
TEST(StopEditorRules, CompassClicks) {
  struct {
    int x, y, azimuth;
  } cases[] = {
      {17, 0, 1},  // straight up: 0 means no azimuth, so 1
      {34, 17, 90}, {17, 34, 180}, {0, 17, 270}, {34, 0, 45}, {0, 0, 315}, {0, 34, 225}, {18, 0, 3},
      {16, 0, 357},
  };
  for (const auto& c : cases) EXPECT_EQ(AzimuthFromClick(c.x, c.y), c.azimuth) << c.x << "," << c.y;
  EXPECT_FALSE(AzimuthFromClick(17, 17));
}

TEST(StopEditorRules, CompassLine) {
  // AzimuthLineEnd draws from the centre with a radius of 17 and gives nothing for azimuth 0,
  // which means none. At 45 degrees, 17 × sin 45 ≈ 12.02, so the end is (29, 5).
  EXPECT_FALSE(AzimuthLineEnd(0));
  struct {
    int azimuth, x, y;
  } cases[] = {{360, 17, 0}, {90, 34, 17}, {180, 17, 34}, {270, 0, 17}, {45, 29, 5}, {1, 17, 0}};
  for (const auto& c : cases) {
    auto p = AzimuthLineEnd(c.azimuth);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->X, c.x) << c.azimuth;
    EXPECT_EQ(p->Y, c.y) << c.azimuth;
  }
}

TEST(StopEditorRules, MergeQuestion) {
  TBusStopsDB db;
  auto d = TBusStopDescription::Create();
  d->SetName(0, "Вокзал"_cp);
  db.Add(d);
  // The question is asked only when the new name matches an existing stop's name without regard to
  // case, and not when the edit merely changes the case of the old name.
  EXPECT_TRUE(MergeQuestionNeeded(db, "", "вокзал"_cp));      // a new stop of an existing name
  EXPECT_FALSE(MergeQuestionNeeded(db, "Вокзал"_cp, "ВОКЗАЛ"_cp));  // only the case changed
  EXPECT_FALSE(MergeQuestionNeeded(db, "Вокзал"_cp, "Парк"_cp));
}

// Nameless stops would all be taken for one stop: blanks are no name.
TEST(StopEditorRules, AStopNameIsMoreThanBlanks) {
  // Spaces, tabs and the byte 0xA0 alone count as blank, and any other character makes a name.
  const std::pair<std::string, bool> cases[] = {
      {"", false},        {" ", false},      {"\t \xA0", false}, {"A", true},
      {" A ", true},      {"*", true},       {"\x95" "1", true},
      {"Вокзал"_cp, true},
  };
  for (const auto& [name, usable] : cases) EXPECT_EQ(IsUsableStopName(name), usable) << name;
}

}  // namespace
