/*
 * Wraps a CSimpleIniA that holds one INI file in memory. The constructor loads the file once;
 * reads and writes then work only on the in-memory copy until UpdateFile saves it. Integers are
 * read as decimal first and hexadecimal second, and Booleans go through the integer path, so all
 * typed readers share the same fallback to the caller's default.
 */
#include "model/IniFile.h"

#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Values.h"

#include <cerrno>
#include <optional>

// SimpleIni's three flags are off: texts are not treated as UTF-8, and multiple values per key and
// multi-line values are disabled. A file that cannot be read leaves the data empty.
TIniFile::TIniFile(std::string_view path) : path_(path), ini_(false, false, false) {
  std::string data;
  if (fsys::ReadFile(path_, data)) ini_.LoadData(data.data(), data.size());
}

bool TIniFile::SectionExists(const std::string& section) const {
  // GetSectionSize gives -1 for a missing section, so a section that is present but has no keys
  // still counts.
  return ini_.GetSectionSize(section.c_str()) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return ini_.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const char* v = ini_.GetValue(section.c_str(), key.c_str(), nullptr);
  return v ? std::string(v) : def;
}

namespace {

// Hexadecimal in the "$1F" and "0x1F" forms, as the platform's reader took it.
std::optional<long long> ParseHex(std::string_view s) {
  // Accepts "$" or "0x"/"0X" followed by one to eight hex digits; "0x" alone fails the size test
  // and falls to nullopt. Eight digits cap the value at 0xFFFFFFFF, so the result is never
  // negative.
  if (!s.empty() && s.front() == '$')
    s.remove_prefix(1);
  else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else
    return std::nullopt;
  if (s.empty() || s.size() > 8) return std::nullopt;
  long long r = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    r = r * 16 + d;
  }
  return r;
}

}  // namespace

long long TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long def) const {
  const char* v = ini_.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return def;
  // Decimal is tried first, then hex: "31" and "$1F" both give 31, while "abc" gives def.
  if (auto i = val::ParseInt(v)) return *i;
  if (auto h = ParseHex(v)) return *h;
  return def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any non-zero integer is true, so "$10" reads as true; an unreadable value falls back through
  // the integer default of 1 or 0.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  ini_.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, val::IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile(std::string* error) {
  std::string saved;
  // Keeps spaces out from around '=' in the saved text.
  ini_.SetSpaces(false);
  if (ini_.Save(saved) < 0) {
    // A failed Save is reported as an out-of-memory write error on the file's path.
    if (error) *error = errtext::FileError(errtext::TFileStep::Write, path_, ENOMEM);
    return false;
  }
  // The form the program's INI files have always had: "Key=Value" lines
  // ending in CR LF, no blank lines.
  std::string data;
  // An extra eighth of room covers the CR added to each line.
  data.reserve(saved.size() + saved.size() / 8);
  std::size_t start = 0;
  while (start < saved.size()) {
    std::size_t end = saved.find('\n', start);
    if (end == std::string::npos) end = saved.size();
    std::string_view line(saved.data() + start, end - start);
    // The trailing CR is stripped before the emptiness test, so blank lines in either line-ending
    // form are dropped: "a=1\n\nb=2\n" becomes "a=1\r\nb=2\r\n".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      data += line;
      data += "\r\n";
    }
    start = end + 1;
  }
  // The rebuilt text replaces the whole file through fsys::WriteFileAtomic, which fills error on
  // failure.
  return fsys::WriteFileAtomic(path_, data, error);
}
