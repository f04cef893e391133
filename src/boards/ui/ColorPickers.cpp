/*
 * Implements the board palette's colour pickers on Qt widgets. TColorSelector paints either the
 * picker grid or the background strip from its own TPalette, built with its colour weight, and
 * turns a click into a colour index through its layout; SetSelectedColor clamps that index and
 * emits ColorChanged. TColorSelectorForm wraps one selector in a borderless dialog that accepts as
 * soon as ColorChanged fires while it is visible. TColorSelector2Form stacks two selectors and
 * packs their choices into a 16-bit word, with the text colour in the high byte. TCharColorPreview
 * paints such a word with the shared palette from GetPalette.
 */
#include "boards/ui/ColorPickers.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <array>

#include "controls/QORButton.h"
#include "controls/QORLabel.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "controls/VisBorders.h"

namespace boardsui {
// The low byte is red, the next green and the third blue; the top byte is ignored. For example,
// 0xC0C0C0 gives grey (192, 192, 192).
QColor ScreenColor(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
}  // namespace boardsui

using boardsui::ScreenColor;

// ---------------------------------------------------------------- selector

TColorSelector::TColorSelector(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The starting size goes through the size rules, so 208 x 80 is only a request.
  resize(Constrained(QSize(208, 80)));
}

void TColorSelector::SetSelectedColor(int v) {
  selected_ = ClampSelectedColor(v);
  update();
  emit ColorChanged();
}

void TColorSelector::SetColorWeight(double w) {
  weight_ = w;
  // Painting uses the rebuilt palette; weight_ only serves the getter.
  palette_.Build(w);
  update();
}

void TColorSelector::SetBackColor(std::uint32_t c) {
  backColor_ = c;
  update();
}

void TColorSelector::SetSelectionFrameColor(std::uint32_t c) {
  frameColor_ = c;
  update();
}

void TColorSelector::SetIsBackColorSelector(bool strip) {
  strip_ = strip;
  // Grid and strip follow different size rules, so the current size is constrained again.
  resize(Constrained(size()));
  update();
}

TPickerLayout TColorSelector::Layout() const {
  return strip_ ? TPickerLayout::StripOf(width()) : TPickerLayout::Grid(width());
}

QSize TColorSelector::Constrained(QSize s) const {
  int w = s.width(), h = s.height();
  if (strip_)
    ConstrainStripSize(w, h);
  else
    ConstrainGridSize(w, h);
  return {w, h};
}

void TColorSelector::resizeEvent(QResizeEvent*) {
  // The corrective resize below can raise another resizeEvent; this flag stops it from recursing.
  if (resizing_) return;
  const QSize want = Constrained(size());
  // A size the rules already accept ends here without a resize.
  if (want != size()) {
    resizing_ = true;
    resize(want);
    resizing_ = false;
  }
}

void TColorSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ScreenColor(backColor_));
  const TPickerLayout l = Layout();
  // ScaleColor brightens strip cells by 2.0 and grid cells by 1.1.
  const double factor = strip_ ? 2.0 : 1.1;
  const int cells = strip_ ? kStripCells : kGridPositions;
  for (int i = 0; i < cells; ++i) {
    // Grid positions run row by row, kGridColumns to a row; with 13 columns, position 14 is column
    // 1 of row 1.
    const int col = strip_ ? i : i % kGridColumns, row = strip_ ? 0 : i / kGridColumns;
    const std::uint8_t index = strip_ ? BackgroundStrip[i] : PickerGrid[i];
    const QRect cell(l.CellX(col), l.CellY(row), l.Cell, l.Cell);
    // Grid position 0 is a second black that is never shown.
    if (!strip_ && i == 0) continue;
    // The frame is drawn before the cell fill and grows by half the gap, so it shows in the gap
    // around the cell.
    if (index == selected_) {
      QPen pen(ScreenColor(frameColor_), 1, Qt::DotLine);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      const int grow = l.Gap / 2;
      p.drawRect(cell.adjusted(-grow, -grow, grow - 1, grow - 1));
    }
    // A selected strip cell 0 gets a frame but no fill, so the back colour shows through it.
    if (strip_ && i == 0) continue;
    const auto rgb = RGB565ToColor(static_cast<std::uint16_t>(palette_.GetColor(index)));
    p.fillRect(cell, ScreenColor(ScaleColor(rgb, 100, factor)));
  }
}

void TColorSelector::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // Every press goes through SetSelectedColor, so it fires ColorChanged even when the index does
  // not change.
  SetSelectedColor(Layout().IndexAt(pt.x(), pt.y()));
}

// ---------------------------------------------------------------- picker dialog

TColorSelectorForm::TColorSelectorForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  selector_ = new TColorSelector(this);
  selector_->resize(selector_->Constrained(QSize(474, 1)));
  // Selection changes made while the dialog is hidden do not accept it.
  connect(selector_, &TColorSelector::ColorChanged, this, [this] {
    if (isVisible()) accept();
  });
  setFixedSize(selector_->size());
}

