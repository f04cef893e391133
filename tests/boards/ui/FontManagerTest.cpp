/*
 * Tests the font manager window TMainForm, starting from a small font that SetUp saves to a
 * temporary folder: glyph list clicks, load errors, adding or selecting glyphs through the
 * new-character dialog, the glyph limit, clipboard paste, copy and delete, the save prompt on
 * closing, and renaming. Every modal run goes to TFakeDialogService: OnExec scripts it, while
 * Boxes records message boxes and Answers replies to them.
 */
#include "boards/ui/FontManager.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "controls/QORLabel.h"
#include "controls/VisBtn.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"

namespace {

class FontManagerTest : public ::testing::Test {
 protected:
  // The font holds A, C and one special glyph, three in all, so each test starts from Count 3 with
  // nothing modified.
  void SetUp() override {
    path = dir.File("f.fnt");
    TMyFont f(8, 8);
    f.SetName("Test");
    for (char c : {'A', 'C'}) f.AddChar(static_cast<std::uint8_t>(c), 0);
    f.AddSpecial(1);
    ASSERT_TRUE(f.SaveToFile(path));
    ASSERT_TRUE(form.LoadFont(path));
  }

  // The new-glyph dialog answered with a key typed into it.
  void AnswerNewChar(char key) {
    // The key is typed into TNewCharForm and the form returns Ok; any other dialog, such as a
    // message prompt, is cancelled.
    fake.OnExec = [key](QDialog& d) {
      if (auto* f = qobject_cast<TNewCharForm*>(&d)) {
        f->show();
        QTest::keyClick(f, key);
        return mr::Ok;
      }
      return mr::Cancel;
    };
  }

  TTempDir dir;
  TRecordingSink sink;
  TFakeDialogService fake;
  std::string path;
  // Declared after the fake service, so the form is built after it and destroyed before it.
  TMainForm form;
};

// The glyph list shows whole rows: a click at its very bottom selects a
// glyph whose row is wholly in sight, for fonts of every height.
TEST_F(FontManagerTest, TheListCutsNoRow) {
  for (int height : {8, 16, 24, 32, 64}) {
    SCOPED_TRACE(height);
    TMyFont f(8, static_cast<std::uint8_t>(height));
    for (int c = 33; c < 133; ++c) f.AddChar(static_cast<std::uint8_t>(c), 0);
    const std::string file = dir.File("h" + std::to_string(height) + ".fnt");
    ASSERT_TRUE(f.SaveToFile(file));
    ASSERT_TRUE(form.LoadFont(file));
    form.show();
    const int row = ListRowHeight(form.Font());
    // Clicking the last pixel row must select a glyph whose 1-based row ends inside the list, and
    // the list height must be a whole number of rows.
    QTest::mouseClick(form.Image2, Qt::LeftButton, {}, QPoint(20, form.Image2->height() - 1));
    ASSERT_GT(form.Current, 0);
    EXPECT_LE(form.Current * row, form.Image2->height());
    EXPECT_EQ(form.Image2->height() % row, 0);
    form.hide();
  }
}

TEST_F(FontManagerTest, AnUnreadableFileIsReportedAndNotOpened) {
  // EditFont refuses this file with a single error box, runs no dialog and keeps the current font.
  ASSERT_TRUE(fsys::WriteFileAtomic(dir.File("bad.fnt"), "\x09xx"));
  EXPECT_FALSE(form.EditFont(dir.File("bad.fnt")));
  EXPECT_EQ(fake.ExecCount, 0);
  ASSERT_EQ(fake.Boxes.size(), 1u);
  EXPECT_EQ(fake.Boxes[0].Kind, TMsgKind::Error);
  EXPECT_EQ(form.Font().Name(), "Test");  // the font shown before stays
}

TEST_F(FontManagerTest, AddingAGlyphOrSelectingAnExistingOne) {
  // An existing key only selects.
  AnswerNewChar('C');
  // C already exists, so it is only selected: Current 2 (1-based, after A).
  form.NewCharBtnClick();
  EXPECT_EQ(form.Font().Count(), 3);
  EXPECT_EQ(form.Current, 2);
  EXPECT_FALSE(form.Modified);
  for (auto& b : fake.Boxes) ADD_FAILURE() << b.Text.toStdString();

  // A new key in a font with a special glyph: the renumbering is told first.
  AnswerNewChar('B');
  // Refusing the renumbering warning adds nothing. Accepting it inserts B between A and C, so
  // Current 2 and Glyph(1), which is 0-based, are both B.
  fake.Answers = {TMsgResult::No};
  form.NewCharBtnClick();
  EXPECT_EQ(form.Font().Count(), 3);
  ASSERT_EQ(fake.Boxes.size(), 1u);
  fake.Answers = {TMsgResult::Yes};
  form.NewCharBtnClick();
  EXPECT_EQ(form.Font().Count(), 4);
  EXPECT_EQ(form.Current, 2);  // A, B, C, special
  EXPECT_EQ(form.Font().Glyph(1)->Code, 'B');
  EXPECT_TRUE(form.Modified);
}

TEST_F(FontManagerTest, AFullFontRefusesAGlyph) {
  // Alternate-set codes fill the font to 255 glyphs, so adding Z must fail with an error box.
  for (int c = 1; form.Font().Count() < 255; ++c) form.Font().AddChar(static_cast<std::uint8_t>(c), 1);
  AnswerNewChar('Z');
  form.NewCharBtnClick();
  EXPECT_EQ(form.Font().Count(), 255);
  ASSERT_EQ(fake.Boxes.size(), 1u);
  EXPECT_EQ(fake.Boxes[0].Kind, TMsgKind::Error);
}

TEST_F(FontManagerTest, ClipboardAndDeleteWorkOnTheSelectedGlyphOnly) {
  // Grey 127 counts as a lit dot and grey 128 as a blank one, which gives Bits[0] = 0x01 and
  // Bits[1] = 0.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::white);
  picture.setPixel(0, 0, qRgb(127, 127, 127));
  picture.setPixel(1, 0, qRgb(128, 128, 128));
  QApplication::clipboard()->setImage(picture);
  // Current 0 means no glyph is selected.
  form.btnPasteClick();  // nothing selected: nothing changes
  EXPECT_FALSE(form.Modified);

  form.ListClick(4);  // the first row
  ASSERT_EQ(form.Current, 1);
  form.btnPasteClick();
  EXPECT_EQ(form.Font().Glyph(0)->Bits[0], 0x01);
  EXPECT_EQ(form.Font().Glyph(0)->Bits[1], 0x00);
  EXPECT_TRUE(form.Modified);

  QApplication::clipboard()->clear();
  form.btnCopyClick();
  QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(8, 8));
  // Copied back out, a lit dot is black (red 0) and a blank one is white (255).
  EXPECT_EQ(qRed(copied.pixel(0, 0)), 0);
  EXPECT_EQ(qRed(copied.pixel(1, 0)), 255);

