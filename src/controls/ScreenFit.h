// Keeping a pop-up window on a screen: the area a window may take on the
// screen under a point (the screen less its panels), and a window's place
// moved into such an area. Several monitors each have their own origin; a
// place is never reckoned from the first monitor's corner. A window laid out
// at a fixed size is cut to such an area and scrolls its body.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QScrollArea;
class QWidget;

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
// The top-left corner for a small window of size (a tip) beside anchor, a
// control: to its right, else below it, above it or to its left, the first
// place that, kept inside area, covers none of keepClear (the values of the
// fields around, the control's own included); to its right when every place
// covers one.
QPoint PlaceBeside(const QRect& anchor, QSize size, const std::vector<QRect>& keepClear,
                   const QRect& area);
// The top-left corner that centres a window of size in area.
QPoint CentredIn(QSize size, const QRect& area);

// The size of a window laid out at design on a free area of size area: the
// design size when it fits; otherwise cut to the area, with room for the
// scroll bar (scrollBar wide) that each cut side then needs, as far as the
// area has it. An empty area leaves the design size.
QSize FittedSize(QSize design, QSize area, int scrollBar);

// The free area of the screen a window opens on: the screen of its own place
// once it has one (the user carried it), else of its parent, else of the
// pointer.
QRect OpeningArea(const QWidget& window);

// Sizes a window laid out at design (a borderless one) for OpeningArea, before
// it is shown (FittedSize); a window placed before is moved inside the area,
// one never placed is left for its dialog to centre.
void FitOnScreen(QWidget& window, QSize design);

// Sizes a framed window to what its layout asks for, cut to OpeningArea less
// what a window manager's frame takes (FittedSize), before it is shown.
void OpenWithin(QWidget& window);

// A frameless scroll area of holder with body, a panel laid out at a fixed
// size, in it: its bars show only when the area is smaller than the panel.
// It takes no focus of its own, so the Tab order stays the panel's.
QScrollArea* ScrollingBody(QWidget* holder, QWidget* body);

// A frameless scroll area around content, a panel laid out by its layout, for
// a form that cannot shrink: it asks for the size the whole panel needs, takes
// less when the window has less room, and then scrolls. No focus of its own.
QScrollArea* ScrollingPanel(QWidget* content, QWidget* parent = nullptr);
