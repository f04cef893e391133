/*
 * Interprets a board program byte by byte, one Step at a time, into dot buffers that Render scales
 * into an RGB565 picture. Outside a text block, Step reads control bytes: window selection, loops,
 * block start and restart. Inside a block it reads glyphs, font and colour changes, live fields
 * and the block end, whose effect decides how the back buffers reach the shown front buffers. Step
 * holds the recursive lock for the whole step, and Pause releases it during waits, so Render and
 * the setters can run while an effect animates. Stop sets restartRequested_ and the stop event,
 * which ends a wait at once, and the next Step then calls Restart.
 */
#include "boards/VisStringPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <shared_mutex>
#include <utility>

#include "boards/Colors.h"
#include "boards/MyFont.h"

// ---------------------------------------------------------------------------
// Manual-reset event

void TManualResetEvent::Set() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    set_ = true;
  }
  // Waiters are notified after the lock is released, so they do not wake only to block on it.
  cv_.notify_all();
}

void TManualResetEvent::Reset() {
  std::lock_guard<std::mutex> l(mutex_);
  // Reset wakes nobody; it only arms the next wait.
  set_ = false;
}

bool TManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> l(mutex_);
  return set_;
}

bool TManualResetEvent::WaitFor(int ms) {
  std::unique_lock<std::mutex> l(mutex_);
  // A zero or negative time polls the state without waiting.
  if (ms <= 0) return set_;
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return set_; });
}

// ---------------------------------------------------------------------------
// Tables

int SpeedDelay(std::uint8_t effect, std::uint8_t speed) {
  static const int running[5] = {30, 25, 20, 15, 10};
  static const int sideways[5] = {7, 6, 5, 3, 2};
  static const int vertical[5] = {60, 50, 40, 30, 20};
  // Speeds above 4 clamp to the fastest, and effects not listed get no delay. Example: effect 6 at
  // speed 2 gives 5 ms.
  int v = std::min<int>(speed, 4);
  switch (effect) {
    case 5:
    case 51: return running[v];
    case 6:
    case 7: return sideways[v];
    case 8:
    case 9: return vertical[v];
    case 41: return 90;
    default: return 0;
  }
}

std::string LiveFieldText(std::uint8_t field, const TClockTime& now) {
  auto two = [](int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return std::string(buf);
  };
  switch (field) {
    case kFieldHour: return two(now.Hour);
    case kFieldMinute: return two(now.Minute);
    case kFieldSecond: return two(now.Second);
    case kFieldDay: return two(now.Day);
    case kFieldMonth: return two(now.Month);
    // This keeps the two digits non-negative; a year of -1 gives 99.
    case kFieldYear: return two(((now.Year % 100) + 100) % 100);
    case kFieldTemp1: return "-12";
    case kFieldHumidity: return "95";
    case kFieldDayCounter: {
      using namespace std::chrono;
      // The number of days between a fixed reference day and today, padded with zeros to at least
      // three digits.
      auto to = sys_days{year_month_day{year{now.Year}, month{static_cast<unsigned>(now.Month)},
                                        day{static_cast<unsigned>(now.Day)}}};
      auto from = sys_days{year_month_day{year{2013}, month{2}, day{7}}};
      char buf[32];
      std::snprintf(buf, sizeof buf, "%03ld", static_cast<long>((to - from).count()));
      return buf;
    }
    case kFieldTemp2: return "+22";
    case kFieldTemp3: return "+23";
    case kFieldTemp4: return "+24";
    // The weekday and month fields give one raw byte rather than digits.
    case kFieldWeekday: return std::string(1, static_cast<char>(DayOfWeek(now)));
    case kFieldMonthGlyph: return std::string(1, static_cast<char>(now.Month));
    // An unknown field gives no text, so LiveField draws nothing for it.
    default: return "";
  }
}

// ---------------------------------------------------------------------------
// Player

