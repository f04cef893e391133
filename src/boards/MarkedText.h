// Marked-up board text: the notation in which board text is edited and kept
// in scripts, and the model of the one-line-of-items text editor (its text,
// caret, selection, current font and colours, and the edits), without the
// control that draws it.
//
// Every visible item is one of:
//   c        a character other than "/": the glyph of c in the current font
//   "/E" c   the alternate glyph of c
//   "/#" nnn glyph number nnn (3 digits, from 1) of the current font
//   "/T" nn  live field nn (2 digits; sample texts in Constants.h)
//   "//"     the glyph of "/"
// and two codes change what follows:
//   "/C" aabb  colour word: aa text colour, bb background, palette indices
//   "/F" nnn   font code: bits 0-5 the font, bit 6 proportional spacing, bit 7
//              the second 8-dot line (two-line editors only)
// Code letters may be lower case. A malformed code (an unknown letter, or an
// operand cut short or not all digits) loses its "/" and the character after
// it; the rest is read as text (MarkupScanner.h). Before the first code the
// colour word is 0700 and the font 000.
//
// Texts are code page 1251. The editor control adds what is only about the
// view (scrolling, the visible width, the fixed view, drawing, the clipboard
// and the menus) and calls this model for everything else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/Constants.h"
#include "boards/MarkupScanner.h"

class TFontsLib;

// The colour word and font code in force at a point of a text.
struct TMarkupState {
  std::uint16_t Colors = 0x0700;
  std::uint16_t Font = 0;
  friend bool operator==(const TMarkupState&, const TMarkupState&) = default;
};

// The normal form: each item preceded by "/C" and "/F" codes only where the
// value in force changes (the first item always gets both, colour first);
// codes after the last item dropped; items copied. With ySize 1 every font
// code keeps only its low 6 bits. *itemCount receives the number of items.
std::string NormalizeMarkup(std::string_view text, int ySize, int* itemCount = nullptr);
int CountItems(std::string_view text);
// The items and codes that read whole, in order, without the malformed
// codes: markup from outside (the clipboard) cleaned so that a cut code at its
// end cannot take the codes put after it for its operand.
std::string CleanMarkup(std::string_view text);

// Decimal text of value left-padded with "0" to width.
std::string IntToStrLeadingZeros(long long value, int width);
// "aabb": the high byte, then the low byte, two digits each.
std::string ColorWordToText(std::uint16_t word);
// The colour word of "aabb"; nothing when the first four characters are not
// all digits.
std::optional<std::uint16_t> TextToColorWord(std::string_view s);

// The seven-segment byte of a character: the digits give $EE, $06, $E3, $67,
// $0F, $6D, $ED, $26, $EF, $6F, plus $10 with the dot; anything else 0.
std::uint8_t DigitToSegments(char c, bool dot);
// Plain text: codes vanish, "/#" nnn becomes "#", "//" "/", "/T" nn the field's
// sample text, "/E" c the character c. With segments every character becomes
// its seven-segment byte (with the dot for "/E" c).
std::string TextToPlain(std::string_view text, bool segments, const TClock& clock = SystemClock());

// The editor's text model.
class TMarkedText {
 public:
  TMarkedText() = default;

  // The font set for font heights and glyph widths (not owned; may be null:
  // every font then counts as 8 x 8).
  const TFontsLib* FontsLib = nullptr;
  // The clock for live field samples.
  TClock Clock = SystemClock();

  // Events. OnChange: an edit changed the text or the default background;
  // caret movements and choices for new items never fire it (they fire
  // OnStateChange), so a window can take every OnChange as a change of what
  // it stores. OnFontParamsChange carries 0 (line choice not available), 1
  // (the first line) or 3 (the second line).
  std::function<void()> OnChange, OnStateChange, OnCurFontChange, OnFontListChange;
  std::function<void(int)> OnFontParamsChange;

  // The widest text, in dots, an insertion may leave (0: no limit). An
  // insertion that would end past it, and widen the text, is refused as a
  // whole: a fixed item never pushes its tail out of sight.
  int MaxWidth = 0;

  const std::string& Text() const { return text_; }
  // Stores the text in its normal form; OnChange (or pending while updating).
  void SetText(std::string_view s);
  int ItemCount() const { return itemCount_; }

  bool InsertMode = false;  // off: typing replaces the item at the caret
  int Caret() const { return caret_; }

  std::uint8_t YSize() const { return ySize_; }
  // The number of 8-dot text lines; values below 1 are ignored.
  void SetYSize(int n);

