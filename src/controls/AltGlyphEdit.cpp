#include "controls/AltGlyphEdit.h"

#include <QKeyEvent>

#include <string_view>

#include "controls/KeyTable.h"
#include "model/Encoding.h"

namespace {

QString FromBytes(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes)
    out += QChar(static_cast<char16_t>(enc::CharToUnicode(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

TAltGlyphEdit::TAltGlyphEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::cursorPositionChanged, this, &TAltGlyphEdit::KeepCaretOutsidePairs);
}

std::string TAltGlyphEdit::Text1251() const {
  // Character by character, so that positions in the edit and in the rule
  // agree even for a character that code page 1251 lacks.
  const QString t = text();
  std::string out;
  out.reserve(static_cast<size_t>(t.size()));
  for (QChar c : t) out += enc::UnicodeToChar(c.unicode());
  return out;
}

char TAltGlyphEdit::AltGlyphOf(const QKeyEvent& e) {
  // Alt together with Ctrl is AltGr on some systems: a character of the layout.
  if (!(e.modifiers() & Qt::AltModifier) || (e.modifiers() & Qt::ControlModifier)) return 0;
  const char c = keys::UsCharOf(e);
  return c == ' ' ? 0 : c;
}

bool TAltGlyphEdit::event(QEvent* e) {
  // Claimed before Qt looks for a shortcut, so Alt with a glyph key is never
  // taken by a label's or a button's mnemonic while this edit has the focus.
  if (e->type() == QEvent::ShortcutOverride && AltGlyphOf(*static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

void TAltGlyphEdit::keyPressEvent(QKeyEvent* e) {
  using altglyph::TKey;
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (const char glyph = AltGlyphOf(*e)) {
    if (hasSelectedText()) del();
    Apply(TKey::Glyph, glyph);
    return e->accept();
  }
  if (mods == Qt::NoModifier) {
    TKey key = TKey::Other;
    switch (e->key()) {
      case Qt::Key_Delete:
        key = TKey::Delete;
        break;
      case Qt::Key_Backspace:
        key = TKey::Backspace;
        break;
      case Qt::Key_Left:
        key = TKey::Left;
        break;
      case Qt::Key_Right:
        key = TKey::Right;
        break;
      default:
        break;
    }
    if (key != TKey::Other && hasSelectedText()) {
      if (key == TKey::Delete || key == TKey::Backspace) {
        // A selection that ends inside a pair takes the whole pair.
        const auto [from, to] =
            altglyph::WidenToPairs(Text1251(), selectionStart(), selectionEnd());
        applying_ = true;
        setSelection(from, to - from);
        applying_ = false;
      }
      QLineEdit::keyPressEvent(e);
      return;
    }
    if (key != TKey::Other && !isReadOnly()) {
      Apply(key);
      return e->accept();
    }
  }
  QLineEdit::keyPressEvent(e);
}

bool TAltGlyphEdit::Apply(altglyph::TKey key, char glyph) {
  const std::string before = Text1251();
  const altglyph::TEditState after = altglyph::ApplyKey({before, cursorPosition()}, key, glyph);
  // A pair that does not fit is not entered half.
  if (after.Text.size() > static_cast<size_t>(maxLength())) return false;
  if (after.Text != before && isReadOnly()) return false;
  applying_ = true;
  if (after.Text != before) {
    // Replace only what changed, through the edit's own operations.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.Text.size() &&
           before[prefix] == after.Text[prefix])
      ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.Text.size() - prefix &&
           before[before.size() - 1 - suffix] == after.Text[after.Text.size() - 1 - suffix])
      ++suffix;
    setSelection(static_cast<int>(prefix), static_cast<int>(before.size() - prefix - suffix));
    insert(FromBytes(
        std::string_view(after.Text).substr(prefix, after.Text.size() - prefix - suffix)));
  }
  setCursorPosition(after.Caret);
  applying_ = false;
  return true;
}

void TAltGlyphEdit::KeepCaretOutsidePairs(int oldPos, int newPos) {
  if (applying_) return;
  const int fixed = altglyph::OutOfPair(Text1251(), newPos, newPos >= oldPos);
  if (fixed == newPos) return;
  applying_ = true;
  const bool mark = hasSelectedText();
  if (fixed > newPos)
    cursorForward(mark, fixed - newPos);
  else
    cursorBackward(mark, newPos - fixed);
  applying_ = false;
}
