// The stop editor: Alt-glyph entry with its preview, the point edits, the
// compass, the clipboard placemark, the sound chooser's Cancel, the merge
// question on OK and what OK hands to the stop database.
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "boards/ScriptService.h"
#include "media/PlaySound.h"
#include "controls/AltGlyphEdit.h"
#include "controls/QtString.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/StopEditorRules.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/BusNameForm.h"
#include "windows/NamePreview.h"
#include "windows/OpenSoundFile.h"
#include "windows/TtsForm.h"

namespace {

TBusStopDescriptionPtr Entry(const std::string& name) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  return d;
}

class BusNameFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The board fonts of the sample program, loaded from a copy (loading
    // rewrites the font list beside them).
    static TTempDir fonts;
    std::filesystem::copy(SourceDir() / "examples/program/Fonts", fonts.Native() / "Fonts",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(SourceDir() / "examples/program/Tablo.ini", fonts.Native());
    ScriptService().StartDir = fonts.Path();
    ScriptService().LoadFonts();
  }
  void SetUp() override {
    ::Setup = std::make_unique<TSetup>(tmp.Path());
    ::Setup->WorkDir = tmp.Path();
    BusStopsDB = std::make_unique<TBusStopsDB>();
    BusStopsDB->Add(Entry("Вокзал"_cp));
    BusStopsDB->Add(Entry("Парк"_cp));
  }
  void TearDown() override {
    BusStopsDB.reset();
    ::Setup.reset();
  }

  // Runs the dialog: the test acts as the user, then the dialog ends as the
  // buttons left it (Cancel when they did not close it).
  void AsUser(std::function<void()> act) {
    dialogs.OnExec = [this, act](QDialog& d) {
      if (dynamic_cast<TOpenSoundFile*>(&d)) return chooserAnswer;
      form.show();
      act();
      return d.result();
    };
  }

  TTempDir tmp;
  TFakeDialogService dialogs;
  TfrmBusName form;
  int chooserAnswer = QDialog::Rejected;
};

TEST_F(BusNameFormTest, AltDigitEntersThePairAndThePreviewDrawsOneAlternateCell) {
  AsUser([&] {
    form.Name1->setFocus();
    QTest::keyClicks(form.Name1, "A");
    QTest::keyClick(form.Name1, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(form.Work().GetName(0), "A\x95" "1");
    EXPECT_EQ(form.Image1->Text(), "A\x95" "1");

    const QImage picture = form.Image1->Render();
    const QRgb back = form.Image1->palette().color(QPalette::Button).rgb();
    const QImage alt = TNamePreview::Glyph('1', true, qRgb(0, 0, 0), back)
                           .scaled(TNamePreview::kCellWidth, TNamePreview::kCellHeight);
    ASSERT_NE(alt, TNamePreview::Glyph('1', false, qRgb(0, 0, 0), back)
                       .scaled(TNamePreview::kCellWidth, TNamePreview::kCellHeight));
    const QImage second = picture.copy(TNamePreview::kCellWidth, 0, TNamePreview::kCellWidth,
                                       TNamePreview::kCellHeight);
    EXPECT_EQ(second.convertToFormat(QImage::Format_RGB32), alt.convertToFormat(QImage::Format_RGB32));
    // The third cell is empty: the pair took one.
    EXPECT_EQ(picture.pixel(2 * TNamePreview::kCellWidth + 1, 1),
              form.Image1->palette().color(QPalette::Window).rgb());

    QTest::keyClick(form.Name1, Qt::Key_Backspace);
    EXPECT_EQ(form.Work().GetName(0), "A");
  });
  EXPECT_EQ(form.NewStop(), nullptr);
}

TEST_F(BusNameFormTest, PointEditsCompassAndPlacemarkText) {
  AsUser([&] {
    form.TabSetCoord->setCurrentIndex(2);
    form.edCoord->setText("55.5,-37.25");
    EXPECT_EQ(form.Work().GetLat(2), 55.5);
    EXPECT_EQ(form.Work().GetLon(2), -37.25);
    EXPECT_EQ(form.lblX->text(), "Долгота: 37°15'0.00\" з.д.");
    form.edCoord->setText("55.5");
    EXPECT_EQ(form.Work().GetLat(2), -1000);
    EXPECT_EQ(form.lblX->text(), "Долгота: -");
    EXPECT_EQ(form.lblY->text(), "Широта: -");

    form.edCoord->setText("55.5,37.25");
    QTest::mouseClick(form.imgAthimuth, Qt::LeftButton, {}, QPoint(kCompassCentre, 0));
    EXPECT_EQ(form.seAzimuth->value(), 1);
    EXPECT_EQ(form.Work().GetAzimuth(2), 1);
    QTest::mouseClick(form.imgAthimuth, Qt::LeftButton, {}, QPoint(34, kCompassCentre));
    EXPECT_EQ(form.Work().GetAzimuth(2), 90);
    QTest::mouseClick(form.imgAthimuth, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(form.Work().GetAzimuth(2), 0);

    form.btnSwap->click();
    EXPECT_EQ(form.Work().GetLat(2), 37.25);
    EXPECT_EQ(form.edCoord->text(), "37.25,55.5");

    QApplication::clipboard()->setText(
        "<kml><Placemark><name>North side</name><Point><coordinates>30.5,59.75,0"
        "</coordinates></Point></Placemark></kml>");
    form.Button2->click();
    EXPECT_EQ(form.edText->text(), "North side");
    EXPECT_EQ(form.Work().GetPointComment(2), "North side");
    EXPECT_EQ(form.Work().GetLat(2), 59.75);
    EXPECT_EQ(form.Work().GetLon(2), 30.5);
  });
  form.NewStop();
}

TEST_F(BusNameFormTest, CancelInTheSoundChooserEmptiesTheSoundFileOkTakesItRelative) {
  tmp.Write("name.mp3", "x");
  AsUser([&] {
    form.FileName1->setText(".\\old.mp3");
    form.Button1->click();
    EXPECT_EQ(form.FileName1->text(), "");
    EXPECT_EQ(form.Work().GetSoundFile(0), "");
    OpenSoundFile().SetRootDir(tmp.Path());
    chooserAnswer = QDialog::Accepted;
    form.TabSet->setCurrentIndex(1);
    form.FileName1->setText(".\\name.mp3");
    form.Button1->click();  // OK on the file the chooser started from
    EXPECT_EQ(form.Work().GetSoundFile(1), ".\\name.mp3");
    form.Button3->click();
  });
  TBusStopDescriptionPtr made = form.NewStop();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetID(), 65535);
}

TEST_F(BusNameFormTest, TheMergeQuestionsNoKeepsTheDialogOpen) {
  dialogs.Answers = {TMsgResult::No, TMsgResult::Yes};
  AsUser([&] {
    form.Name1->setText("ВОКЗАЛ");
    form.Button3->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);  // still open
    form.Button3->click();
  });
  TBusStopDescriptionPtr made = form.NewStop();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(dialogs.Boxes.size(), 2u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, "Подтверждение");
  EXPECT_FALSE(dialogs.Boxes[0].Text.contains("Внимание"));
}

