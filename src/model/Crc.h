// CRC-16 (polynomial 0x8005) and CRC-32 (polynomial 0x04C11DB7), most
// significant bit first, no reflection, no final xor; the caller picks the
// start value. From start 0 the CRC-16 is CRC-16/UMTS, from 0xFFFF CRC-16/CMS;
// the CRC-32 from 0xFFFFFFFF is CRC-32/MPEG-2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TCrc {
 public:
  static std::uint16_t Crc16Byte(std::uint16_t crc, std::uint8_t b);
  static std::uint32_t Crc32Byte(std::uint32_t crc, std::uint8_t b);
  static std::uint16_t Crc16Str(std::string_view bytes, std::uint16_t start);
  static std::uint32_t Crc32Str(std::string_view bytes, std::uint32_t start);
  // CRC-32 of the text as stored in a UTF-16LE file with its mark FF FE.
  static std::uint32_t Crc32WideStr(std::u16string_view text, std::uint32_t start);
  // CRC-32 from 0xFFFFFFFF of a file's bytes; a missing file gives 0xFFFFFFFF.
  static std::uint32_t FileCrc32(std::string_view path);
};

// The device frame: the data length in lengthWidth (2 or 3) little-endian
// bytes, the data, then the CRC-16 from 0 of the length bytes and the data,
// low byte first. A length that does not fit the width raises
// std::length_error: a frame is never written with a cut length.
std::string FrameWithCrc16(std::string_view data, int lengthWidth = 2);

// The two ways a block's CRC-32 is taken, each callable alone so that each
// can be checked against the definition: the table (slicing by 8) on every
// processor, and folding by carry-less multiplication where the processor
// has it (TCrc picks it at run time for blocks of some length). Folding
// without the instructions falls back on the table.
namespace crc32_ways {
std::uint32_t Table(std::uint32_t crc, const void* data, std::size_t n);
bool HasFolding();
std::uint32_t Folding(std::uint32_t crc, const void* data, std::size_t n);
}  // namespace crc32_ways
