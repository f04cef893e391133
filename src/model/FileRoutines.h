// Paths relative to a base folder in the program's "." form, base names,
// device-safe Latin names, base-36 counters, binary search over a sorted
// string list and small file helpers. Texts are code page 1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// "." + the rest of path when path lies in base (compared by the user's
// locale, ignoring case, and only at a folder boundary: "D:\W" is not a base
// of "D:\Work\x"); otherwise path unchanged.
std::string MakeRelativePath(std::string_view path, std::string_view base);
// base + path without its first character when path begins with "."; else path.
std::string ResolveRelativePath(std::string_view path, std::string_view base);
// The last name of a path without its extension (a dot in a folder name does
// not count).
std::string ExtractFileBaseName(std::string_view path);

// One Latin or safe character per character: Cyrillic letters by the
// transliteration table, characters the device's file system refuses as "_".
std::string SafeFileName(std::string_view text);
std::string IntToBase36(std::uint32_t value, int minDigits, bool leastSignificantFirst);
std::string IncBase36(std::string_view text);
std::string IntToStrZero(long long value, int width);
int LongestCommonSubstrLen(std::string_view a, std::string_view b);

using TStrCompare = std::function<int(const std::string&, const std::string&)>;
// Binary search of a sorted list; on a miss index is the insert position.
bool TStringsBinarySearch(const std::string& key, const std::vector<std::string>& list,
                          int& index, const TStrCompare& compare = nullptr);

// The whole file, or "" when it cannot be read.
std::string ReadFileToString(std::string_view path);
// The file's modification time as a date-time value (days since 30 Dec 1899,
// local time); 0 when the file does not exist.
double FileDateTime(std::string_view path);
// Appends the count (at most 4) low bytes of value; returns how many.
int WriteIntBytes(std::string& out, std::uint32_t value, int count, bool littleEndian);
std::u16string StrToWide(std::string_view text);
