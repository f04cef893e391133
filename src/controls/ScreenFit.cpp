/*
 * Finds the screen under or nearest a point, moves and sizes windows into that screen's free area,
 * and wraps panels in frameless scroll areas. ScreenFor ranks screens by squared distance to their
 * rectangles. OpeningArea feeds it the window's own place, its parent's centre or the pointer.
 * FittedSize trims a design size to that area with room for scroll bars, and KeepInside or
 * PlaceBeside shift a top-left corner so the window lies within it.
 */
#include "controls/ScreenFit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

// The squared distance from p to the nearest point of r (0 inside).
long long DistanceSquared(QPoint p, const QRect& r) {
  // Zero on an axis where p lies between the edges; QRect::right() is left + width - 1, so a point
  // on that column counts as inside.
  const long long dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const long long dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return dx * dx + dy * dy;
}

}  // namespace

TScreenArea ScreenFor(QPoint p, const std::vector<TScreenArea>& screens) {
  const TScreenArea* best = nullptr;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const TScreenArea& s : screens) {
    const long long d = DistanceSquared(p, s.Geometry);
    // Strict less keeps the earlier screen on a tie, so a point inside two overlapping screens
    // takes the first listed.
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  // No screens at all: both rectangles are default, empty QRects.
  if (!best) return {};
  return {best->Geometry, best->Available.isEmpty() ? best->Geometry : best->Available};
}

TScreenArea ScreenAt(QPoint globalPos) {
  std::vector<TScreenArea> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.push_back({s->geometry(), s->availableGeometry()});
  return ScreenFor(globalPos, screens);
}

QRect AvailableAreaAt(QPoint globalPos) { return ScreenAt(globalPos).Available; }

QPoint KeepInside(QSize size, QPoint topLeft, const QRect& area) {
  if (area.isEmpty()) return topLeft;
  QPoint p = topLeft;
  // Min first, max last, so a window wider than the area keeps its left edge at area.left(); e.g.
  // area 0..1919, width 2000, x 100: min gives -80, max gives 0.
  p.setX(std::min(p.x(), area.left() + area.width() - size.width()));
  p.setY(std::min(p.y(), area.top() + area.height() - size.height()));
  p.setX(std::max(p.x(), area.left()));
  p.setY(std::max(p.y(), area.top()));
  return p;
}

QPoint PlaceBeside(const QRect& anchor, QSize size, const std::vector<QRect>& keepClear,
                   const QRect& area) {
  constexpr int kGap = 2;
  const QPoint places[] = {
      {anchor.right() + 1 + kGap, anchor.top()},
      {anchor.left(), anchor.bottom() + 1 + kGap},
      {anchor.left(), anchor.top() - kGap - size.height()},
      {anchor.left() - kGap - size.width(), anchor.top()},
  };
  for (const QPoint& place : places) {
    // Each candidate is tested where KeepInside would actually put it, not at its raw place.
    const QRect shown(KeepInside(size, place, area), size);
    const bool covers = std::any_of(keepClear.begin(), keepClear.end(),
                                    [&shown](const QRect& r) { return shown.intersects(r); });
    if (!covers) return shown.topLeft();
  }
  // Every place covers a kept-clear rectangle, so the right-hand place is used, moved inside the
  // area.
  return KeepInside(size, places[0], area);
}

QPoint CentredIn(QSize size, const QRect& area) {
  // Integer halving puts an odd leftover pixel to the right or below; a window larger than the
  // area gets a corner above or left of it.
  return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2};
}

QSize FittedSize(QSize design, QSize area, int scrollBar) {
  if (area.isEmpty()) return design;
  // Each bar takes room from the other side: twice settles both.
  bool tall = false, wide = false;
  // E.g. design 400x300, area 390x600, bar 16: pass one finds tall false, wide true; pass two
  // finds 316 <= 600, still not tall; result 400x316 bounded to 390x316.
  for (int i = 0; i < 2; ++i) {
    tall = design.height() + (wide ? scrollBar : 0) > area.height();
    wide = design.width() + (tall ? scrollBar : 0) > area.width();
  }
  return QSize(design.width() + (tall ? scrollBar : 0), design.height() + (wide ? scrollBar : 0)).boundedTo(area);
}

namespace {

// What a window manager's frame adds to a window, at most: its sides and its
// title bar with the bottom edge.
constexpr QSize kFrameAllowance(16, 32);

int ScrollBarExtent(const QWidget& w) { return w.style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

class TScrollingPanel : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    // The whole panel in sight, as the window would open without the area.
    return widget() ? widget()->minimumSizeHint() : QScrollArea::sizeHint();
  }
};

QScrollArea* Frameless(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);
  return area;
}

}  // namespace

QRect OpeningArea(const QWidget& window) {
  // window() climbs to the parent's top-level, whose frame centre is used.
  const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  const QPoint anchor = window.testAttribute(Qt::WA_Moved) ? window.frameGeometry().center()
                        : parent                           ? parent->frameGeometry().center()
                                                           : QCursor::pos();
  return AvailableAreaAt(anchor);
}

void FitOnScreen(QWidget& window, QSize design) {
  const QRect area = OpeningArea(window);
  const QSize size = FittedSize(design, area.size(), ScrollBarExtent(window));
  window.setFixedSize(size);
  // A window never moved is not repositioned here.
  if (window.testAttribute(Qt::WA_Moved)) window.move(KeepInside(size, window.pos(), area));
}

void OpenWithin(QWidget& window) {
  // Shrinks the room by 16x32 so the frame added by the window manager still fits.
  const QSize room = OpeningArea(window).size() - kFrameAllowance;
  window.resize(FittedSize(window.sizeHint(), room, ScrollBarExtent(window)));
}

QScrollArea* ScrollingBody(QWidget* holder, QWidget* body) {
  auto* area = Frameless(new QScrollArea(holder));
  // The body keeps its own size; the bars appear when the area is smaller.
  area->setWidgetResizable(false);
  area->setWidget(body);
  return area;
}

QScrollArea* ScrollingPanel(QWidget* content, QWidget* parent) {
  auto* area = Frameless(new TScrollingPanel(parent));
  // Content stretches to the viewport, and scrolls only below its minimum size.
  area->setWidgetResizable(true);
  area->setWidget(content);
  return area;
}
