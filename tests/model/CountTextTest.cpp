// Sizes in bytes with the noun in the form Russian puts after the count.
#include "model/CountText.h"

#include <gtest/gtest.h>

#include <string>

#include "model/Encoding.h"

TEST(CountText, BytesTakeTheFormOfTheirCount) {
  const struct {
    long long n;
    const char* text;
  } cases[] = {
      {0, "0 байт"},       {1, "1 байт"},         {2, "2 байта"},       {4, "4 байта"},
      {5, "5 байт"},       {11, "11 байт"},       {12, "12 байт"},      {14, "14 байт"},
      {21, "21 байт"},     {22, "22 байта"},      {74, "74 байта"},     {111, "111 байт"},
      {112, "112 байт"},   {290, "290 байт"},     {1023, "1023 байта"}, {1001, "1001 байт"},
      {4294967296, "4294967296 байт"},
  };
  for (const auto& c : cases) EXPECT_EQ(enc::ToUtf8(BytesText(c.n)), c.text) << c.n;
}