namespace {
// Clears the pointer to the step's lock when Step returns.
struct TStepLockScope {
  // This holds a reference to the player's pointer, so Pause, called deeper in the step, never
  // sees a lock that has gone.
  std::unique_lock<std::recursive_mutex>*& slot;
  ~TStepLockScope() { slot = nullptr; }
};
}  // namespace

TVisStringPlayer::TVisStringPlayer(TClock clock, TPlayerWait wait)
    : clock_(clock ? std::move(clock) : SystemClock()), wait_(std::move(wait)) {}

std::uint8_t TVisStringPlayer::ByteAt(int pc) const {
  // The program counter is 1-based, and outside the program a byte reads as 0.
  if (pc < 1 || pc > static_cast<int>(prog_.size())) return 0;
  return static_cast<std::uint8_t>(prog_[pc - 1]);
}

bool TVisStringPlayer::Has(int n) const {
  // Example: with 5 program bytes and the counter at 4, Has(2) holds and Has(3) does not.
  return programCounter_ >= 1 && programCounter_ - 1 + n <= static_cast<int>(prog_.size());
}

TVisStringPlayer::TBands TVisStringPlayer::WindowBands() const {
  TBands w;
  // The high nibble is the first band, 1-based, and the low nibble is the band count. Example:
  // 0x23 gives First 1, Count 3 and Mask 0b1110; bands outside the board are left out of the mask.
  w.First = (window_ >> 4) - 1;
  w.Count = window_ & 15;
  for (int k = w.First; k < w.First + w.Count; ++k)
    if (k >= 0 && k < kPlayerBands) w.Mask |= static_cast<std::uint8_t>(1u << k);
  return w;
}

bool TVisStringPlayer::ColorPair(std::uint8_t& text, std::uint8_t& back) {
  // The counter advances only when both palette positions are present.
  if (!Has(2)) return false;
  const IPalette& p = GetPalette();
  text = p.ColorAtPosition(ByteAt(programCounter_));
  back = p.ColorAtPosition(ByteAt(programCounter_ + 1));
  programCounter_ += 2;
  return true;
}

const TMyFont& TVisStringPlayer::CurrentFont() const {
  // An empty set gives the blank font here rather than through the set,
  // which would warn the user from the player thread.
  if (!fontsLib_ || fontsLib_->Count() == 0) return TFontsList::BlankFont();
  return fontsLib_->GetFont(font_);
}

TVisStringPlayer::TGlyphRead TVisStringPlayer::ReadGlyph(int number) const {
  // The font set's shared lock is held while the glyph is read.
  std::shared_lock<std::shared_mutex> fonts;
  if (fontsLib_) fonts = fontsLib_->ReadLock();
  const TMyFont& font = CurrentFont();
  // Outside the font: no bytes, drawn blank.
  return {font.GetChar(number - 1), font.GetWidth(), font.GetHeight() / 8};
}

int TVisStringPlayer::GlyphNumberOf(std::uint8_t ch) const {
  std::shared_lock<std::shared_mutex> fonts;
  if (fontsLib_) fonts = fontsLib_->ReadLock();
  // Glyph numbers are one above the font's index, matching the number - 1 in ReadGlyph.
  return CurrentFont().IndexOf(ch, 0) + 1;
}

std::uint32_t TVisStringPlayer::Color(std::uint8_t index) const { return GetPalette().GetColor(index); }

void TVisStringPlayer::Draw() {
  if (onDraw_) onDraw_();
}

void TVisStringPlayer::Stop() {
  // Any nonzero value makes the next Step restart, and the event ends a running Delay.
  restartRequested_.store(1);
  stopEvent_.Set();
}

void TVisStringPlayer::Delay(int ms) {
  stopEvent_.Reset();
  // A stop that came just before the reset has already set the flag.
  if (restartRequested_.load()) return;
  // A supplied wait function does the waiting, given the event and the time.
  if (wait_)
    wait_(stopEvent_, ms);
  else
    stopEvent_.WaitFor(ms);
}

