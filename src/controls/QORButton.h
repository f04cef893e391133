// A speed button painted as a softly shaded, bevelled face in a colour
// scheme derived from one base colour; a push button, or a latching member
// of a group of buttons of one parent.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "controls/GroupLatch.h"
#include "controls/QORColorConversions.h"

class QAction;
class QShortcut;

// The scheme of a button: light, dark and highlight shades of its colour,
// and the text-effect colours (clNoEffect: not drawn).
class TButtonColors : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const TButtonScheme& Scheme() const { return s_; }
  void SetScheme(const TButtonScheme& scheme);
  // Copies the whole scheme, text colours included.
  void Assign(const TButtonColors& other) { SetScheme(other.s_); }

  TColor LightColor() const { return s_.LightColor; }
  TColor DarkColor() const { return s_.DarkColor; }
  TColor HLColor() const { return s_.HLColor; }
  TColor HLLight() const { return s_.HLLight; }
  TColor HLDark() const { return s_.HLDark; }
  TColor TextHL() const { return s_.TextHL; }
  TColor TextSh() const { return s_.TextSh; }
  TColor TextHLT() const { return s_.TextHLT; }
  void SetLightColor(TColor c) { Set(s_.LightColor, c); }
  void SetDarkColor(TColor c) { Set(s_.DarkColor, c); }
  void SetHLColor(TColor c) { Set(s_.HLColor, c); }
  void SetHLLight(TColor c) { Set(s_.HLLight, c); }
  void SetHLDark(TColor c) { Set(s_.HLDark, c); }
  void SetTextHL(TColor c) { Set(s_.TextHL, c); }
  void SetTextSh(TColor c) { Set(s_.TextSh, c); }
  void SetTextHLT(TColor c) { Set(s_.TextHLT, c); }

 signals:
  void OnChange();

 private:
  void Set(TColor& field, TColor c) {
    field = c;
    emit OnChange();
  }
  TButtonScheme s_;
};

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Where a glyph and a caption go in a button's client area: the layout of
// the toolkit's speed button (Margin -1 centres, Spacing between the two).
struct TGlyphLayout {
  QRect glyph;
  QRect text;
};
TGlyphLayout CalcGlyphLayout(QSize client, QSize glyph, QSize text, TButtonLayout layout, int margin,
                             int spacing);

// The face of a button: rings shading from the light and dark edge colours
// to the face colour over `radius` pixels, rounded corners, a flat centre.
// A radius of 0 gives a flat face.
void PaintQorFace(QImage& image, int radius, TColor face, TColor light, TColor dark);

class TQorBtn : public QWidget, public TGroupLatch<TQorBtn> {
  Q_OBJECT
 public:
  enum TState { bsUp = 0, bsLatched = 1, bsDisabled = 2, bsPressed = 3 };

  explicit TQorBtn(QWidget* parent = nullptr);

  // Base colour; setting it derives the whole scheme.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TButtonColors& ButtonColors() { return colors_; }
  const TButtonColors& ButtonColors() const { return colors_; }
  void SetButtonColors(const TButtonColors& colors) { colors_.Assign(colors); }
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool on);
  // A latched button is painted in the highlight colours.
  bool HighlightWhenDown() const { return highlightWhenDown_; }
  void SetHighlightWhenDown(bool on);

  const QString& Caption() const { return caption_; }
  // "&" marks the accelerator letter.
  void SetCaption(const QString& caption);
  // `NumGlyphs` pictures side by side: up, disabled, pressed, latched.
  const QPixmap& Glyph() const { return glyph_; }
  void SetGlyph(const QPixmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  TState State() const { return state_; }
  void Assign(const TQorBtn& other);
  void Click();

  // Links the button to an action: it takes the action's text, hint,
  // enabled and visible state, and a checkable action's checked state as
  // Down; a click triggers the action (a checkable one is set to Down).
  QAction* Action() const { return action_; }
  void SetAction(QAction* action);

 signals:
  void OnClick();
  void OnDblClick();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  friend class TGroupLatch<TQorBtn>;
  void WentDown();
  void WentUp();
  void ReleasedByGroup();
  bool Inside(QPoint p) const;
  QPixmap GlyphFor(int index) const;
  void DrawCaption(QPainter& p, const QRect& r, bool disabled, bool glow);

  bool dragging_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  bool transparent_ = true;
  int margin_ = -1;
  bool hover_ = false;
  TColor color_ = 0;
  bool highlighted_ = false;
  TButtonColors colors_;
  bool highlightWhenDown_ = false;
  TState state_ = bsUp;
  QString caption_;
  QPixmap glyph_;
  int numGlyphs_ = 1;
  QShortcut* accelerator_ = nullptr;
  QPointer<QAction> action_;
  // The caption's size, measured for a text width; -1: to be measured.
  int measuredWidth_ = -1;
  QSize measured_;
};
