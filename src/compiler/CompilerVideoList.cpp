/*
 * Lists the video folder's own files for the shared file-list base, names each for the device and
 * copies them. ScanNames gives the sorted names that Rescan feeds to AddOrRefresh one at a time,
 * reporting progress, before Save writes the cache. DeviceNameWith builds the name the base
 * numbers, and GetDeviceName, DeviceName and CopyTo work on the entries the base holds.
 */
#include "compiler/CompilerVideoList.h"

#include <algorithm>
#include <utility>

#include "model/FileRoutines.h"
#include "model/FileSys.h"

TCompilerVideoList::TCompilerVideoList(std::string folder, bool useCache)
    : TCompilerFileList(std::move(folder), useCache, kCacheName, true) {}

std::vector<std::string> TCompilerVideoList::ScanNames() const {
  std::vector<std::string> names;
  for (const auto& e : fsys::ListDir(Folder())) {
    // Folders are skipped, and so is any file whose extension is exactly ".nfo", the cache file
    // among them.
    if (e.IsDir || fsys::ExtractFileExt(e.Name) == ".nfo") continue;
    // A link is kept only when FileExists finds something at its joined path.
    if (e.IsLink && !fsys::FileExists(fsys::Join(Folder(), e.Name))) continue;
    names.push_back(e.Name);
  }
  // Byte order, so every scan adds the same names in the same order.
  std::sort(names.begin(), names.end());
  return names;
}

void TCompilerVideoList::Rescan() {
  processed_ = 0;
  std::vector<std::string> names = ScanNames();
  total_ = static_cast<int>(names.size());
  for (const auto& n : names) {
    ++processed_;
    // Progress runs 0..10000: with 4 files it reports 2500, 5000, 7500, 10000. The product is
    // taken in long long, and total_ is at least 1 whenever the loop runs.
    Progress(static_cast<int>(static_cast<long long>(processed_) * 10000 / total_));
    AddOrRefresh(fsys::Join(Folder(), n));
  }
  Save();
}

std::string TCompilerVideoList::DeviceNameWith(const std::string& name,
                                               const std::string& digits) const {
  std::string ext = fsys::ExtractFileExt(fsys::ExtractFileName(name));
  if (!ext.empty()) ext = "." + SafeFileName(ext.substr(1));
  // For "clip.mp4" and digits "00AZ": the safe form of "clip", then "_00AZ", then "." and the safe
  // form of "mp4". A name without extension gets no dot.
  return SafeFileName(ExtractFileBaseName(name)) + "_" + digits + ext;
}

std::string TCompilerVideoList::GetDeviceName(const std::string& fullPath) {
  int i = EntryOf(fullPath);
  // A negative index from EntryOf gives "".
  return i < 0 ? "" : Item(i).id;
}

std::string TCompilerVideoList::DeviceName(const std::string& fileName) const {
  return const_cast<TCompilerVideoList*>(this)->GetDeviceName(fileName);
}

void TCompilerVideoList::CopyTo(const std::string& targetFolder) { CopyEntries(targetFolder, ""); }
