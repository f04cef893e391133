// Board text routines: the first byte is the width, the second switches
// hyphenation, the rest is the escaped text.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/BoardText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = static_cast<int>(data[0] % 64) - 4;
  const bool hyphenate = data[1] & 1;
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> lines;
  WrapText(text, width, lines, hyphenate);
  std::string first, second;
  SplitTwoLines(text, first, second);
  FitString(text, width, hyphenate, ' ');
  WideToEscaped(EscapedToWide(text));
  std::u16string word = EscapedToWide(text);
  int cut = 0;
  FindHyphenPoint(word, width, cut);
  FindTagIndex(text);
  ParseColorTag(text);
  return 0;
}
