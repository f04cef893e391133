// Framed panels, the embossed label and carrying a window by either.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "PlainLabel.h"

#include "controls/QORBorders.h"
#include "controls/QORLabel.h"
#include "controls/ScreenFit.h"
#include "controls/VisBorders.h"

namespace {

// Wraps a pixel in a QColor; that constructor drops the alpha byte, so the comparisons below look
// only at red, green and blue.
QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// The pixel positions assume a 100 x 100 panel, so 99 is its last row and column. Top and left
// show yellow outside and olive inside; bottom and right are the reverse. At the top-right corner
// the olive outer line of the right edge wins over the top's yellow. SetBackColor(0x000000) fills
// the face black.
TEST(VisBorders, DefaultFrameIsTwoLinesOfTheBorderColours) {
  TVisBorders panel;
  panel.SetBackColor(0x000000);
  const QImage img = panel.grab().toImage();
  const QColor yellow(255, 255, 0), olive(128, 128, 0), black(0, 0, 0);
  EXPECT_EQ(At(img, 50, 0), yellow);   // top outer
  EXPECT_EQ(At(img, 50, 1), olive);    // top inner
  EXPECT_EQ(At(img, 0, 50), yellow);   // left outer
  EXPECT_EQ(At(img, 1, 50), olive);
  EXPECT_EQ(At(img, 50, 98), yellow);  // bottom inner
  EXPECT_EQ(At(img, 50, 99), olive);   // bottom outer
  EXPECT_EQ(At(img, 98, 50), yellow);
  EXPECT_EQ(At(img, 99, 50), olive);
  EXPECT_EQ(At(img, 99, 0), olive);    // top-right corner
  EXPECT_EQ(At(img, 50, 50), black);
}

// The 6 x 6 top picture makes the top margin 6. SetColorBorder1 then puts back a 1 x 2 colour
// piece, and every margin becomes 2. After SetNoBorders the child fills the whole 80 x 60 area
// from (0,0).
TEST(VisBorders, BorderColourReplacesGivenPiecesAndNoBordersFreesTheEdges) {
  TQORBorders panel;
  QImage thick(6, 6, QImage::Format_RGB32);
  thick.fill(Qt::red);
  panel.SetBorder(TBorderPiece::Top, thick);
  EXPECT_EQ(panel.contentsMargins().top(), 6);
  panel.SetColorBorder1(0x0000FF);
  EXPECT_EQ(panel.BorderTop().size(), QSize(1, 2));
  EXPECT_EQ(panel.contentsMargins(), QMargins(2, 2, 2, 2));

  QWidget* child = new QWidget;
  auto* layout = new QHBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  panel.SetNoBorders(true);
  panel.resize(80, 60);
  layout->activate();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 80, 60));
}

// Corners keep their 2 x 2 pictures and Top gives its own height. Top runs from x = 2 over 100 - 2
// - 2 = 96 pixels and is 5 high. BottomRight sits at (100 - 2, 50 - 2). Left spans 50 - 2 - 2 =
// 46, set by the corner heights rather than Top's 5.
TEST(VisBorders, PieceRectsFollowTheirPictures) {
  std::array<QSize, 8> sizes;
  sizes.fill(QSize(2, 2));
  sizes[static_cast<int>(TBorderPiece::Top)] = QSize(1, 5);
  const auto r = BorderPieceRects({100, 50}, sizes);
  EXPECT_EQ(r[static_cast<int>(TBorderPiece::Top)], QRect(2, 0, 96, 5));
  EXPECT_EQ(r[static_cast<int>(TBorderPiece::BottomRight)], QRect(98, 48, 2, 2));
  EXPECT_EQ(r[static_cast<int>(TBorderPiece::Left)], QRect(0, 2, 2, 46));
}

// Each grab paints the panel once, and OnShow is expected once per paint, so two grabs count 2.
TEST(VisBorders, ShowFiresOnEveryPaint) {
  TVisBorders panel;
  int shows = 0;
  QObject::connect(&panel, &TVisBorders::OnShow, [&] { ++shows; });
  (void)panel.grab();
  (void)panel.grab();
  EXPECT_EQ(shows, 2);
}

