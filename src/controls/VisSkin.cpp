/*
 * Paints each skin picture with QPainter onto a transparent premultiplied ARGB image, so nothing
 * is loaded from files. Blank makes the canvas, Bevel draws the two-pixel frame and Face fills the
 * face under that frame. The public functions build on these, adding a caption, an arrow triangle
 * or grip lines, and return each image by value. The colours are shared constants, so every
 * control drawn here matches.
 */
#include "controls/VisSkin.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

const QColor kFace(0, 0, 0);
const QColor kFaceLit(0x20, 0x20, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kOlive(0x80, 0x80, 0x00);

QImage Blank(QSize size) {
  // Expanded to at least 1×1, so a zero or negative size still gives a non-null image that a
  // QPainter can open.
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A two-pixel bevel: raised (light outer top-left) or sunken (the reverse).
void Bevel(QPainter& p, const QRect& r, bool sunken, bool lit) {
  const QColor light = lit ? kYellow : kOlive.lighter(130);
  const QColor dark = lit ? kOlive : kOlive.darker(160);
  const QColor tl = sunken ? dark : light, br = sunken ? light : dark;
  // The size test skips the inner ring on images two pixels or less across: a 2×2 image gets only
  // the outer ring.
  for (int i = 0; i < 2 && r.width() > 2 * i && r.height() > 2 * i; ++i) {
    const QRect q = r.adjusted(i, i, -i, -i);
    p.setPen(tl);
    p.drawLine(q.topLeft(), q.topRight());
    p.drawLine(q.topLeft(), q.bottomLeft());
    p.setPen(br);
    p.drawLine(q.bottomLeft(), q.bottomRight());
    p.drawLine(q.topRight(), q.bottomRight());
  }
}

void Face(QPainter& p, const QRect& r, bool pressed, bool lit) {
  p.fillRect(r, pressed ? kOlive : (lit ? kFaceLit : kFace));
  Bevel(p, r, pressed, lit);
}

}  // namespace

std::array<QImage, 4> SkinButtonImages(QSize size, const QString& caption, const QFont& font) {
  std::array<QImage, 4> images;
  // unselected, selected, pressed, selected while latched
  const bool pressed[4] = {false, false, true, true};
  const bool lit[4] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    images[i] = Blank(size);
    QPainter p(&images[i]);
    const QRect r = images[i].rect();
    Face(p, r, pressed[i], lit[i]);
    p.setFont(font);
    // The pressed face is olive, so its caption takes the black face colour; unpressed captions
    // are yellow, and a little darker when not lit.
    p.setPen(pressed[i] ? kFace : (lit[i] ? kYellow : kYellow.darker(115)));
    // A one-pixel shift right and down on the pressed picture makes the caption look pushed in
    // along with the sunken bevel.
    p.drawText(r.translated(pressed[i] ? QPoint(1, 1) : QPoint()),
               Qt::AlignCenter | Qt::TextShowMnemonic, caption);
  }
  return images;
}

QImage SkinArrowButton(QSize size, TSkinArrow arrow, bool pressed, bool selected) {
  QImage img = Blank(size);
  QPainter p(&img);
  const QRect r = img.rect();
  Face(p, r, pressed, selected);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(r).center() + (pressed ? QPointF(1, 1) : QPointF());
  // The arrow scales with the shorter side but never drops below 2. For 16×16, s is 4 and a Down
  // arrow runs from (4,6) to (12,6) with its tip at (8,11), around the centre (8,8).
  const qreal s = std::max(2.0, std::min(r.width(), r.height()) / 4.0);
  QPolygonF tri;
  switch (arrow) {
    case TSkinArrow::Up: tri << c + QPointF(-s, s / 2) << c + QPointF(s, s / 2) << c + QPointF(0, -s / 2 - 1); break;
    case TSkinArrow::Down: tri << c + QPointF(-s, -s / 2) << c + QPointF(s, -s / 2) << c + QPointF(0, s / 2 + 1); break;
    case TSkinArrow::Left: tri << c + QPointF(s / 2, -s) << c + QPointF(s / 2, s) << c + QPointF(-s / 2 - 1, 0); break;
    case TSkinArrow::Right: tri << c + QPointF(-s / 2, -s) << c + QPointF(-s / 2, s) << c + QPointF(s / 2 + 1, 0); break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(pressed ? kFace : kYellow);
  p.drawPolygon(tri);
  return img;
}

QImage SkinTrack(int thickness, bool horizontal) {
  // A thickness of 0 leaves a single transparent pixel, because the loop then draws nothing.
  QImage img = Blank(horizontal ? QSize(1, thickness) : QSize(thickness, 1));
  for (int i = 0; i < thickness; ++i) {
    // A dark groove with an olive rail at either side.
    const QColor c = (i == 0 || i == thickness - 1) ? kOlive : QColor(0x10, 0x10, 0x00);
    if (horizontal)
      img.setPixelColor(0, i, c);
    else
      img.setPixelColor(i, 0, c);
  }
  return img;
}

QImage SkinCarrier(int thickness, int length, bool horizontal) {
  QImage img = Blank(horizontal ? QSize(length, thickness) : QSize(thickness, length));
  QPainter p(&img);
  const QRect r = img.rect();
  p.fillRect(r, kOlive);
  Bevel(p, r, false, true);
  // Three grip lines across the middle.
  p.setPen(kFace);
  const QPoint c = r.center();
  // Lines at offsets -2, 0 and 2 from the centre, each inset four pixels from the carrier's long
  // edges.
  for (int d = -2; d <= 2; d += 2) {
    if (horizontal)
      p.drawLine(c.x() + d, r.top() + 4, c.x() + d, r.bottom() - 4);
    else
      p.drawLine(r.left() + 4, c.y() + d, r.right() - 4, c.y() + d);
  }
  return img;
}
