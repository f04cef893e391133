/*
 * Makes, prints and parses GUIDs in the braced 38-character form. NewGuid fills a TGUID from
 * libuuid's sixteen bytes, taking the first eight as big-endian D1, D2 and D3 and the rest as D4.
 * GuidToText and StringToGuid share the same byte order and the kBytePos positions, so text
 * written by one reads back unchanged through the other. Printing uses upper-case digits, while
 * parsing accepts either case.
 */
#include "model/Guid.h"

#include <uuid/uuid.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "model/Assert.h"
#include "model/Tr.h"

// True when every field equals that of a value-initialized TGUID.
bool TGUID::IsNull() const { return *this == TGUID{}; }

TGUID NewGuid() {
  uuid_t u;
  uuid_generate(u);
  TGUID g;
  g.D1 = (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
  g.D2 = static_cast<std::uint16_t>((u[4] << 8) | u[5]);
  g.D3 = static_cast<std::uint16_t>((u[6] << 8) | u[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = u[8 + i];
  return g;
}

namespace {

// The value of each hex digit byte, 0xFF for every other byte.
constexpr auto kHex = [] {
  // Starting every entry at 0xFF lets the parser detect any non-hex byte by its high bits, since
  // real digit values stay within 0 to 15.
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}();

// Where the two digits of each of the sixteen bytes stand in the text.
constexpr int kBytePos[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

}  // namespace

// The two upper-case hex digits of each byte.
constexpr auto kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> t{};
  // The high nibble picks the first digit and the low nibble the second: 0x3C gives '3' and 'C'.
  for (int b = 0; b < 256; ++b) t[b] = {kDigits[b >> 4], kDigits[b & 0x0F]};
  return t;
}();

TGuidText GuidToText(const TGUID& g) {
  std::uint8_t bytes[16] = {
      static_cast<std::uint8_t>(g.D1 >> 24), static_cast<std::uint8_t>(g.D1 >> 16),
      static_cast<std::uint8_t>(g.D1 >> 8),  static_cast<std::uint8_t>(g.D1),
      static_cast<std::uint8_t>(g.D2 >> 8),  static_cast<std::uint8_t>(g.D2),
      static_cast<std::uint8_t>(g.D3 >> 8),  static_cast<std::uint8_t>(g.D3)};
  for (int i = 0; i < 8; ++i) bytes[8 + i] = g.D4[i];
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  TGuidText t;
  t.text[0] = '{';
  // Dashes and braces sit at fixed offsets that kBytePos skips, so byte 3 fills offsets 7 and 8
  // and byte 4 starts at 10.
  t.text[9] = t.text[14] = t.text[19] = t.text[24] = '-';
  t.text[37] = '}';
  for (int n = 0; n < 16; ++n) std::memcpy(t.text + kBytePos[n], kHexPairs[bytes[n]].data(), 2);
  return t;
}

std::string GuidToString(const TGUID& g) { return std::string(GuidToText(g).View()); }

std::optional<TGUID> StringToGuid(std::string_view s) {
  // The shape is checked first: length 38, braces at both ends and dashes at 9, 14, 19 and 24.
  // Anything else gives nullopt without reading any digits.
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' ||
      s[19] != '-' || s[24] != '-')
    return std::nullopt;
  std::uint8_t bytes[16];
  unsigned bad = 0;
  for (int n = 0; n < 16; ++n) {
    std::uint8_t hi = kHex[static_cast<unsigned char>(s[kBytePos[n]])];
    std::uint8_t lo = kHex[static_cast<unsigned char>(s[kBytePos[n] + 1])];
    // Errors are gathered instead of returned early. A letter such as 'G' maps to 0xFF, so one
    // non-hex byte sets bits 0xF0 in bad and the whole text is rejected at the check below; the
    // byte assembled from it is never used.
    bad |= hi | lo;
    bytes[n] = static_cast<std::uint8_t>((hi << 4) | (lo & 0x0F));
  }
  if (bad & 0xF0) return std::nullopt;
  TGUID g;
  g.D1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
         (std::uint32_t(bytes[2]) << 8) | bytes[3];
  g.D2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.D3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = bytes[8 + i];
  return g;
}

TGUID StringToGuidOrThrow(std::string_view s) {
  auto g = StringToGuid(s);
  // Parses as StringToGuid does, but a malformed text raises EConvertError with a translated
  // message that includes s.
  if (!g) throw EConvertError(TrFormat(Tr("\"%s\" не является идентификатором GUID"), {s}));
  return *g;
}
