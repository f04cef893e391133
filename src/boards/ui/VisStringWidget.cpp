/*
 * TVisString shows a TVisStringPreview core as a Qt widget: the core paints into bitmap_, one
 * 16-bit pixel per dot, and paintEvent and Picture wrap that buffer as a Format_RGB16 image. The
 * widget's size always follows the core's, whichever side starts the change. TPreviewRefresher
 * polls its watched previews on a 1 ms timer in the window thread, repainting those the core has
 * marked and reporting their failures. A preview's Started signal starts the timer, and the first
 * tick that finds no preview playing stops it.
 */
#include "boards/ui/VisStringWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <string_view>

#include "model/FileSys.h"
#include "model/MessageSink.h"

TVisString::TVisString(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Sizes the new widget to the core's dimensions before it is first shown.
  ApplySize();
}

TVisString::~TVisString() { core_.Stop(); }

void TVisString::ApplySize() {
  // A resize event delivered during this call must not feed back into core_.Resize, so resizeEvent
  // ignores it.
  autoSizing_ = false;
  resize(core_.Width(), core_.Height());
  autoSizing_ = true;
  update();
}

void TVisString::SetSymbWidth(int units) {
  core_.SetSymbWidth(units);
  ApplySize();
}

void TVisString::SetSymbHeight(int bands) {
  core_.SetSymbHeight(bands);
  ApplySize();
}

void TVisString::SetLargeDisplay(bool large) {
  core_.SetLargeDisplay(large);
  ApplySize();
}

void TVisString::SetProg(const std::string& prog) { core_.SetProg(prog); }

void TVisString::Start() {
  core_.Start();
  emit Started();
}

void TVisString::resizeEvent(QResizeEvent*) {
  if (!autoSizing_) return;
  core_.Resize(width(), height());
  // The core may settle on a size other than the one asked for; the widget is then resized to
  // match the core.
  if (size() != QSize(core_.Width(), core_.Height())) ApplySize();
}

QImage TVisString::Picture() const {
  core_.Paint(bitmap_);
  // Each pixel is one uint16, so a line takes Width * 2 bytes: a width of 100 gives 200 bytes per
  // line.
  QImage img(reinterpret_cast<const uchar*>(bitmap_.data()), core_.Width(), core_.Height(), core_.Width() * 2,
             QImage::Format_RGB16);
  // The image only borrows bitmap_, which the next Paint overwrites, so a deep copy is returned.
  return img.copy();
}

void TVisString::paintEvent(QPaintEvent*) {
  core_.Paint(bitmap_);
  const QImage img(reinterpret_cast<const uchar*>(bitmap_.data()), core_.Width(), core_.Height(), core_.Width() * 2,
                   QImage::Format_RGB16);
  QPainter(this).drawImage(0, 0, img);
}

void TVisString::RepaintNow() {
  repaint();
  // Clearing the mark means the refresher repaints this preview again only after the core marks it
  // anew.
  core_.SetNeedToRefresh(false);
}

bool TVisString::ReportFailure() {
  if (!core_.TakeFailure()) return false;
  ShowError(BadProgramMessage());
  return true;
}

void TVisString::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) SnapshotClick();
}

void TVisString::SnapshotClick() {
  // Three pixels are cut from each side to drop the frame: a 100 x 40 picture gives 94 x 34, taken
  // from (3, 3).
  const QImage shot = Picture().copy(3, 3, core_.Width() - 6, core_.Height() - 6);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  shot.save(&buffer, "BMP");
  // Without a current folder (it was removed) the name stays relative and the
  // write fails and is reported, rather than landing in the root folder.
  const std::string dir = fsys::CurrentDir();
  const std::string path = dir.empty() ? std::string("SnapShot.bmp") : dir + "\\SnapShot.bmp";
  std::string error;
  if (!fsys::WriteFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error))
    ShowError(error);
  // The clipboard gets the image even when the file write failed.
  QApplication::clipboard()->setImage(shot);
}

// ---------------------------------------------------------------- refresher

TPreviewRefresher::TPreviewRefresher(QObject* parent) : QObject(parent) {
  // The timer is not started here; a watched preview's Started signal starts it.
  timer_.setInterval(1);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void TPreviewRefresher::Watch(TVisString* preview) {
  previews_.push_back(preview);
  // Removing the preview when it is destroyed keeps previews_ free of dangling pointers.
  connect(preview, &QObject::destroyed, this, [this, preview] { Unwatch(preview); });
  // qOverload selects the argument-less start(), which reuses the 1 ms interval.
  connect(preview, &TVisString::Started, &timer_, qOverload<>(&QTimer::start));
}

void TPreviewRefresher::Unwatch(TVisString* preview) {
  std::erase(previews_, preview);
  if (previews_.empty()) timer_.stop();
}

bool TPreviewRefresher::Tick() {
  bool any = false, playing = false;
  for (std::size_t i = 0; i < previews_.size(); ++i) {
    TVisString* p = previews_[i];
    // Playing state is gathered from every preview, including those that need no repaint, before
    // the timer is stopped.
    playing = playing || p->Playing();
    if (!p->NeedToRefresh()) continue;
    p->RepaintNow();
    p->ReportFailure();
    any = true;
  }
  // The last picture of a stopped preview was painted above; a failure's
  // message came in the same tick.
  if (!playing) timer_.stop();
  return any;
}
