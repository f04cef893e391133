// Carrying a window (or a panel inside one) by dragging one of its controls:
// the borderless dialogs have no title bar to move them by.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class TWindowCarry {
 public:
  // Starts carrying `target` from a press at the global point `pointer`. A
  // top-level target is handed to the platform's own window move where the
  // platform offers one (on Wayland it is the only way); otherwise the target
  // follows the pointer through Move until Stop.
  void Start(QWidget* target, QPoint pointer);
  void Move(QPoint pointer);
  void Stop();
  bool Carrying() const { return !target_.isNull(); }

 private:
  // Guarded: the target may be destroyed while the mouse is still held.
  QPointer<QWidget> target_;
  QPoint startPointer_;
  QPoint startPos_;
};
