/*
 * Implements the checked byte containers. TByteArray holds a fixed number of bytes, while
 * TByteList grows its storage in steps of four and shifts its tail with memmove on insert. Every
 * indexed access throws std::out_of_range through OutOfRange.
 */
#include "compiler/ByteContainer.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

[[noreturn]] void OutOfRange() { throw std::out_of_range("Out of range"); }

}  // namespace

int TByteContainer::WriteToStream(std::ostream& stream) const {
  int n = Count();
  if (n == 0) return 0;
  auto before = stream.tellp();
  stream.write(reinterpret_cast<const char*>(Data()), n);
  // A failed write reports 0 even if the stream took some of the bytes.
  if (!stream) return 0;
  auto after = stream.tellp();
  // tellp returns -1 on streams without positions; all n bytes are then assumed written.
  if (before == std::streampos(-1) || after == std::streampos(-1)) return n;
  return static_cast<int>(after - before);
}

std::string TByteContainer::ToString() const {
  int n = Count();
  return n == 0 ? std::string() : std::string(reinterpret_cast<const char*>(Data()), n);
}

// A negative size is clamped to 0. bytes_ is sized from size_, which works because size_ is
// declared first.
TByteArray::TByteArray(int size) : size_(size < 0 ? 0 : size), bytes_(size_, 0) {}

TByteArray TByteArray::CreateFromString(std::string_view s) {
  // Count is an int, so a longer source cannot be represented.
  if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) OutOfRange();
  TByteArray a(static_cast<int>(s.size()));
  if (!s.empty()) std::memcpy(a.bytes_.data(), s.data(), s.size());
  return a;
}

std::uint8_t TByteArray::GetByte(int index) const {
  if (index < 0 || index >= size_) OutOfRange();
  return bytes_[index];
}

void TByteArray::SetByte(int index, std::uint8_t value) {
  if (index < 0 || index >= size_) OutOfRange();
  bytes_[index] = value;
}

TByteArray ByteArrayFromInt(int size, bool littleEndian, std::int64_t value) {
  TByteArray a(size);
  auto v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < a.Count(); ++i) {
    // Big-endian example: size 2, value 0x1234 gives bit 8 for i=0 (0x12) and bit 0 for i=1
    // (0x34). A negative value is taken as its two's-complement bits.
    int bit = 8 * (littleEndian ? i : a.Count() - 1 - i);
    // Shifting by 64 or more is undefined, so those positions are written as 0; for example, size
    // 10 gets two leading zero bytes and no sign extension.
    a.SetByte(i, bit < 64 ? static_cast<std::uint8_t>((v >> bit) & 0xFF) : 0);
  }
  return a;
}

TByteList::TByteList() : bytes_(capacity_, 0) {}

std::uint8_t TByteList::GetByte(int index) const {
  if (index < 0 || index >= count_) OutOfRange();
  return bytes_[index];
}

void TByteList::SetByte(int index, std::uint8_t value) {
  if (index < 0 || index >= count_) OutOfRange();
  bytes_[index] = value;
}

void TByteList::EnsureCapacity(std::int64_t needed) {
  if (needed <= capacity_) return;
  // Capacity grows to exactly the need, rounded up to a multiple of 4: a need of 5 gives 8.
  std::int64_t rounded = (needed + 3) / 4 * 4;
  if (rounded > std::numeric_limits<std::int32_t>::max()) OutOfRange();
  capacity_ = static_cast<std::int32_t>(rounded);
  bytes_.resize(capacity_);
}

int TByteList::Insert(int position, const TByteContainer& source) {
  if (position < 0 || position > count_) OutOfRange();
  int n = source.Count();
  if (n == 0) return 0;
  // The source may be this list itself: take its bytes before moving ours.
  std::vector<std::uint8_t> self;
  const std::uint8_t* from = source.Data();
  if (&source == this) {
    self.assign(from, from + n);
    from = self.data();
  }
  // The sum is widened to 64 bits so that a huge insert is refused by EnsureCapacity instead of
  // wrapping.
  EnsureCapacity(static_cast<std::int64_t>(count_) + n);
  // The regions overlap, so memmove shifts the tail n bytes to the right.
  std::memmove(bytes_.data() + position + n, bytes_.data() + position, count_ - position);
  std::memcpy(bytes_.data() + position, from, n);
  count_ += n;
  return n;
}

void TByteList::AddInt(std::int64_t value, int size, bool littleEndian) {
  Add(ByteArrayFromInt(size, littleEndian, value));
}
