// The device archive and its LZW coder.
//
// Archive (".lzw" coded, ".pak" and ".itr" stored), little-endian: a 32-bit
// file count; per file a one-byte name length, the name (code page 1251, no
// folder), a 32-bit data length and the data (the file's bytes, or their LZW
// code); then the CRC-32 (start 0xFFFFFFFF, no final xor) of every byte
// before it.
//
// LZW code: codes 0..255 are single bytes, new codes run from 256 to at most
// 65535 and each code takes as many bits as the last code assigned has binary
// digits (8 to 16), most significant bit first. One dictionary runs on across
// all coded files of an archive; it freezes (matches, but grows no more) once
// the last code is 65535 or 1,000,000 input bytes have been coded. Each file's
// code ends with its pending code and zero bits up to a byte boundary; the
// first byte of the next file never extends the previous file's last string.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/MediumFile.h"

// Packs codes of 8 to 16 bits, most significant bit first, into bytes.
class TBitProcessor {
 public:
  // Appends the bytes the code completes.
  void Put(std::uint32_t code, int width, std::string& out) {
    acc_ = (acc_ << width) | code;
    bits_ += width;
    while (bits_ >= 8) {
      bits_ -= 8;
      out += static_cast<char>((acc_ >> bits_) & 0xFF);
    }
  }
  // Appends the partial byte padded with zero bits; packing restarts at a
  // byte boundary.
  void Flush(std::string& out);

 private:
  std::uint32_t acc_ = 0;  // only the low bits_ bits are pending
  int bits_ = 0;           // 0..7 between calls
};

// The dictionary: (code of a string, next byte) -> code of the longer string,
// an open-addressing hash table, at most a quarter full (a search for a
// string not in it, the usual case, stops soon): it starts small (most
// archives are small) and doubles as it fills. A string that a file
// boundary adds twice keeps its lower code.
class TLzwEncoderTable {
 public:
  TLzwEncoderTable();
  int Find(std::uint32_t prefix, std::uint8_t b) const {
    std::uint32_t key = (prefix << 8 | b) + 1;
    for (std::uint32_t i = Slot(key);; i = (i + 1) & mask_) {
      std::uint64_t e = slots_[i];
      if (e == 0) return -1;
      if (static_cast<std::uint32_t>(e >> 16) == key) return static_cast<int>(e & 0xFFFF);
    }
  }
  // Assigns the next code to the string; returns it.
  int Add(std::uint32_t prefix, std::uint8_t b);
  int LastCode() const { return lastCode_; }

 private:
  static constexpr int kFirstBits = 12;
  std::uint32_t Slot(std::uint32_t key) const { return (key * 2654435761u) >> (32 - bits_); }
  void Grow();

  int bits_ = kFirstBits;
  std::uint32_t mask_ = (1u << kFirstBits) - 1;
  std::uint32_t used_ = 0;
  std::vector<std::uint64_t> slots_;  // (key + 1) << 16 | code; 0 = free
  int lastCode_ = 255;
};

class TLzw {
 public:
  virtual ~TLzw() = default;
  // Each appends the output bytes that the call completes.
  virtual void EncodeByte(std::uint8_t b, std::string& out) = 0;
  virtual void Flush(std::string& out) = 0;
};

class TLzwEncoder : public TLzw {
 public:
  static constexpr int kLastCode = 65535;
  static constexpr std::int64_t kHistoryLimit = 1000000;

  void EncodeByte(std::uint8_t b, std::string& out) override { Encode(&b, 1, out); }
  // The same as EncodeByte for each byte of a block, in order.
  void Encode(const std::uint8_t* p, std::size_t n, std::string& out);
  void Flush(std::string& out) override;

  int LastCode() const { return table_.LastCode(); }
  bool Frozen() const { return table_.LastCode() >= kLastCode || position_ >= kHistoryLimit; }

 private:
  static int Width(int lastCode) { return 32 - __builtin_clz(static_cast<unsigned>(lastCode)); }

  TLzwEncoderTable table_;
  std::int64_t position_ = 0;  // input bytes coded so far, over all files
  std::int32_t current_ = -1;  // code of the current string; -1 before the first byte
  std::int32_t pending_ = -1;  // code waiting for output; -1 = none
  int pendingWidth_ = 8;
  TBitProcessor bits_;
};

// Writes one archive. The archive is built in a temporary file beside its
// path and replaces an older archive only when Finish succeeds; an encoder
// destroyed before that leaves the older archive as it was.
class TLzwFileEncoder {
 public:
  explicit TLzwFileEncoder(std::string_view path);
  // The same for the archive's native path (path names it).
  TLzwFileEncoder(const std::filesystem::path& native, std::string_view path);
  // The archive's bytes made into *memory instead of a file (path names it).
  TLzwFileEncoder(std::string* memory, std::string_view path);
  // Appends the file's entry, coded or stored. Throws EMediumError naming the
  // file when it cannot be read, when its name is longer than 255 bytes or
  // when its data would be longer than 32 bits can count; the archive is
  // then abandoned.
  void AddFile(std::string_view filePath, bool compress);
  // The same for a file found by its native path (filePath names it); false,
  // with nothing appended, when no regular file is there.
  bool AddNativeFile(const std::filesystem::path& native, std::string_view filePath, bool compress);
  // The same for a file's bytes already in memory (filePath names it).
  bool AddBytes(std::string_view filePath, std::string_view bytes, bool compress);
  // Writes the file count, appends the CRC-32 trailer and puts the archive
  // in place. With durable its data is on the disk before it takes the
  // place (a writer whose run ends in one flush of the disk needs no flush
  // of each archive).
  void Finish(bool durable = true);
  std::uint32_t FileCount() const { return count_; }
  // After Finish: the archive's status as it was put in place, and the
  // CRC-32 (start 0xFFFFFFFF) of all its bytes, the trailer's too.
  const medium::TFileStat& Made() const { return made_; }
  std::uint32_t FileCrc32() const { return fileCrc_; }

 private:
  // From the open file in, or from bytes when in is -1.
  void AddEntry(int in, std::string_view filePath, bool compress, std::string_view bytes);
  bool IsOpen() const { return out_ || memory_; }
  void Put(std::string_view s);
  void PutAt(std::uint64_t at, std::string_view s);
  std::uint64_t Offset() const;
  void Abandon();

  std::string path_;
  std::unique_ptr<medium::TTempFileWriter> out_;
  std::string* memory_ = nullptr;  // instead of out_
  TLzwEncoder encoder_;
  std::unique_ptr<std::uint8_t[]> buf_;  // read buffer
  std::uint32_t count_ = 0;
  bool finished_ = false;
  medium::TFileStat made_;
  std::uint32_t fileCrc_ = 0;
};
