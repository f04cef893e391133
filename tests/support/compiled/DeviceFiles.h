// Readers of the files a compile writes for the device, for tests that check
// a compiled tree on their own terms: device frames and their CRC-16, folder
// indexes with their CRC-32, archives and their LZW code, the fonts block,
// board programs, event texts, the tables of the format 03 route files and
// the UTF-16 texts. Each reader throws EBad, naming what is wrong, when the
// bytes are not what the device expects. They share no code with the
// compiler, so a fault there is not read back as right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devfiles {

// ---------------------------------------------------------------- basics

struct EBad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws EBad(what) unless ok.
void Need(bool ok, const std::string& what);

std::string ReadNative(const std::filesystem::path& p);

// Byte i of s; little-endian number of n bytes at `at`. Both refuse to read
// past the end.
unsigned char B(const std::string& s, std::size_t i);
std::uint32_t Le(const std::string& s, std::size_t at, int n);

// A cursor over a byte string that refuses to read past its end.
class TReader {
 public:
  explicit TReader(const std::string& s, std::size_t pos = 0) : s_(s), pos_(pos) {}
  std::uint32_t U(int n);
  std::string Take(std::size_t n);
  std::size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  const std::string& s_;
  std::size_t pos_;
};

// The two checksums, bit by bit (most significant bit first, no reflection,
// no final xor): CRC-16 with polynomial 0x8005, CRC-32 with 0x04C11DB7.
std::uint16_t Crc16(std::string_view s, std::uint16_t crc);
std::uint32_t Crc32(std::string_view s, std::uint32_t crc = 0xFFFFFFFFu);

// The device frame: `width` length bytes (low first), the data, then the
// CRC-16 from 0 over length and data, low byte first. Returns the data.
std::string Unframe(const std::string& f, int width);

// s cut or padded with spaces to w characters, centred when asked.
std::string Fit(const std::string& s, std::size_t w, bool centre);
// n with leading zeros to `digits` digits.
std::string Zero(int n, int digits);

// UTF-16LE with its FF FE mark -> code page 1251.
std::string Utf16File(const std::string& bytes);

// The order of a folder index: by extension, then by the whole name, ASCII
// letters without case.
std::string ExtOf(const std::string& name);
int CompareAsciiNoCase(const std::string& a, const std::string& b);
bool IndexLess(const std::string& a, const std::string& b);

// The device file name of a sound: four characters of its stem padded with
// "_", then the CRC-16 (from 0xFFFF) of its path relative to the working
// folder (".\Sounds\x.mp3") in four base-36 digits, least significant first.
std::string DeviceSoundName(const std::string& stem, const std::string& relativePath);

// ---------------------------------------------------------------- fonts block

struct TFontInfo {
  int width, height, glyphSize, glyphCount;
  std::string glyphs;  // the glyph bytes as the block holds them
};

// The fonts block as stored in "Fonts.dat": framed with a 3-byte length after
// every byte went through the fixed substitution table.
std::vector<TFontInfo> DecodeFonts(const std::string& file);

// ---------------------------------------------------------------- board programs

struct TProgramInfo {
  int items = 0;
  std::set<int> fonts;
};

// One board record: the board length byte (`length`, in units of 8
// columns), the program, "FC32256.V3K". Every glyph must exist in its font.
TProgramInfo DecodeBoardRecord(const std::string& rec, int length, const std::vector<TFontInfo>& fonts);

// ---------------------------------------------------------------- folder indexes and archives

struct TNfoRecord {
  std::string name;
  std::uint32_t size, crc;
};

// A folder index ".nfo": records in index order.
std::vector<TNfoRecord> DecodeNfo(const std::string& bytes);

// The records of the index of `dir` checked against the folder: each names a
// file of it with its size and CRC-32, and every other file but those named
// `unlisted` has a record.
std::vector<TNfoRecord> VerifyIndex(const std::filesystem::path& dir, const std::set<std::string>& unlisted = {});

// An LZW decoder of the archives' code: codes of the width of the last code
// assigned, most significant bit first; the dictionary runs on over all
// files of an archive and each file's code starts on a byte boundary.
class TLzwDecoder {
 public:
  TLzwDecoder();
  std::string Decode(const std::string& data);

 private:
  bool Frozen() const;
  std::vector<std::string> dict_;
  std::string prev_;
  bool havePrev_ = false;
  std::size_t pos_ = 0;
};

struct TArchiveEntry {
  std::string name, data;
};

// An archive: count, entries of name and data, CRC-32; the data LZW-coded
// when `coded`.
std::vector<TArchiveEntry> DecodeArchive(const std::string& bytes, bool coded);

// ---------------------------------------------------------------- event texts

// The default texts of the event kinds: departure, approach, stop, final.
extern const std::string kKindText[4];

struct TEventText {
  std::vector<std::string> refs;    // "T" lines without the "T"
  std::vector<std::string> sounds;  // "P" lines without the "P"
  int flags = 0;                    // "S" or "M" lines
  bool blockFirst = false;          // the text block stands before the references
  std::string d10, d20, d00;        // empty for the final text
  int nextKind = -1;                // kind of the default text, 3 = final
};

// The lines of one event: references, sounds, "S"/"M", the text block of the
// following event (or the final text), and "W" in the colour format. `refLen`
// is the length of a reference after its "T" (binary CRC bytes included).
TEventText DecodeEventText(const std::string& s, std::size_t refLen, bool closed, char flagLetter);

// ---------------------------------------------------------------- format 03

struct TTable {
  std::vector<std::string> entries;
  std::vector<std::uint16_t> crcs;
};

// A table of the ".dat": u16 count, per entry u32 offset, u16 length (and a
// u16 CRC for programs), then the entries back to back.
TTable DecodeTable(const std::string& s, std::size_t at, std::size_t end, bool withCrc);

}  // namespace devfiles
