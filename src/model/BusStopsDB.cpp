#include "model/BusStopsDB.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <deque>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/Guid.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/SafeFile.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

std::unique_ptr<TBusStopsDB> BusStopsDB;

namespace {

void ShowDbWarning(const std::string& text) {
  Messages().Show(TMsgKind::Warning, Tr("Ошибка"), text);
}

std::string CorruptText() {
  return Tr("База данных остановок повреждена! Рекомендуется восстановить базу данных из "
            "резервной копии");
}

// The usual file (UTF-8, not declared as code page 1251) parsed where it was
// read to; the document takes the buffer over. The nesting depth every
// loaded document is held to (xml::WithinDepth) is not checked here: the
// reader checks it as it walks the entries, rather than in a walk of its own
// over every node.
bool ParseInPlace(char* data, std::size_t size, pugi::xml_document& doc, std::string& error) {
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  pugi::xml_parse_result r = doc.load_buffer_inplace_own(data, size, options, pugi::encoding_utf8);
  if (r.status == pugi::status_no_document_element) r.offset = size;
  if (!r) {
    error = errtext::XmlParseError(r);
    return false;
  }
  return true;
}

// True for the forms xml::LoadBytes converts before parsing: UTF-16, a
// declaration naming code page 1251 (all its names hold "1251"), and the
// empty file.
bool NeedsConversion(std::string_view bytes) {
  std::string_view text = bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
  std::string_view declaration;
  if (text.substr(0, 5) == "<?xml") declaration = text.substr(0, text.find("?>"));
  return bytes.empty() || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
         declaration.find("1251") != std::string_view::npos;
}

// Names are matched as pugixml's lookups by name match them: the exact
// bytes, and the first of several equal names counts.
bool Named(const char* name, const char* expected) {
  for (; *expected; ++name, ++expected)
    if (*name != *expected) return false;
  return *name == 0;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain forms numbers take in the program's files, read without a
// conversion: "[-]digits" for integers and "[-]digits[.digits]" with at most
// fifteen digits for reals. Both give exactly what VarTextToInt and
// VarTextToFloat give: an integer of up to eighteen digits is exact, and so
// is a real of at most fifteen digits over a power of ten up to 1e22, which
// one division rounds correctly, as the full conversion does. Anything else
// yields nothing and takes the full way.
std::optional<std::int64_t> PlainInt(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::int64_t v = 0;
  int digits = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits < 18) v = v * 10 + (*p - '0');
  if (p != end || digits == 0 || digits > 18) return std::nullopt;
  return negative ? -v : v;
}

std::optional<double> PlainFloat(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::int64_t m = 0;
  int digits = 0, decimals = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits < 15) m = m * 10 + (*p - '0');
  if (digits == 0) return std::nullopt;
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals)
      if (digits < 15) m = m * 10 + (*p - '0');
    if (decimals == 0) return std::nullopt;
  }
  if (p != end || digits > 15) return std::nullopt;
  double v = static_cast<double>(m) / kPow10[decimals];
  return negative ? -v : v;
}

// Memory for the descriptions one load makes, taken in large blocks and
// handed out in order. A description still runs its destructor when its
// last pointer goes, but its memory is given back only with the pool, once
// every description made from it is gone: loading and dropping a large
// database then costs a few large allocations instead of one per stop.
class TDescriptionPool {
 public:
  void* Take(std::size_t size, std::size_t align) {
    std::size_t at = (used_ + align - 1) / align * align;
    if (blocks_.empty() || at + size > kBlockSize) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(std::max(size, kBlockSize)));
      at = 0;
    }
    used_ = at + size;
    return blocks_.back().get() + at;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
};

template <class T>
struct TPoolAllocator {
  using value_type = T;
  explicit TPoolAllocator(std::shared_ptr<TDescriptionPool> p) : pool(std::move(p)) {}
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>& other) : pool(other.pool) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(pool->Take(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const TPoolAllocator<U>& other) const {
    return pool == other.pool;
  }
  std::shared_ptr<TDescriptionPool> pool;
};

// One version-2 entry's values as UTF-8 texts (entities decoded), as the
// document or the plain reader found them. A view without data is absent.
struct TEntryValues {
  struct TPoint {
    std::string_view x, y, value, size, extraSize, azimuth;
  };
  std::string_view id, guid, key;
  // The "value" of the first "Lang0".."Lang2" of "Name" and of "SoundFile".
  std::string_view lang[2][kLangCount];
  TPoint points[kCoordCount];
  int pointCount = 0;

  // Back to all absent, touching only what was used.
  void Reset() {
    id = guid = key = {};
    for (auto& part : lang)
      for (auto& l : part) l = {};
    for (int i = 0; i < pointCount; ++i) points[i] = {};
    pointCount = 0;
  }
};

// True when p starts with the literal's bytes, compared a word at a time
// (words that overlap where the length is no multiple of theirs).
template <std::size_t N>
inline bool SameBytes(const char* p, const char (&literal)[N]) {
  constexpr std::size_t n = N - 1;
  auto differ = [&]<class T>(T, std::size_t at) {
    T a, b;
    std::memcpy(&a, p + at, sizeof a);
    std::memcpy(&b, literal + at, sizeof b);
    return a ^ b;
  };
  if constexpr (n >= 8) {
    std::uint64_t d = differ(std::uint64_t(), n - 8);
    for (std::size_t at = 0; at + 8 < n; at += 8) d |= differ(std::uint64_t(), at);
    return d == 0;
  } else if constexpr (n >= 4) {
    return (differ(std::uint32_t(), 0) | differ(std::uint32_t(), n - 4)) == 0;
  } else if constexpr (n >= 2) {
    return (differ(std::uint16_t(), 0) | differ(std::uint16_t(), n - 2)) == 0;
  } else if constexpr (n == 1) {
    return *p == literal[0];
  } else {
    return true;
  }
}

// -1, 0 or 1 as a compares with b byte by byte (unsigned), looked at from
// `from` on: the two agree before it as far as both go. In line, a word at a
// time: sort keys are compared often and are a few dozen bytes each.
inline int CompareBytes(std::string_view a, std::string_view b, std::size_t from) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = std::min(from, n);
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// True when the view holds exactly the literal (compared in line: these
// are a few bytes each, looked at for every attribute of a large file).
template <std::size_t N>
bool Is(std::string_view s, const char (&literal)[N]) {
  if (s.size() != N - 1) return false;
  for (std::size_t i = 0; i < N - 1; ++i)
    if (s[i] != literal[i]) return false;
  return true;
}

// Sets the view when it is still absent: of equal names, the first counts,
// as with pugixml's lookups by name.
void First(std::string_view& to, std::string_view value) {
  if (!to.data()) to = value.data() ? value : std::string_view("", 0);
}

// The point attribute a name stands for, or nullptr.
std::string_view* PointField(TEntryValues::TPoint& p, std::string_view name) {
  if (name.empty()) return nullptr;
  switch (name[0]) {
    case 'x': return name.size() == 1 ? &p.x : nullptr;
    case 'y': return name.size() == 1 ? &p.y : nullptr;
    case 'v': return Is(name, "value") ? &p.value : nullptr;
    case 's': return Is(name, "size") ? &p.size : nullptr;
    case 'e': return Is(name, "extraSize") ? &p.extraSize : nullptr;
    case 'a': return Is(name, "azimuth") ? &p.azimuth : nullptr;
  }
  return nullptr;
}

