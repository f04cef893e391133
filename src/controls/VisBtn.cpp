/*
 * Implements three picture-skinned widgets and the arithmetic behind the scroll bar. TVisBtn draws
 * one of four pictures chosen from hover or focus, a live press and its latched down_ state, and
 * lays a checker over itself while disabled. Mouse release inside, Return, Enter, a released
 * Space, Escape or its mnemonic all end in Click, which emits OnClick and may finish the dialog
 * holding it. TVisScrollBar lays the up button, track, carrier and down button along its length,
 * converts between pixels and value through the three free Scroll functions, and steps by timer
 * while an end button is held. TVisLabel paints its caption once, twice or three times for its
 * text style.
 */
#include "controls/VisBtn.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "controls/ControlPaint.h"
#include "controls/VisSkin.h"

// ---------------------------------------------------------------- TVisBtn

TVisBtn::TVisBtn(QWidget* parent) : QWidget(parent) {
  // Builds the overlay at once so a disabled button has one to draw before any resize event
  // arrives.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  resize(100, 25);
  BuildOverlay();
}

void TVisBtn::SetImage(int which, const QImage& image) {
  // copy() takes a deep copy, so later changes to the caller's image do not reach the button.
  images_[which] = image.copy();
  update();
}

void TVisBtn::SetImageUnselected(const QImage& image) {
  images_[0] = image.copy();
  // A null picture leaves the size as it is; the overlay is rebuilt here too so it matches the new
  // size even before a resize event is delivered.
  if (!image.isNull()) resize(image.size());
  BuildOverlay();
  update();
}

void TVisBtn::SetImageSelected(const QImage& image) { SetImage(1, image); }
void TVisBtn::SetImagePressed(const QImage& image) { SetImage(2, image); }
void TVisBtn::SetImageSelPressed(const QImage& image) { SetImage(3, image); }

void TVisBtn::SetBackColor(TColor color) {
  backColor_ = color;
  BuildOverlay();
  update();
}

void TVisBtn::BuildOverlay() {
  // A 50 % checker of BackColor; the rest stays transparent.
  overlay_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
  // Pixels never set stay fully transparent, so the picture below shows through between the dots.
  overlay_.fill(Qt::transparent);
  const QRgb c = ToQColor(backColor_).rgb();
  // Column 0 is left clear; at x = 1 the dots fall on y = 1, 3, 5…, at x = 2 on y = 0, 2, 4…,
  // giving a diagonal checker.
  for (int x = 1; x < overlay_.width(); ++x)
    for (int y = x % 2; y < overlay_.height(); y += 2) overlay_.setPixel(x, y, c);
}

void TVisBtn::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  BuildOverlay();
}

void TVisBtn::SetCancel(bool cancel) {
  cancel_ = cancel;
  // Repeated calls with the same value neither add a second Escape shortcut nor delete a missing
  // one.
  if (cancel_ && !cancelKey_) {
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &TVisBtn::Click,
                               Qt::WindowShortcut);
  } else if (!cancel_ && cancelKey_) {
    delete cancelKey_;
    cancelKey_ = nullptr;
  }
}

void TVisBtn::SetText(const QString& text) {
  text_ = text;
  // Each call replaces the previous mnemonic, so a caption without "&" leaves the button with no
  // shortcut.
  delete mnemonic_;
  mnemonic_ = nullptr;
  const QKeySequence key = QKeySequence::mnemonic(text);
  if (key.isEmpty()) return;
  mnemonic_ = new QShortcut(key, this, this, [this] {
    // A hidden button ignores its letter; Click itself also does nothing while disabled.
    if (isVisible()) Click();
  });
}

void TVisBtn::Click() {
  if (!isEnabled()) return;
  emit OnClick();
  // Only a nonzero result ends the dialog, and only when the top-level window is a QDialog.
  if (modalResult_ != 0)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(modalResult_);
}

void TVisBtn::CancelPress() {
  // Clearing dragging_ makes the coming mouse release return before it can click.
  dragging_ = pressed_ = false;
  update();
}

