/*
 * Shows the core's messages as dialog-service boxes, at once in the window thread and queued from
 * other threads.
 */
#include "controls/MessageBoxSink.h"

#include <QThread>

#include "controls/DialogService.h"
#include "controls/QtString.h"

TMessageBoxSink::TMessageBoxSink() = default;
TMessageBoxSink::~TMessageBoxSink() = default;

bool TMessageBoxSink::InWindowThread() const {
  // windowThread_ keeps the thread of the constructor, so that is the window thread.
  return QThread::currentThread() == windowThread_.thread();
}

void TMessageBoxSink::Show(TMsgKind kind, const std::string& caption, const std::string& text) {
  if (!InWindowThread()) return Queue(kind, caption, text);
  Dialogs().Message(nullptr, kind, ToQString(caption), ToQString(text), TMsgButtons::Ok);
}

TMsgResult TMessageBoxSink::Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                                TMsgButtons buttons) {
  if (InWindowThread())
    return Dialogs().Message(nullptr, kind, ToQString(caption), ToQString(text), buttons);
  Queue(kind, caption, text);
  switch (buttons) {
    case TMsgButtons::Ok: return TMsgResult::Ok;
    case TMsgButtons::YesNo: return TMsgResult::No;
    case TMsgButtons::OkCancel:
    case TMsgButtons::YesNoCancel: return TMsgResult::Cancel;
  }
  return TMsgResult::Cancel;
}

void TMessageBoxSink::Queue(TMsgKind kind, const std::string& caption, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    // A caption and text pair already queued and not yet closed is dropped; the kind is not part
    // of the key.
    if (!pending_.emplace(caption, text).second) return;
  }
  // The queued call runs the lambda in windowThread_'s thread when that thread's event loop
  // reaches it.
  QMetaObject::invokeMethod(
      &windowThread_,
      [this, kind, caption, text] {
        Dialogs().Message(nullptr, kind, ToQString(caption), ToQString(text), TMsgButtons::Ok);
        std::lock_guard lock(mutex_);
        // Erased only after the box closes, so the same message may be queued again later.
        pending_.erase({caption, text});
      },
      Qt::QueuedConnection);
}