// The language index of "Lang0".."Lang2", else -1.
int LangIndex(std::string_view name) {
  if (name.size() != 5 || name[0] != 'L' || name[1] != 'a' || name[2] != 'n' || name[3] != 'g' ||
      name[4] < '0' || name[4] >= '0' + kLangCount)
    return -1;
  return name[4] - '0';
}

// Makes the descriptions of version-2 entries from their values: each text
// is converted once into a buffer used again for the next, and numbers in
// their plain forms are read without a conversion.
class TEntryBuilder {
 public:
  // nullptr for a broken entry. The first-language name's sort key is
  // appended to keys. May raise EConvertError.
  TBusStopDescriptionPtr Build(const TEntryValues& v, std::string& keys) {
    if (!v.id.data()) return nullptr;
    // A GUID text is ASCII; anything else is no GUID, before conversion or after.
    auto g = StringToGuid(v.guid);
    auto d = std::allocate_shared<TBusStopDescription>(allocator_, g ? *g : NewGuid());
    d->SetID(static_cast<std::uint16_t>(Int(v.id) & 0xFFFF));
    d->SetKey(v.key.data() ? VarTextToBool(Text(v.key)) : false);
    // A new description's texts are empty: only the others are set.
    d->SetName(0, Text(v.lang[0][0]));
    AppendAnsiSortKey(keys, text_);
    for (int i = 0; i < kLangCount; ++i) {
      if (i > 0 && !v.lang[0][i].empty()) d->SetName(i, Text(v.lang[0][i]));
      if (!v.lang[1][i].empty()) d->SetSoundFile(i, Text(v.lang[1][i]));
    }
    for (int slot = 0; slot < v.pointCount; ++slot) {
      const TEntryValues::TPoint& f = v.points[slot];
      TBusStopCoord& p = *d->Points().GetPoint(slot);
      p.SetLon(f.x.data() ? Float(f.x) : 0);
      p.SetLat(f.y.data() ? Float(f.y) : 0);
      if (!f.value.empty()) p.SetComment(Text(f.value));
      p.SetSize(OleInt(f.size));
      p.SetExtraSize(OleInt(f.extraSize));
      p.SetAzimuth(OleInt(f.azimuth));
    }
    return d;
  }

 private:
  // The value as code page 1251 text ("" when absent), in the reused buffer.
  const std::string& Text(std::string_view utf8) {
    text_.clear();
    enc::AppendFromUtf8(text_, utf8);
    return text_;
  }
  // As VarTextToInt and VarTextToFloat of the value.
  std::int64_t Int(std::string_view v) {
    auto n = PlainInt(v);
    return n ? *n : VarTextToInt(Text(v));
  }
  double Float(std::string_view v) {
    auto n = PlainFloat(v);
    return n ? *n : VarTextToFloat(Text(v));
  }
  // As OleVarToIntDef with the default 0: absent or empty gives 0.
  std::int32_t OleInt(std::string_view v) {
    if (v.empty()) return 0;
    return static_cast<std::int32_t>(Int(v));
  }

  TPoolAllocator<TBusStopDescription> allocator_{std::make_shared<TDescriptionPool>()};
  std::string text_;
};

// The values of a version-2 entry of a parsed document, found in one pass
// that also checks the depth of everything below the entry (which lies at
// depth 2). False when something nests too deep.
bool EntryValues(const pugi::xml_node& e, TEntryValues& v) {
  v = TEntryValues();
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    if (Named(n, "id"))
      First(v.id, a.value());
    else if (Named(n, "guid"))
      First(v.guid, a.value());
    else if (Named(n, "key"))
      First(v.key, a.value());
  }
  bool ok = true;
  bool seen[3] = {};  // Name, SoundFile, Coords
  bool langSeen[2][kLangCount] = {};
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    const char* n = c.name();
    int part = !seen[0] && Named(n, "Name") ? 0 : !seen[1] && Named(n, "SoundFile") ? 1
             : !seen[2] && Named(n, "Coords") ? 2 : -1;
    if (part < 0) {
      ok = ok && xml::WithinDepth(c, nullptr, 3);
      continue;
    }
    seen[part] = true;
    for (pugi::xml_node g = c.first_child(); g; g = g.next_sibling()) {
      ok = ok && xml::WithinDepth(g, nullptr, 4);
      if (part == 2) {
        if (g.type() != pugi::node_element || v.pointCount == kCoordCount) continue;
        TEntryValues::TPoint& p = v.points[v.pointCount++];
        for (pugi::xml_attribute a = g.first_attribute(); a; a = a.next_attribute())
          if (std::string_view* to = PointField(p, a.name())) First(*to, a.value());
        continue;
      }
      int lang = LangIndex(g.name());
      if (lang < 0 || langSeen[part][lang]) continue;
      langSeen[part][lang] = true;
      if (pugi::xml_attribute a = g.attribute("value")) v.lang[part][lang] = a.value();
    }
  }
  return ok;
}

// Reads a version-2 file in the plain form the program writes, straight
// from its text and without building a document: elements, attributes in
// double quotes holding no tab, line break, "<" or character reference, and
// white space between elements. On anything else it gives up, having kept
// nothing, and the caller parses the file as a document; whatever it does
// read is therefore read as that document would have it.
class TPlainReader {
 public:
  // The file is read a window at a time, each entry taken whole from the
  // window (an entry longer than the part kept ahead is left to the document).
  explicit TPlainReader(std::FILE* file) : file_(file), window_(kWindow) {
    p_ = end_ = window_.data();
  }

  // False when the text is not in the plain form, is not version 2, or could
  // not be read. onEntry receives each entry's values (for a false result,
  // in vain).
  template <class TOnRoot, class TOnEntry>
  bool Read(TOnRoot onRoot, TOnEntry onEntry) {
    static constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    Refill();
    // The forms xml::LoadBytes converts first, the empty file among them.
    if (NeedsConversion(Rest())) return false;
    if (Rest().substr(0, 3) == "\xEF\xBB\xBF") p_ += 3;
    if (Rest().substr(0, 5) == "<?xml") {
      if (Rest().substr(0, kDeclaration.size()) != kDeclaration) return false;
      p_ += kDeclaration.size();
    }
    SkipSpace();
    std::string_view version, lastId, name;
    int tag = StartTag(name, [&](std::string_view n, std::string_view value) {
      if (Is(n, "version")) First(version, value);
      if (Is(n, "LastID")) First(lastId, value);
    });
    if (tag == kBad || !Is(name, "BusStopsDB") || !onRoot(version, lastId)) return false;
    if (tag == kOpen) {
      for (;;) {
        if (static_cast<std::size_t>(end_ - p_) < kAhead) Refill();
        SkipSpace();
        if (AtEndTag()) break;
        decoded_.clear();
        values_.Reset();
        if (!WrittenEntry(values_)) {
          values_.Reset();
          if (!Entry(values_)) return false;
        }
        onEntry(values_);
      }
      // (The root's name in the window has gone with the refills.)
      if (!EndTag("BusStopsDB")) return false;
    }
    // Nothing but white space to the end.
    for (;;) {
      SkipSpace();
      if (p_ != end_) return false;
      if (atEnd_) return !failed_;
      Refill();
    }
  }

