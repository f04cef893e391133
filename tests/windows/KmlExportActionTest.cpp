// The map export action: the file it writes in the working folder, the
// desktop asked to open it, and a folder that cannot take the file.
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/KmlExportAction.h"

namespace {

class KmlExportActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Setup = std::make_unique<TSetup>(tmp.Path());
    ::Setup->WorkDir = tmp.Path();
    previous = SetDesktopOpen([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    SetDesktopOpen(previous);
    ::Setup.reset();
  }

  TTempDir tmp;
  TFakeDialogService dialogs;
  TDesktopOpen previous;
  std::vector<QUrl> opened;
};

TEST_F(KmlExportActionTest, WritesTmpKmlInTheWorkingFolderAndOpensIt) {
  TRoute route;
  route.SetNumber("12");
  auto d = TBusStopDescription::Create();
  d->SetName(0, "Парк & сад"_cp);
  auto stop = TBusStop::CreateEmpty();
  d->SetLat(0, 55.5);
  d->SetLon(0, 37.5);
  d->SetPointComment(0, "North");
  stop->SetDescription(d);
  stop->SelectPoint(0);
  route.InsertBusStop(0, 0, std::move(stop));
  tmp.Write("tmp.kml", "an older export");

  ASSERT_TRUE(ExportKml(nullptr, &route));
  pugi::xml_document doc;
  const std::string bytes = tmp.Read("tmp.kml");
  ASSERT_TRUE(doc.load_string(bytes.c_str()));
  EXPECT_STREQ(doc.child("kml").child("Document").child("Folder").child("Folder").child_value("name"),
               "Парк & сад");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((tmp.Native() / "tmp.kml").string())));
  EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(KmlExportActionTest, NothingWithoutARouteAndNothingOpenedWhenTheFileFails) {
  EXPECT_FALSE(ExportKml(nullptr, nullptr));
  EXPECT_FALSE(fsys::PathExists(tmp.File("tmp.kml")));

  ::Setup->WorkDir = tmp.File("missing\\folder");
  TRoute route;
  EXPECT_FALSE(ExportKml(nullptr, &route));
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
}

}  // namespace
