// A framed panel: a solid face inside a frame of eight pictures (four
// corners, four stretched edges). The borderless dialogs are such a panel
// over their whole client area and are moved by dragging it.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>

#include "controls/QORColorConversions.h"
#include "controls/WindowCarry.h"

enum TCanCarry { ccNo, ccBordersOnly, ccYes };

enum class TBorderPiece { TopLeft, TopRight, Top, BottomLeft, BottomRight, Bottom, Left, Right };

// Where the layout puts each piece of a panel of the given size, for pieces
// of the given picture sizes (indexed by TBorderPiece).
std::array<QRect, 8> BorderPieceRects(QSize panel, const std::array<QSize, 8>& pictures);

class TCustomVisBorders : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomVisBorders(QWidget* parent = nullptr);

  const QImage& Border(TBorderPiece piece) const { return pieces_[Index(piece)]; }
  void SetBorder(TBorderPiece piece, const QImage& image);
  const QImage& BorderTopLeft() const { return Border(TBorderPiece::TopLeft); }
  const QImage& BorderTopRight() const { return Border(TBorderPiece::TopRight); }
  const QImage& BorderTop() const { return Border(TBorderPiece::Top); }
  const QImage& BorderBottomLeft() const { return Border(TBorderPiece::BottomLeft); }
  const QImage& BorderBottomRight() const { return Border(TBorderPiece::BottomRight); }
  const QImage& BorderBottom() const { return Border(TBorderPiece::Bottom); }
  const QImage& BorderLeft() const { return Border(TBorderPiece::Left); }
  const QImage& BorderRight() const { return Border(TBorderPiece::Right); }

  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor color);
  // Setting either colour rebuilds all eight pieces, replacing given pictures.
  TColor ColorBorder1() const { return colorBorder1_; }
  void SetColorBorder1(TColor color);
  TColor ColorBorder2() const { return colorBorder2_; }
  void SetColorBorder2(TColor color);
  bool NoBorders() const { return noBorders_; }
  void SetNoBorders(bool none);

  // What may drag the panel's parent: nothing, the frame, or frame and face.
  TCanCarry CanCarry() const { return canCarry_; }
  void SetCanCarry(TCanCarry carry) { canCarry_ = carry; }

 signals:
  // After every paint of the panel.
  void OnShow();
  void OnMouseUp(QMouseEvent* event);
  void OnMouseMove(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  static int Index(TBorderPiece p) { return static_cast<int>(p); }
  void BuildDefaultPieces();
  void Layout();
  bool OnFrame(QPoint p) const;

  std::array<QImage, 8> pieces_;
  std::array<QRect, 8> rects_;
  TColor backColor_ = 0;
  TColor colorBorder1_ = 0x00FFFF;
  TColor colorBorder2_ = 0x008080;
  bool noBorders_ = false;
  TCanCarry canCarry_ = ccNo;
  TWindowCarry carry_;
};

// The same panel; the two names are kept for the forms that use either.
using TVisBorders = TCustomVisBorders;