  std::uint8_t CurFont() const { return curFont_; }
  // Takes the font index f & 63, keeping the line bits (6, 7) unless the
  // editor has one line or the font is not 8 dots high; a selection gets the
  // new font. Nothing when f equals CurFont.
  void SetCurFont(std::uint8_t f);
  // Replaces bit 7 of CurFont (0 or 128), and of the selection's font codes.
  void SetFontLine(std::uint8_t bits);
  std::uint16_t CurColors() const { return curColors_; }
  // Sets the colour word for new items; a selection gets it too.
  void SetCurColors(std::uint16_t word);
  std::uint8_t DefaultBackColor() const { return defaultBackColor_; }
  void SetDefaultBackColor(std::uint8_t index);
  // Whether the first/second line choice is available (two-line editor, 8-dot
  // font), and the OnFontParamsChange code of the current state.
  bool LineMenuEnabled() const { return lineMenuEnabled_; }
  int FontParamsCode() const;

  // Selection: items between SelStart and SelEnd (either order).
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  bool Selected() const { return selected_; }
  bool HasSelection() const { return selected_ && selStart_ != selEnd_; }
  void Select(int from, int to);
  void ClearSelection();
  // Moves the caret (clamped to 0..ItemCount); with extend the selection
  // grows from where it began, otherwise it is cleared. Then UpdateMenu.
  void MoveCaret(int pos, bool extend);

  void BeginUpdate();
  void EndUpdate();
  // CurColors and CurFont take the values in force at the caret; the line
  // choice is updated; the state events fire unless updating.
  void UpdateMenu();

  // Inserts markup, or plain text (typed or pasted: "/" becomes "//", every
  // character below 32 a space). Replaces the selection, or with InsertMode
  // off and not from the clipboard the item at the caret. The new items take
  // CurFont and CurColors; the items after them keep theirs. The caret goes
  // behind the new items; then UpdateMenu and OnChange. False, with nothing
  // changed, when the result would not fit MaxWidth.
  bool InsertText(std::string_view s, bool isPlain, bool fromClipboard);
  // The alternate glyph of c, as typed with Ctrl.
  bool InsertAlternate(char c) { return InsertText(std::string("/E") + c, false, false); }
  // Removes the selected items or the item at the caret; the items after
  // them keep their colours and font. Then UpdateMenu and OnChange.
  void DeleteItems();
  // Backspace: the selection, or the item before the caret.
  void DeleteBack();

  std::string PlainText() const { return TextToPlain(text_, false, Clock); }
  // What a copy puts on the clipboard under "CF_STR_TEXT" (the caller adds
  // the terminating zero): "/C" and "/F" in force at the selection's start,
  // then the selection's markup. Empty without a selection.
  std::string SelectionMarkup() const;

  // The colour word and font code in force at item n (after every code
  // before it; past the last item, at the end of the text).
  TMarkupState StateAt(int n) const;
  // Byte offset of item n in Text (its length past the last item).
  std::size_t ItemOffset(int n) const;
  // The dot column where item n starts: each earlier item counts the glyph
  // width of the font in force (8 before the first font code), a live field
  // that width times its sample length; items past the end count as
  // characters.
  int ItemX(int n) const;
  // The dots all the items take.
  int Width() const { return WidthOf(tokens_); }
  // The item under dot column x (ItemCount when past the last item).
  int ItemAtColumn(int x) const;

 private:
  void Changed();
  void StateChanged();
  // The dots of one item in a font glyphWidth dots wide.
  int ItemWidth(const TMarkupToken& t, int glyphWidth) const;
  int WidthOf(const std::vector<TMarkupToken>& tokens) const;
  void Store(std::string text);  // normalise and keep
  void Reindex();
  int GlyphWidth(std::uint16_t font) const;
  int FontHeight(std::uint16_t font) const;
  bool LineChoiceFor(std::uint16_t font) const;
  void SelectionRange(int& a, int& b) const;
  // prefix(a) + before + selection tokens mapped + after + suffix(b)
  std::string RewriteRange(int a, int b, const std::string& before,
                           const std::function<std::string(const TMarkupToken&, std::string_view)>& map,
                           const std::string& after) const;
  // False (nothing rewritten) without a selection.
  bool RewriteSelectionFonts(const std::function<std::uint16_t(std::uint16_t)>& map);

  std::string text_;
  int itemCount_ = 0;
  std::vector<TMarkupToken> tokens_;
  std::vector<std::size_t> itemToken_;  // token index of each item
  int caret_ = 0;
  std::uint8_t ySize_ = 1;
  std::uint8_t curFont_ = 0;
  std::uint16_t curColors_ = 0x0700;
  std::uint8_t defaultBackColor_ = 0;
  bool lineMenuEnabled_ = false;
  int selStart_ = 0, selEnd_ = 0;
  bool selected_ = false;
  bool updating_ = false, changePending_ = false;
};