bool TVisBtn::Inside(QPoint p) const {
  return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

void TVisBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage* image;
  // Idle (no hover, no focus) shows the pressed picture for a latched button, else the unselected
  // one; otherwise a live press shows the pressed picture, a latched button the selected-pressed
  // one, and the rest the selected picture, falling back to the unselected one when that is null.
  if (!hover_ && !hasFocus())
    image = &images_[down_ ? 2 : 0];
  else if (pressed_)
    image = &images_[2];
  else if (down_)
    image = &images_[3];
  else
    image = images_[1].isNull() ? &images_[0] : &images_[1];
  if (!image->isNull()) p.drawImage(0, 0, *image);
  // The checker is drawn last, over whichever picture was chosen.
  if (!isEnabled()) p.drawImage(0, 0, overlay_);
}

void TVisBtn::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  hover_ = pressed_ = true;
  dragging_ = true;
  // repaint rather than update, so the pressed look is on screen before OnMouseDown's handlers
  // run.
  repaint();
  emit OnMouseDown();
}

void TVisBtn::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // While held outside, the button looks released.
  const bool inside = Inside(e->position().toPoint());
  if (inside != pressed_) {
    // Moving back inside restores both the pressed look and the hover.
    pressed_ = hover_ = inside;
    update();
  }
}

void TVisBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = false;
  // Pressed_ is cleared even when no drag is under way, as after CancelPress.
  if (!dragging_) return;
  dragging_ = false;
  const bool clicked = Inside(e->position().toPoint());
  hover_ = rect().contains(e->position().toPoint());
  // A button in a group toggles its latch before Click, so OnClick handlers see the new state.
  if (clicked && groupIndex_ != 0) SetDown(!down_);
  repaint();
  if (clicked) Click();
}

void TVisBtn::enterEvent(QEnterEvent*) {
  if (!isEnabled()) return;
  hover_ = true;
  update();
}

void TVisBtn::leaveEvent(QEvent*) {
  if (!isEnabled() || !hover_) return;
  hover_ = false;
  update();
}

void TVisBtn::focusInEvent(QFocusEvent*) { update(); }
void TVisBtn::focusOutEvent(QFocusEvent*) {
  // Space held while the focus leaves clicks nothing.
  if (spaceDown_) spaceDown_ = pressed_ = false;
  update();
}

void TVisBtn::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    Click();
    return;
  }
  // Space works as on a push button: held, the button looks pressed; let
  // go, it clicks as the mouse does.
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
    // Auto-repeat presses are ignored so a held Space keeps one press and gives one click.
    if (!e->isAutoRepeat()) {
      pressed_ = spaceDown_ = true;
      repaint();
    }
    return;
  }
  QWidget::keyPressEvent(e);
}

void TVisBtn::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && spaceDown_) {
    // Repeated releases sent while Space is still held are skipped; only the real release clicks.
    if (e->isAutoRepeat()) return;
    spaceDown_ = pressed_ = false;
    if (groupIndex_ != 0) SetDown(!down_);
    repaint();
    Click();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

void TVisBtn::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    // Turning the button on or off drops any press, drag or hover under way so no click follows.
    hover_ = pressed_ = dragging_ = false;
    repaint();
  }
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------- scroll mapping

int ScrollCarrierOffset(int track, int position, int min, int max) {
  // Worked in 64 bits so track × (position − min) cannot overflow. With track 100, min 0, max 50
  // and position 25 the offset is 100 × 25 / 50 = 50.
  const long long range = static_cast<long long>(max) - min;
  // An empty range or a track under one pixel puts the carrier at its start.
  if (range < 1 || track < 1) return 0;
  return static_cast<int>(track * (static_cast<long long>(position) - min) / range);
}

int ScrollPositionAt(int track, int offset, int min, int max) {
  if (track < 1) return min;
  // The inverse of ScrollCarrierOffset: offset 50 on a 100-pixel track with min 0 and max 50 gives
  // 0 + 50 × 50 / 100 = 25. The result is not held within min and max; SetPosition does that.
  return static_cast<int>(min + static_cast<long long>(offset) * (static_cast<long long>(max) - min) / track);
}

