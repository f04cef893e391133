#include "boards/ui/UiSeams.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "model/Encoding.h"

namespace boardsui {

QString ToQ(const std::string& cp1251) { return QString::fromStdString(enc::ToUtf8(cp1251)); }

std::string FromQ(const QString& text) { return enc::FromUtf8(text.toStdString()); }

QString Tr(const char* russianUtf8) { return QCoreApplication::translate("RouteEditor", russianUtf8); }

QString TrCore(const std::string& cp1251) {
  const std::string utf8 = enc::ToUtf8(cp1251);
  return QCoreApplication::translate("RouteEditor", utf8.c_str());
}

char UsLayoutChar(const QKeyEvent& event) {
  // X11 / evdev scan codes, so that another layout still gives the US
  // character of the key.
  static const char* const kRows[] = {
      "1234567890-=",   // scan codes 10..21
      "QWERTYUIOP[]",   // 24..35
      "ASDFGHJKL;'`",   // 38..49
      "\\ZXCVBNM,./",   // 51..61
  };
  static const int kFirst[] = {10, 24, 38, 51};
  const int scan = static_cast<int>(event.nativeScanCode());
  for (int r = 0; r < 4 && scan > 0; ++r) {
    const int i = scan - kFirst[r];
    if (i >= 0 && i < static_cast<int>(std::char_traits<char>::length(kRows[r]))) return kRows[r][i];
  }
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<char>('0' + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Semicolon: case Qt::Key_Colon: return ';';
    case Qt::Key_Equal: case Qt::Key_Plus: return '=';
    case Qt::Key_Comma: case Qt::Key_Less: return ',';
    case Qt::Key_Minus: case Qt::Key_Underscore: return '-';
    case Qt::Key_Period: case Qt::Key_Greater: return '.';
    case Qt::Key_Slash: case Qt::Key_Question: return '/';
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return '`';
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return '[';
    case Qt::Key_Backslash: case Qt::Key_Bar: return '\\';
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return ']';
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return '\'';
    default: return 0;
  }
}

}  // namespace boardsui
