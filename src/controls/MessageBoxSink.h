// The windows' message sink: the core's messages and questions become boxes
// of the dialog service. A message sent from another thread (a preview's
// player thread warns through the font set) is queued to the window thread and
// the sender goes on at once: no widget is made off the window thread, and a
// window thread that waits for the sender cannot deadlock with it.
#pragma once

#include <QObject>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "model/MessageSink.h"

class TMessageBoxSink : public IMessageSink {
 public:
  TMessageBoxSink();  // in the window thread
  ~TMessageBoxSink() override;

  void Show(TMsgKind kind, const std::string& caption, const std::string& text) override;
  // Off the window thread nobody can answer in time: the question is shown as
  // a message and the answer is the one that changes nothing (Cancel, or No).
  TMsgResult Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                 TMsgButtons buttons) override;

 private:
  bool InWindowThread() const;
  void Queue(TMsgKind kind, const std::string& caption, const std::string& text);

  QObject windowThread_;  // queued boxes run in its thread, and die with it
  std::mutex mutex_;
  // Queued boxes not yet closed: a repeated warning is shown once, not
  // stacked box on box.
  std::set<std::pair<std::string, std::string>> pending_;
};
