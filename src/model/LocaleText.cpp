#include "model/LocaleText.h"

#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "model/Encoding.h"

namespace {

icu::UnicodeString ToUnicode(std::string_view s) {
  std::u16string u = enc::ToUtf16(s);
  return icu::UnicodeString(u.data(), static_cast<int32_t>(u.size()));
}

// The collation elements of a text at secondary strength, in order: full
// primary and secondary weights, elements ignorable at both levels left out.
struct TElement {
  std::uint32_t primary;
  std::uint32_t secondary;
};

bool ElementsOf(icu::RuleBasedCollator& c, const icu::UnicodeString& text,
                std::vector<TElement>& out) {
  out.clear();
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::CollationElementIterator> it(c.createCollationElementIterator(text));
  if (!it) return false;
  for (;;) {
    int32_t ce = it->next(err);
    if (U_FAILURE(err)) return false;
    if (ce == icu::CollationElementIterator::NULLORDER) break;
    auto u = static_cast<std::uint32_t>(ce);
    if ((u & 0xC0) == 0xC0) {
      // The continuation of a long weight: the low halves of the last element.
      if (out.empty()) return false;
      out.back().primary |= u >> 16;
      out.back().secondary |= (u >> 8) & 0xFF;
    } else {
      out.push_back({u & 0xFFFF0000u, u & 0xFF00u});
    }
  }
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const TElement& e) { return e.primary == 0 && e.secondary == 0; }),
            out.end());
  return true;
}

// Sort keys of code page 1251 texts by table look-up, in the collator's
// order. Each character (and each pair the locale contracts into one unit)
// maps to its collation elements, their primary weights replaced by their
// rank in the collator's order of primaries and their secondary weights by
// their rank among the secondaries; a key is the primaries, a separator and
// the secondaries, which compares as the collator compares at secondary
// strength. Built only for settings where that comparison is all the
// collator does (no numeric or case level, no backwards secondaries, spaces
// and punctuation not ignored, no longer contractions); the build checks
// itself against the collator and is dropped on any difference.
class TFastCollation {
 public:
  static constexpr int kMaxElements = 4;

  struct TUnit {
    std::uint8_t primaries = 0, secondaries = 0;
    std::array<std::uint16_t, kMaxElements> primary{};
    std::array<std::uint8_t, kMaxElements> secondary{};
  };

  bool Build(icu::Collator& collator);
  bool Usable() const { return usable_; }

  void AppendKey(std::string& out, std::string_view s) const {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    constexpr std::size_t kShort = 64;
    if (n <= kShort) {
      // One pass, the secondaries gathered aside while the primaries go out.
      // (Each byte gives at most kMaxElements primaries of two bytes each;
      // the separator follows them.)
      char primary[kShort * kMaxElements * 2 + 1], secondary[kShort * kMaxElements];
      char* o = primary;
      char* sec = secondary;
      for (std::size_t i = 0; i < n;) {
        if (const auto& f = simple_[p[i]]; f.primary != 0) {
          *o++ = static_cast<char>(f.primary);
          *sec++ = static_cast<char>(f.secondary);
          ++i;
          continue;
        }
        const TUnit& u = UnitAt(p, n, i);
        for (int k = 0; k < u.primaries; ++k) {
          if (wide_) *o++ = static_cast<char>(u.primary[k] >> 8);
          *o++ = static_cast<char>(u.primary[k] & 0xFF);
        }
        for (int k = 0; k < u.secondaries; ++k) *sec++ = static_cast<char>(u.secondary[k]);
      }
      *o++ = '\x01';
      out.reserve(out.size() + (o - primary) + (sec - secondary));
      out.append(primary, o);
      out.append(secondary, sec);
      return;
    }
    std::size_t size = 1;
    for (std::size_t i = 0; i < n;) {
      const TUnit& u = UnitAt(p, n, i);
      size += u.primaries * (wide_ ? 2u : 1u) + u.secondaries;
    }
    const std::size_t start = out.size();
    out.resize(start + size);
    char* o = out.data() + start;
    for (std::size_t i = 0; i < n;) {
      const TUnit& u = UnitAt(p, n, i);
      for (int k = 0; k < u.primaries; ++k) {
        if (wide_) *o++ = static_cast<char>(u.primary[k] >> 8);
        *o++ = static_cast<char>(u.primary[k] & 0xFF);
      }
    }
    *o++ = '\x01';
    for (std::size_t i = 0; i < n;) {
      const TUnit& u = UnitAt(p, n, i);
      for (int k = 0; k < u.secondaries; ++k) *o++ = static_cast<char>(u.secondary[k]);
    }
  }

