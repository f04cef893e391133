/*
 * Reads and writes the lists' cache records, checks device names against the characters
 * SafeFileName keeps, turns modification times into day-count dates, and hashes and compares
 * device names without regard to ASCII case. ReadFileListCache parses with take and drops the
 * whole file at the first bad record, then sorts and rejects repeated names. FileListCacheBytes
 * writes the same layout in the caller's order.
 */
#include "compiler/FileListCache.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "compiler/MediumFile.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"

namespace {

// A character SafeFileName keeps as it is.
bool KeptInFileName(unsigned char c) {
  static constexpr std::string_view kBad = " \"*+,./:;<=>?[]\\|";
  // Kept are codes 35..126 less the listed ones, so space, '!', '"', controls, bytes from 127 up
  // and every dot are dropped.
  return c >= 35 && c < 127 && kBad.find(static_cast<char>(c)) == std::string_view::npos;
}

bool KeptWhole(std::string_view s) {
  // True for an empty string, which lets a missing extension pass.
  return std::all_of(s.begin(), s.end(), [](char c) { return KeptInFileName(static_cast<unsigned char>(c)); });
}

std::uint32_t GetU32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
         std::uint32_t(u[3]) << 24;
}

}  // namespace

bool IsSafeDeviceName(std::string_view name, bool allowDot) {
  if (name.empty()) return false;
  std::string_view stem = name, ext;
  if (allowDot) {
    // Only the last dot splits: "a.b.mp3" leaves the stem "a.b", whose dot fails KeptWhole;
    // without allowDot any dot fails.
    auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
      stem = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  // ".mp3" has an empty stem and fails.
  if (stem.empty()) return false;
  return KeptWhole(stem) && KeptWhole(ext);
}

std::vector<TCachedFile> ReadFileListCache(std::string_view path, bool devicesHaveExt) {
  std::vector<TCachedFile> out;
  std::string data;
  if (!fsys::FileExists(path) || !fsys::ReadFile(path, data)) return out;
  std::size_t p = 0;
  auto take = [&](std::size_t n, std::string& s) {
    // p never passes data.size() here, so the subtraction cannot wrap.
    if (data.size() - p < n) return false;
    s = data.substr(p, n);
    p += n;
    return true;
  };
  while (p < data.size()) {
    TCachedFile r;
    std::string tail;
    // Each length byte is read, then p moves past it; the check between guards the id's length
    // byte.
    if (!take(static_cast<unsigned char>(data[p++]), r.name) || p >= data.size() ||
        !take(static_cast<unsigned char>(data[p++]), r.id) || !take(13, tail))
      return {};
    std::uint64_t bits = 0;
    // Bytes 0..7 are the date's bits, least significant first, copied bit for bit into the double.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(tail[i]);
    std::memcpy(&r.date, &bits, sizeof r.date);
    r.crc = GetU32(tail.data() + 8);
    // An empty id fails IsSafeDeviceName, so an empty device name also drops the file.
    if (tail[12] != '\x0D' || r.name.empty() || !IsSafeDeviceName(r.id, devicesHaveExt)) return {};
    out.push_back(std::move(r));
  }
  // Written in name order, so usually read so.
  auto byName = [](const TCachedFile& a, const TCachedFile& b) { return a.name < b.name; };
  // Sorting is skipped when the file already was in order.
  if (!std::is_sorted(out.begin(), out.end(), byName)) std::stable_sort(out.begin(), out.end(), byName);
  // After sorting, a repeated name sits next to its twin.
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].name == out[i - 1].name) return {};
  return out;
}

std::string FileListCacheBytes(const std::vector<const TCachedFile*>& records,
                               std::vector<std::string>& skipped) {
  std::string bytes;
  for (const TCachedFile* r : records) {
    // A length must fit its one byte.
    if (r->name.size() > 255 || r->id.size() > 255) {
      skipped.push_back(r->name);
      continue;
    }
    bytes += static_cast<char>(r->name.size());
    bytes += r->name;
    bytes += static_cast<char>(r->id.size());
    bytes += r->id;
    std::uint64_t bits;
    std::memcpy(&bits, &r->date, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((r->crc >> (8 * i)) & 0xFF);
    bytes += '\x0D';
  }
  return bytes;
}

double FileDate(std::string_view path) {
  medium::TFileStat st = medium::StatFile(path);
  if (!st.Exists) return 0;
  return FileDateOfTime(st.MTimeNs);
}

double FileDateOfTime(std::int64_t mtimeNs) {
  // Floor division for times before 1970: -1 ns gives secs -1 and ns 999999999.
  std::time_t secs = static_cast<std::time_t>(mtimeNs / 1000000000LL);
  long long ns = mtimeNs % 1000000000LL;
  if (ns < 0) {
    ns += 1000000000LL;
    --secs;
  }
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_gmtoff shifts the seconds to local wall time.
  double localSecs = static_cast<double>(static_cast<long long>(secs) + local.tm_gmtoff);
  // 25569 days from 30 December 1899 reach 1 January 1970: mtime 0 in a zone at UTC gives 25569.0,
  // noon that day 25569.5.
  return 25569.0 + (localSecs + static_cast<double>(ns) / 1e9) / 86400.0;
}

std::size_t TDeviceNameHash::operator()(const std::string& name) const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : name) {
    // 'a'..'z' are folded to upper case before mixing, so "ab.mp3" and "AB.MP3" hash alike, as
    // SameText counts them equal.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    h = (h ^ c) * 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h);
}

bool TDeviceNameEqual::operator()(const std::string& a, const std::string& b) const {
  return SameText(a, b);
}
