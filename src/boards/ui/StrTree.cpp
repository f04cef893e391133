/*
 * Draws the script tree into a 16-bit image and handles selection, expanding and drag-and-drop
 * over that image. The control installs an OnChange handler on every node of the attached tree. A
 * change only marks the layout as stale and the selection as needing a check. Layout() then
 * rebuilds the layout lazily, and Selected() checks the selection lazily. Painting first writes
 * the node texts' dots straight into the image's pixels, then draws lines and captions with
 * QPainter. Scroll offsets come from optional external bars, which are refitted to the layout's
 * content size.
 */
#include "boards/ui/StrTree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "boards/MarkupRender.h"
#include "boards/MyFont.h"
#include "boards/ScriptService.h"
#include "boards/StrNode.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/UiSeams.h"

using boardsui::ScreenColor;

namespace {

// Packs a colour with red in the low byte, green in the next and blue in the third into RGB565: 5
// bits red, 6 green, 5 blue. For example, 0x0000FF gives r=31, and 31<<11 is 0xF800.
std::uint16_t To565(std::uint32_t bgr) {
  const std::uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The number of pixels the pointer must move in x or y, with the button down, before a drag
// starts.
constexpr int kDragDistance = 6;

}  // namespace

TStrTree::TStrTree(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  captionFont_ = QFont(QStringLiteral("MS Sans Serif"));
  captionFont_.setStyleHint(QFont::TypeWriter);
  captionFont_.setFixedPitch(true);
  captionFont_.setPointSize(8);
  // The dot canvas fills with these 16-bit copies, and each colour setter keeps them in step with
  // the 32-bit values.
  color16_ = To565(color_);
  selColor16_ = To565(selColor_);
  resize(200, 300);
  // Starts on the service's font library and root; Attach and SetFontsLib can replace them later.
  fonts_ = &ScriptService().FontsLib;
  Attach(&ScriptService().Root());
}

TStrTree::~TStrTree() {
  // The tree outlives the control.
  if (root_) SetOnChangeEverywhere(root_, false);
}

void TStrTree::SetOnChangeEverywhere(TStrNode* node, bool on) {
  if (on)
    node->OnChange = [this](TStrNode* sender) { NodeChanged(sender); };
  else
    node->OnChange = nullptr;
  // Recurses over the whole subtree, so the recursion depth follows the tree's depth.
  for (int i = 0; i < node->Count(); ++i) SetOnChangeEverywhere(node->GetChild(i), on);
}

void TStrTree::Attach(TStrNode* root) {
  // The old tree is unhooked before the new one is hooked, so only one tree reports to this
  // control. Selection and last sender reset to the root, which is expanded so its children show.
  if (root_) SetOnChangeEverywhere(root_, false);
  root_ = root;
  selected_ = root;
  lastSender_ = root;
  if (root_) {
    SetOnChangeEverywhere(root_, true);
    if (!root_->Expanded) root_->Expanded = true;
  }
  layoutStale_ = true;
  UpdateScrollBars();
  update();
}

void TStrTree::SetFontsLib(const TFontsLib* fonts) {
  fonts_ = fonts;
  layoutStale_ = true;
  UpdateScrollBars();
  update();
}

// ---------------------------------------------------------------- selection

bool TStrTree::InTree(const TStrNode* node) const {
  if (!root_ || !node) return false;
  // Pointers are compared, never followed: the node may be gone.
  std::vector<const TStrNode*> stack{root_};
  // An iterative depth-first walk that visits each node once; this cost is why NodeChanged leaves
  // the check to Selected().
  while (!stack.empty()) {
    const TStrNode* n = stack.back();
    stack.pop_back();
    if (n == node) return true;
    for (int i = 0; i < n->Count(); ++i) stack.push_back(n->GetChild(i));
  }
  return false;
}

// Const, but it repairs the mutable selection. After a change, a selection no longer in the tree
// falls back to the last changed node if that node is still in the tree, and otherwise to the
// root.
TStrNode* TStrTree::Selected() const {
  if (checkSelection_) {
    checkSelection_ = false;
    if (!InTree(selected_)) selected_ = InTree(lastSender_) ? lastSender_ : root_;
  }
  return selected_;
}

void TStrTree::SetSelected(TStrNode* node) {
  // Runs any pending check against the old selection and clears it, so the check cannot later
  // replace the node set here. Unlike Select, this emits no OnSelect.
  Selected();
  selected_ = node;
  update();
}

void TStrTree::Select(TStrNode* node) {
  selected_ = node;
  emit OnSelect();
  update();
}

void TStrTree::SetUpdating(bool on) { updating_ = on; }

void TStrTree::NodeChanged(TStrNode* sender) {
  lastSender_ = sender;
  checkSelection_ = true;
  layoutStale_ = true;
  // Pointers only here: a walk of the tree per notification would make
  // loading a script quadratic; the selection is checked before it is used.
  if (!updating_ && !holdSelection_ && sender && selected_ != sender) {
    selected_ = sender;
    emit OnSelect();
  }
  update();
}

// ---------------------------------------------------------------- colours

void TStrTree::SetColor(std::uint32_t c) {
  color_ = c;
  color16_ = To565(c);
  update();
}

void TStrTree::SetSelColor(std::uint32_t c) {
  selColor_ = c;
  selColor16_ = To565(c);
  update();
}

void TStrTree::SetTextColor(std::uint32_t c) {
  textColor_ = c;
  update();
}

void TStrTree::SetTextSelColor(std::uint32_t c) {
  textSelColor_ = c;
  update();
}

// ---------------------------------------------------------------- layout and scroll bars

QString TStrTree::Caption(const std::string& caption) const { return boardsui::TrCore(caption); }

// Widths are cached by caption text and never cleared, so they stay valid only while captionFont_
// and the translation do not change.
int TStrTree::CaptionWidth(const std::string& caption) const {
  auto it = captionWidths_.find(caption);
  if (it != captionWidths_.end()) return it->second;
  const int w = QFontMetrics(captionFont_).horizontalAdvance(Caption(caption));
  captionWidths_.emplace(caption, w);
  return w;
}

const TStrTreeLayout& TStrTree::Layout() const {
  // The layout is rebuilt only when it is stale and both a root and fonts exist. Otherwise the
  // last built layout, possibly empty, is returned.
  if (layoutStale_ && root_ && fonts_) {
    layout_.Build(*root_, *fonts_, [this](const std::string& s) { return CaptionWidth(s); });
    layoutStale_ = false;
  }
  return layout_;
}

void TStrTree::SetHorizontalScrollBar(TVisScrollBar* bar) {
  // The old bar is disconnected so it no longer repaints the tree. After that, any change in the
  // new bar's position repaints.
  if (hBar_) disconnect(hBar_, nullptr, this, nullptr);
  hBar_ = bar;
  if (bar) connect(bar, &TVisScrollBar::OnChange, this, qOverload<>(&QWidget::update));
  UpdateScrollBars();
}

void TStrTree::SetVerticalScrollBar(TVisScrollBar* bar) {
  if (vBar_) disconnect(vBar_, nullptr, this, nullptr);
  vBar_ = bar;
  if (bar) connect(bar, &TVisScrollBar::OnChange, this, qOverload<>(&QWidget::update));
  UpdateScrollBars();
}

void TStrTree::UpdateScrollBars() {
  const TStrTreeLayout& l = Layout();
  // A bar shows only when the content is larger than the control, and its maximum is the overflow.
  // For example, content 500 high in a control 300 high gives a maximum of 200.
  auto fit = [](TVisScrollBar* bar, int content, int client) {
    if (!bar) return;
    const bool needed = content > client;
    bar->SetMin(0);
    bar->SetMax(needed ? content - client : 0);
    bar->setVisible(needed);
  };
  fit(hBar_, l.ContentWidth(), width());
  fit(vBar_, l.ContentHeight(), height());
}

QPoint TStrTree::Scroll() const {
  // A hidden or absent bar counts as offset 0.
  return {hBar_ && !hBar_->isHidden() ? hBar_->Position() : 0, vBar_ && !vBar_->isHidden() ? vBar_->Position() : 0};
}

void TStrTree::resizeEvent(QResizeEvent*) { UpdateScrollBars(); }

// ---------------------------------------------------------------- painting

QImage TStrTree::Picture() const {
  // At least 1x1, so a control of zero size still yields an image.
  QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB16);
  img.fill(ScreenColor(color_));
  if (!root_ || !fonts_) return img;
  const TStrTreeLayout& l = Layout();
  const QPoint scroll = Scroll();
  const TStrNode* selected = Selected();
  const auto& rows = l.Rows();
  // The first row that may show: rows stand in the order of their tops.
  auto first = std::lower_bound(rows.begin(), rows.end(), scroll.y() - 80,
                                [](const TTreeRow& r, int y) { return r.Y + r.Height < y; });
  // Drawing stops at the first row whose top lies below the image. The search above starts at the
  // first row whose bottom is no more than 80 pixels above the view.
  auto visible = [&](const TTreeRow& r) { return r.Y - scroll.y() < img.height(); };

