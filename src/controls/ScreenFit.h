// Keeping a pop-up window on a screen: the area a window may take on the
// screen under a point (the screen less its panels), and a window's place
// moved into such an area. Several monitors each have their own origin; a
// place is never reckoned from the first monitor's corner.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// One screen: its whole rectangle and the part panels leave free.
struct TScreenArea {
  QRect Geometry;
  QRect Available;
};

// The screen whose rectangle holds p; for a point on no screen, the screen
// nearest to it. Both rectangles empty without screens; a screen that tells
// no free part is free as a whole.
TScreenArea ScreenFor(QPoint p, const std::vector<TScreenArea>& screens);
// The same over the screens of the running application.
TScreenArea ScreenAt(QPoint globalPos);
// The free area of the screen under a point.
QRect AvailableAreaAt(QPoint globalPos);

// The top-left corner for a window of size wanted at topLeft, moved as
// little as needs be to lie inside area; a window larger than the area keeps
// its top-left corner inside. An empty area leaves topLeft as it is.
QPoint KeepInside(QSize size, QPoint topLeft, const QRect& area);
// The top-left corner that centres a window of size in area.
QPoint CentredIn(QSize size, const QRect& area);
