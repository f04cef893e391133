#include "model/Guid.h"

#include <uuid/uuid.h>

#include <array>
#include <cstdio>

#include "model/Assert.h"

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

std::string GuidToString(const TGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.D1), g.D2, g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3],
                g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

namespace {

// The value of each hex digit byte, 0xFF for every other byte.
constexpr auto kHex = [] {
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

std::optional<TGUID> StringToGuid(std::string_view s) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' ||
      s[19] != '-' || s[24] != '-')
    return std::nullopt;
  std::uint8_t bytes[16];
  unsigned bad = 0;
  for (int n = 0; n < 16; ++n) {
    std::uint8_t hi = kHex[static_cast<unsigned char>(s[kBytePos[n]])];
    std::uint8_t lo = kHex[static_cast<unsigned char>(s[kBytePos[n] + 1])];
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
  if (!g) throw EConvertError("'" + std::string(s) + "' is not a valid GUID");
  return *g;
}
