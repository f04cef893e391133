// The stop editor: Alt-glyph entry with its preview, the point edits, the
// compass, the clipboard placemark, the sound chooser's Cancel, the merge
// question on OK and what OK hands to the stop database.
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QTabBar>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "NumberBoxTyping.h"
#include "boards/ScriptService.h"
#include "media/PlaySound.h"
#include "controls/AltGlyphEdit.h"
#include "controls/QtString.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/NumberRange.h"
#include "model/StopEditorRules.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/BusNameForm.h"
#include "windows/NamePreview.h"
#include "windows/NumberBox.h"
#include "windows/OpenSoundFile.h"
#include "windows/TtsForm.h"
#include "Mnemonics.h"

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
    CopySampleProgram(fonts.Native());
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
    form.Name1->setText("Park");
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

// A stop is known by its name: OK without one is refused with a message
// naming the field, shown on the first language's tab, so a second nameless
// stop never merges into a first one.
TEST_F(BusNameFormTest, OkWithoutANameIsRefusedAndNamesTheField) {
  BusStopsDB->Add(Entry(""));  // a nameless stop, as an old file may hold
  struct TCase {
    const char* Name;
    int Tab;  // the language tab the user is on when pressing OK
  } cases[] = {{"", 0}, {"   ", 0}, {"\xC2\xA0", 0}, {"", 2}};
  for (const TCase& c : cases) {
    dialogs.Boxes.clear();
    AsUser([&] {
      form.TabSet->setCurrentIndex(1);
      form.Name1->setText("Second language only");
      form.TabSet->setCurrentIndex(0);
      form.Name1->setText(QString::fromUtf8(c.Name));
      form.TabSet->setCurrentIndex(c.Tab);
      form.Button3->click();
      EXPECT_EQ(form.result(), QDialog::Rejected) << c.Name;  // still open
      EXPECT_EQ(form.TabSet->currentIndex(), 0);
      EXPECT_EQ(form.focusWidget(), form.Name1);
    });
    EXPECT_EQ(form.NewStop(), nullptr) << c.Name;
    ASSERT_EQ(dialogs.Boxes.size(), 1u) << c.Name;
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains("\"Название\"")) << c.Name;
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains("\"Язык №1\""));
  }
  EXPECT_EQ(BusStopsDB->Count(), 3);

  // Editing the nameless stop needs a name too.
  dialogs.Boxes.clear();
  AsUser([&] { form.Button3->click(); });
  EXPECT_EQ(form.EditStop(BusStopsDB->GetItem(0)), nullptr);
  EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

// Enter in a field does not end the dialog; on a focused button it presses it.
TEST_F(BusNameFormTest, EnterClosesOnlyFromAButton) {
  struct TCase {
    const char* Field;
    int Result;  // how the dialog ended after Enter there
  } cases[] = {
      {"Name1", -1},   {"FileName1", -1}, {"edCoord", -1},
      {"edText", -1},  {"seZoneSize", -1}, {"seAzimuth", -1},
      {"cbKey", -1},   {"Button3", QDialog::Accepted}, {"Button4", QDialog::Rejected},
  };
  const std::map<std::string, QWidget*> fields = {
      {"Name1", form.Name1},       {"FileName1", form.FileName1}, {"edCoord", form.edCoord},
      {"edText", form.edText},     {"seZoneSize", form.seZoneSize},
      {"seAzimuth", form.seAzimuth}, {"cbKey", form.cbKey},       {"Button3", form.Button3},
      {"Button4", form.Button4}};
  for (const TCase& c : cases) {
    int ended = -1;
    dialogs.OnExec = [&](QDialog& d) {
      d.setResult(-1);
      form.show();
      form.Name1->setText("Park");
      QWidget* field = fields.at(c.Field);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      ended = d.result();
      return int(QDialog::Rejected);
    };
    form.NewStop();
    EXPECT_EQ(ended, c.Result) << c.Field;
  }
}

