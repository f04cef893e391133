/*
 * Implements a skinned combo box whose list pops up as a separate frameless window. Each item
 * string carries a flag in its first character ('1' = selectable) before the text shown, which is
 * translated when painted. TVisCombo opens a TComboForm on a press of its arrow button or a key,
 * placed by PlaceDropDown to fit the screen; the form holds a TComboList for rows and a
 * TVisScrollBar whose Position is the first visible item. The form reports its choice through
 * Closed when hidden, and TVisCombo stores it; openingPress_ and justClosed_ keep the opening and
 * closing presses from choosing or reopening.
 */
#include "controls/VisCombo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "controls/ControlPaint.h"
#include "controls/VisSkin.h"

TColor DimmedColor(TColor c) {
  // Each channel is halved by shifting: 0x808080 becomes 0x404040.
  const TColor r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (b >> 1) | ((g & 0xFE) << 7) | ((r & 0xFE) << 15);
}

TDropDownPlace PlaceDropDown(const TScreenRect& combo, int itemCount, int dropDownCount,
                             const TScreenRect& area) {
  // A dropDownCount of 0, or fewer items than it, shows every item.
  const int shown = dropDownCount != 0 && itemCount >= dropDownCount ? dropDownCount : itemCount;
  int height = shown * kComboRowHeight + 4;
  const int areaBottom = area.top + area.height;
  // The list is pushed left when it would pass the area's right edge, but never starts left of the
  // area.
  const int left = std::max(area.left, std::min(combo.left, area.left + area.width - combo.width));
  int top = combo.top + combo.height;
  const int below = areaBottom - height - top;
  const int above = combo.top - area.top - height;
  // Whole rows within `room` pixels, with the frame.
  auto fit = [](int room) { return std::max(0, (room - 4) / kComboRowHeight) * kComboRowHeight + 4; };
  // Below the combo when the full list fits there, else above it; if neither fits, whole rows are
  // cut to the larger side.
  if (below >= 0) {
  } else if (above >= 0) {
    top = combo.top - height;
  } else if (below >= above) {
    height = fit(areaBottom - top);
  } else {
    height = fit(combo.top - area.top);
    top = combo.top - height;
  }
  // The row count is taken from the final height, so a shortened list reports only the rows it
  // shows.
  return {{left, top, combo.width, height}, (height - 4) / kComboRowHeight};
}

QString ComboItemCaption(const QString& item) {
  // The flag character is dropped before translating in the "VisCombo" context.
  return QCoreApplication::translate("VisCombo", item.mid(1).toUtf8().constData());
}

bool ComboItemSelectable(const QString& item) { return item.startsWith(QLatin1Char('1')); }

int StepSelectable(const QStringList& items, int from, int step) {
  const int n = static_cast<int>(items.size());
  if (n == 0 || step == 0) return from;
  const int dir = step > 0 ? 1 : -1;
  // With nothing chosen (from < 0) a forward step counts from the top, so Down lands on the first
  // item.
  const int start = from < 0 && step > 0 ? step - 1 : from + step;
  // Large steps such as Home and End are held to the ends of the list.
  const int target = std::clamp(start, 0, n - 1);
  // The search goes on in the step's direction for a selectable item.
  for (int k = target; k >= 0 && k < n; k += dir)
    if (ComboItemSelectable(items[k])) return k;
  // Failing that it turns back toward from; with items "1a", "0b", "0c", from 0 and step 1, the
  // target 1 and then 2 are skipped, the way back stops at 0, and from is returned.
  for (int k = target - dir; k >= 0 && k < n && k != from; k -= dir)
    if (ComboItemSelectable(items[k])) return k;
  // No selectable item anywhere leaves the index as it was.
  return from;
}

namespace {

// The step a navigation key takes through the items; 0 for other keys.
int KeyStep(const QKeyEvent& e, int page) {
  switch (e.key()) {
    case Qt::Key_Up: return -1;
    case Qt::Key_Down: return 1;
    case Qt::Key_PageUp: return -std::max(1, page);
    case Qt::Key_PageDown: return std::max(1, page);
    // Steps this large are held to the first or last item by StepSelectable.
    case Qt::Key_Home: return -1000000;
    case Qt::Key_End: return 1000000;
    default: return 0;
  }
}

}  // namespace

