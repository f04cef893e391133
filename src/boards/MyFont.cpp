/*
 * Holds bitmap fonts whose glyph bits are stored column by column, with height / 8 bytes per
 * column. Each font reads and writes a byte layout of header, code table and bits, and saves a
 * ".cod" table of codes beside its file. TFontsList keeps up to kMaxFonts fonts in fixed slots and
 * publishes its count with release ordering after a slot is filled. TFontsLib keeps the list of
 * font files, loads those not yet loaded, and maps a font code to a glyph: the low six bits pick
 * the font, and bits 8 and 7 pick the line mode. ReloadFont pauses the registered readers, swaps
 * the font under the edit lock, and then resumes them.
 */
#include "boards/MyFont.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "model/Encoding.h"
#include "model/CountText.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

// Bit 8 selects double-line mode, and bit 7 selects the lower half only within it. For example,
// 0x180 gives double line and lower half, while 0x080 gives neither.
TLineMode LineModeOf(std::uint16_t fontCode) {
  TLineMode m;
  m.DoubleLine = (fontCode & 0x100) != 0;
  m.LowerHalf = m.DoubleLine && (fontCode & 0x80) != 0;
  return m;
}

// ---------------------------------------------------------------- TMyFont

TMyFont::TMyFont(std::uint8_t width, std::uint8_t height) {
  // An invalid width or height leaves both at their member defaults.
  if (ValidWidth(width) && ValidHeight(height)) {
    width_ = width;
    height_ = height;
  }
}

std::unique_ptr<TMyFont> TMyFont::CreateEmpty(std::uint8_t width, std::uint8_t height) {
  return std::make_unique<TMyFont>(width, height);
}

// Returns null when reading or parsing fails, with the reason stored in error by LoadFromFile.
std::unique_ptr<TMyFont> TMyFont::CreateFromFile(std::string_view fileName, std::string* error) {
  auto font = std::make_unique<TMyFont>();
  if (!font->LoadFromFile(fileName, error)) return nullptr;
  return font;
}

std::uint8_t TMyFont::GetHeight(TLineMode mode) const {
  return static_cast<std::uint8_t>(mode.DoubleLine ? height_ * 2 : height_);
}

// At most the first 32 bytes of the name are kept.
void TMyFont::SetName(std::string_view s) { name_ = std::string(s.substr(0, 32)); }

// Returns 0 when the font is full. Otherwise it returns the new glyph's 1-based number. Sort with
// mode 0 returns the index unchanged, so the new all-zero glyph stays last and its number equals
// Count().
std::uint8_t TMyFont::AddGlyph(std::uint8_t code, std::uint8_t flag, std::uint8_t special) {
  if (chars_.size() >= kMaxGlyphs) return 0;
  TMyChar c;
  c.Code = code;
  c.Flag = flag;
  c.Special = special;
  c.Bits.assign(GlyphSize(), 0);
  chars_.push_back(std::move(c));
  return static_cast<std::uint8_t>(Sort(Count() - 1, 0) + 1);
}

std::uint8_t TMyFont::AddChar(std::uint8_t code, std::uint8_t flag) { return AddGlyph(code, flag, 0); }

// A special glyph has code and flag 0 and is told apart only by its special number.
std::uint8_t TMyFont::AddSpecial(std::uint8_t n) { return AddGlyph(0, 0, n); }

void TMyFont::DeleteGlyph(int i) {
  if (i >= 0 && i < Count()) chars_.erase(chars_.begin() + i);
}

// Returns null for any index outside the glyphs.
const TMyChar* TMyFont::Glyph(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return &chars_[i];
}

// Rejects a bit vector whose size is not exactly GlyphSize(), so every glyph keeps the font's
// layout.
bool TMyFont::SetGlyphBits(int i, const std::vector<std::uint8_t>& bits) {
  if (i < 0 || i >= Count() || static_cast<int>(bits.size()) != GlyphSize()) return false;
  chars_[i].Bits = bits;
  return true;
}

// An out-of-range index gives a default TMyChar. In double-line mode each byte moves to the even
// slot (upper half) or the odd slot (lower half) of a column twice as tall. For example, an 8-dot
// glyph with bits {a, b} becomes {a, 0, b, 0} in the upper half and {0, a, 0, b} in the lower
// half.
TMyChar TMyFont::GetChar(int i, TLineMode mode) const {
  if (i < 0 || i >= Count()) return TMyChar{};
  TMyChar g = chars_[i];
  if (mode.DoubleLine) {
    std::vector<std::uint8_t> wide(g.Bits.size() * 2, 0);
    for (std::size_t k = 0; k < g.Bits.size(); ++k) wide[2 * k + (mode.LowerHalf ? 1 : 0)] = g.Bits[k];
    g.Bits = std::move(wide);
  }
  return g;
}

