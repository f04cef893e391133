// The sound files of a compile and their device ids. Every sound file under
// the sound folder (the working folder) gets a unique id of eight or more
// characters: four characters of its transliterated name padded with "_",
// then four base-36 digits of the CRC-16 (start 0xFFFF) of its name relative
// to the folder, counted up until no other id equals it without regard to
// case. The list remembers each file's date and CRC-32, and copies the files
// into the medium's "Sounds" folder as id + ".mp3". In cache mode it lives
// between compiles in "Sounds.inf" in the sound folder.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiler/FileListCache.h"

class TSmartDir;

struct TSoundFileInfo : TCachedFile {};  // name, id (device), date, crc

class TCompilerSoundList {
 public:
  static constexpr const char* kCacheName = "Sounds.inf";

  TCompilerSoundList(std::string folder, bool useCache, std::string ext = "mp3");

  std::function<void(int position)> OnProgress;  // 0..10000
  TSmartDir* Writer;                              // the program-wide writer unless set

  // Reads "Sounds.inf"; records of files that are gone are dropped.
  void Load();
  // Counts, then adds or refreshes, every sound file of the folder tree;
  // then Save.
  void Rescan();
  // Every file matching "*." + Ext (case ignored) in dir, then each subfolder;
  // returns how many files the tree holds.
  int ScanFolder(const std::string& dir, bool countOnly);
  // Writes "Sounds.inf".
  void Save();
  // The entry index of a file, added or refreshed when its date changed.
  int AddOrRefresh(const std::string& fullPath);
  // id + "." + Ext of an existing file (added when new); "" when it is missing.
  // A file once found keeps its name for the life of the list (one compile)
  // without being looked for again.
  std::string DeviceName(const std::string& fullPath);
  // Copies every entry to targetFolder\id.ext through the writer.
  void CopyTo(const std::string& targetFolder, const std::string& ext = "");

  int Count() const { return static_cast<int>(entries_.size()); }
  const TSoundFileInfo& Item(int i) const { return entries_[i]; }
  int IndexOf(const std::string& name) const;
  const std::string& Folder() const { return folder_; }
  // Sound files read for their CRC since the list was made.
  long long FilesRead() const { return filesRead_; }

 private:
  int Find(const std::string& name, bool& found) const;
  std::string NewId(const std::string& name);
  void Refresh(TSoundFileInfo& e);
  void Progress(int position);

  int processed_ = 0, total_ = 0;
  std::string folder_;
  std::string ext_;
  std::vector<TSoundFileInfo> entries_;  // sorted by name, case-sensitive
  std::set<std::string, TDeviceNameLess> ids_;
  std::unordered_map<std::string, std::string> named_;  // full path -> device name
  long long filesRead_ = 0;
};
