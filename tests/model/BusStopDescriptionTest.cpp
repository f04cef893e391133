/*
 * Tests TBusStopDescription: copying and merging descriptions, index assertions, comparing names
 * without case, and importing from a KML folder. In that layout the outer Folder names the stop
 * and each inner folder is one point whose name becomes the point comment. A Point placemark gives
 * the coordinates, and LineString placemarks named "0" and "1" give the size and the extra size. A
 * failed import leaves the description as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Assert.h"
#include "model/BusStopDescription.h"
#include "model/Encoding.h"

namespace {

// ASSERT_* cannot be used in a function that returns a value, so a parse failure is reported and
// the empty document is still returned.
pugi::xml_document Kml(const std::string& utf8) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(utf8.c_str()));
  return doc;
}

// The lowercase placemark and folder elements are read as well: the extra size of "Север" and the
// whole point "Юг" come from them. "Пусто" has no placemark.
const char* const kTwoPoints = R"(
<Folder><name>Площадь</name>
  <Folder><name>Север</name>
    <Placemark><name>точка</name><Point><coordinates> 37.5,55.7,0</coordinates></Point></Placemark>
    <Placemark><name>0</name><LineString><coordinates>
      37.5,55.7,0 37.5003,55.7001,0</coordinates></LineString></Placemark>
    <placemark><name>1</name><LineString><coordinates>37.5,55.7,0 37.5,55.70054,0</coordinates></LineString></placemark>
  </Folder>
  <folder><name>Юг</name>
    <Placemark><Point><coordinates>37.6,55.8,0</coordinates></Point></Placemark>
  </folder>
  <Folder><name>Пусто</name></Folder>
</Folder>)";

}  // namespace

TEST(BusStopDescription, CopyMergeAndAssertions) {
  auto entry = TBusStopDescription::Create();
  entry->SetID(17);
  entry->SetName(0, "A");
  // CreateCopy keeps the GUID but not the ID, which reads 65535.
  auto copy = TBusStopDescription::CreateCopy(*entry);
  EXPECT_EQ(copy->GetGuid(), entry->GetGuid());
  EXPECT_EQ(copy->GetID(), 65535);
  auto fresh = TBusStopDescription::Create();
  fresh->SetName(1, "B");
  // MergeFrom takes the other's ID only when it has one, fills only empty names, and keeps the
  // receiver's own GUID.
  fresh->MergeFrom(copy.get());
  EXPECT_EQ(fresh->GetID(), 65535);  // the copy has no id to give
  fresh->MergeFrom(entry.get());
  EXPECT_EQ(fresh->GetID(), 17);
  EXPECT_EQ(fresh->Names(), TLangStrings::CreateFrom({"A", "B", ""}));
  EXPECT_NE(fresh->GetGuid(), entry->GetGuid());  // a merge keeps the GUID

  auto keyed = TBusStopDescription::Create();
  // Once either side has the key flag, it survives merging in either direction.
  keyed->SetKey(true);
  fresh->MergeFrom(keyed.get());
  EXPECT_TRUE(fresh->GetKey());
  keyed->MergeFrom(fresh.get());
  EXPECT_TRUE(keyed->GetKey());
  EXPECT_EQ(keyed->GetName(0), "A");
  fresh->SetName(0, "Z");
  fresh->MergeFrom(entry.get());
  EXPECT_EQ(fresh->GetName(0), "Z");  // a non-empty name is never replaced

  // Point 9 is past the eight points a description holds: GetLon gives -1000 for it, while GetSize
  // and GetZoneRecord assert on a bad index.
  EXPECT_EQ(entry->GetLon(9), -1000);
  EXPECT_THROW(entry->GetSize(9), EAssertion);
  EXPECT_THROW(entry->GetZoneRecord(-1), EAssertion);

  // A text that is not a GUID still yields a non-null GUID, and a valid one is written back
  // exactly as given.
  EXPECT_EQ(TBusStopDescription("{not a guid}").GetGuid().IsNull(), false);
  const char* g = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
  EXPECT_EQ(TBusStopDescription(g).GuidText(), g);
}

TEST(BusStopDescription, CompareNamesIgnoresCase) {
  TBusStopDescription a, b;
  a.SetName(0, "остановка"_cp);
  b.SetName(0, "ОСТАНОВКА"_cp);
  EXPECT_EQ(a.CompareNames(b), 0);
  b.SetName(0, "Площадь"_cp);
  // Case is ignored and the result is -1, 0 or 1: "остановка" sorts before "Площадь" because о
  // comes before п.
  EXPECT_EQ(a.CompareNames(b), -1);
  EXPECT_EQ(b.CompareNames(a), 1);
}

TEST(KmlImport, FolderWithTwoPoints) {
  auto doc = Kml(kTwoPoints);
  TBusStopDescription d;
  // Set beforehand to show that the import leaves azimuths alone.
  d.SetAzimuth(1, 33);
  ASSERT_TRUE(d.ImportKmlFolder(doc.document_element()));
  EXPECT_EQ(d.GetName(0), "Площадь"_cp);
  EXPECT_EQ(d.GetPointComment(0), "Север"_cp);
  EXPECT_EQ(d.GetLon(0), 37.5);
  EXPECT_EQ(d.GetLat(0), 55.7);
  // 19 and 60 come from the LineString placemarks "0" and "1" of the first point; point 1 has none
  // and reads 0.
  EXPECT_EQ(d.GetSize(0), 19);
  EXPECT_EQ(d.GetExtraSize(0), 60);
  EXPECT_EQ(d.GetLon(1), 37.6);
  EXPECT_EQ(d.GetSize(1), 0);
  EXPECT_EQ(d.GetExtraSize(1), 0);
  EXPECT_EQ(d.GetAzimuth(1), 33);  // the azimuth is not imported
  // A point folder without any Placemark is an unset point with its comment.
  EXPECT_EQ(d.GetLon(2), -1000);
  EXPECT_EQ(d.GetPointComment(2), "Пусто"_cp);
}

TEST(KmlImport, Failures) {
  {
    auto doc = Kml("<Document><name>X</name></Document>");
    TBusStopDescription d;
    d.SetName(0, "keep");
    // The root is a Document, not a Folder.
    EXPECT_FALSE(d.ImportKmlFolder(doc.document_element()));
    EXPECT_EQ(d.GetName(0), "keep");
  }
  {
    std::string nine = "<Folder><name>N</name>";
    // Nine point folders, one more than a description holds.
    for (int i = 0; i < 9; ++i)
      nine += "<Folder><name>p" + std::to_string(i) +
              "</name><Placemark><Point><coordinates>1,2,0</coordinates></Point></Placemark></Folder>";
    nine += "</Folder>";
    auto doc = Kml(nine);
    TBusStopDescription d;
    d.SetName(0, "keep");
    d.SetPointComment(0, "kept");
    EXPECT_FALSE(d.ImportKmlFolder(doc.document_element()));
    // Nothing of a failed import stays: not the name, not the eight points read before the fault.
    EXPECT_EQ(d.GetName(0), "keep");
    EXPECT_EQ(d.GetPointComment(0), "kept");
    EXPECT_EQ(d.GetLon(0), -1000);
    EXPECT_EQ(d.GetPointComment(7), "");
  }
  {
    // Point b has no third coordinate value, and the whole import fails even though point a was
    // fine.
    auto doc = Kml(
        "<Folder><name>N</name><Folder><name>a</name><Placemark><Point>"
        "<coordinates>37.5,55.7,0</coordinates></Point></Placemark></Folder>"
        "<Folder><name>b</name><Placemark><Point>"
        "<coordinates> 37.5,55.7</coordinates></Point></Placemark></Folder></Folder>");
    TBusStopDescription d;
    d.SetName(0, "keep");
    EXPECT_FALSE(d.ImportKmlFolder(doc.document_element()));
    EXPECT_EQ(d.GetName(0), "keep");
    EXPECT_EQ(d.GetLon(0), -1000);
  }
  {
    // A coordinate out of range leaves the point fully unset, not half set.
    auto doc = Kml(
        "<Folder><name>N</name><Folder><name>a</name><Placemark><Point>"
        "<coordinates>37.5,95,0</coordinates></Point></Placemark></Folder></Folder>");
    TBusStopDescription d;
    // Latitude 95 is out of range, yet the import as a whole still succeeds.
    EXPECT_TRUE(d.ImportKmlFolder(doc.document_element()));
    EXPECT_EQ(d.GetLon(0), -1000);
    EXPECT_EQ(d.GetLat(0), -1000);
  }
}