 private:
  static constexpr int kBad = 0, kEmpty = 1, kOpen = 2;

  // Moves past the bytes of an attribute value that need no attention,
  // eight at a time: to the next double quote, "<", "&" or control character.
  void SkipPlainValueBytes() {
#if defined(__SSE2__)
    // Sixteen at a time where the processor has the instructions for it.
    const __m128i quote = _mm_set1_epi8('"'), less = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&');
    const __m128i control = _mm_set1_epi8(0x1F);
    while (end_ - p_ >= 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(w, control), w);  // bytes up to 0x1F
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, less)),
                                       _mm_or_si128(_mm_cmpeq_epi8(w, amp), low));
      if (const int bits = _mm_movemask_epi8(hit)) {
        p_ += __builtin_ctz(static_cast<unsigned>(bits));
        return;
      }
      p_ += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    while (end_ - p_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p_, 8);
      std::uint64_t hit = hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '<')) |
                          hasZero(w ^ (kOnes * '&')) | ((w - kOnes * 0x20) & ~w & kHigh);
      if (hit) break;
      p_ += 8;
    }
    while (p_ < end_) {
      auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c == '"' || c == '<' || c == '&') return;
      ++p_;
    }
  }

  std::string_view Rest() const { return std::string_view(p_, static_cast<std::size_t>(end_ - p_)); }
  // Classes of bytes: white space, a name's first byte, a name's other
  // bytes, and the bytes that end or spoil a plain attribute value.
  enum : std::uint8_t { kSpace = 1, kNameStart = 2, kName = 4, kValueStop = 8 };
  static constexpr auto kClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= kSpace;
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      if (letter) t[c] |= kNameStart | kName;
      if (c >= '0' && c <= '9') t[c] |= kName;
    }
    for (unsigned char c : {'"', '<', '&', '\0', '\t', '\n', '\r'}) t[c] |= kValueStop;
    return t;
  }();
  static bool Of(char c, std::uint8_t cls) { return kClass[static_cast<unsigned char>(c)] & cls; }
  static bool Space(char c) { return Of(c, kSpace); }
  static bool NameStart(char c) { return Of(c, kNameStart); }
  static bool NameChar(char c) { return Of(c, kName); }
  void SkipSpace() {
    while (p_ < end_ && Space(*p_)) ++p_;
  }
  bool AtEndTag() const { return end_ - p_ >= 2 && p_[0] == '<' && p_[1] == '/'; }
  bool AtStartTag() const { return end_ - p_ >= 2 && p_[0] == '<' && NameStart(p_[1]); }

  std::string_view Name() {
    const char* start = p_;
    if (p_ < end_ && NameStart(*p_))
      while (++p_ < end_ && NameChar(*p_)) {
      }
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  // A start tag at "<": its name, each attribute to onAttribute; kEmpty for
  // "<name .../>", kOpen for "<name ...>", kBad for anything else.
  template <class TOnAttribute>
  int StartTag(std::string_view& name, TOnAttribute onAttribute) {
    if (!AtStartTag()) return kBad;
    ++p_;
    name = Name();
    for (;;) {
      if (p_ == end_) return kBad;
      if (*p_ == '>') {
        ++p_;
        return kOpen;
      }
      if (*p_ == '/') {
        if (end_ - p_ < 2 || p_[1] != '>') return kBad;
        p_ += 2;
        return kEmpty;
      }
      if (!Space(*p_)) return kBad;
      SkipSpace();
      if (p_ == end_ || !NameStart(*p_)) continue;  // "/" or ">" after the blanks
      std::string_view attribute = Name();
      if (end_ - p_ < 2 || p_[0] != '=' || p_[1] != '"') return kBad;
      p_ += 2;
      const char* start = p_;
      bool escaped = false;
      for (;;) {
        SkipPlainValueBytes();
        if (p_ == end_) return kBad;
        if (*p_ == '"') break;
        if (*p_ == '&')
          escaped = true;
        else if (Of(*p_, kValueStop))
          return kBad;
        ++p_;  // another control character, kept as it is
      }
      std::string_view value(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      if (p_ < end_ && !Space(*p_) && *p_ != '/' && *p_ != '>') return kBad;
      if (escaped && !Unescape(value)) return kBad;
      onAttribute(attribute, value);
    }
  }

  bool EndTag(std::string_view name) {
    if (!AtEndTag()) return false;
    p_ += 2;
    if (static_cast<std::size_t>(end_ - p_) < name.size()) return false;
    for (char c : name)
      if (*p_++ != c) return false;
    if (p_ == end_ || *p_ != '>') return false;
    ++p_;
    return true;
  }

  // The content of an open element up to and with its end tag, each child
  // element handed to onChild (which reads it whole).
  template <class TOnChild>
  bool Content(std::string_view name, TOnChild onChild) {
    for (;;) {
      SkipSpace();
      if (AtEndTag()) return EndTag(name);
      if (!onChild()) return false;
    }
  }

  // An element whose content is of no interest, at the given depth.
  bool Skip(int depth) {
    std::string_view name;
    int tag = StartTag(name, [](std::string_view, std::string_view) {});
    if (tag != kOpen) return tag == kEmpty;
    if (depth >= 8) return false;  // deeply nested: left to the document
    return Content(name, [&] { return Skip(depth + 1); });
  }

  // The literal text next, passed over; false (and nothing passed) otherwise.
  template <std::size_t N>
  bool Lit(const char (&text)[N]) {
    if (static_cast<std::size_t>(end_ - p_) < N - 1 || !SameBytes(p_, text)) return false;
    p_ += N - 1;
    return true;
  }

  // An attribute value up to its closing quote, passed over; false for one
  // that needs more than taking as it is.
  bool Val(std::string_view& to) {
    const char* start = p_;
    SkipPlainValueBytes();
    if (p_ == end_ || *p_ != '"') return false;
    to = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

  // An entry in exactly the text the program writes, its values read by
  // matching that text; false, with the reading back at the entry's start,
  // on the first difference (Entry then reads it).
  bool WrittenEntry(TEntryValues& v) {
    const char* start = p_;
    auto differs = [&] {
      p_ = start;
      return false;
    };
    if (!Lit("<BusStopDesc id=\"") || !Val(v.id)) return differs();
    if (Lit(" key=\"") && !Val(v.key)) return differs();
    if (!Lit(" guid=\"") || !Val(v.guid) || !Lit(">\n")) return differs();
    for (int part = 0; part < 2; ++part) {
      if (part == 0 ? Lit("\t\t<Name />\n") : Lit("\t\t<SoundFile />\n")) continue;
      if (!(part == 0 ? Lit("\t\t<Name>\n") : Lit("\t\t<SoundFile>\n"))) return differs();
      int next = 0;
      while (Lit("\t\t\t<Lang")) {
        if (p_ == end_ || *p_ < '0' + next || *p_ >= '0' + kLangCount) return differs();
        const int k = *p_++ - '0';
        next = k + 1;
        if (!Lit(" value=\"") || !Val(v.lang[part][k]) || !Lit(" />\n")) return differs();
      }
      if (next == 0 || !(part == 0 ? Lit("\t\t</Name>\n") : Lit("\t\t</SoundFile>\n")))
        return differs();
    }
    if (!Lit("\t\t<AdSoundFile />\n\t\t<AdText />\n")) return differs();
    if (!Lit("\t\t<Coords />\n")) {
      if (!Lit("\t\t<Coords>\n")) return differs();
      while (Lit("\t\t\t<Coord")) {
        if (v.pointCount == kCoordCount || p_ == end_ || *p_ != '0' + v.pointCount) return differs();
        ++p_;
        TEntryValues::TPoint& t = v.points[v.pointCount++];
        if (!Lit(" x=\"") || !Val(t.x) || !Lit(" y=\"") || !Val(t.y) || !Lit(" value=\"") ||
            !Val(t.value) || !Lit(" size=\"") || !Val(t.size) || !Lit(" extraSize=\"") ||
            !Val(t.extraSize) || !Lit(" azimuth=\"") || !Val(t.azimuth) || !Lit(" />\n"))
          return differs();
      }
      if (v.pointCount == 0 || !Lit("\t\t</Coords>\n")) return differs();
    }
    if (!Lit("\t</BusStopDesc>")) return differs();
    return true;
  }

  bool Entry(TEntryValues& v) {
    std::string_view name;
    int tag = StartTag(name, [&](std::string_view n, std::string_view value) {
      if (Is(n, "id")) First(v.id, value);
      if (Is(n, "guid")) First(v.guid, value);
      if (Is(n, "key")) First(v.key, value);
    });
    if (tag != kOpen) return tag == kEmpty;
    bool seen[3] = {};
    bool langSeen[2][kLangCount] = {};
    return Content(name, [&] {
      const char* start = p_;
      std::string_view partName;
      int partTag = StartTag(partName, [](std::string_view, std::string_view) {});
      int part = !seen[0] && Is(partName, "Name") ? 0 : !seen[1] && Is(partName, "SoundFile") ? 1
               : !seen[2] && Is(partName, "Coords") ? 2 : -1;
      if (partTag == kBad) return false;
      if (part < 0) {
        p_ = start;
        return Skip(3);
      }
      seen[part] = true;
      if (partTag == kEmpty) return true;
      return Content(partName, [&] {
        const char* at = p_;
        std::string_view childName;
        int childTag;
        if (part == 2) {
          TEntryValues::TPoint scratch;
          TEntryValues::TPoint& point = v.pointCount < kCoordCount ? v.points[v.pointCount] : scratch;
          childTag = StartTag(childName, [&](std::string_view n, std::string_view value) {
            if (std::string_view* to = PointField(point, n)) First(*to, value);
          });
          if (childTag != kBad && v.pointCount < kCoordCount) ++v.pointCount;
        } else {
          std::string_view value;
          childTag = StartTag(childName, [&](std::string_view n, std::string_view text) {
            if (Is(n, "value")) First(value, text);
          });
          int lang = LangIndex(childName);
          if (childTag != kBad && lang >= 0 && !langSeen[part][lang]) {
            langSeen[part][lang] = true;
            v.lang[part][lang] = value;
          }
        }
        if (childTag == kBad) return false;
        if (childTag == kEmpty) return true;
        // Whatever a point or a language holds is of no interest.
        p_ = at;
        return Skip(4);
      });
    });
  }

  // Replaces the five named entities; a value with any other "&" is left to
  // the document. The decoded text is kept until the reader goes.
  bool Unescape(std::string_view& value) {
    std::string& out = decoded_.emplace_back();
    for (std::size_t i = 0; i < value.size();) {
      if (value[i] != '&') {
        out += value[i++];
        continue;
      }
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
      bool known = false;
      for (const auto& [entity, c] : kEntities)
        if (value.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          known = true;
          break;
        }
      if (!known) return false;
    }
    value = std::string_view(out.data(), out.size());
    return true;
  }

  static constexpr std::size_t kWindow = 1 << 20, kAhead = 1 << 18;

  // Keeps the unread rest at the window's start and fills the rest of the
  // window from the file.
  void Refill() {
    if (atEnd_) return;
    const std::size_t rest = static_cast<std::size_t>(end_ - p_);
    std::memmove(window_.data(), p_, rest);
    const std::size_t want = window_.size() - rest;
    const std::size_t got = std::fread(window_.data() + rest, 1, want, file_);
    if (got < want) {
      atEnd_ = true;
      failed_ = std::ferror(file_) != 0;
    }
    p_ = window_.data();
    end_ = p_ + rest + got;
  }

  std::FILE* file_;
  std::vector<char> window_;
  bool atEnd_ = false;
  bool failed_ = false;
  const char* p_;
  const char* end_;
  TEntryValues values_;
  std::deque<std::string> decoded_;
};

// One version-1 entry (any element name); nullptr for a broken entry.
TBusStopDescriptionPtr ReadEntryV1(const pugi::xml_node& e) {
  TVar id = xml::Attr(e, "ID");
  if (!id) return nullptr;
  auto d = TBusStopDescription::Create();
  d->SetID(static_cast<std::uint16_t>(VarTextToInt(*id) & 0xFFFF));
  for (int i = 0; i < kLangCount; ++i) {
    ReadLangAttribute(i, e, "Name", [&](int l, const std::string& t) { d->SetName(l, t); });
    ReadLangAttribute(i, e, "Filename", [&](int l, const std::string& t) { d->SetSoundFile(l, t); });
  }
  d->SetKey(VarToBoolDef(xml::Attr(e, "Key"), false));
  for (int n = 1; n <= 4; ++n) {
    std::string num = val::IntToStr(n);
    TVar x = xml::Attr(e, ("X" + num).c_str());
    if (!x) continue;
    TBusStopCoord& p = *d->Points().GetPoint(n - 1);
    p.SetLon(VarTextToFloat(*x));
    p.SetLat(VarTextToFloat(xml::Attr(e, ("Y" + num).c_str()).value_or("0")));
    std::string text = xml::Attr(e, ("Text" + num).c_str()).value_or("0");
    p.SetComment(text.empty() ? num : text);
    p.SetSize(25);
  }
  return d;
}

}  // namespace

// The part of the file's text handed to the disk at a time while saving.
constexpr std::size_t kSaveChunk = 256 * 1024;

// The most bytes val::PutFloatStr puts.
constexpr std::size_t kFloatMost = val::kFloatStrMost;

namespace {

// The most bytes one byte of a value becomes, and the bytes past the end a
// value's putting may write over.
constexpr std::size_t kCharMost = xml::kAttrCharMost, kSlack = xml::kAttrSlack;

// The literal's bytes at o; yields their end.
template <std::size_t N>
inline char* Put(char* o, const char (&literal)[N]) {
  std::memcpy(o, literal, N - 1);
  return o + N - 1;
}

inline char* PutInt(char* o, long long v) { return std::to_chars(o, o + 24, v).ptr; }

// name="value" with a space before it (name given with its ' ' and '="').
template <std::size_t N>
inline char* PutAttr(char* o, const char (&lead)[N], std::string_view cp1251) {
  o = xml::PutAttrValue(Put(o, lead), cp1251);
  *o++ = '"';
  return o;
}

template <std::size_t N>
inline char* PutIntAttr(char* o, const char (&lead)[N], long long v) {
  o = PutInt(Put(o, lead), v);
  *o++ = '"';
  return o;
}

template <std::size_t N>
inline char* PutFloatAttr(char* o, const char (&lead)[N], double v) {
  o = val::PutFloatStr(Put(o, lead), v);
  *o++ = '"';
  return o;
}

// The GUID's 38-character text (as GuidToString gives it).
char* PutGuid(char* o, const TGUID& g) {
  const TGuidText text = GuidToText(g);
  std::memcpy(o, text.text, sizeof text.text);
  return o + sizeof text.text;
}

// Asks for the memory of an object of the given size to be fetched ahead.
inline void Prefetch(const void* p, std::size_t size) {
  const char* c = static_cast<const char*>(p);
  for (std::size_t k = 0; k < size; k += 64) __builtin_prefetch(c + k);
}

// Writes the file's text directly, byte for byte as pugixml prints the
// document the database stands for (tab indents, " />" closing an element
// without children, attribute values as xml::SetAttr stores them and
// pugixml escapes them), without building that document first. The text is
// made a piece at a time (the head, each entry, the tail), each piece put
// through a pointer into room made for it beforehand.
class TDbWriter {
 public:
  // The declaration and the root's start tag (closed at once when the
  // database has no entries).
  static void AppendHead(std::string& out, std::int32_t lastId, bool empty) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BusStopsDB version=\"2\" LastID=\"";
    char buf[24];
    out.append(buf, PutInt(buf, lastId));
    out += empty ? "\" />\n" : "\">\n";
  }

  // One entry's text.
  static void AppendEntry(std::string& out, const TBusStopDescription& d) {
    const std::size_t at = out.size();
    out.resize(at + EntryBound(d));
    out.resize(static_cast<std::size_t>(PutEntry(out.data() + at, d) - out.data()));
  }

  // The root's end tag (nothing when the database has no entries).
  static void AppendTail(std::string& out, bool empty) {
    if (!empty) out += "</BusStopsDB>\n";
  }

  // The whole file.
  // With part set, the text is handed to it between entries once chunk
  // bytes or more are held, and only the rest is returned.
  static std::string Text(std::int32_t lastId, const std::vector<TBusStopDescriptionPtr>& items,
                          const fsys::TWritePart* part = nullptr, std::size_t chunk = 0) {
    std::string out;
    AppendHead(out, lastId, items.empty());
    // Memory for entries of the usual size taken at once, and made into room
    // a stretch at a time just before it is written (the zeros resizing puts
    // there are still at hand when the text goes over them).
    std::size_t used = out.size();
    constexpr std::size_t kStretch = 1 << 17;
    const std::size_t whole = used + items.size() * 560 + 4096;
    out.reserve(part ? std::min(whole, chunk + 2 * kStretch) : whole);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The entries lie in memory in the order they were made, not by name:
      // the next ones are fetched while this one is written.
      if (i + 2 < items.size()) Prefetch(items[i + 2].get(), sizeof(TBusStopDescription));
      if (i + 1 < items.size()) {
        const TLangStrings& names = items[i + 1]->Names();
        for (int k = 0; k < kLangCount; ++k) Prefetch(names.Str(k).data(), 1);
      }
      const TBusStopDescription& d = *items[i];
      const std::size_t bound = EntryBound(d);
      if (out.size() - used < bound) out.resize(used + std::max(bound, kStretch));
      used = static_cast<std::size_t>(PutEntry(out.data() + used, d) - out.data());
      if (part && used >= chunk) {
        (*part)(std::string_view(out.data(), used));
        used = 0;  // the room made stays for the next ones
      }
    }
    out.resize(used);
    AppendTail(out, items.empty());
    return out;
  }

 private:
  // The most bytes an entry's text takes, with kSlack to spare.
  static std::size_t EntryBound(const TBusStopDescription& d) {
    // Everything but the texts: tags, names, numbers and the GUID.
    constexpr std::size_t kFixed = 512 + kCoordCount * (96 + 2 * kFloatMost + 3 * 24);
    std::size_t texts = 0;
    for (int i = 0; i < kLangCount; ++i) texts += d.Names().Str(i).size() + d.SoundFiles().Str(i).size();
    for (int i = 0; i < kCoordCount; ++i) texts += d.Points().GetPoint(i)->GetComment().size();
    return kFixed + kCharMost * texts + kSlack;
  }

  // <tag> with a Lang child for each language that has a text, or <tag />;
  // open and close are "\t\t<tag>\n" and "\t\t</tag>\n".
  template <std::size_t N, std::size_t M, std::size_t K>
  static char* PutLangTexts(char* o, const char (&open)[N], const char (&close)[M], const char (&empty)[K],
                            const TLangStrings& texts) {
    bool any = false;
    for (int i = 0; i < kLangCount; ++i) {
      const std::string& text = texts.Str(i);
      if (text.empty()) continue;
      if (!any) {
        o = Put(o, open);
        any = true;
      }
      o = Put(o, "\t\t\t<Lang");
      *o++ = static_cast<char>('0' + i);
      o = PutAttr(o, " value=\"", text);
      o = Put(o, " />\n");
    }
    return any ? Put(o, close) : Put(o, empty);
  }

  static char* PutEntry(char* o, const TBusStopDescription& d) {
    o = PutIntAttr(Put(o, "\t<BusStopDesc"), " id=\"", d.GetID());
    if (d.GetKey()) o = Put(o, " key=\"True\"");  // val::BoolToStr(true)
    o = Put(PutGuid(Put(o, " guid=\""), d.GetGuid()), "\">\n");
    o = PutLangTexts(o, "\t\t<Name>\n", "\t\t</Name>\n", "\t\t<Name />\n", d.Names());
    o = PutLangTexts(o, "\t\t<SoundFile>\n", "\t\t</SoundFile>\n", "\t\t<SoundFile />\n", d.SoundFiles());
    o = Put(o, "\t\t<AdSoundFile />\n\t\t<AdText />\n");
    // Points are read back by their position, so an unset point before the
    // last set one is written too (as -1000, -1000): leaving it out would
    // move every later point, and the route stops that chose it, one slot down.
    int last = -1;
    for (int i = 0; i < kCoordCount; ++i) {
      const TBusStopCoord& p = *d.Points().GetPoint(i);
      if (p.GetLon() != kUnsetCoord && p.GetLat() != kUnsetCoord) last = i;
    }
    if (last < 0) {
      o = Put(o, "\t\t<Coords />\n");
    } else {
      o = Put(o, "\t\t<Coords>\n");
      for (int i = 0; i <= last; ++i) {
        const TBusStopCoord& p = *d.Points().GetPoint(i);
        o = Put(o, "\t\t\t<Coord");
        *o++ = static_cast<char>('0' + i);
        o = PutFloatAttr(o, " x=\"", p.GetLon());
        o = PutFloatAttr(o, " y=\"", p.GetLat());
        o = PutAttr(o, " value=\"", p.GetComment());
        o = PutIntAttr(o, " size=\"", p.GetSize());
        o = PutIntAttr(o, " extraSize=\"", p.GetExtraSize());
        o = PutIntAttr(o, " azimuth=\"", p.GetAzimuth());
        o = Put(o, " />\n");
      }
      o = Put(o, "\t\t</Coords>\n");
    }
    return Put(o, "\t</BusStopDesc>\n");
  }
};

