/*
 * Paints and drives a bevelled speed button. CalcGlyphLayout places the glyph and caption,
 * PaintQorFace renders the shaded face into one image shared by all buttons, and paintEvent
 * combines the two for the current state. Mouse events move state_ between up, pressed and
 * latched. A release inside the button toggles Down for a grouped button and then calls Click,
 * which drives a linked QAction and emits OnClick. TButtonColors signals each scheme change, and
 * the button repaints on that signal; TGroupLatch reaches the button through WentDown, WentUp and
 * ReleasedByGroup.
 */
#include "controls/QORButton.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "controls/ControlPaint.h"

void TButtonColors::SetScheme(const TButtonScheme& scheme) {
  s_ = scheme;
  emit OnChange();
}

// The main axis runs across for left and right layouts and down for top and bottom; on the other
// axis both parts are centred. Example: a 23x22 client with a 16x16 glyph and no text sets spacing
// to 0, so margin becomes (23 - 16 + 1) / 2 = 4 and the glyph lands at (4, 3).
TGlyphLayout CalcGlyphLayout(QSize client, QSize glyph, QSize text, TButtonLayout layout, int margin,
                             int spacing) {
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  QPoint g, t;
  if (across) {
    // The +1 rounds the centring offset up when the leftover space is odd.
    g.setY((client.height() - glyph.height() + 1) / 2);
    t.setY((client.height() - text.height() + 1) / 2);
  } else {
    g.setX((client.width() - glyph.width() + 1) / 2);
    t.setX((client.width() - text.width() + 1) / 2);
  }
  // Without text or glyph there is nothing to space apart.
  if (text.width() == 0 || glyph.width() == 0) spacing = 0;
  const int clientLen = across ? client.width() : client.height();
  const int glyphLen = across ? glyph.width() : glyph.height();
  const int textLen = across ? text.width() : text.height();
  // With both values at -1, margin, gap and trailing space each get a third of what is left. With
  // only margin at -1, the glyph and text block is centred. With only spacing at -1, the gap takes
  // half of what the margin leaves.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (clientLen - glyphLen - textLen) / 3;
      spacing = margin;
    } else {
      margin = (clientLen - (glyphLen + spacing + textLen) + 1) / 2;
    }
  } else if (spacing == -1) {
    spacing = (clientLen - (margin + glyphLen) - textLen) / 2;
  }
  // For the right and bottom layouts the margin is measured from the far edge, and the text sits
  // before the glyph.
  switch (layout) {
    case blGlyphLeft:
      g.setX(margin);
      t.setX(g.x() + glyph.width() + spacing);
      break;
    case blGlyphRight:
      g.setX(client.width() - margin - glyph.width());
      t.setX(g.x() - spacing - text.width());
      break;
    case blGlyphTop:
      g.setY(margin);
      t.setY(g.y() + glyph.height() + spacing);
      break;
    case blGlyphBottom:
      g.setY(client.height() - margin - glyph.height());
      t.setY(g.y() - spacing - text.height());
      break;
  }
  return {QRect(g, glyph), QRect(t, text)};
}

// Writes pixels through bits(), so the image must hold 32 bits per pixel, as the Format_RGB32
// image from paintEvent does.
void PaintQorFace(QImage& image, int r, TColor face, TColor light, TColor dark) {
  const int w = image.width(), h = image.height();
  // $00BBGGRR to the image's 0xAARRGGBB.
  auto rgb = [](TColor c) { return QRgb(0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)); };
  // A radius of 0 would make MixColor divide by zero, so that case is a plain fill.
  if (r <= 0) {
    image.fill(rgb(face));
    return;
  }
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto line = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  auto set = [&](int x, int y, TColor c) {
    // Pixels outside the image are skipped, so the corner blocks cannot write out of bounds when
    // the image is small.
    if (x >= 0 && y >= 0 && x < w && y < h) line(y)[x] = rgb(c);
  };
  auto mix = [r](int k, TColor a, TColor b) { return MixColor(k, a, b, r); };
  // Centre first, then the rings over it, then the corners over the rings.
  for (int y = r + 1; y <= h - r - 2; ++y) std::fill(line(y) + r + 1, line(y) + std::max(r + 1, w - r - 1), rgb(face));
  // Ring i uses MixColor(i, edge, face, r): ring 0 takes the pure light or dark colour and ring r
  // reaches the face colour. The top and left are light; the bottom and right are dark.
  for (int i = 0; i <= r; ++i) {
    const TColor lt = mix(i, light, face), dk = mix(i, dark, face);
    for (int y = h - i - 1; y > i; --y) set(i, y, lt);          // left side, upwards
    for (int x = i; x < w - i; ++x) set(x, i, lt);              // top side
    for (int x = i; x < w - i - 1; ++x) set(x, h - i - 1, dk);  // bottom side
    for (int y = h - i - 1; y > i; --y) set(w - i - 1, y, dk);  // right side, upwards
  }
  // Each (r+1)-square corner blends along j between two mixes, so the light and dark rings meet
  // without a hard seam.
  for (int i = 0; i <= r; ++i) {
    const TColor ltF = mix(i, light, face), ltDk = mix(i, light, dark), fDk = mix(i, face, dark);
    for (int j = 0; j <= r; ++j) {
      set(i, j, mix(j, light, ltF));
      set(w - r - 1 + i, j, mix(j, ltDk, fDk));
      set(w - r - 1 + i, h - r - 1 + j, mix(j, fDk, dark));
      set(i, h - r - 1 + j, mix(j, ltF, dark));
    }
  }
}