 private:
  // The unit that starts at p[i]; i moves past it.
  const TUnit& UnitAt(const unsigned char* p, std::size_t n, std::size_t& i) const {
    unsigned char b = p[i++];
    if (hasPairs_[b] && i < n) {
      for (const auto& [second, unit] : pairs_[b])
        if (second == p[i]) {
          ++i;
          return unit;
        }
    }
    return units_[b];
  }

  // The one-byte primary and secondary codes of a character that is a unit
  // of one element by itself (most are); primary 0 for the others.
  struct TSimple {
    std::uint8_t primary = 0, secondary = 0;
  };

  bool usable_ = false;
  bool wide_ = false;
  std::array<TSimple, 256> simple_{};
  std::array<TUnit, 256> units_{};
  std::array<bool, 256> hasPairs_{};
  std::array<std::vector<std::pair<unsigned char, TUnit>>, 256> pairs_;
};

// The code page 1251 byte of a UTF-16 unit, or -1 when it has none.
int ByteOf(char16_t u) {
  char b = enc::UnicodeToChar(u);
  if (b == '?' && u != u'?') return -1;
  return static_cast<unsigned char>(b);
}

icu::UnicodeString TextOf(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return ToUnicode(text);
}

bool TFastCollation::Build(icu::Collator& collator) {
  usable_ = false;
  auto* rbc = dynamic_cast<icu::RuleBasedCollator*>(&collator);
  if (!rbc) return false;
  UErrorCode err = U_ZERO_ERROR;
  if (collator.getAttribute(UCOL_STRENGTH, err) != UCOL_SECONDARY ||
      collator.getAttribute(UCOL_ALTERNATE_HANDLING, err) != UCOL_NON_IGNORABLE ||
      collator.getAttribute(UCOL_FRENCH_COLLATION, err) != UCOL_OFF ||
      collator.getAttribute(UCOL_CASE_LEVEL, err) != UCOL_OFF ||
      collator.getAttribute(UCOL_NUMERIC_COLLATION, err) != UCOL_OFF || U_FAILURE(err))
    return false;

  // Contractions made only of code page 1251 characters: pairs are units of
  // their own, anything longer is not handled here.
  std::vector<std::pair<int, int>> pairTexts;
  {
    icu::UnicodeSet contractions;
    ucol_getContractionsAndExpansions(collator.toUCollator(), contractions.toUSet(), nullptr, true,
                                      &err);
    if (U_FAILURE(err)) return false;
    icu::UnicodeSetIterator it(contractions);
    while (it.next()) {
      if (!it.isString()) continue;
      const icu::UnicodeString& text = it.getString();
      bool all = text.length() > 0;
      for (int32_t k = 0; k < text.length() && all; ++k) all = ByteOf(text[k]) >= 0;
      if (!all) continue;
      if (text.length() != 2) return false;
      pairTexts.emplace_back(ByteOf(text[0]), ByteOf(text[1]));
    }
  }
  // A character ending one pair and starting another would make the split
  // depend on more than the pair itself.
  for (const auto& a : pairTexts)
    for (const auto& b : pairTexts)
      if (a.second == b.first) return false;

  std::array<std::vector<TElement>, 256> single;
  std::vector<std::vector<TElement>> paired(pairTexts.size());
  for (int b = 0; b < 256; ++b)
    if (!ElementsOf(*rbc, TextOf({b}), single[b])) return false;
  for (std::size_t k = 0; k < pairTexts.size(); ++k)
    if (!ElementsOf(*rbc, TextOf({pairTexts[k].first, pairTexts[k].second}), paired[k])) return false;

  // Primary weights in the collator's order (which may reorder scripts):
  // each is ranked through a character that has it as its only primary.
  std::map<std::uint32_t, int> representative;
  std::map<std::uint32_t, std::uint32_t> secondaryRank;
  auto note = [&](const std::vector<TElement>& elements) {
    for (const TElement& e : elements) {
      if (e.primary != 0) representative.emplace(e.primary, -1);
      if (e.secondary != 0) secondaryRank.emplace(e.secondary, 0);
    }
  };
  for (const auto& e : single) note(e);
  for (const auto& e : paired) note(e);
  for (int b = 0; b < 256; ++b) {
    int count = 0;
    std::uint32_t only = 0;
    for (const TElement& e : single[b])
      if (e.primary != 0) {
        ++count;
        only = e.primary;
      }
    if (count == 1 && representative[only] < 0) representative[only] = b;
  }
  std::vector<std::pair<std::uint32_t, int>> primaries(representative.begin(), representative.end());
  for (const auto& [weight, b] : primaries)
    if (b < 0) return false;
  std::unique_ptr<icu::Collator> primaryOnly(collator.clone());
  if (!primaryOnly) return false;
  primaryOnly->setStrength(icu::Collator::PRIMARY);
  auto order = [&](int a, int b) {
    UErrorCode e = U_ZERO_ERROR;
    return primaryOnly->compare(TextOf({a}), TextOf({b}), e);
  };
  std::sort(primaries.begin(), primaries.end(),
            [&](const auto& x, const auto& y) { return order(x.second, y.second) == UCOL_LESS; });
  for (std::size_t k = 1; k < primaries.size(); ++k)
    if (order(primaries[k - 1].second, primaries[k].second) != UCOL_LESS) return false;
  // Codes from 2 up, so that the separator 1 sorts a shorter text first.
  wide_ = primaries.size() > 254;
  if (primaries.size() > 254 * 254 || secondaryRank.size() > 254) return false;
  std::map<std::uint32_t, std::uint16_t> primaryCode;
  for (std::size_t k = 0; k < primaries.size(); ++k)
    primaryCode[primaries[k].first] =
        wide_ ? static_cast<std::uint16_t>(((k / 254 + 2) << 8) | (k % 254 + 2))
              : static_cast<std::uint16_t>(k + 2);
  std::uint32_t next = 2;
  for (auto& [weight, code] : secondaryRank) code = next++;  // secondaries are not reordered

  auto unitOf = [&](const std::vector<TElement>& elements, TUnit& u) {
    u = TUnit{};
    for (const TElement& e : elements) {
      if (e.primary != 0) {
        if (u.primaries == kMaxElements) return false;
        u.primary[u.primaries++] = primaryCode[e.primary];
      }
      if (e.secondary != 0) {
        if (u.secondaries == kMaxElements) return false;
        u.secondary[u.secondaries++] = static_cast<std::uint8_t>(secondaryRank[e.secondary]);
      }
    }
    return true;
  };
  for (int b = 0; b < 256; ++b)
    if (!unitOf(single[b], units_[b])) return false;
  for (auto& v : pairs_) v.clear();
  hasPairs_.fill(false);
  for (std::size_t k = 0; k < pairTexts.size(); ++k) {
    TUnit u;
    if (!unitOf(paired[k], u)) return false;
    pairs_[pairTexts[k].first].emplace_back(static_cast<unsigned char>(pairTexts[k].second), u);
    hasPairs_[pairTexts[k].first] = true;
  }

  for (int b = 0; b < 256; ++b) {
    const TUnit& u = units_[b];
    simple_[b] = {};
    if (!wide_ && !hasPairs_[b] && u.primaries == 1 && u.secondaries == 1)
      simple_[b] = {static_cast<std::uint8_t>(u.primary[0]), u.secondary[0]};
  }

  // The check: every character and every pair, in the collator's order,
  // compares with its neighbour as the keys do.
  std::vector<std::string> texts;
  for (int b = 0; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
  for (const auto& [a, b] : pairTexts) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
  auto icuCompare = [&](const std::string& a, const std::string& b) {
    UErrorCode e = U_ZERO_ERROR;
    return static_cast<int>(collator.compare(ToUnicode(a), ToUnicode(b), e));
  };
  std::sort(texts.begin(), texts.end(),
            [&](const std::string& a, const std::string& b) { return icuCompare(a, b) < 0; });
  usable_ = true;
  for (std::size_t k = 1; k < texts.size(); ++k) {
    std::string ka, kb;
    AppendKey(ka, texts[k - 1]);
    AppendKey(kb, texts[k]);
    int fast = ka.compare(kb);
    fast = fast < 0 ? -1 : fast > 0 ? 1 : 0;
    if (fast != icuCompare(texts[k - 1], texts[k])) {
      usable_ = false;
      return false;
    }
  }
  return true;
}

struct TThreadCollation {
  std::unique_ptr<icu::Collator> collator;
  std::string localeName;  // of the collator
  // The key tables, looked up when the first key is built (nullptr: ICU
  // builds every key). Keys of one kind only ever meet in a thread.
  const TFastCollation* fast = nullptr;
  bool fastLookedUp = false;
};

// One collator per thread: ICU collators are not safe to share while comparing.
TThreadCollation& ThreadCollation() {
  thread_local TThreadCollation tc = [] {
    TThreadCollation t;
    UErrorCode err = U_ZERO_ERROR;
    // The C/POSIX locale maps to ICU's "en_US_POSIX", whose collation orders
    // ASCII by code point and so does not ignore case: use the root order there.
    icu::Locale loc = icu::Locale::getDefault();
    if (std::string_view(loc.getVariant()) == "POSIX") loc = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(loc, err));
    t.localeName = loc.getName();
    if (U_FAILURE(err) || !c) {
      err = U_ZERO_ERROR;
      c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), err));
      t.localeName = "|root";
    }
    if (c) c->setStrength(icu::Collator::SECONDARY);
    t.collator = std::move(c);
    return t;
  }();
  return tc;
}

