#include "model/XmlCanonical.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstring>

#include "model/Encoding.h"
#include "model/Xml.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xml {

namespace {

std::atomic<bool> g_reuse{true};

// ASCII bytes that may start a name (1) or continue one (2). Other names
// (with bytes from 0x80 on) are left to the printer.
constexpr std::array<unsigned char, 256> kNameByte = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 128; ++c) {
    bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    bool more = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    t[c] = static_cast<unsigned char>((start ? 1 : 0) | (more ? 2 : 0));
  }
  return t;
}();

// ASCII bytes the printer writes as they are and the parser keeps as they
// are: in an attribute value ('>' too, not '"') and in a text ('"' too, not
// '>'; TAB and LF are handled on their own).
enum : unsigned char { kInAttr = 1, kInText = 2 };
constexpr std::array<unsigned char, 256> kPlainIn = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) {
    if (c == '&' || c == '<') continue;
    t[c] = static_cast<unsigned char>((c != '"' ? kInAttr : 0) | (c != '>' ? kInText : 0));
  }
  return t;
}();

// The characters of three UTF-8 bytes that code page 1251 has (those of
// two bytes: enc::Cp1251TwoByteChars); the printer refuses every other one.
struct TCp1251Chars {
  std::bitset<0x10000> three;
  TCp1251Chars() {
    for (unsigned c = 0x80; c < 0x100; ++c) {
      const char32_t u = enc::CharToUnicode(static_cast<unsigned char>(c));
      if (u < 0x800 || u > 0xFFFF) continue;
      const char b[3] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (u & 0x3F))};
      three[u] = enc::IsCp1251Utf8(std::string_view(b, 3));
    }
  }
};

const TCp1251Chars& Cp1251Chars() {
  static const TCp1251Chars chars;
  return chars;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the n bytes from p (all before end) are `fill`.
inline bool Filled(const char* p, const char* end, std::size_t n, char fill) {
#ifdef __SSE2__
  const __m128i f = _mm_set1_epi8(fill);
  for (; n >= 16; n -= 16, p += 16)
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), f)) != 0xFFFF)
      return false;
  if (n > 0 && end - p >= 16) {
    const auto same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), f)));
    return (~same & ((1u << n) - 1)) == 0;
  }
#else
  (void)end;
#endif
  for (; n > 0; --n, ++p)
    if (*p != fill) return false;
  return true;
}

#ifdef __SSE2__
// Bytes of v from lo to hi (unsigned).
inline __m128i InRange(__m128i v, unsigned char lo, unsigned char hi) {
  return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(lo))), v),
                       _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(hi))), v));
}
#endif

// Steps over plain bytes of a value from s (the start of a character):
// 0x20 to 0x7F other than '&', '<' and `also` ('"' in attribute values, '>'
// in texts), and the Russian letters from U+0410 to U+044F, which code page
// 1251 has. Stops at the start of a character.
inline const char* SkipPlain(const char* s, const char* end, char also) {
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(0x20), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                other = _mm_set1_epi8(also), d0 = _mm_set1_epi8(static_cast<char>(0xD0)),
                d1 = _mm_set1_epi8(static_cast<char>(0xD1));
  while (end - s > 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Signed: the bytes from 0x80 on are below the blank too.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, amp)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, other)));
    int bad = _mm_movemask_epi8(special);
    if (bad == 0) {
      s += 16;
      continue;
    }
    // The usual stop: an ASCII byte with none from 0x80 on before it.
    const int first = __builtin_ctz(static_cast<unsigned>(bad));
    if (!((_mm_movemask_epi8(v) >> first) & 1)) return s + first;
    // "А" to "п" are 0xD0 0x90 to 0xD0 0xBF, "р" to "я" 0xD1 0x80 to 0xD1 0x8F:
    // a lead byte so followed, and the byte after such a lead.
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    const __m128i lead = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, d0), InRange(next, 0x90, 0xBF)),
                                      _mm_and_si128(_mm_cmpeq_epi8(v, d1), InRange(next, 0x80, 0x8F)));
    const int leads = _mm_movemask_epi8(lead);
    bad &= ~(leads | (leads << 1));
    if (bad) return s + __builtin_ctz(static_cast<unsigned>(bad));
    // A letter cut at the end is taken with the next sixteen.
    s += (leads & 0x8000) ? 15 : 16;
  }
