#include "model/Encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace enc {

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F and 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

}  // namespace

char32_t CharToUnicode(unsigned char c) {
  if (c < 0x80) return c;
  if (c >= 0xC0) return 0x0410 + (c - 0xC0);
  return kHigh[c - 0x80];
}

namespace {

// The code page 1251 byte of every character below U+0800 and of the block
// U+2000..U+212F (dashes, quotes, the euro sign, "No." and "TM"); every
// character outside them has no form. Built at compile time so that a
// conversion never searches.
constexpr char32_t kPunctFirst = 0x2000, kPunctEnd = 0x2130;

constexpr char32_t UnicodeOf(unsigned c) {
  return c < 0x80 ? c : c >= 0xC0 ? 0x0410 + (c - 0xC0) : kHigh[c - 0x80];
}

constexpr std::array<char, 0x800> kLow = [] {
  std::array<char, 0x800> t{};
  for (auto& c : t) c = '?';
  for (unsigned c = 0; c < 0x100; ++c)
    if (UnicodeOf(c) < 0x800) t[UnicodeOf(c)] = static_cast<char>(c);
  return t;
}();

constexpr std::array<char, kPunctEnd - kPunctFirst> kPunct = [] {
  std::array<char, kPunctEnd - kPunctFirst> t{};
  for (auto& c : t) c = '?';
  for (unsigned c = 0x80; c < 0x100; ++c)
    if (UnicodeOf(c) >= kPunctFirst) t[UnicodeOf(c) - kPunctFirst] = static_cast<char>(c);
  return t;
}();

// The UTF-8 form of every code page 1251 byte: up to three bytes, then the length.
constexpr std::array<std::array<char, 4>, 256> kUtf8 = [] {
  std::array<std::array<char, 4>, 256> t{};
  for (unsigned c = 0; c < 0x100; ++c) {
    char32_t u = UnicodeOf(c);
    if (u < 0x80) {
      t[c] = {static_cast<char>(u), 0, 0, 1};
    } else if (u < 0x800) {
      t[c] = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0, 2};
    } else {
      t[c] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
              static_cast<char>(0x80 | (u & 0x3F)), 3};
    }
  }
  return t;
}();

// The length of the leading run of ASCII bytes, looked at eight at a time.
inline std::size_t AsciiPrefix(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace

char UnicodeToChar(char32_t u) {
  if (u < 0x800) return kLow[u];
  if (u >= kPunctFirst && u < kPunctEnd) return kPunct[u - kPunctFirst];
  return '?';
}

bool IsAscii(std::string_view text) {
  return AsciiPrefix(text.data(), text.size()) == text.size();
}

std::size_t Utf8Size(std::string_view cp1251) {
  const char* p = cp1251.data();
  const std::size_t n = cp1251.size();
  std::size_t size = n, i = 0;
  while (i < n) {
    i += AsciiPrefix(p + i, n - i);
    for (; i < n && static_cast<unsigned char>(p[i]) >= 0x80; ++i)
      size += static_cast<std::size_t>(kUtf8[static_cast<unsigned char>(p[i])][3] - 1);
  }
  return size;
}

void ToUtf8(std::string_view cp1251, char* o) {
  const char* p = cp1251.data();
  const std::size_t n = cp1251.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = AsciiPrefix(p + i, n - i);
    std::memcpy(o, p + i, run);
    o += run;
    i += run;
    for (; i < n && static_cast<unsigned char>(p[i]) >= 0x80; ++i) {
      const auto& t = kUtf8[static_cast<unsigned char>(p[i])];
      o[0] = t[0];
      o[1] = t[1];
      if (t[3] > 2) o[2] = t[2];
      o += t[3];
    }
  }
}

std::string ToUtf8(std::string_view cp1251) {
  std::string out(Utf8Size(cp1251), '\0');
  ToUtf8(cp1251, out.data());
  return out;
}