// Orders the pointers by the address each holds: a byte of the address at a
// time from the lowest, passing over the bytes that all of them share.
void SortByAddress(std::vector<TBusStopDescriptionPtr>& v) {
  const std::size_t n = v.size();
  auto address = [](const TBusStopDescriptionPtr& p) { return reinterpret_cast<std::uintptr_t>(p.get()); };
  if (n < 256) {
    std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return address(a) < address(b); });
    return;
  }
  constexpr int kBytes = sizeof(std::uintptr_t);
  std::vector<std::array<std::size_t, 256>> count(kBytes);
  for (const auto& p : v)
    for (int k = 0; k < kBytes; ++k) ++count[k][(address(p) >> (8 * k)) & 0xFF];
  std::vector<TBusStopDescriptionPtr> other(n);
  for (int k = 0; k < kBytes; ++k) {
    const int shift = 8 * k;
    if (count[k][(address(v[0]) >> shift) & 0xFF] == n) continue;
    std::size_t at = 0;
    for (std::size_t& c : count[k]) at += std::exchange(c, at);
    for (auto& p : v) other[count[k][(address(p) >> shift) & 0xFF]++] = std::move(p);
    v.swap(other);
  }
}

}  // namespace

TBusStopsDB::TBusStopsDB(const std::string& fileName) { Open(fileName); }

