// Dot-matrix board fonts: one glyph record (TMyChar), one font with its ".fnt"
// file and ".cod" code table (TMyFont), the owned list of fonts (TFontsList)
// and the program's font set that hands out glyphs by a 16-bit font code
// (TFontsLib).
//
// Glyph bytes are column-major: column 0 first, each column Height / 8 bytes,
// the first byte of a column holding rows 0-7, the next rows 8-15 and so on;
// within a byte bit 0 is the topmost row of its eight.
//
// Font code word (16 bits):
//   bits 0-5  font index in the set (0..63); an index the set does not hold
//             gives font 0
//   bit 7     lower half of the 16-dot line (only with bit 8)
//   bit 8     double line: glyphs are handed out twice as high
// Other bits (6: proportional spacing in text codes) are ignored here.
//
// The line mode is never stored in a font: every lookup takes it as an
// argument (TLineMode, or derived from the font code by the TFontsLib calls),
// so preview threads and the compiler can read one font set at once.
// Reading glyphs is safe from several threads as long as nobody changes the
// font being read; adding fonts to a TFontsLib is safe while others read it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

struct TMyChar {
  std::uint8_t Code = 0;     // the character's code page 1251 byte (0 for a special symbol)
  std::uint8_t Flag = 0;     // 0 ordinary glyph, 1 alternate glyph (escape byte 0x95)
  std::uint8_t Special = 0;  // 0 for a character glyph, else the special symbol's number
  std::vector<std::uint8_t> Bits;  // Width * Height / 8 bytes, layout above

  friend bool operator==(const TMyChar&, const TMyChar&) = default;
};

struct TLineMode {
  bool DoubleLine = false;  // glyphs twice as high: source byte k goes to byte 2k ...
  bool LowerHalf = false;   // ... or, with this, to byte 2k + 1
};
// The line mode a font code asks for: bit 8, and bit 7 only when bit 8 is set.
TLineMode LineModeOf(std::uint16_t fontCode);

constexpr int kMaxGlyphs = 255;  // the glyph count is one byte in the file
constexpr int kMaxFonts = 64;    // font codes name fonts 0..63

class TMyFont {
 public:
  // An empty font; a size outside the valid range (width 1..255, height a
  // multiple of 8 from 8 to 64) is taken as 8 x 8.
  TMyFont(std::uint8_t width = 8, std::uint8_t height = 8);
  static std::unique_ptr<TMyFont> CreateEmpty(std::uint8_t width, std::uint8_t height);
  // Reads a font file; nullptr with *error set when it cannot be read or is
  // not a valid font file.
  static std::unique_ptr<TMyFont> CreateFromFile(std::string_view fileName,
                                                 std::string* error = nullptr);

  static bool ValidWidth(int width) { return width >= 1 && width <= 255; }
  static bool ValidHeight(int height) { return height >= 8 && height <= 64 && height % 8 == 0; }

  std::uint8_t Count() const { return static_cast<std::uint8_t>(chars_.size()); }
  std::uint8_t GetWidth() const { return width_; }
  // The height of the glyphs handed out in that line mode: twice the font's
  // height with DoubleLine (the glyphs' byte count doubles with it).
  std::uint8_t GetHeight(TLineMode mode = {}) const;
  const std::string& Name() const { return name_; }
  const std::string& FileName() const { return fileName_; }
  // Bytes of one glyph in the font itself: Width * Height / 8.
  int GlyphSize() const { return width_ * height_ / 8; }

  // Name := the first 32 characters of s.
  void SetName(std::string_view s);

  // Appends a glyph (Special 0, blank dots) and returns its 1-based number;
  // 0 when the font already holds 255 glyphs (nothing is added).
  std::uint8_t AddChar(std::uint8_t code, std::uint8_t flag);
  // Appends a special glyph: Code 0, Special = n; as AddChar.
  std::uint8_t AddSpecial(std::uint8_t n);
  // Removes glyph i (0-based) when it exists.
  void DeleteGlyph(int i);

  // The glyph record itself (0-based), nullptr outside the font.
  const TMyChar* Glyph(int i) const;
  // Replaces the dots of glyph i; false when i is outside the font or bits
  // is not GlyphSize() bytes long.
  bool SetGlyphBits(int i, const std::vector<std::uint8_t>& bits);

