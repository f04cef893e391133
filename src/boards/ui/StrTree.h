// The script tree control: shows a script tree that the script service owns
// (the control never frees it), one row per node with its caption and its
// text in the board fonts and colours; expand boxes, selection, outside
// scroll bars, and dragging a node to a new place through the checked moves.
//
// Attaching sets the node notification on every existing node (a new node
// copies it from its parent). A notification marks the layout stale (it is
// rebuilt once before the next paint) and, unless Updating, selects the
// notified node. The selection never points to a freed node: when the tree
// loses the selected node, it moves to the notified node or to the root.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "boards/StrTreeLayout.h"
#include "controls/VisBtn.h"

class TFontsLib;
class TStrNode;

class TStrTree : public QWidget {
  Q_OBJECT
 public:
  // Shows the script service's tree unless another root is attached.
  explicit TStrTree(QWidget* parent = nullptr);
  ~TStrTree() override;

  void Attach(TStrNode* root);
  TStrNode* Root() const { return root_; }
  const TFontsLib* FontsLib() const { return fonts_; }
  void SetFontsLib(const TFontsLib* fonts);

  TStrNode* Selected() const;
  void SetSelected(TStrNode* node);
  bool Updating() const { return updating_; }
  void SetUpdating(bool on);

  // Screen colours $00BBGGRR and their RGB565 copies.
  std::uint32_t Color() const { return color_; }
  void SetColor(std::uint32_t c);
  std::uint32_t SelColor() const { return selColor_; }
  void SetSelColor(std::uint32_t c);
  std::uint32_t TextColor() const { return textColor_; }
  void SetTextColor(std::uint32_t c);
  std::uint32_t TextSelColor() const { return textSelColor_; }
  void SetTextSelColor(std::uint32_t c);
  std::uint16_t Color16() const { return color16_; }
  std::uint16_t SelColor16() const { return selColor16_; }

  TVisScrollBar* HorizontalScrollBar() const { return hBar_; }
  TVisScrollBar* VerticalScrollBar() const { return vBar_; }
  void SetHorizontalScrollBar(TVisScrollBar* bar);
  void SetVerticalScrollBar(TVisScrollBar* bar);

  // The root's notification.
  void NodeChanged(TStrNode* sender);
  // The layout, rebuilt when stale, and the scroll bars fitted to it.
  const TStrTreeLayout& Layout() const;
  void UpdateScrollBars();
  int ContentWidth() const { return Layout().ContentWidth(); }
  int ContentHeight() const { return Layout().ContentHeight(); }
  bool Dragging() const { return dragging_; }
  // The picture as painted.
  QImage Picture() const;

 signals:
  void OnSelect();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void SetOnChangeEverywhere(TStrNode* node, bool on);
  bool InTree(const TStrNode* node) const;
  QPoint Scroll() const;
  int CaptionWidth(const std::string& caption) const;
  QString Caption(const std::string& caption) const;
  void Select(TStrNode* node);
  void FitScrollBarsLater();

  TStrNode* root_ = nullptr;
  const TFontsLib* fonts_ = nullptr;
  mutable TStrNode* selected_ = nullptr;
  mutable bool checkSelection_ = false;
  TStrNode* lastSender_ = nullptr;
  bool updating_ = false;
  bool holdSelection_ = false;  // while the control itself toggles or drops
  mutable bool layoutStale_ = true;
  bool fitPending_ = false;
  mutable TStrTreeLayout layout_;
  mutable std::unordered_map<std::string, int> captionWidths_;
  std::uint32_t color_ = 0, selColor_ = 0x980038, textColor_ = 0x008000, textSelColor_ = 0x00FF00;
  std::uint16_t color16_ = 0, selColor16_ = 0;
  TVisScrollBar* hBar_ = nullptr;
  TVisScrollBar* vBar_ = nullptr;
  bool dragPossible_ = false, dragging_ = false;
  QPoint downPoint_;
  QFont captionFont_;
};
