/*
 * Decoders that take apart the files the compiler writes for the device and check each structural
 * rule as they go, throwing EBad through Need at the first broken one so a test fails with that
 * rule's text. Bounds-checked readers (B, Le, TReader) sit under everything, and CRC-16 and CRC-32
 * check frames, indexes and archives. Higher decoders build on these: Unframe strips a
 * length-and-CRC frame, DecodeFonts undoes the code-table substitution and splits the fonts block,
 * and DecodeBoardRecord walks a board program against those fonts. DecodeNfo and VerifyIndex check
 * a folder index against the files on disk, DecodeArchive unpacks entries through one LZW decoder
 * that carries its dictionary across entries, and DecodeEventText and DecodeTable parse event
 * texts and offset tables.
 */
#include "support/compiled/DeviceFiles.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "compiler/CodeTable.h"
#include "model/Encoding.h"

namespace fs = std::filesystem;

namespace devfiles {

namespace {

// Turns a UTF-8 literal into code page 1251 text for comparing with file contents.
std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }

}  // namespace

// ---------------------------------------------------------------- basics

void Need(bool ok, const std::string& what) {
  // Every check in this file ends here, so the message names the rule that failed.
  if (!ok) throw EBad(what);
}

std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

unsigned char B(const std::string& s, std::size_t i) {
  Need(i < s.size(), "read past the end");
  return static_cast<unsigned char>(s[i]);
}

