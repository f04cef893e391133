// A label whose caption has a one-pixel outline in two colours (embossed),
// and which can drag the window it sits in.
#pragma once

#include <QLabel>

#include "controls/QORColorConversions.h"
#include "controls/WindowCarry.h"

class TQORLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TQORLabel(QWidget* parent = nullptr);

  // Outline above and to the left; clNoEffect draws none.
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor c);
  // Outline below and to the right; clNoEffect draws none.
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor c);
  // Kept for the forms that set it; the picture does not depend on it.
  int Depth() const { return depth_; }
  void SetDepth(int depth);
  // Dragging the label drags its top-level window.
  bool CanCarry() const { return canCarry_; }
  void SetCanCarry(bool carry) { canCarry_ = carry; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  TColor colorShadow_ = 0, colorHighLight_ = 0;
  int depth_ = 0;
  bool canCarry_ = false;
  TWindowCarry carry_;
};

// The caption strip of a frameless window: centred text in the given colour
// with a shadow (no highlight), carrying its window when dragged.
TQORLabel* NewCarryingTitle(QWidget* parent, const QRect& rect, TColor text, TColor shadow);
