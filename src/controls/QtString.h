// The one seam between the core's text (code page 1251 std::string) and Qt's
// QString. Windows and controls convert here and nowhere else.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "model/Encoding.h"

inline QString ToQString(std::string_view cp1251) {
  return QString::fromStdU16String(enc::ToUtf16(cp1251));
}

// Characters without a code page 1251 form become '?'.
inline std::string FromQString(const QString& text) {
  return enc::FromUtf16(text.toStdU16String());
}