// The first glyph that matches both code and flag wins. With no match, glyph 0 is used, which is
// an empty TMyChar when the font has no glyphs.
TMyChar TMyFont::GetCharByCode(std::uint8_t code, std::uint8_t flag, TLineMode mode) const {
  for (int i = 0; i < Count(); ++i)
    if (chars_[i].Code == code && chars_[i].Flag == flag) return GetChar(i, mode);
  return GetChar(0, mode);
}

TMyChar TMyFont::GetCharByNumber(int n, TLineMode mode) const {
  return GetChar(GlyphNumberOrFirst(n) - 1, mode);
}

// A code that is not found also gives 0, the same result as a match at index 0.
std::uint8_t TMyFont::IndexOf(std::uint8_t code, std::uint8_t flag) const {
  for (int i = 0; i < Count(); ++i)
    if (chars_[i].Code == code && chars_[i].Flag == flag) return static_cast<std::uint8_t>(i);
  return 0;
}

// Maps any number outside 1..Count() to 1, including every number when the font is empty.
std::uint8_t TMyFont::GlyphNumberOrFirst(int n) const {
  return (n >= 1 && n <= Count()) ? static_cast<std::uint8_t>(n) : 1;
}

// Keeps the leading columns and cuts or zero-pads at the right. For example, narrowing an 8-wide,
// 16-high font to 6 keeps 6 * 2 = 12 bytes per glyph.
bool TMyFont::SetWidth(int newWidth) {
  if (!ValidWidth(newWidth)) return false;
  const int bands = height_ / 8;
  const int keep = std::min<int>(width_, newWidth) * bands;
  for (auto& c : chars_) {
    std::vector<std::uint8_t> bits(newWidth * bands, 0);
    std::copy_n(c.Bits.begin(), keep, bits.begin());
    c.Bits = std::move(bits);
  }
  width_ = static_cast<std::uint8_t>(newWidth);
  return true;
}

// Keeps each column's top bands and drops or zero-fills the bottom ones. For example, going from
// 16 to 8 dots keeps byte 2 * col of each glyph.
bool TMyFont::SetHeight(int newHeight) {
  if (!ValidHeight(newHeight)) return false;
  const int oldBands = height_ / 8, newBands = newHeight / 8;
  const int keep = std::min(oldBands, newBands);
  for (auto& c : chars_) {
    std::vector<std::uint8_t> bits(width_ * newBands, 0);
    for (int col = 0; col < width_; ++col)
      for (int b = 0; b < keep; ++b) bits[col * newBands + b] = c.Bits[col * oldBands + b];
    c.Bits = std::move(bits);
  }
  height_ = static_cast<std::uint8_t>(newHeight);
  return true;
}

// Mode 1 compares the plain byte values. Any other mode ranks the space first (rank 0), digits
// next (ranks 1 to 10), codes 43 to 45 at ranks 26 to 28, and every other code by its own value.
int CompareGlyphCodes(std::uint8_t a, std::uint8_t b, int mode) {
  auto rank = [mode](std::uint8_t c) -> int {
    if (mode == 1) return c;
    if (c == 32) return 0;
    if (c >= '0' && c <= '9') return c - '0' + 1;
    if (c >= 43 && c <= 45) return c - 43 + 26;
    return c;
  };
  int ra = rank(a), rb = rank(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Mode 0, or fewer than two glyphs, leaves the order as it is. Otherwise, for each position i,
// every later glyph that belongs before it is swapped in, so position i ends up holding the least
// remaining glyph. The index follows its glyph through each swap, and its final position is
// returned.
int TMyFont::Sort(int index, int mode) {
  if (mode == 0 || Count() < 2) return index;
  // Ordinary glyphs (special 0) come before special ones, lower special numbers first; then glyphs
  // are ordered by flag and finally by code rank.
  auto after = [mode](const TMyChar& x, const TMyChar& y) {
    if (x.Special != y.Special) return x.Special > y.Special;
    if (x.Flag != y.Flag) return x.Flag > y.Flag;
    return CompareGlyphCodes(x.Code, y.Code, mode) > 0;
  };
  const int n = Count();
  for (int i = 0; i <= n - 2; ++i)
    for (int j = i; j <= n - 1; ++j)
      if (after(chars_[i], chars_[j])) {
        std::swap(chars_[i], chars_[j]);
        if (index == i)
          index = j;
        else if (index == j)
          index = i;
      }
  return index;
}

// ---------------------------------------------------------------- files

std::string TMyFont::FontFileBytes() const {
  // The layout is: name length byte, name, width, height, glyph count, then three bytes per glyph
  // (code, flag, special), then every glyph's bits in the same order.
  std::string out;
  out += static_cast<char>(name_.size());
  out += name_;
  out += static_cast<char>(width_);
  out += static_cast<char>(height_);
  out += static_cast<char>(Count());
  for (const auto& c : chars_) {
    out += static_cast<char>(c.Code);
    out += static_cast<char>(c.Flag);
    out += static_cast<char>(c.Special);
  }
  for (const auto& c : chars_) out.append(c.Bits.begin(), c.Bits.end());
  return out;
}

// Each entry is the code, the flag and the glyph's 1-based number.
std::string TMyFont::CodeTableBytes() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += static_cast<char>(chars_[i].Code);
    out += static_cast<char>(chars_[i].Flag);
    out += static_cast<char>(i + 1);
  }
  return out;
}

