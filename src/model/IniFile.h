// INI files ("Tablo.ini", "Peltrano.ini") on SimpleIni. Section and key
// names are compared without regard to case; integers are decimal text and a
// missing or unreadable value gives the default; Booleans are integers
// (not 0 = true); texts are code page 1251 bytes as they stand in the file.
#pragma once

// ICU is already a dependency; SimpleIni needs one converter even though
// this program keeps INI texts as raw single-byte strings.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <string>
#include <string_view>

class TIniFile {
 public:
  // Reads the file when it exists; a missing file reads as empty.
  explicit TIniFile(std::string_view path);

  const std::string& FileName() const { return path_; }

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the file crash-safely, keeping the keys it did not change.
  bool UpdateFile(std::string* error = nullptr);

 private:
  std::string path_;
  CSimpleIniA ini_;  // section and key names without regard to case
};
