#include "controls/LongWork.h"

#include <QApplication>
#include <QEvent>

namespace {

// Eats the input that reaches the window while a long action runs in the
// window thread, as a modal progress dialog would.
class TInputEater : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }
};

// Takes every pending event while a long action runs in the window thread:
// paints, exposures after a restore, resizes and close requests are handled,
// the user's input is dropped. Input is not merely held back
// (QEventLoop::ExcludeUserInputEvents): under X11 Qt holds a window
// manager's close request with it and hands both over only at some later
// event, typically to the next modal box, which loses the close request and
// lets keys typed during the work answer the box.
}  // namespace

void TakeEventsDroppingInput() {
  TInputEater eater;
  qApp->installEventFilter(&eater);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&eater);
}