// --------------------------------------------------------------- the list

class TComboList : public QWidget {
 public:
  TComboList(TComboForm* form, TVisCombo* combo, QWidget* parent)
      : QWidget(parent), form_(form), combo_(combo) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(combo->font());
  }

 protected:
  // Rows past the last item are not filtered here; ItemAtRow maps them to -1.
  int RowAt(QPoint p) const { return p.y() < 0 ? -1 : p.y() / kComboRowHeight; }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor back = ToQColor(form_->VisBorders()->BackColor());
    const TColor fore = combo_->FontColor();
    p.fillRect(rect(), back);
    for (int r = 0; r < form_->VisibleRows(); ++r) {
      const int k = form_->ItemAtRow(r);
      // Rows after the last item stay in the background colour.
      if (k < 0) break;
      const QString& item = combo_->Items()[k];
      const QRect row(1, r * kComboRowHeight, width() - 1, kComboRowHeight);
      // Only a selectable item lights up; others keep their dimmed text under the pointer.
      const bool hot = r == form_->HotRow() && ComboItemSelectable(item);
      if (hot) p.fillRect(row.adjusted(0, -1, 0, 0), ToQColor(fore));
      p.setPen(hot ? back : ToQColor(ComboItemSelectable(item) ? fore : DimmedColor(fore)));
      p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ComboItemCaption(item));
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override { form_->Hover(RowAt(e->position().toPoint())); }
  void leaveEvent(QEvent*) override { form_->Hover(-1); }
  // A fresh press in the list means the next release is a real choice, not the end of the opening
  // press.
  void mousePressEvent(QMouseEvent*) override { form_->openingPress_ = false; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) form_->Choose(RowAt(e->position().toPoint()));
  }
  void wheelEvent(QWheelEvent* e) override {
    TVisScrollBar* bar = form_->VisScrollBar();
    // Each wheel event scrolls one item, whatever its delta; the bar holds the value within its
    // range.
    bar->SetPosition(bar->Position() + (e->angleDelta().y() > 0 ? -1 : 1));
  }

 private:
  TComboForm* form_;
  TVisCombo* combo_;
};

// --------------------------------------------------------------- the form

TComboForm::TComboForm(TVisCombo* combo, int rows)
    : QWidget(combo, Qt::Popup | Qt::FramelessWindowHint), combo_(combo), rows_(rows) {
  // Closing only hides the form, so hideEvent can report chosen_ and TVisCombo decides when to
  // delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  borders_ = new TVisBorders(this);
  borders_->SetBackColor(combo->BackColor());
  borders_->SetColorBorder1(combo->ColorBorder1());
  borders_->SetColorBorder2(combo->ColorBorder2());
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(borders_);
  list_ = new TComboList(this, combo, borders_);
  scrollBar_ = new TVisScrollBar(borders_);
  auto* inner = new QHBoxLayout(borders_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  inner->addWidget(list_, 1);
  inner->addWidget(scrollBar_);
  // The bar's value is the first visible item, so its maximum is how many items lie beyond one
  // screen of rows.
  scrollBar_->SetMax(std::max(0, static_cast<int>(combo->Items().size()) - rows));
  // The bar is shown only when there are more items than rows.
  scrollBar_->setVisible(scrollBar_->Max() != 0);
  connect(scrollBar_, &TVisScrollBar::OnChange, list_, qOverload<>(&QWidget::update));
  connect(borders_, &TVisBorders::OnMouseUp, this, [this](QMouseEvent* e) {
    // A release on the frame outside the rows closes the list without a choice.
    if (e->button() == Qt::LeftButton) Choose(-1);
  });
}

QWidget* TComboForm::List() const { return list_; }

int TComboForm::ItemAtRow(int row) const {
  if (row < 0 || row >= rows_) return -1;
  const int k = scrollBar_->Position() + row;
  // Rows past the end of the items map to -1.
  return k < combo_->Items().size() ? k : -1;
}

void TComboForm::Hover(int row) {
  // Rows with no item clear the hot row.
  const int hot = ItemAtRow(row) < 0 ? -1 : row;
  if (hot == hot_) return;
  hot_ = hot;
  list_->update();
}

void TComboForm::Choose(int row) {
  // The first Choose after opening is the release of the press that opened the list: it is used up
  // and the list stays open.
  if (openingPress_) {
    openingPress_ = false;
    return;
  }
  const int k = ItemAtRow(row);
  // A row holding an unselectable item closes the list with no choice (-1).
  chosen_ = k >= 0 && ComboItemSelectable(combo_->Items()[k]) ? k : -1;
  // Dropping Max to 0 also brings Position back to 0 before the list closes.
  scrollBar_->SetMax(0);
  close();
}

void TComboForm::mousePressEvent(QMouseEvent* e) {
  openingPress_ = false;
  if (!rect().contains(e->position().toPoint())) {
    // A press on the combo's button closes the list; it must not reach the
    // button again and reopen it.
    const QPoint onButton = combo_->Button()->mapFromGlobal(e->globalPosition().toPoint());
    if (combo_->Button()->rect().contains(onButton)) setAttribute(Qt::WA_NoMouseReplay);
    // A press outside the form leaves no choice for Closed.
    chosen_ = -1;
  }
  QWidget::mousePressEvent(e);
}

void TComboForm::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Choose(-1);
}

