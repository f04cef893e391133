#include "compiler/CompilerSoundList.h"

#include <algorithm>

#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"

namespace {

bool HasExt(const std::string& name, const std::string& ext) {
  return name.size() > ext.size() && name[name.size() - ext.size() - 1] == '.' &&
         SameText(std::string_view(name).substr(name.size() - ext.size()), ext);
}

}  // namespace

TCompilerSoundList::TCompilerSoundList(std::string folder, bool useCache, std::string ext)
    : TCompilerFileList(std::move(folder), useCache, kCacheName, false), ext_(std::move(ext)) {}

void TCompilerSoundList::Load() {
  named_.clear();
  TCompilerFileList::Load();
}

void TCompilerSoundList::Rescan() {
  processed_ = 0;
  total_ = ScanFolder(Folder(), true);
  ScanFolder(Folder(), false);
  Save();
}

int TCompilerSoundList::ScanFolder(const std::string& dir, bool countOnly) {
  std::vector<std::string> files, dirs;
  for (const auto& e : fsys::ListDir(dir)) {
    std::string path = fsys::Join(dir, e.Name);
    if (e.IsDir)
      dirs.push_back(e.Name);
    else if (HasExt(e.Name, ext_) && (!e.IsLink || fsys::FileExists(path)))
      files.push_back(e.Name);
    // A link to a folder is not followed: it could lead back up the tree.
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  int count = static_cast<int>(files.size());
  for (const auto& f : files) {
    if (countOnly) continue;
    ++processed_;
    Progress(static_cast<int>(static_cast<long long>(processed_) * 10000 / std::max(total_, processed_)));
    AddOrRefresh(fsys::Join(dir, f));
  }
  for (const auto& d : dirs) count += ScanFolder(fsys::Join(dir, d), countOnly);
  return count;
}

std::string TCompilerSoundList::DeviceNameWith(const std::string& name,
                                               const std::string& digits) const {
  std::string prefix = SafeFileName(ExtractFileBaseName(name)).substr(0, 4);
  prefix.resize(4, '_');
  return prefix + digits;
}

std::string TCompilerSoundList::DeviceName(const std::string& fullPath) {
  if (auto it = named_.find(fullPath); it != named_.end()) return it->second;
  int i = EntryOf(fullPath);
  if (i < 0) return "";
  std::string name = Item(i).id + "." + ext_;
  named_.emplace(fullPath, name);
  return name;
}

void TCompilerSoundList::CopyTo(const std::string& targetFolder, const std::string& ext) {
  CopyEntries(targetFolder, "." + (ext.empty() ? ext_ : ext));
}