// ----------------------------------------------------------------- TQorBtn

TQorBtn::TQorBtn(QWidget* parent) : QWidget(parent) {
  // Default size before any layout resizes the button.
  resize(23, 22);
  setFocusPolicy(Qt::NoFocus);
  connect(&colors_, &TButtonColors::OnChange, this, qOverload<>(&QWidget::update));
  // color_ starts at 0, so this call gets past SetColor's equality check and derives the first
  // scheme.
  SetColor(0x008000);
}

void TQorBtn::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // The text glow colour comes from the foreground colour at this moment; a later palette change
  // leaves the scheme as it is.
  colors_.SetScheme(DeriveButtonScheme(color, FromQColor(palette().color(foregroundRole()))));
  update();
}

void TQorBtn::SetHighlighted(bool on) {
  highlighted_ = on;
  update();
}

void TQorBtn::SetHighlightWhenDown(bool on) {
  highlightWhenDown_ = on;
  update();
}

void TQorBtn::SetCaption(const QString& caption) {
  caption_ = caption;
  // Forces the caption to be measured again at the next paint.
  measuredWidth_ = -1;
  delete accelerator_;
  accelerator_ = nullptr;
  const QKeySequence key = QKeySequence::mnemonic(caption);
  if (!key.isEmpty()) {
    // The shortcut calls Click directly, so it neither toggles Down nor passes through the pressed
    // state.
    accelerator_ = new QShortcut(key, this, this, [this] {
      if (isEnabled() && isVisible()) Click();
    });
  }
  update();
}

void TQorBtn::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  update();
}

void TQorBtn::SetNumGlyphs(int count) {
  // Any count outside 1..4 is clamped into that range.
  numGlyphs_ = std::clamp(count, 1, 4);
  update();
}

void TQorBtn::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  update();
}

void TQorBtn::SetMargin(int margin) {
  // Values below -1 are rejected, because -1 means centre.
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  update();
}

void TQorBtn::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  update();
}

void TQorBtn::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  update();
}

// WentDown, WentUp and ReleasedByGroup are called through TGroupLatch. A button already pressed
// keeps its pending repaint, so it is only repainted here when it was up.
void TQorBtn::WentDown() {
  if (state_ == bsUp) update();
  state_ = bsLatched;
}

void TQorBtn::WentUp() {
  state_ = bsUp;
  repaint();
}

// Keeps a checkable action in step when the group lifts this button.
void TQorBtn::ReleasedByGroup() {
  state_ = bsUp;
  if (action_ && action_->isCheckable()) action_->setChecked(false);
  update();
}

// down_ is copied directly rather than through SetDown. The glyph, glyph count and action stay
// this button's own, and SetCaption rebuilds the accelerator.
void TQorBtn::Assign(const TQorBtn& other) {
  setFont(other.font());
  groupIndex_ = other.groupIndex_;
  down_ = other.down_;
  allowAllUp_ = other.allowAllUp_;
  layout_ = other.layout_;
  spacing_ = other.spacing_;
  transparent_ = other.transparent_;
  margin_ = other.margin_;
  color_ = other.color_;
  highlighted_ = other.highlighted_;
  SetCaption(other.caption_);
  colors_.Assign(other.colors_);
  highlightWhenDown_ = other.highlightWhenDown_;
  update();
}