std::uint8_t TColorSelectorForm::Execute(std::uint8_t index, bool isBackColor, int x, int y) {
  {
    // Blocking signals keeps this preset from firing ColorChanged, so the dialog does not close
    // before it is shown.
    const QSignalBlocker quiet(selector_);
    selector_->SetSelectedColor(index);
  }
  selector_->SetIsBackColorSelector(isBackColor);
  // Switching modes changed the size rules, so the selector is sized again to 474 wide, and the
  // dialog takes that size.
  selector_->resize(selector_->Constrained(QSize(474, 1)));
  setFixedSize(selector_->size());
  // With x = -1 the mouse position chooses the screen; otherwise the requested point does.
  move(Placement(size(), x, y, AvailableAreaAt(x == -1 ? QCursor::pos() : QPoint(x, y))));
  // Closing without a click, for example with Escape, returns the index that came in.
  return exec() == QDialog::Accepted ? selector_->SelectedColor() : index;
}

QPoint TColorSelectorForm::Placement(QSize size, int x, int y, const QRect& area) {
  return x == -1 ? CentredIn(size, area) : KeepInside(size, QPoint(x, y), area);
}

std::uint8_t SelectColorDialog(QWidget* parent, std::uint8_t index, bool isBackColor, int x, int y) {
  TColorSelectorForm form(parent);
  return form.Execute(index, isBackColor, x, y);
}

// ---------------------------------------------------------------- swatch

TCharColorPreview::TCharColorPreview(QWidget* parent) : QWidget(parent) { resize(32, 24); }

void TCharColorPreview::SetSelectedColors(std::uint16_t word) {
  colors_ = word;
  update();
}

void TCharColorPreview::paintEvent(QPaintEvent*) {
  const IPalette& pal = GetPalette();
  QPainter p(this);
  // The low byte is the background and the high byte the text colour; the default 0x0700 is text 7
  // on background 0.
  const auto back = RGB565ToColor(static_cast<std::uint16_t>(pal.GetColor(colors_ & 0xFF)));
  const auto fore = RGB565ToColor(static_cast<std::uint16_t>(pal.GetColor(colors_ >> 8)));
  p.fillRect(rect(), ScreenColor(back));
  p.setPen(QColor(255, 255, 0));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(ScreenColor(fore));
  const QFontMetrics fm(font());
  const QString a = QStringLiteral("A");
  p.setClipRect(QRect(1, 1, width() - 2, height() - 2));
  // Centres "A" horizontally, and puts its baseline at the vertical centre of the line box, raised
  // by 2 pixels.
  p.drawText((width() - fm.horizontalAdvance(a)) / 2, (height() - fm.height()) / 2 - 2 + fm.ascent(), a);
}

// ---------------------------------------------------------------- colour-word dialog

TColorSelector2Form::TColorSelector2Form(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setFixedSize(402, 430);
  // A bordered black panel that carries the window, shadow labels, two grids.
  auto* panel = new TVisBorders(this);
  // The panel covers the whole fixed-size window.
  panel->setGeometry(rect());
  panel->SetBackColor(0);
  panel->SetCanCarry(ccYes);
  auto label = [panel](const char* text, int y) {
    auto* l = new TQORLabel(panel);
    l->setText(QTr(text));
    l->setGeometry(12, y, 378, 20);
    l->SetColorShadow(0x404040);
    l->SetColorHighLight(0x000000);
    l->SetCanCarry(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
    l->setPalette(pal);
  };
  label(QT_TR_NOOP("Цвет текста"), 8);
  sel1_ = new TColorSelector(panel);
  sel1_->setGeometry(12, 30, 378, 145);
  label(QT_TR_NOOP("Цвет фона текста"), 190);
  sel2_ = new TColorSelector(panel);
  sel2_->setGeometry(12, 212, 378, 145);
  for (auto* s : {sel1_, sel2_}) {
    s->SetBackColor(0);
    s->SetSelectionFrameColor(0xC0C0C0);
    s->SetColorWeight(0.25);
  }
  auto* ok = new TQorBtn(panel);
  ok->SetCaption(QTr("&Ок"));
  ok->setObjectName("Ok");
  ok->setGeometry(161, 380, 80, 30);
  connect(ok, &TQorBtn::OnClick, this, &QDialog::accept);
}

std::uint16_t TColorSelector2Form::ColorWord() const {
  // For example, text colour 5 and background 12 give 0x050C.
  return static_cast<std::uint16_t>(sel1_->SelectedColor() << 8 | sel2_->SelectedColor());
}

QPoint TColorSelector2Form::Placement(QSize size, int x, int y, const TScreenArea& screen) {
  if (x == -1) return CentredIn(size, screen.Available);
  // Clear of the screen's bottom and right edges as well as of its panels.
  const QRect area = screen.Available.intersected(screen.Geometry.adjusted(0, 0, -10, -50));
  return KeepInside(size, QPoint(x, y), area.isEmpty() ? screen.Available : area);
}

std::uint16_t TColorSelector2Form::Execute(std::uint16_t colorWord, int x, int y) {
  sel1_->SetSelectedColor(colorWord >> 8);
  sel2_->SetSelectedColor(colorWord & 0xFF);
  move(Placement(size(), x, y, ScreenAt(x == -1 ? QCursor::pos() : QPoint(x, y))));
  // The exec result is ignored, so both selections count whichever way the window closes.
  exec();
  return ColorWord();
}
