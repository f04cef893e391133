#include "controls/ModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The program's windows are few; a longer chain is a loop.
constexpr std::size_t kMostOwners = 16;

// Brings a minimised chain back as one, the modal window (the first) on top.
class TChainRestorer : public QObject {
 public:
  // Owned by the modal window; chain holds it first.
  explicit TChainRestorer(std::vector<QPointer<QWidget>> chain)
      : QObject(chain.front()), chain_(std::move(chain)) {
    for (const QPointer<QWidget>& w : chain_) w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && !static_cast<QWidget*>(watched)->isMinimized())
      RestoreAll();
    return false;
  }

 private:
  void RestoreAll() {
    for (const QPointer<QWidget>& w : chain_)
      if (w) w->removeEventFilter(this);
    // From the top down, so each comes up over its owner.
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      QWidget* w = *it;
      if (w && w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    if (QWidget* modal = chain_.front()) {
      modal->raise();
      modal->activateWindow();
    }
    deleteLater();
  }

  std::vector<QPointer<QWidget>> chain_;
};

}  // namespace

QWidget* OwnerOf(const QWidget& window) {
  const QWidget* w = window.window();
  if (const QWindow* handle = w->windowHandle(); handle && handle->transientParent()) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == handle->transientParent()) return top;
  }
  return w->parentWidget() ? w->parentWidget()->window() : nullptr;
}

void KeepAboveOpener(QWidget& window) {
  QWidget* opener = QApplication::activeModalWidget();
  if (!opener || opener == &window) opener = QApplication::activeWindow();
  if (!opener || opener == &window) opener = window.parentWidget();
  if (!opener) return;
  opener = opener->window();
  if (opener == &window || !opener->windowHandle()) return;
  window.winId();  // the window system's window, to be told its owner
  window.windowHandle()->setTransientParent(opener->windowHandle());
}

void MinimiseWithOwners(QWidget& window) {
  // The windows on screen only: a hidden owner stays hidden.
  std::vector<QWidget*> owners;
  for (QWidget* w = window.window(); w && owners.size() < kMostOwners; w = OwnerOf(*w)) {
    if (std::find(owners.begin(), owners.end(), w) != owners.end()) break;
    owners.push_back(w);
  }
  std::vector<QPointer<QWidget>> chain;
  for (QWidget* w : owners)
    if (w == window.window() || w->isVisible()) chain.emplace_back(w);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->showMinimized();
  new TChainRestorer(std::move(chain));
}
