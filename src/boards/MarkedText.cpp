/*
 * Implements the markup helpers and the editor's text model. The free functions run over
 * ParseMarkup's tokens to normalise, count, clean, flatten and convert text. TMarkedText keeps
 * text_ in normal form through Store, which re-parses it into tokens_ and itemToken_ and clamps
 * the caret and the selection. Each edit builds a new markup string around item offsets, stores
 * it, and then calls UpdateMenu and Changed. BeginUpdate and EndUpdate hold back OnChange and fire
 * it once at the end.
 */
#include "boards/MarkedText.h"

#include <algorithm>
#include <utility>

#include "boards/MyFont.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number in n digits at text[pos..]; nothing when they are not all there.
std::optional<int> Digits(std::string_view text, std::size_t pos, int n) {
  // Too few characters left gives nothing: "12" read as 4 digits fails.
  if (pos + n > text.size()) return std::nullopt;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    char c = text[pos + i];
    if (!IsDigit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string IntToStrLeadingZeros(long long value, int width) {
  std::string s = std::to_string(value);
  bool neg = !s.empty() && s[0] == '-';
  // The width counts digits only: -5 at width 3 gives "-005".
  std::string digits = neg ? s.substr(1) : s;
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return neg ? "-" + digits : digits;
}

std::string ColorWordToText(std::uint16_t word) {
  // Each byte as decimal: 0x0700 gives "07" then "00"; a byte over 99 takes three digits.
  return IntToStrLeadingZeros(word >> 8, 2) + IntToStrLeadingZeros(word & 0xFF, 2);
}

std::optional<std::uint16_t> TextToColorWord(std::string_view s) {
  auto v = Digits(s, 0, 4);
  if (!v) return std::nullopt;
  // Read as two decimal pairs: "1234" gives 12 << 8 | 34.
  return static_cast<std::uint16_t>((*v / 100) << 8 | (*v % 100));
}

std::string NormalizeMarkup(std::string_view text, int ySize, int* itemCount) {
  std::string out;
  int count = 0;
  TMarkupState pending;
  // Empty until the first item, so the first item always gets both codes.
  std::optional<TMarkupState> written;
  for (const auto& t : ParseMarkup(text)) {
    if (t.Kind == TMarkupKind::Color) {
      pending.Colors = t.Value;
    } else if (t.Kind == TMarkupKind::Font) {
      // With one line the line and spacing bits are dropped.
      pending.Font = ySize == 1 ? (t.Value & 63) : t.Value;
    } else if (t.IsItem()) {
      // Codes are written only before an item, so codes after the last item vanish.
      if (!written || written->Colors != pending.Colors) out += "/C" + ColorWordToText(pending.Colors);
      if (!written || written->Font != pending.Font) out += "/F" + IntToStrLeadingZeros(pending.Font, 3);
      written = pending;
      out.append(text.substr(t.Pos, t.Len));
      ++count;
    }
  }
  if (itemCount) *itemCount = count;
  return out;
}

int CountItems(std::string_view text) {
  int n = 0;
  for (const auto& t : ParseMarkup(text)) n += t.IsItem() ? 1 : 0;
  return n;
}

std::string CleanMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  TMarkupScanner scan(text);
  for (TMarkupToken t; scan.Next(t);)
    if (t.Kind != TMarkupKind::Malformed) out.append(text.substr(t.Pos, t.Len));
  return out;
}

std::uint8_t DigitToSegments(char c, bool dot) {
  static const std::uint8_t digits[10] = {0xEE, 0x06, 0xE3, 0x67, 0x0F, 0x6D, 0xED, 0x26, 0xEF, 0x6F};
  // Any non-digit gives 0, the dot included.
  if (!IsDigit(c)) return 0;
  return static_cast<std::uint8_t>(digits[c - '0'] | (dot ? 0x10 : 0));
}

std::string TextToPlain(std::string_view text, bool segments, const TClock& clock) {
  std::string out;
  auto put = [&](char c, bool dot) {
    // In segment mode each character becomes its segment byte, so letters give 0.
    out += segments ? static_cast<char>(DigitToSegments(c, dot)) : c;
  };
  for (const auto& t : ParseMarkup(text)) {
    switch (t.Kind) {
      case TMarkupKind::Char: put(static_cast<char>(t.Value), false); break;
      case TMarkupKind::Alt: put(static_cast<char>(t.Value), true); break;
      case TMarkupKind::Glyph: put('#', false); break;
      case TMarkupKind::Slash: put('/', false); break;
      case TMarkupKind::Field:
        // A live field is expanded to its sample text from the clock.
        for (char c : GetScriptDataText(static_cast<std::uint8_t>(t.Value), clock)) put(c, false);
        break;
      default: break;
    }
  }
  return out;
}

// ---------------------------------------------------------------- TMarkedText

void TMarkedText::Changed() {
  // While updating, the change is only recorded; EndUpdate fires it once.
  if (updating_)
    changePending_ = true;
  else if (OnChange)
    OnChange();
}

void TMarkedText::StateChanged() {
  if (!updating_ && OnStateChange) OnStateChange();
}

void TMarkedText::Reindex() {
  tokens_ = ParseMarkup(text_);
  itemToken_.clear();
  for (std::size_t k = 0; k < tokens_.size(); ++k)
    if (tokens_[k].IsItem()) itemToken_.push_back(k);
  itemCount_ = static_cast<int>(itemToken_.size());
}

void TMarkedText::Store(std::string text) {
  text_ = NormalizeMarkup(text, ySize_);
  Reindex();
  // An edit may leave fewer items, so the positions are clamped to the new count.
  caret_ = std::clamp(caret_, 0, itemCount_);
  selStart_ = std::clamp(selStart_, 0, itemCount_);
  selEnd_ = std::clamp(selEnd_, 0, itemCount_);
}

void TMarkedText::SetText(std::string_view s) {
  Store(std::string(s));
  Changed();
}

void TMarkedText::SetYSize(int n) {
  if (n > 0 && n <= 255) ySize_ = static_cast<std::uint8_t>(n);
}

TMarkupState TMarkedText::StateAt(int n) const {
  TMarkupState s;
  // A negative n, or n past the last item, scans every token and gives the state at the end of the
  // text.
  std::size_t end = (n >= 0 && n < itemCount_) ? itemToken_[n] : tokens_.size();
  for (std::size_t k = 0; k < end; ++k) {
    if (tokens_[k].Kind == TMarkupKind::Color) s.Colors = tokens_[k].Value;
    if (tokens_[k].Kind == TMarkupKind::Font) s.Font = tokens_[k].Value;
  }
  return s;
}

std::size_t TMarkedText::ItemOffset(int n) const {
  if (n < 0) n = 0;
  // Past the last item the text's length is returned, so a substr from there is empty.
  return n < itemCount_ ? tokens_[itemToken_[n]].Pos : text_.size();
}

int TMarkedText::GlyphWidth(std::uint16_t font) const {
  return FontsLib ? FontsLib->GetFont(font).GetWidth() : 8;
}

int TMarkedText::FontHeight(std::uint16_t font) const {
  return FontsLib ? FontsLib->GetFont(font).GetHeight() : 8;
}

bool TMarkedText::LineChoiceFor(std::uint16_t font) const {
  // Only bits 0-5 pick the font; the line choice needs two lines and an 8-dot font.
  return ySize_ > 1 && FontHeight(font & 63) == 8;
}

int TMarkedText::FontParamsCode() const {
  if (!lineMenuEnabled_) return 0;
  // Bit 7 set (second line) gives 3, otherwise 1.
  return (curFont_ & 0x80) ? 3 : 1;
}

int TMarkedText::ItemWidth(const TMarkupToken& t, int glyphWidth) const {
  if (t.Kind == TMarkupKind::Field)
    return glyphWidth * static_cast<int>(GetScriptDataText(static_cast<std::uint8_t>(t.Value), Clock).size());
  return t.IsItem() ? glyphWidth : 0;
}

int TMarkedText::WidthOf(const std::vector<TMarkupToken>& tokens) const {
  int x = 0, width = 8;
  for (const auto& t : tokens) {
    if (t.Kind == TMarkupKind::Font) width = GlyphWidth(t.Value);
    x += ItemWidth(t, width);
  }
  return x;
}

int TMarkedText::ItemX(int n) const {
  int x = 0, width = 8, item = 0;
  for (const auto& t : tokens_) {
    if (item >= n) break;
    if (t.Kind == TMarkupKind::Font) width = GlyphWidth(t.Value);
    if (!t.IsItem()) continue;
    x += ItemWidth(t, width);
    ++item;
  }
  // Items past the end count at the last width: 3 items 8 wide end at 24, so n 5 gives 40.
  if (n > item) x += (n - item) * width;
  return x;
}

int TMarkedText::ItemAtColumn(int x) const {
  // One walk: the end column of each item in turn, as ItemX counts them.
  int end = 0, width = 8, item = 0;
  for (const auto& t : tokens_) {
    if (t.Kind == TMarkupKind::Font) width = GlyphWidth(t.Value);
    if (!t.IsItem()) continue;
    end += ItemWidth(t, width);
    // The first item whose end lies past x: with 8-dot items, x 15 gives item 1 (ends at 8, then
    // 16).
    if (x < end) return item;
    ++item;
  }
  return itemCount_;
}

void TMarkedText::Select(int from, int to) {
  selStart_ = std::clamp(from, 0, itemCount_);
  selEnd_ = std::clamp(to, 0, itemCount_);
  selected_ = true;
}

void TMarkedText::ClearSelection() {
  selected_ = false;
  selStart_ = selEnd_ = caret_;
}

void TMarkedText::MoveCaret(int pos, bool extend) {
  pos = std::clamp(pos, 0, itemCount_);
  if (extend) {
    // The first extending move anchors the selection at the old caret.
    if (!selected_) {
      selStart_ = caret_;
      selected_ = true;
    }
    selEnd_ = pos;
    caret_ = pos;
  } else {
    caret_ = pos;
    ClearSelection();
  }
  UpdateMenu();
}

void TMarkedText::BeginUpdate() {
  updating_ = true;
  changePending_ = false;
}

void TMarkedText::EndUpdate() {
  updating_ = false;
  if (changePending_) {
    changePending_ = false;
    if (OnChange) OnChange();
    // OnFontListChange fires only together with a held-back change.
    if (OnFontListChange) OnFontListChange();
  }
}

void TMarkedText::UpdateMenu() {
  TMarkupState s = StateAt(caret_);
  curColors_ = s.Colors;
  curFont_ = static_cast<std::uint8_t>(s.Font);
  lineMenuEnabled_ = LineChoiceFor(curFont_);
  // The values are kept current while updating; only the events wait.
  if (updating_) return;
  if (OnCurFontChange) OnCurFontChange();
  if (OnFontParamsChange) OnFontParamsChange(FontParamsCode());
  StateChanged();
}

void TMarkedText::SelectionRange(int& a, int& b) const {
  a = std::clamp(std::min(selStart_, selEnd_), 0, itemCount_);
  b = std::clamp(std::max(selStart_, selEnd_), 0, itemCount_);
}

std::string TMarkedText::RewriteRange(
    int a, int b, const std::string& before,
    const std::function<std::string(const TMarkupToken&, std::string_view)>& map,
    const std::string& after) const {
  // Codes just before item a lie below from and stay in the prefix; codes after the last selected
  // item lie in the range and are mapped.
  const std::size_t from = ItemOffset(a), to = ItemOffset(b);
  std::string out = text_.substr(0, from) + before;
  for (const auto& t : tokens_)
    if (t.Pos >= from && t.Pos < to) out += map(t, std::string_view(text_).substr(t.Pos, t.Len));
  return out + after + text_.substr(to);
}

void TMarkedText::SetCurColors(std::uint16_t word) {
  curColors_ = word;
  if (HasSelection()) {
    int a, b;
    SelectionRange(a, b);
    // The new colour goes in front, colour codes inside are dropped and the colour in force at b
    // is put back, so the items after keep theirs; Store then drops the codes that change nothing.
    std::string text = RewriteRange(
        a, b, "/C" + ColorWordToText(word),
        [](const TMarkupToken& t, std::string_view src) {
          return t.Kind == TMarkupKind::Color ? std::string() : std::string(src);
        },
        "/C" + ColorWordToText(StateAt(b).Colors));
    Store(std::move(text));
    Changed();
  }
  // Fires with or without a selection, because the colour for new items changed.
  StateChanged();
}

bool TMarkedText::RewriteSelectionFonts(const std::function<std::uint16_t(std::uint16_t)>& map) {
  if (!HasSelection()) return false;
  int a, b;
  SelectionRange(a, b);
  // The selection starts with the current font code; each font code inside is mapped and the font
  // in force at b is restored after it.
  std::string text = RewriteRange(
      a, b, "/F" + IntToStrLeadingZeros(curFont_, 3),
      [&map](const TMarkupToken& t, std::string_view src) {
        return t.Kind == TMarkupKind::Font ? "/F" + IntToStrLeadingZeros(map(t.Value), 3)
                                           : std::string(src);
      },
      "/F" + IntToStrLeadingZeros(StateAt(b).Font, 3));
  Store(std::move(text));
  return true;
}

void TMarkedText::SetCurFont(std::uint8_t f) {
  if (f == curFont_) return;
  // Takes the index from f and keeps bits 6 and 7 of the current font.
  curFont_ = static_cast<std::uint8_t>((curFont_ & 0xC0) | (f & 63));
  lineMenuEnabled_ = LineChoiceFor(curFont_);
  if (!lineMenuEnabled_) curFont_ &= 63;
  const std::uint16_t index = f & 63;
  // Font codes in the selection keep their own bits 6 and 7; only the index is replaced.
  if (RewriteSelectionFonts([index](std::uint16_t code) { return (code & 0xC0) | index; })) Changed();
  if (updating_) return;
  if (OnCurFontChange) OnCurFontChange();
  if (OnFontParamsChange) OnFontParamsChange(FontParamsCode());
  StateChanged();
}

void TMarkedText::SetFontLine(std::uint8_t bits) {
  // Only bit 7 counts; the selection's codes keep every other bit.
  bits &= 0x80;
  curFont_ = static_cast<std::uint8_t>((curFont_ & ~0x80) | bits);
  if (RewriteSelectionFonts([bits](std::uint16_t code) { return (code & ~0x80) | bits; })) Changed();
  StateChanged();
}

void TMarkedText::SetDefaultBackColor(std::uint8_t index) {
  if (index == defaultBackColor_) return;
  defaultBackColor_ = index;
  Changed();
}

bool TMarkedText::InsertText(std::string_view s, bool isPlain, bool fromClipboard) {
  std::string markup;
  if (isPlain) {
    for (char c : s) {
      // A "/" is doubled so it reads as the slash item, not as a code.
      if (c == '/')
        markup += "//";
      else if (static_cast<unsigned char>(c) < 32)
        markup += ' ';
      else
        markup += c;
    }
  } else {
    markup = CleanMarkup(s);
  }
  int a, b;
  if (HasSelection()) {
    SelectionRange(a, b);
  } else {
    a = caret_;
    // With InsertMode off a typed item replaces the one at the caret; a paste never does, and at
    // the end there is nothing to replace.
    b = (!InsertMode && !fromClipboard && caret_ < itemCount_) ? caret_ + 1 : caret_;
  }
  // Read before rebuilding, so the items after the insertion get back their colours and font.
  TMarkupState end = StateAt(b);
  std::string text = text_.substr(0, ItemOffset(a)) + "/F" + IntToStrLeadingZeros(curFont_, 3) +
                     "/C" + ColorWordToText(curColors_) + markup + "/C" +
                     ColorWordToText(end.Colors) + "/F" + IntToStrLeadingZeros(end.Font, 3) +
                     text_.substr(ItemOffset(b));
  if (MaxWidth > 0) {
    // Measured on the normalised result; refused only when it exceeds MaxWidth and is wider than
    // now: with MaxWidth 64 and a text 72 dots wide, an edit leaving 72 still passes.
    const int width = WidthOf(ParseMarkup(NormalizeMarkup(text, ySize_)));
    if (width > MaxWidth && width > Width()) return false;
  }
  // Counted on the escaped or cleaned markup, so the caret lands just behind the new items.
  caret_ = a + CountItems(markup);
  Store(std::move(text));
  ClearSelection();
  UpdateMenu();
  Changed();
  return true;
}

void TMarkedText::DeleteItems() {
  int a, b;
  if (HasSelection()) {
    SelectionRange(a, b);
  } else {
    a = caret_;
    b = std::min(caret_ + 1, itemCount_);
  }
  // With the caret at the end and no selection there is nothing to delete.
  if (a >= b) return;
  std::string text;
  // Only the removed items are skipped; every code is copied, so the items after keep the state in
  // force before, and Store drops codes left redundant.
  for (std::size_t k = 0, item = 0; k < tokens_.size(); ++k) {
    const auto& t = tokens_[k];
    if (t.IsItem()) {
      bool removed = static_cast<int>(item) >= a && static_cast<int>(item) < b;
      ++item;
      if (removed) continue;
    }
    text.append(text_, t.Pos, t.Len);
  }
  caret_ = a;
  Store(std::move(text));
  ClearSelection();
  UpdateMenu();
  Changed();
}

void TMarkedText::DeleteBack() {
  if (!HasSelection()) {
    // At the start there is nothing before the caret; otherwise the caret steps back and the item
    // there is deleted.
    if (caret_ == 0) return;
    --caret_;
  }
  DeleteItems();
}

std::string TMarkedText::SelectionMarkup() const {
  if (!HasSelection()) return "";
  int a, b;
  SelectionRange(a, b);
  // Prefixed with the state at a, so a paste shows the same colours and font.
  TMarkupState s = StateAt(a);
  return "/C" + ColorWordToText(s.Colors) + "/F" + IntToStrLeadingZeros(s.Font, 3) +
         text_.substr(ItemOffset(a), ItemOffset(b) - ItemOffset(a));
}