#endif
  const unsigned char bit = also == '"' ? kInAttr : kInText;
  while (s < end && (kPlainIn[static_cast<unsigned char>(*s)] & bit)) ++s;
  return s;
}

// A UTF-8 character at s (whose first byte is from 0x80 on) that the printer
// writes as it is: its end, or null.
inline const char* Cp1251Char(const char* s, const char* end) {
  const auto c = static_cast<unsigned char>(s[0]);
  const auto& chars = Cp1251Chars();
  if (c >= 0xC0 && c < 0xE0) {
    if (end - s < 2) return nullptr;
    const auto c1 = static_cast<unsigned char>(s[1]);
    if ((c1 & 0xC0) != 0x80 || !enc::Cp1251TwoByteChars()[((c & 0x1Fu) << 6) | (c1 & 0x3Fu)]) return nullptr;
    return s + 2;
  }
  if (c >= 0xE0 && c < 0xF0) {
    if (end - s < 3) return nullptr;
    const auto c1 = static_cast<unsigned char>(s[1]), c2 = static_cast<unsigned char>(s[2]);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return nullptr;
    if (!chars.three[((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu)]) return nullptr;
    return s + 3;
  }
  return nullptr;
}

// An entity at s ('&') that the printer writes for the character it stands
// for in this place: its end, or null. The printer writes "&amp;" and
// "&lt;" everywhere, "&gt;" in texts, "&quot;" in attribute values, and a
// control character as "&#" with two digits (in a text not TAB, LF, CR).
inline const char* PrintedEntity(const char* s, const char* end, bool attr) {
  const std::string_view rest(s, static_cast<std::size_t>(end - s));
  if (rest.starts_with("&amp;")) return s + 5;
  if (rest.starts_with("&lt;")) return s + 4;
  if (!attr && rest.starts_with("&gt;")) return s + 4;
  if (attr && rest.starts_with("&quot;")) return s + 6;
  if (rest.size() < 5 || rest[1] != '#' || rest[4] != ';') return nullptr;
  if (rest[2] < '0' || rest[2] > '9' || rest[3] < '0' || rest[3] > '9') return nullptr;
  const int code = (rest[2] - '0') * 10 + (rest[3] - '0');
  // A zero would end the value; blanks are not written so.
  if (code < 1 || code > 31) return nullptr;
  if (!attr && (code == '\t' || code == '\n' || code == '\r')) return nullptr;
  return s + 5;
}

// A value from s up to its end: the closing '"' of an attribute value
// (attr) or the '<' after a text. Its end, when the printer writes the
// parsed value as these bytes; else null.
template <bool kAttr>
const char* PrintedValue(const char* s, const char* end) {
  constexpr char kStop = kAttr ? '"' : '<';
  for (;;) {
    s = SkipPlain(s, end, kAttr ? '"' : '>');
    if (s >= end) return nullptr;
    const auto c = static_cast<unsigned char>(*s);
    if (c == static_cast<unsigned char>(kStop)) return s;
    if (c >= 0x80) {
      s = Cp1251Char(s, end);
    } else if (c == '&') {
      s = PrintedEntity(s, end, kAttr);
    } else if (!kAttr && (c == '\t' || c == '\n')) {
      ++s;
    } else if (kPlainIn[c] & (kAttr ? kInAttr : kInText)) {
      ++s;  // fewer than 16 bytes were left
    } else {
      return nullptr;  // another control character, CR, '<' in a value, '>' in a text
    }
    if (!s) return nullptr;
  }
}

// A name at s: its end, or null when it is none of the plain ones.
inline const char* PlainName(const char* s, const char* end) {
  if (s >= end || !(kNameByte[static_cast<unsigned char>(*s)] & 1)) return nullptr;
  ++s;
#ifdef __SSE2__
  if (end - s >= 16) {
    // Letters, digits, '_', ':', '.' and '-'.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i letter = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i mark = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), InRange(v, '-', ':'));
    const __m128i name = _mm_or_si128(_mm_or_si128(letter, mark), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const auto other = static_cast<unsigned>(~_mm_movemask_epi8(name));
    if (other & 0xFFFF) return s + __builtin_ctz(other);
    s += 16;
  }
#endif
  while (s < end && (kNameByte[static_cast<unsigned char>(*s)] & 2)) ++s;
  return s;
}

}  // namespace

std::size_t PrintedElementEnd(std::string_view text, std::size_t start, std::string_view indent,
                              std::size_t depth) {
  if (indent.empty() || indent.size() > 2 || indent.find_first_not_of(indent[0]) != std::string_view::npos)
    return 0;
  const char fill = indent[0];
  if (fill != '\t' && fill != ' ') return 0;
  const std::size_t unit = indent.size();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  if (start >= text.size()) return 0;
  const char* s = begin + start;
  // The names of the open elements.
  std::array<std::string_view, kMaxDepth + 1> open;
  std::size_t level = 0;
  for (;;) {
    // A start tag: "<name", then ` attr="value"` for each attribute, then
    // " />" or ">".
    if (s >= end || *s != '<') return 0;
    const char* name = s + 1;
    if (!(s = PlainName(name, end))) return 0;
    const std::string_view element(name, static_cast<std::size_t>(s - name));
    bool empty = false;
    for (;;) {
      if (s >= end) return 0;
      if (*s == '>') {
        ++s;
        break;
      }
      if (*s != ' ' || ++s >= end) return 0;
      if (*s == '/') {
        if (end - s < 2 || s[1] != '>') return 0;
        s += 2;
        empty = true;
        break;
      }
      if (!(s = PlainName(s, end)) || end - s < 2 || s[0] != '=' || s[1] != '"') return 0;
      if (!(s = PrintedValue<true>(s + 2, end))) return 0;
      ++s;
    }
    if (empty) {
      if (level == 0) return static_cast<std::size_t>(s - begin);
    } else {
      if (level == open.size()) return 0;
      open[level++] = element;
    }
    // What follows a tag: each child element and the end tag on a line of
    // their own, indented to their depth; a text right after the tag, and
    // after a text the next tag right away. An element without children is
    // written " />".
    bool childless = !empty, afterText = false;
    for (;;) {
      if (!afterText) {
        const std::size_t outer = (depth + level - 1) * unit;  // the end tag's indentation
        bool endTag = false;
        if (static_cast<std::size_t>(end - s) > outer + unit + 2 && *s == '\n' &&
            Filled(s + 1, end, outer, fill)) {
          const char* q = s + 1 + outer;
          if (q[0] == '<' && q[1] == '/') {
            s = q;
            endTag = true;
          } else if (q[0] == fill && q[unit - 1] == fill && q[unit] == '<' && q[unit + 1] != '/') {
            s = q + unit;
            break;  // a child's start tag
          }
        }
        if (!endTag) {
          // A text; blank space other than the line breaks above is none.
          const char* t = s;
          while (t < end && IsBlank(*t)) ++t;
          if (t == end || *t == '<') return 0;
          if (!(s = PrintedValue<false>(s, end))) return 0;
          afterText = true;
          childless = false;
        }
      }
      // At '<' now.
      if (end - s < 2) return 0;
      if (s[1] != '/') break;  // a start tag right after a text
      const std::string_view close = open[level - 1];
      if (childless || static_cast<std::size_t>(end - s) < close.size() + 3 ||
          std::memcmp(s + 2, close.data(), close.size()) != 0 || s[2 + close.size()] != '>')
        return 0;
      s += close.size() + 3;
      if (--level == 0) return static_cast<std::size_t>(s - begin);
      childless = afterText = false;
    }
  }
}

namespace {

std::string_view FindPrintedBytes(const TParsedFile& file, const pugi::xml_node& element, std::string_view indent,
                                  std::size_t depth) {
  // The offset of the element's name in the parsed bytes; -1 when not known.
  const std::ptrdiff_t name = element.offset_debug();
  if (name < 1 || static_cast<std::size_t>(name) >= file.text.size() || file.text[name - 1] != '<') return {};
  const auto start = static_cast<std::size_t>(name - 1);
  const std::size_t end = PrintedElementEnd(file.text, start, indent, depth);
  if (!end) return {};
  return std::string_view(file.text).substr(start, end - start);
}

}  // namespace

std::string_view PrintedBytes(const TParsedFile& file, const pugi::xml_node& element,
                              std::string_view indent, std::size_t depth, TPrintedSpan* known) {
  if (!g_reuse.load(std::memory_order_relaxed) || file.text.empty()) return {};
  if (known && known->depth == depth && known->indent == indent) return known->bytes;
  const std::string_view bytes = FindPrintedBytes(file, element, indent, depth);
  if (known) *known = TPrintedSpan{depth, indent, bytes};
  return bytes;
}

void SetPrintedBytesReuse(bool on) { g_reuse.store(on, std::memory_order_relaxed); }

}  // namespace xml
