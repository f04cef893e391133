/*
 * Small helpers on program paths and names: the "." relative form, base names and device-safe
 * Latin names. It also has base-36 counters, zero-padded numbers, a case-blind substring measure,
 * binary search over sorted strings, and file helpers that go through fsys. The functions share no
 * state. MakeRelativePath and ResolveRelativePath round-trip a path when both get the same base
 * without a trailing "\".
 */
#include "model/FileRoutines.h"

#include <ctime>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"

// Example: base "D:\Music\" is trimmed to "D:\Music". "D:\MUSIC\a.mp3" has "\" right after that
// length and matches ignoring case, so it gives ".\a.mp3". A path equal to the base gives ".".
std::string MakeRelativePath(std::string_view path, std::string_view base) {
  while (!base.empty() && base.back() == '\\') base.remove_suffix(1);
  if (base.empty() || path.size() < base.size()) return std::string(path);
  if (path.size() > base.size() && path[base.size()] != '\\') return std::string(path);
  if (!AnsiSameText(path.substr(0, base.size()), base)) return std::string(path);
  return "." + std::string(path.substr(base.size()));
}

// Example: ".\a.mp3" with base "D:\Music" gives "D:\Music\a.mp3". A base ending in "\" would give
// two separators.
std::string ResolveRelativePath(std::string_view path, std::string_view base) {
  if (path.empty() || path.front() != '.') return std::string(path);
  return std::string(base) + std::string(path.substr(1));
}

std::string ExtractFileBaseName(std::string_view path) {
  auto slash = path.find_last_of('\\');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Bytes from 0xC0 up index the 32-entry table by (c - 0xC0) % 32, so a byte and the one 32 above
// it share an entry. In code page 1251 those are the upper- and lower-case forms of one letter.
std::string SafeFileName(std::string_view text) {
  static const char kLetters[] = "ABVGDEZZIJKLMNOPRSTUFHC4WW^Y`EUA";
  static const std::string_view kBad = " \"*+,./:;<=>?[]\\|";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == 0xA8 || c == 0xB8)
      out += 'E';
    else if (c >= 0xC0)
      out += kLetters[(c - 0xC0) % 32];
    else if (c < 35 || (c >= 127 && c <= 191) || kBad.find(static_cast<char>(c)) != std::string_view::npos)
      out += '_';
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Example: 71 is 1*36 + 35, so it gives "1Z" most significant first and "Z1" least significant
// first. With minDigits 4 it becomes "001Z". Zero with minDigits 0 makes no digit and returns "0".
std::string IntToBase36(std::uint32_t value, int minDigits, bool leastSignificantFirst) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  int made = 0;
  while (made < minDigits || value != 0) {
    char d = kDigits[value % 36];
    value /= 36;
    if (leastSignificantFirst)
      out += d;
    else
      out.insert(out.begin(), d);
    ++made;
  }
  return out.empty() ? "0" : out;
}

// Carries from the right: "0Z" gives "10", and "ZZ" overflows to "100". A character outside the
// upper-case digit set counts as 0 and becomes '1'.
std::string IncBase36(std::string_view text) {
  static const std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(text);
  for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i) {
    auto d = kDigits.find(s[i]);
    if (d == std::string_view::npos) d = 0;
    if (d < 35) {
      s[i] = kDigits[d + 1];
      return s;
    }
    s[i] = '0';
  }
  return "1" + s;
}

std::string IntToStrZero(long long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

int LongestCommonSubstrLen(std::string_view a, std::string_view b) {
  std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  for (int n = static_cast<int>(ub.size()); n > 0; --n)
    for (std::size_t i = 0; i + n <= ub.size(); ++i)
      if (ua.find(std::string_view(ub).substr(i, n)) != std::string::npos) return n;
  return 0;
}

// The list must be sorted by the same comparison; with duplicates, any equal index may come back.
// Example: key "d" in {"a","c","e"} misses with index 2.
bool TStringsBinarySearch(const std::string& key, const std::vector<std::string>& list,
                          int& index, const TStrCompare& compare) {
  int lo = 0, hi = static_cast<int>(list.size()) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare ? compare(key, list[mid]) : key.compare(list[mid]);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  index = lo;
  return false;
}

std::string ReadFileToString(std::string_view path) {
  std::string data;
  fsys::ReadFile(path, data);
  return data;
}

double FileDateTime(std::string_view path) {
  std::time_t t = fsys::FileTime(path);
  if (t == 0) return 0;
  std::tm local{};
  localtime_r(&t, &local);
  // Seconds of local time since 1970 -> days since 30 December 1899.
  long long localSecs = static_cast<long long>(t) + local.tm_gmtoff;
  return 25569.0 + static_cast<double>(localSecs) / 86400.0;
}

int WriteIntBytes(std::string& out, std::uint32_t value, int count, bool littleEndian) {
  if (count > 4) count = 4;
  if (count < 0) count = 0;
  for (int i = 0; i < count; ++i) {
    int shift = littleEndian ? 8 * i : 8 * (count - 1 - i);
    out += static_cast<char>((value >> shift) & 0xFF);
  }
  return count;
}

std::u16string StrToWide(std::string_view text) { return enc::ToUtf16(text); }
