// The sound files of a compile and their device ids. Every sound file under
// the sound folder (the working folder) gets a unique id of eight or more
// characters: four characters of its transliterated name padded with "_",
// then four base-36 digits of the CRC-16 (start 0xFFFF) of its name relative
// to the folder, counted up until no other id equals it without regard to
// case. The list remembers each file's date and CRC-32, and copies the files
// into the medium's "Sounds" folder as id + ".mp3". In cache mode it lives
// between compiles in "Sounds.inf" in the sound folder.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/CompilerFileList.h"

using TSoundFileInfo = TCachedFile;  // name, id (device), date, crc

class TCompilerSoundList : public TCompilerFileList {
 public:
  static constexpr const char* kCacheName = "Sounds.inf";

  TCompilerSoundList(std::string folder, bool useCache, std::string ext = "mp3");

  // Reads "Sounds.inf" (see TCompilerFileList::Load).
  void Load(bool checkFiles = true);
  // Adds or refreshes every sound file of the folder tree (one look at each
  // file: its date comes with the listing), drops the records of files that
  // are gone; then Save. With crcFromCopy new and changed files are not read
  // here: CopyTo reads them once, for the copy and its CRC, and saves then.
  void Rescan(bool crcFromCopy = false);
  // Every file matching "*." + Ext (case ignored) in dir, then each subfolder;
  // returns how many files the tree holds.
  int ScanFolder(const std::string& dir, bool countOnly);
  // id + "." + Ext of an existing file (added when new); "" when it is missing.
  // A file once found keeps its name for the life of the list (one compile)
  // without being looked for again. scanned (when given) tells whether the
  // answer came from the list as Rescan left it, without a look at the
  // disk: while that list stays the same, so does the answer.
  std::string DeviceName(const std::string& fullPath, bool* scanned = nullptr);
  // Copies every entry to targetFolder\id.ext through the writer.
  void CopyTo(const std::string& targetFolder, const std::string& ext = "");

 private:
  // Four characters of the transliterated name padded with "_", then digits.
  std::string DeviceNameWith(const std::string& name, const std::string& digits) const override;

  struct TFolder {
    std::string path, prefix;  // the program path, and with a trailing "\"
  };
  struct TFound {
    std::string name;    // in its folder
    std::size_t folder;  // in the folders of the scan
    double date;
    std::string native;
  };
  // The sound files of a folder tree in ScanFolder's order, and its folders.
  void Collect(const std::string& dir, const std::string& nativeDir, std::vector<TFolder>& folders,
               std::vector<TFound>& found) const;

  std::string ext_;
  std::unordered_map<std::string, std::string> named_;  // full path -> device name
  std::unordered_set<std::string> unscanned_;  // of named_, not answered from the scanned list
};
