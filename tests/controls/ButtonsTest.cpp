// Latching of both group buttons (the bitmap button and the scheme button)
// as one table, and the scheme button's face.
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "controls/ControlPaint.h"
#include "controls/QORButton.h"
#include "controls/VisBtn.h"

namespace {

// A parent with two buttons A and B sharing a group index.
template <class Button>
struct Pair {
  // Both buttons get the same group index and all-up setting. The parent is shown and exposed
  // before any test input, so that synthesised mouse events reach a mapped window. Only A's
  // OnClick is counted.
  Pair(int group, bool allowAllUp) {
    for (Button* b : {&a, &b}) {
      b->setParent(&parent);
      b->resize(60, 24);
      b->SetGroupIndex(group);
      b->SetAllowAllUp(allowAllUp);
    }
    // A occupies x 0..59 and B occupies x 120..179, so the two 60-wide buttons do not overlap.
    b.move(120, 0);
    parent.resize(240, 40);
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QObject::connect(&a, &Button::OnClick, [this] { ++clicksA; });
  }
  QWidget parent;
  Button a, b;
  int clicksA = 0;
};

// One table row: the steps are played in order on a fresh pair, then both down states and A's
// click count are checked.
struct LatchCase {
  const char* name;
  int group;
  bool allowAllUp;
  const char* steps;  // a/b: click A/B; o: A pressed, released outside; x: A clicked while disabled
  bool downA, downB;
  int clicksA;
};

// Group 0 is the no-group case, where the button pops back up after a click. Example "aab" with
// all-up allowed: the first a latches A, the second a releases it, and b latches B, giving two
// clicks on A.
const LatchCase kLatchCases[] = {
    {"push button never stays down", 0, false, "a", false, false, 1},
    {"a click latches", 1, false, "a", true, false, 1},
    {"latching one releases the other", 1, false, "ab", false, true, 1},
    {"the latched one stays down", 1, false, "aa", true, false, 2},
    {"all up allowed releases it", 1, true, "aa", false, false, 2},
    {"all up allowed, then the other", 1, true, "aab", false, true, 2},
    {"release outside is no click", 1, false, "o", false, false, 0},
    {"disabled ignores the mouse", 1, false, "x", false, false, 0},
};

template <class Button>
class Latching : public testing::Test {};
using ButtonTypes = testing::Types<TVisBtn, TQorBtn>;
// Every typed test below runs once for TVisBtn and once for TQorBtn.
TYPED_TEST_SUITE(Latching, ButtonTypes);

TYPED_TEST(Latching, FollowsTheGroupRules) {
  for (const LatchCase& c : kLatchCases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case, so no down state carries over between rows.
    Pair<TypeParam> p(c.group, c.allowAllUp);
    for (const char* s = c.steps; *s; ++s) {
      // The point (10,10) lies inside both 60x24 buttons.
      const QPoint in(10, 10);
      switch (*s) {
        case 'a': QTest::mouseClick(&p.a, Qt::LeftButton, {}, in); break;
        case 'b': QTest::mouseClick(&p.b, Qt::LeftButton, {}, in); break;
        case 'o':
          QTest::mousePress(&p.a, Qt::LeftButton, {}, in);
          // y=200 is below the 24-high button and the 40-high parent, so the release happens
          // outside; the table expects no click.
          QTest::mouseMove(&p.a, {10, 200});
          QTest::mouseRelease(&p.a, Qt::LeftButton, {}, {10, 200});
          break;
        case 'x':
          p.a.setEnabled(false);
          QTest::mouseClick(&p.a, Qt::LeftButton, {}, in);
          break;
      }
    }
    EXPECT_EQ(p.a.Down(), c.downA);
    EXPECT_EQ(p.b.Down(), c.downB);
    EXPECT_EQ(p.clicksA, c.clicksA);
  }
}

// The button has no parent and the default group index, and SetDown(true) must leave it up.
TYPED_TEST(Latching, DownIsIgnoredOutsideAGroup) {
  TypeParam b;
  b.SetDown(true);
  EXPECT_FALSE(b.Down());
}

// Checks four things: the caption is taken from the action, checking the action latches the
// button, a group change unchecks the action, and disabling the action disables the button. A
// plain, non-checkable action is triggered once by Click.
TEST(QorBtn, LinkedActionFollowsAndIsFollowed) {
  QWidget parent;
  TQorBtn a(&parent), b(&parent);
  QAction action("&Сохранить");
  action.setCheckable(true);
  a.SetGroupIndex(3);
  b.SetGroupIndex(3);
  a.SetAction(&action);
  EXPECT_EQ(a.Caption(), "&Сохранить");
  action.setChecked(true);
  EXPECT_TRUE(a.Down());
  b.SetDown(true);  // the group releases a, and a its action
  EXPECT_FALSE(a.Down());
  EXPECT_FALSE(action.isChecked());
  action.setEnabled(false);
  EXPECT_FALSE(a.isEnabled());

  QAction plain("Выход");
  int triggered = 0;
  QObject::connect(&plain, &QAction::triggered, [&] { ++triggered; });
  b.SetAction(&plain);
  b.Click();
  EXPECT_EQ(triggered, 1);
}

// ------------------------------------------------------------------ face

QColor Pixel(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// The face shades from LightColor at the top-left pixel to DarkColor at the bottom-right, with the
// base green 0x008000 in the middle.
TEST(QorBtn, FaceShadesFromTheEdgesToTheBaseColour) {
  TQorBtn b;
  b.resize(200, 40);
  const QImage img = b.grab().toImage();
  const TButtonScheme& s = b.ButtonColors().Scheme();
  EXPECT_EQ(Pixel(img, 0, 0), ToQColor(s.LightColor));
  EXPECT_EQ(Pixel(img, 199, 39), ToQColor(s.DarkColor));
  EXPECT_EQ(Pixel(img, 100, 20), ToQColor(0x008000));
}

// FaceRadius(3,3) is 0, as the colour tests show, so every pixel of a 3x3 face is the base colour.
TEST(QorBtn, RadiusZeroPaintsAFlatFace) {
  TQorBtn b;
  b.resize(3, 3);
  const QImage img = b.grab().toImage();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(img, x, y), ToQColor(0x008000)) << x << "," << y;
}

// Grey means equal red, green and blue; this is checked at both corners and the centre.
TEST(QorBtn, DisabledFaceIsGrey) {
  TQorBtn b;
  b.resize(60, 24);
  b.setEnabled(false);
  const QImage img = b.grab().toImage();
  for (QPoint p : {QPoint(0, 0), QPoint(30, 12), QPoint(59, 23)}) {
    const QColor c = Pixel(img, p.x(), p.y());
    EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << p.x() << "," << p.y();
  }
}

// The parent and a group are needed, or SetDown would not keep the button down.
TEST(QorBtn, LatchedButtonPaintsHighlightedWhenAsked) {
  QWidget parent;
  TQorBtn b(&parent);
  b.resize(60, 24);
  b.SetGroupIndex(2);
  b.SetDown(true);
  b.SetHighlightWhenDown(true);
  const QImage img = b.grab().toImage();
  EXPECT_EQ(Pixel(img, 30, 12), ToQColor(b.ButtonColors().HLColor()));
}

// Antialiasing is off so the edge pixels carry exact colours. The outer glow ring is step 3 of 4
// from TextHL towards HLColor. The search sets the alpha byte on both sides, so only RGB is
// compared.
TEST(QorBtn, HighlightedCaptionGlowsFromTextHLTowardsHLColor) {
  TQorBtn b;
  b.resize(120, 40);
  QFont f = b.font();
  f.setPixelSize(16);
  f.setStyleStrategy(QFont::NoAntialias);
  b.setFont(f);
  b.SetCaption("MM");
  b.SetHighlighted(true);
  const TButtonScheme& s = b.ButtonColors().Scheme();
  const QRgb outerRing = ToQColor(MixColor(3, s.TextHL, s.HLColor, 4)).rgb();
  const QImage img = b.grab().toImage();
  bool seen = false;
  for (int y = 0; y < img.height() && !seen; ++y)
    for (int x = 0; x < img.width() && !seen; ++x) seen = (img.pixel(x, y) | 0xFF000000) == (outerRing | 0xFF000000);
  EXPECT_TRUE(seen);
}

// Centred case: glyph, spacing and text take 16+4+40=60, so they start at (100-60)/2=20 and the
// text at 20+16+4=40; vertically (30-16)/2=7 and (30-14)/2=8. With margin 5 and the glyph on the
// right, the glyph is at 100-5-16=79 and the text at 79-4-40=35.
TEST(GlyphLayout, CentredOrAtTheMargin) {
  // Glyph 16 x 16 and text 40 x 14 in 100 x 30, spacing 4.
  TGlyphLayout l = CalcGlyphLayout({100, 30}, {16, 16}, {40, 14}, blGlyphLeft, -1, 4);
  EXPECT_EQ(l.glyph, QRect(20, 7, 16, 16));
  EXPECT_EQ(l.text, QRect(40, 8, 40, 14));
  l = CalcGlyphLayout({100, 30}, {16, 16}, {40, 14}, blGlyphRight, 5, 4);
  EXPECT_EQ(l.glyph.x(), 79);
  EXPECT_EQ(l.text.x(), 35);
  l = CalcGlyphLayout({100, 30}, {0, 0}, {40, 14}, blGlyphLeft, -1, 4);
  EXPECT_EQ(l.text.x(), 30) << "no glyph: the text alone is centred";
}

}  // namespace
