// The bitmap button's latching, the scroll bar's setters, carrier mapping
// and repeat, and the label's shadow.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "PlainLabel.h"

#include "controls/VisBtn.h"
#include "controls/VisSkin.h"

namespace {

// ------------------------------------------------------------ carrier map

struct MapCase {
  int track, min, max;
  int offset, position;  // the carrier offset and the value it stands for
};

TEST(ScrollMapping, CarrierOffsetAndPositionAgree) {
  const MapCase cases[] = {
      {44, -255, 0, 0, -255},  // top of a bar reaching up to zero
      {44, -255, 0, 44, 0},    // its bottom
      {44, -255, 0, 22, -128}, // halfway, truncated toward Min
      {44, 0, 10, 44, 10},
      {44, 0, 0, 0, 0},        // no range: the carrier stays at its start
      {1, 0, 1, 1, 1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " offset " << c.offset);
    EXPECT_EQ(ScrollPositionAt(c.track, c.offset, c.min, c.max), c.position);
    if (c.max > c.min && c.offset % c.track == 0) {
      EXPECT_EQ(ScrollCarrierOffset(c.track, c.position, c.min, c.max), c.offset);
    }
  }
}

TEST(ScrollMapping, TrackBelowOnePixelNeverDividesByIt) {
  for (int track : {0, -1, -30}) {
    EXPECT_EQ(ScrollCarrierOffset(track, 5, 0, 10), 0);
    EXPECT_EQ(ScrollPositionAt(track, 7, 0, 10), 0);
    EXPECT_EQ(ScrollPositionMoved(track, 4, 9, 0, 10), 4);
  }
}

TEST(ScrollMapping, WideRangesDoNotOverflow) {
  EXPECT_EQ(ScrollPositionAt(100, 100, INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(ScrollCarrierOffset(100, INT32_MAX, INT32_MIN, INT32_MAX), 100);
  EXPECT_EQ(ScrollPositionMoved(10, INT32_MAX, 10, INT32_MIN, INT32_MAX), INT32_MAX);
}

// ------------------------------------------------------------- setters

TEST(VisScrollBar, SettersKeepTheRangeAndReportEachChange) {
  TVisScrollBar bar;
  QSignalSpy changes(&bar, &TVisScrollBar::OnChange);
  bar.SetMax(10);
  bar.SetPosition(8);
  changes.clear();
  bar.SetMax(5);
  EXPECT_EQ(bar.Position(), 5);
  EXPECT_EQ(changes.count(), 1);

  bar.SetPosition(99);
  EXPECT_EQ(bar.Position(), 5);
  bar.SetPosition(-4);
  EXPECT_EQ(bar.Position(), 0);
  changes.clear();
  bar.SetPosition(0);
  EXPECT_EQ(changes.count(), 0) << "an equal value is no change";

  bar.SetMin(7);  // above Max: Max follows, Position is pulled up
  EXPECT_EQ(bar.Max(), 7);
  EXPECT_EQ(bar.Position(), 7);
  bar.SetMax(-3);  // below Min: Min follows
  EXPECT_EQ(bar.Min(), -3);
  EXPECT_EQ(bar.Position(), -3);
}

// Keys step the bar as its end buttons do, page by ten and reach the ends;
// a key with a modifier is left to the window.
TEST(VisScrollBar, KeysMoveThePositionWithinTheRange) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int from, to;
  };
  const Case cases[] = {
      {Qt::Key_Up, {}, -10, -11},       {Qt::Key_Left, {}, -10, -11},
      {Qt::Key_Down, {}, -10, -9},      {Qt::Key_Right, {}, -10, -9},
      {Qt::Key_PageUp, {}, -10, -20},   {Qt::Key_PageDown, {}, -10, 0},
      {Qt::Key_PageDown, {}, -5, 0},    {Qt::Key_Up, {}, -255, -255},
      {Qt::Key_Home, {}, -10, -255},    {Qt::Key_End, {}, -10, 0},
      {Qt::Key_Up, Qt::AltModifier, -10, -10},
  };
  TVisScrollBar bar;
  bar.SetMin(-255);
  bar.SetMax(0);
  for (const Case& c : cases) {
    bar.SetPosition(c.from);
    QTest::keyClick(&bar, c.key, c.mods);
    EXPECT_EQ(bar.Position(), c.to) << "key " << c.key << " from " << c.from;
  }
}

// ------------------------------------------------------ mouse on the bar

class ScrollBarMouse : public testing::Test {
 protected:
  void SetUp() override {
    bar.resize(16, 100);  // end buttons 16, carrier 24: a track of 44
    bar.SetMin(-255);
    bar.SetMax(0);
    bar.SetPosition(-255);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(&bar, to);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, to);
  }
  TVisScrollBar bar;
};

TEST_F(ScrollBarMouse, CarrierDraggedToTheEndsGivesMinAndMax) {
  ASSERT_EQ(bar.TrackLength(), 44);
  Drag({8, 20}, {8, 200});  // far past the bottom end
  EXPECT_EQ(bar.Position(), 0);
  Drag({8, 16 + 44 + 10}, {8, -50});
  EXPECT_EQ(bar.Position(), -255);
}

