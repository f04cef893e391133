#include <gtest/gtest.h>

#include <stdexcept>

#include "model/Crc.h"
#include "support/TestSupport.h"

TEST(Crc, PublishedCheckValues) {
  EXPECT_EQ(TCrc::Crc16Str("123456789", 0), 0xFEE8);       // CRC-16/UMTS
  EXPECT_EQ(TCrc::Crc16Str("123456789", 0xFFFF), 0xAEE7);  // CRC-16/CMS
  EXPECT_EQ(TCrc::Crc32Str("123456789", 0xFFFFFFFF), 0x0376E6E7u);  // CRC-32/MPEG-2
  EXPECT_EQ(TCrc::Crc32WideStr(u"", 0xFFFFFFFF), TCrc::Crc32Str("\xFF\xFE", 0xFFFFFFFF));
  EXPECT_EQ(TCrc::Crc32WideStr(u"A\u0416", 0xFFFFFFFF),
            TCrc::Crc32Str(std::string("\xFF\xFE" "A\0\x16\x04", 6), 0xFFFFFFFF));
}

TEST(Crc, SlicedBlocksAgreeWithTheByteLoop) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + i / 13);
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
  EXPECT_EQ(TCrc::FileCrc32(dir.File("empty.bin")), 0xFFFFFFFFu);
  EXPECT_EQ(TCrc::FileCrc32(dir.File("missing.bin")), 0xFFFFFFFFu);
}

TEST(Crc, DeviceFrames) {
  EXPECT_EQ(FrameWithCrc16(""), std::string(4, '\0'));
  EXPECT_EQ(FrameWithCrc16("\x41"), std::string("\x01\x00\x41\x91\x81", 5));
  std::string f3 = FrameWithCrc16("\x41", 3);
  EXPECT_EQ(f3.substr(0, 4), std::string("\x01\x00\x00\x41", 4));
  EXPECT_EQ(f3.size(), 6u);
  std::string big(70000, 'x');
  EXPECT_THROW(FrameWithCrc16(big, 2), std::length_error);
  std::string framed = FrameWithCrc16(big, 3);
  EXPECT_EQ(framed.substr(0, 3), std::string("\x70\x11\x01", 3));
  EXPECT_EQ(framed.size(), 70005u);
}
