// A ".fnt" font file. A font that was read hands out every glyph in every
// line mode, is saved (with its ".cod" table) and read back, and survives
// the font manager's size changes; a file that was refused leaves the font
// it was read into as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "boards/MyFont.h"
#include "model/FileSys.h"

namespace {

void Walk(const TMyFont& f) {
  const TLineMode modes[] = {{false, false}, {true, false}, {true, true}};
  for (const TLineMode& m : modes) {
    for (int i = 0; i < f.Count(); ++i) {
      TMyChar c = f.GetChar(i, m);
      FUZZ_CHECK(static_cast<int>(c.Bits.size()) == f.GetWidth() * f.GetHeight(m) / 8,
                 "a glyph of the wrong size");
      f.GetCharByCode(c.Code, c.Flag, m);
      GlyphCaption(c);
      GlyphDisplayName(c);
    }
    f.GetCharByNumber(0, m);
    f.GetCharByNumber(f.Count(), m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string path = WriteScratchFile("f.fnt", data, size);
  TMyFont font(16, 16);
  font.AddChar('A', 0);
  const std::string before = font.FontFileBytes();
  std::string error;
  if (!font.LoadFromFile(path, &error)) {
    FUZZ_CHECK(!error.empty(), "a refused font without a reason");
    FUZZ_CHECK(font.FontFileBytes() == before, "a refused font file changed the font");
    return 0;
  }
  Walk(font);

  FUZZ_CHECK(font.Save(&error), "a font cannot be saved");
  std::string saved, table;
  fsys::ReadFile(path, saved);
  fsys::ReadFile(path + ".cod", table);
  FUZZ_CHECK(table.size() == 3u * font.Count(), "the code table does not match the font");
  auto reread = TMyFont::CreateFromFile(path, &error);
  FUZZ_CHECK(reread != nullptr, "a saved font cannot be read back");
  // Special glyphs take their numbers from their place in the file, so the
  // first save may number them anew; from then on the file stays as it is.
  FUZZ_CHECK(reread->FontFileBytes().size() == saved.size(), "a saved font reads back with another size");
  TMyFont third;
  FUZZ_CHECK(third.LoadFromBytes(reread->FontFileBytes()), "a font read back cannot be read again");
  FUZZ_CHECK(third.FontFileBytes() == reread->FontFileBytes(), "a font read back reads again differently");

  // The font manager's size changes keep every glyph whole.
  reread->SetWidth(reread->GetWidth() / 2 + 1);
  reread->SetHeight(reread->GetHeight() == 64 ? 8 : reread->GetHeight() + 8);
  Walk(*reread);
  reread->Sort(0, 1);
  return 0;
}
