/*
 * Finds the access letter marked by '&' in a code page 1251 caption and checks a set of captions
 * for missing or shared letters.
 */
#include "model/Mnemonics.h"

#include <map>
#include <utility>

namespace {

char UpperCase1251(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  if (b >= 0xE0) return static_cast<char>(b - 0x20);  // а..я
  if (b == 0xB8) return static_cast<char>(0xA8);      // ё
  return c;
}

}  // namespace

char MnemonicOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;  // an ampersand shown
      continue;
    }
    // A marked blank means no letter, and the search stops there; a '&' as the last character is
    // never examined.
    if (text[i + 1] == ' ') return 0;
    return UpperCase1251(text[i + 1]);
  }
  return 0;
}

std::vector<std::string> MnemonicFaults(const std::vector<std::string>& required,
                                        const std::vector<std::string>& others) {
  std::vector<std::string> faults;
  std::map<char, std::string> seen;  // letter -> the first text with it
  auto take = [&](const std::string& text) {
    const char letter = MnemonicOf(text);
    if (letter == 0) return;
    const auto [at, fresh] = seen.emplace(letter, text);
    if (!fresh) faults.push_back("\"" + at->second + "\" and \"" + text + "\" share one letter");
  };
  // Other texts are registered first, so a clash names the earlier text: "&File" and "&find" both
  // give 'F'.
  for (const std::string& text : others) take(text);
  for (const std::string& text : required) {
    if (MnemonicOf(text) == 0) faults.push_back("\"" + text + "\" has no letter");
    take(text);
  }
  return faults;
}
