#include "media/PlaySound.h"

#include <exception>

#include "model/FileSys.h"

TSimplePlayer* Player = nullptr;

TSimplePlayer::TSimplePlayer(const std::string& audioSink) : graph_(audioSink) {
  graph_.OnDSEvent = [this](TFilterGraph* sender, long code, long p1, long p2) {
    GraphEvent(sender, code, p1, p2);
  };
  graph_.SetActive(true);
}

TSimplePlayer::~TSimplePlayer() {
  OnComplete = nullptr;
  graph_.SetActive(false);
}

void TSimplePlayer::Play(const std::string& FileName) {
  if (FileName.empty()) return;
  if (FileName[0] == ':') {
    if (OnComplete) OnComplete(this);
    return;
  }
  if (fsys::ExtractFileName(FileName).empty() || !fsys::FileExists(FileName)) return;
  try {
    if (!graph_.Active()) graph_.SetActive(true);
    graph_.ClearGraph();
    if (graph_.RenderFile(FileName)) graph_.Play();
  } catch (const std::exception&) {
    // A file the media framework cannot play is not the caller's problem:
    // nothing is shown and no completion comes.
  }
}

void TSimplePlayer::Stop() {
  OnComplete = nullptr;
  graph_.ClearGraph();
}

void TSimplePlayer::GraphEvent(TFilterGraph*, long EventCode, long, long) {
  if (EventCode == EC_COMPLETE && OnComplete) {
    // Copied first: the handler may assign another callback or stop the player.
    TNotifyEvent handler = OnComplete;
    handler(this);
  }
}

void CreatePlayer(const std::string& audioSink) {
  if (!Player) Player = new TSimplePlayer(audioSink);
}

void FreePlayer() {
  delete Player;
  Player = nullptr;
}