  // Deleting the selected last glyph leaves nothing selected.
  form.ListClick(500);  // below the last glyph: the last one
  EXPECT_EQ(form.Current, 3);
  fake.Answers = {TMsgResult::Yes};
  form.DeleteBtnClick();
  EXPECT_EQ(form.Current, 0);
  EXPECT_EQ(form.Font().Count(), 2);
}

TEST_F(FontManagerTest, ClosingAsksWhenModified) {
  form.Font().SetName("Other");
  form.Modified = true;
  auto answer = [&](const char* button) {
    // The save prompt is answered by clicking the named button.
    fake.OnExec = [button](QDialog& d) {
      d.setResult(0);
      d.findChild<TVisBtn*>(QString::fromLatin1(button))->Click();
      return d.result();
    };
  };
  answer("CancelBtn");
  EXPECT_FALSE(form.CanClose());
  EXPECT_TRUE(form.Modified);
  // Yes saves the font before closing, so rereading the file shows the new name.
  answer("YesBtn");
  EXPECT_TRUE(form.CanClose());
  EXPECT_FALSE(form.Modified);
  auto reread = TMyFont::CreateFromFile(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->Name(), "Other");

  // A failed save keeps the window open.
  form.Modified = true;
  ASSERT_TRUE(form.LoadFont(path));
  form.Modified = true;
  // With the folder gone, saving fails: Yes keeps the window open and Modified set, while No
  // closes without saving.
  std::filesystem::remove_all(dir.Native());
  answer("YesBtn");
  EXPECT_FALSE(form.CanClose());
  EXPECT_TRUE(form.Modified);
  answer("NoBtn");
  EXPECT_TRUE(form.CanClose());
}

TEST_F(FontManagerTest, RenamingThroughTheLabel) {
  form.show();
  // A double click swaps the label for the name editor; a 40-character name is cut to 32.
  QTest::mouseDClick(form.Label1, Qt::LeftButton);
  EXPECT_TRUE(form.FontName->isVisible());
  EXPECT_EQ(form.FontName->text(), QStringLiteral("Test"));
  form.FontName->setText(QString(40, u'n'));
  QTest::keyClick(form.FontName, Qt::Key_Return);
  EXPECT_EQ(form.Font().Name().size(), 32u);
  EXPECT_TRUE(form.Label1->isVisible());
  EXPECT_TRUE(form.Modified);
}

}  // namespace