int ScrollPositionMoved(int track, int start, int delta, int min, int max) {
  if (track < 1) return start;
  // From start 25 a pointer moved 10 pixels on that track gives 25 + 10 × 50 / 100 = 30.
  const long long moved = start + static_cast<long long>(delta) * (static_cast<long long>(max) - min) / track;
  // Only narrowed to int's range here; SetPosition then holds it within Min and Max.
  return static_cast<int>(std::clamp<long long>(moved, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------- TVisScrollBar

TVisScrollBar::TVisScrollBar(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(16, 100);
  // Default 16-pixel pictures, so a bar with no pictures set still draws and has a thickness.
  upUp_ = SkinArrowButton({16, 16}, TSkinArrow::Up, false);
  upDown_ = SkinArrowButton({16, 16}, TSkinArrow::Up, true);
  downUp_ = SkinArrowButton({16, 16}, TSkinArrow::Down, false);
  downDown_ = SkinArrowButton({16, 16}, TSkinArrow::Down, true);
  bar_ = SkinTrack(16, false);
  carrier_ = SkinCarrier(16, 24, false);
  FitThickness();
  connect(repeat_, &QTimer::timeout, this, [this] {
    Step();
    // The first step waits firstDelay_ (set when the timer starts); from the second on, each waits
    // nextDelay_.
    repeat_->setInterval(nextDelay_);
  });
}

void TVisScrollBar::SetRepeatDelays(int firstMs, int nextMs) {
  firstDelay_ = firstMs;
  nextDelay_ = nextMs;
}

void TVisScrollBar::FitThickness() {
  // With no up picture the bar is 16 pixels thick.
  const int t = upUp_.isNull() ? 16 : Thickness(upUp_);
  if (horizontal_) {
    // Only the cross dimension is fixed; the length is freed so layouts can stretch it.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(t);
  } else {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setFixedWidth(t);
  }
}

void TVisScrollBar::SetImageBar(const QImage& image) {
  bar_ = image.copy();
  update();
}

void TVisScrollBar::SetImageUpBtnUp(const QImage& image) {
  upUp_ = image.copy();
  FitThickness();
  update();
}

void TVisScrollBar::SetImageUpBtnDown(const QImage& image) {
  upDown_ = image.copy();
  update();
}

void TVisScrollBar::SetImageDownBtnUp(const QImage& image) {
  downUp_ = image.copy();
  update();
}

void TVisScrollBar::SetImageDownBtnDown(const QImage& image) {
  downDown_ = image.copy();
  update();
}

void TVisScrollBar::SetImageCarrier(const QImage& image) {
  carrier_ = image.copy();
  update();
}

void TVisScrollBar::SetIsHotizontal(bool horizontal) {
  if (horizontal == horizontal_) return;
  horizontal_ = horizontal;
  const int t = upUp_.isNull() ? 16 : upUp_.width();
  // Swapping width and height turns the bar's current size with it.
  resize(height(), width());
  // The built-in pictures are rebuilt only when the up picture is 16 × 16 or null; pictures of any
  // other size are kept as given.
  if (upUp_.width() == upUp_.height() && t == 16) {
    // Our own pictures turn with the bar.
    const TSkinArrow up = horizontal ? TSkinArrow::Left : TSkinArrow::Up;
    const TSkinArrow down = horizontal ? TSkinArrow::Right : TSkinArrow::Down;
    upUp_ = SkinArrowButton({t, t}, up, false);
    upDown_ = SkinArrowButton({t, t}, up, true);
    downUp_ = SkinArrowButton({t, t}, down, false);
    downDown_ = SkinArrowButton({t, t}, down, true);
    bar_ = SkinTrack(t, horizontal);
    carrier_ = SkinCarrier(t, 24, horizontal);
  }
  // Called after horizontal_ changes so Thickness reads the new cross dimension.
  FitThickness();
  update();
}

void TVisScrollBar::SetPosition(int v) {
  if (v == position_) return;
  // Held to max first and min last, so min wins if the two ever cross. The early return compares
  // the unclamped value, so an out-of-range v still repaints and emits OnChange.
  position_ = std::max(std::min(v, max_), min_);
  repaint();
  emit OnChange();
}

void TVisScrollBar::SetMax(int v) {
  if (v == max_) return;
  max_ = v;
  position_ = std::min(position_, v);
  // Lowering Max below Min drags Min down with it, keeping min_ ≤ max_.
  if (v < min_) min_ = v;
  // Fitted from layout code that may run inside a painting: painted later.
  update();
  emit OnChange();
}

void TVisScrollBar::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  if (max_ < v) max_ = v;
  // SetPosition emits its own OnChange, so a raised Min can emit it twice.
  if (position_ < v) SetPosition(v);
  update();
  emit OnChange();
}

int TVisScrollBar::TrackLength() const {
  // Can be zero or negative when the bar is shorter than its buttons and carrier; callers treat
  // values under one as no room.
  return Length() - Extent(upUp_) - Extent(downUp_) - Extent(carrier_);
}

int TVisScrollBar::CarrierStart() const {
  // While dragged the carrier follows the pointer pixel by pixel instead of the value's rounded
  // place.
  const int offset = carrierDragging_ ? carrierDrag_ : ScrollCarrierOffset(TrackLength(), position_, min_, max_);
  return Extent(upUp_) + offset;
}

QRect TVisScrollBar::Span(int from, int length) const {
  return horizontal_ ? QRect(from, 0, length, height()) : QRect(0, from, width(), length);
}

void TVisScrollBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int up = Extent(upUp_), down = Extent(downUp_), len = Length();
  // Black shows wherever a picture is missing or does not cover the bar.
  p.fillRect(rect(), Qt::black);
  // The bar picture is stretched over the whole span between the end buttons.
  if (!bar_.isNull()) p.drawImage(Span(up, len - up - down), bar_);
  const QImage& upImage = upPressed_ ? upDown_ : upUp_;
  const QImage& downImage = downPressed_ ? downDown_ : downUp_;
  if (!upImage.isNull()) p.drawImage(0, 0, upImage);
  if (!downImage.isNull()) p.drawImage(Span(len - down, down).topLeft(), downImage);
  if (!carrier_.isNull()) p.drawImage(Span(CarrierStart(), Extent(carrier_)).topLeft(), carrier_);
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TVisScrollBar::Step() { SetPosition(position_ + (repeatUp_ ? -1 : 1)); }

void TVisScrollBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int a = Along(e->position().toPoint());
  const int up = Extent(upUp_), down = Extent(downUp_), carrier = Extent(carrier_);
  const int track = TrackLength();
  const int carrierAt = CarrierStart();
  upPressed_ = a < up;
  // A press on the up button never counts as the down button too, even when they overlap on a
  // short bar.
  downPressed_ = !upPressed_ && a >= Length() - down;
  if (upPressed_ || downPressed_) {
    repeatUp_ = upPressed_;
    // One step at once, then the timer repeats while the button is held.
    Step();
    repeat_->start(firstDelay_);
    repaint();
    return;
  }
  if (a >= carrierAt && a < carrierAt + carrier) {
    carrierDragging_ = true;
    // Drag state is measured from the carrier's own start, so grabbing it does not make it jump.
    carrierDrag_ = carrierAt - up;
    dragStartCoord_ = a - carrierAt;
    dragStartPosition_ = position_;
    return;
  }
  // A track too short to move along changes nothing.
  if (track < 1) return;
  // The value is set so the carrier's middle lands under the pointer: with an up button of 16, a
  // carrier of 24 and a press at 100 the offset is 100 − 16 − 12 = 72.
  SetPosition(ScrollPositionAt(track, a - up - carrier / 2, min_, max_));
  // Later moves then shift the value by the pointer's distance from this press.
  dragStartCoord_ = a;
  dragStartPosition_ = position_;
  trackDragging_ = true;
  repaint();
}

void TVisScrollBar::mouseMoveEvent(QMouseEvent* e) {
  const int a = Along(e->position().toPoint());
  const int track = TrackLength();
  if (trackDragging_ && track >= 1) {
    SetPosition(ScrollPositionMoved(track, dragStartPosition_, a - dragStartCoord_, min_, max_));
    repaint();
  } else if (carrierDragging_ && track >= 1) {
    // The carrier's start travels the track between the end buttons, so
    // its ends give Min and Max exactly.
    carrierDrag_ = std::clamp(a - dragStartCoord_ - Extent(upUp_), 0, std::max(track, 0));
    SetPosition(ScrollPositionAt(track, carrierDrag_, min_, max_));
    repaint();
  }
}

void TVisScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  upPressed_ = downPressed_ = false;
  trackDragging_ = carrierDragging_ = false;
  // Stopping the timer ends any repeat started by an end button.
  repeat_->stop();
  repaint();
}