TEST_F(ScrollBarMouse, TrackPressCentresTheCarrierOnThePoint) {
  QTest::mouseClick(&bar, Qt::LeftButton, {}, {8, 16 + 12 + 44});
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(ScrollBarMouse, ShortTrackIgnoresPressAndDrag) {
  bar.resize(16, 50);  // 50 - 16 - 16 - 24: below one pixel
  ASSERT_LT(bar.TrackLength(), 1);
  bar.SetPosition(-100);
  Drag({8, 45 - 16}, {8, 49 - 16});
  EXPECT_EQ(bar.Position(), -100);
}

TEST_F(ScrollBarMouse, EndButtonRepeatsUntilReleaseAndStopsAtTheBound) {
  bar.SetRepeatDelays(40, 5);
  bar.SetPosition(-10);
  QTest::mousePress(&bar, Qt::LeftButton, {}, {8, 95});
  EXPECT_EQ(bar.Position(), -9) << "one step at once";
  QTest::qWait(20);
  EXPECT_EQ(bar.Position(), -9) << "nothing before the first delay";
  QTRY_COMPARE_WITH_TIMEOUT(bar.Position(), 0, 2000);
  QTest::qWait(30);
  EXPECT_EQ(bar.Position(), 0);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, {8, 95});
  bar.SetPosition(-50);
  QTest::qWait(30);
  EXPECT_EQ(bar.Position(), -50) << "released: no more steps";
}

// ---------------------------------------------------------- bitmap button

TEST(VisBtn, DisabledButtonShowsTheStippleOverItsPicture) {
  TVisBtn b;
  b.SetImageUnselected(SkinButtonImages({40, 20}, "OK", QFont())[0]);
  b.SetBackColor(0x0000FF);  // red
  b.setEnabled(false);
  const QImage img = b.grab().toImage();
  EXPECT_EQ(img.size(), QSize(40, 20));
  EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(2, 1)), QColor(Qt::red));
}

TEST(VisBtn, KeysClickTheFocusedAndTheCancelButton) {
  QWidget form;
  TVisBtn ok(&form), cancel(&form);
  cancel.move(0, 40);
  cancel.SetCancel(true);
  int okClicks = 0, cancelClicks = 0;
  QObject::connect(&ok, &TVisBtn::OnClick, [&] { ++okClicks; });
  QObject::connect(&cancel, &TVisBtn::OnClick, [&] { ++cancelClicks; });
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ok.setFocus();
  QTest::keyClick(&ok, Qt::Key_Return);
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(cancelClicks, 1);

  // Space as on a push button: the click comes when the key is let go.
  QTest::keyPress(&ok, Qt::Key_Space);
  EXPECT_EQ(okClicks, 1);
  QTest::keyRelease(&ok, Qt::Key_Space);
  EXPECT_EQ(okClicks, 2);
  // Let go after the focus moved on, it clicks nothing.
  QTest::keyPress(&ok, Qt::Key_Space);
  cancel.setFocus();
  QTest::keyRelease(&cancel, Qt::Key_Space);
  EXPECT_EQ(okClicks, 2);
  EXPECT_EQ(cancelClicks, 1);
}

// The letter a painted button's caption marks, with Alt, clicks it while it
// is shown, as a push button's does.
TEST(VisBtn, TheCaptionsLetterWithAltClicksIt) {
  QWidget form;
  TVisBtn* yes = NewSkinButton(&form, QString::fromUtf8("&Да"), QRect(0, 0, 60, 24), "yes");
  int clicks = 0;
  QObject::connect(yes, &TVisBtn::OnClick, [&] { ++clicks; });
  EXPECT_EQ(yes->Text(), QString::fromUtf8("&Да"));
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const auto altLetter = [&] {
    const Qt::Key code = QKeySequence::mnemonic(yes->Text())[0].key();
    QTest::sendKeyEvent(QTest::Click, &form, code, QString(QChar(code).toLower()), Qt::AltModifier);
  };
  altLetter();
  EXPECT_EQ(clicks, 1);
  yes->hide();
  altLetter();
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- label

// Bounds of the pixels that are not the background.
QRect Inked(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)) != QColor(Qt::white)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(VisLabel, ShadowLiesDepthPixelsRightAndBelow) {
  TVisLabel label;
  MakePlainLabel(label, "H", {60, 40});
  label.SetColor1(0x0000FF);
  label.SetTextStyle(tsNone);
  const QRect plain = Inked(label.grab().toImage());
  ASSERT_FALSE(plain.isEmpty());
  label.SetTextStyle(tsShadow);
  label.SetDepth(2);
  const QRect shadowed = Inked(label.grab().toImage());
  EXPECT_EQ(shadowed.topLeft(), plain.topLeft());
  EXPECT_EQ(shadowed.bottomRight(), plain.bottomRight() + QPoint(2, 2));
}

}  // namespace
