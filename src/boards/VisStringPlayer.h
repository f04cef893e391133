// The board program player behind the animated board preview. It executes a
// compiled board program one command at a time, composes text into a back
// buffer of dots and colours, and plays each text block's display effect onto
// a front buffer with the step timing of the effect's speed.
//
// Board geometry: at most 512 columns and 8 bands; a band is a row of 8 dots,
// so one byte holds one column of one band, bit 0 the top dot. Colours are
// RGB565 values repeated in both 16-bit halves (as IPalette::GetColor gives
// them).
//
// Program bytes between text blocks:
//   FA          restart at the next step
//   FD w        window: high nibble the first band (1-based), low nibble the band count
//   42 n        loop begin, n passes (0 = 2^32)
//   43          loop end
//   00 e ...    block start: 27 unfix; 03 s h pause; otherwise e speed fg bg X
// Inside a text block:
//   FB f        font;  FC fg bg  colours;  FE k p m z  live field;  FF  block end;
//   any other   a glyph number (1-based)
// Colour bytes are picker-grid positions.
//
// Threads: Step runs in one thread (the preview's player thread); Stop, the
// setters, Clear and Render may be called from another. The buffers are
// guarded by a lock that Step holds except while it waits between animation
// steps, so a reader sees whole commands. OnDraw is called with that lock
// held, in the thread that changed the front buffer: it may call Render (the
// lock is recursive) but must not wait for another thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "boards/Constants.h"
#include "boards/MyFont.h"

constexpr int kPlayerColumns = 512;
constexpr int kPlayerBands = 8;

// A manual-reset event: stays signalled until Reset.
class TManualResetEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is signalled or ms milliseconds have passed; true
  // when it is signalled.
  bool WaitFor(int ms);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// The wait between animation steps: wait on the event for ms milliseconds.
// The default is event.WaitFor(ms); tests put in one that records the delays
// and returns at once.
using TPlayerWait = std::function<void(TManualResetEvent& event, int ms)>;

// Milliseconds per animation step of an effect at a speed (speeds above 4 are
// taken as 4).
int SpeedDelay(std::uint8_t effect, std::uint8_t speed);

// The text of a live field for the player: real values from the clock.
std::string LiveFieldText(std::uint8_t field, const TClockTime& now);

class TVisStringPlayer {
 public:
  using TDots = std::array<std::array<std::uint8_t, kPlayerBands>, kPlayerColumns>;
  using TColors = std::array<std::array<std::uint32_t, kPlayerBands>, kPlayerColumns>;

  explicit TVisStringPlayer(TClock clock = SystemClock(), TPlayerWait wait = nullptr);
  TVisStringPlayer(const TVisStringPlayer&) = delete;
  TVisStringPlayer& operator=(const TVisStringPlayer&) = delete;

  // Executes one command; false when the program is malformed (the program
  // counter then stays where the failure was found).
  bool Step();
  // Requests a restart: a running wait ends at once and the next Step starts
  // the program from its first byte.
  void Stop();
  // Zeroes the window slots, the dirty bands and both buffers; fires OnDraw.
  void Clear();
  // Resets the stop event, then waits on it for ms milliseconds (returns at
  // once when a restart is already requested).
  void Delay(int ms);

  // Paints the front buffer into 16-bit pixels: rows x columns dots from the
  // top-left dot, each 2 x 2 pixels, or with large a 4 x 4 cell whose top row
  // and right column are black. stride is in pixels. Dots past the buffers
  // are not painted.
  void Render(std::uint16_t* dest, int stride, int rows, int columns, bool large) const;

  void SetProg(const std::string& prog);
  std::string GetProg() const;
  void SetOnDraw(std::function<void()> onDraw);
  // The columns in use (the preview's width in dots), kept within 0..512.
  void SetWidthDots(int width);
  int GetWidthDots() const;
  // Byte i + 1 of the map is the library font code of program font i; a
  // font the map does not reach keeps its own number.
  void SetFontMap(const std::string& map);
  // The font set glyphs come from (not owned; nullptr draws blank glyphs).
  void SetFontsLib(const TFontsLib* lib);
  const TFontsLib* GetFontsLib() const;

