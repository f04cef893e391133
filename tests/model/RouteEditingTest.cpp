#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/RouteEditing.h"
#include "support/TestSupport.h"

namespace {

TBusStopDescriptionPtr Desc(const std::string& name) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  return d;
}

std::string Names(const TRoute& r, int P) {
  std::string s;
  for (int I = 0; I < r.GetBusStopCount(P); ++I) s += r.GetBusStopName(P, I);
  return s;
}

}  // namespace

TEST(RouteEditing, AddAndReplaceStops) {
  TRoute r;
  ASSERT_EQ(AddRouteStop(r, 0, 0, Desc("A")), 0);
  ASSERT_EQ(AddRouteStop(r, 0, 5, Desc("B")), 1);  // from the empty row: appended
  // Adding before stop 1, then at the place after the new stop, keeps order.
  const auto x = Desc("X");
  auto n = AddRouteStop(r, 0, 1, x);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(AddRouteStop(r, 0, *n + 1, Desc("Y")), 2);
  EXPECT_EQ(Names(r, 0), "AXYB");
  EXPECT_EQ(r.GetBusStop(0, 1)->Description(), x);  // the entry itself
  EXPECT_EQ(ReplaceRouteStop(r, 0, 3, Desc("Z")), 3);
  EXPECT_EQ(Names(r, 0), "AXYZ");

  r.Modified = false;
  EXPECT_FALSE(ReplaceRouteStop(r, 0, 4, Desc("Q")));  // the empty row has no stop
  EXPECT_FALSE(AddRouteStop(r, 2, 0, Desc("Q")));
  EXPECT_FALSE(AddRouteStop(r, -1, 0, Desc("Q")));
  EXPECT_FALSE(AddRouteStop(r, 0, 0, nullptr));
  EXPECT_FALSE(r.Modified);

  TRoute full;
  for (int i = 0; i < kMaxPassageStops; ++i) AddRouteStop(full, 1, i, Desc("S"));
  ASSERT_EQ(full.GetBusStopCount(1), 255);
  full.Modified = false;
  EXPECT_FALSE(AddRouteStop(full, 1, 0, Desc("T")));
  EXPECT_FALSE(AddRouteStop(full, 1, 255, Desc("T")));
  EXPECT_EQ(full.GetBusStopCount(1), 255);
  EXPECT_FALSE(full.Modified);
  EXPECT_EQ(ReplaceRouteStop(full, 1, 254, Desc("T")), 254);  // replacing adds no stop
  EXPECT_EQ(full.GetBusStopCount(1), 255);
  EXPECT_EQ(full.GetBusStopName(1, 254), "T");
  EXPECT_EQ(AddRouteStop(full, 0, 0, Desc("T")), 0);  // the other passage has room
}

// A file that cannot be read as a route leaves the open route, its file and
// its changes as they were (the reader told the user why), whether the route
// was saved or is a new one; nothing is written over the file refused.
TEST(RouteDocument, AFileThatDoesNotLoadLeavesTheOpenRoute) {
  TRecordingSink sink;
  TTempDir dir;
  TBusStopsDB db;
  const std::string title = "Редактор маршрута"_cp;
  TRouteDocument doc;
  EXPECT_EQ(doc.Route(), nullptr);
  EXPECT_EQ(doc.Caption(title), title);
  EXPECT_FALSE(doc.Save());

  doc.New().SetNumber("5");
  AddRouteStop(*doc.Route(), 0, 0, Desc("A"));
  EXPECT_EQ(doc.Caption(title), title + " -  *");
  EXPECT_FALSE(doc.Save());  // never saved: the caller asks for a name
  ASSERT_TRUE(doc.SaveAs(dir.File("r5.bus")));
  EXPECT_EQ(doc.FileName(), dir.File("r5.bus"));
  EXPECT_EQ(doc.Caption(title), title + " - r5.bus ");
  EXPECT_FALSE(doc.Modified());
  const std::string saved = dir.Read("r5.bus");

  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"a binary file", std::string("ID3\x03\0\0\0\0\x01\x0A\xFF\xFB\x90\x64", 14)},
      {"a route of an unknown version", "<Route version=\"9\"/>"},
      {"XML of another kind", "<?xml version=\"1.0\"?>\n<Setup/>\n"},
  };
  for (const bool unsaved : {false, true}) {
    if (unsaved) {
      doc.New().SetNumber("12");
      AddRouteStop(*doc.Route(), 1, 0, Desc("B"));
    }
    const TRoute* open = doc.Route();
    const std::string file = doc.FileName(), caption = doc.Caption(title);
    for (const auto& c : refused) {
      SCOPED_TRACE(std::string(c.name) + (unsaved ? ", over a new route" : ", over a saved route"));
      sink.Messages.clear();
      dir.Write("bad.bus", c.bytes);
      EXPECT_FALSE(doc.Load(dir.File("bad.bus"), &db));
      EXPECT_EQ(sink.Messages.size(), 1u);  // the reader's own
      EXPECT_EQ(doc.Route(), open);
      EXPECT_EQ(doc.FileName(), file);
      EXPECT_EQ(doc.Caption(title), caption);
      EXPECT_EQ(doc.Modified(), unsaved);
      EXPECT_EQ(doc.Route()->GetNumber(), unsaved ? "12" : "5");
      EXPECT_EQ(dir.Read("bad.bus"), c.bytes);
    }
  }
  EXPECT_EQ(Names(*doc.Route(), 1), "B");
  EXPECT_FALSE(doc.Save());  // the new route still asks for a name
  EXPECT_EQ(dir.Read("r5.bus"), saved);

  ASSERT_TRUE(doc.Load(dir.File("r5.bus"), &db));
  EXPECT_EQ(doc.Route()->GetNumber(), "5");
  EXPECT_EQ(doc.FileName(), dir.File("r5.bus"));
  EXPECT_TRUE(doc.Save());
  EXPECT_EQ(dir.Read("r5.bus"), saved);
  doc.New();
  EXPECT_EQ(doc.FileName(), "");
  doc.Close();
  EXPECT_EQ(doc.Route(), nullptr);
  EXPECT_FALSE(doc.Modified());
}