void TComboForm::MakeHot(int k) {
  if (k < 0 || k >= combo_->Items().size()) return;
  const int top = scrollBar_->Position();
  if (k < top) scrollBar_->SetPosition(k);
  else if (k >= top + rows_) scrollBar_->SetPosition(k - rows_ + 1);
  // hot_ is a row number, not an item index.
  hot_ = k - scrollBar_->Position();
  list_->update();
}

void TComboForm::keyPressEvent(QKeyEvent* e) {
  // Alt+Up gets no step, so it falls through to the switch and closes the list.
  const bool altUp = e->key() == Qt::Key_Up && (e->modifiers() & Qt::AltModifier);
  if (const int step = altUp ? 0 : KeyStep(*e, rows_)) {
    const int from = ItemAtRow(hot_);
    MakeHot(StepSelectable(combo_->Items(), from, step));
    return;
  }
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F4:
    case Qt::Key_Up:  // Alt+Up
      openingPress_ = false;
      // Return, Enter and Space choose the hot row; F4 and Alt+Up close with no choice.
      Choose(e->key() == Qt::Key_F4 || altUp ? -1 : hot_);
      return;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      openingPress_ = false;
      Choose(-1);
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void TComboForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Reported on every hide, however the list was closed.
  emit Closed(chosen_);
}

// -------------------------------------------------------------- the combo

TVisCombo::TVisCombo(QWidget* parent) : TCustomVisBorders(parent), button_(new TVisBtn(this)) {
  // The default button pictures are 16 × 16 and the button is held to their width, its height
  // filling the combo.
  resize(width(), 20);
  setFocusPolicy(Qt::StrongFocus);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  const QSize arrow(16, 16);
  button_->SetImageUnselected(SkinArrowButton(arrow, TSkinArrow::Down, false));
  button_->SetImageSelected(SkinArrowButton(arrow, TSkinArrow::Down, false, true));
  button_->SetImagePressed(SkinArrowButton(arrow, TSkinArrow::Down, true));
  button_->setFixedWidth(arrow.width());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  layout->addWidget(button_);
  // The list opens on the press, not on a click, so the same drag can end on an item.
  connect(button_, &TVisBtn::OnMouseDown, this, &TVisCombo::DropDownOpen);
}

void TVisCombo::SetButtonUnselected(const QImage& image) {
  button_->SetImageUnselected(image);
  // The button stays at least one pixel wide even for a null picture.
  button_->setFixedWidth(std::max(1, image.width()));
  update();
}

