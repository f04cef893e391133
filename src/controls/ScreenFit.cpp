#include "controls/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace {

// The squared distance from p to the nearest point of r (0 inside).
long long DistanceSquared(QPoint p, const QRect& r) {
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
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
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
  p.setX(std::min(p.x(), area.left() + area.width() - size.width()));
  p.setY(std::min(p.y(), area.top() + area.height() - size.height()));
  p.setX(std::max(p.x(), area.left()));
  p.setY(std::max(p.y(), area.top()));
  return p;
}

QPoint CentredIn(QSize size, const QRect& area) {
  return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2};
}
