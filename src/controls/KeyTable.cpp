/*
 * Maps a key press to the US-layout character of its physical key. It uses the xkb keycode when
 * the platform gives one, and otherwise the Qt key, including the Russian layout's letters.
 */
#include "controls/KeyTable.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <linux/input-event-codes.h>

namespace keys {

namespace {

constexpr unsigned kXkbOffset = 8;

struct TKeyChar {
  unsigned Code;  // evdev
  char Char;
};

constexpr TKeyChar kKeys[] = {
    {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'}, {KEY_5, '5'},
    {KEY_6, '6'}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_0, '0'},
    {KEY_A, 'A'}, {KEY_B, 'B'}, {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'},
    {KEY_F, 'F'}, {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_I, 'I'}, {KEY_J, 'J'},
    {KEY_K, 'K'}, {KEY_L, 'L'}, {KEY_M, 'M'}, {KEY_N, 'N'}, {KEY_O, 'O'},
    {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'}, {KEY_S, 'S'}, {KEY_T, 'T'},
    {KEY_U, 'U'}, {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'}, {KEY_Y, 'Y'},
    {KEY_Z, 'Z'},
    {KEY_SEMICOLON, ';'}, {KEY_EQUAL, '='}, {KEY_COMMA, ','}, {KEY_MINUS, '-'},
    {KEY_DOT, '.'}, {KEY_SLASH, '/'}, {KEY_GRAVE, '`'}, {KEY_LEFTBRACE, '['},
    {KEY_BACKSLASH, '\\'}, {KEY_RIGHTBRACE, ']'}, {KEY_APOSTROPHE, '\''},
    {KEY_SPACE, ' '},
};

// The US keys under the shifted punctuation, and under the letters of the
// Russian layout (Qt::Key of a Cyrillic letter is its upper-case character).
constexpr char kShifted[] = "!@#$%^&*():+<_>?~{|}\"";
constexpr char kUnshifted[] = "1234567890;=,-./`[\\]'";
constexpr char16_t kRussian[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
constexpr char kRussianUs[] = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";

}  // namespace

char UsCharOfKeycode(unsigned keycode) {
  for (const TKeyChar& k : kKeys)
    if (k.Code + kXkbOffset == keycode) return k.Char;
  return 0;
}

char UsCharOfQtKey(int key) {
  if (key <= 0) return 0;
  // Qt keys below 0x80 are ASCII; Qt gives letters in upper case, which is how kKeys holds them.
  if (key < 0x80) {
    const char c = static_cast<char>(key);
    for (const TKeyChar& k : kKeys)
      if (k.Char == c) return c;
    for (int i = 0; kShifted[i]; ++i)
      if (kShifted[i] == c) return kUnshifted[i];
    return 0;
  }
  for (int i = 0; kRussian[i]; ++i)
    if (kRussian[i] == key) return kRussianUs[i];
  return 0;
}

char UsCharOf(const QKeyEvent& event) {
  // Keypad keys give 0, so a keypad digit never counts as the digit key.
  if (event.modifiers() & Qt::KeypadModifier) return 0;
  // The platform is checked once, on the first call.
  static const bool xkb = QGuiApplication::platformName() == QLatin1String("xcb") ||
                          QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  // A zero scan code means the platform gave none, so the Qt key is used instead.
  if (xkb && event.nativeScanCode() != 0) return UsCharOfKeycode(event.nativeScanCode());
  return UsCharOfQtKey(event.key());
}

}  // namespace keys