// A top-level window with a framed panel over its client area and a label.
struct Dialog {
  // The window is shown and waited for until exposed, because the drags below compare real window
  // positions. The panel covers the whole 200 x 120 client area, and the label sits inside the
  // panel.
  Dialog() {
    window.resize(200, 120);
    panel = new TVisBorders(&window);
    panel->resize(200, 120);
    label = new TQORLabel(panel);
    label->setText("Заголовок");
    label->setGeometry(20, 20, 100, 20);
    window.move(300, 300);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Press, move and release are in the coordinates of the widget `on`. The result is how far the
  // top-level window moved, so (0,0) means nothing was carried.
  QPoint Drag(QWidget* on, QPoint from, QPoint by) {
    const QPoint before = window.pos();
    QTest::mousePress(on, Qt::LeftButton, {}, from);
    QTest::mouseMove(on, from + by);
    QTest::mouseRelease(on, Qt::LeftButton, {}, from + by);
    return window.pos() - before;
  }
  QWidget window;
  TVisBorders* panel;
  TQORLabel* label;
};

// frameMoves is the expected result of a drag started on the frame, and faceMoves of one started
// on the face.
struct CarryCase {
  TCanCarry carry;
  bool frameMoves, faceMoves;
};

// (100,1) lies on the 2-pixel top frame, and (100,80) lies on the face. ccNo moves neither,
// ccBordersOnly moves only from the frame, and ccYes moves from both. The window moves by exactly
// the drag.
TEST(Carrying, PanelCarriesItsParentFromWhatCanCarryAllows) {
  const CarryCase cases[] = {
      {ccNo, false, false},
      {ccBordersOnly, true, false},
      {ccYes, true, true},
  };
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.carry));
    Dialog d;
    d.panel->SetCanCarry(c.carry);
    EXPECT_EQ(d.Drag(d.panel, {100, 1}, {7, 5}), c.frameMoves ? QPoint(7, 5) : QPoint());
    EXPECT_EQ(d.Drag(d.panel, {100, 80}, {-4, 9}), c.faceMoves ? QPoint(-4, 9) : QPoint());
  }
}

// The 150 x 100 scroll area is smaller than the 200 x 120 panel. A drag on the panel must still
// move the window, and must not move the panel within its scroll area.
TEST(Carrying, APanelScrolledInItsWindowCarriesTheWindow) {
  Dialog d;
  QScrollArea* body = ScrollingBody(&d.window, d.panel);
  body->setGeometry(0, 0, 150, 100);  // smaller than the panel: it scrolls
  body->show();
  d.panel->SetCanCarry(ccYes);
  EXPECT_EQ(d.Drag(d.panel, {100, 50}, {7, 5}), QPoint(7, 5));
  EXPECT_EQ(d.panel->pos(), QPoint(0, 0));
}

// The label carries the window it sits in when the drag starts, not the window it had when
// SetCanCarry was called.
TEST(Carrying, LabelCarriesTheWindowItIsInAtTheDrag) {
  Dialog first;
  first.label->SetCanCarry(true);
  EXPECT_EQ(first.Drag(first.label, {5, 5}, {10, 3}), QPoint(10, 3));

  // Moved to another window after CanCarry was set: that window moves, and
  // the first, destroyed here, is never touched.
  auto second = std::make_unique<Dialog>();
  first.label->setParent(second->panel);
  first.label->show();
  const QPoint secondBefore = second->window.pos();
  // The first window stays put while the second moves by the full (6, 6).
  EXPECT_EQ(first.Drag(first.label, {5, 5}, {6, 6}), QPoint());
  EXPECT_EQ(second->window.pos() - secondBefore, QPoint(6, 6));

  // An unparented label is its own top-level window, so any carry would show in its pos().
  TQORLabel still;
  still.setText("x");
  still.show();
  const QPoint pos = still.pos();
  QTest::mousePress(&still, Qt::LeftButton, {}, {2, 2});
  QTest::mouseMove(&still, {30, 30});
  QTest::mouseRelease(&still, Qt::LeftButton, {}, {30, 30});
  EXPECT_EQ(still.pos(), pos) << "without CanCarry a drag does nothing";
}

// The setters take colours with red in the lowest byte: SetColorShadow(0x0000FF) shows up as QRgb
// 0xFF0000. With clNoEffect on both, only the palette's white and black are left.
TEST(QORLabel, OutlinesAreDrawnUnlessTheirColourIsOne) {
  TQORLabel label;
  MakePlainLabel(label, "H", {50, 40});
  auto colours = [&] {
    const QImage img = label.grab().toImage();
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y) & 0xFFFFFF);
    return seen;
  };
  label.SetColorShadow(0x0000FF);     // red above-left
  label.SetColorHighLight(0x00FF00);  // green below-right
  QSet<QRgb> both = colours();
  EXPECT_TRUE(both.contains(0xFF0000));
  EXPECT_TRUE(both.contains(0x00FF00));
  label.SetColorShadow(clNoEffect);
  label.SetColorHighLight(clNoEffect);
  QSet<QRgb> plain = colours();
  EXPECT_EQ(plain, (QSet<QRgb>{0xFFFFFF, 0x000000}));
}

}  // namespace