bool TVisStringPlayer::Pause(int ms) {
  // A pending restart ends the caller's effect loop at once. The step's lock is released during
  // the wait, so Render and the setters are not blocked.
  if (restartRequested_.load()) return false;
  if (stepLock_) stepLock_->unlock();
  Delay(ms);
  if (stepLock_) stepLock_->lock();
  // True only when no Stop came during the wait.
  return restartRequested_.load() == 0;
}

void TVisStringPlayer::Clear() {
  std::lock_guard<std::recursive_mutex> l(lock_);
  ClearLocked();
}

void TVisStringPlayer::ClearLocked() {
  // With every buffer zeroed, all dots are unlit with colour 0; Draw asks the owner to repaint.
  windowSlots_.fill(0);
  dirtyBands_.fill(false);
  frontDots_ = {};
  frontOn_ = {};
  frontOff_ = {};
  backDots_ = {};
  backOn_ = {};
  backOff_ = {};
  Draw();
}

void TVisStringPlayer::Restart() {
  programCounter_ = 1;
  effect_ = font_ = textColor_ = backColor_ = blockBackColor_ = 0;
  blockStart_ = 0;
  // 0x11 is the first band alone.
  window_ = 0x11;
  restartRequested_.store(0);
  ClearLocked();
  loops_.clear();
}

bool TVisStringPlayer::Step() {
  std::unique_lock<std::recursive_mutex> lk(lock_);
  stepLock_ = &lk;
  TStepLockScope scope{stepLock_};

  // Restart runs under the step's lock, so a Stop from another thread never resets the buffers
  // while a step is using them.
  if (restartRequested_.load()) Restart();

  if (effect_ == 0) {
    // Outside a block, each control byte is consumed here; any other byte fails the step.
    switch (ByteAt(programCounter_)) {
      case 0xFA:
        // The next step starts the program again from its first byte.
        restartRequested_.store(1);
        return true;
      case 0xFD:
        ++programCounter_;
        return SelectWindow();
      case 0x43:  // loop end
        // A loop end without an open loop fails the step.
        if (loops_.empty()) return false;
        ++programCounter_;
        // Example: a count of 3 runs the body three times. The end jumps back twice and pops the
        // loop on the third pass.
        if (--loops_.back().Count == 0)
          loops_.pop_back();
        else
          programCounter_ = loops_.back().ReturnPc;
        return true;
      case 0x00:
        ++programCounter_;
        return BlockStartCommand();
      case 0x42: {  // loop begin
        ++programCounter_;
        // Nesting deeper than kMaxLoopDepth fails the step.
        if (!Has(1) || static_cast<int>(loops_.size()) >= kMaxLoopDepth) return false;
        std::uint32_t n = ByteAt(programCounter_);
        ++programCounter_;
        // ReturnPc is the byte after the count, which is the first byte of the body.
        loops_.push_back({programCounter_, n});
        return true;
      }
      default: return false;
    }
  }

  // Inside a text block. A block that runs off the end of the program is
  // malformed (it would otherwise read blank glyphs for ever).
  if (!Has(1)) return false;
  std::uint8_t b = ByteAt(programCounter_++);
  switch (b) {
    case 0xFB: {
      if (!Has(1)) return false;
      std::uint8_t f = ByteAt(programCounter_++);
      // The low 6 bits pick a font-map slot whose byte is the font code; slots past the map use
      // their own number. The top two bits are kept. Example: with a 3-byte map, 0x45 picks slot
      // 5, so font_ becomes 0x45.
      std::size_t slot = f & 63;
      std::uint8_t code = slot < fontMap_.size() ? static_cast<std::uint8_t>(fontMap_[slot]) : slot;
      font_ = static_cast<std::uint8_t>(code | (f & 0xC0));
      return true;
    }
    case 0xFC: {
      std::uint8_t t = 0, bg = 0;
      if (!ColorPair(t, bg)) return false;
      textColor_ = t;
      backColor_ = bg;
      return true;
    }
    case 0xFE: return LiveField();
    case 0xFF: return BlockEnd();
    default:
      // Any other byte is drawn as that glyph number.
      Glyph(b);
      return true;
  }
}

