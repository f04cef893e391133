// The video files of a compile and their device file names. Every file of
// the video folder (not its subfolders; no file with the extension ".nfo")
// gets the name: its transliterated stem, "_", four base-36 digits of the
// CRC-16 (start 0xFFFF) of its name relative to the folder, and its
// transliterated extension; the digits are counted up until no other device
// name equals it without regard to case. The list keeps each file's date and
// CRC-32 between compiles in "Video.nfo" in the video folder and copies the
// files into the medium's "Video" folder.
#pragma once

#include <string>
#include <vector>

#include "compiler/CompilerFileList.h"
#include "model/VideoDeviceNames.h"

using TVideoFileInfo = TCachedFile;  // name, id (the device file name), date, crc

class TCompilerVideoList : public TCompilerFileList, public IVideoDeviceNames {
 public:
  static constexpr const char* kCacheName = "Video.nfo";

  TCompilerVideoList(std::string folder, bool useCache);

  // Adds or refreshes every file of the folder, then writes "Video.nfo".
  void Rescan();
  // The device file name of an existing file (added when new); "" when it is
  // missing.
  std::string GetDeviceName(const std::string& fullPath);
  // The same for the video playlists as they print themselves for the
  // medium. The list is a cache that fills as it is asked, so the answer may
  // add an entry.
  std::string DeviceName(const std::string& fileName) const override;
  // Copies every entry to targetFolder\device name through the writer.
  void CopyTo(const std::string& targetFolder);

 private:
  // The transliterated stem, "_", the digits and the transliterated extension.
  std::string DeviceNameWith(const std::string& name, const std::string& digits) const override;
  std::vector<std::string> ScanNames() const;
};