// For a grouped button the release has already toggled down_, so a checkable action simply mirrors
// it.
void TQorBtn::Click() {
  if (action_) {
    if (action_->isCheckable())
      action_->setChecked(down_);
    else
      action_->trigger();
  }
  emit OnClick();
}

void TQorBtn::SetAction(QAction* action) {
  // Drops every connection from the old action to this button. action_ is a QPointer, so it
  // becomes null if the action is deleted.
  if (action_) disconnect(action_, nullptr, this, nullptr);
  action_ = action;
  if (!action) return;
  auto follow = [this] {
    SetCaption(action_->text());
    setToolTip(action_->toolTip());
    setEnabled(action_->isEnabled());
    if (!action_->isVisible()) hide();
    if (action_->isCheckable()) SetDown(action_->isChecked());
  };
  connect(action, &QAction::changed, this, follow);
  // Brings the button into line with the action at once, not only after the action's next change.
  follow();
}

bool TQorBtn::Inside(QPoint p) const {
  return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

// The strip is cut into numGlyphs_ equal widths. Example: a 64-wide strip with 2 glyphs gives
// 32-wide pictures. Asking for index 3 there yields the first picture, and index 1 yields the
// second.
QPixmap TQorBtn::GlyphFor(int index) const {
  if (glyph_.isNull()) return {};
  const int w = glyph_.width() / numGlyphs_;
  // An index beyond the strip falls back to the up picture; for the disabled index it is greyed
  // instead.
  if (index >= numGlyphs_) {
    const QPixmap up = glyph_.copy(0, 0, w, glyph_.height());
    if (index != 1) return up;
    // No picture of its own for the disabled state: the style greys one.
    QStyleOption opt;
    opt.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, up, &opt);
  }
  return glyph_.copy(index * w, 0, w, glyph_.height());
}

void TQorBtn::paintEvent(QPaintEvent*) {
  // Disabling cancels any drag. Re-enabling restores the latched state only for a down button in a
  // group.
  const bool hot = highlighted_ || (highlightWhenDown_ && down_);
  if (!isEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? bsLatched : bsUp;
  }
  const int w = width(), h = height();
  const int r = FaceRadius(w, h);
  const TButtonScheme& s = colors_.Scheme();
  // Hover and highlight take effect only while the button is enabled, and a disabled button greys
  // all three colours.
  const bool lit = isEnabled() && (hover_ || hot);
  TColor face = lit ? s.HLColor : color_, light = lit ? s.HLLight : s.LightColor,
         dark = lit ? s.HLDark : s.DarkColor;
  if (!isEnabled()) {
    face = GrayColor(face);
    light = GrayColor(light);
    dark = GrayColor(dark);
  }
  // One off-screen picture for every button: they paint one at a time.
  static QImage shared;
  // expandedTo keeps the image non-empty for a zero-size widget.
  if (shared.size() != size()) shared = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  PaintQorFace(shared, r, face, light, dark);

  QPainter p(this);
  if (!transparent_) p.fillRect(rect(), palette().color(QPalette::Button));
  const bool sunk = state_ == bsLatched || state_ == bsPressed;
  // A sunk face shifts r/2 right and down. Example: r = 3 gives an offset of (1, 1), and the loop
  // draws a single dark line along x = 0 and along y = 0.
  const QPoint offset = sunk ? QPoint(r / 2, r / 2) : QPoint();
  p.drawImage(offset, shared);
  if (sunk) {
    p.setPen(ToQColor(dark));
    for (int i = r / 4; i < r / 2; ++i) {
      p.drawLine(i, h - 1, i, i);
      p.drawLine(i, i, w, i);
    }
  }

  // A lit button shows the up picture even when sunk. Otherwise a latched button uses picture 3, a
  // pressed one picture 2, and a disabled one picture 1.
  int glyphState = lit ? 0 : (sunk ? (state_ == bsLatched ? 3 : 2) : (isEnabled() ? 0 : 1));
  const QPixmap glyph = GlyphFor(glyphState);
  const QSize glyphSize = glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize();
  p.setFont(font());
  const int textFlags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  // The caption wraps within the width beside the glyph.
  const int textWidth = std::max(1, w - glyphSize.width());
  // The measurement is cached per text width and repeated only when the width, the caption or the
  // font changes.
  if (textWidth != measuredWidth_) {
    measuredWidth_ = textWidth;
    measured_ = caption_.isEmpty() ? QSize()
                                   : p.fontMetrics().boundingRect(QRect(0, 0, textWidth, 0), textFlags, caption_).size();
  }
  const TGlyphLayout at = CalcGlyphLayout(size(), glyphSize, measured_, layout_, margin_, spacing_);
  if (!glyph.isNull()) p.drawPixmap(at.glyph.topLeft() + offset, glyph);
  if (!caption_.isEmpty()) DrawCaption(p, at.text.translated(offset), !isEnabled(), lit);
}

