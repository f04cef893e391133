// The line edit of board text: Alt with a glyph key enters that key's
// alternate glyph (the byte 0x95 and the character), Delete and Backspace take
// such a pair whole, and the caret never rests between its two characters,
// however it is moved (keys, mouse, selection). The rule itself is the core's
// (model/AltGlyphEntry.h); this edit feeds it keys and applies its answers as
// ordinary edits, so undo keeps working.
#pragma once

#include <QLineEdit>
#include <string>

#include "model/AltGlyphEntry.h"

class TAltGlyphEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TAltGlyphEdit(QWidget* parent = nullptr);

  // The text in code page 1251, one byte per character of the edit.
  std::string Text1251() const;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  static char AltGlyphOf(const QKeyEvent& e);
  bool Apply(altglyph::TKey key, char glyph = 0);
  void KeepCaretOutsidePairs(int oldPos, int newPos);

  bool applying_ = false;
};
