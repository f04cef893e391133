// The board preview without its widget: the player thread that steps a
// board program (TVSThread) and the preview core (TVisStringPreview) with the
// board's size rules, the start / stop / restart protocol and the picture of
// the board in a 16-bit RGB565 bitmap. A window control wraps the core, paints
// its bitmap and shows the failure message; the player thread itself never
// touches a window: it only sets flags the owner polls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boards/MyFont.h"
#include "boards/VisStringPlayer.h"

// The message the owner shows when a program cannot be played (code page 1251).
std::string BadProgramMessage();

// Drives one player in a thread of its own. Created paused; the thread is
// made by the first Start. Pausing is cooperative, at a step boundary: Stop
// ends any wait of the player at once and returns when the thread has parked,
// so the owner may then change the player's program.
class TVSThread {
 public:
  explicit TVSThread(TVisStringPlayer& player);
  // Stops the thread and waits for it to end.
  ~TVSThread();
  TVSThread(const TVSThread&) = delete;
  TVSThread& operator=(const TVSThread&) = delete;

  // Stop, a restart request to the player, then the thread runs again: the
  // next step starts the program from its first byte.
  void Start();
  // When running: pause at the next step boundary, then the player's Stop.
  // Returns once the thread is parked. The picture stays as it was.
  void Stop();
  bool Running() const;

  // Called in the player thread after a failed step (the thread has then
  // paused itself). It must only set flags.
  std::function<void()> OnFailure;

 private:
  void Execute();

  TVisStringPlayer& player_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool suspended_ = true;
  bool parked_ = true;
  bool terminated_ = false;
  std::atomic<bool> pauseRequested_{true};
  std::thread thread_;
};

// A preview registers with the font set it reads (SetFontsLib), so that
// replacing a font stops it for the swap.
class TVisStringPreview : public IFontsReader {
 public:
  // One band high and 12 units wide: 198 x 22 pixels.
  TVisStringPreview();
  ~TVisStringPreview() override;
  TVisStringPreview(const TVisStringPreview&) = delete;
  TVisStringPreview& operator=(const TVisStringPreview&) = delete;

  // Size rules. A unit is 8 dot columns, a band 8 dot rows; a dot is 2 x 2
  // pixels (4 x 4 with LargeDisplay) and the frame takes 3 pixels each side.
  // 0 is taken as 1.
  void SetSymbWidth(int units);
  void SetSymbHeight(int bands);
  void SetLargeDisplay(bool large);
  // A new size of the control: the units and bands that fit (at least 1),
  // the size snapped to them; the player takes the new width.
  void Resize(int width, int height);
  int SymbWidth() const { return symbWidth_; }
  int SymbHeight() const { return symbHeight_; }
  bool LargeDisplay() const { return largeDisplay_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The program: setting it stops the preview; Start plays it.
  void SetProg(const std::string& prog);
  std::string GetProg() const { return player_.GetProg(); }
  void SetFontMap(const std::string& map) { player_.SetFontMap(map); }
  void SetFontsLib(const TFontsLib* lib);
  const TFontsLib* FontsLib() const { return player_.GetFontsLib(); }

  void Start();
  void Stop();
  void Clear() { player_.Clear(); }
  bool Playing() const { return thread_.Running(); }

  // Set by the player thread whenever the board changed; the owner's timer
  // repaints the previews that have it set and clears it.
  bool NeedToRefresh() const { return needToRefresh_.load(); }
  void SetNeedToRefresh(bool v) { needToRefresh_.store(v); }
  // True once after a step failed (the preview has then stopped with its
  // last picture); the owner shows BadProgramMessage().
  bool TakeFailure() { return failed_.exchange(false); }

  // The picture: Width() x Height() RGB565 pixels, row by row: the frame
  // (outer line yellow on the top and left edges, olive on the bottom and
  // right; the inner line the other way round), black inside, the dots from
  // pixel (3, 3).
  void Paint(std::vector<std::uint16_t>& bitmap) const;

  TVisStringPlayer& Player() { return player_; }

  // IFontsReader: Stop, answering whether it played; Start.
  bool PauseReading() override;
  void ResumeReading() override { Start(); }

 private:
  void ApplySize();

  TVisStringPlayer player_;
  int symbWidth_ = 8, symbHeight_ = 1;
  bool largeDisplay_ = false;
  int width_ = 0, height_ = 0;
  std::atomic<bool> needToRefresh_{false};
  std::atomic<bool> failed_{false};
  TVSThread thread_;  // after the player: ends before the player is freed
};
