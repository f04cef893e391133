// The program-wide sound player: the windows preview sound files through it
// (a playlist item, a stop name sound, a speech result, a sound template).
// One file plays at a time; a new Play replaces what plays.
//
// The player belongs to one thread (the windows' thread). The end of playback
// is reported by OnComplete in that thread only, from ProcessEvents, which
// that thread calls: from a window timer, or when the wake-up hook
// (SetWakeUp) asks for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "media/MediaGraph.h"

class TSimplePlayer {
 public:
  using TNotifyEvent = std::function<void(TSimplePlayer* Sender)>;

  // audioSink: a GStreamer sink description ("fakesink sync=true" in tests);
  // empty = TFilterGraph::DefaultAudioSink().
  explicit TSimplePlayer(const std::string& audioSink = "");
  ~TSimplePlayer();
  TSimplePlayer(const TSimplePlayer&) = delete;
  TSimplePlayer& operator=(const TSimplePlayer&) = delete;

  // Plays one file (program path), replacing what plays. An empty name does
  // nothing; a name beginning with ":" plays nothing and calls OnComplete at
  // once; a missing file or one that cannot be played does nothing, quietly,
  // and OnComplete never comes for it.
  void Play(const std::string& FileName);
  // Detaches OnComplete, then ends playback.
  void Stop();

  // Delivers the graph's pending events (OnComplete among them) in the
  // calling thread; returns how many there were.
  int ProcessEvents() { return graph_.ProcessEvents(); }
  // See TFilterGraph::SetWakeUp.
  void SetWakeUp(std::function<void()> wakeUp) { graph_.SetWakeUp(std::move(wakeUp)); }

  TFilterGraph& Graph() { return graph_; }

  // Called with the player as Sender when playback has ended.
  TNotifyEvent OnComplete;

 private:
  void GraphEvent(TFilterGraph* Sender, long EventCode, long Param1, long Param2);

  TFilterGraph graph_;
};

// The one player of the program, made by CreatePlayer at start-up (before
// the windows) and freed by FreePlayer at shut-down.
extern TSimplePlayer* Player;
void CreatePlayer(const std::string& audioSink = "");
void FreePlayer();
