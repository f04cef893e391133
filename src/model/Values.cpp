#include "model/Values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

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

// FloatToStr(v) appended to out, from one conversion: the shortest
// form that reads back exactly, when it has at most fifteen significant
// digits (the closest decimal of that many digits, which is the one
// FloatToStr's search finds first), else the value rounded to fifteen.
void AppendFloatStr(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NAN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "INF" : "-INF";
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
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
  if (negative) out += '-';
  if (exp10 < -4 || exp10 >= 15) {
    // "1.5E-7", "1E20": no plus sign, no leading zeros in the exponent.
    out += digits[0];
    if (prec > 1) {
      out += '.';
      out.append(digits + 1, prec - 1);
    }
    out += 'E';
    char e[8];
    out.append(e, std::to_chars(e, e + sizeof e, exp10).ptr);
    return;
  }
  if (exp10 < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out.append(digits, prec);
    return;
  }
  // exp10 + 1 digits before the point, zeros where the digits run out.
  const int whole = exp10 + 1;
  out.append(digits, std::min(prec, whole));
  if (prec < whole) out.append(static_cast<std::size_t>(whole - prec), '0');
  if (prec > whole) {
    out += '.';
    out.append(digits + whole, prec - whole);
  }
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
