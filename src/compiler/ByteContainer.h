// Small byte buffers in which the compilers assemble device records before
// they become a string or go to a stream: a fixed-size TByteArray and a
// growable TByteList behind the abstract TByteContainer. Every index is
// checked: a bad one raises std::out_of_range("Out of range").
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class TByteContainer {
 public:
  virtual ~TByteContainer() = default;
  virtual std::uint8_t GetByte(int index) const = 0;
  virtual void SetByte(int index, std::uint8_t value) = 0;
  virtual int Count() const = 0;
  // Writes the Count bytes in order; returns how many the stream took.
  virtual int WriteToStream(std::ostream& stream) const;
  // The bytes as one string.
  std::string ToString() const;

 protected:
  // The first byte of Count contiguous bytes (valid while Count > 0).
  virtual const std::uint8_t* Data() const = 0;
  friend class TByteList;
};

class TByteArray : public TByteContainer {
 public:
  explicit TByteArray(int size = 0);  // size zero bytes
  static TByteArray CreateFromString(std::string_view s);

  std::uint8_t GetByte(int index) const override;
  void SetByte(int index, std::uint8_t value) override;
  int Count() const override { return size_; }

 protected:
  const std::uint8_t* Data() const override { return bytes_.data(); }

 private:
  std::int32_t size_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Size bytes of value: least significant first when littleEndian, else most
// significant first; bits above 8 * size are dropped.
TByteArray ByteArrayFromInt(int size, bool littleEndian, std::int64_t value);

class TByteList : public TByteContainer {
 public:
  TByteList();  // empty, capacity 4

  std::uint8_t GetByte(int index) const override;
  void SetByte(int index, std::uint8_t value) override;
  int Count() const override { return count_; }
  int Capacity() const { return capacity_; }

  // Inserts every byte of source before position (0..Count; Count appends);
  // returns how many. A position outside 0..Count raises "Out of range".
  int Insert(int position, const TByteContainer& source);
  int Add(const TByteContainer& source) { return Insert(count_, source); }
  void AddInt(std::int64_t value, int size, bool littleEndian);

 protected:
  const std::uint8_t* Data() const override { return bytes_.data(); }

 private:
  void EnsureCapacity(std::int64_t needed);

  std::int32_t capacity_ = 4;
  std::int32_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};
