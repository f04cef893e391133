// The colour pickers of the board palette: the picker control (a 13 x 5 grid
// of the 64 colours, or the 8-cell background strip), the small picker
// dialog, the colour-word swatch and the two-grid dialog that picks a text
// and a background colour at once. Colours of the controls themselves are
// screen colours $00BBGGRR.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>

#include "boards/Colors.h"
#include "controls/ScreenFit.h"

class QLabel;

namespace boardsui {
// A screen colour $00BBGGRR as a QColor.
QColor ScreenColor(std::uint32_t bgr);
}  // namespace boardsui

class TColorSelector : public QWidget {
  Q_OBJECT
 public:
  explicit TColorSelector(QWidget* parent = nullptr);

  std::uint8_t SelectedColor() const { return selected_; }
  // 64 and above become 63; repaints and fires ColorChanged, also when the
  // value stays the same.
  void SetSelectedColor(int v);
  double ColorWeight() const { return weight_; }
  void SetColorWeight(double w);
  std::uint32_t BackColor() const { return backColor_; }
  void SetBackColor(std::uint32_t c);
  std::uint32_t SelectionFrameColor() const { return frameColor_; }
  void SetSelectionFrameColor(std::uint32_t c);
  bool IsBackColorSelector() const { return strip_; }
  void SetIsBackColorSelector(bool strip);

  TPickerLayout Layout() const;
  // The size the size rules give for a requested one.
  QSize Constrained(QSize s) const;

 signals:
  void ColorChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TPalette palette_{0.25};
  double weight_ = 0.25;
  std::uint8_t selected_ = 0;
  std::uint32_t backColor_ = 0;
  std::uint32_t frameColor_ = 0xC0C0C0;
  bool strip_ = false;
  bool resizing_ = false;
};

// The small picker: a borderless window holding a 474-pixel selector.
class TColorSelectorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TColorSelectorForm(QWidget* parent = nullptr);
  // Shows the picker at (x, y) (x = -1: centred) on the screen under that
  // point (under the mouse), and returns the colour clicked, or index when it
  // closes without a click.
  std::uint8_t Execute(std::uint8_t index, bool isBackColor, int x, int y);
  TColorSelector* Selector() const { return selector_; }
  // Where the picker goes for a requested corner: centred in area for
  // x = -1, else moved inside area.
  static QPoint Placement(QSize size, int x, int y, const QRect& area);

 private:
  TColorSelector* selector_;
};

// The palette's colour picker dialog: one TColorSelectorForm, run and freed.
std::uint8_t SelectColorDialog(QWidget* parent, std::uint8_t index, bool isBackColor, int x, int y);

// A swatch showing "A" in a colour word's text colour on its background.
class TCharColorPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TCharColorPreview(QWidget* parent = nullptr);
  std::uint16_t SelectedColors() const { return colors_; }
  void SetSelectedColors(std::uint16_t word);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::uint16_t colors_ = 0x0700;
};

// The colour-word dialog: a text-colour grid and a background grid; clicks
// change the selection, "Ок" closes, and the colour word is the result
// however the window closes.
class TColorSelector2Form : public QDialog {
  Q_OBJECT
 public:
  explicit TColorSelector2Form(QWidget* parent = nullptr);
  std::uint16_t Execute(std::uint16_t colorWord, int x, int y);
  std::uint16_t ColorWord() const;
  TColorSelector* ColorSelector1() const { return sel1_; }
  TColorSelector* ColorSelector2() const { return sel2_; }
  // Where the window goes for a requested corner on a screen: centred in
  // its free area for x = -1; else inside the free area and 50 pixels above
  // the screen's bottom and 10 left of its right, from the screen's origin.
  static QPoint Placement(QSize size, int x, int y, const TScreenArea& screen);

 private:
  TColorSelector* sel1_;
  TColorSelector* sel2_;
};
