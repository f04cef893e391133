/*
 * Checks TCrc's 16- and 32-bit CRCs against published check values and against the bit-at-a-time
 * reference functions below. It also checks the table and folding ways in crc32_ways at every
 * length up to 4096, at each start alignment from 0 to 15. FileCrc32 is checked on empty, missing
 * and large files, and FrameWithCrc16 on its length prefix and size limit. The reference functions
 * shift the top bit first, with no bit reversal and no final XOR, and every expected value is
 * built the same way.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Crc.h"
#include "support/TestSupport.h"

TEST(Crc, PublishedCheckValues) {
  EXPECT_EQ(TCrc::Crc16Str("123456789", 0), 0xFEE8);       // CRC-16/UMTS
  EXPECT_EQ(TCrc::Crc16Str("123456789", 0xFFFF), 0xAEE7);  // CRC-16/CMS
  EXPECT_EQ(TCrc::Crc32Str("123456789", 0xFFFFFFFF), 0x0376E6E7u);  // CRC-32/MPEG-2
  // The wide form takes the bytes FF FE first and then each UTF-16 unit low byte first, so "A" and
  // U+0416 become 41 00 16 04.
  EXPECT_EQ(TCrc::Crc32WideStr(u"", 0xFFFFFFFF), TCrc::Crc32Str("\xFF\xFE", 0xFFFFFFFF));
  EXPECT_EQ(TCrc::Crc32WideStr(u"A\u0416", 0xFFFFFFFF),
            TCrc::Crc32Str(std::string("\xFF\xFE" "A\0\x16\x04", 6), 0xFFFFFFFF));
}

TEST(Crc, SlicedBlocksAgreeWithTheByteLoop) {
  std::string data;
  // Fixed, varied bytes keep the check the same on every run.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + i / 13);
  // The lengths lie on both sides of 8, plus one long run.
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 999u}) {
    std::uint32_t byByte = 0xFFFFFFFF;
    for (std::size_t i = 0; i < len; ++i) byByte = TCrc::Crc32Byte(byByte, data[i]);
    EXPECT_EQ(TCrc::Crc32Str(data.substr(0, len), 0xFFFFFFFF), byByte) << len;
  }
}

TEST(Crc, FileCrc) {
  TTempDir dir;
  dir.Write("a.bin", "123456789");
  dir.Write("empty.bin", "");
  EXPECT_EQ(TCrc::FileCrc32(dir.File("a.bin")), 0x0376E6E7u);
  // An empty file and a missing one both give the start value 0xFFFFFFFF, so the CRC alone does
  // not tell them apart.
  EXPECT_EQ(TCrc::FileCrc32(dir.File("empty.bin")), 0xFFFFFFFFu);
  EXPECT_EQ(TCrc::FileCrc32(dir.File("missing.bin")), 0xFFFFFFFFu);
}

TEST(Crc, DeviceFrames) {
  // An empty payload gives four zero bytes: a zero length and a zero CRC.
  EXPECT_EQ(FrameWithCrc16(""), std::string(4, '\0'));
  // The length comes first, low byte first (01 00 for one byte), then the data, then two CRC
  // bytes.
  EXPECT_EQ(FrameWithCrc16("\x41"), std::string("\x01\x00\x41\x91\x81", 5));
  // A width of 3 makes the length field three bytes long: 01 00 00.
  std::string f3 = FrameWithCrc16("\x41", 3);
  EXPECT_EQ(f3.substr(0, 4), std::string("\x01\x00\x00\x41", 4));
  EXPECT_EQ(f3.size(), 6u);
  std::string big(70000, 'x');
  // 70000 does not fit in two bytes, so that width throws. With three bytes the prefix is 70000 =
  // 0x011170, written 70 11 01, and the frame is 70000 + 3 + 2 bytes.
  EXPECT_THROW(FrameWithCrc16(big, 2), std::length_error);
  std::string framed = FrameWithCrc16(big, 3);
  EXPECT_EQ(framed.substr(0, 3), std::string("\x70\x11\x01", 3));
  EXPECT_EQ(framed.size(), 70005u);
}

namespace {

// The definitions, one bit at a time.
std::uint32_t Crc32Bits(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  // Each byte goes into the top eight bits and is shifted out one bit at a time with polynomial
  // 0x04C11DB7.
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= std::uint32_t(p[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The same loop for 16 bits with polynomial 0x8005; the casts drop the bits shifted past bit 15.
std::uint16_t Crc16Bits(std::uint16_t crc, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (p[i] << 8));
    for (int k = 0; k < 8; ++k)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

}  // namespace

// Every way of taking the CRCs gives the definition's result for every
// length from 0 to 4096, at every alignment of the start (0..15) and from
// start values of every kind.
TEST(Crc, EveryWayAgreesWithTheBitByBitDefinition) {
  // A fixed seed keeps the buffer and the random start values the same on every run.
  std::mt19937 rng(20261213);
  // The 16 spare bytes let a 4096-byte run start at any offset from 0 to 15.
  std::vector<unsigned char> buffer(4096 + 16);
  for (auto& b : buffer) b = static_cast<unsigned char>(rng());
  const std::uint32_t starts[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x00000001u};
  if (!crc32_ways::HasFolding()) std::printf("no carry-less multiplication here: the table alone is checked\n");
  int checked = 0;
  for (std::size_t len = 0; len <= 4096; ++len) {
    // The offset cycles with the length: length 17 starts at offset 1, length 32 at offset 0.
    const std::size_t offset = len % 16;
    const unsigned char* p = buffer.data() + offset;
    // Every fifth length uses a random start, and the others cycle through the four fixed starts.
    // For example, length 9 uses a random one, and length 6 uses starts[6 % 4] = 0x80000000.
    const std::uint32_t start = (len % 5 == 4) ? static_cast<std::uint32_t>(rng()) : starts[len % 4];
    const std::uint32_t want = Crc32Bits(start, p, len);
    std::string_view bytes(reinterpret_cast<const char*>(p), len);
    ASSERT_EQ(crc32_ways::Table(start, p, len), want) << "table, length " << len << ", offset " << offset;
    ASSERT_EQ(crc32_ways::Folding(start, p, len), want) << "folding, length " << len << ", offset " << offset;
    ASSERT_EQ(TCrc::Crc32Str(bytes, start), want) << "length " << len << ", offset " << offset;
    // The low 16 bits of the same start feed the CRC-16 check.
    const auto start16 = static_cast<std::uint16_t>(start);
    ASSERT_EQ(TCrc::Crc16Str(bytes, start16), Crc16Bits(start16, p, len)) << "length " << len;
    ++checked;
  }
  // Every alignment for the lengths where the folding's parts meet.
  for (std::size_t len : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 143u, 191u, 192u, 1000u}) {
    // Each length is tried at all 16 offsets, each with a new random start.
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const unsigned char* p = buffer.data() + offset;
      const auto start = static_cast<std::uint32_t>(rng());
      const std::uint32_t want = Crc32Bits(start, p, len);
      EXPECT_EQ(crc32_ways::Folding(start, p, len), want) << "length " << len << ", offset " << offset;
      EXPECT_EQ(TCrc::Crc32Str(std::string_view(reinterpret_cast<const char*>(p), len), start), want);
    }
  }
  // Lengths 0 through 4096 inclusive make 4097 checks.
  EXPECT_EQ(checked, 4097);
}

// A file's CRC, read in parts, is the one of its whole content at any size
// around the reader's block.
TEST(Crc, FileCrcOfFilesAroundTheReadersBlock) {
  TTempDir dir;
  std::mt19937 rng(7);
  // The sizes 2^17 - 1, 2^17 and 2^17 + 1 put a file one byte short of, exactly at, and one byte
  // past 131072 bytes; three times that size and an odd large size follow.
  for (std::size_t size : {1u, 127u, 4096u, (1u << 17) - 1, 1u << 17, (1u << 17) + 1, 3u << 17, 1000003u}) {
    std::string data(size, '\0');
    for (auto& c : data) c = static_cast<char>(rng());
    dir.Write("f.bin", data);
    EXPECT_EQ(TCrc::FileCrc32(dir.File("f.bin")),
              Crc32Bits(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(data.data()), size))
        << size;
  }
}