void TVisScrollBar::keyPressEvent(QKeyEvent* e) {
  constexpr int kPageSteps = 10;
  // Any modifier but the keypad one hands the key on unhandled.
  if (e->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: SetPosition(position_ - 1); break;
    case Qt::Key_Down:
    case Qt::Key_Right: SetPosition(position_ + 1); break;
    case Qt::Key_PageUp: SetPosition(position_ - kPageSteps); break;
    case Qt::Key_PageDown: SetPosition(position_ + kPageSteps); break;
    case Qt::Key_Home: SetPosition(min_); break;
    case Qt::Key_End: SetPosition(max_); break;
    default: QWidget::keyPressEvent(e);
  }
}

void TVisScrollBar::focusInEvent(QFocusEvent*) { update(); }
void TVisScrollBar::focusOutEvent(QFocusEvent*) { update(); }

void TVisScrollBar::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) update();
}

// -------------------------------------------------------------- TVisLabel

TVisLabel::TVisLabel(QWidget* parent) : QLabel(parent) {}

void TVisLabel::SetColor1(TColor c) {
  if (c == color1_) return;
  color1_ = c;
  update();
}

void TVisLabel::SetColor2(TColor c) {
  if (c == color2_) return;
  color2_ = c;
  update();
}

void TVisLabel::SetDepth(int depth) {
  if (depth == depth_) return;
  depth_ = depth;
  update();
}