bool TVisStringPlayer::SelectWindow() {
  if (!Has(1)) return false;
  window_ = ByteAt(programCounter_++);
  TBands w = WindowBands();
  bool cleared = false;
  for (int k = 0; k < kPlayerBands; ++k) {
    // A band whose recorded window overlaps the new one and also reaches outside it is forgotten
    // and marked dirty, so the next block start blanks it.
    if ((windowSlots_[k] & w.Mask) && (windowSlots_[k] & ~w.Mask)) {
      windowSlots_[k] = 0;
      dirtyBands_[k] = true;
      cleared = true;
    }
  }
  for (int k = 0; k < kPlayerBands; ++k)
    if (w.Has(k)) windowSlots_[k] = w.Mask;
  if (cleared) Draw();
  return true;
}

bool TVisStringPlayer::BlockStartCommand() {
  if (!Has(1)) return false;
  std::uint8_t e = ByteAt(programCounter_++);
  effect_ = e;
  // 0x27 resets the start column and leaves block mode at once.
  if (e == 0x27) {
    blockStart_ = 0;
    effect_ = 0;
    return true;
  }
  // 0x28 also resets the start column, then goes on as an ordinary block.
  if (e == 0x28) blockStart_ = 0;
  if (!Has(3)) return false;
  // Effect 3 is a timed wait of seconds and hundredths; for example, 2 and 50 wait 2500 ms. It has
  // no body, so effect_ goes back to 0.
  if (e == 3) {
    int s = ByteAt(programCounter_), h = ByteAt(programCounter_ + 1);
    programCounter_ += 2;
    effect_ = 0;
    Pause(s * 1000 + h * 10);
    return true;
  }
  if (!Has(4)) return false;
  stepDelay_ = static_cast<std::uint16_t>(SpeedDelay(e, ByteAt(programCounter_++)));
  std::uint8_t text = 0, back = 0;
  if (!ColorPair(text, back)) return false;
  blockBackColor_ = back;
  // The start column is counted from blockStart_.
  column_ = ByteAt(programCounter_++) + blockStart_;

  const std::uint32_t on = Color(text), off = Color(back);
  // The back buffer starts empty, in the block's text and background colours.
  backDots_ = {};
  for (auto& c : backOn_) c.fill(on);
  for (auto& c : backOff_) c.fill(off);

  // These effects always blank their whole window first; the others blank only the bands that a
  // window change marked dirty.
  if (e == 5 || e == 8 || e == 9 || e == 51) {
    TBands w = WindowBands();
    for (int k = 0; k < kPlayerBands; ++k)
      if (w.Has(k)) dirtyBands_[k] = true;
  }
  bool blanked = false;
  for (int k = 0; k < kPlayerBands; ++k) {
    if (!dirtyBands_[k]) continue;
    // Blanking covers the columns from the block start to the end of the buffer.
    for (int c = std::max(blockStart_, 0); c < kPlayerColumns; ++c) {
      frontDots_[c][k] = 0;
      frontOff_[c][k] = off;
    }
    dirtyBands_[k] = false;
    blanked = true;
  }
  if (blanked) Draw();
  return true;
}

void TVisStringPlayer::Glyph(int number) {
  // These effects animate each glyph as it is read; the others draw into the back buffer, which
  // the block end shows.
  if (effect_ == 5 || effect_ == 51)
    ScrollGlyphIn(number);
  else
    DrawGlyph(number);
}

