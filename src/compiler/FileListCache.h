// The cache files of the compilers' sound and video file lists ("Sounds.inf",
// "Video.nfo"): records to the end of the file, each the name length (1
// byte), the name (code page 1251), the device name length (1 byte), the
// device name, the modification date (8-byte IEEE double), the CRC-32 (u32
// LE) and 0x0D. Shared by both lists, with the date and naming helpers they
// share.
#pragma once

#include <algorithm>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TCachedFile {
  std::string name;      // relative to the list's folder, "." form
  std::string id;        // the device id (sounds) or device file name (videos)
  double date = 0;       // modification time as a date-time value, 0 when missing
  std::uint32_t crc = 0; // CRC-32 of the file, start 0xFFFFFFFF
  // Found on the disk during the list's life (not kept in the cache file).
  bool present = false;
  // In the list as the scan of its folder left it, not added after (not
  // kept in the cache file).
  bool scanned = false;
  // The file's native path as the scan found it, "" when not known (not
  // kept in the cache file).
  std::string native;
  // The date is the scan's, the CRC not read yet: the copy onto the medium
  // reads the file and gives it (not kept in the cache file until then).
  bool crcFromCopy = false;
};

// The place of name in entries sorted by name (case-sensitive): its index
// when found, else where it would be inserted.
template <class TEntry>
int FindSortedByName(const std::vector<TEntry>& entries, const std::string& name, bool& found) {
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const TEntry& e, const std::string& n) { return e.name < n; });
  found = it != entries.end() && it->name == name;
  return static_cast<int>(it - entries.begin());
}

// Reads a cache file. A missing, unreadable, truncated or malformed file (a
// bad separator, an empty name or device name, a device name that is not a
// plain safe file name (with one dot before an extension only when
// devicesHaveExt), a name twice) gives no records at all. The records
// come back sorted by name (case-sensitive), whatever order the file had.
std::vector<TCachedFile> ReadFileListCache(std::string_view path, bool devicesHaveExt);
// The cache file's bytes; records whose name or device name is longer than
// 255 bytes are left out and their names added to skipped.
std::string FileListCacheBytes(const std::vector<const TCachedFile*>& records,
                               std::vector<std::string>& skipped);

// A device file name that stays in its folder on the medium: not empty, no
// folder part, every character one that SafeFileName keeps (and one dot
// before an extension when allowDot).
bool IsSafeDeviceName(std::string_view name, bool allowDot);

// The file's modification time as a date-time value (days since 30 December
// 1899, local time, to the sub-second); 0 when the file does not exist.
double FileDate(std::string_view path);
// The same for a modification time in nanoseconds since 1970.
double FileDateOfTime(std::int64_t mtimeNs);

// Case-insensitive (ASCII) hashing and equality for the sets of device
// names: the medium's file system ignores case.
struct TDeviceNameHash {
  std::size_t operator()(const std::string& name) const;
};
struct TDeviceNameEqual {
  bool operator()(const std::string& a, const std::string& b) const;
};