void TVisLabel::SetTextStyle(TTextStyle style) {
  if (style == style_) return;
  style_ = style;
  update();
}

void TVisLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // 3D text draws the caption one pixel down-right in Color1 and one pixel up-left in Color2
  // before the caption itself; a shadow draws it once at Depth in both axes. tsNone draws only the
  // caption.
  if (style_ == ts3DText) {
    DrawLabelCaption(p, *this, {1, 1}, ToQColor(color1_));
    DrawLabelCaption(p, *this, {-1, -1}, ToQColor(color2_));
  } else if (style_ == tsShadow) {
    DrawLabelCaption(p, *this, {depth_, depth_}, ToQColor(color1_));
  }
  // Drawn last, in the palette's foreground colour, so it sits on top of the extra copies.
  DrawLabelCaption(p, *this, {}, palette().color(foregroundRole()));
}

TVisBtn* NewSkinButton(QWidget* parent, const QString& caption, const QRect& rect, const char* name) {
  auto* b = new TVisBtn(parent);
  // The caption is set first, which also gives the button its mnemonic.
  b->SetText(caption);
  const auto images = SkinButtonImages(rect.size(), caption, parent->font());
  // The unselected picture sizes the button; rect's size reaches it only through the pictures
  // built for it.
  b->SetImageUnselected(images[0]);
  b->SetImageSelected(images[1]);
  b->SetImagePressed(images[2]);
  b->SetImageSelPressed(images[3]);
  b->move(rect.topLeft());
  if (name) b->setObjectName(QString::fromLatin1(name));
  return b;
}