void TVisStringPlayer::DrawGlyph(int number) {
  const auto [g, width, b] = ReadGlyph(number);
  const TBands w = WindowBands();
  if (b > 0) {
    // Glyph bytes run column by column, b bytes per column. Example: with b 2, byte 5 lands in
    // column column_ + 2 and band First + 1.
    for (std::size_t i = 0; i < g.Bits.size(); ++i) {
      long col = static_cast<long>(column_) + static_cast<long>(i) / b;
      int band = w.First + static_cast<int>(i) % b;
      if (col >= 0 && col < kPlayerColumns && band >= 0 && band < kPlayerBands)
        backDots_[col][band] = g.Bits[i];
    }
  }
  const std::uint32_t on = Color(textColor_), off = Color(backColor_);
  // Only the glyph's columns in the window's bands take the current colours.
  for (int c = std::max(column_, 0); c < column_ + width && c < kPlayerColumns; ++c)
    for (int k = 0; k < kPlayerBands; ++k)
      if (w.Has(k)) {
        backOn_[c][k] = on;
        backOff_[c][k] = off;
      }
  // Far past the buffers nothing is drawn; keep the column from overflowing.
  column_ = std::min(column_ + width, 1 << 24);
}

void TVisStringPlayer::ScrollGlyphIn(int number) {
  const auto [g, width, b] = ReadGlyph(number);
  const TBands w = WindowBands();
  const std::uint32_t on = Color(textColor_), off = Color(backColor_);
  // The glyph is built in back columns from 0, then fed in column by column below.
  for (int c = 0; c < width && c < kPlayerColumns; ++c) {
    for (int k = 0; k < kPlayerBands; ++k) {
      if (!w.Has(k)) continue;
      int i = k - w.First;  // the glyph's byte of this band, when it has one
      std::size_t at = static_cast<std::size_t>(c) * b + i;
      backDots_[c][k] = i < b && at < g.Bits.size() ? g.Bits[at] : 0;
      backOn_[c][k] = on;
      backOff_[c][k] = off;
    }
    // Glyph bytes past the window still land in their bands, as when drawing.
    for (int i = 0; i < b; ++i) {
      int band = w.First + i;
      std::size_t at = static_cast<std::size_t>(c) * b + i;
      if (band >= 0 && band < kPlayerBands && !w.Has(band) && at < g.Bits.size())
        backDots_[c][band] = g.Bits[at];
    }
  }
  const int last = std::min(widthDots_, kPlayerColumns) - 1;
  // For each glyph column, the window shifts left by one from blockStart_ and the column enters at
  // the last shown column, with one Draw and Pause each.
  for (int s = 0; s < width; ++s) {
    if (restartRequested_.load()) break;
    if (last >= blockStart_ && last >= 0) {
      ShiftLeft(w, blockStart_, last);
      for (int k = 0; k < kPlayerBands; ++k) {
        if (!w.Has(k)) continue;
        frontDots_[last][k] = s < kPlayerColumns ? backDots_[s][k] : 0;
        frontOn_[last][k] = on;
        frontOff_[last][k] = off;
      }
    }
    Draw();
    if (!Pause(stepDelay_)) break;
  }
}

void TVisStringPlayer::ShiftLeft(const TBands& w, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, kPlayerColumns - 1);
  // Each column takes its right neighbour's dots and colours, so column to keeps its old content
  // until the caller overwrites it. Only window bands move.
  for (int c = from; c < to; ++c)
    for (int k = 0; k < kPlayerBands; ++k)
      if (w.Has(k)) {
        frontDots_[c][k] = frontDots_[c + 1][k];
        frontOn_[c][k] = frontOn_[c + 1][k];
        frontOff_[c][k] = frontOff_[c + 1][k];
      }
}

void TVisStringPlayer::ShiftRight(const TBands& w, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, kPlayerColumns - 1);
  // This mirrors ShiftLeft: each column takes its left neighbour's content, and column from keeps
  // its own.
  for (int c = to; c > from; --c)
    for (int k = 0; k < kPlayerBands; ++k)
      if (w.Has(k)) {
        frontDots_[c][k] = frontDots_[c - 1][k];
        frontOn_[c][k] = frontOn_[c - 1][k];
        frontOff_[c][k] = frontOff_[c - 1][k];
      }
}

