/*
 * Tests the colour pickers: hit testing and size limits of the TColorSelector grid and strip, the
 * modal TColorSelectorForm and TColorSelector2Form returning a colour index or a colour word,
 * where both forms are placed on a screen, and the preview painting a colour word. Each modal run
 * is driven by a zero-delay QTimer::singleShot queued before Execute, so its click or key arrives
 * once the form's own event loop is running.
 */
#include <gtest/gtest.h>

#include "controls/QORButton.h"
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

#include "boards/ui/ColorPickers.h"

namespace {

TEST(ColorSelector, SelectionAndHitTest) {
  TColorSelector s;
  s.show();
  s.resize(474, 182);
  QSignalSpy changed(&s, &TColorSelector::ColorChanged);
  // Setting 70 reads back as 63, and setting 63 again still emits ColorChanged, so the spy counts
  // two signals.
  s.SetSelectedColor(70);
  EXPECT_EQ(s.SelectedColor(), 63);
  s.SetSelectedColor(63);
  EXPECT_EQ(changed.count(), 2);  // also when nothing changed

  // Cells are 36 pixels apart after a 6-pixel margin, 13 to a row; the click at (470, 175) near
  // the bottom-right corner lands in the last cell of row 4, index 4 * 13 + 12 = 64.
  struct Case {
    const char* name;
    QPoint at;
    int index;
  } cases[] = {
      {"top left is black", {10, 10}, PickerGrid[0]},
      {"second cell", {6 + 36 + 5, 10}, PickerGrid[1]},
      {"row 2, column 3", {6 + 3 * 36 + 5, 6 + 2 * 36 + 5}, PickerGrid[2 * 13 + 3]},
      {"past the right edge", {470, 175}, PickerGrid[4 * 13 + 12]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mouseClick(&s, Qt::LeftButton, {}, c.at);
    EXPECT_EQ(s.SelectedColor(), c.index);
  }
  // The strip: eight cells in one row.
  s.SetIsBackColorSelector(true);
  // As a background selector the widget becomes a one-row strip whose height is a seventh of its
  // width; 3 pixels from the right edge is entry 7, the last of eight.
  EXPECT_EQ(s.height(), s.width() / 7);
  QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(s.width() - 3, 5));
  EXPECT_EQ(s.SelectedColor(), BackgroundStrip[7]);
}

TEST(ColorSelector, SizeRules) {
  TColorSelector s;
  s.show();
  // Sizes below the limits are raised: 100 x 10 becomes 208 x 80, and a height of 1 at width 474
  // becomes 182.
  s.resize(100, 10);
  EXPECT_EQ(s.size(), QSize(208, 80));
  s.resize(474, 1);
  EXPECT_EQ(s.size(), QSize(474, 182));
}

TEST(ColorSelectorForm, ResultOnlyOnACellClick) {
  TColorSelectorForm form;
  // Escape closes without a cell click, so Execute hands back the colour it was given.
  QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
  EXPECT_EQ(form.Execute(21, false, 10, 10), 21);
  QTimer::singleShot(0, &form, [&] { QTest::mouseClick(form.Selector(), Qt::LeftButton, {}, QPoint(10 + 36, 10)); });
  EXPECT_EQ(form.Execute(21, false, -1, -1), PickerGrid[1]);
  EXPECT_EQ(form.width(), 474);
}

TEST(ColorSelector2Form, ColourWordHoweverItCloses) {
  TColorSelector2Form form;
  QTimer::singleShot(0, &form, [&] {
    // Column 0 of row 4, with rows 28 pixels apart; the click only changes the selection.
    QTest::mouseClick(form.ColorSelector1(), Qt::LeftButton, {}, QPoint(10, 6 + 4 * 28 + 5));
    EXPECT_TRUE(form.isVisible());  // a click changes the selection, the window stays
    QTest::keyClick(&form, Qt::Key_Escape);
  });
  // Even after Escape, the word carries the clicked colour in its high byte and keeps the low byte
  // of 0x0300.
  const std::uint16_t word = form.Execute(0x0300, 20, 20);
  EXPECT_EQ(word, PickerGrid[4 * 13] << 8 | 0);
  // Ok with no click returns the starting word unchanged.
  QTimer::singleShot(0, &form, [&] { form.findChild<TQorBtn*>("Ok")->Click(); });
  EXPECT_EQ(form.Execute(0x0102, 20, 20), 0x0102);

}

// Both pickers stay inside the free area of the screen they are asked on,
// reckoned from that screen's own origin.
TEST(ColorPickers, KeptOnTheScreenUnderTheMouse) {
  // With (-1, -1) the window is centred: (800 - 402) / 2 = 199 and (600 - 430) / 2 = 85.
  const TScreenArea first{QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)};
  EXPECT_EQ(TColorSelector2Form::Placement({402, 430}, 700, 500, first), QPoint(388, 120));
  EXPECT_EQ(TColorSelector2Form::Placement({402, 430}, -1, -1, first), QPoint(199, 85));
  // A second monitor right of a 1366-pixel one, its panel at the bottom.
  const TScreenArea second{QRect(1366, 0, 1366, 768), QRect(1366, 0, 1366, 720)};
  // A point that fits is kept as given; the 1366 origin shows that positions are global.
  EXPECT_EQ(TColorSelector2Form::Placement({402, 430}, 1500, 100, second), QPoint(1500, 100));
  // This form is kept inside the full screen rectangle, whose bottom is 768, rather than the
  // 720-pixel free area.
  EXPECT_EQ(TColorSelector2Form::Placement({402, 430}, 2700, 700, second), QPoint(2722 - 402, 768 - 50 - 430));
  // This picker is pushed flush to the right edge (2732) and the bottom of the free area (720).
  EXPECT_EQ(TColorSelectorForm::Placement({474, 182}, 2700, 700, second.Available), QPoint(2732 - 474, 720 - 182));

  // The real windows on the running screen, asked for at its bottom right.
  const QRect area = AvailableAreaAt(QPoint(0, 0));
  // Five pixels inside the bottom-right corner, so both windows must be moved to fit.
  const QPoint corner = area.bottomRight() - QPoint(5, 5);
  TColorSelectorForm picker;
  QRect shown;
  // The geometry is read inside the modal run, before Escape closes the window.
  QTimer::singleShot(0, &picker, [&] {
    shown = picker.frameGeometry();
    QTest::keyClick(&picker, Qt::Key_Escape);
  });
  picker.Execute(5, true, corner.x(), corner.y());
  EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y();
  TColorSelector2Form words;
  QTimer::singleShot(0, &words, [&] {
    shown = words.frameGeometry();
    QTest::keyClick(&words, Qt::Key_Escape);
  });
  words.Execute(0x0700, corner.x(), corner.y());
  EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y();
}

TEST(CharColorPreview, PaintsTheColourWord) {
  TCharColorPreview p;
  p.resize(30, 20);
  // The corner is expected to show the high byte's colour, and the inner area palette entry 1 (the
  // low byte), converted from RGB565 through ScreenColor.
  p.SetSelectedColors(0x3F01);
  const QImage img = p.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 255, 0));
  const auto back = RGB565ToColor(static_cast<std::uint16_t>(GetPalette().GetColor(1)));
  EXPECT_EQ(img.pixelColor(2, 2), boardsui::ScreenColor(back));
}

}  // namespace
