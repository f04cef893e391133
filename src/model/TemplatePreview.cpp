/*
 * Builds a preview of a board text template by replacing each %word% with sample text.
 * ExpandTemplatePreview walks the line from one pair of "%" signs to the next. Expand maps each
 * word to a colour marker, to a sample from a table indexed like TagWords, or back to the literal
 * "%word%" when the word is no usable tag.
 */
#include "model/TemplatePreview.h"

#include <array>
#include <string_view>

#include "model/BoardText.h"
#include "model/Encoding.h"

namespace {

// The samples by tag index (see TagWords); the colour words and the
// half-board words are handled apart.
const std::array<std::string, kTagCount>& Samples() {
  static const std::array<std::string, kTagCount> samples = {
      "%",
      "123",
      "Остановка"_cp,
      "Следующая_остановка"_cp,
      "Начальная"_cp,
      "Конечная"_cp,
      "12:34",
      "23.12",
      "-12\xB0",
      "+21\xB0",
      "+22\xB0",
      "+23\xB0",
      "Остановка 1 - Остановка 2 - Остановка 3 - Остановка 4 - Остановка 5 - Остановка 6 - "
      "Остановка 7 - Остановка 8"_cp,
      "Остановка 1 - Остановка 2 - Остановка 4 - Остановка 8"_cp,
      std::string(1, kPreviewRed),
      std::string(1, kPreviewYellow),
      std::string(1, kPreviewGreen),
      "", "", "", "",  // "1-", "2-", "1+", "2+"
      "",              // "clr_" without its number: not a colour
      "",
  };
  return samples;
}

std::string Expand(std::string_view word) {
  int colour = ParseColorTag(word);
  // A colour tag becomes two characters: the kPreviewColor marker, then the colour number itself
  // as a char.
  if (colour >= 0) return std::string(1, kPreviewColor) + static_cast<char>(colour);
  int tag = FindTagIndex(word);
  // Tag 0 is exempt from the empty-word check, and its sample is "%". Other tags with an empty
  // TagWords entry, and a bare "clr_", stay literal.
  if (tag < 0 || (tag != 0 && TagWords[tag][0] == '\0') || std::string_view(TagWords[tag]) == "clr_")
    return "%" + std::string(word) + "%";
  return Samples()[tag];
}

}  // namespace

std::string ExpandTemplatePreview(const std::string& line) {
  std::string out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t open = line.find('%', pos);
    std::size_t close = open == std::string::npos ? open : line.find('%', open + 1);
    // A "%" with no partner starts no word, so the rest of the line is copied unchanged, that "%"
    // included: "a%b" stays "a%b".
    if (close == std::string::npos) {
      out += line.substr(pos);
      break;
    }
    out += line.substr(pos, open - pos);
    out += Expand(std::string_view(line).substr(open + 1, close - open - 1));
    // Scanning resumes after the closing "%", so that sign cannot open the next word: "%A%B%"
    // expands A and keeps "B%".
    pos = close + 1;
  }
  return out;
}
