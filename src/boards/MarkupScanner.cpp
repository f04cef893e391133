/*
 * Collects every token of a text by running one scanner to its end.
 */
#include "boards/MarkupScanner.h"

std::vector<TMarkupToken> ParseMarkup(std::string_view text) {
  std::vector<TMarkupToken> out;
  TMarkupScanner scan(text);
  TMarkupToken t;
  while (scan.Next(t)) out.push_back(t);
  return out;
}
