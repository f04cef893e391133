/*
 * Paints a label caption with an offset highlight and shadow beneath the caption itself. While
 * CanCarry is set, it hands left-button drags to a TWindowCarry that moves the label's window. The
 * press starts the carry and every move and release is forwarded to it. NewCarryingTitle builds
 * such a label, set up as the title strip of a frameless window.
 */
#include "controls/QORLabel.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlPaint.h"

TQORLabel::TQORLabel(QWidget* parent) : QLabel(parent) {}

void TQORLabel::SetColorShadow(TColor c) {
  if (c == colorShadow_) return;
  colorShadow_ = c;
  update();
}

void TQORLabel::SetColorHighLight(TColor c) {
  if (c == colorHighLight_) return;
  colorHighLight_ = c;
  update();
}

void TQORLabel::SetDepth(int depth) {
  if (depth == depth_) return;
  depth_ = depth;
  update();
}

void TQORLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // Replaces QLabel's painting. The highlight goes at offsets down and right, the shadow up and
  // left, and the caption is drawn last in the foreground colour so it covers both.
  if (colorHighLight_ != clNoEffect)
    for (QPoint d : {QPoint(0, 1), QPoint(1, 1), QPoint(1, 0)})
      DrawLabelCaption(p, *this, d, ToQColor(colorHighLight_));
  if (colorShadow_ != clNoEffect)
    for (QPoint d : {QPoint(0, -1), QPoint(-1, -1), QPoint(-1, 0)})
      DrawLabelCaption(p, *this, d, ToQColor(colorShadow_));
  DrawLabelCaption(p, *this, {}, palette().color(foregroundRole()));
}

void TQORLabel::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  // The window is looked up at the press: the label may have been moved to
  // another window since CanCarry was set.
  if (canCarry_ && e->button() == Qt::LeftButton) carry_.Start(window(), e->globalPosition().toPoint());
}

void TQORLabel::mouseMoveEvent(QMouseEvent* e) {
  // Every move and release reaches carry_; only a left press while CanCarry is set starts a carry.
  QLabel::mouseMoveEvent(e);
  carry_.Move(e->globalPosition().toPoint());
}

void TQORLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  carry_.Stop();
}

TQORLabel* NewCarryingTitle(QWidget* parent, const QRect& rect, TColor text, TColor shadow) {
  auto* l = new TQORLabel(parent);
  l->setGeometry(rect);
  l->SetColorShadow(shadow);
  // The label's foreground role is WindowText, so the palette sets the caption colour.
  l->SetColorHighLight(clNoEffect);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, ToQColor(text));
  l->setPalette(pal);
  l->setAlignment(Qt::AlignCenter);
  l->SetCanCarry(true);
  return l;
}
