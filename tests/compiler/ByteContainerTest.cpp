/*
 * Checks the byte containers of the compiler: how integers become bytes in either byte order, both
 * through ByteArrayFromInt and TByteList::AddInt; that reads, writes and inserts outside the bytes
 * throw std::out_of_range and leave the list as it was; that inserts keep order and capacity grows
 * in steps of four; and that WriteToStream writes every byte and returns how many it wrote. The
 * local Hex helper turns any container into text, so each expected result reads as a short string.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "compiler/ByteContainer.h"

namespace {

// Prints each byte as two upper-case hex digits, high nibble first, with a space before every byte
// but the first; 0x7F gives "7F", and an empty container gives "".
std::string Hex(const TByteContainer& c) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < c.Count(); ++i) {
    if (i) s += ' ';
    s += d[c.GetByte(i) >> 4];
    s += d[c.GetByte(i) & 15];
  }
  return s;
}

}  // namespace

TEST(ByteContainer, IntegerBytes) {
  // Each case gives a width in bytes, a byte order, a value and the bytes expected; the cases show
  // that only the low size bytes are kept (0x1FF at width 1 gives FF, 0xAABBCCDD at width 3 gives
  // DD CC BB), that -1 gives all FF, and that width 0 gives nothing.
  struct Case {
    int size;
    bool little;
    long long value;
    const char* hex;
  } cases[] = {
      {2, true, 0x1234, "34 12"},
      {2, false, 0x1234, "12 34"},
      {1, true, 0x1FF, "FF"},
      {4, true, 0x01020304, "04 03 02 01"},
      {4, false, 0x01020304, "01 02 03 04"},
      {4, true, -1, "FF FF FF FF"},
      {3, true, 0xAABBCCDD, "DD CC BB"},
      {8, false, 0x0102030405060708LL, "01 02 03 04 05 06 07 08"},
      {0, true, 5, ""},
  };
  for (const auto& c : cases) {
    // Both ways of encoding must give the same bytes for every case; a failure prints the width
    // and the value.
    EXPECT_EQ(Hex(ByteArrayFromInt(c.size, c.little, c.value)), c.hex) << c.size << " " << c.value;
    TByteList list;
    list.AddInt(c.value, c.size, c.little);
    EXPECT_EQ(Hex(list), c.hex);
  }
}

TEST(ByteContainer, IndexesAreChecked) {
  TByteList list;
  list.Add(TByteArray::CreateFromString("abcde"));
  ASSERT_EQ(list.Count(), 5);
  // Five bytes in a list that starts with room for 4 take it to 8.
  ASSERT_EQ(list.Capacity(), 8);
  // 7 lies inside the capacity but past Count, so the bound checked is Count, not Capacity; 5 is
  // the first index past the end.
  for (int bad : {-1, 5, 7}) {
    EXPECT_THROW(list.GetByte(bad), std::out_of_range) << bad;
    EXPECT_THROW(list.SetByte(bad, 1), std::out_of_range) << bad;
  }
  try {
    list.GetByte(5);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Out of range");
  }
  EXPECT_EQ(Hex(list), "61 62 63 64 65");  // nothing changed

  // A new array of 3 holds zeros.
  TByteArray array(3);
  EXPECT_EQ(Hex(array), "00 00 00");
  array.SetByte(2, 0x7F);
  EXPECT_EQ(array.GetByte(2), 0x7F);
  EXPECT_THROW(array.GetByte(3), std::out_of_range);
  EXPECT_EQ(TByteArray::CreateFromString("").Count(), 0);
  // Inserting outside 0..Count would write past the bytes: refused.
  EXPECT_THROW(list.Insert(6, array), std::out_of_range);
  EXPECT_THROW(list.Insert(-1, array), std::out_of_range);
  EXPECT_EQ(list.Count(), 5);
}

// Capacity grows in steps of four: 6 bytes need 8, and after inserting 3 more, 9 bytes need 12.
TEST(ByteContainer, InsertKeepsOrderAndGrowsByFours) {
  TByteList list;
  EXPECT_EQ(list.Capacity(), 4);
  list.Add(TByteArray::CreateFromString("ABCDEF"));
  EXPECT_EQ(list.Insert(2, TByteArray::CreateFromString("xyz")), 3);
  EXPECT_EQ(list.ToString(), "ABxyzCDEF");
  EXPECT_EQ(list.Capacity(), 12);
  // Insert returns the number of bytes it added, so an empty array gives 0 and changes nothing.
  EXPECT_EQ(list.Insert(0, TByteArray()), 0);
  EXPECT_EQ(list.ToString(), "ABxyzCDEF");
  EXPECT_EQ(list.Insert(0, TByteArray::CreateFromString("<")), 1);
  EXPECT_EQ(list.Insert(list.Count(), TByteArray::CreateFromString(">")), 1);
  EXPECT_EQ(list.ToString(), "<ABxyzCDEF>");
  // The inserted bytes are the list as it stood before the insert: all 11 bytes of "<ABxyzCDEF>"
  // go in at 1, giving 22 bytes and a capacity of 24.
  list.Insert(1, list);  // a list inserted into itself
  EXPECT_EQ(list.ToString(), "<<ABxyzCDEF>ABxyzCDEF>");
  EXPECT_EQ(list.Capacity(), 24);
}

// 0x0A0D in little-endian order writes 0D 0A first; the zero byte that follows must be written
// too, so the count is 4 and not cut at the zero.
TEST(ByteContainer, WriteToStream) {
  TByteList list;
  std::ostringstream empty;
  EXPECT_EQ(list.WriteToStream(empty), 0);
  EXPECT_TRUE(empty.str().empty());
  list.AddInt(0x0A0D, 2, true);
  list.Add(TByteArray::CreateFromString(std::string("\0z", 2)));
  std::ostringstream out;
  EXPECT_EQ(list.WriteToStream(out), 4);
  EXPECT_EQ(out.str(), std::string("\x0D\x0A\0z", 4));
}