void TVisStringPlayer::CopyBackColumn(const TBands& w, int to, int from) {
  // Columns outside the buffers are ignored.
  if (to < 0 || to >= kPlayerColumns || from < 0 || from >= kPlayerColumns) return;
  for (int k = 0; k < kPlayerBands; ++k)
    if (w.Has(k)) {
      frontDots_[to][k] = backDots_[from][k];
      frontOn_[to][k] = backOn_[from][k];
      frontOff_[to][k] = backOff_[from][k];
    }
}

void TVisStringPlayer::EnterVertically(const TBands& w, bool fromTop) {
  const int from = std::max(blockStart_, 0);
  const int to = std::min(widthDots_, kPlayerColumns) - 1;
  std::vector<int> bands;
  for (int k = 0; k < kPlayerBands; ++k)
    if (w.Has(k)) bands.push_back(k);
  if (bands.empty() || to < from) return;
  // Colours are copied at once; only the dots animate.
  for (int c = from; c <= to; ++c)
    for (int k : bands) {
      frontOn_[c][k] = backOn_[c][k];
      frontOff_[c][k] = backOff_[c][k];
    }
  const int n = static_cast<int>(bands.size());
  // One step per dot row of the window, 8 per band.
  for (int step = 0; step < n * 8; ++step) {
    if (restartRequested_.load()) return;
    // fromTop: back bands from the last up, rows from the bottom up;
    // otherwise back bands from the first down, rows from the top down.
    const int source = fromTop ? bands[n - 1 - step / 8] : bands[step / 8];
    const int row = fromTop ? 7 - step % 8 : step % 8;
    for (int c = from; c <= to; ++c) {
      int bit = backDots_[c][source] >> row & 1;
      if (fromTop) {
        // Bit 0 is a band's top row, as Render reads it, so shifting left moves every dot one row
        // down. Each band's bit 7 carries into the band below, and the new row enters at the top.
        for (int j = n - 1; j > 0; --j)
          frontDots_[c][bands[j]] = static_cast<std::uint8_t>(frontDots_[c][bands[j]] << 1 |
                                                              frontDots_[c][bands[j - 1]] >> 7);
        frontDots_[c][bands[0]] = static_cast<std::uint8_t>(frontDots_[c][bands[0]] << 1 | bit);
      } else {
        // Shifting right moves the dots up. Bit 0 of the band below carries into bit 7, and the
        // new row enters at the bottom of the last band.
        for (int j = 0; j < n - 1; ++j)
          frontDots_[c][bands[j]] = static_cast<std::uint8_t>(frontDots_[c][bands[j]] >> 1 |
                                                              (frontDots_[c][bands[j + 1]] & 1) << 7);
        frontDots_[c][bands[n - 1]] =
            static_cast<std::uint8_t>(frontDots_[c][bands[n - 1]] >> 1 | bit << 7);
      }
    }
    Draw();
    if (!Pause(stepDelay_)) return;
  }
}