// The zone radii and the azimuth, typed as a user types: a number outside
// the range is answered at the field with the range, never cut short or
// changed silently; a stored radius outside it is shown as it is and kept.
TEST_F(BusNameFormTest, NumbersOutsideTheRangeAreAnsweredAtTheField) {
  struct TCase {
    const char* Field;
    const char* Typed;  // over the field's whole text
    int Value;          // the field's number afterwards
    const char* Told;   // what the field says; "" for nothing
  } cases[] = {
      {"seZoneSize", "99999", 999, "Число от 0 до 1000"},
      {"seZoneSize", "1000", 1000, ""},
      {"seExtraZoneSize", "-5", 5, "Число от 0 до 1000"},
      {"seAzimuth", "400", 40, "Число от 0 до 360"},
      {"seAzimuth", "360", 360, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Field << ", " << c.Typed);
    TfrmBusName fresh;  // a field that has said nothing yet
    dialogs.OnExec = [&](QDialog&) {
      fresh.show();
      fresh.edCoord->setText("55.5,37.25");
      auto* field = fresh.findChild<TNumberBox*>(c.Field);
      EXPECT_NE(field, nullptr);
      if (!field) return int(QDialog::Rejected);
      ExpectTypingAnswered(*field, c.Typed, c.Value, c.Told);
      return int(QDialog::Rejected);
    };
    fresh.NewStop();
  }

  TBusStopDescriptionPtr park = BusStopsDB->GetItem(1);
  park->SetLat(0, 55.5);
  park->SetLon(0, 37.25);
  park->SetSize(0, 5000);
  park->SetAzimuth(0, 45);
  AsUser([&] {
    EXPECT_EQ(form.seZoneSize->value(), 5000);
    form.seAzimuth->setValue(90);
    form.Button3->click();
  });
  ASSERT_EQ(form.EditStop(park), park);
  EXPECT_EQ(park->GetSize(0), 5000);
  EXPECT_EQ(park->GetAzimuth(0), 90);
}

// A user types the name as soon as the dialog opens, each time it opens.
TEST_F(BusNameFormTest, OpensWithTheCaretInTheName) {
  TBusStopDescriptionPtr park = BusStopsDB->GetItem(1);
  for (int run = 0; run < 2; ++run) {
    QWidget* focused = nullptr;
    AsUser([&] {
      focused = form.focusWidget();
      form.Button4->setFocus();  // left from the last button pressed
    });
    if (run == 0)
      form.NewStop();
    else
      form.EditStop(park);
    EXPECT_EQ(focused, form.Name1) << run;
  }
}

TEST_F(BusNameFormTest, FitsTheScreen) {
  form.show();
  QApplication::processEvents();
  for (const QSize size : {form.minimumSizeHint(), form.frameGeometry().size()}) {
    EXPECT_LE(size.width(), 1366);
    EXPECT_LE(size.height(), 720);
  }
}

// The fields have labels (their buddies); the main buttons have mnemonics of
// their own, and the captions are the dialog's texts with them.
TEST_F(BusNameFormTest, LabelsAndMnemonics) {
  for (QWidget* field : {static_cast<QWidget*>(form.Name1), static_cast<QWidget*>(form.FileName1),
                         static_cast<QWidget*>(form.edText), static_cast<QWidget*>(form.edCoord)}) {
    int labels = 0;
    for (QLabel* l : form.findChildren<QLabel*>())
      if (l->buddy() == field) ++labels;
    EXPECT_EQ(labels, 1) << field->objectName().toStdString();
  }
  const std::pair<QAbstractButton*, const char*> captions[] = {
      {form.Button1, "Выбрать"},
      {form.Button5, "Проиграть"},
      {form.Button6, "Генерировать"},
      {form.cbKey, "Ключевая остановка"},
      {form.Button2, "Вставить координаты из Google Earth"},
      {form.btnSwap, "Поменять местами"},
      {form.btnImport, "Вставить остановку из Google Earth"},
      {form.Button3, "Ок"},
      {form.Button4, "Отмена"},
  };
  for (const auto& [button, text] : captions) {
    EXPECT_EQ(QString(button->text()).remove('&'), QString::fromUtf8(text));
    EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty()) << text;
  }
  ExpectUniqueMnemonics(form);
}

}  // namespace
