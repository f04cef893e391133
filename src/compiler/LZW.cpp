/*
 * Implements the archive writer and its LZW coder. TBitProcessor packs codes of changing width,
 * TLzwEncoderTable maps a prefix code and a byte to a code in a hash table that doubles, and
 * TLzwEncoder keeps its string state across Encode calls and across files. TLzwFileEncoder writes
 * a zero count, then per entry the name, a zero length and the data, patches each length and
 * finally the count, and Finish appends the CRC-32 trailer. A throw while adding abandons the
 * writer, after which every call throws.
 */
#include "compiler/LZW.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "model/Crc.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Tr.h"

void TBitProcessor::Flush(std::string& out) {
  // Padding example: bits_ 3 holding 101 gives 10100000, 0xA0.
  if (bits_ > 0) out += static_cast<char>((acc_ << (8 - bits_)) & 0xFF);
  acc_ = 0;
  bits_ = 0;
}

// 4096 slots to start with.
TLzwEncoderTable::TLzwEncoderTable() : slots_(std::size_t(1) << kFirstBits, 0) {}

void TLzwEncoderTable::Grow() {
  std::vector<std::uint64_t> old(std::size_t(1) << (bits_ + 1), 0);
  old.swap(slots_);
  // bits_ is raised before rehashing because Slot uses it.
  ++bits_;
  mask_ = (1u << bits_) - 1;
  for (std::uint64_t e : old) {
    if (e == 0) continue;
    // Each entry is placed again by its key, the bits above the 16-bit code.
    std::uint32_t i = Slot(static_cast<std::uint32_t>(e >> 16));
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = e;
  }
}

int TLzwEncoderTable::Add(std::uint32_t prefix, std::uint8_t b) {
  int code = ++lastCode_;
  // Keeps the table at most a quarter full: 4096 slots take 1024 entries, and the 1025th doubles
  // them to 8192.
  if (4 * (used_ + 1) > slots_.size()) Grow();
  // The +1 keeps every key, and so every stored entry, non-zero, since 0 marks a free slot; prefix
  // 65535 shifted with a byte still fits 32 bits.
  std::uint32_t key = (prefix << 8 | b) + 1;
  for (std::uint32_t i = Slot(key);; i = (i + 1) & mask_) {
    std::uint64_t e = slots_[i];
    if (e == 0) {
      slots_[i] = static_cast<std::uint64_t>(key) << 16 | static_cast<std::uint32_t>(code);
      ++used_;
      return code;
    }
    // lastCode_ has advanced all the same, so the new code gets no entry and Find keeps returning
    // the older one.
    if (static_cast<std::uint32_t>(e >> 16) == key) return code;  // the lower code stays
  }
}

void TLzwEncoder::Encode(const std::uint8_t* p, std::size_t n, std::string& out) {
  const std::uint8_t* end = p + n;
  if (p == end) return;
  if (current_ < 0) {  // the first byte of the archive
    current_ = pending_ = *p++;
    // Width(255) is 8; Width(256) is 9.
    pendingWidth_ = Width(table_.LastCode());
    ++position_;
  }
  // Working copies, written back after the loop.
  std::int32_t current = current_, pending = pending_;
  int width = pendingWidth_;
  std::int64_t position = position_;
  for (; p != end; ++p, ++position) {
    std::uint8_t c = *p;
    // pending is -1 only after a Flush, so the first byte of a later file is never matched onto
    // the previous file's string.
    if (pending >= 0) {
      int code = table_.Find(static_cast<std::uint32_t>(current), c);
      if (code >= 0) {
        current = pending = code;
        continue;
      }
    }
    // Frozen: past 65535 codes or 1,000,000 bytes over all files the table only matches.
    if (table_.LastCode() < kLastCode && position < kHistoryLimit) {
      // After a Flush this adds the previous file's last string plus this byte, though no code for
      // it was output.
      table_.Add(static_cast<std::uint32_t>(current), c);
    }
    // Uses the width set when this code became pending: from 255 codes, Add makes 256 and the code
    // goes out in 8 bits, and only the next one in 9.
    if (pending >= 0) bits_.Put(static_cast<std::uint32_t>(pending), width, out);
    current = pending = c;
    width = Width(table_.LastCode());
  }
  current_ = current;
  pending_ = pending;
  pendingWidth_ = width;
  position_ = position;
}