  // A copy of glyph i (0-based) in the line mode. Outside the font: Code,
  // Flag, Special 0 and no bytes.
  TMyChar GetChar(int i, TLineMode mode = {}) const;
  // The first glyph with that code and flag; glyph 0 when none matches.
  TMyChar GetCharByCode(std::uint8_t code, std::uint8_t flag, TLineMode mode = {}) const;
  // Glyph number n (1-based); glyph 1 when n is 0 or past the last glyph.
  TMyChar GetCharByNumber(int n, TLineMode mode = {}) const;
  // 0-based index of the first glyph with that code and flag; 0 when none.
  std::uint8_t IndexOf(std::uint8_t code, std::uint8_t flag) const;
  // n when it names a glyph of the font (1..Count), else 1: the glyph number
  // a "/#" text code stands for.
  std::uint8_t GlyphNumberOrFirst(int n) const;

  // Every glyph keeps its first min(old, new) columns, blank columns are
  // added at the right. False (nothing changes) for a width outside 1..255.
  bool SetWidth(int newWidth);
  // Every column keeps its top min(old, new) / 8 bytes, blank rows are added
  // at the bottom. False for a height that is not 8, 16, ... 64.
  bool SetHeight(int newHeight);

  // Glyph order. Mode 0 sorts nothing. Otherwise an exchange sort by Special,
  // then Flag, then Code through CompareGlyphCodes(.., .., mode). Returns the
  // position at which the glyph that stood at index ends up.
  int Sort(int index, int mode);

  // Reads a font file into this font; on any failure the font is unchanged
  // and *error says why. The file is refused when its sizes are invalid or it
  // is shorter than its header says.
  bool LoadFromFile(std::string_view fileName, std::string* error = nullptr);
  // Writes the font to FileName and its code table to FileName + ".cod",
  // each through the crash-safe writer.
  bool Save(std::string* error = nullptr) const;
  bool SaveToFile(std::string_view fileName, std::string* error = nullptr);

  // The file bytes of the font and of its code table.
  std::string FontFileBytes() const;
  std::string CodeTableBytes() const;
  // Parses font file bytes; false with *error when they are not a valid font.
  bool LoadFromBytes(std::string_view bytes, std::string* error = nullptr);

 private:
  std::uint8_t AddGlyph(std::uint8_t code, std::uint8_t flag, std::uint8_t special);

  std::uint8_t width_ = 8;
  std::uint8_t height_ = 8;
  std::vector<TMyChar> chars_;
  std::string fileName_;
  std::string name_;
};

// Caption of a glyph in the font manager: Special >= 211 gives its two
// upper-case hexadecimal digits; else an alternate glyph "A+" and the
// character; else the character.
std::string GlyphCaption(const TMyChar& glyph);
// Name of a glyph in the font manager's list: a special glyph its two
// hexadecimal digits; else "Ctrl+" before the name of an alternate glyph;
// the name is "Пробел" for the space, otherwise the character.
std::string GlyphDisplayName(const TMyChar& glyph);
// -1, 0 or 1. Mode 1 compares the bytes; any other mode compares them in
// display order: the space first, then the digits, then "+", ",", "-" among
// the other bytes by their value.
int CompareGlyphCodes(std::uint8_t a, std::uint8_t b, int mode);

// The owned fonts of a set, at most kMaxFonts. Adding is safe while other
// threads read fonts already added.
class TFontsList {
 public:
  TFontsList() = default;
  TFontsList(const TFontsList&) = delete;
  TFontsList& operator=(const TFontsList&) = delete;

  int Count() const { return count_.load(std::memory_order_acquire); }
  // Appends the font; false (the font is dropped) when the list is full.
  bool Add(std::unique_ptr<TMyFont> font);
  // Frees every font. Not to be called while others read the list.
  void Clear();
  // Font i; font 0 when i is outside the list; a blank 8 x 8 font with one
  // blank glyph when the list is empty.
  const TMyFont& GetItem(int i) const;
  // The font itself for changing it (nullptr outside the list).
  TMyFont* Item(int i);
  // Puts font in the place of font i and frees the old one; false (font
  // dropped) when i is outside the list. Nobody may read font i meanwhile.
  bool Replace(int i, std::unique_ptr<TMyFont> font);

  // The built-in blank font that stands in for an empty set.
  static const TMyFont& BlankFont();

 private:
  std::array<std::unique_ptr<TMyFont>, kMaxFonts> items_;
  std::atomic<int> count_{0};
};

