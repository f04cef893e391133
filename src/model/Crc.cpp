#include "model/Crc.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include "model/FileSys.h"

namespace {

struct TTables {
  std::array<std::uint16_t, 256> t16{};
  // Slicing by 8: t32[k][i] is the CRC of byte i followed by k zero bytes.
  std::array<std::array<std::uint32_t, 256>, 8> t32{};

  TTables() {
    for (unsigned i = 0; i < 256; ++i) {
      std::uint32_t c16 = i << 8;
      for (int k = 0; k < 8; ++k) c16 = (c16 & 0x8000) ? ((c16 << 1) ^ 0x8005) : (c16 << 1);
      t16[i] = static_cast<std::uint16_t>(c16);
      std::uint32_t c32 = i << 24;
      for (int k = 0; k < 8; ++k) c32 = (c32 & 0x80000000u) ? ((c32 << 1) ^ 0x04C11DB7u) : (c32 << 1);
      t32[0][i] = c32;
    }
    for (unsigned i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t32[k][i] = (t32[k - 1][i] << 8) ^ t32[0][t32[k - 1][i] >> 24];
  }
};

const TTables& Tables() {
  static const TTables t;
  return t;
}

std::uint32_t Crc32Block(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  const auto& t = Tables().t32;
  while (n >= 8) {
    std::uint32_t hi = crc ^ ((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                              (std::uint32_t(p[2]) << 8) | p[3]);
    crc = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFF] ^ t[5][(hi >> 8) & 0xFF] ^ t[4][hi & 0xFF] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) crc = t[0][((crc >> 24) ^ *p++) & 0xFF] ^ (crc << 8);
  return crc;
}

}  // namespace

std::uint16_t TCrc::Crc16Byte(std::uint16_t crc, std::uint8_t b) {
  return static_cast<std::uint16_t>(Tables().t16[((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

std::uint32_t TCrc::Crc32Byte(std::uint32_t crc, std::uint8_t b) {
  return Tables().t32[0][((crc >> 24) ^ b) & 0xFF] ^ (crc << 8);
}

std::uint16_t TCrc::Crc16Str(std::string_view bytes, std::uint16_t start) {
  std::uint16_t crc = start;
  for (unsigned char c : bytes) crc = Crc16Byte(crc, c);
  return crc;
}

std::uint32_t TCrc::Crc32Str(std::string_view bytes, std::uint32_t start) {
  return Crc32Block(start, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint32_t TCrc::Crc32WideStr(std::u16string_view text, std::uint32_t start) {
  std::uint32_t crc = Crc32Byte(Crc32Byte(start, 0xFF), 0xFE);
  for (char16_t ch : text) {
    crc = Crc32Byte(crc, static_cast<std::uint8_t>(ch & 0xFF));
    crc = Crc32Byte(crc, static_cast<std::uint8_t>(ch >> 8));
  }
  return crc;
}

std::uint32_t TCrc::FileCrc32(std::string_view path) {
  std::ifstream in(fsys::NativePath(path), std::ios::binary);
  std::uint32_t crc = 0xFFFFFFFFu;
  if (!in) return crc;
  std::array<char, 65536> buf;
  while (in) {
    in.read(buf.data(), buf.size());
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    crc = Crc32Block(crc, reinterpret_cast<const unsigned char*>(buf.data()),
                     static_cast<std::size_t>(n));
  }
  return crc;
}

std::string FrameWithCrc16(std::string_view data, int lengthWidth) {
  if (lengthWidth != 2 && lengthWidth != 3)
    throw std::invalid_argument("FrameWithCrc16: length width must be 2 or 3");
  std::size_t limit = lengthWidth == 2 ? 0xFFFFu : 0xFFFFFFu;
  if (data.size() > limit)
    throw std::length_error("Device record of " + std::to_string(data.size()) +
                            " bytes does not fit a " + std::to_string(lengthWidth) +
                            "-byte length");
  std::string out;
  out.reserve(data.size() + lengthWidth + 2);
  std::uint16_t crc = 0;
  for (int i = 0; i < lengthWidth; ++i) {
    auto b = static_cast<std::uint8_t>((data.size() >> (8 * i)) & 0xFF);
    out += static_cast<char>(b);
    crc = TCrc::Crc16Byte(crc, b);
  }
  crc = TCrc::Crc16Str(data, crc);
  out.append(data);
  out += static_cast<char>(crc & 0xFF);
  out += static_cast<char>(crc >> 8);
  return out;
}
