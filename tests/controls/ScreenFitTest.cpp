/*
 * Checks the screen-fitting helpers with tables of named cases, each traced by SCOPED_TRACE:
 * finding the screen for a point, moving a window into an area, cutting a window down to a free
 * area with room for scroll bars, and placing a tip beside a field. Most cases use the fixed
 * two-monitor layout kTwo, so their results do not depend on the machine. One test compares the
 * helpers with the running application's primary screen.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <string>
#include <vector>

#include "controls/ScreenFit.h"

namespace {

// Two monitors side by side: a 1366 x 768 one with a 48-pixel panel at its
// bottom, and a 1280 x 1024 one to its right, a little higher.
const std::vector<TScreenArea> kTwo = {
    {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 720)},
    {QRect(1366, -100, 1280, 1024), QRect(1366, -100, 1280, 1024)},
};

// A point on no screen gets the closest one: (200,-50) lies above the first, and (5000,0) lies
// past the second's right edge at 2646. An empty screen list gives an empty area.
TEST(ScreenFit, TheScreenUnderAPoint) {
  struct Case {
    const char* name;
    QPoint p;
    QRect available;
  } cases[] = {
      {"on the first", {100, 700}, kTwo[0].Available},
      {"on the second", {1400, 900}, kTwo[1].Available},
      {"above the first, nearest to it", {200, -50}, kTwo[0].Available},
      {"far right", {5000, 0}, kTwo[1].Available},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenFor(c.p, kTwo).Available, c.available);
  }
  EXPECT_TRUE(ScreenFor({0, 0}, {}).Available.isEmpty());
  // A screen that tells no free part is free as a whole.
  EXPECT_EQ(ScreenFor({5, 5}, {{QRect(0, 0, 800, 600), QRect()}}).Available, QRect(0, 0, 800, 600));
}

// Worked numbers for "past the panel": 1000 + 474 = 1474 > 1366 gives x = 1366 - 474 = 892, and
// 650 + 182 = 832 > 720 gives y = 720 - 182 = 538. The second monitor's right edge is 1366 + 1280
// = 2646, so x = 2646 - 402 = 2244. Its bottom is -100 + 1024 = 924, so y = 924 - 430 = 494. A
// window larger than the area is placed at the area's corner. An empty area leaves the position as
// given.
TEST(ScreenFit, AWindowMovedInside) {
  const QRect second = kTwo[1].Available;
  struct Case {
    const char* name;
    QSize size;
    QPoint at;
    QRect area;
    QPoint expected;
  } cases[] = {
      {"inside stays", {400, 200}, {100, 100}, kTwo[0].Available, {100, 100}},
      {"past the panel", {474, 182}, {1000, 650}, kTwo[0].Available, {892, 538}},
      {"left of the area", {400, 200}, {-30, 10}, kTwo[0].Available, {0, 10}},
      {"past the second monitor's right", {402, 430}, {2600, 800}, second, {2244, 494}},
      {"above the second monitor's top", {402, 430}, {1500, -300}, second, {1500, -100}},
      {"larger than the area keeps its corner inside", {1500, 900}, {300, 300}, kTwo[0].Available, {0, 0}},
      {"no area", {10, 10}, {-5, -5}, QRect(), {-5, -5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeepInside(c.size, c.at, c.area), c.expected);
  }
  // (1280 - 402) / 2 = 439 and (1024 - 430) / 2 = 297, offset by the monitor's origin.
  EXPECT_EQ(CentredIn({402, 430}, second), QPoint(1366 + 439, -100 + 297));
}

// Worked numbers: a design 690 high on a 576 area is cut to 576 and gains the 16-pixel vertical
// bar, giving width 1000 + 16 = 1016. A width of 1200 is cut to 1093 and the height becomes 500 +
// 16 = 516. When a bar pushes the other side past the area, as with 570 + 16 = 586 or 1085 + 16 =
// 1101, that side is cut as well.
TEST(ScreenFit, AWindowCutToTheFreeArea) {
  // The free area of a 1366 x 768 screen less its panel at 100 % and at 125 %;
  // 16-pixel scroll bars.
  const QSize full(1366, 720), scaled(1093, 576);
  struct Case {
    const char* name;
    QSize design, area, expected;
  } cases[] = {
      {"fits", {1000, 690}, full, {1000, 690}},
      {"exactly fits", {1093, 576}, scaled, {1093, 576}},
      {"too tall: cut, and wider by the vertical bar", {1000, 690}, scaled, {1016, 576}},
      {"too wide: cut, and taller by the horizontal bar", {1200, 500}, scaled, {1093, 516}},
      {"the horizontal bar makes it too tall", {1200, 570}, scaled, {1093, 576}},
      {"the vertical bar makes it too wide", {1085, 690}, scaled, {1093, 576}},
      {"larger both ways", {1500, 900}, scaled, {1093, 576}},
      {"no area", {1000, 690}, QSize(), {1000, 690}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FittedSize(c.design, c.area, 16), c.expected);
  }
}

// The point 500 pixels past the primary screen's bottom-right corner is on no screen; the test
// expects ScreenAt to resolve it to the primary screen.
TEST(ScreenFit, TheRunningApplicationsScreens) {
  const QScreen* s = QGuiApplication::primaryScreen();
  ASSERT_TRUE(s);
  EXPECT_EQ(AvailableAreaAt(s->geometry().center()), s->availableGeometry());
  EXPECT_EQ(ScreenAt(s->geometry().bottomRight() + QPoint(500, 500)).Geometry, s->geometry());
}

// A tip beside a field (300,100 80x20) on a 1366 x 720 area, clear of the
// values around it.
TEST(ScreenFit, ATipBesideAFieldCoversNoValue) {
  // Worked numbers with a 2-pixel gap: right of the field is 300 + 80 + 2 = 382, below is 100 + 20
  // + 2 = 122, above is 100 - 24 - 2 = 74, and left is 300 - 120 - 2 = 178. When every side is
  // covered, the tip goes to the right. On a 450-wide screen, 382 + 120 = 502 would not fit, so
  // the tip goes below.
  const QRect field(300, 100, 80, 20), area(0, 0, 1366, 720);
  const QSize tip(120, 24);
  const QRect right(390, 100, 100, 20), below(300, 125, 80, 20), above(300, 74, 80, 24);
  struct Case {
    const char* name;
    std::vector<QRect> values;
    QRect screen;
    QPoint expected;
  } cases[] = {
      {"nothing around: to the right", {field}, area, QPoint(382, 100)},
      {"a value to the right: below", {field, right}, area, QPoint(300, 122)},
      {"values right and below: above", {field, right, below}, area, QPoint(300, 74)},
      {"values on three sides: to the left", {field, right, below, above}, area, QPoint(178, 100)},
      {"covered everywhere: to the right", {QRect(0, 0, 1366, 720)}, area, QPoint(382, 100)},
      {"at the screen's right edge: below", {field}, QRect(0, 0, 450, 720), QPoint(300, 122)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceBeside(field, tip, c.values, c.screen), c.expected);
  }
}

}  // namespace
