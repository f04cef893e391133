// What the sound and the video file lists of a compile share: the entries
// sorted by name with their device names, dates and CRC-32s, the cache file
// in the list's folder, the search, the refresh of a changed file, the
// choice of a device name no other entry has (without regard to case) and
// the copy of every entry onto the medium.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/FileListCache.h"

class TSmartDir;

class TCompilerFileList {
 public:
  std::function<void(int position)> OnProgress;  // 0..10000
  TSmartDir* Writer;                              // the program-wide writer unless set

  // Reads the cache file; records of files that are gone are dropped, and a
  // device name two records claim is made anew when its file is scanned.
  // Without checkFiles the records are taken on trust when no two claim one
  // device name, and DropMissing, after a scan, drops those of files the
  // scan did not find and that are gone; a record whose device name a new
  // file would take is looked at first, as if it had been dropped at once.
  void Load(bool checkFiles = true);
  void DropMissing();
  // Writes the cache file, unless it already holds these records.
  void Save();
  // The entry index of a file, added or refreshed when its date changed.
  int AddOrRefresh(const std::string& fullPath);
  // The same for a file whose date was just read, and whose native path
  // the scan found (when given). With crcFromCopy a new or changed file is
  // not read: its CRC comes from the copy (CopyEntries), which saves the
  // cache file then.
  int AddOrRefresh(const std::string& fullPath, double date, std::string native = {},
                   bool crcFromCopy = false);
  // Whether some entry waits for the copy to give its CRC.
  bool CrcsFromCopy() const { return crcsFromCopy_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  const TCachedFile& Item(int i) const { return entries_[i]; }
  int IndexOf(const std::string& name) const;
  const std::string& Folder() const { return folder_; }
  // Files read for their CRC since the list was made.
  long long FilesRead() const { return filesRead_; }

 protected:
  // With useCache the cache file is read at once.
  TCompilerFileList(std::string folder, bool useCache, const char* cacheName, bool devicesHaveExt);
  virtual ~TCompilerFileList() = default;
  TCompilerFileList(const TCompilerFileList&) = delete;
  TCompilerFileList& operator=(const TCompilerFileList&) = delete;

  // The device name of a file for the given four (or more) base-36 digits.
  virtual std::string DeviceNameWith(const std::string& name, const std::string& digits) const = 0;
  // The entry of an existing file (added when new, as the disk spells its
  // name); -1 when the file is missing. scanned (when given) tells whether
  // the answer came from the list as the scan left it, without a look at
  // the disk.
  int EntryOf(const std::string& fullPath, bool* scanned = nullptr);
  // Marks every entry as the scan left the list (TCachedFile::scanned).
  void MarkScanned();
  // Copies every entry to targetFolder\(device name + suffix) through the
  // writer and saves the folder's index; then the cache file, when the
  // copy gave CRCs the scan left to it.
  void CopyEntries(const std::string& targetFolder, const std::string& suffix);
  void Progress(int position);

  int processed_ = 0, total_ = 0;

 private:
  int Find(const std::string& name, bool& found) const;
  std::string NewDeviceName(const std::string& name);
  // Drops the record not yet found on the disk that holds a device name
  // when its file is gone; true when it was dropped.
  bool DropIfMissing(const std::string& deviceName);

  std::string folder_;
  const char* cacheName_;
  bool devicesHaveExt_;
  std::vector<TCachedFile> entries_;  // sorted by name, case-sensitive
  // The entries' device names, made when a new name is first chosen: a
  // compile that finds no new file needs none.
  void MakeDeviceNames();
  std::unordered_set<std::string, TDeviceNameHash, TDeviceNameEqual> deviceNames_;
  bool deviceNamesMade_ = false;
  long long filesRead_ = 0;
  bool crcsFromCopy_ = false;
};