void AppendFromUtf8(std::string& out, std::string_view s) {
  // Every character or stray byte gives one byte, so the text never grows.
  std::size_t start = out.size();
  out.resize(start + s.size());
  char* o = out.data() + start;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 0x80) {
      // Eight bytes at a time while they are ASCII; a word is stored whole
      // and only its ASCII bytes counted (the output never passes the input).
      for (; i + 8 <= n; i += 8, o += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        std::memcpy(o, &w, 8);
        if (std::uint64_t high = w & 0x8080808080808080ULL) {
          auto k = static_cast<std::size_t>(__builtin_ctzll(high) / 8);
          i += k;
          o += k;
          break;
        }
      }
      while (i < n && static_cast<unsigned char>(p[i]) < 0x80) *o++ = p[i++];
      continue;
    }
    // Two-byte characters (Cyrillic among them) straight from the table, as
    // many as follow one another.
    if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) {
      do {
        *o++ = kLow[((c & 0x1Fu) << 6) | (static_cast<unsigned char>(p[i + 1]) & 0x3Fu)];
        i += 2;
        if (i >= n) break;
        c = static_cast<unsigned char>(p[i]);
      } while (c >= 0xC2 && c < 0xE0 && i + 1 < n &&
               (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80);
      continue;
    }
    int extra = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= n) {
      *o++ = '?';
      ++i;
      continue;
    }
    char32_t u = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(p[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      u = (u << 6) | (cc & 0x3F);
    }
    if (!ok) {
      *o++ = '?';
      ++i;
      continue;
    }
    *o++ = UnicodeToChar(u);
    i += extra + 1;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

namespace {

// The characters below U+0800 written in two bytes whose code page byte
// maps back to them (two bytes for one below U+0080 are an overlong form).
constexpr std::array<bool, 0x800> kLowBack = [] {
  std::array<bool, 0x800> t{};
  for (unsigned u = 0x80; u < 0x800; ++u) t[u] = UnicodeOf(static_cast<unsigned char>(kLow[u])) == u;
  return t;
}();

}  // namespace

const std::array<bool, 0x800>& Cp1251TwoByteChars() { return kLowBack; }

bool IsCp1251Utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      i += AsciiPrefix(s.data() + i, n - i);
    } else if (c >= 0xC2 && c < 0xE0) {
      if (n - i < 2 || (p[i + 1] & 0xC0) != 0x80 || !kLowBack[((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)])
        return false;
      i += 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      // Three bytes: only the block of dashes, quotes and signs has forms.
      if (n - i < 3 || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
      const char32_t u = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      if (u < kPunctFirst || u >= kPunctEnd || kPunct[u - kPunctFirst] == '?') return false;
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string FromUtf8(std::string_view s) {
  // Most texts of the files are ASCII, at least at their start: that part is
  // taken as it stands.
  const std::size_t ascii = AsciiPrefix(s.data(), s.size());
  if (ascii == s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  out.assign(s.data(), ascii);
  AppendFromUtf8(out, s.substr(ascii));
  return out;
}

std::u16string ToUtf16(std::string_view cp1251) {
  std::u16string out;
  out.reserve(cp1251.size());
  for (unsigned char c : cp1251) out += static_cast<char16_t>(CharToUnicode(c));
  return out;
}

std::string FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out += UnicodeToChar(u);
  }
  return out;
}

std::string ToUtf16LeBytes(std::string_view cp1251, bool withBom) {
  std::string out;
  out.reserve(cp1251.size() * 2 + 2);
  if (withBom) out += "\xFF\xFE";
  for (unsigned char c : cp1251) {
    char16_t u = static_cast<char16_t>(CharToUnicode(c));
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::string FromUtf16LeBytes(std::string_view bytes) {
  std::size_t start = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' ? 2 : 0;
  std::u16string u;
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
    u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return FromUtf16(u);
}

}  // namespace enc

std::string operator""_cp(const char* utf8, std::size_t len) {
  return enc::FromUtf8(std::string_view(utf8, len));
}
