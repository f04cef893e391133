/*
 * Checks the LZW encoder two ways. A reference coder written from the definition must produce the
 * same bits, and a decoder modelled on the device must read them back, with one dictionary shared
 * by every file of an archive. Codes are written most significant bit first, each as wide as the
 * bit length of the highest code the decoder may meet at that point, and the last byte is padded
 * with zero bits. Further tests check the dictionary limits and the archive layout, and that a
 * failed archive write leaves the old file as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/LZW.h"
#include "model/Crc.h"
#include "support/TestSupport.h"

namespace {

// Counts the significant bits of v: Bits(255) is 8, Bits(256) is 9 and Bits(65535) is 16.
int Bits(int v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// The coder as its definition reads: strings looked up by content, the lowest
// code winning where a file boundary added a string twice.
class TReferenceCoder {
 public:
  // The dictionary, last_, pos_, frozen_, started_ and cur_ carry over to the next call. Only the
  // bit buffer and the pending code end with the file, where the pending code is written and a
  // partial byte is shifted up and padded with zeros.
  std::string File(const std::string& data) {
    std::string out;
    for (unsigned char c : data) Byte(c, out);
    if (pending_ >= 0) Put(pending_, width_, out);
    if (bits_ > 0) out += static_cast<char>((acc_ << (8 - bits_)) & 0xFF);
    acc_ = 0;
    bits_ = 0;
    pending_ = -1;
    width_ = 8;
    return out;
  }

 private:
  void Byte(unsigned char c, std::string& out) {
    // pos_ counts across files. Once 65535 codes exist, or this byte would be past the millionth,
    // no entry is ever added again.
    if (last_ == 65535 || pos_ + 1 > 1000000) frozen_ = true;
    std::string grown = cur_ + static_cast<char>(c);
    if (!started_) {
      started_ = true;
      cur_ = std::string(1, c);
      pending_ = c;
      // The width is fixed when a code becomes pending, one entry ahead of the decoder. For "abc",
      // 'a' is taken at last_ 255 and goes out in 8 bits, then 'b' at 256 and 'c' at 257 each go
      // out in 9 bits.
      width_ = Bits(last_);
    } else if (pending_ >= 0 && dict_.count(grown)) {
      cur_ = grown;
      pending_ = dict_[grown];
      width_ = Bits(last_);
    } else {
      if (!frozen_) {
        ++last_;
        dict_.emplace(grown, last_);  // keeps an earlier, lower code
      }
      // last_ has already grown here, but the code keeps the width chosen when it became pending.
      if (pending_ >= 0) Put(pending_, width_, out);
      cur_ = std::string(1, c);
      pending_ = c;
      width_ = Bits(last_);
    }
    ++pos_;
  }
  // Shifts width bits of code into acc_, highest bit first, and appends each completed byte.
  void Put(int code, int width, std::string& out) {
    for (int b = width - 1; b >= 0; --b) {
      acc_ = acc_ << 1 | ((code >> b) & 1);
      if (++bits_ == 8) {
        out += static_cast<char>(acc_ & 0xFF);
        acc_ = 0;
        bits_ = 0;
      }
    }
  }
  std::map<std::string, int> dict_;
  int last_ = 255;
  long pos_ = 0;
  bool frozen_ = false, started_ = false;
  std::string cur_;
  int pending_ = -1, width_ = 8;
  unsigned acc_ = 0;
  int bits_ = 0;
};

// The device's side: decodes the files of one archive in order.
class TDecoder {
 public:
  // Codes 0 to 255 stand for single bytes. The dictionary and prev_ persist across File calls, as
  // in the encoder.
  TDecoder() {
    for (int i = 0; i < 256; ++i) dict_.push_back(std::string(1, static_cast<char>(i)));
  }
  std::string File(const std::string& code) {
    std::string out;
    std::size_t bitPos = 0, totalBits = code.size() * 8;
    for (;;) {
      // An entry follows each code except the first one of the archive. The limits mirror the
      // encoder's freeze: pos_ below a million means the byte about to be read is within the first
      // million.
      bool add = prev_.has_value() && last_ < 65535 && pos_ < 1000000;
      int width = Bits(add ? last_ + 1 : last_);
      // Fewer bits left than a code needs can only be padding, which is checked below.
      if (totalBits - bitPos < static_cast<std::size_t>(width)) break;
      int k = 0;
      for (int i = 0; i < width; ++i, ++bitPos)
        k = k << 1 | ((static_cast<unsigned char>(code[bitPos / 8]) >> (7 - bitPos % 8)) & 1);
      std::string cur;
      if (k <= last_) {
        cur = dict_[k];
      } else if (add && k == last_ + 1) {
        cur = *prev_ + (*prev_)[0];
      } else {
        ADD_FAILURE() << "undefined code " << k;
        return out;
      }
      if (add) {
        // Appended even when the string is already present, so the numbering stays in step with
        // the encoder, whose last_ also grows on a duplicate.
        dict_.push_back(*prev_ + cur[0]);
        ++last_;
      }
      out += cur;
      pos_ += static_cast<long>(cur.size());
      prev_ = cur;
    }
    // What is left is padding: fewer than 8 zero bits.
    EXPECT_LT(totalBits - bitPos, 8u);
    for (std::size_t b = bitPos; b < totalBits; ++b)
      EXPECT_EQ((static_cast<unsigned char>(code[b / 8]) >> (7 - b % 8)) & 1, 0);
    return out;
  }
  int LastCode() const { return last_; }

 private:
  std::vector<std::string> dict_;
  int last_ = 255;
  long pos_ = 0;
  std::optional<std::string> prev_;
};

// Deterministic for a seed. Bytes this random fill the dictionary quickly.
std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Fixed seed 7 gives repeatable, repetitive text. The resize may cut a multibyte character, which
// is harmless for byte coding.
std::string RouteText(std::size_t n) {
  static const char* words[] = {"D10", "Остановка", "Центральный рынок", "P0041A3F.mp3",
                                "T0100", "D20", "Проспект Мира", "W",
                                "Конечная", "\r", "Отправка к ост. ", "Школа №5"};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += words[rng() % 12];
  s.resize(n);
  return s;
}

// Codes one file. Flush writes the pending code and the padding that end it.
std::string Encode(TLzwEncoder& e, const std::string& data) {
  std::string out;
  e.Encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out);
  e.Flush(out);
  return out;
}

struct TEntry {
  std::string name, data;
};

// Layout: a little-endian u32 count, then per entry a one-byte name length, the name, a
// little-endian u32 data length and the data, and last a CRC32 of all bytes before it.
std::vector<TEntry> ReadArchive(const std::string& a) {
  std::vector<TEntry> out;
  auto u32 = [&](std::size_t p) {
    return std::uint32_t(static_cast<unsigned char>(a[p])) |
           std::uint32_t(static_cast<unsigned char>(a[p + 1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(a[p + 2])) << 16 |
           std::uint32_t(static_cast<unsigned char>(a[p + 3])) << 24;
  };
  EXPECT_GE(a.size(), 8u);
  if (a.size() < 8) return out;
  EXPECT_EQ(u32(a.size() - 4), TCrc::Crc32Str(std::string_view(a).substr(0, a.size() - 4), 0xFFFFFFFF));
  std::uint32_t n = u32(0);
  std::size_t p = 4;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::size_t len = static_cast<unsigned char>(a[p]);
    TEntry e;
    e.name = a.substr(p + 1, len);
    p += 1 + len;
    std::uint32_t dl = u32(p);
    e.data = a.substr(p + 4, dl);
    p += 4 + dl;
    out.push_back(e);
  }
  EXPECT_EQ(p, a.size() - 4);
  return out;
}

}  // namespace

TEST(Lzw, KnownCodes) {
  TLzwEncoder e;
  // 'a' in 8 bits and 'b' and 'c' in 9 bits make 26 bits, padded to 4 bytes.
  EXPECT_EQ(Encode(e, "abc"), std::string("\x61\x31\x18\xC0", 4));
  TLzwEncoder byBytes;
  std::string out;
  for (char c : std::string("abc")) byBytes.EncodeByte(static_cast<std::uint8_t>(c), out);
  EXPECT_EQ(out, "\x61\x31");  // 17 bits out, two bytes complete
  byBytes.Flush(out);
  EXPECT_EQ(out, std::string("\x61\x31\x18\xC0", 4));
}

// The same data sets coded as the definition reads, and decoded back as the
// device does; files of one set share one archive's dictionary.
TEST(Lzw, RoundTripsAndMatchesTheDefinition) {
  // 1.5 million bytes, so the second file of the last case crosses the millionth byte.
  std::string bigText = RouteText(1500000);
  struct Case {
    const char* what;
    std::vector<std::string> files;
  } cases[] = {
      {"empty", {""}},
      {"one byte", {"x"}},
      {"runs", {std::string(5000, 'a') + std::string(3000, 'b') + std::string(7, 'a')}},
      {"random", {Random(20000, 1)}},
      {"text", {RouteText(50000)}},
      {"several with an empty one", {"abcabc", "", "abcabcabc", "c", "", "ab"}},
      {"same file twice", {RouteText(3000), RouteText(3000)}},
      {"boundary repeats", {"aa", "aa", "aaa", "a", "aaaa"}},
      {"full dictionary", {Random(150000, 2), Random(100000, 3)}},
      {"frozen at 1,000,000 bytes", {bigText.substr(0, 700000), bigText.substr(700000)}},
  };
  // Each case starts fresh, while the files within a case share the coders' state, as in one
  // archive.
  for (const auto& c : cases) {
    TLzwEncoder coder;
    TReferenceCoder reference;
    TDecoder decoder;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      std::string code = Encode(coder, c.files[i]);
      ASSERT_EQ(code, reference.File(c.files[i])) << c.what << " file " << i;
      ASSERT_EQ(decoder.File(code), c.files[i]) << c.what << " file " << i;
    }
    // Both sides must have made the same number of entries.
    EXPECT_EQ(decoder.LastCode(), coder.LastCode()) << c.what;
  }
}

TEST(Lzw, DictionaryLimits) {
  TLzwEncoder full;
  // 200000 random bytes are enough to make every code up to 65535.
  Encode(full, Random(200000, 4));
  EXPECT_EQ(full.LastCode(), 65535);
  EXPECT_TRUE(full.Frozen());
  // Each code of a frozen, full dictionary takes 16 bits.
  std::string more = Random(1000, 5);
  EXPECT_GE(Encode(full, more).size(), more.size());

  std::string text = RouteText(1200000);
  TLzwEncoder coder;
  // Freezing must start with exactly the millionth byte, neither earlier nor later.
  Encode(coder, text.substr(0, 999999));
  EXPECT_FALSE(coder.Frozen());
  Encode(coder, text.substr(999999, 1));
  EXPECT_TRUE(coder.Frozen());
  int last = coder.LastCode();
  EXPECT_LT(last, 65535);
  Encode(coder, text.substr(1000000));
  EXPECT_EQ(coder.LastCode(), last);  // no entries after a million bytes
}

TEST(LzwArchive, Layout) {
  TTempDir dir;
  TLzwFileEncoder empty(dir.File("empty.lzw"));
  empty.Finish();
  // An archive with no entries is a zero count followed by its CRC32.
  EXPECT_EQ(dir.Read("empty.lzw"), std::string("\0\0\0\0\x7B\xDD\x04\xC7", 8));

  dir.Write("abc.txt", "abc");
  dir.Write("route.evt", RouteText(4000));
  dir.Write("none.bin", "");
  {
    TLzwFileEncoder coded(dir.File("coded.lzw"));
    coded.AddFile(dir.File("abc.txt"), true);
    coded.AddFile(dir.File("route.evt"), true);
    // The same file again is coded with the dictionary the first copy built, and so comes out
    // shorter.
    coded.AddFile(dir.File("route.evt"), true);
    coded.AddFile(dir.File("none.bin"), true);
    EXPECT_EQ(coded.FileCount(), 4u);
    coded.Finish();
  }
  auto entries = ReadArchive(dir.Read("coded.lzw"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "abc.txt");
  EXPECT_EQ(entries[0].data, std::string("\x61\x31\x18\xC0", 4));
  EXPECT_LT(entries[2].data.size(), entries[1].data.size());  // the dictionary carried over
  EXPECT_EQ(entries[3].data, "");                               // an empty file codes to nothing
  TDecoder decoder;
  EXPECT_EQ(decoder.File(entries[0].data), "abc");
  EXPECT_EQ(decoder.File(entries[1].data), RouteText(4000));
  EXPECT_EQ(decoder.File(entries[2].data), RouteText(4000));

  {
    TLzwFileEncoder stored(dir.File("stored.pak"));
    // Passing false stores the bytes as they are.
    stored.AddFile(dir.File("route.evt"), false);
    stored.AddFile(dir.File("none.bin"), false);
    stored.Finish();
  }
  entries = ReadArchive(dir.Read("stored.pak"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].data, RouteText(4000));
  EXPECT_EQ(entries[1].name, "none.bin");
  EXPECT_EQ(entries[1].data, "");
}

TEST(LzwArchive, FailuresLeaveTheOldArchive) {
  TTempDir dir;
  dir.Write("old.lzw", "old archive");
  dir.Write("a.txt", "a");
  // 256 bytes do not fit the one-byte name length field.
  std::string longName(256, 'n');  // refused before the file is looked for
  {
    TLzwFileEncoder archive(dir.File("old.lzw"));
    archive.AddFile(dir.File("a.txt"), true);
    EXPECT_THROW(archive.AddFile(dir.File("missing.txt"), true), EMediumError);
    // Once an AddFile has failed, Finish refuses as well and nothing replaces the old archive.
    EXPECT_THROW(archive.Finish(), EMediumError);
  }
  {
    TLzwFileEncoder archive(dir.File("old.lzw"));
    try {
      archive.AddFile(dir.File(longName), false);
      ADD_FAILURE() << "a name of 256 bytes was accepted";
    } catch (const EMediumError& e) {
      EXPECT_NE(std::string(e.what()).find(longName), std::string::npos);
    }
  }
  EXPECT_EQ(dir.Read("old.lzw"), "old archive");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Native())) files += e.is_regular_file();
  // Only old.lzw and a.txt remain.
  EXPECT_EQ(files, 2);
}