bool TVisStringPlayer::BlockEnd() {
  const TBands w = WindowBands();
  const int last = std::min(widthDots_, kPlayerColumns) - 1;
  auto copyAll = [&] {
    for (int c = std::max(blockStart_, 0); c < kPlayerColumns; ++c) CopyBackColumn(w, c, c);
    Draw();
  };
  switch (effect_) {
    case 4: copyAll(); break;
    // The text scrolls out to the left, and blank columns in the block's background enter from the
    // right, widthDots_ - blockStart_ times.
    case 5: {
      const std::uint32_t off = Color(blockBackColor_);
      for (int i = 0; i < widthDots_ - blockStart_; ++i) {
        if (restartRequested_.load()) break;
        if (last >= blockStart_) {
          ShiftLeft(w, blockStart_, last);
          for (int k = 0; k < kPlayerBands; ++k)
            if (w.Has(k)) {
              frontDots_[last][k] = 0;
              frontOff_[last][k] = off;
            }
        }
        Draw();
        if (!Pause(stepDelay_)) break;
      }
      break;
    }
    case 6:
      // Back columns enter at the right edge one by one, the leftmost first.
      for (int s = std::max(blockStart_, 0); s <= last; ++s) {
        if (restartRequested_.load()) break;
        ShiftLeft(w, blockStart_, last);
        CopyBackColumn(w, last, s);
        Draw();
        if (!Pause(stepDelay_)) break;
      }
      break;
    case 7:
      // Back columns enter at the block start one by one, the rightmost first.
      for (int s = last; s >= std::max(blockStart_, 0); --s) {
        if (restartRequested_.load()) break;
        ShiftRight(w, blockStart_, last);
        CopyBackColumn(w, std::max(blockStart_, 0), s);
        Draw();
        if (!Pause(stepDelay_)) break;
      }
      break;
    case 8: EnterVertically(w, true); break;
    case 9: EnterVertically(w, false); break;
    case 40:
      // The whole buffer is shown, then blockStart_ moves to the column after the drawn text, so
      // the next block draws and blanks only from there.
      blockStart_ = 0;
      copyAll();
      blockStart_ = column_;
      break;
    default: break;  // curtains and scrolling show nothing
  }
  // The block ends even when a Stop cut its animation short.
  effect_ = 0;
  return true;
}

bool TVisStringPlayer::LiveField() {
  if (!Has(4)) return false;
  const std::uint8_t k = ByteAt(programCounter_);
  // A live field takes four bytes, and only the first, the field code, is read. Its bit 0x40 draws
  // the text's bytes as glyph numbers instead of looking them up in the font.
  programCounter_ += 4;
  const std::string text = LiveFieldText(k, clock_());
  for (char ch : text) {
    if (restartRequested_.load()) break;
    int number = (k & 0x40) ? static_cast<std::uint8_t>(ch)
                            : GlyphNumberOf(static_cast<std::uint8_t>(ch));
    Glyph(number);
  }
  return true;
}

void TVisStringPlayer::Render(std::uint16_t* dest, int stride, int rows, int columns, bool large) const {
  if (!dest) return;
  std::lock_guard<std::recursive_mutex> l(lock_);
  // Requests larger than the buffers are cut to them.
  rows = std::clamp(rows, 0, kPlayerBands * 8);
  columns = std::clamp(columns, 0, kPlayerColumns);
  const int cell = large ? 4 : 2;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      const int band = r / 8;
      // Row r is bit r % 8 of band r / 8.
      const bool lit = frontDots_[c][band] >> (r % 8) & 1;
      const auto color = static_cast<std::uint16_t>(lit ? frontOn_[c][band] : frontOff_[c][band]);
      std::uint16_t* p = dest + static_cast<std::ptrdiff_t>(r) * cell * stride + c * cell;
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
          p[static_cast<std::ptrdiff_t>(y) * stride + x] = large && (y == 0 || x == 3) ? 0 : color;
    }
  }
}

void TVisStringPlayer::SetProg(const std::string& prog) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  prog_ = prog;
}

std::string TVisStringPlayer::GetProg() const {
  std::lock_guard<std::recursive_mutex> l(lock_);
  return prog_;
}

void TVisStringPlayer::SetOnDraw(std::function<void()> onDraw) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  onDraw_ = std::move(onDraw);
}

void TVisStringPlayer::SetWidthDots(int width) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  // The width is clamped to the buffers, so scrolls never index past them.
  widthDots_ = std::clamp(width, 0, kPlayerColumns);
}

int TVisStringPlayer::GetWidthDots() const {
  std::lock_guard<std::recursive_mutex> l(lock_);
  return widthDots_;
}

void TVisStringPlayer::SetFontMap(const std::string& map) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  fontMap_ = map;
}

void TVisStringPlayer::SetFontsLib(const TFontsLib* lib) {
  std::lock_guard<std::recursive_mutex> l(lock_);
  fontsLib_ = lib;
}

const TFontsLib* TVisStringPlayer::GetFontsLib() const {
  std::lock_guard<std::recursive_mutex> l(lock_);
  return fontsLib_;
}