  // Dots first, straight into the picture.
  TDotCanvas canvas{reinterpret_cast<std::uint16_t*>(img.bits()), img.width(), img.height(),
                    static_cast<int>(img.bytesPerLine() / 2)};
  for (auto it = first; it != rows.end() && visible(*it); ++it) {
    if (it->Empty) continue;
    const int x = it->X - scroll.x(), y = it->Y - scroll.y();
    const int textX = x + 19 + CaptionWidth(it->Node->Command());
    if (it->Node == selected)
      canvas.Fill(x + 17, y, textX - x - 17 + it->Node->LineWidth(*fonts_), it->Height, selColor16_);
    TMarkupRender r;
    r.Fonts = fonts_;
    r.X = textX;
    r.Y = y;
    r.DrawUnlit = false;
    r.Draw(it->Node->Text(), canvas);
  }

  // Lines and captions.
  QPainter p(&img);
  p.setFont(captionFont_);
  const QColor lines = ScreenColor(textColor_);
  const int ascent = QFontMetrics(captionFont_).ascent();
  for (auto it = first; it != rows.end() && visible(*it); ++it) {
    const int x = it->X - scroll.x(), y = it->Y - scroll.y();
    p.setPen(lines);
    // The connector meets the row's horizontal line: at its middle for a
    // node, 6 pixels down for the empty-group text.
    const int meet = it->Empty ? y + 6 : y + 4;
    if (it->HasConnector) {
      const int cx = it->ConnectorX - scroll.x();
      p.drawLine(cx, it->ConnectorTop - scroll.y(), cx, meet);
    }
    if (it->Empty) {
      p.drawLine(x - 12, meet, x, meet);
      p.drawText(x, y - 3 + ascent, Caption(EmptyGroupText()));
      continue;
    }
    p.drawLine(x + 4, y + 4, x + 16, y + 4);
    p.setPen(it->Node == selected ? ScreenColor(textSelColor_) : lines);
    p.drawText(x + 17, y - 3 + ascent, Caption(it->Node->Command()));
    // Each group gets a 9x9 box with a minus sign; a collapsed group also gets a vertical stroke,
    // which turns it into a plus.
    if (it->Node->IsGroup()) {
      p.setPen(lines);
      p.fillRect(x, y, 9, 9, ScreenColor(color_));
      p.drawRect(x, y, 8, 8);
      p.drawLine(x + 2, y + 4, x + 6, y + 4);
      if (!it->Node->Expanded) p.drawLine(x + 4, y + 2, x + 4, y + 6);
    }
  }
  return img;
}

