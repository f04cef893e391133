// Marked-up board text: the normal form and the editor's edits. The first
// byte of the input chooses the edits, the rest is the text.
#include <cstdlib>

#include "FuzzSupport.h"
#include "boards/MarkedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  if (size == 0) return 0;
  const std::uint8_t ops = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int ySize : {1, 2}) {
    int n = 0;
    std::string norm = NormalizeMarkup(text, ySize, &n);
    if (NormalizeMarkup(norm, ySize) != norm || CountItems(norm) != n) std::abort();
  }
  TextToPlain(text, true);

  TMarkedText t;
  t.SetYSize(1 + (ops & 1));
  t.SetText(text);
  t.MoveCaret((ops >> 1) & 7, false);
  t.MoveCaret(ops >> 4, true);
  t.InsertMode = ops & 2;
  t.SetCurColors(static_cast<std::uint16_t>(ops * 0x0101 % 64));
  t.SetCurFont(ops);
  t.SetFontLine(ops & 0x80);
  std::string copied = t.SelectionMarkup();
  t.InsertText(text.substr(0, 8), (ops & 4) != 0, (ops & 8) != 0);
  t.InsertText(copied, false, true);
  t.MoveCaret(ops, false);
  t.DeleteBack();
  t.DeleteItems();
  if (NormalizeMarkup(t.Text(), t.YSize()) != t.Text() || t.Caret() > t.ItemCount()) std::abort();
  t.ItemX(t.ItemCount() + 2);
  return 0;
}
