// A skinned combo box: a framed panel showing the chosen item with a bitmap
// button at its right that opens a drop-down list. Every item text starts
// with "1" (selectable) or "0" (dimmed, cannot be chosen); the prefix is
// never shown, and the rest is translated each time it is drawn.
#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>

#include "controls/VisBorders.h"
#include "controls/VisBtn.h"

// The colour of a dimmed item: each channel halved, red and blue exchanged.
TColor DimmedColor(TColor fontColor);

// Height of one row of the drop-down, in pixels.
inline constexpr int kComboRowHeight = 16;

struct TScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TScreenRect&) const = default;
};

// Where the drop-down of a combo at `combo` (screen coordinates) opens
// within the available `area` of its screen: below the combo when it fits,
// else above, else on the roomier side shortened to whole rows. `rows` is
// the number of rows shown.
struct TDropDownPlace {
  TScreenRect rect;
  int rows = 0;
};
TDropDownPlace PlaceDropDown(const TScreenRect& combo, int itemCount, int dropDownCount,
                             const TScreenRect& area);

// The caption of an item as shown: without its prefix, translated.
QString ComboItemCaption(const QString& item);
bool ComboItemSelectable(const QString& item);
// The selectable item `step` items from `from` (-1: before the first item),
// stopping at the ends; a dimmed item there gives the nearest selectable one
// beyond it, else the nearest back towards `from`. `from` when none is.
int StepSelectable(const QStringList& items, int from, int step);

class TVisCombo;
class TComboList;

// The drop-down list: a popup holding a framed panel with the rows and a
// scroll bar. It closes when a row is released on (choosing it if it is
// selectable) and on a click elsewhere (choosing nothing). From the keyboard
// the arrows, Page Up/Down, Home and End move the hot row over the
// selectable items, Enter chooses it and Escape closes choosing nothing.
class TComboForm : public QWidget {
  Q_OBJECT
 public:
  TComboForm(TVisCombo* combo, int rows);

  TVisBorders* VisBorders() const { return borders_; }
  TVisScrollBar* VisScrollBar() const { return scrollBar_; }
  QWidget* List() const;
  int VisibleRows() const { return rows_; }
  // Row under the mouse within the visible rows, -1 for none.
  int HotRow() const { return hot_; }
  // The chosen item, -1 when none was chosen.
  int Chosen() const { return chosen_; }

 signals:
  void Closed(int chosen);

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  friend class TComboList;
  friend class TVisCombo;
  int ItemAtRow(int row) const;
  void Hover(int row);
  void Choose(int row);
  // Makes item k the hot row, scrolling it into view.
  void MakeHot(int k);

  TVisCombo* combo_;
  TVisBorders* borders_;
  TVisScrollBar* scrollBar_;
  TComboList* list_;
  int rows_;
  int hot_ = -1;
  int chosen_ = -1;
  // The press that opened the list is still held: its release chooses nothing.
  bool openingPress_ = true;
};

// On the Tab chain like Qt's own combo box: Up and Down (and Page Up/Down,
// Home, End) choose the neighbouring selectable item while it is closed,
// Alt+Down, F4 and Space open the list; Enter and Escape are left to the
// window.
class TVisCombo : public TCustomVisBorders {
  Q_OBJECT
 public:
  explicit TVisCombo(QWidget* parent = nullptr);

  QStringList& Items() { return items_; }
  const QStringList& Items() const { return items_; }
  void SetItems(const QStringList& items) { items_ = items; }
  // Rows shown at most; 0 shows every item that fits on the screen.
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count) { dropDownCount_ = count; }

  int ItemIndex() const { return itemIndex_; }
  // Takes an index within the list; any other keeps the old one. Either
  // way OnSelect fires and the combo repaints.
  void SetItemIndex(int index);
  // Empties the list and the selection silently.
  void Clear();

  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor color);

  void SetButtonUnselected(const QImage& image);
  void SetButtonSelected(const QImage& image);
  void SetButtonPressed(const QImage& image);
  TVisBtn* Button() const { return button_; }

  // The open (or last) drop-down; none before the first.
  TComboForm* DropDown() const { return dropDown_; }
  void DropDownOpen();

 signals:
  void OnSelect();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  void DropDownClosed(int chosen);

  TVisBtn* button_;
  QStringList items_;
  int dropDownCount_ = 5;
  int itemIndex_ = -1;
  TColor fontColor_ = 0x00FFFF;
  bool justClosed_ = false;
  QPointer<TComboForm> dropDown_;
};