// Little-endian value of n bytes (at most 4), built from the highest byte down: bytes 34 12 with n
// = 2 give 0x1234.
std::uint32_t Le(const std::string& s, std::size_t at, int n) {
  Need(at + n <= s.size(), "read past the end");
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Shifts most significant bit first with polynomial 0x8005, with no reflection and no final XOR;
// the caller picks the start value (0 for frames, 0xFFFF for sound names).
std::uint16_t Crc16(std::string_view s, std::uint16_t crc) {
  for (unsigned char c : s) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// Same scheme as Crc16 with polynomial 0x04C11DB7 on a 32-bit register.
std::uint32_t Crc32(std::string_view s, std::uint32_t crc) {
  for (unsigned char c : s) {
    crc ^= static_cast<std::uint32_t>(c) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Frame: a width-byte length n, n payload bytes, then a CRC-16 (start 0) over length and payload,
// stored little-endian; width 3 and n = 5 require exactly 10 bytes.
std::string Unframe(const std::string& f, int width) {
  Need(f.size() >= static_cast<std::size_t>(width) + 2, "frame shorter than its length and CRC");
  std::size_t n = Le(f, 0, width);
  Need(f.size() == width + n + 2, "frame length " + std::to_string(n) + " does not match the file size " +
                                      std::to_string(f.size()));
  Need(Crc16(std::string_view(f).substr(0, width + n), 0) == Le(f, width + n, 2), "frame CRC-16 wrong");
  return f.substr(width, n);
}

// Cuts s to w and pads it with blanks to w; centring puts the odd blank on the left: "abc" in 6
// gives "  abc ".
std::string Fit(const std::string& s, std::size_t w, bool centre) {
  std::string t = s.substr(0, std::min(s.size(), w));
  if (centre) t = std::string((w - t.size() + 1) / 2, ' ') + t;
  return t + std::string(w - t.size(), ' ');
}

// Left-pads with zeros to the given width: Zero(7, 3) is "007"; wider numbers stay whole.
std::string Zero(int n, int digits) {
  std::string s = std::to_string(n);
  return std::string(s.size() < static_cast<std::size_t>(digits) ? digits - s.size() : 0, '0') + s;
}

// Each 16-bit unit is read little-endian after the FF FE mark; converting back and comparing
// catches any character code page 1251 cannot hold, since it would not survive the round trip.
std::string Utf16File(const std::string& bytes) {
  Need(bytes.size() >= 2 && B(bytes, 0) == 0xFF && B(bytes, 1) == 0xFE, "no FF FE mark");
  Need(bytes.size() % 2 == 0, "odd length of a UTF-16 file");
  std::u16string u;
  for (std::size_t i = 2; i < bytes.size(); i += 2) u.push_back(static_cast<char16_t>(Le(bytes, i, 2)));
  std::string cp = enc::FromUtf16(u);
  Need(enc::ToUtf16(cp) == u, "UTF-16 text with characters outside code page 1251");
  return cp;
}

// The extension keeps its dot and is taken after the last one: "a.b.c" gives ".c", a name without
// a dot gives "".
std::string ExtOf(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// Only ASCII letters fold to capitals; bytes above 127 compare as they are, and a prefix sorts
// before the longer name.
int CompareAsciiNoCase(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x - y;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Sorts by extension first, then by whole name: "b.bus" comes before "a.prj".
bool IndexLess(const std::string& a, const std::string& b) {
  int c = CompareAsciiNoCase(ExtOf(a), ExtOf(b));
  return c != 0 ? c < 0 : CompareAsciiNoCase(a, b) < 0;
}

// Reads through Le, so a read past the end throws before the position moves.
std::uint32_t TReader::U(int n) {
  std::uint32_t v = Le(s_, pos_, n);
  pos_ += n;
  return v;
}

std::string TReader::Take(std::size_t n) {
  Need(pos_ + n <= s_.size(), "field past the end");
  std::string r = s_.substr(pos_, n);
  pos_ += n;
  return r;
}

// The first four characters of the stem, padded with '_', then the CRC-16 of the path as four
// base-36 digits, least significant first; 36^4 exceeds 65535, so every CRC value fits. A stem
// "ab" gives "ab__" plus four digits and ".mp3".
std::string DeviceSoundName(const std::string& stem, const std::string& relativePath) {
  std::uint16_t h = Crc16(relativePath, 0xFFFF);
  std::string id = stem.substr(0, 4);
  id += std::string(4 - id.size(), '_');
  for (int k = 0; k < 4; ++k, h /= 36) id.push_back("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[h % 36]);
  return id + ".mp3";
}

// ---------------------------------------------------------------- fonts block

std::vector<TFontInfo> DecodeFonts(const std::string& file) {
  // The fonts file is framed with a 3-byte length.
  std::string coded = Unframe(file, 3);
  std::uint8_t inverse[256];
  std::set<int> seen;
  // Inverting the table only works if it is a permutation; otherwise some inverse entries would
  // stay unset, which the check below rules out.
  for (int i = 0; i < 256; ++i) {
    inverse[kCodeTable[i]] = static_cast<std::uint8_t>(i);
    seen.insert(kCodeTable[i]);
  }
  Need(seen.size() == 256, "the substitution is not a permutation");
  std::string block;
  for (unsigned char c : coded) block.push_back(static_cast<char>(inverse[c]));
  // The decoded block starts with its own length, not counting those 3 bytes.
  Need(Le(block, 0, 3) == block.size() - 3, "fonts block length");
  const std::string body = block.substr(3);
  // Each font has a 7-byte header: two single bytes, a 2-byte glyph size and a 3-byte glyph
  // offset. Font 0's glyphs start right after the header table, so its offset divided by 7 gives
  // the count: 21 means 3 fonts.
  const std::size_t first = Le(body, 4, 3);
  Need(first % 7 == 0 && first > 0, "first font offset is not a whole header table");
  const std::size_t count = first / 7;
  std::vector<TFontInfo> fonts;
  for (std::size_t f = 0; f < count; ++f) {
    TFontInfo fi{B(body, 7 * f), B(body, 7 * f + 1), static_cast<int>(Le(body, 7 * f + 2, 2)), 0, {}};
    // One byte per column per band of 8 rows: height 16 and width 8 give 8 × 2 = 16 bytes.
    Need(fi.glyphSize == fi.width * ((fi.height + 7) / 8), "glyph size is not width x bands");
    std::size_t off = Le(body, 7 * f + 4, 3);
    // A font's glyphs run up to the next font's offset; the last font's glyphs run to the end of
    // the block.
    std::size_t next = f + 1 < count ? Le(body, 7 * (f + 1) + 4, 3) : body.size();
    Need(off <= next && next <= body.size() && fi.glyphSize > 0 && (next - off) % fi.glyphSize == 0,
         "font " + std::to_string(f) + " glyph data does not hold whole glyphs");
    if (f == 0) Need(off == first, "first glyphs do not follow the headers");
    // For example 1600 bytes of 16-byte glyphs make 100 glyphs.
    fi.glyphCount = static_cast<int>((next - off) / fi.glyphSize);
    fi.glyphs = body.substr(off, next - off);
    Need(fi.glyphCount > 0, "font without glyphs");
    fonts.push_back(fi);
  }
  return fonts;
}


// ---------------------------------------------------------------- board programs

TProgramInfo DecodeBoardRecord(const std::string& rec, int length, const std::vector<TFontInfo>& fonts) {
  // Record: a length byte, the program bytes, then this ASCII trailer.
  static const std::string kTrailer = "FC32256.V3K";
  Need(rec.size() > 1 + kTrailer.size(), "board record too short");
  Need(B(rec, 0) == length, "board length byte");
  Need(rec.compare(rec.size() - kTrailer.size(), kTrailer.size(), kTrailer) == 0, "no FC32256.V3K trailer");
  const std::string p = rec.substr(1, rec.size() - 1 - kTrailer.size());
  // The length byte counts groups of 8 columns: 12 gives 96 columns.
  const int columns = length * 8;
  TProgramInfo info;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return B(p, k); };
  Need(at(0) == 0x42 && at(1) == 0xFF, "program does not open with 42 FF");
  Need(at(2) == 0x42 && at(3) == 0x00, "board block does not open with 42 00");
  i = 4;
  // Counts open 0x42 blocks; the loop ends when the board block opened by 42 00 closes, leaving i
  // on the program's closing 43 FA.
  int depth = 1;
  while (depth > 0) {
    unsigned char c = at(i);
    if (c == 0x43) {
      --depth;
      ++i;
    } else if (c == 0x42) {  // nested program block with its repeat count (0xFF too)
      // The repeat count is read only so that a record cut short throws.
      at(i + 1);
      i += 2;
      ++depth;
    } else if (c == 0xFD) {  // rows switch: first row in the high nibble, row count in the low one
      // The low nibble must be non-zero and the high nibble at least 1, so 0x21 passes and 0x20 or
      // 0x01 fail.
      unsigned char rows = at(i + 1);
      Need((rows & 0x0F) > 0 && (rows >> 4) >= 1, "rows switch");
      i += 2;
    } else if (c == 0x00) {
      // An item: 00, the effect byte, an unchecked byte, two colour bytes and the start column, 6
      // bytes in all, before its glyph stream.
      unsigned char effect = at(i + 1);
      if (effect == 39) {  // release fixation
        i += 2;
        ++info.items;
        continue;
      }
      Need(at(i + 3) <= 64 && at(i + 4) <= 64, "colour outside the picker grid");
      unsigned char x = at(i + 5);
      // Running-text effects 5 and 51 must start at column 0; other effects must start inside the
      // board.
      if (effect == 5 || effect == 51)
        Need(x == 0, "running text with a start column");
      else
        Need(x < columns, "start column outside the board");
      i += 6;
      int font = 0, width = 0;
      bool live = false;
      // The glyph stream ends at 0xFF. FB switches font (low 6 bits), FC switches colour, and FE
      // is a live field of 5 bytes whose last three are glyphs. Any other byte is a glyph of the
      // current font and adds that font's width; the font resets to 0 for each item.
      for (;;) {
        unsigned char t = at(i);
        if (t == 0xFF) {
          ++i;
          break;
        }
        if (t == 0xFB) {
          font = at(i + 1) & 63;
          Need(font < static_cast<int>(fonts.size()), "font switch to an unknown font");
          info.fonts.insert(font);
          i += 2;
        } else if (t == 0xFC) {
          Need(at(i + 1) <= 64 && at(i + 2) <= 64, "colour switch outside the picker grid");
          i += 3;
        } else if (t == 0xFE) {
          for (int k = 2; k <= 4; ++k) Need(at(i + k) >= 1 && at(i + k) <= fonts[font].glyphCount, "live field glyph");
          live = true;
          i += 5;
        } else {
          Need(t >= 1 && t <= fonts[font].glyphCount,
               "glyph " + std::to_string(t) + " outside font " + std::to_string(font));
          width += fonts[font].width;
          ++i;
        }
      }
      // An aligned text fits on the board from its start column (a cut text starts at 0).
      if (effect != 5 && effect != 51 && !live) Need(x == 0 || x + width <= columns, "aligned text runs off the board");
      // A display time of 4 bytes, starting 00 03, follows only effects other than 5 and 40.
      ++info.items;
      // The display time after an item that is not running text, release or fix text.
      if (effect != 5 && effect != 40 && at(i) == 0x00 && at(i + 1) == 0x03) i += 4;
    } else {
      // The position is counted in the program bytes, after the record's length byte.
      throw EBad("unexpected program byte " + std::to_string(c) + " at " + std::to_string(i));
    }
  }
  Need(at(i) == 0x43 && at(i + 1) == 0xFA && i + 2 == p.size(), "program does not end with 43 FA");
  Need(info.items > 0, "board program without items");
  return info;
}

// ---------------------------------------------------------------- folder indexes and archives

std::vector<TNfoRecord> DecodeNfo(const std::string& bytes) {
  std::vector<TNfoRecord> recs;
  TReader r(bytes);
  while (!r.AtEnd()) {
    // Record: a 1-byte name length, the name, an 8-byte mark, two 4-byte numbers, then a 0x0D
    // separator.
    std::string name = r.Take(r.U(1));
    std::string mark = r.Take(8);
    Need(mark == std::string("\0\0\0\0\0\0\xF0\x3F", 8), "mark of " + name + " is not 1.0");
    // A braced list is evaluated left to right, so the two numbers are read in file order.
    TNfoRecord rec{name, r.U(4), r.U(4)};
    Need(r.U(1) == 0x0D, "record separator");
    // Strictly increasing order also rejects a name listed twice.
    if (!recs.empty()) Need(IndexLess(recs.back().name, name), "index out of order at " + name);
    recs.push_back(rec);
  }
  return recs;
}

std::vector<TNfoRecord> VerifyIndex(const fs::path& dir, const std::set<std::string>& unlisted) {
  auto recs = DecodeNfo(ReadNative(dir / ".nfo"));
  std::set<std::string> listed;
  for (const auto& r : recs) {
    Need(fs::is_regular_file(dir / r.name), "record of a missing file " + r.name);
    std::string data = ReadNative(dir / r.name);
    Need(r.size == data.size(), "size of " + r.name);
    Need(r.crc == Crc32(data), "CRC-32 of " + r.name);
    listed.insert(r.name);
  }
  // Every regular file except .nfo and the names in unlisted must be in the index; subfolders are
  // not checked.
  for (const auto& f : fs::directory_iterator(dir))
    if (f.is_regular_file() && f.path().filename() != ".nfo" && !unlisted.count(f.path().filename().string()))
      Need(listed.count(f.path().filename().string()) == 1, "unrecorded file " + f.path().filename().string());
  return recs;
}

TLzwDecoder::TLzwDecoder() {
  // The dictionary starts with the 256 single-byte strings, so codes 0–255 are literal bytes.
  for (int i = 0; i < 256; ++i) dict_.emplace_back(1, static_cast<char>(i));
}

// Codes are read most significant bit first, each as wide as the largest code that could come
// next. With 256 entries the first code takes 8 bits; the next one may add entry 256, so it takes
// 9. The dictionary, previous string and output count stay in the decoder between calls, so each
// archive entry continues the stream of the one before.
std::string TLzwDecoder::Decode(const std::string& data) {
  std::string out;
  std::size_t bit = 0;
  const std::size_t total = data.size() * 8;
  for (;;) {
    const bool adds = havePrev_ && !Frozen();
    const std::size_t last = dict_.size() - 1 + (adds ? 1 : 0);
    int width = 0;
    while ((std::size_t{1} << width) <= last) ++width;
    // Decoding stops when fewer bits than one code remain; what is left must be under a byte and
    // all zero.
    if (total - bit < static_cast<std::size_t>(width)) break;
    std::size_t code = 0;
    for (int k = 0; k < width; ++k, ++bit) code = code << 1 | ((B(data, bit / 8) >> (7 - bit % 8)) & 1);
    // A code equal to the next free index stands for the previous string plus its own first
    // character, the entry this very step adds.
    std::string entry;
    if (code < dict_.size())
      entry = dict_[code];
    else if (adds && code == dict_.size())
      entry = prev_ + prev_[0];
    else
      throw EBad("LZW code " + std::to_string(code) + " not in the dictionary");
    if (adds) dict_.push_back(prev_ + entry[0]);
    out += entry;
    pos_ += entry.size();
    prev_ = entry;
    havePrev_ = true;
  }
  Need(total - bit < 8, "LZW data ends with a whole unused byte");
  for (; bit < total; ++bit) Need(((B(data, bit / 8) >> (7 - bit % 8)) & 1) == 0, "LZW padding not zero");
  return out;
}

// The dictionary stops growing at 65536 entries or once 1,000,000 bytes have been decoded; from
// then on the code width stays fixed.
bool TLzwDecoder::Frozen() const { return dict_.size() - 1 >= 65535 || pos_ + 1 > 1000000; }

std::vector<TArchiveEntry> DecodeArchive(const std::string& bytes, bool coded) {
  // Layout: a 4-byte count, then entries of a 1-byte name length, the name, a 4-byte data length
  // and the data, and finally a CRC-32 over everything before it.
  Need(bytes.size() >= 8, "archive shorter than count and CRC");
  Need(Crc32(std::string_view(bytes).substr(0, bytes.size() - 4)) == Le(bytes, bytes.size() - 4, 4),
       "archive CRC-32 wrong");
  const std::string body = bytes.substr(0, bytes.size() - 4);
  TReader r(body);
  const std::uint32_t count = r.U(4);
  std::vector<TArchiveEntry> entries;
  // One decoder for all entries, since the coded stream runs across them.
  TLzwDecoder lzw;
  for (std::uint32_t k = 0; k < count; ++k) {
    TArchiveEntry e;
    e.name = r.Take(r.U(1));
    e.data = r.Take(r.U(4));
    if (coded) e.data = lzw.Decode(e.data);
    entries.push_back(e);
  }
  Need(r.AtEnd(), "bytes after the last archive entry");
  return entries;
}

// ---------------------------------------------------------------- event texts

const std::string kKindText[4] = {Cp("D30  Отправка к ост. "), Cp("D30Приближение к ост."),
                                  Cp("D30     Остановка    "), Cp("D30     Конечная     ")};

// Splits on CR; a 'T' line carries a reference of refLen bytes right after the T (refLen 4:
// "T0001" gives "0001") and stands in the line list as a plain "T". The text block is D10, D20,
// D00 and a default-text line, found either first or after the references, sounds and flags.
TEventText DecodeEventText(const std::string& s, std::size_t refLen, bool closed, char flagLetter) {
  TEventText ev;
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == 'T') {
      Need(i + 1 + refLen < s.size() && s[i + 1 + refLen] == '\r', "reference line");
      ev.refs.push_back(s.substr(i + 1, refLen));
      lines.push_back("T");
      i += refLen + 2;
      continue;
    }
    std::size_t cr = s.find('\r', i);
    Need(cr != std::string::npos, "last line without CR");
    lines.push_back(s.substr(i, cr - i));
    i = cr + 1;
  }
  std::size_t k = 0;
  // k + 3 < size makes sure the default-text line after the three block lines is there too.
  auto block = [&]() {
    if (k < lines.size() && lines[k].rfind("D10", 0) == 0) {
      Need(k + 3 < lines.size(), "incomplete text block");
      ev.d10 = lines[k].substr(3), ev.d20 = lines[k + 1].substr(3), ev.d00 = lines[k + 2].substr(3);
      Need(lines[k + 1].rfind("D20", 0) == 0 && lines[k + 2].rfind("D00", 0) == 0, "text block lines");
      Need(ev.d10.size() == 20 && ev.d20.size() == 20, "text lines of 20 characters");
      k += 3;
    }
    Need(k < lines.size(), "no default text");
    // Kind 3 is the final one and must come without a text block; kinds 0 to 2 need one.
    for (int kind = 0; kind < 4; ++kind)
      if (lines[k] == kKindText[kind]) ev.nextKind = kind;
    Need(ev.nextKind >= 0, "unknown default text");
    Need((ev.nextKind == 3) == ev.d10.empty(), "a text block goes with every default text but the final one");
    ++k;
  };
  if (!lines.empty() && lines[0].rfind("D10", 0) == 0) {
    ev.blockFirst = true;
    block();
  }
  for (; k < lines.size() && lines[k] == "T"; ++k) {
  }
  // A sound line is 'P' followed by a name; a bare "P" line is not a sound.
  for (; k < lines.size() && lines[k].size() > 1 && lines[k][0] == 'P'; ++k) ev.sounds.push_back(lines[k].substr(1));
  for (; k < lines.size() && lines[k] == std::string(1, flagLetter); ++k) ++ev.flags;
  if (!ev.blockFirst) block();
  // Closed events end with a single "W" line, and no line may follow it.
  if (closed) Need(k < lines.size() && lines[k++] == "W", "no closing W");
  Need(k == lines.size(), "unexpected line " + (k < lines.size() ? enc::ToUtf8(lines[k]) : ""));
  return ev;
}

// ---------------------------------------------------------------- format 03

TTable DecodeTable(const std::string& s, std::size_t at, std::size_t end, bool withCrc) {
  // Layout from at: a 2-byte count, then per entry a 4-byte offset and 2-byte length, plus a
  // 2-byte CRC when withCrc, with offsets counted from at. Entries must follow each other with no
  // gap: count 2 without CRCs puts the first at 14; lengths 5 and 3 put the second at 19 and end
  // the table at at + 22.
  TTable t;
  const std::size_t count = Le(s, at, 2), stride = withCrc ? 8 : 6;
  std::size_t expect = count * stride + 2;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t off = Le(s, at + 2 + k * stride, 4), len = Le(s, at + 6 + k * stride, 2);
    Need(off == expect, "table entry " + std::to_string(k) + " not right after the one before");
    Need(at + off + len <= end, "table entry past its table");
    t.entries.push_back(s.substr(at + off, len));
    if (withCrc) t.crcs.push_back(static_cast<std::uint16_t>(Le(s, at + 8 + k * stride, 2)));
    expect += len;
  }
  Need(at + expect == end, "table does not end where the next part starts");
  return t;
}
}  // namespace devfiles
