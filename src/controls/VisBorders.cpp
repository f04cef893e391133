/*
 * Lays out eight border pictures around a panel, paints them over a solid face, and lets a
 * left-button drag move the panel's parent or window. BuildDefaultPieces or SetBorder fill
 * pieces_. Layout turns their sizes into rects_ through BorderPieceRects, sets matching contents
 * margins and asks for a paint, and resizeEvent reruns it on each resize. A mouse press uses
 * CanCarry and whether it hit a frame rectangle to decide whether to start carry_, which the later
 * move and release events drive.
 */
#include "controls/VisBorders.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlPaint.h"

// Corners keep their picture size, and edges stretch between them; e.g. a 100x50 panel with 2x2
// corners and a 1x2 top gives Top x 2, width 96, height 2, and Left y 2, height 46.
std::array<QRect, 8> BorderPieceRects(QSize panel, const std::array<QSize, 8>& pic) {
  const int w = panel.width(), h = panel.height();
  auto at = [&](TBorderPiece p) { return pic[static_cast<int>(p)]; };
  const QSize tl = at(TBorderPiece::TopLeft), tr = at(TBorderPiece::TopRight);
  const QSize bl = at(TBorderPiece::BottomLeft), br = at(TBorderPiece::BottomRight);
  std::array<QRect, 8> r;
  auto set = [&](TBorderPiece p, int x, int y, int width, int height) {
    r[static_cast<int>(p)] = QRect(x, y, width, height);
  };
  set(TBorderPiece::BottomLeft, 0, h - bl.height(), bl.width(), bl.height());
  set(TBorderPiece::BottomRight, w - br.width(), h - bl.height(), br.width(), br.height());
  const int bottomH = at(TBorderPiece::Bottom).height();
  set(TBorderPiece::Bottom, bl.width(), h - bottomH, w - bl.width() - br.width(), bottomH);
  set(TBorderPiece::TopLeft, 0, 0, tl.width(), tl.height());
  set(TBorderPiece::TopRight, w - tr.width(), 0, tr.width(), tr.height());
  const int topH = at(TBorderPiece::Top).height();
  set(TBorderPiece::Top, tl.width(), 0, w - tl.width() - tr.width(), topH);
  // Both sides take their height from the left-hand corners.
  const int sideH = h - tl.height() - bl.height();
  const int leftW = at(TBorderPiece::Left).width(), rightW = at(TBorderPiece::Right).width();
  set(TBorderPiece::Left, 0, tl.height(), leftW, sideH);
  set(TBorderPiece::Right, w - rightW, tr.height(), rightW, sideH);
  return r;
}

TCustomVisBorders::TCustomVisBorders(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
  BuildDefaultPieces();
}

void TCustomVisBorders::BuildDefaultPieces() {
  // A two-pixel frame: the outer line of every edge in ColorBorder1 at the
  // top and left, ColorBorder2 at the bottom and right, the inner lines the
  // other way round.
  const QRgb c1 = ToQColor(colorBorder1_).rgb(), c2 = ToQColor(colorBorder2_).rgb();
  // Pixels are listed row by row, so the list must hold w * h values.
  auto make = [](int w, int h, std::initializer_list<QRgb> pixels) {
    QImage img(w, h, QImage::Format_RGB32);
    auto it = pixels.begin();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, *it++);
    return img;
  };
  pieces_[Index(TBorderPiece::TopLeft)] = make(2, 2, {c1, c1, c1, c2});
  pieces_[Index(TBorderPiece::TopRight)] = make(2, 2, {c1, c2, c1, c2});
  pieces_[Index(TBorderPiece::BottomLeft)] = make(2, 2, {c1, c1, c2, c2});
  pieces_[Index(TBorderPiece::BottomRight)] = make(2, 2, {c1, c2, c2, c2});
  // Top and Bottom share one picture whose first row is c1: that row is outer for Top and inner
  // for Bottom, which gives the swapped colours described above; Left and Right share one the same
  // way.
  pieces_[Index(TBorderPiece::Top)] = pieces_[Index(TBorderPiece::Bottom)] = make(1, 2, {c1, c2});
  pieces_[Index(TBorderPiece::Left)] = pieces_[Index(TBorderPiece::Right)] = make(2, 1, {c1, c2});
  Layout();
}

