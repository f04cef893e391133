/*
 * Tests the board colour dialog, the template settings dialog and the language texts dialog on the
 * sample program folder. Each case sets dialogs.OnExec, which the fake dialog service calls with
 * the dialog being executed. The callback finds the form with FormOf, checks and drives its
 * controls, and returns the dialog result. The test then checks what came back in the template, in
 * ::Setup, or in "Setup.cfg" once it has been read again.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "SampleFixture.h"
#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "controls/AltGlyphEdit.h"
#include "windows/LanguagesTemplates.h"
#include "windows/PlayListEditor.h"
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"

namespace {

// ---------------------------------------------------------------- colours

class BoardColours : public SampleProgram {};

// Picked packs the text colour in the high byte and the back colour in the low byte. For example,
// 12 * 256 + 5 is stored as "1205". A word whose text part is not a number ("ab07") shows text
// colour 3, the same as an empty word, and keeps its back colour 7.
TEST_F(BoardColours, WordsInPickedPairsOut) {
  struct TCase {
    const char* Word;
    bool BgOption;
    int ShownText, ShownBack;
    int Picked;  // the picker's word; -1: nothing picked
    const char* Stored;
  } cases[] = {
      {"0700", true, 7, 0, -1, "0700"},
      {"", true, 3, 0, -1, "0300"},
      {"ab07", true, 3, 7, -1, "0307"},
      {"0700", true, 7, 0, 12 * 256 + 5, "1205"},
      {"0705", false, 7, 0, 12 * 256 + 5, "1200"},  // no back colours on this board
  };
  // Execute is given board 1, so each case first sets that board's back-colour option. In the last
  // case the option is off, so the picked back colour 5 is dropped and the word is stored as
  // "1200".
  for (const TCase& c : cases) {
    TabloBgColor[1] = c.BgOption;
    TScriptTemplate t;
    t.NumberColor = c.Word;
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TTabloColors>(d);
      EXPECT_EQ(form.NumberColor->TextColor(), c.ShownText) << c.Word;
      EXPECT_EQ(form.NumberColor->BackColor(), c.ShownBack) << c.Word;
      if (c.Picked >= 0) {
        // The picker is replaced so that a release on the back-colour swatch returns the case's
        // word without showing any popup.
        form.NumberColor->PickColors = [&](QWidget*, int, QPoint) { return c.Picked; };
        QTest::mouseRelease(form.NumberColor->sBackColor, Qt::LeftButton);
      }
      return int(QDialog::Accepted);
    };
    TTabloColors form;
    ASSERT_TRUE(form.Execute(1, t));
    EXPECT_EQ(t.NumberColor, c.Stored) << c.Word;
  }
}

// On the 320 x 40 grab, the pixels at x = 1, 318 and 160 sample the left end, the right end and
// the middle of the preview.
TEST_F(BoardColours, PreviewKeepsItsPropertiesAndDrawsTheNumberAtBothEnds) {
  TColorsPreview preview;
  preview.resize(320, 40);
  preview.SetNumber("25");
  preview.SetLeftColor(Qt::red);
  preview.SetRightColor(Qt::green);
  preview.SetTextBackColor(Qt::blue);
  EXPECT_EQ(preview.SofitKind(), TColorsPreview::skBoth);
  const QImage image = preview.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(318, 1)), QColor(Qt::green));
  EXPECT_EQ(QColor(image.pixel(160, 1)), QColor(Qt::blue));
}

// ---------------------------------------------------------------- template settings

class TemplateSettings : public SampleProgram {
 protected:
  // Returns the file's raw text, so a test can compare it byte for byte before and after a dialog.
  std::string StoredCfg() const { return tmp.Read("program/WorkDir/Setup.cfg"); }
};

TEST_F(TemplateSettings, BoardsAndTheirTabs) {
  TfrmTemplateConfig form;
  // The board that has no tab also has no frame, so OuterFrames[4] stays null, while board 3 has
  // an inner frame.
  ASSERT_EQ(form.TabloTemplates->count(), 4);  // boards of length 0 get none
  EXPECT_EQ(form.TabloTemplates->tabText(0), ToQString(TabloName[0]));
  EXPECT_NE(form.OuterFrames[0], nullptr);
  EXPECT_NE(form.InnerFrames[3], nullptr);
  EXPECT_EQ(form.OuterFrames[4], nullptr);
}

TEST_F(TemplateSettings, OkStoresKindsOptionsAndSaves) {
  ::Setup->Templates[5].Type = 4;  // a board of length 0 with a kind
  ::Setup->SaveCfg();
  // Reading back shows what the dialog wrote. Board 5 has no tab and comes back as kind 0, not the
  // saved 4. Board 1 keeps rgEndStop's item even though scrolling has disabled that group.
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TfrmTemplateConfig>(d);
    EXPECT_EQ(form.sePause->value(), 0);  // a stored 0 is shown as it is
    EXPECT_EQ(form.seMaxLangs->value(), 0);
    TfTabloTempl& f = *form.OuterFrames[1];
    f.rbList->click();
    EXPECT_TRUE(f.rgEndStop->isEnabled());
    f.rgScrolling->findChildren<QRadioButton*>()[1]->click();  // scrolling
    EXPECT_FALSE(f.rgEndStop->isEnabled());                    // disabled, still written
    f.cbTime->click();
    // Choosing "number only" unchecks cbNumber, and the board is then stored as kind 3.
    form.OuterFrames[2]->rbNumberOnly->click();
    EXPECT_FALSE(form.OuterFrames[2]->cbNumber->isChecked());
    form.seMaxLangs->setValue(2);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditTemplateConfig(nullptr));
  ::Setup->Load();  // what was saved
  EXPECT_EQ(::Setup->Templates[1].Type, 4);
  EXPECT_EQ(::Setup->Templates[1].Options, 2 | 8);  // scrolling, time; item 1 of the end stop
  EXPECT_EQ(::Setup->Templates[2].Type, 3);
  EXPECT_EQ(::Setup->Templates[3].Type, 5);  // inner board
  EXPECT_EQ(::Setup->Templates[5].Type, 0);
  EXPECT_EQ(::Setup->MaxLangs, 2);
  EXPECT_EQ(::Setup->LangPause, 0);
}

TEST_F(TemplateSettings, SoundTemplatesFromTheFramesOnOk) {
  // The loop runs Rejected first and then Accepted. The play list put into editor 1 reaches
  // "Setup.cfg" only on OK, so after Load its count is 0 the first time and 1 the second.
  for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
    dialogs.OnExec = [result](QDialog& d) {
      auto& form = FormOf<TfrmTemplateConfig>(d);
      EXPECT_EQ(form.BusStopSettings->count(), 4);
      EXPECT_TRUE(form.fPlayListEditors[2]->AllowNext);
      EXPECT_FALSE(form.fPlayListEditors[1]->AllowNext);
      TPlayList list;
      list.AddFile(".\\Sounds\\gong.mp3");
      form.fPlayListEditors[1]->SetList(list);
      return result;
    };
    EditTemplateConfig(nullptr);
    ::Setup->Load();
    EXPECT_EQ(::Setup->SoundTemplates.GetPlayList(1).Count(), result == QDialog::Accepted ? 1 : 0);
  }
}

// The dialog starts from the stored settings, not from unsaved changes in
// memory; a stored 0 turns into 1 only when the user steps the spin edit.
TEST_F(TemplateSettings, StartsFromTheStoredState) {
  ::Setup->Templates[0].Type = 4;  // not saved: "Setup.cfg" holds kind 1
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TfrmTemplateConfig>(d);
    EXPECT_TRUE(form.OuterFrames[0]->rbStartAndEnd->isChecked());
    form.sePause->stepUp();
    EXPECT_EQ(form.sePause->value(), 1);
    // Stepping down from 1 leaves 1, so a stored 0 cannot be stepped back to once it has been
    // changed.
    form.sePause->stepDown();
    EXPECT_EQ(form.sePause->value(), 1);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditTemplateConfig(nullptr));
  // The unsaved kind 4 is lost: OK writes what the dialog showed, and the dialog was loaded from
  // the file.
  EXPECT_EQ(::Setup->Templates[0].Type, 1);
  EXPECT_EQ(::Setup->LangPause, 1);
  EXPECT_EQ(::Setup->MaxLangs, 0);
}

TEST_F(TemplateSettings, CancelAndEscapeUndoEverythingInside) {
  const std::string before = StoredCfg();
  const auto templates = ::Setup->Templates;
  // One callback serves three dialogs, which ExecCount confirms: the language texts dialog is
  // accepted, the colour dialog is rejected, and the template dialog, opened first, is rejected
  // last. Button1 and Buttons[1] open the two inner dialogs.
  dialogs.OnExec = [](QDialog& d) {
    if (auto* texts = dynamic_cast<TfrmLanguagesTemplates*>(&d)) {
      texts->Edits[0]->setText("changed");
      return int(QDialog::Accepted);
    }
    if (auto* colours = dynamic_cast<TTabloColors*>(&d)) {
      colours->NumberColor->SetTextColor(9);
      return int(QDialog::Rejected);  // its OK saves at once: see below
    }
    auto& form = FormOf<TfrmTemplateConfig>(d);
    form.OuterFrames[0]->rbEndOnly->click();
    form.OuterFrames[0]->Button1->click();
    form.InnerFrames[3]->Buttons[1]->click();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(EditTemplateConfig(nullptr));
  EXPECT_EQ(dialogs.ExecCount, 3);
  // Although the inner texts dialog was accepted, cancelling the template dialog leaves both the
  // file and the in-memory templates unchanged.
  EXPECT_EQ(StoredCfg(), before);
  EXPECT_TRUE(::Setup->Templates == templates);
}

// The colour dialog's "Ок" saves "Setup.cfg" there and then, so the
// template dialog's "Отмена" (which reads the files again) keeps the colours
// and drops the rest of the visit.
TEST_F(TemplateSettings, ColoursOkSavesAndOutlivesTheTemplateCancel) {
  const auto templates = ::Setup->Templates;
  dialogs.OnExec = [](QDialog& d) {
    if (auto* colours = dynamic_cast<TTabloColors*>(&d)) {
      // Clicking the colour dialog's own OK button sets its result, and that result is returned as
      // the dialog's outcome.
      colours->ListColor->PickColors = [](QWidget*, int, QPoint) { return 12 * 256 + 5; };
      QTest::mouseRelease(colours->ListColor->sTextColor, Qt::LeftButton);
      colours->btnOk->click();
      return colours->result();
    }
    auto& form = FormOf<TfrmTemplateConfig>(d);
    form.OuterFrames[1]->rbEndOnly->click();
    form.OuterFrames[1]->Button1->click();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(EditTemplateConfig(nullptr));
  // As in the first test's last case, the back colour 5 is kept only when board 1 has back
  // colours.
  const std::string word = TabloBgColor[1] ? "1205" : "1200";
  EXPECT_EQ(::Setup->Templates[1].ListColor, word);
  EXPECT_EQ(::Setup->Templates[1].Type, templates[1].Type);  // the kind was not kept
  // A second TSetup reads the files on its own, so this checks what was saved rather than what
  // ::Setup holds.
  TSetup reread(prog);
  EXPECT_EQ(reread.Templates[1].ListColor, word);
  EXPECT_EQ(reread.Templates[1].NumberColor, templates[1].NumberColor);
  EXPECT_EQ(reread.Templates[1].Type, templates[1].Type);
  EXPECT_NE(StoredCfg().find(word), std::string::npos);
}

// ---------------------------------------------------------------- language texts

class LanguageTexts : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    // The start folder is set to the sample program folder and the fonts are loaded before any
    // language dialog is made.
    ScriptService().StartDir = prog;
    ScriptService().LoadFonts();
  }
};

TEST_F(LanguageTexts, TabsLinesAndNumbersBackOnOk) {
  TScriptTemplate t = ::Setup->Templates[3];
  const std::string first = t.Str[2][0][0].S;
  ASSERT_FALSE(first.empty());
  dialogs.OnExec = [&](QDialog& d) {
    auto& form = FormOf<TfrmLanguagesTemplates>(d);
    EXPECT_EQ(form.Edits[0]->Text1251(), first);
    form.TabSet->setCurrentIndex(1);
    EXPECT_TRUE(form.Edits[0]->text().isEmpty());
    form.Edits[2]->setText("two");
    form.SpinEdits[2]->setValue(7);
    form.TabSet->setCurrentIndex(0);
    EXPECT_EQ(form.Edits[0]->Text1251(), first);
    return int(QDialog::Accepted);
  };
  TfrmLanguagesTemplates form;
  ASSERT_TRUE(form.Execute(t, 2));
  EXPECT_EQ(t.Str[2][1][2].S, "two");
  EXPECT_EQ(t.Str[2][1][2].Time, 7);
  EXPECT_EQ(t.Str[2][0][0].S, first);
}

TEST_F(LanguageTexts, ColourTagReplacesTheSelection) {
  TScriptTemplate t;
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TfrmLanguagesTemplates>(d);
    form.Edits[0]->setText("abXYcd");
    // The selection is "XY", at position 2 with length 2. It becomes the 8-character tag, so the
    // cursor ends at 2 + 8 = 10.
    form.Edits[0]->setSelection(2, 2);
    form.clrSelector->SetSelectedColor(5);  // as a click on colour 5 does
    EXPECT_EQ(form.Edits[0]->text(), "ab%clr_05%cd");
    EXPECT_EQ(form.Edits[0]->cursorPosition(), 10);
    return int(QDialog::Accepted);
  };
  TfrmLanguagesTemplates form;
  ASSERT_TRUE(form.Execute(t, 0));
  EXPECT_EQ(t.Str[0][0][0].S, "ab%clr_05%cd");
}

// The preview starts in red; "%g%" switches to green.
TEST_F(LanguageTexts, PreviewColours) {
  TfrmLanguagesTemplates form;
  TScriptTemplate t;
  form.Execute(t, 0);
  // The lambda counts the pixels of exactly that colour. It fetches PreviewBitmap on each call
  // because every setText redraws the preview.
  auto count = [&](QRgb color) {
    int n = 0;
    const QImage& image = form.PreviewBitmap();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
    return n;
  };
  form.Edits[0]->setText("HH");
  EXPECT_GT(count(qRgb(255, 0, 0)), 0);
  // With "%g%" in front, the whole text turns green and no red pixel remains.
  form.Edits[0]->setText("%g%HH");
  EXPECT_EQ(count(qRgb(255, 0, 0)), 0);
  EXPECT_GT(count(qRgb(0, 255, 0)), 0);
}

}  // namespace
