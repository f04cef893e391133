// The glyph keys of the program (digits, letters, the US punctuation keys
// ; = , - . / ` [ \ ] ' and the space) by their place on the keyboard, not by
// what the active layout types: Alt+1 means the key of "1" also when a Russian
// layout is on. Used by every Alt or Ctrl glyph entry of the program.
#pragma once

class QKeyEvent;

namespace keys {

// The US-layout character of a physical key given by its xkb keycode (the
// evdev code + 8, as the X11 and Wayland platforms report it in
// nativeScanCode): digits, upper-case letters, punctuation and ' '; 0 for a
// key that types no glyph.
char UsCharOfKeycode(unsigned keycode);

// The same from a Qt::Key value, for platforms without xkb keycodes: Latin
// keys, their shifted punctuation and the letters of the Russian layout.
char UsCharOfQtKey(int key);

// The US-layout character of a key event, or 0.
char UsCharOf(const QKeyEvent& event);

}  // namespace keys
