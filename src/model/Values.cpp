#include "model/Values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <system_error>

#include "model/LocaleText.h"

namespace val {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string IntToStr(long long v) { return std::to_string(v); }

std::optional<long long> ParseInt(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  // The fewest significant digits (at most 15) that read back as v. No
  // fewer than the shortest exact form has can do, so the search starts there.
  auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  int digits = 0;
  for (const char* c = buf; c < shortest.ptr && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') ++digits;
  int prec = std::clamp(digits, 1, 15);
  for (; prec < 15; ++prec) {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec - 1);
    double back = 0;
    std::from_chars(buf, r.ptr, back);
    if (back == v) break;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec - 1);
  std::string sci(buf, r.ptr);
  auto e = sci.find('e');
  int exp10 = std::atoi(sci.c_str() + e + 1);
  if (exp10 < -4 || exp10 >= 15) {
    // "1.5E-7", "1E20": no plus sign, no leading zeros in the exponent.
    return sci.substr(0, e) + "E" + std::to_string(exp10);
  }
  int decimals = std::max(0, prec - 1 - exp10);
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The form most values take (coordinates with a few decimals) found
// without the general conversion below, or nullptr: the fewest decimals k
// for which the nearest number of k decimals reads back as v, written with
// them. That number is the one the general conversion finds: of at most
// fifteen digits, numbers of k decimals lie further apart than the values
// that read back as v, so no other one of as few digits does. (It reads
// back as v when dividing its digits by 10^k gives v: the division rounds
// correctly, as reading does.)
char* PutShortDecimal(char* o, double v) {
  const double a = std::fabs(v);
  if (!(a >= 1e-3 && a < 1e14)) return nullptr;
  for (int k = 0;; ++k) {
    const double t = a * kPow10[k];
    if (t >= 1e15) return nullptr;
    const double c = std::floor(t + 0.5);
    // (t is within two units in its last place of the number sought, when
    // there is one: nearer than t / 10^15.)
    if (std::fabs(t - c) > t * 1e-15 || c / kPow10[k] != a) continue;
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(c)).ptr;
    const int n = static_cast<int>(end - digits);
    if (v < 0) *o++ = '-';
    if (n <= k) {
      *o++ = '0';
      *o++ = '.';
      std::memset(o, '0', static_cast<std::size_t>(k - n));
      o += k - n;
      std::memcpy(o, digits, static_cast<std::size_t>(n));
      return o + n;
    }
    std::memcpy(o, digits, static_cast<std::size_t>(n - k));
    o += n - k;
    if (k > 0) {
      *o++ = '.';
      std::memcpy(o, digits + n - k, static_cast<std::size_t>(k));
      o += k;
    }
    return o;
  }
}

}  // namespace

// FloatToStr(v) put at o, from one conversion: the shortest form that
// reads back exactly, when it has at most fifteen significant digits (the
// closest decimal of that many digits, which is the one FloatToStr's search
// finds first), else the value rounded to fifteen. Yields the end of it.
char* PutFloatStr(char* o, double v) {
  if (std::isnan(v)) {
    std::memcpy(o, "NAN", 3);
    return o + 3;
  }
  if (std::isinf(v)) {
    if (v < 0) *o++ = '-';
    std::memcpy(o, "INF", 3);
    return o + 3;
  }
  if (v == 0) {
    *o++ = '0';
    return o;
  }
  if (char* end = PutShortDecimal(o, v)) return end;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  int count = 0;
  for (const char* c = buf; c < r.ptr && *c != 'e'; ++c) count += *c >= '0' && *c <= '9';
  if (count > 15) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  // Sign, digits and exponent of "-d.ddde+xx".
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int prec = 0;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[prec++] = *p;
  int exp10 = 0;
  std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exp10);
  if (negative) *o++ = '-';
  if (exp10 < -4 || exp10 >= 15) {
    // "1.5E-7", "1E20": no plus sign, no leading zeros in the exponent.
    *o++ = digits[0];
    if (prec > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<std::size_t>(prec - 1));
      o += prec - 1;
    }
    *o++ = 'E';
    return std::to_chars(o, o + 8, exp10).ptr;
  }
  if (exp10 < 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-exp10 - 1));
    o += -exp10 - 1;
    std::memcpy(o, digits, static_cast<std::size_t>(prec));
    return o + prec;
  }
  // exp10 + 1 digits before the point, zeros where the digits run out.
  const int whole = exp10 + 1;
  const int lead = std::min(prec, whole);
  std::memcpy(o, digits, static_cast<std::size_t>(lead));
  o += lead;
  if (prec < whole) {
    std::memset(o, '0', static_cast<std::size_t>(whole - prec));
    o += whole - prec;
  }
  if (prec > whole) {
    *o++ = '.';
    std::memcpy(o, digits + whole, static_cast<std::size_t>(prec - whole));
    o += prec - whole;
  }
  return o;
}

void AppendFloatStr(std::string& out, double v) {
  char buf[kFloatStrMost];
  out.append(buf, PutFloatStr(buf, v));
}

std::optional<double> ParseFloat(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = '.';
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

std::string BoolToStr(bool v) { return v ? "True" : "False"; }

std::optional<bool> ParseBool(std::string_view s) {
  s = Trim(s);
  if (CompareText(s, "True") == 0) return true;
  if (CompareText(s, "False") == 0) return false;
  if (auto i = ParseInt(s)) return *i != 0;
  return std::nullopt;
}

long long RoundHalfEven(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace val