void TBusStopsDB::Open(const std::string& fileName) {
  FileName = fileName.empty() ? std::string("BusStops.db") : fileName;
  loadFailed_ = partlyRead_ = backupDone_ = false;
  Clear();
  if (fsys::IsDanglingLink(fsys::NativePath(FileName))) {
    // The shared database the link names is out of reach: nothing may be
    // written in its place.
    loadFailed_ = true;
    ShowDbWarning(TrFormat(Tr("Файл базы данных остановок \"%s\" является ссылкой на файл, которого нет. "
                               "База открыта пустой и не будет записана, пока файл не станет доступен."),
                            {errtext::ShownPath(FileName)}));
    return;
  }
  if (fsys::FileExists(FileName))
    Load();
  else
    Save();
}

const TBusStopDescriptionPtr& TBusStopsDB::GetItem(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("List index out of bounds (" + val::IntToStr(i) + ")");
  return items_[i];
}

void TBusStopsDB::Clear() {
  byGuid_.clear();
  // Let go in the order the descriptions lie in memory (for a loaded
  // database, the file's order) rather than by name: with many entries,
  // visiting them all over memory takes about as long as the rest.
  SortByAddress(items_);
  items_.clear();
}

TBusStopDescriptionPtr TBusStopsDB::Delete(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  TBusStopDescriptionPtr d = items_[i];
  Unindex(d.get());
  items_.erase(items_.begin() + i);
  return d;
}

