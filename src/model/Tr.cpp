#include "model/Tr.h"

#include <libintl.h>

#include <mutex>

#include "model/Encoding.h"

std::string Tr(const char* msgid) {
  // Whatever the locale's character set, the catalogue's texts come back as
  // UTF-8, the form of the message ids.
  static std::once_flag codeset;
  std::call_once(codeset, [] { bind_textdomain_codeset(kTextDomain, "UTF-8"); });
  return enc::FromUtf8(dgettext(kTextDomain, msgid));
}

std::string TrFormat(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto arg = args.begin();
  std::size_t i = 0;
  while (i < pattern.size()) {
    std::size_t at = pattern.find("%s", i);
    if (at == std::string_view::npos || arg == args.end()) {
      out.append(pattern.substr(i));
      break;
    }
    out.append(pattern.substr(i, at - i));
    out.append(*arg++);
    i = at + 2;
  }
  return out;
}