void TQorBtn::DrawCaption(QPainter& p, const QRect& r, bool disabled, bool glow) {
  const int flags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  auto draw = [&](QPoint d, const QColor& c) {
    p.setPen(c);
    p.drawText(r.translated(d), flags, caption_);
  };
  // A disabled caption is etched: light one pixel down-right, then dark at the position itself.
  if (disabled) {
    draw({1, 1}, palette().color(QPalette::Light));
    draw({}, palette().color(QPalette::Dark));
    return;
  }
  const TButtonScheme& s = colors_.Scheme();
  // A TextHL of 0 draws no glow, and since glow is set, no outline either.
  const TColor inner = glow ? s.TextHL : 0;
  if (inner != 0) {
    // Square rings at distances 3, 2 and 1 are drawn outermost first. Ring k is k/4 of the way
    // from TextHL to HLColor, so k = 3 is nearly the face colour and k = 1 is nearly TextHL.
    for (int k = 3; k >= 1; --k) {
      const QColor c = ToQColor(MixColor(k, inner, s.HLColor, 4));
      for (int dy = -k; dy <= k; ++dy)
        for (int dx = -k; dx <= k; ++dx)
          if (std::max(std::abs(dx), std::abs(dy)) == k) draw({dx, dy}, c);
    }
  } else if (!glow) {
    // Without glow, the highlight goes up-left and the shadow down-right; a colour of clNoEffect
    // skips its side.
    if (s.TextHLT != clNoEffect)
      for (QPoint d : {QPoint(-1, 0), QPoint(-1, -1), QPoint(0, -1)}) draw(d, ToQColor(s.TextHLT));
    if (s.TextSh != clNoEffect)
      for (QPoint d : {QPoint(1, 0), QPoint(1, 1), QPoint(0, 1)}) draw(d, ToQColor(s.TextSh));
  }
  draw({}, palette().color(foregroundRole()));
}

void TQorBtn::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  // A button that is already down stays drawn latched while pressed.
  if (!down_) state_ = bsPressed;
  update();
  dragging_ = true;
}

void TQorBtn::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // A down button stays latched whatever the pointer does; only a change of state repaints.
  const TState next = down_ ? bsLatched : (Inside(e->position().toPoint()) ? bsPressed : bsUp);
  if (next != state_) {
    state_ = next;
    update();
  }
}

void TQorBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  const bool clicked = Inside(e->position().toPoint());
  // A grouped button toggles Down and repaints at once so the new state shows before Click runs.
  if (clicked) {
    if (groupIndex_ == 0) {
      state_ = bsUp;
      update();
    } else {
      SetDown(!down_);
      state_ = down_ ? bsLatched : bsUp;
      repaint();
    }
  } else {
    state_ = down_ ? bsLatched : bsUp;
    repaint();
  }
  // A release outside the button only restores the state and does not click.
  if (clicked) Click();
}

void TQorBtn::mouseDoubleClickEvent(QMouseEvent* e) {
  mousePressEvent(e);
  // The second press of a double click starts a new drag. OnDblClick fires only if the button is
  // down, which the first click may have done for a grouped button.
  if (down_) emit OnDblClick();
}

void TQorBtn::enterEvent(QEnterEvent*) {
  // lit depends on hover only when enabled, so a disabled button need not repaint.
  hover_ = true;
  if (isEnabled()) update();
}

void TQorBtn::leaveEvent(QEvent*) {
  hover_ = false;
  if (isEnabled()) update();
}

void TQorBtn::changeEvent(QEvent* e) {
  // A new font changes the caption size, so the cached measurement is dropped. paintEvent also
  // resyncs state_ after an enabled change.
  if (e->type() == QEvent::FontChange) measuredWidth_ = -1;
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
  QWidget::changeEvent(e);
}
