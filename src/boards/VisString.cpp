/*
 * Implements the player thread and the preview core. TVSThread runs one loop that parks on a
 * condition variable while suspended, and otherwise calls the player's Step until a pause is
 * requested or a step fails. Stop and Start reach the loop through flags guarded by the mutex,
 * plus an atomic pause request that the loop reads without the lock. The preview wires the
 * player's draw callback and the thread's failure callback to atomic flags that the owner polls.
 * It also keeps units, bands, pixel size and the player's dot width in step with one another.
 */
#include "boards/VisString.h"

#include <algorithm>

#include "boards/MarkupRender.h"
#include "model/Encoding.h"
#include "model/Tr.h"

std::string BadProgramMessage() { return Tr("Программа составлена неверно"); }

// ---------------------------------------------------------------------------
// Player thread

TVSThread::TVSThread(TVisStringPlayer& player) : player_(player) {}

TVSThread::~TVSThread() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    // terminated_ wakes a parked loop, and the pause request together with the player's Stop ends
    // a running one, so the join below cannot hang on a long wait.
    terminated_ = true;
    suspended_ = true;
    pauseRequested_.store(true);
  }
  player_.Stop();  // ends a running wait
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TVSThread::Running() const {
  std::lock_guard<std::mutex> l(mutex_);
  return !suspended_;
}

void TVSThread::Stop() {
  std::unique_lock<std::mutex> l(mutex_);
  // Only a running thread needs telling; either way the wait returns once the loop reaches its
  // park point.
  if (!suspended_) {
    suspended_ = true;
    pauseRequested_.store(true);
    player_.Stop();
  }
  // A thread that paused itself after a failure may still be on its way.
  cv_.wait(l, [this] { return parked_; });
}

void TVSThread::Start() {
  // Stopping first leaves the loop parked. The extra player Stop then makes the next Step call
  // Restart, even when the thread was already paused.
  Stop();
  player_.Stop();
  std::lock_guard<std::mutex> l(mutex_);
  // Once destruction has begun, nothing restarts the loop.
  if (terminated_) return;
  suspended_ = false;
  pauseRequested_.store(false);
  // The thread is made only once; later Starts wake the parked loop through the notify below.
  if (!thread_.joinable()) {
    parked_ = false;
    thread_ = std::thread([this] { Execute(); });
  }
  cv_.notify_all();
}

void TVSThread::Execute() {
  std::unique_lock<std::mutex> l(mutex_);
  for (;;) {
    parked_ = true;
    cv_.notify_all();
    cv_.wait(l, [this] { return terminated_ || !suspended_; });
    if (terminated_) break;
    parked_ = false;
    // The lock is released while stepping, so Stop and Running never wait for a whole step.
    l.unlock();
    bool failed = false;
    while (!pauseRequested_.load()) {
      if (!player_.Step()) {
        failed = true;
        break;
      }
    }
    l.lock();
    // A failure that raced with a Stop is not reported, because Stop has already paused the
    // thread.
    if (failed && !pauseRequested_.load()) {
      // Pause this thread, then a restart request, so that a later Start
      // plays the program again from its first byte.
      suspended_ = true;
      pauseRequested_.store(true);
      player_.Stop();
      if (OnFailure) OnFailure();
    }
  }
  // Reached only on termination; it releases any Stop still waiting for the park.
  parked_ = true;
  cv_.notify_all();
}

// ---------------------------------------------------------------------------
// Preview

TVisStringPreview::TVisStringPreview() : thread_(player_) {
  // Runs in the player thread, so it only sets a flag.
  player_.SetOnDraw([this] { needToRefresh_.store(true); });
  thread_.OnFailure = [this] {
    failed_.store(true);
    needToRefresh_.store(true);
  };
  // The height first without recomputing, then the width with it.
  height_ = 30;
  Resize(198, height_);
}

TVisStringPreview::~TVisStringPreview() {
  // Unregistering keeps the font set from calling back into a freed preview.
  if (const TFontsLib* lib = player_.GetFontsLib()) lib->UnregisterReader(this);
}

void TVisStringPreview::SetFontsLib(const TFontsLib* lib) {
  const TFontsLib* old = player_.GetFontsLib();
  // The same set is never registered twice.
  if (old == lib) return;
  if (old) old->UnregisterReader(this);
  player_.SetFontsLib(lib);
  if (lib) lib->RegisterReader(this);
}

bool TVisStringPreview::PauseReading() {
  bool playing = Playing();
  Stop();
  return playing;
}

void TVisStringPreview::SetSymbWidth(int units) {
  symbWidth_ = std::max(units, 1);
  // Example: 12 units on a small display give 12 * 16 + 6 = 198 pixels and 96 dot columns for the
  // player.
  width_ = symbWidth_ * (largeDisplay_ ? 32 : 16) + 6;
  player_.SetWidthDots(symbWidth_ * 8);
}

void TVisStringPreview::SetSymbHeight(int bands) {
  symbHeight_ = std::max(bands, 1);
  height_ = symbHeight_ * (largeDisplay_ ? 32 : 16) + 6;
}

void TVisStringPreview::SetLargeDisplay(bool large) {
  largeDisplay_ = large;
  SetSymbWidth(symbWidth_);
  SetSymbHeight(symbHeight_);
}

void TVisStringPreview::Resize(int width, int height) {
  const int unit = largeDisplay_ ? 32 : 16;
  // A large display counts its units over the whole width, frame included,
  // as the board windows have always sized it.
  SetSymbWidth(std::max((largeDisplay_ ? width : width - 6) / unit, 1));
  SetSymbHeight(std::max((height - 6) / unit, 1));
}

void TVisStringPreview::SetProg(const std::string& prog) {
  // The thread is parked before the program is replaced under it.
  Stop();
  player_.SetProg(prog);
}

void TVisStringPreview::Start() { thread_.Start(); }

void TVisStringPreview::Stop() { thread_.Stop(); }

void TVisStringPreview::Paint(std::vector<std::uint16_t>& bitmap) const {
  const int w = width_, h = height_;
  // Zero is black in RGB565, so the bitmap starts black before the frame is drawn.
  bitmap.assign(static_cast<std::size_t>(w) * h, 0);
  TDotCanvas canvas{bitmap.data(), w, h, w};
  DrawBoardFrame(canvas);
  if (w > 6 && h > 6)
    player_.Render(bitmap.data() + 3 * w + 3, w, symbHeight_ * 8, symbWidth_ * 8, largeDisplay_);
}
