#include "controls/WindowCarry.h"

#include <QWindow>

void TWindowCarry::Start(QWidget* target, QPoint pointer) {
  Stop();
  if (!target) return;
  if (target->isWindow() && target->windowHandle() && target->windowHandle()->startSystemMove())
    return;
  target_ = target;
  startPointer_ = pointer;
  startPos_ = target->pos();
}

void TWindowCarry::Move(QPoint pointer) {
  // Moving from the start by the pointer's whole travel, rather than by each
  // step, keeps the target under the pointer whatever events are lost.
  if (target_) target_->move(startPos_ + (pointer - startPointer_));
}

void TWindowCarry::Stop() { target_.clear(); }
