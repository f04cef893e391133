// Skinned controls drawn from pictures: a push or latching group button, a
// scroll bar with a draggable carrier, and a label with a shadow or raised
// text. Each control owns copies of the pictures it is given.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "controls/GroupLatch.h"
#include "controls/QORColorConversions.h"

class QShortcut;
class QTimer;

class TVisBtn : public QWidget, public TGroupLatch<TVisBtn> {
  Q_OBJECT
 public:
  explicit TVisBtn(QWidget* parent = nullptr);

  const QImage& ImageUnselected() const { return images_[0]; }
  const QImage& ImageSelected() const { return images_[1]; }
  const QImage& ImagePressed() const { return images_[2]; }
  const QImage& ImageSelPressed() const { return images_[3]; }
  // The unselected picture also gives the button its size.
  void SetImageUnselected(const QImage& image);
  void SetImageSelected(const QImage& image);
  void SetImagePressed(const QImage& image);
  void SetImageSelPressed(const QImage& image);

  // Colour of the checker laid over a disabled button.
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor color);

  // Given to the dialog holding the button when it is clicked (0: nothing).
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Escape in the button's window clicks it.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel);

  // The caption its pictures show; its "&" letter with Alt clicks the
  // button while it is shown.
  const QString& Text() const { return text_; }
  void SetText(const QString& text);

  void Click();
  // Ends a press without a click, when another window took the mouse.
  void CancelPress();

 signals:
  void OnClick();
  void OnMouseDown();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void changeEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class TGroupLatch<TVisBtn>;
  void WentDown() { update(); }
  void WentUp() { repaint(); }
  void ReleasedByGroup() { update(); }
  bool Inside(QPoint p) const;
  void SetImage(int which, const QImage& image);
  void BuildOverlay();

  QImage images_[4];
  QImage overlay_;
  TColor backColor_ = 0xC2A36E;
  bool dragging_ = false;
  bool pressed_ = false;
  bool spaceDown_ = false;  // Space pressed here and not yet let go
  bool hover_ = false;
  int modalResult_ = 0;
  bool cancel_ = false;
  QShortcut* cancelKey_ = nullptr;
  QString text_;
  QShortcut* mnemonic_ = nullptr;
};

// Mapping between a scroll bar's value and its carrier, along a track of
// `track` pixels (the length between the end buttons less the carrier's).
// A track below one pixel has no room to move: the carrier stays at its start.
int ScrollCarrierOffset(int track, int position, int min, int max);
// The value for a carrier moved `offset` pixels along the track.
int ScrollPositionAt(int track, int offset, int min, int max);
// The value `start` moved by `delta` pixels of the pointer (no clamping).
int ScrollPositionMoved(int track, int start, int delta, int min, int max);

class TVisScrollBar : public QWidget {
  Q_OBJECT
 public:
  explicit TVisScrollBar(QWidget* parent = nullptr);

  const QImage& ImageBar() const { return bar_; }
  const QImage& ImageUpBtnUp() const { return upUp_; }
  const QImage& ImageUpBtnDown() const { return upDown_; }
  const QImage& ImageDownBtnUp() const { return downUp_; }
  const QImage& ImageDownBtnDown() const { return downDown_; }
  const QImage& ImageCarrier() const { return carrier_; }
  void SetImageBar(const QImage& image);
  void SetImageUpBtnUp(const QImage& image);
  void SetImageUpBtnDown(const QImage& image);
  void SetImageDownBtnUp(const QImage& image);
  void SetImageDownBtnDown(const QImage& image);
  void SetImageCarrier(const QImage& image);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);

  bool IsHotizontal() const { return horizontal_; }
  void SetIsHotizontal(bool horizontal);

  // Delays of the end buttons' repeat: the first step, then every next one.
  void SetRepeatDelays(int firstMs, int nextMs);

  // Pixels the carrier can travel.
  int TrackLength() const;

 signals:
  void OnChange();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;
  // Up and Left step as the up button does, Down and Right as the down one;
  // Page Up/Down take ten steps, Home and End go to Min and Max.
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  int Along(QPoint p) const { return horizontal_ ? p.x() : p.y(); }
  int Extent(const QImage& image) const { return horizontal_ ? image.width() : image.height(); }
  int Thickness(const QImage& image) const { return horizontal_ ? image.height() : image.width(); }
  int Length() const { return horizontal_ ? width() : height(); }
  int CarrierStart() const;
  QRect Span(int from, int length) const;
  void FitThickness();
  void Step();

  QImage bar_, upUp_, upDown_, downUp_, downDown_, carrier_;
  bool upPressed_ = false, downPressed_ = false;
  bool trackDragging_ = false, carrierDragging_ = false;
  bool repeatUp_ = false;
  int carrierDrag_ = 0;  // carrier's offset along the track while dragged
  int min_ = 0, max_ = 0, position_ = 0;
  int dragStartPosition_ = 0, dragStartCoord_ = 0;
  bool horizontal_ = false;
  QTimer* repeat_;
  int firstDelay_ = 500;
  int nextDelay_ = 50;
};

enum TTextStyle { tsNone, tsShadow, ts3DText };

class TVisLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TVisLabel(QWidget* parent = nullptr);

  TColor Color1() const { return color1_; }
  TColor Color2() const { return color2_; }
  int Depth() const { return depth_; }
  TTextStyle TextStyle() const { return style_; }
  void SetColor1(TColor c);
  void SetColor2(TColor c);
  void SetDepth(int depth);
  void SetTextStyle(TTextStyle style);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TColor color1_ = 0, color2_ = 0;
  int depth_ = 0;
  TTextStyle style_ = ts3DText;
};

// A bitmap button on parent at rect with the program's skin pictures of the
// caption (already translated) in parent's font, named for tests and styles;
// the caption's "&" letter with Alt clicks it.
TVisBtn* NewSkinButton(QWidget* parent, const QString& caption, const QRect& rect, const char* name = nullptr);