void TCustomVisBorders::SetBorder(TBorderPiece piece, const QImage& image) {
  // copy() keeps later changes to the caller's image from reaching the panel.
  pieces_[Index(piece)] = image.copy();
  Layout();
}

void TCustomVisBorders::SetBackColor(TColor color) {
  backColor_ = color;
  Layout();
}

void TCustomVisBorders::SetColorBorder1(TColor color) {
  colorBorder1_ = color;
  // While borderless the colour is only stored, and it is used once borders return.
  if (!noBorders_) BuildDefaultPieces();
}

void TCustomVisBorders::SetColorBorder2(TColor color) {
  colorBorder2_ = color;
  if (!noBorders_) BuildDefaultPieces();
}

void TCustomVisBorders::SetNoBorders(bool none) {
  if (none == noBorders_) return;
  noBorders_ = none;
  if (none) {
    // Null pictures count as size 0 in Layout, so every rectangle and margin becomes zero.
    for (QImage& p : pieces_) p = QImage();
    Layout();
  } else {
    BuildDefaultPieces();
  }
}

void TCustomVisBorders::Layout() {
  std::array<QSize, 8> sizes;
  for (int i = 0; i < 8; ++i) sizes[i] = pieces_[i].isNull() ? QSize(0, 0) : pieces_[i].size();
  rects_ = BorderPieceRects(size(), sizes);
  // Aligned children (a layout) keep inside the frame.
  setContentsMargins(sizes[Index(TBorderPiece::Left)].width(), sizes[Index(TBorderPiece::Top)].height(),
                     sizes[Index(TBorderPiece::Right)].width(), sizes[Index(TBorderPiece::Bottom)].height());
  update();
}

void TCustomVisBorders::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
}

void TCustomVisBorders::paintEvent(QPaintEvent*) {
  {
    QPainter p(this);
    // A panel under two pixels high keeps its face unfilled.
    if (height() >= 2) p.fillRect(rect(), ToQColor(backColor_));
    // Empty rectangles occur when the panel is smaller than the pictures and are skipped.
    for (int i = 0; i < 8; ++i)
      if (!pieces_[i].isNull() && !rects_[i].isEmpty()) p.drawImage(rects_[i], pieces_[i]);
  }
  // Emitted after the painter's scope closes, so slots run with no painter open on the panel.
  emit OnShow();
}

bool TCustomVisBorders::OnFrame(QPoint p) const {
  for (const QRect& r : rects_)
    if (r.contains(p)) return true;
  return false;
}

void TCustomVisBorders::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  // A press on the frame carries unless ccNo; a press on the face carries only with ccYes.
  const bool carry = OnFrame(e->position().toPoint()) ? canCarry_ != ccNo : canCarry_ == ccYes;
  // The parent is looked up now: the panel may have moved to another since.
  // A panel scrolled in a window is that window's body and carries it.
  QWidget* target = parentWidget() ? parentWidget() : window();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target->parentWidget()); area && area->viewport() == target)
    target = window();
  if (carry) carry_.Start(target, e->globalPosition().toPoint());
}

void TCustomVisBorders::mouseMoveEvent(QMouseEvent* e) {
  // Forwarded whether or not a drag started; OnMouseMove fires for every move.
  carry_.Move(e->globalPosition().toPoint());
  emit OnMouseMove(e);
}

void TCustomVisBorders::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  // Ends any drag before listeners of OnMouseUp run.
  carry_.Stop();
  emit OnMouseUp(e);
}