void TLzwEncoder::Flush(std::string& out) {
  // Ends the file's code on a byte boundary; the dictionary and position carry on to the next
  // file.
  if (pending_ >= 0) bits_.Put(static_cast<std::uint32_t>(pending_), pendingWidth_, out);
  bits_.Flush(out);
  pending_ = -1;
  pendingWidth_ = 8;
}

namespace {

void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TLzwFileEncoder::TLzwFileEncoder(std::string_view path)
    : path_(path), out_(std::make_unique<medium::TTempFileWriter>(path)) {
  std::string count;
  // A zero count, patched in Finish.
  PutU32(count, 0);
  out_->Write(count);
}

TLzwFileEncoder::TLzwFileEncoder(std::string* memory, std::string_view path) : path_(path), memory_(memory) {
  memory_->clear();
  PutU32(*memory_, 0);
}

void TLzwFileEncoder::Put(std::string_view s) {
  if (memory_)
    memory_->append(s);
  else
    out_->Write(s);
}

void TLzwFileEncoder::PutAt(std::uint64_t at, std::string_view s) {
  if (memory_)
    memory_->replace(static_cast<std::size_t>(at), s.size(), s);
  else
    out_->WriteAt(at, s.data(), s.size());
}

std::uint64_t TLzwFileEncoder::Offset() const { return memory_ ? memory_->size() : out_->Offset(); }

void TLzwFileEncoder::Abandon() {
  // Dropping the writer without Commit leaves any older archive as it was; IsOpen is then false.
  out_.reset();
  memory_ = nullptr;
}

TLzwFileEncoder::TLzwFileEncoder(const std::filesystem::path& native, std::string_view path)
    : path_(path), out_(std::make_unique<medium::TTempFileWriter>(native, path)) {
  std::string count;
  PutU32(count, 0);
  out_->Write(count);
}

namespace {

// Closes the descriptor on leaving the scope, also when AddEntry throws.
struct TCloser {
  int fd;
  ~TCloser() { ::close(fd); }
};

}  // namespace

void TLzwFileEncoder::AddFile(std::string_view filePath, bool compress) {
  if (!IsOpen()) throw EMediumError("Archive \"" + path_ + "\" is finished or abandoned");
  try {
    int in = ::open(fsys::NativePath(filePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Read, filePath));
    TCloser closer{in};
    AddEntry(in, filePath, compress, {});
  } catch (...) {
    Abandon();  // a half-written entry: the archive is abandoned
    throw;
  }
}

bool TLzwFileEncoder::AddNativeFile(const std::filesystem::path& native, std::string_view filePath,
                                    bool compress) {
  if (!IsOpen()) throw EMediumError("Archive \"" + path_ + "\" is finished or abandoned");
  try {
    // Not blocking: whatever stands there is opened only to learn what it is.
    int in = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
      // Nothing at the path: false, and the archive stays open.
      if (errno == ENOENT || errno == ENOTDIR) return false;
      throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Read, filePath));
    }
    TCloser closer{in};
    struct stat st {};
    if (::fstat(in, &st) != 0) throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Read, filePath));
    // A folder, pipe or device is left out with false.
    if (!S_ISREG(st.st_mode)) return false;
    AddEntry(in, filePath, compress, {});
    return true;
  } catch (...) {
    Abandon();  // a half-written entry: the archive is abandoned
    throw;
  }
}

bool TLzwFileEncoder::AddBytes(std::string_view filePath, std::string_view bytes, bool compress) {
  if (!IsOpen()) throw EMediumError("Archive \"" + path_ + "\" is finished or abandoned");
  try {
    // -1 tells AddEntry to take bytes instead of reading a descriptor.
    AddEntry(-1, filePath, compress, bytes);
    return true;
  } catch (...) {
    Abandon();  // a half-written entry: the archive is abandoned
    throw;
  }
}