void TVisCombo::SetButtonSelected(const QImage& image) { button_->SetImageSelected(image); }
void TVisCombo::SetButtonPressed(const QImage& image) { button_->SetImagePressed(image); }

void TVisCombo::SetFontColor(TColor color) {
  fontColor_ = color;
  update();
}

void TVisCombo::SetItemIndex(int index) {
  // An out-of-range index, such as -1 from a list closed without a choice, keeps the current item,
  // but OnSelect is still emitted.
  if (index >= 0 && index < items_.size()) itemIndex_ = index;
  emit OnSelect();
  repaint();
}

void TVisCombo::Clear() {
  items_.clear();
  // Emits nothing and schedules no repaint.
  itemIndex_ = -1;
}

void TVisCombo::paintEvent(QPaintEvent* e) {
  TCustomVisBorders::paintEvent(e);
  // justClosed_ lasts only until the next paint, which DropDownClosed's update schedules.
  justClosed_ = false;
  if (itemIndex_ < 0 || itemIndex_ >= items_.size()) return;
  QPainter p(this);
  p.setFont(font());
  p.setPen(ToQColor(fontColor_));
  p.setClipRect(QRect(QPoint(2, 2), QPoint(width() - 4, height() - 4)));
  // The text stops short of the arrow button.
  const QRect text(3, 2, width() - 5 - button_->width(), height() - 4);
  if (hasFocus()) {
    // The focus shows as the chosen text in reverse, as a list row is lit.
    p.fillRect(text.adjusted(-1, 0, 0, 0), ToQColor(fontColor_));
    p.setPen(ToQColor(BackColor()));
  }
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ComboItemCaption(items_[itemIndex_]));
}

void TVisCombo::keyPressEvent(QKeyEvent* e) {
  const bool alt = e->modifiers() & Qt::AltModifier;
  if ((alt && e->key() == Qt::Key_Down) || e->key() == Qt::Key_F4 || e->key() == Qt::Key_Space) {
    justClosed_ = false;
    DropDownOpen();
    // Opened from the keyboard: no mouse press is pending.
    if (dropDown_) dropDown_->openingPress_ = false;
    return;
  }
  // Without a dropDownCount, Page Up and Page Down move five items.
  if (const int step = alt ? 0 : KeyStep(*e, dropDownCount_ ? dropDownCount_ : 5)) {
    const int k = StepSelectable(items_, itemIndex_, step);
    if (k != itemIndex_) SetItemIndex(k);
    return;
  }
  TCustomVisBorders::keyPressEvent(e);
}

void TVisCombo::focusInEvent(QFocusEvent* e) {
  TCustomVisBorders::focusInEvent(e);
  update();
}

void TVisCombo::focusOutEvent(QFocusEvent* e) {
  TCustomVisBorders::focusOutEvent(e);
  update();
}

void TVisCombo::DropDownOpen() {
  // A press on the button while the list was open has just closed it.
  if (justClosed_) return;
  // Like Qt's own combo box, a click on it gives it the focus.
  if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  // Any earlier list is deleted before a new one is built.
  if (dropDown_) delete dropDown_.data();
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  const QRect avail = screen()->availableGeometry();
  // The list is placed within the available area of the combo's screen.
  const TDropDownPlace place =
      PlaceDropDown({origin.x(), origin.y(), width(), height()}, static_cast<int>(items_.size()), dropDownCount_,
                    {avail.x(), avail.y(), avail.width(), avail.height()});
  dropDown_ = new TComboForm(this, place.rows);
  // Sized before it is shown, so the popup opens at its final place.
  dropDown_->setGeometry(place.rect.left, place.rect.top, place.rect.width, place.rect.height);
  connect(dropDown_, &TComboForm::Closed, this, &TVisCombo::DropDownClosed);
  dropDown_->show();
  // The keys go on from the chosen item, however the list was opened.
  dropDown_->MakeHot(itemIndex_);
  // The popup takes the mouse: the button will not see this press released.
  button_->CancelPress();
}

void TVisCombo::DropDownClosed(int chosen) {
  SetItemIndex(chosen);
  update();
  justClosed_ = true;
}
