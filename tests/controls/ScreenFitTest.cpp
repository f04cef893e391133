#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "controls/ScreenFit.h"

namespace {

// Two monitors side by side: a 1366 x 768 one with a 48-pixel panel at its
// bottom, and a 1280 x 1024 one to its right, a little higher.
const std::vector<TScreenArea> kTwo = {
    {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 720)},
    {QRect(1366, -100, 1280, 1024), QRect(1366, -100, 1280, 1024)},
};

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
  EXPECT_EQ(CentredIn({402, 430}, second), QPoint(1366 + 439, -100 + 297));
}

TEST(ScreenFit, TheRunningApplicationsScreens) {
  const QScreen* s = QGuiApplication::primaryScreen();
  ASSERT_TRUE(s);
  EXPECT_EQ(AvailableAreaAt(s->geometry().center()), s->availableGeometry());
  EXPECT_EQ(ScreenAt(s->geometry().bottomRight() + QPoint(500, 500)).Geometry, s->geometry());
}

}  // namespace