void TLzwFileEncoder::AddEntry(int in, std::string_view filePath, bool compress, std::string_view bytes) {
  // Only the name without folders goes in; more than 255 bytes cannot fit its length byte.
  std::string name = fsys::ExtractFileName(filePath);
  if (name.size() > 255)
    throw EMediumError(TrFormat(Tr("Имя файла \"%s\" длиннее 255 байт и не может быть записано в архив \"%s\""),
                                {name, errtext::ShownPath(path_)}));
  // One more file would overflow the 32-bit count.
  if (count_ == std::numeric_limits<std::uint32_t>::max())
    throw EMediumError(TrFormat(Tr("Слишком много файлов для архива \"%s\""), {errtext::ShownPath(path_)}));

  std::string head;
  head += static_cast<char>(name.size());
  head += name;
  Put(head);
  // Where the length goes; the zeros are patched once the data's size is known.
  std::uint64_t lengthAt = Offset();
  std::string placeholder(4, '\0');
  Put(placeholder);

  std::uint64_t length = 0;
  auto append = [&](std::string_view bytes) {
    // Counts the bytes actually written, coded or stored, and stops before any that would pass 4
    // GiB.
    length += bytes.size();
    if (length > 0xFFFFFFFFull)
      throw EMediumError(TrFormat(Tr("Файл \"%s\" слишком велик для архива (больше 4 ГиБ)"),
                                  {errtext::ShownPath(filePath)}));
    Put(bytes);
  };
  constexpr std::size_t kRead = 1 << 16;
  // 64 KiB, made once and reused for later files; not made for entries from memory.
  if (!buf_ && in >= 0) buf_ = std::make_unique_for_overwrite<std::uint8_t[]>(kRead);
  std::uint8_t* buf = buf_.get();
  std::string coded;
  auto add = [&](const std::uint8_t* p, std::size_t n) {
    if (compress) {
      coded.clear();
      encoder_.Encode(p, n, coded);
      append(coded);
    } else {
      append(std::string_view(reinterpret_cast<const char*>(p), n));
    }
  };
  if (in < 0) {
    // Empty bytes add no data; a compressed empty entry may still get a flushed pending code from
    // nothing, so its length can be 0.
    if (!bytes.empty()) add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  } else for (;;) {
    ssize_t n = ::read(in, buf, kRead);
    if (n < 0) {
      // An interrupted read is retried.
      if (errno == EINTR) continue;
      throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Read, filePath));
    }
    if (n == 0) break;
    add(buf, static_cast<std::size_t>(n));
  }
  if (compress) {
    coded.clear();
    // Each coded entry ends on its own byte boundary.
    encoder_.Flush(coded);
    append(coded);
  }
  std::string len;
  // The cast keeps every bit, length being at most 0xFFFFFFFF by the check in append.
  PutU32(len, static_cast<std::uint32_t>(length));
  PutAt(lengthAt, len);
  ++count_;
}

void TLzwFileEncoder::Finish(bool durable) {
  // A second Finish does nothing.
  if (finished_) return;
  if (!IsOpen()) throw EMediumError("Archive \"" + path_ + "\" was abandoned after an error");
  std::string count;
  PutU32(count, count_);
  PutAt(0, count);
  std::string trailer;
  // For memory, the CRC covers the whole buffer with the count already patched.
  const std::uint32_t crc = memory_ ? TCrc::Crc32Str(*memory_, 0xFFFFFFFFu) : out_->Crc32();
  PutU32(trailer, crc);
  Put(trailer);
  // Carries the CRC on over the four trailer bytes: the CRC of the whole archive.
  fileCrc_ = TCrc::Crc32Str(trailer, crc);
  if (out_) {
    // Stat is taken before Commit puts the file in place.
    made_ = out_->Stat();
    out_->Commit(durable);
  }
  Abandon();
  // After this the writer is not open, so any Add call throws.
  finished_ = true;
}