std::size_t TBusStopsDB::TGuidHash::operator()(const TGUID& g) const noexcept {
  std::uint64_t h = (static_cast<std::uint64_t>(g.D1) << 32) ^ (static_cast<std::uint64_t>(g.D2) << 16) ^ g.D3;
  for (std::uint8_t b : g.D4) h = h * 0x100000001B3ULL ^ b;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

void TBusStopsDB::Index(const TBusStopDescription* d, int at) { byGuid_.emplace(d->GetGuid(), TIndexed{d, at}); }

void TBusStopsDB::Unindex(const TBusStopDescription* d) {
  auto [b, e] = byGuid_.equal_range(d->GetGuid());
  for (auto it = b; it != e; ++it)
    if (it->second.d == d) {
      byGuid_.erase(it);
      return;
    }
  // Its GUID was changed in place: found by the description itself.
  for (auto it = byGuid_.begin(); it != byGuid_.end(); ++it)
    if (it->second.d == d) {
      byGuid_.erase(it);
      return;
    }
}

int TBusStopsDB::IndexOf(const TIndexed& e) const {
  // Where it was last found, unless entries were added or taken out before it.
  if (e.at >= 0 && e.at < Count() && items_[e.at].get() == e.d) return e.at;
  const TBusStopDescription* d = e.d;
  int result = 0;
  const int pos = FindPosition(*d, result);
  e.at = -1;
  for (int i = pos; i >= 0 && i < Count() && items_[i]->NameKey() == d->NameKey(); ++i)
    if (items_[i].get() == d) return e.at = i;
  // A name changed in place leaves the list out of order: looked for in all.
  for (int i = 0; i < Count(); ++i)
    if (items_[i].get() == d) return e.at = i;
  return -1;
}

int TBusStopsDB::FindPosition(const TBusStopDescription& description, int& result) const {
  const std::string& key = description.NameKey();
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const TBusStopDescriptionPtr& e, const std::string& k) {
                               return e->NameKey() < k;
                             });
  if (it == items_.end()) {
    result = 1;
    return -1;
  }
  result = key == (*it)->NameKey() ? 0 : -1;
  return static_cast<int>(it - items_.begin());
}

int TBusStopsDB::NextFreeId() const {
  std::vector<bool> used(65536, false);
  for (const auto& e : items_) used[e->GetID()] = true;
  long long start = LastID + 1LL;
  if (start < 0 || start >= kNoStopId) start = 0;
  for (long long k = 0; k < kNoStopId; ++k) {
    long long id = (start + k) % kNoStopId;
    if (!used[id]) return static_cast<int>(id);
  }
  return -1;
}

int TBusStopsDB::Add(const TBusStopDescriptionPtr& description) {
  if (!description) return -1;
  int result = 0;
  int pos = FindPosition(*description, result);
  if (result == 0) {
    items_[pos]->MergeFrom(description.get());
    return pos;
  }
  if (description->GetID() == kNoStopId) {
    int id = NextFreeId();
    if (id < 0) {
      ShowError(TrFormat(Tr("В базе данных остановок нет свободных номеров: остановка \"%s\" не добавлена."),
                         {description->GetName(0)}));
      return -1;
    }
    LastID = id;
    description->SetID(static_cast<std::uint16_t>(id));
  }
  if (pos < 0) pos = Count();
  items_.insert(items_.begin() + pos, description);
  Index(description.get(), pos);
  return pos;
}