TEST_F(BusNameFormTest, RenamingOntoAnotherEntryMergesAndTheRouteSharesThatEntry) {
  int i = -1;
  ASSERT_TRUE(BusStopsDB->FindByName("Парк"_cp, i));
  TBusStopDescriptionPtr park = BusStopsDB->GetItem(i);
  dialogs.Answers = {TMsgResult::Yes};
  AsUser([&] {
    form.Name1->setText("Вокзал");
    form.Button3->click();
  });
  TBusStopDescriptionPtr shared = form.EditStop(park);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetName(0), "Вокзал"_cp);
  EXPECT_EQ(BusStopsDB->Count(), 1);
  EXPECT_EQ(BusStopsDB->GetItem(0), shared);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs.Boxes[0].Text.contains("\r\nВнимание! Редактируемая остановка будет удалена из БД!"));

  // A later new stop starts from a copy of its own: the entry keeps its name.
  AsUser([] {});
  form.NewStop();
  EXPECT_EQ(shared->GetName(0), "Вокзал"_cp);
}

TEST_F(BusNameFormTest, KmlFromTheClipboardFillsThePointOrTheWholeStop) {
  AsUser([&] {
    form.TabSetCoord->setCurrentIndex(1);
    QApplication::clipboard()->setText(
        "<kml><Document><Placemark><Point><coordinates> 30.5,59.75,0</coordinates></Point>"
        "</Placemark></Document></kml>");
    form.btnImport->click();
    EXPECT_EQ(form.Work().GetLat(1), 59.75);
    EXPECT_EQ(form.Work().GetLon(1), 30.5);
    EXPECT_EQ(form.edCoord->text(), "59.75,30.5");
    QApplication::clipboard()->setText("no markup at all");
    form.btnImport->click();
    EXPECT_EQ(form.Work().GetLat(1), 59.75);
  });
  form.NewStop();
}

TEST_F(BusNameFormTest, GenerateSpeaksTheNameIntoTtsStopsAndItsCancelKeepsTheSoundFile) {
  const TSpeakFn previous = TTTSForm::SpeakFunction();
  TTTSForm::SpeakFunction() = [](const std::string&, const std::string& file, std::string&) {
    fsys::WriteFileAtomic(file, "x");
  };
  int speechRuns = 0;
  dialogs.OnExec = [&](QDialog& d) -> int {
    if (auto* tts = dynamic_cast<TTTSForm*>(&d)) {
      for (int i = 0; i < 250 && tts->Busy(); ++i) QTest::qWait(20);
      EXPECT_EQ(tts->EditFileName->text(), "Park.mp3");
      if (++speechRuns == 1) tts->BtnSave->click();
      return d.result();
    }
    form.show();
    form.Name1->setText("Park");
    form.Button6->click();
    EXPECT_EQ(form.FileName1->text(), ".\\TTS\\Stops\\Park.mp3");
    form.Button6->click();  // cancelled this time
    EXPECT_EQ(form.FileName1->text(), ".\\TTS\\Stops\\Park.mp3");
    return int(QDialog::Rejected);
  };
  form.NewStop();
  TTTSForm::SpeakFunction() = previous;
  EXPECT_EQ(speechRuns, 2);
  EXPECT_TRUE(fsys::FileExists(tmp.File("TTS\\Stops\\Park.mp3")));
}

TEST_F(BusNameFormTest, LeavingTheDialogStopsThePlayer) {
  CreatePlayer("fakesink");
  QWidget other;
  AsUser([&] {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Player->OnComplete = [](TSimplePlayer*) {};  // something plays
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(Player->OnComplete);  // stopped
  });
  form.NewStop();
  FreePlayer();
}

TEST_F(BusNameFormTest, CancelLeavesTheEditedDescriptionAsItWas) {
  TBusStopDescriptionPtr park = BusStopsDB->GetItem(1);
  AsUser([&] {
    form.Name1->setText("Сад");
    form.cbKey->setChecked(true);
  });
  EXPECT_EQ(form.EditStop(park), nullptr);
  EXPECT_EQ(park->GetName(0), "Парк"_cp);
  EXPECT_FALSE(park->GetKey());
}

}  // namespace
