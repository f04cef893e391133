/*
 * Encodes a string by mapping every byte through kCodeTable, and decodes it with the inverse
 * table, built at compile time. Output length always equals input length.
 */
#include "compiler/CodeTable.h"

namespace {

constexpr std::array<std::uint8_t, 256> Inverse() {
  std::array<std::uint8_t, 256> inv{};
  // Setting kDecode[kCodeTable[i]] = i makes decoding undo encoding byte by byte.
  for (int i = 0; i < 256; ++i) inv[kCodeTable[i]] = static_cast<std::uint8_t>(i);
  return inv;
}

constexpr std::array<std::uint8_t, 256> kDecode = Inverse();

}  // namespace

std::string CodeTableEncode(std::string_view s) {
  std::string out(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<char>(kCodeTable[static_cast<unsigned char>(s[i])]);
  return out;
}

std::string CodeTableDecode(std::string_view s) {
  std::string out(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<char>(kDecode[static_cast<unsigned char>(s[i])]);
  return out;
}
