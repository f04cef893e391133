#include "controls/ModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The program's windows are few; a longer chain is a loop.
constexpr std::size_t kMostOwners = 16;

// Brings the minimised windows of a chain (the modal window first, then its
// owners) back from the top down, so each comes up over its owner, and the
// modal window, when there is one still, on top and active.
void BringBack(const std::vector<QWidget*>& chain, QWidget* modal) {
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    QWidget* w = *it;
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  }
  if (!modal) return;
  modal->raise();
  modal->activateWindow();
}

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
    std::vector<QWidget*> left;
    for (const QPointer<QWidget>& w : chain_)
      if (w) left.push_back(w);
    BringBack(left, chain_.front());
    deleteLater();
  }

  std::vector<QPointer<QWidget>> chain_;
};

// The window the user was last in, kept by the watch.
QPointer<QWidget> gLastActive;
// While MinimiseWithOwners takes a chain down: the watch leaves it alone.
bool gMinimising = false;

// The window and its owners up to the program's top window.
std::vector<QWidget*> OwnerChain(QWidget& window) {
  std::vector<QWidget*> owners;
  for (QWidget* w = window.window(); w && owners.size() < kMostOwners; w = OwnerOf(*w)) {
    if (std::find(owners.begin(), owners.end(), w) != owners.end()) break;
    owners.push_back(w);
  }
  return owners;
}

bool InChain(const std::vector<QWidget*>& chain, const QWidget* w) {
  return std::find(chain.begin(), chain.end(), w) != chain.end();
}

// Windows that come and go with another: lists, menus, tips.
bool Passing(const QWidget& w) {
  switch (w.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return true;
    default: return false;
  }
}

// The top modal window while it is on screen, minimised or not.
QWidget* TopModal() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->isVisible() ? modal : nullptr;
}

// After a window closed: its owner, or the modal window still open, is made
// active, unless the user has gone to another window meanwhile.
void ActivateAfterClose(QWidget& owner) {
  QWidget* target = TopModal();
  if (!target) target = &owner;
  if (!target->isVisible() || target->isMinimized()) return;
  const QWidget* active = QApplication::activeWindow();
  if (active == target || (active && active->isVisible())) return;
  target->raise();
  target->activateWindow();
}

class TModalWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (busy_ || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || Passing(*w)) return false;
    switch (e->type()) {
      // A minimised window is hidden by the window system but stays visible.
      case QEvent::Hide:
        if (!w->isVisible()) Closed(*w);
        break;
      case QEvent::WindowStateChange:
        if (w->isMinimized())
          Minimised(*w);
        else
          ShownAgain(*w);
        break;
      case QEvent::WindowActivate:
        gLastActive = w;
        ShownAgain(*w);
        break;
      default: break;
    }
    return false;
  }

 private:
  void Closed(const QWidget& w) {
    const QWidget* active = QApplication::activeWindow();
    if (active && active != &w) return;  // the user is in another window
    QWidget* owner = OwnerOf(w);
    if (!owner) return;
    // A window opened before the owner is active again opens over it.
    if (gLastActive == &w) gLastActive = owner;
    // Once the close is done: the handler that closed the window may close
    // its owner too, or open another window.
    QTimer::singleShot(0, owner, [owner] { ActivateAfterClose(*owner); });
  }

  void Minimised(QWidget& w) {
    QWidget* modal = TopModal();
    if (!modal || gMinimising) return;
    const std::vector<QWidget*> chain = OwnerChain(*modal);
    if (!InChain(chain, &w)) return;
    const bool allDown = std::all_of(chain.begin(), chain.end(), [](const QWidget* c) {
      return c->isMinimized() || !c->isVisible();
    });
    if (allDown) return;
    MinimiseWithOwners(*modal);
  }

  void ShownAgain(const QWidget& w) {
    QWidget* modal = TopModal();
    if (!modal || !modal->isMinimized()) return;
    const std::vector<QWidget*> chain = OwnerChain(*modal);
    if (!InChain(chain, &w)) return;
    std::vector<QWidget*> shown;
    for (QWidget* c : chain)
      if (c->isVisible()) shown.push_back(c);
    busy_ = true;
    BringBack(shown, modal);
    busy_ = false;
  }

  bool busy_ = false;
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

QWidget* OpenerWindow() {
  if (QWidget* modal = TopModal()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (gLastActive && gLastActive->isVisible()) return gLastActive;
  return nullptr;
}

void KeepAboveOpener(QWidget& window) {
  QWidget* opener = OpenerWindow();
  if (!opener || opener == &window) opener = window.parentWidget();
  if (!opener) return;
  opener = opener->window();
  if (opener == &window || !opener->windowHandle()) return;
  window.winId();  // the window system's window, to be told its owner
  window.windowHandle()->setTransientParent(opener->windowHandle());
}

void MinimiseWithOwners(QWidget& window) {
  // The windows on screen only: a hidden owner stays hidden.
  std::vector<QPointer<QWidget>> chain;
  for (QWidget* w : OwnerChain(window))
    if (w == window.window() || w->isVisible()) chain.emplace_back(w);
  const QScopedValueRollback<bool> minimising(gMinimising, true);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->showMinimized();
  new TChainRestorer(std::move(chain));
}

std::unique_ptr<QObject> WatchModalWindows() {
  auto watch = std::make_unique<TModalWatch>();
  qApp->installEventFilter(watch.get());
  return watch;
}