// Something that reads a font set from a thread of its own (a board
// preview). It registers with the set, which stops it while a font is
// replaced and starts it again afterwards.
class IFontsReader {
 public:
  virtual ~IFontsReader() = default;
  // Stops reading and answers whether it was running.
  virtual bool PauseReading() = 0;
  virtual void ResumeReading() = 0;
};

// The program's font set: a list of font file paths and the fonts loaded
// from them. Every change of the path list loads the listed fonts that are
// not loaded yet.
//
// Threads: board previews read the set from their player threads while the
// window thread, and only it, changes the set (the font manager adds fonts
// and edits glyphs while previews play). Adding fonts (AddFont,
// SetFontsList) is safe at any time. Every other change (a font's glyphs,
// size or name edited through Fonts().Item(), the list cleared) is made
// under EditLock(): it waits for the glyph a player is reading and keeps the
// players out until the change is done. A reader in another thread holds
// ReadLock() while it uses a font of the set, and never across a wait.
class TFontsLib {
 public:
  TFontsLib() = default;
  TFontsLib(const TFontsLib&) = delete;
  TFontsLib& operator=(const TFontsLib&) = delete;

  // Fired by AddFont and AddFonts after they added a font file.
  std::function<void()> OnChange;

  // The font file paths. An entry whose file was missing when the list was
  // loaded stays in it; the fonts themselves are Fonts(), numbered by their
  // place there.
  const std::vector<std::string>& FontsList() const { return files_; }
  // Assigns the whole path list and loads the new fonts (LoadNewFonts).
  void SetFontsList(const std::vector<std::string>& list);
  // Adds the full path of fileName when the file exists and the list holds
  // no entry equal to it without regard to case; loads it and fires
  // OnChange. A missing file or a duplicate changes nothing.
  void AddFont(std::string_view fileName);
  // AddFont for each name, loading them together: the files refused are
  // told in one message, and OnChange fires once when any was added.
  void AddFonts(const std::vector<std::string>& fileNames);
  // For each entry in order that no loaded font has as its file name and
  // whose file exists: loads the font, replaces the entry by the font's full
  // path and appends the font. A file that is not a valid font is refused
  // and its entry removed; so is any font past the 64th. The fonts refused
  // in one call are told in one message.
  void LoadNewFonts();

  // Reads font i again from its file into a new font first and, when that
  // worked, puts it in the old one's place with every registered reader
  // stopped for the swap (and restarted when it was running). A file that
  // cannot be read keeps the old font: false with *error.
  bool ReloadFont(int i, std::string* error = nullptr);
  // Readers are registered and unregistered by the window thread; a reader
  // unregisters before it goes.
  void RegisterReader(IFontsReader* reader) const;
  void UnregisterReader(IFontsReader* reader) const;

  // The number of fonts loaded.
  int Count() const { return fonts_.Count(); }
  const TFontsList& Fonts() const { return fonts_; }
  TFontsList& Fonts() { return fonts_; }

  // The font of a code (bits 0-5; font 0 for an index the set does not
  // hold). With no font loaded: the blank 8 x 8 font, and a warning the first
  // time (through the message sink, from the calling thread).
  const TMyFont& GetFont(std::uint16_t fontCode) const;
  // Glyphs of the font of a code, in the code's line mode.
  TMyChar GetChar(std::uint16_t fontCode, std::uint8_t code, std::uint8_t flag) const;
  TMyChar GetCharByNumber(std::uint16_t fontCode, int n) const;
  std::uint8_t GetWidth(std::uint16_t fontCode) const { return GetFont(fontCode).GetWidth(); }
  std::uint8_t GetHeight(std::uint16_t fontCode) const {
    return GetFont(fontCode).GetHeight(LineModeOf(fontCode));
  }

  std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(mutex_); }
  std::unique_lock<std::shared_mutex> EditLock() const { return std::unique_lock(mutex_); }

 private:
  mutable std::shared_mutex mutex_;
  std::vector<std::string> files_;
  TFontsList fonts_;
  mutable std::mutex readersMutex_;
  mutable std::vector<IFontsReader*> readers_;
  mutable std::atomic<bool> warnedEmpty_{false};
};

// The full program path of a file name: relative names are taken against the
// current folder, "." and ".." components are resolved.
std::string ExpandFontFileName(std::string_view fileName);
