// Marked-up board text and the editor's text model. The first bytes drive
// the editor (line count, edits), the rest is the text. The normal form must
// be a fixed point, and every edit must leave a text whose items and codes
// the editor can still find.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "boards/MarkedText.h"

namespace {

TClockTime FixedTime() {
  TClockTime t{};
  t.Year = 2026;
  t.Month = 12;
  t.Day = 12;
  t.Hour = 14;
  t.Minute = 30;
  return t;
}

void CheckModel(const TMarkedText& m) {
  FUZZ_CHECK(NormalizeMarkup(m.Text(), m.YSize()) == m.Text(), "the editor holds a text that is not normal");
  FUZZ_CHECK(CountItems(m.Text()) == m.ItemCount(), "the item count is wrong");
  FUZZ_CHECK(m.Caret() >= 0 && m.Caret() <= m.ItemCount(), "the caret is outside the text");
  for (int n = 0; n <= m.ItemCount(); ++n) {
    FUZZ_CHECK(m.ItemOffset(n) <= m.Text().size(), "an item offset is outside the text");
    m.StateAt(n);
    const int x = m.ItemX(n);
    FUZZ_CHECK(x >= 0, "an item column is negative");
  }
  m.PlainText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  TFuzzInput in(data, size);
  const int ySize = in.Byte() % 9;
  const std::uint8_t ops[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  const std::string text(in.Rest());

  for (int y : {1, 2}) {
    const std::string normal = NormalizeMarkup(text, y);
    FUZZ_CHECK(NormalizeMarkup(normal, y) == normal, "the normal form is not stable");
  }
  TextToPlain(text, false, FixedTime);
  TextToPlain(text, true, FixedTime);
  TextToColorWord(text);
  for (const auto& t : ParseMarkup(text))
    FUZZ_CHECK(t.Pos + t.Len <= text.size(), "a token reaches past the text");

  TMarkedText m;
  m.Clock = FixedTime;
  m.SetYSize(ySize);
  m.SetText(text);
  CheckModel(m);
  // A few edits, as a user would make them.
  m.MoveCaret(ops[0] % (m.ItemCount() + 1), false);
  m.MoveCaret(ops[1] % (m.ItemCount() + 1), true);
  if (ops[2] & 1) m.SetCurFont(ops[3]);
  if (ops[2] & 2) m.SetCurColors(static_cast<std::uint16_t>(ops[3] * 257));
  if (ops[2] & 4) m.SetFontLine(ops[3] & 0x80);
  const std::string copied = m.SelectionMarkup();
  CheckModel(m);
  m.InsertMode = ops[2] & 8;
  m.InsertText(text.substr(0, 16), (ops[2] & 16) != 0, (ops[2] & 32) != 0);
  CheckModel(m);
  m.InsertText(copied, false, true);  // a paste of what was copied
  CheckModel(m);
  m.MoveCaret(ops[0] % (m.ItemCount() + 1), false);
  if (ops[2] & 64) m.DeleteItems(); else m.DeleteBack();
  CheckModel(m);
  m.ItemAtColumn(ops[3] * 4);
  m.ItemX(m.ItemCount() + 2);
  return 0;
}