void TStrTree::paintEvent(QPaintEvent*) {
  // The bars are fitted after the painting: a bar changed now would be
  // painted from within this painting, on the same backing store.
  if (layoutStale_) FitScrollBarsLater();
  QPainter(this).drawImage(0, 0, Picture());
}

void TStrTree::FitScrollBarsLater() {
  // fitPending_ merges the refits requested by several paints into one queued call.
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(this, [this] {
    fitPending_ = false;
    UpdateScrollBars();
  }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- mouse

void TStrTree::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  downPoint_ = e->position().toPoint();
  dragPossible_ = false;
  if (!root_ || !fonts_) return;
  const QPoint c = downPoint_ + Scroll();
  const TTreeHit hit = Layout().HitTest(c.x(), c.y());
  if (hit.Part == TTreeHitPart::ExpandBox) {
    // The box leaves the selection where the user put it.
    holdSelection_ = true;
    hit.Node->ToggleExpanded();
    holdSelection_ = false;
    UpdateScrollBars();
    update();
    return;
  }
  if (hit.Part != TTreeHitPart::Row) return;
  // A drag is armed only on a row whose node CanDragNode allows, but the node is selected in
  // either case.
  dragPossible_ = CanDragNode(hit.Node);
  Select(hit.Node);
}

void TStrTree::mouseMoveEvent(QMouseEvent* e) {
  // Once a drag has started, further moves do nothing until release.
  if (!dragPossible_ || dragging_) return;
  const QPoint d = e->position().toPoint() - downPoint_;
  if (std::abs(d.x()) >= kDragDistance || std::abs(d.y()) >= kDragDistance) {
    dragging_ = true;
    setCursor(Qt::DragMoveCursor);
  }
}

void TStrTree::mouseReleaseEvent(QMouseEvent* e) {
  dragPossible_ = false;
  if (!dragging_) return;
  dragging_ = false;
  unsetCursor();
  const QPoint pos = e->position().toPoint();
  const QPoint c = pos + Scroll();
  // Only a drop inside the control and within the tree's rows does anything.
  if (!rect().contains(pos) || c.y() >= Layout().TreeHeight()) return;
  // The dragged node is the selection that the press set.
  TStrNode* dragged = Selected();
  const TDropDecision d = DecideDrop(dragged, Layout().HitTest(c.x(), c.y()));
  // Holding the selection keeps the moved nodes' change notifications from moving the selection.
  holdSelection_ = true;
  CarryOutDrop(dragged, d);
  holdSelection_ = false;
  UpdateScrollBars();
  update();
}

void TStrTree::wheelEvent(QWheelEvent* e) {
  // A standard wheel notch (angleDelta 120) moves 30 pixels, and turning the wheel up lowers the
  // position. Nothing happens without a visible vertical bar.
  if (vBar_ && !vBar_->isHidden()) vBar_->SetPosition(vBar_->Position() - e->angleDelta().y() / 4);
}
