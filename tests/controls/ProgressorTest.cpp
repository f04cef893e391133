// The progress bar: fraction, text and bar width as plain functions, the
// range rules of its setters, and painting only when the picture changes.
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/QORProgressor.h"

namespace {

struct FractionCase {
  int min, value, max;
  double fraction;
  const char* text;
  int bar;  // in a control 202 wide
};

TEST(ProgressFraction, TextAndBarWidth) {
  const FractionCase cases[] = {
      {0, 0, 100, 0.0, " 0.0%", 0},
      {0, 100, 100, 1.0, "100.0%", 201},
      {5, 5, 5, 1.0, "100.0%", 201},  // an empty range reads full
      {0, 1, 3, 1.0 / 3, "33.3%", 67},
      {0, 1, 2, 0.5, "50.0%", 100},   // 100.5 rounds to even
      {0, 1, 8, 0.125, "12.5%", 25},  // 25.125
      {-2000000000, 0, 2000000000, 0.5, "50.0%", 100},  // no overflow
      {INT32_MIN, INT32_MAX, INT32_MAX, 1.0, "100.0%", 201},
  };
  for (const FractionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << " " << c.value << " " << c.max);
    const double f = ProgressFraction(c.min, c.value, c.max);
    EXPECT_DOUBLE_EQ(f, c.fraction);
    EXPECT_EQ(ProgressText(f), c.text);
    EXPECT_EQ(ProgressBarWidth(202, f), c.bar);
  }
  EXPECT_EQ(ProgressBarWidth(4, 0.5), 2);  // 1.5: halves to even
  EXPECT_EQ(ProgressBarWidth(6, 0.5), 2);  // 2.5
}

TEST(QORProgressor, SettersKeepValueInRange) {
  TQORProgressor bar;
  EXPECT_EQ(bar.size(), QSize(202, 30));
  bar.SetValue(60);
  bar.SetMax(40);
  EXPECT_EQ(bar.Value(), 40);
  bar.SetMin(70);
  EXPECT_EQ(bar.Max(), 70);
  EXPECT_EQ(bar.Value(), 70);
  bar.SetMax(200);
  bar.SetValue(500);
  EXPECT_EQ(bar.Value(), 200);
  bar.SetValue(-5);
  EXPECT_EQ(bar.Value(), 70);
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(QORProgressor, NewValuePaintsAtOnceAndOnlyWhenThePictureChanges) {
  TQORProgressor bar;
  bar.SetCaption(" ");
  bar.SetMax(100000);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QTest::qWait(50);
  PaintCounter counter;
  bar.installEventFilter(&counter);
  bar.SetValue(40000);
  EXPECT_EQ(counter.paints, 1) << "painted before the call returns";
  QTest::qWait(50);
  counter.paints = 1;
  bar.SetValue(40000);
  bar.SetValue(40001);  // 40.0% and the same bar: the same picture
  EXPECT_EQ(counter.paints, 1);
  bar.SetValue(41000);
  EXPECT_EQ(counter.paints, 2);
}

TEST(QORProgressor, PercentChangesColourAtTheBarEdge) {
  TQORProgressor bar;
  bar.SetCaption(" ");
  bar.SetValue(0);
  QImage img = bar.grab().toImage();
  const int mid = img.height() - 6;
  auto count = [&](const QImage& i, QRgb c, int x0, int x1) {
    int n = 0;
    for (int y = mid - 8; y < img.height() - 1; ++y)
      for (int x = x0; x < x1; ++x) n += (i.pixel(x, y) & 0xFFFFFF) == c;
    return n;
  };
  // Empty: no blue fill left of the centre but blue text; full: the reverse.
  EXPECT_GT(count(img, 0x0000FF, 60, 140), 0);
  EXPECT_EQ(count(img, 0x0000FF, 5, 40), 0);
  bar.SetValue(100);
  img = bar.grab().toImage();
  EXPECT_GT(count(img, 0xFFFFFF, 60, 140), 0) << "white text over the bar";
  EXPECT_EQ(count(img, 0xFFFFFF, 5, 40), 0);
}

}  // namespace
