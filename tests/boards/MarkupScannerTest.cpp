// One table of marked-up texts read by the scanner, and the four readers of
// board text (the editor, the compiler, the width of fixed text and the font
// remap of script documents) checked to agree on every text of it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boards/MarkedText.h"
#include "boards/MarkupScanner.h"
#include "boards/ScriptFixture.h"

namespace {

// "A", "EA" (alternate), "#5", "T8", "//", "C0300", "F1", "?/Q" (malformed).
std::string Describe(std::string_view text) {
  std::string out;
  for (const TMarkupToken& t : ParseMarkup(text)) {
    if (!out.empty()) out += ' ';
    switch (t.Kind) {
      case TMarkupKind::Char: out += static_cast<char>(t.Value); break;
      case TMarkupKind::Alt: out += "E" + std::string(1, static_cast<char>(t.Value)); break;
      case TMarkupKind::Glyph: out += "#" + std::to_string(t.Value); break;
      case TMarkupKind::Field: out += "T" + std::to_string(t.Value); break;
      case TMarkupKind::Slash: out += "//"; break;
      case TMarkupKind::Color: out += "C" + ColorWordToText(t.Value); break;
      case TMarkupKind::Font: out += "F" + std::to_string(t.Value); break;
      case TMarkupKind::Malformed: out += "?" + std::string(text.substr(t.Pos, t.Len)); break;
    }
  }
  return out;
}

struct ScanCase {
  std::string text, tokens;
};

const ScanCase kCases[] = {
    {"", ""},
    {"AB", "A B"},
    {"/F001A/f065B", "F1 A F65 B"},
    {"/C0300A/c1221B", "C0300 A C1221 B"},
    {"/EA/ea", "EA Ea"},
    {"/E/", "E/"},
    {"/#005/#012", "#5 #12"},
    {"/T08/t00", "T8 T0"},
    {"A//B//", "A // B //"},
    {"\xC0\xC1\x95" "A", "\xC0 \xC1 \x95 A"},  // code page 1251 letters and the alternate marker
    // Malformed and cut codes: the "/" and its letter go, the rest is text.
    {"a/Qb", "a ?/Q b"},
    {"/F0", "?/F 0"},
    {"/F0x1A", "?/F 0 x 1 A"},
    {"/C03", "?/C 0 3"},
    {"/C03x0A", "?/C 0 3 x 0 A"},
    {"/T6", "?/T 6"},
    {"/Tx1", "?/T x 1"},
    {"/#1", "?/# 1"},
    {"/#12x", "?/# 1 2 x"},
    {"A/E", "A ?/E"},
    {"A/", "A ?/"},
    {"/E//", "E/ ?/"},
    // A cut code before a good one: the good one is read.
    {"/C/F001A", "?/C F1 A"},
    {"/#/F001A", "?/# F1 A"},
    {"/E/F001", "E/ F 0 0 1"},  // the alternate "/" takes the slash: no font code
};

class MarkupScannerTest : public ScriptFixture {
 protected:
  // The compiled items of a text, each as its bytes, font and colour switches
  // left out (the glyph numbers of this fixture never look like them).
  std::vector<std::string> CompiledItems(std::string_view text, std::int32_t* width) {
    svc->SetIdentityFontMap();
    std::uint8_t color = 0;
    std::string bytes;
    svc->CompileText(text, 100000, false, color, *width, bytes);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b == prg::Font) i += 2;
      else if (b == prg::Colour) i += 3;
      else {
        const std::size_t n = b == prg::Field ? 5 : 1;
        items.push_back(bytes.substr(i, n));
        i += n;
      }
    }
    return items;
  }
};

TEST_F(MarkupScannerTest, TokensCoverTheTextInOrder) {
  for (const ScanCase& c : kCases) {
    EXPECT_EQ(Describe(c.text), c.tokens) << c.text;
    std::size_t pos = 0;
    for (const TMarkupToken& t : ParseMarkup(c.text)) {
      EXPECT_EQ(t.Pos, pos) << c.text;
      pos += t.Len;
    }
    EXPECT_EQ(pos, c.text.size()) << c.text;
  }
}

TEST_F(MarkupScannerTest, EditorCompilerWidthAndRemapAgree) {
  TMarkedText editor;
  editor.FontsLib = &svc->FontsLib;
  std::array<std::uint8_t, kMaxFonts> swap{};
  for (int n = 0; n < kMaxFonts; ++n) swap[n] = static_cast<std::uint8_t>(n);
  swap[0] = 1;
  swap[1] = 0;

  for (const ScanCase& c : kCases) {
    const std::vector<TMarkupToken> tokens = ParseMarkup(c.text);
    const auto items = static_cast<int>(
        std::count_if(tokens.begin(), tokens.end(), [](const TMarkupToken& t) { return t.IsItem(); }));

    // The compiler writes one glyph (or one field) per item the editor counts.
    std::int32_t width = -1;
    const std::vector<std::string> compiled = CompiledItems(c.text, &width);
    EXPECT_EQ(static_cast<int>(compiled.size()), items) << c.text;
    editor.SetText(c.text);
    EXPECT_EQ(editor.ItemCount(), items) << c.text;
    EXPECT_EQ(CountItems(c.text), items) << c.text;

    // Width of fixed text, the compiler's width and the editor's columns.
    EXPECT_EQ(svc->TextWidth(c.text), width) << c.text;
    EXPECT_EQ(editor.ItemX(editor.ItemCount()), width) << c.text;

    // The editor's normal form compiles to the same items.
    std::int32_t normalWidth = -1;
    EXPECT_EQ(CompiledItems(NormalizeMarkup(c.text, 2), &normalWidth), compiled) << c.text;
    EXPECT_EQ(normalWidth, width) << c.text;

    // The remap rewrites exactly the font codes the others read.
    const std::string remapped = RemapFontCodes(c.text, swap);
    const std::vector<TMarkupToken> after = ParseMarkup(remapped);
    ASSERT_EQ(after.size(), tokens.size()) << c.text;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      EXPECT_EQ(after[k].Kind, tokens[k].Kind) << c.text;
      EXPECT_EQ(after[k].Pos, tokens[k].Pos) << c.text;
      const int expected = tokens[k].Kind == TMarkupKind::Font
                               ? swap[tokens[k].Value & 63] | (tokens[k].Value & 192)
                               : tokens[k].Value;
      EXPECT_EQ(after[k].Value, expected) << c.text;
    }
  }
}

}  // namespace
