// Latching of buttons that share a group index under one parent: at most
// one member of a group is down; with AllowAllUp it may also be released.
// A button derives from TGroupLatch<itself> and provides WentDown, WentUp and
// ReleasedByGroup to repaint itself.
#pragma once

#include <QWidget>

template <class Button>
class TGroupLatch {
 public:
  // 0: a push button, which never stays down.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index) {
    if (index == groupIndex_) return;
    groupIndex_ = index;
    Announce();
  }
  bool Down() const { return down_; }
  void SetDown(bool down) {
    if (groupIndex_ == 0) down = false;
    // The latched member stays down unless the group may be all up.
    if (down == down_ || (down_ && !allowAllUp_)) return;
    down_ = down;
    if (down_) {
      Self().WentDown();
      Announce();
    } else {
      Self().WentUp();
    }
  }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allow) {
    if (allow == allowAllUp_) return;
    allowAllUp_ = allow;
    Announce();
  }

 protected:
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;

 private:
  Button& Self() { return static_cast<Button&>(*this); }

  // Tells the other members that this one changed: a latched one goes up
  // when this one is down, and all take its AllowAllUp.
  void Announce() {
    QWidget* parent = Self().parentWidget();
    if (groupIndex_ == 0 || !parent) return;
    for (Button* b : parent->template findChildren<Button*>(Qt::FindDirectChildrenOnly))
      static_cast<TGroupLatch&>(*b).Notice(*this);
  }
  void Notice(const TGroupLatch& sender) {
    if (&sender == this || sender.groupIndex_ != groupIndex_) return;
    if (down_ && sender.down_) {
      down_ = false;
      Self().ReleasedByGroup();
    }
    allowAllUp_ = sender.allowAllUp_;
  }
};