bool TBusStopsDB::FindByName(const std::string& name, int& index) const {
  std::string key = AnsiSortKey(name);
  for (index = 0; index < Count(); ++index)
    if (items_[index]->NameKey() == key) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::FindByGuid(const std::string& guidText, int& index) const {
  index = -1;
  auto g = StringToGuid(guidText);
  // Only the exact 38-character text matches.
  if (!g || GuidToString(*g) != guidText) return false;
  return FindByGuid(*g, index);
}

bool TBusStopsDB::FindByGuid(const TGUID& guid, int& index) const {
  index = -1;
  auto [b, e] = byGuid_.equal_range(guid);
  for (auto it = b; it != e; ++it) {
    const int i = IndexOf(it->second);
    if (i >= 0 && (index < 0 || i < index)) index = i;
  }
  return index >= 0;
}

bool TBusStopsDB::FindByID(std::uint16_t id, int& index) const {
  for (index = 0; index < Count(); ++index)
    if (items_[index]->GetID() == id) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::FindBySoundFile(const std::string& fileName, int& index) const {
  std::string key = AnsiSortKey(fileName);
  for (index = 0; index < Count(); ++index)
    if (AnsiSortKey(items_[index]->GetSoundFile(0)) == key) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::AddFromPath(const std::string& soundFile) {
  int index;
  if (FindBySoundFile(soundFile, index)) return false;
  auto d = TBusStopDescription::Create();
  d->SetName(0, "*" + ExtractFileBaseName(soundFile));
  d->SetSoundFile(0, soundFile);
  return Add(d) >= 0;
}

bool TBusStopsDB::AddFromNode(const pugi::xml_node& folder) {
  auto d = TBusStopDescription::Create();
  if (!d->ImportKmlFolder(folder)) return false;
  int index;
  if (FindByName(d->GetName(0), index)) {
    items_[index]->AssignCoords(*d);
    return true;
  }
  d->SetName(0, "*" + d->GetName(0));
  return Add(d) >= 0;
}

void TBusStopsDB::MergeFrom(TBusStopsDB& other) {
  std::set<TGUID> guids;
  for (const auto& e : items_) guids.insert(e->GetGuid());
  std::vector<TBusStopDescriptionPtr> incoming;
  incoming.swap(other.items_);
  other.byGuid_.clear();
  for (const auto& o : incoming) {
    if (guids.count(o->GetGuid())) continue;
    int result = 0;
    int pos = FindPosition(*o, result);
    if (result == 0) {
      items_[pos]->MergeFrom(o.get());
      continue;
    }
    o->SetID(kNoStopId);
    if (Add(o) >= 0) guids.insert(o->GetGuid());
  }
  Save();
}

void TBusStopsDB::ImportFile(const std::string& fileName) {
  if (!fsys::FileExists(fileName)) return;
  TBusStopsDB other(fileName);
  MergeFrom(other);
}

int TBusStopsDB::LoadEntries(const pugi::xml_node& root, int version, bool& broken, bool& tooDeep) {
  TLoaded loaded;
  std::string& keyText = loaded.keyText;
  if (version == 2) {
    TEntryBuilder builder;
    TEntryValues values;
    for (pugi::xml_node e : root.children()) {
      if (e.type() != pugi::node_element) continue;
      if (!EntryValues(e, values)) {
        tooDeep = true;
        return 0;
      }
      const std::size_t keyEnd = keyText.size();
      try {
        auto d = builder.Build(values, keyText);
        if (d) {
          loaded.Keep(std::move(d), keyEnd);
          continue;
        }
      } catch (const EConvertError&) {
      }
      keyText.resize(keyEnd);
      broken = true;
    }
  } else {
    for (pugi::xml_node e : root.children()) {
      if (e.type() != pugi::node_element) continue;
      try {
        auto d = ReadEntryV1(e);
        if (d) {
          const std::size_t keyEnd = keyText.size();
          AppendAnsiSortKey(keyText, d->Names().Str(0));
          loaded.Keep(std::move(d), keyEnd);
        } else {
          broken = true;
        }
      } catch (const EConvertError&) {
        broken = true;
      }
    }
  }
  return TakeIn(loaded, broken);
}

bool TBusStopsDB::LoadPlain(bool& broken, int& noId) {
  std::string ambiguity;
  const std::filesystem::path path = fsys::NativePath(FileName, &ambiguity);
  if (!ambiguity.empty()) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  TPlainReader reader(file.get());
  TEntryBuilder builder;
  TLoaded loaded;
  std::string& keyText = loaded.keyText;
  std::int32_t lastId = -1;
  bool badEntries = false;
  bool ok = reader.Read(
      [&](std::string_view version, std::string_view last) {
        // Read as the document's reading reads them; any version but 2 is left to it.
        try {
          if (!version.data() || static_cast<std::int32_t>(VarTextToInt(enc::FromUtf8(version))) != 2)
            return false;
        } catch (const EConvertError&) {
          return false;
        }
        try {
          lastId = last.data() ? static_cast<std::int32_t>(VarTextToInt(enc::FromUtf8(last))) : -1;
        } catch (const EConvertError&) {
          lastId = -1;
          badEntries = true;
        }
        return true;
      },
      [&](const TEntryValues& v) {
        const std::size_t keyEnd = keyText.size();
        try {
          if (auto d = builder.Build(v, keyText)) {
            loaded.Keep(std::move(d), keyEnd);
            return;
          }
        } catch (const EConvertError&) {
        }
        keyText.resize(keyEnd);
        badEntries = true;
      });
  if (!ok) return false;
  LastID = lastId;
  broken = badEntries;
  noId = TakeIn(loaded, broken);
  return true;
}

int TBusStopsDB::TakeIn(TLoaded& taken, bool& broken) {
  std::vector<TBusStopDescriptionPtr>& loaded = taken.items;
  const std::string& keyText = taken.keyText;
  std::vector<std::uint32_t>& keyStart = taken.keyStart;
  const std::vector<std::uint16_t>& ids = taken.ids;
  keyStart.push_back(static_cast<std::uint32_t>(keyText.size()));
  // The ids in the file stay; new ones are handed out after the largest.
  for (std::uint16_t id : ids)
    if (id != kNoStopId) LastID = std::max<std::int32_t>(LastID, id);
  if (!items_.empty()) {
    int noId = 0;
    for (const auto& d : loaded)
      if (Add(d) < 0) ++noId;
    if (noId > 0) broken = true;
    return noId;
  }
  // Into an empty list: the same result as adding one by one (sorted, equal
  // names merged into the first of them, ids handed out in file order), in
  // n log n rather than n * n.
  auto keyOf = [&](std::size_t i) {
    return std::string_view(keyText).substr(keyStart[i], keyStart[i + 1] - keyStart[i]);
  };
  // Sorted by the first sixteen bytes of each key held beside it (as numbers
  // that order as the bytes do), the whole keys looked at only on a tie;
  // equal keys keep the file's order.
  struct TSortEntry {
    std::uint64_t head[2];
    std::uint32_t index;
  };
  std::vector<TSortEntry> sorted(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    std::string_view key = keyOf(i);
    TSortEntry& e = sorted[i];
    e = {{0, 0}, static_cast<std::uint32_t>(i)};
    for (std::size_t k = 0; k < 16; ++k)
      e.head[k / 8] = (e.head[k / 8] << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
  }
  // First by the heads, a byte at a time from the last (each pass keeps the
  // order of the one before, and a byte that every head shares takes none),
  // then each run of equal heads by the whole keys.
  constexpr int kHeadBytes = 16;
  if (sorted.size() > 1) {
    auto byteOf = [](const TSortEntry& e, int b) {
      return static_cast<unsigned>(e.head[b / 8] >> (8 * (7 - b % 8))) & 0xFFu;
    };
    std::vector<std::array<std::uint32_t, 256>> count(kHeadBytes);
    for (const TSortEntry& e : sorted)
      for (int b = 0; b < kHeadBytes; ++b) ++count[b][byteOf(e, b)];
    std::vector<TSortEntry> other(sorted.size());
    for (int b = kHeadBytes - 1; b >= 0; --b) {
      if (count[b][byteOf(sorted[0], b)] == sorted.size()) continue;
      std::uint32_t at = 0;
      for (std::uint32_t& c : count[b]) at += std::exchange(c, at);
      for (const TSortEntry& e : sorted) other[count[b][byteOf(e, b)]++] = e;
      sorted.swap(other);
    }
  }
  auto sameHead = [](const TSortEntry& a, const TSortEntry& b) {
    return a.head[0] == b.head[0] && a.head[1] == b.head[1];
  };
  for (std::size_t k = 0; k < sorted.size();) {
    std::size_t end = k + 1;
    while (end < sorted.size() && sameHead(sorted[end], sorted[k])) ++end;
    if (end - k > 1)
      std::sort(sorted.begin() + k, sorted.begin() + end, [&](const TSortEntry& a, const TSortEntry& b) {
        int c = CompareBytes(keyOf(a.index), keyOf(b.index), kHeadBytes);
        return c != 0 ? c < 0 : a.index < b.index;
      });
    k = end;
  }
  std::vector<int> order(loaded.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) order[k] = static_cast<int>(sorted[k].index);
  std::vector<int> leader(loaded.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    bool first = k == 0 || !sameHead(sorted[k], sorted[k - 1]) ||
                 CompareBytes(keyOf(order[k]), keyOf(order[k - 1]), kHeadBytes) != 0;
    leader[order[k]] = first ? order[k] : leader[order[k - 1]];
  }
  std::vector<bool> used(65536, false);
  for (std::size_t i = 0; i < loaded.size(); ++i)
    if (leader[i] == static_cast<int>(i)) used[ids[i]] = true;
  std::vector<bool> dropped(loaded.size(), false);
  int noId = 0;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (leader[i] != static_cast<int>(i) || ids[i] != kNoStopId) continue;
    long long start = LastID + 1LL;
    if (start < 0 || start >= kNoStopId) start = 0;
    int id = -1;
    for (long long k = 0; k < kNoStopId && id < 0; ++k)
      if (!used[(start + k) % kNoStopId]) id = static_cast<int>((start + k) % kNoStopId);
    if (id < 0) {
      dropped[i] = true;
      broken = true;
      ++noId;
      continue;
    }
    used[id] = true;
    LastID = id;
    loaded[i]->SetID(static_cast<std::uint16_t>(id));
  }
  for (std::size_t i = 0; i < loaded.size(); ++i)
    if (leader[i] != static_cast<int>(i) && !dropped[leader[i]])
      loaded[leader[i]]->MergeFrom(loaded[i].get());
  items_.reserve(order.size());
  byGuid_.reserve(order.size());
  for (int i : order)
    if (leader[i] == i && !dropped[i]) {
      Index(loaded[i].get(), static_cast<int>(items_.size()));
      items_.push_back(std::move(loaded[i]));
    }
  return noId;
}

bool TBusStopsDB::Load() {
  loadFailed_ = partlyRead_ = backupDone_ = false;
  pugi::xml_document doc;
  std::string error;
  bool depthChecked = false;
  auto failed = [&] {
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + errtext::ShownPath(FileName) + ": " + error);
    return false;
  };
  auto report = [&](bool broken, int noId) {
    if (!broken) return;
    partlyRead_ = true;
    std::string text = CorruptText();
    if (noId > 0)
      text += "\n" + TrFormat(Tr("Не загружено остановок: %s (в базе не больше 65535 номеров). Перед "
                                  "сохранением прежний файл будет сохранён в резервной копии."),
                               {val::IntToStr(noId)});
    ShowDbWarning(text);
  };
  {
    bool broken = false;
    int noId = 0;
    // The file as the program writes it is read straight from its text;
    // anything else (or a file that cannot be read so) is parsed as a document.
    if (LoadPlain(broken, noId)) {
      report(broken, noId);
      return true;
    }
  }
  char* data = nullptr;
  std::size_t size = 0;
  if (!fsys::ReadFileBuffer(FileName, pugi::get_memory_allocation_function(),
                            pugi::get_memory_deallocation_function(), data, size, &error))
    return failed();
  std::string_view bytes(data ? data : "", size);
  if (NeedsConversion(bytes)) {
    bool ok = xml::LoadBytes(bytes, doc, &error);
    if (data) pugi::get_memory_deallocation_function()(data);
    if (!ok) return failed();
    depthChecked = true;
  } else {
    const std::size_t bom = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (bom) std::memmove(data, data + bom, size - bom);
    if (!ParseInPlace(data, size - bom, doc, error)) return failed();
  }
  // A document nested too deep is refused before anything else is looked at.
  auto tooDeep = [&] { return !depthChecked && !xml::WithinDepth(doc, &error); };
  pugi::xml_node root = doc.child("BusStopsDB");
  if (!root) {
    if (tooDeep()) return failed();
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + errtext::ShownPath(FileName));
    return false;
  }
  // Whatever lies beside the root is checked here, the root's own entries as
  // they are read.
  if (!depthChecked) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
      if (n != root && !xml::WithinDepth(n, nullptr, 1)) {
        xml::WithinDepth(doc, &error);
        return failed();
      }
  }
  const std::int32_t lastIdBefore = LastID;
  bool broken = false;
  try {
    LastID = VarToIntDef(xml::Attr(root, "LastID"), -1);
  } catch (const EConvertError&) {
    LastID = -1;
    broken = true;
  }
  int version = 0;
  try {
    // The whole number counts: "258" is no version 2.
    version = VarToIntDef(xml::Attr(root, "version"), 1);
  } catch (const EConvertError&) {
  }
  if (version != 1 && version != 2) {
    if (tooDeep()) {
      LastID = lastIdBefore;
      return failed();
    }
    loadFailed_ = true;
    ShowDbWarning(Tr("Версия базы данных не поддерживается в данной программе! \n"
                     "Обновите версию ПО для работы с БД данного формата"));
    return false;
  }
  if (version == 1 && tooDeep()) {
    LastID = lastIdBefore;
    return failed();
  }
  bool deep = false;
  const int noId = LoadEntries(root, version, broken, deep);
  if (deep) {
    // Found while reading, before anything was kept.
    LastID = lastIdBefore;
    xml::WithinDepth(doc, &error);
    return failed();
  }
  report(broken, noId);
  return true;
}

