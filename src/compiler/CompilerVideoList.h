// The video files of a compile and their device file names. Every file of
// the video folder (not its subfolders; no file with the extension ".nfo")
// gets the name: its transliterated stem, "_", four base-36 digits of the
// CRC-16 (start 0xFFFF) of its name relative to the folder, and its
// transliterated extension; the digits are counted up until no other device
// name equals it without regard to case. The list keeps each file's date and
// CRC-32 between compiles in "Video.nfo" in the video folder and copies the
// files into the medium's "Video" folder.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "compiler/FileListCache.h"
#include "model/VideoDeviceNames.h"

class TSmartDir;

struct TVideoFileInfo : TCachedFile {};  // name, id (the device file name), date, crc

class TCompilerVideoList : public IVideoDeviceNames {
 public:
  static constexpr const char* kCacheName = "Video.nfo";

  TCompilerVideoList(std::string folder, bool useCache);

  std::function<void(int position)> OnProgress;  // 0..10000
  TSmartDir* Writer;                              // the program-wide writer unless set

  // Reads "Video.nfo"; records of files that are gone are dropped.
  void Load();
  // Adds or refreshes every file of the folder, then writes "Video.nfo".
  void Rescan();
  void Save();
  int AddOrRefresh(const std::string& fullPath);
  // The device file name of an existing file (added when new); "" when it is
  // missing.
  std::string GetDeviceName(const std::string& fullPath);
  // The same for the video playlists as they print themselves for the
  // medium. The list is a cache that fills as it is asked, so the answer may
  // add an entry.
  std::string DeviceName(const std::string& fileName) const override;
  // Copies every entry to targetFolder\device name through the writer.
  void CopyTo(const std::string& targetFolder);

  int Count() const { return static_cast<int>(entries_.size()); }
  const TVideoFileInfo& Item(int i) const { return entries_[i]; }
  int IndexOf(const std::string& name) const;
  const std::string& Folder() const { return folder_; }
  long long FilesRead() const { return filesRead_; }

 private:
  int Find(const std::string& name, bool& found) const;
  std::string NewDeviceName(const std::string& name);
  std::vector<std::string> ScanNames() const;
  void Progress(int position);

  int processed_ = 0, total_ = 0;
  std::string folder_;
  std::vector<TVideoFileInfo> entries_;  // sorted by name, case-sensitive
  std::set<std::string, TDeviceNameLess> deviceNames_;
  long long filesRead_ = 0;
};
