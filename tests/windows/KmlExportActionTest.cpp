// The map export action: the file it writes in the working folder, the
// desktop asked to open it, and a folder that cannot take the file.
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/KmlExportAction.h"

namespace {

namespace fs = std::filesystem;

class KmlExportActionTest : public ::testing::Test {
 protected:
  // The global Setup is rooted at the temporary folder with it as the working folder. The
  // desktop-open hook records each URL and reports success. TearDown restores the previous hook
  // and drops Setup.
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

// The stop name contains "&", so the XML parsing proves it was escaped. The name is read back as
// UTF-8 under kml/Document/Folder/Folder/name. The existing tmp.kml is overwritten, the file is
// opened once by a local-file URL in native form, and no box is shown.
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

// With no program for ".kml" the user is told so and where the file is:
// at once when no launcher could be asked, or when the desktop's launcher
// ends saying it found none; a launcher that opened it says nothing.
TEST_F(KmlExportActionTest, NoProgramForTheFileIsToldWithTheFilesPlace) {
  // The expected warning ends with the file's native path as errtext shows it, converted to UTF-8.
  const std::string shown = errtext::ShownNativePath(tmp.Native() / "tmp.kml");
  const QString told = QString::fromUtf8("Нет программы, которая открывает файлы \".kml\". Маршрут "
                                         "записан в файл\n") +
                       QString::fromStdString(enc::ToUtf8(shown));
  const QByteArray path = qgetenv("PATH");
  const struct {
    const char* Launcher;  // the desktop's launcher's script; nullptr: a hook refusing
    bool Told;
  } cases[] = {{nullptr, true}, {"exit 3", true}, {"exit 0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Launcher ? c.Launcher : "hook");
    dialogs.Boxes.clear();
    // An empty hook makes the export use the desktop's own launcher. A one-line xdg-open script
    // put first on PATH decides the exit code.
    if (c.Launcher) {
      SetDesktopOpen({});
      fs::create_directories(tmp.Native() / "bin");
      std::ofstream(tmp.Native() / "bin" / "xdg-open") << "#!/bin/sh\n" << c.Launcher << "\n";
      fs::permissions(tmp.Native() / "bin" / "xdg-open", fs::perms::owner_all);
      qputenv("PATH", QByteArray::fromStdString((tmp.Native() / "bin").string()));
    } else {
      SetDesktopOpen([](const QUrl&) { return false; });
    }
    TRoute route;
    EXPECT_TRUE(ExportKml(nullptr, &route));
    if (c.Launcher) {
      // The launcher ends after ExportKml has returned, so the box is awaited. The wait allows up
      // to 5 seconds when a box is due, and 500 ms to confirm none comes.
      const bool told = QTest::qWaitFor([&] { return !dialogs.Boxes.empty(); }, c.Told ? 5000 : 500);
      EXPECT_EQ(told, c.Told);
    }
    // PATH is put back before the ASSERT below, so a failing case cannot leave it changed.
    qputenv("PATH", path);
    // The written file stays whether or not any program opened it.
    EXPECT_TRUE(fsys::FileExists(tmp.File("tmp.kml")));
    ASSERT_EQ(dialogs.Boxes.size(), c.Told ? 1u : 0u);
    if (!c.Told) continue;
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(dialogs.Boxes[0].Text, told);
  }
}

TEST_F(KmlExportActionTest, NothingWithoutARouteAndNothingOpenedWhenTheFileFails) {
  // A null route returns false before anything is written.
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