// The key tables of the thread's locale, built once for the whole program
// (building them asks ICU for every contraction it knows, some milliseconds).
const TFastCollation* FastCollation(TThreadCollation& tc) {
  if (tc.fastLookedUp) return tc.fast;
  tc.fastLookedUp = true;
  if (!tc.collator) return nullptr;
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<TFastCollation>> built;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<TFastCollation>& tables = built[tc.localeName];
  if (!tables) {
    tables = std::make_unique<TFastCollation>();
    tables->Build(*tc.collator);
  }
  tc.fast = tables->Usable() ? tables.get() : nullptr;
  return tc.fast;
}

icu::Collator* Collator() { return ThreadCollation().collator.get(); }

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

void AppendAnsiSortKey(std::string& out, std::string_view s) {
  TThreadCollation& tc = ThreadCollation();
  if (const TFastCollation* fast = FastCollation(tc)) {
    fast->AppendKey(out, s);
    return;
  }
  icu::Collator* c = tc.collator.get();
  if (!c) {
    out += UpperCaseAscii(s);
    return;
  }
  icu::UnicodeString u = ToUnicode(s);
  const std::size_t start = out.size();
  std::size_t room = s.size() * 4 + 16;
  out.resize(start + room);
  int32_t n = c->getSortKey(u, reinterpret_cast<uint8_t*>(out.data() + start),
                            static_cast<int32_t>(room));
  if (n > static_cast<int32_t>(room)) {
    out.resize(start + n);
    n = c->getSortKey(u, reinterpret_cast<uint8_t*>(out.data() + start), n);
  }
  out.resize(start + (n > 0 ? n - 1 : 0));  // without the terminating zero byte
}

std::string AnsiSortKey(std::string_view s) {
  std::string key;
  AppendAnsiSortKey(key, s);
  return key;
}

bool AnsiSortKeysAreFast() { return FastCollation(ThreadCollation()) != nullptr; }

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
