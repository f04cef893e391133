// The marked-up board text editor (TVisEdit) and its glyph picker
// (TfrmCharSelect). The text, caret, selection, fonts and colours are the
// core's TMarkedText; the control adds the view (the first visible item, the
// fixed view, the visible width), keys, mouse, drawing, the clipboard and the
// popup menu.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "boards/GlyphPicker.h"
#include "boards/MarkedText.h"
#include "controls/VisBorders.h"
#include "controls/VisBtn.h"

class QMenu;
class QAction;
class TfrmCharSelect;

// The clipboard format of marked-up text.
inline constexpr const char* kStrTextMime = "CF_STR_TEXT";

class TVisEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TVisEdit(QWidget* parent = nullptr);
  ~TVisEdit() override;

  // The text model. Its events belong to the control, which repaints and
  // passes them on as the signals below.
  TMarkedText& Model() { return model_; }
  const TMarkedText& Model() const { return model_; }

  const TFontsLib* FontsLib() const { return model_.FontsLib; }
  void SetFontsLib(const TFontsLib* lib);
  const std::string& Text() const { return model_.Text(); }
  // A new text to edit: the caret and the view at its start, the colours
  // and font for new items those in force there.
  void SetText(const std::string& s);
  int YSize() const { return model_.YSize(); }
  void SetYSize(int n);
  int SymbWidth() const { return symbWidth_; }
  void SetSymbWidth(int n);
  bool Fixed() const { return fixed_; }
  void SetFixed(bool fixed);
  int FirstVisible() const { return firstVisible_; }

  // The edits the keys, the mouse and the menu make, for the windows too.
  // An insertion that does not fit a fixed view is refused with a beep.
  void InsertText(const std::string& s, bool isPlain, bool fromClipboard);
  // Inserts markup at the caret, never over the item there.
  void InsertAtCaret(const std::string& markup);
  // Whether "Цвет фона" is offered: only where the board has background
  // colours.
  void SetBackColorChoice(bool on);
  void CopyToClipboard();
  void PasteFromClipboard();
  // Opens the glyph picker under the editor.
  void InsertSymbol();
  // Inserts the glyph the picker chose (none for -1).
  void InsertGlyph(int index);
  TfrmCharSelect* Picker() const { return picker_; }

  QMenu* PopupMenu() const { return menu_; }
  // The colour dialogs the menu runs (replaceable, for tests): the colour
  // word for new text, and the background of the empty area.
  std::function<std::uint16_t(std::uint16_t word, QPoint at)> PickColorWord;
  std::function<std::uint8_t(std::uint8_t index, QPoint at)> PickBackColor;

  // The picture as painted (Format_RGB16).
  QImage Picture() const;

 signals:
  // An edit changed the text or the background.
  void Changed();
  // The caret moved or the colours or font for new items changed, the text
  // did not.
  void StateChanged();
  void CurFontChanged();
  void FontListChanged();
  void FontParamsChanged(int code);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  void BuildMenu();
  void RebuildFontMenu();
  void UpdateLineMenu();
  void AfterEdit();
  // Scrolls so that the caret's item is visible (with Fixed: moves the caret
  // back until its item ends within the visible width).
  void KeepCaretVisible();
  int VisibleDots() const { return symbWidth_ * 8; }
  // The model's width limit follows the fixed view.
  void SyncWidthLimit() { model_.MaxWidth = fixed_ ? VisibleDots() : 0; }
  void AfterInsert(bool inserted);
  int ItemAtPixel(int x) const;
  void ScrollStep();

  TMarkedText model_;
  int symbWidth_ = 8;
  int firstVisible_ = 0;
  bool fixed_ = false;
  bool sizing_ = false;
  bool dragging_ = false;
  int dragX_ = 0;
  QTimer scrollTimer_;
  QMenu* menu_ = nullptr;
  QMenu* fontMenu_ = nullptr;
  QMenu* lineMenu_ = nullptr;
  QAction* firstLine_ = nullptr;
  QAction* secondLine_ = nullptr;
  QAction* backColor_ = nullptr;
  QPoint menuAt_;
  QPointer<TfrmCharSelect> picker_;
};

// The glyph picker: every glyph of a font in a grid; hover highlights,
// a release chooses, losing focus closes without a choice. It refuses to
// close any other way.
class TfrmCharSelect : public QWidget {
  Q_OBJECT
 public:
  TfrmCharSelect(const TMyFont& font, QWidget* parent = nullptr);

  int Index() const { return index_; }
  int Hovered() const { return hovered_; }
  const TGlyphPickerGeometry& Geometry() const { return geometry_; }
  TVisScrollBar* VertBar() const { return sbVert_; }
  // The grid as drawn: lime dots on black, the hovered glyph on pale yellow.
  QImage Buffer() const;
  // Placement under an editor's screen rectangle, inside a screen's free
  // area.
  static QPoint Placement(QSize size, const QRect& editor, const QRect& screen);
  // Losing the focus: no choice, close.
  void FocusLost();

 signals:
  // The window closed with Index() (-1 for none).
  void Chosen(int index);

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  void Finish(int index);
  int GlyphAt(QPoint p) const;

  const TMyFont& font_;
  TGlyphPickerGeometry geometry_;
  int index_ = -1;
  int hovered_ = -1;
  bool canClose_ = false;
  TVisBorders* panel_ = nullptr;
  TVisScrollBar* sbVert_ = nullptr;
};