  // State, for the owner and for tests (read while the player is idle).
  int Column() const { return column_; }
  std::uint8_t Window() const { return window_; }
  int BlockStart() const { return blockStart_; }
  bool RestartRequested() const { return restartRequested_.load() != 0; }
  std::uint8_t Effect() const { return effect_; }
  std::uint8_t Font() const { return font_; }
  std::uint8_t TextColor() const { return textColor_; }
  std::uint8_t BackColor() const { return backColor_; }
  std::uint8_t BlockBackColor() const { return blockBackColor_; }
  int ProgramCounter() const { return programCounter_; }
  std::uint16_t StepDelay() const { return stepDelay_; }
  int LoopDepth() const { return static_cast<int>(loops_.size()); }
  std::uint8_t WindowSlot(int band) const { return windowSlots_[band]; }
  bool DirtyBand(int band) const { return dirtyBands_[band]; }
  const TDots& FrontDots() const { return frontDots_; }
  const TColors& FrontOn() const { return frontOn_; }
  const TColors& FrontOff() const { return frontOff_; }
  const TDots& BackDots() const { return backDots_; }
  const TColors& BackOn() const { return backOn_; }
  const TColors& BackOff() const { return backOff_; }

  // Loop records deeper than this make the program malformed.
  static constexpr int kMaxLoopDepth = 256;

 private:
  struct TLoop {
    int ReturnPc = 0;
    std::uint32_t Count = 0;
  };
  struct TBands {
    int First = 0;  // 0-based, may lie outside 0..7
    int Count = 0;
    std::uint8_t Mask = 0;  // the bands within 0..7
    bool Has(int band) const { return band >= 0 && band < kPlayerBands && (Mask >> band & 1); }
  };

  std::uint8_t ByteAt(int pc) const;
  bool Has(int n) const;  // n bytes from the program counter on
  TBands WindowBands() const;
  bool ColorPair(std::uint8_t& text, std::uint8_t& back);
  const TMyFont& CurrentFont() const;
  // Glyph number - 1 of the current font and the font's size, read under
  // the font set's lock: the window thread may edit fonts while this plays.
  struct TGlyphRead {
    TMyChar Glyph;
    int Width = 0, Bands = 0;
  };
  TGlyphRead ReadGlyph(int number) const;
  // The glyph number of a character in the current font, under the lock.
  int GlyphNumberOf(std::uint8_t ch) const;
  int Columns() const { return widthDots_; }
  std::uint32_t Color(std::uint8_t index) const;

  void Restart();
  void ClearLocked();
  void Draw();
  // Unlocks the buffers while it waits; false when a restart was requested.
  bool Pause(int ms);

  bool SelectWindow();
  bool BlockStartCommand();
  bool BlockEnd();
  bool LiveField();
  void Glyph(int number);
  void DrawGlyph(int number);
  void ScrollGlyphIn(int number);

  void ShiftLeft(const TBands& w, int from, int to);
  void ShiftRight(const TBands& w, int from, int to);
  void CopyBackColumn(const TBands& w, int to, int from);
  void EnterVertically(const TBands& w, bool fromTop);

  TClock clock_;
  TPlayerWait wait_;

  mutable std::recursive_mutex lock_;
  std::unique_lock<std::recursive_mutex>* stepLock_ = nullptr;
  TManualResetEvent stopEvent_;

  int column_ = 0;
  std::uint8_t window_ = 0x11;
  int blockStart_ = 0;
  std::atomic<std::uint8_t> restartRequested_{0};
  std::uint8_t effect_ = 0;
  std::uint8_t font_ = 0;
  std::uint8_t textColor_ = 0;
  std::uint8_t backColor_ = 0;
  std::uint8_t blockBackColor_ = 0;
  int programCounter_ = 1;
  std::uint16_t stepDelay_ = 0;
  std::vector<TLoop> loops_;
  TDots frontDots_{};
  TColors frontOn_{}, frontOff_{};
  TDots backDots_{};
  TColors backOn_{}, backOff_{};
  std::array<std::uint8_t, kPlayerBands> windowSlots_{};
  std::array<bool, kPlayerBands> dirtyBands_{};
  std::string prog_;
  std::function<void()> onDraw_;
  std::string fontMap_;
  const TFontsLib* fontsLib_ = nullptr;
  int widthDots_ = 0;
};
