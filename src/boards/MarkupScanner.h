// The one reading of marked-up board text. The editor, the board program
// compiler, the width of fixed text, the font remap of script documents and
// the dot renderer all read texts through this scanner, so a text means the
// same to each of them.
//
//   c         a character other than "/"             Char   (Value: the byte)
//   "/E" c    the alternate glyph of c               Alt    (Value: the byte c)
//   "/#" nnn  glyph number nnn of the current font   Glyph  (Value: nnn)
//   "/T" nn   live field nn                          Field  (Value: nn)
//   "//"      the glyph of "/"                       Slash  (Value: '/')
//   "/C" aabb the colour word                        Color  (Value: aa << 8 | bb)
//   "/F" nnn  the font code                          Font   (Value: nnn)
//
// Code letters may be lower case. Anything else that starts with "/" is
// Malformed: an unknown letter, a code whose digits are cut short or are not
// all digits, "/E" with no character after it, or a lone "/" at the end. A
// malformed code covers the "/" and the character after it (the "/" alone at
// the end); what follows is read again as text, so "/C03" is the text "03".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class TMarkupKind { Char, Alt, Glyph, Field, Slash, Color, Font, Malformed };

struct TMarkupToken {
  TMarkupKind Kind = TMarkupKind::Char;
  std::uint16_t Value = 0;
  std::size_t Pos = 0, Len = 0;  // where the token stands in the text
  // A visible item (a glyph on the board), not a code.
  bool IsItem() const {
    return Kind != TMarkupKind::Color && Kind != TMarkupKind::Font && Kind != TMarkupKind::Malformed;
  }
};

// Reads the tokens of a text one by one, without allocating; the compiler
// runs it over every text of every script.
class TMarkupScanner {
 public:
  explicit TMarkupScanner(std::string_view text) : text_(text) {}

  // The next token; false at the end of the text.
  bool Next(TMarkupToken& t) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return false;
    t.Pos = pos_;
    const char c = text_[pos_];
    if (c != '/') return Take(t, TMarkupKind::Char, static_cast<unsigned char>(c), 1);
    if (pos_ + 1 >= n) return Take(t, TMarkupKind::Malformed, 0, 1);
    switch (text_[pos_ + 1]) {
      case '/': return Take(t, TMarkupKind::Slash, '/', 2);
      case 'E': case 'e':
        if (pos_ + 2 < n) return Take(t, TMarkupKind::Alt, static_cast<unsigned char>(text_[pos_ + 2]), 3);
        break;
      case '#': return Code(t, TMarkupKind::Glyph, 3);
      case 'T': case 't': return Code(t, TMarkupKind::Field, 2);
      case 'F': case 'f': return Code(t, TMarkupKind::Font, 3);
      case 'C': case 'c': return Code(t, TMarkupKind::Color, 4);
      default: break;
    }
    return Take(t, TMarkupKind::Malformed, 0, 2);
  }

 private:
  bool Take(TMarkupToken& t, TMarkupKind kind, int value, std::size_t len) {
    t.Kind = kind;
    t.Value = static_cast<std::uint16_t>(value);
    t.Len = len;
    pos_ += len;
    return true;
  }
  // A code with an operand of `digits` decimal digits after its letter.
  bool Code(TMarkupToken& t, TMarkupKind kind, std::size_t digits) {
    if (pos_ + 2 + digits > text_.size()) return Take(t, TMarkupKind::Malformed, 0, 2);
    int v = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const char d = text_[pos_ + 2 + k];
      if (d < '0' || d > '9') return Take(t, TMarkupKind::Malformed, 0, 2);
      v = v * 10 + (d - '0');
    }
    if (kind == TMarkupKind::Color) v = (v / 100) << 8 | (v % 100);
    return Take(t, kind, v, 2 + digits);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Every token of a text in order, malformed codes included.
std::vector<TMarkupToken> ParseMarkup(std::string_view text);
