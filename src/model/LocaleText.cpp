#include "model/LocaleText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "model/Encoding.h"

namespace {

icu::UnicodeString ToUnicode(std::string_view s) {
  std::u16string u = enc::ToUtf16(s);
  return icu::UnicodeString(u.data(), static_cast<int32_t>(u.size()));
}

// One collator per thread: ICU collators are not safe to share while comparing.
icu::Collator* Collator() {
  thread_local std::unique_ptr<icu::Collator> coll = [] {
    UErrorCode err = U_ZERO_ERROR;
    // The C/POSIX locale maps to ICU's "en_US_POSIX", whose collation orders
    // ASCII by code point and so does not ignore case: use the root order there.
    icu::Locale loc = icu::Locale::getDefault();
    if (std::string_view(loc.getVariant()) == "POSIX") loc = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(loc, err));
    if (U_FAILURE(err) || !c) {
      err = U_ZERO_ERROR;
      c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), err));
    }
    if (c) c->setStrength(icu::Collator::SECONDARY);
    return c;
  }();
  return coll.get();
}

}  // namespace

int AnsiCompareText(std::string_view a, std::string_view b) {
  icu::Collator* c = Collator();
  if (!c) return CompareText(a, b);
  UErrorCode err = U_ZERO_ERROR;
  UCollationResult r = c->compare(ToUnicode(a), ToUnicode(b), err);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string AnsiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    char32_t u = enc::CharToUnicode(static_cast<unsigned char>(ch));
    char up = enc::UnicodeToChar(u_toupper(static_cast<UChar32>(u)));
    if (up != '?' || u == '?') ch = up;
  }
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    char32_t u = enc::CharToUnicode(static_cast<unsigned char>(ch));
    char lo = enc::UnicodeToChar(u_tolower(static_cast<UChar32>(u)));
    if (lo != '?' || u == '?') ch = lo;
  }
  return out;
}

bool AnsiStartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && AnsiSameText(prefix, s.substr(0, prefix.size()));
}

std::string AnsiSortKey(std::string_view s) {
  icu::Collator* c = Collator();
  if (!c) return UpperCaseAscii(s);
  icu::UnicodeString u = ToUnicode(s);
  std::string key(s.size() * 4 + 16, '\0');
  int32_t n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(n);
    n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  key.resize(n > 0 ? n - 1 : 0);  // without the terminating zero byte
  return key;
}

int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c -= 32;
  return out;
}

std::string LowerCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c += 32;
  return out;
}