// The header, the size and the total length are all checked before any glyph is read. The font is
// built in a temporary, so *this is unchanged on failure. For example, a 4-byte name, width 8,
// height 16 and 2 glyphs give glyphSize 16 and need 8 + 6 + 32 = 46 bytes.
bool TMyFont::LoadFromBytes(std::string_view bytes, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t pos = 0;
  if (bytes.empty()) return fail(Tr("Файл шрифта пуст"));
  const std::size_t nameLen = at(pos++);
  if (bytes.size() < pos + nameLen + 3) return fail(Tr("Файл шрифта короче своего заголовка"));
  std::string name(bytes.substr(pos, nameLen));
  pos += nameLen;
  const int width = at(pos++), height = at(pos++), count = at(pos++);
  if (!ValidWidth(width))
    return fail(TrFormat(Tr("Неверная ширина шрифта: %s"), {std::to_string(width)}));
  if (!ValidHeight(height))
    return fail(TrFormat(Tr("Неверная высота шрифта: %s"), {std::to_string(height)}));
  const std::size_t glyphSize = static_cast<std::size_t>(width) * height / 8;
  const std::size_t need = pos + 3 * static_cast<std::size_t>(count) + glyphSize * count;
  if (bytes.size() < need)
    return fail(TrFormat(Tr("Файл шрифта обрезан: нужно %s, в файле %s"),
                         {BytesText(static_cast<long long>(need)),
                          BytesText(static_cast<long long>(bytes.size()))}));

  TMyFont f(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  f.name_ = std::move(name);
  for (int i = 0; i < count; ++i) {
    std::uint8_t code = at(pos), flag = at(pos + 1), special = at(pos + 2);
    pos += 3;
    // A glyph with a nonzero special byte is added with its 1-based place in the file as its
    // special number.
    if (special == 0)
      f.AddChar(code, flag);
    else
      f.AddSpecial(static_cast<std::uint8_t>(i + 1));
  }
  // The bits are read before sorting. Adding with mode 0 keeps file order, so chars_[i] still
  // matches the file's i-th entry.
  for (int i = 0; i < count; ++i) {
    auto first = bytes.begin() + static_cast<std::ptrdiff_t>(pos);
    f.chars_[i].Bits.assign(first, first + static_cast<std::ptrdiff_t>(glyphSize));
    pos += glyphSize;
  }
  // The position that Sort returns is not needed here.
  f.Sort(f.Count() - 1, 2);
  // Members are replaced only after every check has passed; fileName_ is left to LoadFromFile.
  width_ = f.width_;
  height_ = f.height_;
  chars_ = std::move(f.chars_);
  name_ = std::move(f.name_);
  return true;
}

// Read errors are passed on as they are, and parse errors get the shown path appended. fileName_
// becomes the expanded path only on success.
bool TMyFont::LoadFromFile(std::string_view fileName, std::string* error) {
  std::string full = ExpandFontFileName(fileName);
  std::string data, why;
  if (!fsys::ReadFile(full, data, &why)) {
    if (error) *error = why;
    return false;
  }
  if (!LoadFromBytes(data, &why)) {
    if (error) *error = why + " (" + errtext::ShownPath(full) + ")";
    return false;
  }
  fileName_ = full;
  return true;
}

// The font file is written first. If it fails, the ".cod" table is not written; if the table
// fails, the font file has already been replaced.
bool TMyFont::Save(std::string* error) const {
  if (fileName_.empty()) {
    if (error) *error = Tr("У шрифта нет имени файла");
    return false;
  }
  if (!fsys::WriteFileAtomic(fileName_, FontFileBytes(), error)) return false;
  return fsys::WriteFileAtomic(fileName_ + ".cod", CodeTableBytes(), error);
}

// The file name is kept even when the save fails.
bool TMyFont::SaveToFile(std::string_view fileName, std::string* error) {
  fileName_ = std::string(fileName);
  return Save(error);
}

// ---------------------------------------------------------------- captions

namespace {
// Two upper-case hex digits; the buffer holds them plus the terminator.
std::string Hex2(std::uint8_t v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}
}  // namespace

// Special numbers of 211 and above are shown in hex. Any other glyph shows its code as a
// character, prefixed with "A+" when flagged.
std::string GlyphCaption(const TMyChar& glyph) {
  if (glyph.Special >= 211) return Hex2(glyph.Special);
  std::string ch(1, static_cast<char>(glyph.Code));
  return glyph.Flag ? "A+" + ch : ch;
}

// Any nonzero special number is shown in hex, and code 32 is shown by name.
std::string GlyphDisplayName(const TMyChar& glyph) {
  if (glyph.Special != 0) return Hex2(glyph.Special);
  std::string name = glyph.Code == 32 ? Tr("Пробел") : std::string(1, static_cast<char>(glyph.Code));
  // The key as Russian keyboards and desktops name it.
  return glyph.Flag ? Tr("Ctrl+") + name : name;
}

// ---------------------------------------------------------------- TFontsList

bool TFontsList::Add(std::unique_ptr<TMyFont> font) {
  // The slot is filled before the release store of the new count, so a reader that loads the count
  // with acquire ordering sees the font. A null font or a full list is refused.
  int n = count_.load(std::memory_order_relaxed);
  if (!font || n >= kMaxFonts) return false;
  items_[n] = std::move(font);
  count_.store(n + 1, std::memory_order_release);
  return true;
}

void TFontsList::Clear() {
  // The count drops to zero before the slots are freed.
  int n = count_.exchange(0);
  for (int i = 0; i < n; ++i) items_[i].reset();
}

// Made once on first use: an 8x8 font holding only a space glyph.
const TMyFont& TFontsList::BlankFont() {
  static const TMyFont blank = [] {
    TMyFont f(8, 8);
    f.AddChar(32, 0);
    return f;
  }();
  return blank;
}

// Never fails. An empty list gives the blank font, and an out-of-range index gives font 0.
const TMyFont& TFontsList::GetItem(int i) const {
  int n = Count();
  if (n == 0) return BlankFont();
  return *items_[(i >= 0 && i < n) ? i : 0];
}

TMyFont* TFontsList::Item(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  return items_[i].get();
}

bool TFontsList::Replace(int i, std::unique_ptr<TMyFont> font) {
  if (!font || i < 0 || i >= Count()) return false;
  items_[i] = std::move(font);
  return true;
}

// ---------------------------------------------------------------- TFontsLib

void TFontsLib::RegisterReader(IFontsReader* reader) const {
  // Null readers and readers already registered are not added.
  std::lock_guard lock(readersMutex_);
  if (reader && std::find(readers_.begin(), readers_.end(), reader) == readers_.end())
    readers_.push_back(reader);
}

void TFontsLib::UnregisterReader(IFontsReader* reader) const {
  std::lock_guard lock(readersMutex_);
  readers_.erase(std::remove(readers_.begin(), readers_.end(), reader), readers_.end());
}

// The fresh font is loaded before anything is paused, so a failing file leaves the old font in
// place. The reader list is copied under the mutex so the pause and resume calls run without
// holding it. Only the readers whose PauseReading returned true are resumed.
bool TFontsLib::ReloadFont(int i, std::string* error) {
  const TMyFont* old = fonts_.Item(i);
  if (!old) {
    if (error) *error = TrFormat(Tr("Шрифта %s нет"), {std::to_string(i)});
    return false;
  }
  std::unique_ptr<TMyFont> fresh = TMyFont::CreateFromFile(old->FileName(), error);
  if (!fresh) return false;
  std::vector<IFontsReader*> readers;
  {
    std::lock_guard lock(readersMutex_);
    readers = readers_;
  }
  std::vector<IFontsReader*> running;
  for (IFontsReader* r : readers)
    if (r->PauseReading()) running.push_back(r);
  {
    auto lock = EditLock();  // readers that do not register wait for the swap
    fonts_.Replace(i, std::move(fresh));
  }
  for (IFontsReader* r : running) r->ResumeReading();
  return true;
}

// Paths use backslashes. A path counts as absolute when it starts with one or has ":" as its
// second character; otherwise it is joined to the current directory. The drive and root are kept
// as a prefix, empty and "." parts are dropped, and ".." removes the part before it (none at the
// root). For example, "C:\a\.\b\..\f.fnt" becomes "C:\a\f.fnt".
std::string ExpandFontFileName(std::string_view fileName) {
  std::string path(fileName);
  bool absolute = (!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':');
  if (!absolute) path = fsys::Join(fsys::CurrentDir(), path);
  // Resolve "." and ".." components.
  std::vector<std::string> parts;
  std::string prefix;
  std::size_t start = 0;
  if (path.size() > 1 && path[1] == ':') {
    prefix = path.substr(0, 2);
    start = 2;
  }
  if (start < path.size() && path[start] == '\\') {
    prefix += '\\';
    ++start;
  }
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// Fonts that are already loaded stay loaded, and OnChange is not called.
void TFontsLib::SetFontsList(const std::vector<std::string>& list) {
  files_ = list;
  LoadNewFonts();
}

void TFontsLib::AddFont(std::string_view fileName) { AddFonts({std::string(fileName)}); }

// Files that do not exist, and files already listed (compared with AnsiSameText), are skipped.
// Loading and OnChange happen only when at least one file was added.
void TFontsLib::AddFonts(const std::vector<std::string>& fileNames) {
  bool added = false;
  for (const std::string& name : fileNames) {
    std::string full = ExpandFontFileName(name);
    if (!fsys::FileExists(full)) continue;
    const bool listed = std::any_of(files_.begin(), files_.end(),
                                    [&full](const std::string& f) { return AnsiSameText(f, full); });
    if (listed) continue;
    files_.push_back(std::move(full));
    added = true;
  }
  if (!added) return;
  LoadNewFonts();
  if (OnChange) OnChange();
}

// An entry whose exact file name is already loaded, or whose file does not exist, stays in the
// list untouched. An entry that fails to load, or finds the set full, is removed and its reason
// kept; i is not advanced after an erase. A loaded entry is replaced by the font's expanded file
// name. One failure is reported on its own, and several are reported together in one error.
void TFontsLib::LoadNewFonts() {
  std::vector<std::string> refused;
  for (std::size_t i = 0; i < files_.size();) {
    const std::string entry = files_[i];
    bool loaded = false;
    for (int k = 0; k < fonts_.Count() && !loaded; ++k)
      loaded = fonts_.GetItem(k).FileName() == entry;
    if (loaded || !fsys::FileExists(entry)) {
      ++i;
      continue;
    }
    std::string why;
    auto font = TMyFont::CreateFromFile(entry, &why);
    if (font && fonts_.Count() >= kMaxFonts) {
      why = TrFormat(Tr("В наборе уже 64 шрифта, больше номеров шрифтов нет: %s"), {errtext::ShownPath(font->FileName())});
      font.reset();
    }
    if (!font) {
      refused.push_back(why);
      files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    files_[i] = font->FileName();
    fonts_.Add(std::move(font));
    ++i;
  }
  if (refused.size() == 1) ShowError(TrFormat(Tr("Шрифт не загружен. %s"), {refused.front()}));
  if (refused.size() < 2) return;
  std::string lines;
  for (const std::string& why : refused) lines += (lines.empty() ? "" : "\n") + why;
  ShowError(TrFormat(Tr("Не загружены шрифты:\n%s"), {lines}));
}

// Warns only once for the library's life when no font is loaded. The low six bits pick the font,
// and GetItem falls back to font 0 or the blank font.
const TMyFont& TFontsLib::GetFont(std::uint16_t fontCode) const {
  if (fonts_.Count() == 0 && !warnedEmpty_.exchange(true))
    ShowWarning(Tr("Не загружено ни одного шрифта табло: текст показывается пустым."));
  return fonts_.GetItem(fontCode & 63);
}

// The same font code also gives the line mode, so bits 8 and 7 shape the returned glyph.
TMyChar TFontsLib::GetChar(std::uint16_t fontCode, std::uint8_t code, std::uint8_t flag) const {
  return GetFont(fontCode).GetCharByCode(code, flag, LineModeOf(fontCode));
}

TMyChar TFontsLib::GetCharByNumber(std::uint16_t fontCode, int n) const {
  return GetFont(fontCode).GetCharByNumber(n, LineModeOf(fontCode));
}