std::string TBusStopsDB::SaveToBytes() const { return TDbWriter::Text(LastID, items_); }

bool TBusStopsDB::Save() {
  if (loadFailed_) {
    ShowError(TrFormat(Tr("Файл базы данных остановок \"%s\" не удалось прочитать, поэтому он не "
                          "перезаписан, чтобы не потерять остановки. Восстановите файл или выберите "
                          "другую рабочую папку."),
                       {errtext::ShownPath(FileName)}));
    return false;
  }
  std::string error;
  if (partlyRead_ && !backupDone_ && fsys::FileExists(FileName)) {
    if (!KeepBackupAndTell(FileName,
                           Tr("База данных остановок была прочитана не полностью. Её прежнее "
                              "содержимое сохранено в %s"),
                           Tr("База данных остановок прочитана не полностью, и её копию сохранить не "
                              "удалось, поэтому файл не перезаписан: %s")))
      return false;
    backupDone_ = true;
  }
  std::string dir = fsys::ExtractFileDir(FileName);
  if (!dir.empty() && !fsys::DirectoryExists(dir)) fsys::ForceDirectories(dir);
  // Written as it is made, so that the disk works while the rest is printed.
  auto make = [this](const fsys::TWritePart& part) { return TDbWriter::Text(LastID, items_, &part, kSaveChunk); };
  if (!fsys::WriteFileSafely(fsys::NativePath(FileName), FileName, make, fsys::TSafeFileOptions{}, &error)) {
    ShowError(TrFormat(Tr("Не удалось записать базу данных остановок: %s"), {error}));
    return false;
  }
  return true;
}
